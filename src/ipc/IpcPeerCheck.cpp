#include "ipc/IpcPeerCheck.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

/** The state number of an established TCP socket in the kernel's tables. */
constexpr int establishedState = 1;

/** How long the kernel's answer to one socket diagnostics query is awaited. */
constexpr int answerWaitMs = 1000;

/** The whole text of a kernel table (a file whose size is not known before it is read), read in large pieces;
    empty when it cannot be opened. */
std::string readTable (const char* path)
{
    std::string text;
    const int handle = ::open (path, O_RDONLY | O_CLOEXEC);

    if (handle < 0)
        return text;

    constexpr size_t piece = 64 * 1024;

    for (;;)
    {
        const auto size = text.size();
        text.resize (size + piece);
        const auto got = ::read (handle, text.data() + size, piece);

        if (got < 0 && errno == EINTR)
        {
            text.resize (size);
            continue;
        }

        text.resize (size + (size_t)std::max<ssize_t> (got, 0));

        if (got <= 0)
            break;
    }

    ::close (handle);
    return text;
}

/** What the kernel's socket diagnostics (sock_diag) tell of one IPv4 TCP socket. */
struct Listing
{
    /** The kernel named the socket; false when it has no such socket or the interface did not answer. */
    bool listed = false;
    /** Its TCP state (establishedState or another) and owner; an entry left by a closed socket reads owner 0. */
    int state = 0;
    juce::uint32 owner = 0;
};

/** The kernel's entry of the IPv4 TCP socket whose local end is `local` and remote end `remote`. */
Listing lookUp (const IpcPeerCheck::Endpoint& local, const IpcPeerCheck::Endpoint& remote)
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
    Listing listing;

    if (::sendto (handle, &query, sizeof (query), 0, (sockaddr*)&kernel, sizeof (kernel)) == (ssize_t)sizeof (query))
    {
        // The kernel answers while it takes the query; the wait is bounded all the same, as a thread that waits
        // here must be able to end.
        pollfd answerReady { handle, POLLIN, 0 };
        alignas (nlmsghdr) char answer[8192];
        const auto got = ::poll (&answerReady, 1, answerWaitMs) > 0 ? ::recv (handle, answer, sizeof (answer), MSG_DONTWAIT) : -1;
        auto* header = (nlmsghdr*)answer;

        // A socket it does not have is answered with an error message. A lookup of one socket is answered whatever
        // the socket's state, and where no connection matches it may name a listening socket of the local port,
        // which is not the one asked for.
        if (got > 0 && NLMSG_OK (header, (unsigned)got) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY
            && header->nlmsg_len >= NLMSG_LENGTH (sizeof (inet_diag_msg)))
        {
            const auto* message = (const inet_diag_msg*)NLMSG_DATA (header);

            if (ntohs (message->id.idiag_sport) == local.port && ntohs (message->id.idiag_dport) == remote.port)
            {
                listing.listed = true;
                listing.state = message->idiag_state;
                listing.owner = message->idiag_uid;
            }
        }
    }

    ::close (handle);
    return listing;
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
    // A peer that has closed already is listed as a time-wait entry, which has no owner (it reads 0, root's id).
    // Only an established socket's owner is known for certain.
    const auto listing = lookUp (local, remote);

    if (listing.listed && listing.state == establishedState)
        return listing.owner;

    return {};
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

    // Once the peer has closed or reset the connection, ours is no longer established either, and the peer is
    // decided at once, however large the kernel's tables are.
    tcp_info info {};
    socklen_t infoLength = sizeof (info);

    if (getsockopt (socketHandle, IPPROTO_TCP, TCP_INFO, &info, &infoLength) == 0 && info.tcpi_state != TCP_ESTABLISHED)
        return {};

    // The kernel's socket table asked for the one socket; its answer is final when it names the peer's socket,
    // in whatever state.
    const auto listing = lookUp (peer, self);

    if (listing.listed)
        return listing.state == establishedState ? std::optional<juce::uint32> (listing.owner) : std::nullopt;

    // That interface is missing (or the peer went meanwhile): its text form, read again when the socket was not
    // seen (a table read while sockets come and go may pass one over).
    for (int attempt = 0; attempt < 3; ++attempt)
        for (const char* path : { "/proc/net/tcp", "/proc/net/tcp6" })
        {
            if (juce::Thread::currentThreadShouldExit())
                return {};

            if (auto owner = findOwner (readTable (path), peer, self))
                return owner;
        }

    return {};
}

bool IpcPeerCheck::isSameUser (int socketHandle)
{
    const auto owner = peerUserId (socketHandle);
    return owner.has_value() && *owner == (juce::uint32)getuid();
}
