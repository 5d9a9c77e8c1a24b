// The side menu's bar of tab buttons: insertion, the fixed-height layout, drag reordering with real mouse events,
// the tab buttons' badge and the create button's two forms.
#include "ui/mainwindow/VTLWTabButtonsBar.h"

#include "support/TestEnvironment.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/WindowedComponent.h"

#include "ui/support/DrawingTest.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

namespace
{
// Reads the bar's own button array, so the tests compare the stored order and not the positions on
// screen.
juce::StringArray namesOf (const VTLWTabButtonsBar& bar)
{
    juce::StringArray names;
    for (auto* button : bar.m_buttons)
        names.add (button->getName());
    return names;
}

// Counts the calls, so that a test can tell one notification per drag from one per exchange.
struct OrderLog : public VTLWTabButtonsBar::Listener
{
    void buttonsOrderChanged() override { ++calls; }
    int calls = 0;
};

/** A bar of four 40-pixel buttons A to D, 196 wide, on the desktop, with dragging on. */
struct DraggableBar
{
    // The height starts at 0 because each insertion makes the bar 40 higher; four buttons bring it
    // to the 160 that the host is given.
    DraggableBar()
    {
        bar.setSize (196, 0);
        for (auto* name : { "A", "B", "C", "D" })
            bar.myInsertButton (name, nullptr, -1)->onClick = [this, name] { clicks.add (name); };
        bar.enableItemsDragging();
        bar.enableItemsDragging(); // a second call changes nothing
        bar.addListener (&log);
        // A listener kept twice would be called twice per drag, and the counts of 1 below would
        // fail.
        bar.addListener (&log);
        host = std::make_unique<vt::test::WindowedComponent> (bar, 196, 160);
    }

    // Takes y in the bar's coordinates, not a button's; x stays at 100, inside the 196 width,
    // since only the height decides which button is meant.
    juce::Point<float> point (int y) { return host->at (bar, { 100, y }); }

    VTLWTabButtonsBar bar { "Browse", (VTIcomoonIcons::ICON)0xE9A5, nullptr };
    OrderLog log;
    juce::StringArray clicks;
    // Declared last and so destroyed first, while the bar it was made with still exists.
    std::unique_ptr<vt::test::WindowedComponent> host;
};

/** The theme model, the font table and the task panel that the views make are gone after each test. */
struct VTLWTabButtonsBarTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        TaskPanel::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (VTLWTabButtonsBarTest, InsertsAtTheIndexOrAppends)
{
    struct Case
    {
        int index;
        const char* order;
    };
    // Each case starts from A,B,C. Index 3 equals the count and so lands at the end, as do -1 and
    // 7, which lie outside the range.
    for (const auto& c :
         { Case { -1, "A,B,C,N" }, Case { 0, "N,A,B,C" }, Case { 1, "A,N,B,C" }, Case { 3, "A,B,C,N" }, Case { 7, "A,B,C,N" } })
    {
        VTLWTabButtonsBar bar ("Browse", (VTIcomoonIcons::ICON)0xE9A5, nullptr);
        bar.setSize (196, 0);
        for (auto* name : { "A", "B", "C" })
            bar.myInsertButton (name, nullptr, -1);
        auto* inserted = bar.myInsertButton ("N", nullptr, c.index);
        EXPECT_EQ (namesOf (bar).joinIntoString (","), c.order) << c.index;
        EXPECT_EQ (bar.getHeight(), 160) << "40 per button";
        EXPECT_EQ (inserted->m_numEvents, 0);
        EXPECT_EQ (inserted->getButtonText(), "N");
        EXPECT_TRUE (inserted->isVisible());
        EXPECT_EQ (inserted->getParentComponent(), &bar);
    }
}

TEST_F (VTLWTabButtonsBarTest, LaysButtonsOutAtFixedHeightsCutByTheBar)
{
    VTLWTabButtonsBar bar ("Browse", (VTIcomoonIcons::ICON)0xE9A5, nullptr);
    bar.setSize (150, 0);
    for (auto* name : { "A", "B", "C", "D" })
        bar.myInsertButton (name, nullptr, -1);
    bar.setSize (150, 100);
    // Each button gets 40 or whatever is left of the 100: C starts at 80 and keeps 20, and D is
    // pinned to the bottom edge at 100 with no height, not placed at 120.
    const int ys[] = { 0, 40, 80, 100 }, hs[] = { 40, 40, 20, 0 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (bar.getTabButton (i)->getBounds(), juce::Rectangle<int> (0, ys[i], 150, hs[i])) << i;

    // The bar's glyph and title reach the side menu's header.
    EXPECT_EQ ((int)bar.m_icon, 0xE9A5);
    EXPECT_EQ (bar.getName(), "Browse");
}

TEST_F (VTLWTabButtonsBarTest, BoundaryBelongsToTheUpperButton)
{
    VTLWTabButtonsBar bar ("Browse", (VTIcomoonIcons::ICON)0xE9A5, nullptr);
    bar.setSize (150, 0);
    for (auto* name : { "A", "B", "C" })
        bar.myInsertButton (name, nullptr, -1);
    // A button is hit when top < y <= bottom, and the one passed as second argument is passed
    // over, as the dragged button must be. So 81 finds C (80 < 81 <= 120), while 41 finds nothing
    // when B is left out.
    auto* b = bar.getTabButton (1);
    EXPECT_EQ (bar.findButtonAt (40, b), bar.getTabButton (0)) << "0 < 40 <= 40";
    EXPECT_EQ (bar.findButtonAt (0, b), nullptr) << "strictly below the top";
    EXPECT_EQ (bar.findButtonAt (41, b), nullptr) << "skips the dragged one";
    EXPECT_EQ (bar.findButtonAt (81, b), bar.getTabButton (2));
    // With no button to leave out, 41 finds B itself (40 < 41 <= 80).
    EXPECT_EQ (bar.findButtonAt (41, nullptr), b);
}

TEST_F (VTLWTabButtonsBarTest, DragUpwardsExchangesAtTheBoundary)
{
    DraggableBar t;
    auto& bar = t.bar;

    // B (40..80) pressed at y 60, dragged to 41: still over itself.
    t.host->event (t.point (60), false);
    // The flag is the mouse button's state: the event before brings the pointer over B with it up,
    // this one presses, and the later ones drag.
    t.host->event (t.point (60), true);
    t.host->event (t.point (50), true);
    t.host->event (t.point (41), true);
    EXPECT_EQ (namesOf (bar).joinIntoString (","), "A,B,C,D");
    EXPECT_EQ (bar.m_draggedButton, bar.getTabButton ("B"));

    // At y 40 it is over A: one exchange; the gap of B's new slot stays open while it is dragged.
    t.host->event (t.point (40), true);
    EXPECT_EQ (namesOf (bar).joinIntoString (","), "B,A,C,D");
    EXPECT_EQ (bar.getTabButton ("A")->getY(), 40);
    EXPECT_EQ (t.log.calls, 0) << "told only at the release";

    // B was pressed 20 below its top, so keeping that offset would leave it at 10 here; the
    // release must put it at 0.
    t.host->event (t.point (30), false);
    EXPECT_EQ (t.log.calls, 1);
    EXPECT_EQ (bar.m_draggedButton, nullptr);
    EXPECT_EQ (bar.getTabButton ("B")->getBounds(), juce::Rectangle<int> (0, 0, 196, 40)) << "snaps into its slot";
    // Both start as false, so only the call can make them true. A button left not intercepting
    // clicks after a drag could not be pressed again.
    bool self = false, children = false;
    bar.getTabButton ("B")->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
}

TEST_F (VTLWTabButtonsBarTest, PressAndReleaseInPlaceOnlyClicks)
{
    DraggableBar t;
    t.host->drag ({ t.point (60) });
    EXPECT_EQ (namesOf (t.bar).joinIntoString (","), "A,B,C,D");
    EXPECT_EQ (t.log.calls, 0);
    // Having dragging on must not swallow an ordinary click.
    EXPECT_EQ (t.clicks.joinIntoString (","), "B");
}

TEST_F (VTLWTabButtonsBarTest, AwayAndBackTellsOnceAtTheRelease)
{
    DraggableBar t;
    t.host->drag ({ t.point (60), t.point (50), t.point (35), t.point (20), t.point (45), t.point (70) });
    EXPECT_EQ (namesOf (t.bar).joinIntoString (","), "A,B,C,D");
    // At 35 B changes places with A, at 20 it is over its own new slot, and at 45 it is over A
    // again and changes back. Two exchanges give one call, even though the final order equals the
    // first.
    EXPECT_EQ (t.log.calls, 1);

    // A drag to the bottom moves the button last.
    t.host->drag ({ t.point (20), t.point (50), t.point (90), t.point (130), t.point (150) });
    // A passes B at 50, C at 90 and D at 130; the three exchanges add a single call.
    EXPECT_EQ (namesOf (t.bar).joinIntoString (","), "B,C,D,A");
    EXPECT_EQ (t.log.calls, 2);
}

TEST_F (VTLWTabButtonsBarTest, ButtonDrawsItsBadgeOnlyWithEvents)
{
    VTLWTabButtonsBar bar ("Browse", (VTIcomoonIcons::ICON)0xE9A5, nullptr);
    bar.setSize (196, 0);
    auto* button = bar.myInsertButton ("Saved", nullptr, -1);
    // Gives (178, 19), as the integer division turns 21 / 2 into 10. The probes at cx - 6 stay
    // left of the columns searched for the number, so the digit cannot hide the badge's colour.
    const int cx = 196 - 27 + 9, cy = (40 - 19) / 2 + 9;

    const auto without = vt::test::paintComponent (*button);
    EXPECT_NE (vt::test::argbAt (without, cx - 6, cy), VTLaunchWindowTabBarButton::badgeColour);

    button->m_numEvents = 3;
    const auto with = vt::test::paintComponent (*button);
    EXPECT_EQ (vt::test::argbAt (with, cx - 6, cy), VTLaunchWindowTabBarButton::badgeColour) << "inside the circle";
    // The shift leaves only the alpha, so 0 means that nothing was painted at this point.
    EXPECT_EQ (vt::test::argbAt (with, 196 - 28, cy - 9) >> 24, 0u) << "outside it";
    // The white count is drawn over the circle's middle.
    bool white = false;
    // The digit's exact pixels depend on the font, so one bright pixel anywhere in this area is
    // enough.
    for (int x = cx - 4; x <= cx + 4; ++x)
        for (int y = cy - 6; y <= cy + 6; ++y)
            white = white || juce::Colour (vt::test::argbAt (with, x, y)).getBrightness() > 0.9f;
    EXPECT_TRUE (white);

    // Files dragged onto a tab with a content are taken (and dropped); without one they are refused.
    EXPECT_FALSE (button->isInterestedInFileDrag ({ "/tmp/a.wav" }));
    juce::Component content;
    VTLaunchWindowTabBarButton withContent ("Home", reinterpret_cast<VTLaunchWindowTabContentComponent*> (&content), &bar);
    EXPECT_TRUE (withContent.isInterestedInFileDrag ({ "/tmp/a.wav" }));
    withContent.filesDropped ({ "/tmp/a.wav" }, 1, 1);
}

TEST_F (VTLWTabButtonsBarTest, CreateButtonIsAPillOrACircle)
{
    CreateButtonLookAndFeel lookAndFeel;
    juce::TextButton button ("Create new");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF3366FF));

    button.setSize (160, 40);
    auto pill = vt::test::paintComponent (button);
    EXPECT_EQ (vt::test::argbAt (pill, 80, 1), 0xFF3366FFu) << "the straight edge";
    // Only the alpha counts here: the corner must stay unpainted, whatever the button's colour.
    EXPECT_EQ (vt::test::argbAt (pill, 1, 1) >> 24, 0u) << "a rounded corner";

    lookAndFeel.m_reduced = true;
    button.setSize (40, 40);
    auto circle = vt::test::paintComponent (button);
    // In a circle of radius 20 around (20, 20), this point is 19 from the centre and (2, 20) is
    // 18, both inside; (4, 4) is about 22.6 away and must stay transparent.
    EXPECT_EQ (vt::test::argbAt (circle, 20, 1), 0xFF3366FFu);
    EXPECT_EQ (vt::test::argbAt (circle, 4, 4) >> 24, 0u);
    EXPECT_EQ (vt::test::argbAt (circle, 2, 20), 0xFF3366FFu);
    // The button does not own its look-and-feel, so it is detached before the two go out of scope.
    button.setLookAndFeel (nullptr);
}
