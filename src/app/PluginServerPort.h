#pragma once

#include <juce_events/juce_events.h>

/** The plugin server's listening port as the application drives it: bound at start-up (before anybody
    signs in), told when a user has signed in and when nobody is. Until the plugin server itself takes its
    place, connections are accepted and closed at once. */
class PluginServerPort : private juce::InterprocessConnectionServer
{
public:
    PluginServerPort() = default;
    ~PluginServerPort() override;

    /** Listens on the host's address (every address for an empty host); false when the port cannot be
        bound. Any earlier listener is stopped first. */
    bool beginListening (const juce::String& host, int port);

    /** The port listened on; 0 when not listening. */
    int getPort() const { return getBoundPort(); }

    /** Initialises the connections accepted so far and serves later ones as they come. */
    void setSignedIn (bool signedIn) { m_signedIn = signedIn; }
    bool isSignedIn() const { return m_signedIn; }

private:
    juce::InterprocessConnection* createConnectionObject() override { return nullptr; }

    std::atomic<bool> m_signedIn { false };
};
