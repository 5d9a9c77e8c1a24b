// The alert overlay: its block's measures (message box, buttons, title), the buttons' values and keys,
// the background by host, dragging the host's window, and an alert without a host as a window of its own.
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTAlertWindow.h"

#include <gtest/gtest.h>

namespace
{
// Holds one look and feel and one 900 by 700 host for each test. The alerts are locals of the test
// bodies, so they are gone before TearDown detaches the host.
struct AlertTest : public vt::test::DrawingTest
{
    void SetUp() override
    {
        host.setLookAndFeel (&lookAndFeel);
        host.setSize (900, 700);
    }
    void TearDown() override
    {
        // The host lets go of the look and feel while both are alive, since JUCE asserts when a
        // LookAndFeel is destroyed with a component still using it.
        host.setLookAndFeel (nullptr);
        vt::test::DrawingTest::TearDown();
    }

    // Builds the alert through the look and feel's factory instead of the constructor, so the
    // factory's choice of type is tested too: the cast gives null for any other type. The caller
    // owns the result, and a null `on` asks for an alert without a host.
    std::unique_ptr<VTAlertWindow> make (const juce::String& title, const juce::String& message, int buttons = 2,
                                         juce::Component* on = nullptr)
    {
        auto* made = lookAndFeel.createAlertWindow (title, message, "OK", "Cancel", "Ignore",
                                                    juce::MessageBoxIconType::WarningIcon, buttons, on);
        return std::unique_ptr<VTAlertWindow> (dynamic_cast<VTAlertWindow*> (made));
    }

    // Declared before the host so that it is destroyed after it.
    AppLookAndFeel lookAndFeel;
    juce::Component host;
};
} // namespace

TEST_F (AlertTest, MessageBoxHeightsAndScrolling)
{
    auto empty = make ("Title", {}, 2, &host);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getMessageViewport().getHeight(), 35);
    ASSERT_NE (empty->getMessageLabel(), nullptr);
    EXPECT_EQ (empty->getMessageLabel()->getText(), "");
    EXPECT_EQ (empty->getMessageLabel()->getName(), "label");

    // 120 copies of a 46-character sentence make 5520 characters, enough to push the message box
    // to its limit of 500.
    juce::String longText;
    for (int i = 0; i < 120; ++i)
        longText << "A line of a long message that goes on and on. ";
    auto tall = make ("Title", longText, 2, &host);
    EXPECT_EQ (tall->getMessageViewport().getHeight(), 500);
    // The box stops at 500 but the content keeps its full height, so long text is reached by
    // scrolling and not cut off.
    EXPECT_GT (tall->getMessageViewport().getViewedComponent()->getHeight(), 500) << "the message scrolls";
    EXPECT_TRUE (tall->getMessageViewport().canScrollVertically());
}

TEST_F (AlertTest, ButtonsTitleAndBlockLayout)
{
    auto alert = make ("Title", "Short", 2, &host);
    ASSERT_EQ (alert->getTextButtons().size(), 2);
    auto* first = alert->getTextButtons()[0];
    auto* second = alert->getTextButtons()[1];
    EXPECT_EQ (first->getWidth(), 100);
    EXPECT_EQ (first->getHeight(), 42);
    EXPECT_EQ (second->getX() - first->getRight(), 8);
    // Two buttons of 100 and the gap of 8 between them: 100 + 8 + 100 = 208.
    EXPECT_EQ (second->getRight() - first->getX(), 208) << "buttons width";
    EXPECT_EQ (first->getY(), alert->getMessageViewport().getBottom() + 35);
    EXPECT_EQ (alert->getMessageViewport().getY(), alert->getTitleLabel().getBottom() + 35);
    EXPECT_EQ (alert->getTitleLabel().getName(), "title");
    EXPECT_EQ (alert->getTitleLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_FALSE (alert->isOpaque());
    EXPECT_EQ (alert->getBounds(), host.getLocalBounds());

    // The buttons' row is centred in the window.
    EXPECT_NEAR ((first->getX() + second->getRight()) / 2, host.getWidth() / 2, 1);

    // A title wider than the rest makes the block as wide as the title.
    auto wide = make ("A title far wider than the short message and both buttons together", "Short", 2, &host);
    const auto& title = wide->getTitleLabel();
    const auto font = wide->getAlertLookAndFeel().getAlertWindowTitleFont();
    // The width is rounded up to a whole pixel, as rounding down could leave the title a fraction
    // too narrow for its text.
    EXPECT_EQ (title.getWidth(), (int) std::ceil (font.getStringWidthFloat (wide->getName())));
    // Proves that the title really is wider than the buttons' row; otherwise the centring checks
    // below would not exercise the wide case.
    EXPECT_GT (title.getWidth(), 208);
    EXPECT_EQ (wide->getMessageViewport().getBounds().getCentreX(), title.getBounds().getCentreX());
    const auto* lastButton = wide->getTextButtons()[1];
    // The margins left and right may differ by one pixel: a title 501 wide leaves 293 beside the
    // row of 208, split as 146 and 147.
    EXPECT_NEAR (wide->getTextButtons()[0]->getX() - title.getX(), title.getRight() - lastButton->getRight(), 1)
        << "the buttons' row centred under the title";
    EXPECT_EQ (wide->getAlertLookAndFeel().getAlertWindowButtonHeight(), 42);
    // A height of 10 is passed in, yet the font stays at 16.5, so its size doesn't follow that
    // argument.
    EXPECT_EQ (wide->getAlertLookAndFeel().getTextButtonFont (*wide->getTextButtons()[0], 10).getHeight(), 16.5f);
}

TEST_F (AlertTest, ButtonValuesEscapeAndReturn)
{
    struct Case
    {
        int buttons;
        int click;  // -1: Escape, -2: Return
        int result;
    };
    // With three buttons the values run 1, 2, 0 from first to last. Escape on two buttons and
    // Return on a single one both give 0.
    const Case cases[] = { { 3, 0, 1 }, { 3, 1, 2 }, { 3, 2, 0 }, { 2, -1, 0 }, { 1, -2, 0 } };
    for (const auto& c : cases)
    {
        auto alert = make ("Title", "Message", c.buttons, &host);
        // No button gives -100, so the wait below can tell "not answered yet" from a real result
        // of 0.
        int result = -100;
        alert->enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
        // Keys go through the Component base, where keyPressed is public; being virtual, the call
        // still reaches the alert's own handling.
        if (c.click >= 0)
            alert->getTextButtons()[c.click]->triggerClick();
        else
            EXPECT_TRUE (static_cast<juce::Component&> (*alert).keyPressed (
                juce::KeyPress (c.click == -1 ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey)));
        // Both triggerClick and the modal callback are delivered through the message loop, so the
        // result can't be read straight after the click or key.
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return result != -100; }, 2000));
        EXPECT_EQ (result, c.result) << c.buttons << " " << c.click;
    }
}

TEST_F (AlertTest, BackgroundRoundedOnlyForTheCallersHost)
{
    // Paints a bare window with the alert over it and returns the alpha of the top left pixel. The
    // plain component draws nothing itself, so that alpha comes from the alert alone.
    const auto corner = [] (bool rounded) {
        juce::Component window;
        window.setSize (300, 200);
        VTAlertWindow alert ("T", "M", &window, rounded);
        alert.addButton ("OK", 0);
        return vt::test::paintComponent (window).getPixelAt (0, 0).getAlpha();
    };
    EXPECT_EQ (corner (true), 0) << "a rounded corner leaves the very corner clear";
    // Without rounding the background reaches the corner at alpha 0xCC, which is 204 of 255 or 80
    // percent.
    EXPECT_EQ (corner (false), 0xCC);
}

TEST_F (AlertTest, DraggingTheOverlayMovesTheHostWindow)
{
    host.setSize (500, 400);
    vt::test::DesktopHost window (host);
    auto alert = make ("Title", "Drag me", 1, &host);
    auto& top = window.getWindow();
    const auto before = top.getScreenPosition();

    // Pressed on the overlay outside the block, then dragged by (30, 20).
    const juce::Point<int> grip (10, 10);
    // The grip must hit the overlay itself, as a press on one of its children would go to that
    // child instead of starting the drag.
    EXPECT_EQ (alert->getComponentAt (grip), alert.get());
    window.press (grip);
    window.mouseAt (grip + juce::Point<int> (30, 20), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (top.getScreenPosition(), before + juce::Point<int> (30, 20));
    // The window carries the host and overlay along, so the alert's position within its parent
    // must not change.
    EXPECT_EQ (alert->getPosition(), juce::Point<int> (0, 0)) << "the overlay stays over its host";
    window.release (grip);
    // Both start false, so only the values filled in by the call can make the check pass.
    bool self = false, children = false;
    alert->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children) << "clicks taken again after the drag";
}

TEST_F (AlertTest, WithoutAHostItIsAWindowCentredOnTheUserArea)
{
    VTAlertWindow alert ("Harbex startup failed!", "127.0.0.1:6789", nullptr, false);
    alert.addButton ("OK", 0);
    // The user area leaves out taskbars and the like, and the primary display must exist, as its
    // pointer is used unchecked.
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (alert.getParentComponent(), nullptr);
    // Whole-pixel centres can be off by one when the sizes differ by an odd number.
    EXPECT_NEAR (alert.getBounds().getCentreX(), userArea.getCentreX(), 1);
    EXPECT_NEAR (alert.getBounds().getCentreY(), userArea.getCentreY(), 1);
    EXPECT_TRUE (userArea.contains (alert.getBounds()));

    // The whole block lies inside the window.
    for (juce::Component* c : { static_cast<juce::Component*> (&alert.getTitleLabel()),
                                static_cast<juce::Component*> (&alert.getMessageViewport()),
                                static_cast<juce::Component*> (alert.getTextButtons()[0]) })
        EXPECT_TRUE (alert.getLocalBounds().contains (c->getBounds())) << c->getName();
}
