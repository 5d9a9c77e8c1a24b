#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

/** Finds which user owns the other end of a loopback TCP connection. Both ends live on this machine, so the
    kernel's socket table lists the peer's socket, with its owner's user id, under the peer's address as local
    end and ours as remote end: asked for through the kernel's socket diagnostics, or read from its text form
    (/proc/net/tcp and /proc/net/tcp6). */
namespace IpcPeerCheck
{
/** One end of a TCP connection: an IPv4 address (host byte order) and a port. */
struct Endpoint
{
    std::uint32_t address = 0;
    int port = 0;
};

/** The user id of the socket in the table text (the form of /proc/net/tcp, or /proc/net/tcp6 where an IPv4
    end is written as an IPv4-mapped address) whose local end is `local` and remote end is `remote`; empty
    when no line matches. */
std::optional<juce::uint32> findOwner (const juce::String& table, const Endpoint& local, const Endpoint& remote);
std::optional<juce::uint32> findOwner (const std::string& table, const Endpoint& local, const Endpoint& remote);

/** The user id of the established IPv4 TCP socket whose local end is `local` and remote end `remote`, asked of
    the kernel's socket table through its diagnostics interface (sock_diag); empty when there is no such socket,
    it is no longer established (a closed peer's entry has no owner), or the interface is not there. */
std::optional<juce::uint32> askKernel (const Endpoint& local, const Endpoint& remote);

/** The user id of the process at the other end of the connected socket, read from the kernel's tables; empty
    when the socket is not an IPv4 connection or the peer's socket is not listed as established.

    A peer that has closed or reset the connection (ours is no longer established) has no owner, and so has one
    whose socket the diagnostics interface lists in another state than established: neither reads the tables'
    text form. Only where that interface does not answer is the text form read (a few times, as a read while
    sockets come and go may pass one over); that reading gives up, with no owner, once the calling juce::Thread
    is asked to exit. */
std::optional<juce::uint32> peerUserId (int socketHandle);

/** Decides whether a newly accepted socket may be served; the default asks peerUserId and accepts only the
    user this process runs as. */
using Policy = std::function<bool (int socketHandle)>;

/** The default policy. */
bool isSameUser (int socketHandle);
} // namespace IpcPeerCheck
