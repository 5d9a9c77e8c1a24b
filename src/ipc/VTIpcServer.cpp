#include "ipc/VTIpcServer.h"

#include "core/VTLogger.h"
#include "ipc/IpcListenerRelay.h"
#include "ipc/PacksManagerOperations.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/** How long the relay of a deleted connection is kept for callers that had read it just before. */
constexpr juce::uint32 relayGraceMs = 60000;
} // namespace

class VTIpcServer::AcceptThread : public juce::Thread
{
public:
    explicit AcceptThread (VTIpcServer& s) : juce::Thread ("IPC server"), server (s) { }
    void run() override { server.acceptLoop(); }

private:
    VTIpcServer& server;
};

VTIpcServer::VTIpcServer()
    : packOperations (std::make_shared<PacksManagerOperations>()), peerPolicy (IpcPeerCheck::isSameUser)
{
}

VTIpcServer::~VTIpcServer()
{
    stop();

    // Connections are deleted outside the list's lock: a connection's reader may be reporting its loss.
    for (;;)
    {
        std::unique_ptr<IpcServer> last;

        {
            const juce::ScopedLock sl (connections.getLock());

            if (connections.isEmpty())
                break;

            last.reset (connections.removeAndReturn (connections.size() - 1));
        }
    }

    lostConnections.clear();
    cancelPendingUpdate();
    purgeRetiredRelays (true);
}

//==============================================================================
bool VTIpcServer::beginWaitingForSocket (int port, const juce::String& host)
{
    stop();

    if (port < 0 || port > 65535)
        return false;

    const auto address = IpcCommon::chooseListenHost (host);
    sockaddr_in bindAddress {};
    bindAddress.sin_family = AF_INET;
    bindAddress.sin_port = htons ((uint16_t)port);

    if (inet_pton (AF_INET, address.toRawUTF8(), &bindAddress.sin_addr) != 1)
        return false;

    // Non-blocking, so that an accept never waits for a connection that went between the poll and it.
    const int handle = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (handle < 0)
        return false;

    const int on = 1;
    ::setsockopt (handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    if (::bind (handle, (sockaddr*)&bindAddress, sizeof (bindAddress)) != 0 || ::listen (handle, 128) != 0)
    {
        ::close (handle);
        return false;
    }

    sockaddr_in bound {};
    socklen_t length = sizeof (bound);
    ::getsockname (handle, (sockaddr*)&bound, &length);

    listenHandle = handle;
    boundPort = ntohs (bound.sin_port);
    acceptThread = std::make_unique<AcceptThread> (*this);
    acceptThread->startThread();
    return true;
}

void VTIpcServer::stop()
{
    if (acceptThread != nullptr)
    {
        // Waits for the thread to end, never killing it: a thread killed inside the framework's run ends the
        // process. Every step of the accept loop is bounded: the peer check gives up reading the kernel's tables
        // once the thread is asked to exit, and a connection's first messages wait for the peer at most
        // IpcCommon::SEND_TIMEOUT_MS.
        acceptThread->signalThreadShouldExit();
        acceptThread->stopThread (-1);
        acceptThread.reset();
    }

    if (listenHandle >= 0)
    {
        ::close (listenHandle);
        listenHandle = -1;
    }

    boundPort = 0;
}

void VTIpcServer::acceptLoop()
{
    while (!acceptThread->threadShouldExit())
    {
        pollfd waiting { listenHandle, POLLIN, 0 };

        if (::poll (&waiting, 1, 100) <= 0)
            continue;

        // The accepted socket blocks (its flags are not the listener's); the connection reads and sends with
        // its own bounds.
        const int handle = ::accept4 (listenHandle, nullptr, nullptr, SOCK_CLOEXEC);

        if (handle >= 0)
            accepted (handle);
    }
}

void VTIpcServer::accepted (int handle)
{
    IpcPeerCheck::Policy policy;

    {
        const juce::SpinLock::ScopedLockType sl (hooksLock);
        policy = peerPolicy;
    }

    const bool allowed = policy == nullptr || policy (handle);

    // Asked to stop meanwhile: the connection is not served, nor is the check's verdict logged (a check cut short
    // by the stop refuses).
    if (juce::Thread::currentThreadShouldExit())
    {
        ::close (handle);
        return;
    }

    if (!allowed)
    {
        VTLogger::writeToLog ("Plugin server: refused a connection from a process of another user", Error);
        ::close (handle);
        return;
    }

    // Every frame is written whole in one call: nothing is gained by holding small ones back.
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));

    IpcServer* connection = nullptr;

    {
        // Under the list's lock, so that sign-in (initialiseConnections) either finds the connection or has
        // set the flag that makes it initialise itself here.
        const juce::ScopedLock sl (connections.getLock());

        if (connections.size() >= IpcCommon::MAX_CONNECTIONS)
        {
            VTLogger::writeToLog ("Plugin server: refused a connection, " + juce::String (IpcCommon::MAX_CONNECTIONS)
                                      + " are open already",
                                  Error);
            ::close (handle);
            return;
        }

        connection = new IpcServer (*this, handle);

        if (isSignedIn())
            connection->init();

        connections.add (connection);
    }

    connection->connectionMade();
}

//==============================================================================
void VTIpcServer::initialiseConnections()
{
    const juce::ScopedLock sl (connections.getLock());

    for (auto* connection : connections)
        connection->init();
}

void VTIpcServer::setSignedIn (bool signedIn)
{
    signedInFlag = signedIn;

    if (signedIn)
    {
        // Connections not initialised yet would keep their requests queued.
        initialiseConnections();
        return;
    }

    const juce::ScopedLock sl (connections.getLock());

    for (auto* connection : connections)
        connection->release();
}

void VTIpcServer::setPackOperations (std::shared_ptr<IpcPackOperations> operations)
{
    const juce::SpinLock::ScopedLockType sl (hooksLock);
    packOperations = std::move (operations);
}

std::shared_ptr<IpcPackOperations> VTIpcServer::getPackOperations() const
{
    const juce::SpinLock::ScopedLockType sl (hooksLock);
    return packOperations;
}

void VTIpcServer::setShowWindowAction (std::function<void (bool)> action)
{
    const juce::SpinLock::ScopedLockType sl (hooksLock);
    showWindowAction = std::move (action);
}

std::function<void (bool)> VTIpcServer::getShowWindowAction() const
{
    const juce::SpinLock::ScopedLockType sl (hooksLock);
    return showWindowAction;
}

void VTIpcServer::setPeerPolicy (IpcPeerCheck::Policy policy)
{
    const juce::SpinLock::ScopedLockType sl (hooksLock);
    peerPolicy = std::move (policy);
}

int VTIpcServer::getNumConnections() const
{
    const juce::ScopedLock sl (connections.getLock());
    return connections.size();
}

bool VTIpcServer::reserveQueuedBytes (size_t bytes)
{
    auto current = queuedBytes.load();

    do
    {
        if (current + bytes > IpcCommon::MAX_ALL_QUEUED_BYTES)
            return false;
    } while (!queuedBytes.compare_exchange_weak (current, current + bytes));

    return true;
}

void VTIpcServer::releaseQueuedBytes (size_t bytes)
{
    queuedBytes -= bytes;
}

void VTIpcServer::forEachConnection (const std::function<void (IpcServer&)>& function) const
{
    const juce::ScopedLock sl (connections.getLock());

    for (auto* connection : connections)
        function (*connection);
}

//==============================================================================
void VTIpcServer::connectionLost (IpcServer* connection)
{
    lostConnections.addIfNotAlreadyThere (connection);
    triggerAsyncUpdate();
}

void VTIpcServer::forgetLostConnection (IpcServer* connection)
{
    lostConnections.removeAllInstancesOf (connection);
}

void VTIpcServer::handleAsyncUpdate()
{
    juce::Array<IpcServer*> lost;

    {
        const juce::ScopedLock sl (lostConnections.getLock());
        lost.addArray (lostConnections);
        lostConnections.clear();
    }

    for (auto* connection : lost)
    {
        std::unique_ptr<IpcServer> going;

        {
            const juce::ScopedLock sl (connections.getLock());

            if (connections.contains (connection))
                going.reset (connections.removeAndReturn (connections.indexOf (connection)));
        }
    }

    purgeRetiredRelays (false);
}

void VTIpcServer::retireRelay (std::shared_ptr<IpcListenerRelay> relay)
{
    const juce::ScopedLock sl (retiredLock);
    retiredRelays.emplace_back (juce::Time::getMillisecondCounter(), std::move (relay));
}

void VTIpcServer::purgeRetiredRelays (bool all)
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (retiredLock);

    retiredRelays.erase (std::remove_if (retiredRelays.begin(), retiredRelays.end(),
                                         [&] (const auto& entry) { return all || now - entry.first > relayGraceMs; }),
                         retiredRelays.end());
}
