#pragma once

#include <juce_core/juce_core.h>

/** Desktop notifications through the freedesktop notification service on the session bus. */
class VTNotificationCenter
{
public:
    VTNotificationCenter() = delete;

    /** Shows a notification with a title and a text. Returns at once and reports nothing; without a
        notification service nothing is shown. The image URL and the value are not used. Callable from any thread. */
    static void displayMessage (const juce::String& title, const juce::String& text, const juce::String& imageUrl,
                                long long value);
};
