#include "ipc/IpcPeerCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/** Parses "AABBCCDD:PPPP" (tcp) or 32 hex digits ":PPPP" (tcp6, IPv4-mapped only: ::ffff:a.b.c.d, whose third
    word the kernel prints as FFFF0000) into an endpoint. */
std::optional<IpcPeerCheck::Endpoint> parseEnd (const juce::String& text)
{
    const auto address = text.upToFirstOccurrenceOf (":", false, false);
    const auto port = text.fromFirstOccurrenceOf (":", false, false);

    if (port.length() != 4 || !port.containsOnly ("0123456789abcdefABCDEF"))
        return {};

    IpcPeerCheck::Endpoint end;
    end.port = port.getHexValue32();

    if (!address.containsOnly ("0123456789abcdefABCDEF"))
        return {};

    juce::String v4;

    if (address.length() == 8)
        v4 = address;
    else if (address.length() == 32 && address.substring (0, 16) == "0000000000000000"
             && address.substring (16, 24).equalsIgnoreCase ("FFFF0000"))
        v4 = address.substring (24);
    else
        return {};

    // The kernel prints the address as the 32-bit word in memory (network byte order) read as a number of
    // this machine's byte order.
    const auto word = (std::uint32_t)v4.getHexValue32();
    end.address = ntohl (word);
    return end;
}
} // namespace

std::optional<juce::uint32> IpcPeerCheck::findOwner (const juce::String& table, const Endpoint& local, const Endpoint& remote)
{
    auto lines = juce::StringArray::fromLines (table);

    for (int i = 1; i < lines.size(); ++i)
    {
        auto fields = juce::StringArray::fromTokens (lines[i], " \t", {});
        fields.removeEmptyStrings();

        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        if (fields.size() < 8)
            continue;

        const auto localEnd = parseEnd (fields[1]);
        const auto remoteEnd = parseEnd (fields[2]);

        if (!localEnd || !remoteEnd)
            continue;

        if (localEnd->address == local.address && localEnd->port == local.port && remoteEnd->address == remote.address
            && remoteEnd->port == remote.port && fields[7].containsOnly ("0123456789"))
            return (juce::uint32)fields[7].getLargeIntValue();
    }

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

    for (const char* path : { "/proc/net/tcp", "/proc/net/tcp6" })
        if (auto owner = findOwner (juce::File (path).loadFileAsString(), peer, self))
            return owner;

    return {};
}

bool IpcPeerCheck::isSameUser (int socketHandle)
{
    const auto owner = peerUserId (socketHandle);
    return owner.has_value() && *owner == (juce::uint32)getuid();
}
