// The framework's X11 declarations (its window system and the lock of the display connection) are only visible
// with the X headers asked for before its module header is read; this file is built without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventQueueWatch.h"

namespace juce
{
/** The framework's hidden window of the message loop: a message sent to it is read and dropped. */
extern ::Window juce_messageWindowHandle;
} // namespace juce

XEventQueueWatch::XEventQueueWatch()
{
    startTimer (intervalMs);
}

XEventQueueWatch::~XEventQueueWatch()
{
    stopTimer();
}

void XEventQueueWatch::timerCallback()
{
    wakeForQueuedEvents();
}

bool XEventQueueWatch::wakeForQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // QueuedAlready reads nothing from the connection: it only counts what the library holds.
    if (XEventsQueued (display, QueuedAlready) <= 0)
        return false;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    XFlush (display);
    return true;
}
