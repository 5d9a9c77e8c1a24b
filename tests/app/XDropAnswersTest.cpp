// Built without the precompiled header and on its own: it reads the framework's X11 declarations, whose macros
// (None, Status, Bool) come after the test framework's headers.
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XDropAnswers.h"
#include "app/XEventQueueWatch.h"

#include <optional>

namespace
{
/** A window that takes every file drop, counting them. */
struct DropWindow : juce::Component, juce::FileDragAndDropTarget
{
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override { ++drops; }
    int drops = 0;
};

/** Another program that drags a file over the display as a file manager does, over XDND (in the version the window
    speaks, 3), on a connection of its own. Each answer of the application is awaited while the application's message
    loop runs. */
class DragSource
{
public:
    DragSource (::Window target, const juce::File& file) : m_target (target)
    {
        m_display = XOpenDisplay (nullptr);
        if (m_display == nullptr)
            return;
        m_window = XCreateSimpleWindow (m_display, DefaultRootWindow (m_display), -10, -10, 1, 1, 0, 0, 0);
        m_uris = juce::URL (file).toString (false) + "\r\n";
        XSetSelectionOwner (m_display, atom ("XdndSelection"), m_window, CurrentTime);
        XSync (m_display, False);
    }

    ~DragSource()
    {
        if (m_display != nullptr)
        {
            XDestroyWindow (m_display, m_window);
            XCloseDisplay (m_display);
        }
    }

    bool isOpen() const { return m_display != nullptr; }

    /** The drag enters the window: true when the target answers it as one it accepts. */
    std::optional<bool> enter()
    {
        send ("XdndEnter", 3L << 24, (long)atom ("text/uri-list"), 0, 0);
        return accepted ("XdndStatus");
    }

    /** A position of the drag on the screen: true when the target answers that it accepts a drop there. */
    std::optional<bool> moveTo (juce::Point<int> screen)
    {
        send ("XdndPosition", 0, ((long)screen.x << 16) | (screen.y & 0xffff), CurrentTime, (long)atom ("XdndActionCopy"));
        return accepted ("XdndStatus");
    }

    /** The drop: true when the target's "finished" says it accepted the drop, false when it says it did not. */
    std::optional<bool> drop()
    {
        send ("XdndDrop", 0, CurrentTime, 0, 0);
        return accepted ("XdndFinished");
    }

    void leave() { send ("XdndLeave", 0, 0, 0, 0); }

private:
    Atom atom (const char* name) { return XInternAtom (m_display, name, False); }

    void send (const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = m_display;
        event.xclient.window = m_target;
        event.xclient.message_type = atom (type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)m_window;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent (m_display, m_target, False, NoEventMask, &event);
        XFlush (m_display);
    }

    /** Hands the file list to the target when it asks for it. */
    void answer (const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = m_display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == atom ("text/uri-list"))
        {
            XChangeProperty (m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (m_uris.toRawUTF8()), (int)m_uris.getNumBytesAsUTF8());
            reply.xselection.property = request.property;
        }
        XSendEvent (m_display, request.requestor, False, NoEventMask, &reply);
        XFlush (m_display);
    }

    /** The next message of the type from the target, its "accepted" bit read; the target's requests for the files
        are answered meanwhile. None when no answer came within the bound. */
    std::optional<bool> accepted (const char* type)
    {
        const auto wanted = atom (type);
        std::optional<bool> result;
        vt::test::runMessageLoopUntil (
            [&]
            {
                while (!result && XPending (m_display) > 0)
                {
                    XEvent event {};
                    XNextEvent (m_display, &event);
                    if (event.type == SelectionRequest)
                        answer (event.xselectionrequest);
                    else if (event.type == ClientMessage && event.xclient.message_type == wanted)
                        result = (event.xclient.data.l[1] & 1) != 0;
                }
                return result.has_value();
            },
            30000);
        return result;
    }

    ::Display* m_display = nullptr;
    ::Window m_window = 0, m_target = 0;
    juce::String m_uris;
};

/** A modal alert as the application shows one: in a window of its own, or inside the window it covers. */
std::unique_ptr<juce::Component> showAlert (juce::Component* inside)
{
    auto alert = std::make_unique<juce::AlertWindow> ("Not imported", "Something to say", juce::MessageBoxIconType::NoIcon);
    alert->addButton ("OK", 1);
    if (inside != nullptr)
    {
        inside->addAndMakeVisible (*alert);
        alert->setBounds (10, 10, 200, 100);
    }
    else
    {
        alert->setBounds (500, 420, 200, 100);
        alert->addToDesktop();
    }
    alert->enterModalState (false);
    return alert;
}
} // namespace

// While a modal alert shows, a drag over the window is answered as refused, and a drop made there anyway (the alert
// came after the last answer) is finished as not accepted and reaches nothing; once the alert is gone, a drop is
// finished as accepted and reaches its target.
TEST (XDropAnswers, ADropWhileAnAlertShowsIsRefusedAndOneAcceptedReachesItsTarget)
{
    const auto file = vt::test::makeTempFolder ("xdnd").getChildFile ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("audio"));

    for (const bool alertInside : { false, true })
    {
        SCOPED_TRACE (alertInside ? "the alert inside the window" : "the alert in a window of its own");
        DropWindow window;
        window.setBounds (100, 100, 400, 300);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.isShowing(); }, 10000));
        // As in the application: the events the X library holds in its queue reach the loop.
        XEventQueueWatch watch;
        XDropAnswers answers;

        const auto target = (::Window) (juce::pointer_sized_uint)window.getPeer()->getNativeHandle();
        const auto point = window.localPointToGlobal (juce::Point<int> (300, 250));

        // Over an alert: refused as the drag enters and at each position.
        {
            auto alert = showAlert (alertInside ? &window : nullptr);
            DragSource source (target, file);
            ASSERT_TRUE (source.isOpen());
            EXPECT_EQ (source.enter(), std::optional<bool> (false));
            EXPECT_EQ (source.moveTo (point), std::optional<bool> (false));
            EXPECT_EQ (source.moveTo (point + juce::Point<int> (5, 5)), std::optional<bool> (false));
            source.leave();
        }

        // The alert comes after the drag was answered as accepted: the drop is refused and reaches nothing.
        {
            DragSource source (target, file);
            EXPECT_EQ (source.enter(), std::optional<bool> (true));
            EXPECT_EQ (source.moveTo (point), std::optional<bool> (true));
            auto alert = showAlert (alertInside ? &window : nullptr);
            EXPECT_EQ (source.drop(), std::optional<bool> (false));
            ASSERT_TRUE (vt::test::deliverPostedMessages());
            EXPECT_EQ (window.drops, 0);
        }

        // Without an alert: accepted, and the drop reaches the window.
        {
            ASSERT_TRUE (vt::test::deliverPostedMessages());
            DragSource source (target, file);
            EXPECT_EQ (source.enter(), std::optional<bool> (true));
            EXPECT_EQ (source.moveTo (point), std::optional<bool> (true));
            EXPECT_EQ (source.drop(), std::optional<bool> (true));
            EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.drops == 1; }, 10000));
        }
        window.removeFromDesktop();
    }
}
