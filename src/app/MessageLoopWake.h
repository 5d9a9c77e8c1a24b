#pragma once

#include <juce_events/juce_events.h>

/** Wakes the application's message loop once it is told to end, so that the loop sees its quit flag.

    The framework's main loop looks at the flag only when its wait for events returns, and that wait returns only
    when a callback of its own says it ran; a modal loop run from within a message (an alert) leaves the
    outer call saying that nothing ran. A quit handled in such a message, or within the nested loop, thus leaves
    the flag set while the main loop goes on waiting, and after a quit nothing can be posted to wake it: the process
    would live on, without a window, until some other event reached it. A byte written to a pipe of our own, which
    the loop watches, ends that wait. */
class MessageLoopWake final
{
public:
    MessageLoopWake();
    ~MessageLoopWake();

    /** Asks the loop to quit (JUCEApplicationBase::quit) and wakes it. Message thread. */
    void quit();

private:
    int m_read = -1;
    int m_write = -1;

    JUCE_DECLARE_NON_COPYABLE (MessageLoopWake)
};
