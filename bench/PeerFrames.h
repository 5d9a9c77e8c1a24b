#pragma once

// What the benchmarks that time a window's real frames share. Under X11 the framework paints a window again only
// once the X server has acknowledged the previous frame's blit: until then an explicit repaint returns without
// painting and the frame waits for the peer's next vertical-blank tick. A frame's time is taken from a step that
// starts once the previous blit is acknowledged, and is kept only if its paint really ran.
#include <juce_gui_basics/juce_gui_basics.h>

namespace bench
{
/** How many of the peer's blits the X server has not acknowledged yet (0 without shared-memory images). */
int unacknowledgedBlits (juce::ComponentPeer& peer);

/** Runs the message loop until the X server has acknowledged every blit of the peer; false when `timeoutMs`
    passed first. */
bool waitForAcknowledgedBlits (juce::ComponentPeer& peer, int timeoutMs);

/** Counts the paints of the area it covers: put in front of the components of a window (it draws nothing and
    takes no mouse), it tells whether a frame of the window really painted. */
struct PaintProbe : juce::Component
{
    PaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};
} // namespace bench
