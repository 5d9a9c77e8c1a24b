#pragma once

#include <juce_core/juce_core.h>

/** How the login window signs a user in: tryLogin on its worker thread, then postLogin on the message
    thread after a true result. */
class VTLoginProtocol
{
public:
    virtual ~VTLoginProtocol() = default;

    /** Authenticates and prepares the user's folders and profile; true when a profile is in place. */
    virtual bool tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials) = 0;

    /** Builds the signed-in state (message thread). */
    virtual void postLogin() = 0;
};
