#pragma once

#include <juce_events/juce_events.h>

/** Hands the window system's events that wait unread in the X library's own queue to the message loop.

    The framework reads the display connection when its socket has data. Any other call that waits for an answer
    of the X server (a window's attributes, the pointer's position, a sync) also reads what came before that answer,
    events included, into the library's queue; the socket is then empty, so those events stay unread until some
    later event arrives. A drop from another program sends nothing else: its position or drop message could wait
    for good and the drag would end as refused. The watch looks at the queue now and then (a look costs no request)
    and, when something waits there, sends the application one message of its own, whose arrival has the loop read
    the queue whole. */
class XEventQueueWatch final : private juce::Timer
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

    /** How often the queue is looked at. */
    static constexpr int intervalMs = 25;

    /** Looks at the queue once: true when events were waiting and the loop was woken. */
    bool wakeForQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWatch)
};
