/*
 * Stops listening before each new bind and at destruction.
 */
#include "app/PluginServerPort.h"

PluginServerPort::~PluginServerPort()
{
    stop();
}

bool PluginServerPort::beginListening (const juce::String& host, int port)
{
    stop();
    // The port goes first here, unlike above.
    return beginWaitingForSocket (port, host);
}
