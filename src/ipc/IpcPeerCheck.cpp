#include "ipc/IpcPeerCheck.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/** An end as the kernel's table writes it: the address word as it lies in memory read as a number of this
    machine's byte order, and the port, in upper-case hexadecimal ("0100007F:0539" for 127.0.0.1:1337); in the
    IPv6 table an IPv4 end is the mapped address ::ffff:a.b.c.d, whose third word reads FFFF0000. */
std::string tableForm (const IpcPeerCheck::Endpoint& end, bool v6)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%s%08X:%04X", v6 ? "0000000000000000FFFF0000" : "", (unsigned)htonl (end.address),
                   (unsigned)end.port);
    return text;
}

/** The owner column (the eighth) of the line that holds `position`; empty when it is not a number. */
std::optional<juce::uint32> ownerOfLine (const std::string& table, size_t position)
{
    const auto begin = table.rfind ('\n', position);
    const auto lineStart = begin == std::string::npos ? 0 : begin + 1;
    const auto lineEnd = std::min (table.find ('\n', position), table.size());
    std::istringstream line (table.substr (lineStart, lineEnd - lineStart));
    std::string field;

    for (int column = 0; column < 8; ++column)
        if (!(line >> field))
            return {};

    if (field.empty() || field.find_first_not_of ("0123456789") != std::string::npos || field.size() > 10)
        return {};

    return (juce::uint32)std::stoull (field);
}
} // namespace

std::optional<juce::uint32> IpcPeerCheck::findOwner (const juce::String& table, const Endpoint& local, const Endpoint& remote)
{
    return findOwner (table.toStdString(), local, remote);
}

std::optional<juce::uint32> IpcPeerCheck::findOwner (const std::string& table, const Endpoint& local, const Endpoint& remote)
{
    // The local and remote ends stand side by side, separated by blanks, in the socket's line, followed by its
    // state: only an established connection counts (a closed one of the same ports may linger, as root's).
    for (const bool v6 : { false, true })
    {
        const auto pattern = " " + tableForm (local, v6) + " " + tableForm (remote, v6) + " 01 ";
        const auto found = table.find (pattern);

        if (found != std::string::npos)
            return ownerOfLine (table, found + 1);
    }

    return {};
}

std::optional<juce::uint32> IpcPeerCheck::askKernel (const Endpoint& local, const Endpoint& remote)
{
    const int handle = ::socket (AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);

    if (handle < 0)
        return {};

    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query {};

    query.header.nlmsg_len = sizeof (query);
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = 1u << 1; // established
    query.request.id.idiag_sport = htons ((uint16_t)local.port);
    query.request.id.idiag_dport = htons ((uint16_t)remote.port);
    query.request.id.idiag_src[0] = htonl (local.address);
    query.request.id.idiag_dst[0] = htonl (remote.address);
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    std::optional<juce::uint32> owner;

    if (::sendto (handle, &query, sizeof (query), 0, (sockaddr*)&kernel, sizeof (kernel)) == (ssize_t)sizeof (query))
    {
        alignas (nlmsghdr) char answer[8192];
        const auto got = ::recv (handle, answer, sizeof (answer), 0);
        auto* header = (nlmsghdr*)answer;

        if (got > 0 && NLMSG_OK (header, (unsigned)got) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY
            && header->nlmsg_len >= NLMSG_LENGTH (sizeof (inet_diag_msg)))
        {
            const auto* message = (const inet_diag_msg*)NLMSG_DATA (header);

            // The kernel answers a lookup of one socket whatever its state: a peer that has closed already is
            // listed as a time-wait entry, which has no owner (it reads 0, root's id). Only an established
            // socket's owner is known for certain.
            if (ntohs (message->id.idiag_sport) == local.port && ntohs (message->id.idiag_dport) == remote.port
                && message->idiag_state == 1)
                owner = message->idiag_uid;
        }
    }

    ::close (handle);
    return owner;
}

std::optional<juce::uint32> IpcPeerCheck::peerUserId (int socketHandle)
{
    sockaddr_in ours {}, theirs {};
    socklen_t oursLength = sizeof (ours), theirsLength = sizeof (theirs);

    if (getsockname (socketHandle, (sockaddr*)&ours, &oursLength) != 0 || ours.sin_family != AF_INET
        || getpeername (socketHandle, (sockaddr*)&theirs, &theirsLength) != 0 || theirs.sin_family != AF_INET)
        return {};

    // In the peer's own entry its end is the local one.
    const Endpoint peer { ntohl (theirs.sin_addr.s_addr), ntohs (theirs.sin_port) };
    const Endpoint self { ntohl (ours.sin_addr.s_addr), ntohs (ours.sin_port) };

    // The kernel's socket table asked for the one socket; where that interface is missing, its text form,
    // read again when the socket was not seen (a table read while sockets come and go may pass one over).
    if (auto owner = askKernel (peer, self))
        return owner;

    for (int attempt = 0; attempt < 3; ++attempt)
        for (const char* path : { "/proc/net/tcp", "/proc/net/tcp6" })
        {
            std::ifstream stream (path);
            const std::string table ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());

            if (auto owner = findOwner (table, peer, self))
                return owner;
        }

    return {};
}

bool IpcPeerCheck::isSameUser (int socketHandle)
{
    const auto owner = peerUserId (socketHandle);
    return owner.has_value() && *owner == (juce::uint32)getuid();
}
