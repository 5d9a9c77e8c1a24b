// Built without the precompiled header and on its own: it reads the framework's X11 declarations, whose macros
// (None, Status, Bool) come after the test framework's headers.
#include <gtest/gtest.h>

#include "app/XEventQueueWatch.h"
#include "support/TestEnvironment.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** A window that counts the presses of a mouse button on it. */
struct PressedWindow : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

/** Has the X server send the window a button press, then waits for an answer of the server as any query does: the
    press arrives while the library reads that answer and stays in its queue, with the socket empty. */
int strandButtonPress (::Window window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent press {};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.root = DefaultRootWindow (display);
    press.xbutton.time = CurrentTime;
    press.xbutton.x = 10;
    press.xbutton.y = 10;
    press.xbutton.button = Button1;
    press.xbutton.same_screen = True;
    XSendEvent (display, window, False, NoEventMask, &press);
    XSync (display, False);
    return XEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (XEventQueueWatch, AnEventLeftInTheLibrarysQueueReachesItsWindow)
{
    PressedWindow window;
    window.setBounds (100, 100, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (vt::test::deliverPostedMessages());

    // The window's own events (mapping, exposure) come and go first, however long a loaded display server
    // takes to send them; once they are handled nothing waits and no message is sent.
    XEventQueueWatch watch;
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return !watch.wakeForQueuedEvents(); }, 10000))
        << "nothing waits: no message is sent";

    const auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_GT (strandButtonPress ((::Window) peer->getNativeHandle()), 0) << "the press was not left in the queue";

    // Without the watch nothing else arrives on the socket, so the press would wait for good.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.presses == 1; }, 10000));
    EXPECT_EQ (window.presses, 1);
}
