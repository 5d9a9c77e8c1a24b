#pragma once

#include "ipc/IpcPackOperations.h"
#include "ipc/IpcPeerCheck.h"
#include "ipc/IpcServer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The local TCP server through which the instrument plugin reaches the library: listens on a loopback
    address, accepts connections on its own thread ("IPC server"), and keeps one IpcServer per connected
    plugin. A connection is served only when its peer runs as the same user as this application, and only up
    to IpcCommon::MAX_CONNECTIONS at once.

    The application starts it before anybody signs in; at sign-in it calls initialiseConnections and then
    setSignedIn (true), at sign-out and before the library root moves setSignedIn (false). */
class VTIpcServer : private juce::AsyncUpdater
{
public:
    VTIpcServer();

    /** Closes every connection, then stops listening. Message thread. */
    ~VTIpcServer() override;

    /** Stops an earlier listener, then listens on the port and address (an address that is not a loopback one
        is replaced by IpcCommon::HOST_NAME, with a log line) and starts the accept thread. False when the port
        lies outside 0 to 65535 or the socket cannot be made, bound or set listening. */
    bool beginWaitingForSocket (int port, const juce::String& host = IpcCommon::HOST_NAME);

    /** Stops accepting; the connections stay. Waits for the accept thread to end: a connection whose peer check
        ends after the stop was asked for is closed instead of served. */
    void stop();

    /** The port listened on (the system's choice when 0 was asked for); 0 when not listening. */
    int getBoundPort() const noexcept { return boundPort.load(); }

    /** Initialises every connection for the signed-in user (IpcServer::init). Message thread. */
    void initialiseConnections();

    /** Sets or clears the signed-in flag; clearing it releases every connection's registrations with the
        user's services. Message thread. */
    void setSignedIn (bool signedIn);
    bool isSignedIn() const noexcept { return signedInFlag.load(); }

    /** How the packs manager's asynchronous operations are reached (see IpcPackOperations); the packs manager
        itself (PacksManagerOperations) by default. */
    void setPackOperations (std::shared_ptr<IpcPackOperations> operations);
    std::shared_ptr<IpcPackOperations> getPackOperations() const;

    /** Shows the main window, and with true then asks for a user-started update check; set by the
        application, called on the message thread. */
    void setShowWindowAction (std::function<void (bool checkForUpdates)> action);
    std::function<void (bool)> getShowWindowAction() const;

    /** Replaces the check of a newly accepted peer (the default: same user as this process). */
    void setPeerPolicy (IpcPeerCheck::Policy policy);

    /** The number of live connections. */
    int getNumConnections() const;

    /** How long a connection may stay without a whole frame (see IpcCommon::SILENCE_LIMIT_MS). */
    void setSilenceLimit (int milliseconds) noexcept { silenceLimitMs = milliseconds; }
    int getSilenceLimit() const noexcept { return silenceLimitMs.load(); }

    /** Sets aside room for a request that waits for sign-in in the count of all connections; false when that
        would pass IpcCommon::MAX_ALL_QUEUED_BYTES. Any thread. */
    bool reserveQueuedBytes (size_t bytes);
    /** Gives back what reserveQueuedBytes set aside. */
    void releaseQueuedBytes (size_t bytes);
    /** The bytes of all requests waiting for sign-in. */
    size_t getQueuedBytes() const noexcept { return queuedBytes.load(); }

    /** Calls the function with every live connection, under the connections' lock. */
    void forEachConnection (const std::function<void (IpcServer&)>& function) const;

    //==============================================================================
    /** The connection's peer has gone: it is deleted on the message thread soon. Any thread. */
    void connectionLost (IpcServer* connection);

    /** Takes a connection that is being deleted off the list of lost ones. */
    void forgetLostConnection (IpcServer* connection);

    /** Keeps a relay of a deleted connection alive for a while, for callers that read it from a listener
        list just before the connection removed it (see IpcListenerRelay). */
    void retireRelay (std::shared_ptr<IpcListenerRelay> relay);

private:
    class AcceptThread;

    void acceptLoop();
    void accepted (int socketHandle);
    void handleAsyncUpdate() override;
    void purgeRetiredRelays (bool all);

    std::atomic<bool> signedInFlag { false };
    std::atomic<int> boundPort { 0 };
    std::atomic<int> silenceLimitMs { IpcCommon::SILENCE_LIMIT_MS };
    std::atomic<size_t> queuedBytes { 0 };
    int listenHandle = -1;
    std::unique_ptr<AcceptThread> acceptThread;

    juce::OwnedArray<IpcServer, juce::CriticalSection> connections;
    juce::Array<IpcServer*, juce::CriticalSection> lostConnections;

    mutable juce::SpinLock hooksLock;
    std::shared_ptr<IpcPackOperations> packOperations;
    std::function<void (bool)> showWindowAction;
    IpcPeerCheck::Policy peerPolicy;

    juce::CriticalSection retiredLock;
    std::vector<std::pair<juce::uint32, std::shared_ptr<IpcListenerRelay>>> retiredRelays;

    JUCE_DECLARE_NON_COPYABLE (VTIpcServer)
};
