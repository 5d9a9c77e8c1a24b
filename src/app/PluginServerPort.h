#pragma once

#include "ipc/VTIpcServer.h"

/** The plugin server as the application drives it: bound at start-up (before anybody signs in), told when a
    user has signed in (every connection is then initialised for the user and later ones are served as they
    come) and when nobody is (the connections let go of the user's services and queue what they receive). */
class PluginServerPort
{
public:
    /** Listens on the host's address when it is a loopback one (else on 127.0.0.1, with a log line); false
        when the port cannot be bound. Any earlier listener is stopped first. */
    bool beginListening (const juce::String& host, int port) { return m_server.beginWaitingForSocket (port, host); }

    /** The port listened on; 0 when not listening. */
    int getPort() const { return m_server.getBoundPort(); }

    void setSignedIn (bool signedIn) { m_server.setSignedIn (signedIn); }
    bool isSignedIn() const { return m_server.isSignedIn(); }

    VTIpcServer& getServer() { return m_server; }

private:
    VTIpcServer m_server;
};
