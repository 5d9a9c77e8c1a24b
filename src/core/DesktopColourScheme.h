#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Whether the desktop prefers dark colours: the "color-scheme" setting of the freedesktop settings
    portal (org.freedesktop.appearance), read over the session bus once and then followed as it changes.

    Without a session bus or a portal the desktop counts as light and nothing is followed. */
class DesktopColourScheme
{
public:
    /** Reads the setting now (bounded wait) and starts following it. */
    DesktopColourScheme();

    /** Stops following; no callback runs after this returns. */
    ~DesktopColourScheme();

    /** The last known state. Message thread. */
    bool isDark() const { return m_dark; }

    /** Called on the message thread with the new state after each change. */
    std::function<void (bool dark)> onChange;

    /** Asks the portal once: true when it answers "prefer dark" (1); false otherwise or without an answer. */
    static bool readFromPortal();

    /** The value of the setting: 1 prefer dark, 2 prefer light, 0 no preference. */
    static constexpr unsigned int preferDark = 1;

private:
    struct Watch;
    void changed (bool dark);

    bool m_dark = false;
    std::shared_ptr<Watch> m_watch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DesktopColourScheme)
    JUCE_DECLARE_NON_COPYABLE (DesktopColourScheme)
};
