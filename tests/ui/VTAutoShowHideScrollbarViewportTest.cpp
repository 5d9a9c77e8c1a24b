// The auto-hiding viewports: the bar's fade states, the layout with bars over the content, the wheel's
// hand-over to ancestors, the gesture rules (with made-up timestamps) and the row's hover fade.
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <gtest/gtest.h>

namespace
{
struct ViewportTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        vt::test::DrawingTest::TearDown();
    }
};

/** Counts the wheel events that reach it. */
struct WheelSink : public juce::Component
{
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override
    {
        ++wheels;
        lastEventComponent = e.eventComponent;
    }
    int wheels = 0;
    juce::Component* lastEventComponent = nullptr;
};

struct Clicks : public juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    int downs = 0;
};

juce::MouseWheelDetails wheel (float dx, float dy, bool inertial = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = dx;
    w.deltaY = dy;
    w.isInertial = inertial;
    return w;
}

/** A wheel event over the component, as the framework builds it when the pointer is at its centre. */
juce::MouseEvent wheelEventFor (juce::Component& c, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return { source, centre, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &c, &c, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 0, false };
}

/** A 200 x 100 viewport over a 200 x 400 content. */
struct TallView
{
    explicit TallView (bool overlay = false)
    {
        viewport.setScrollBarsOverContent (overlay);
        viewport.setSize (200, 100);
        content.setSize (200, 400);
        viewport.setViewedComponent (&content, false);
        parent.setSize (200, 100);
        parent.addAndMakeVisible (viewport);
    }

    WheelSink parent;
    VTAutoShowHideScrollbarViewport viewport { "view" };
    Clicks content;
};
} // namespace

TEST_F (ViewportTest, BuiltWithAHiddenTenPixelVerticalBarOnly)
{
    VTAutoShowHideScrollbarViewport viewport ("view");
    EXPECT_EQ (viewport.getName(), "view");
    EXPECT_EQ (viewport.getScrollBarThickness(), 10);
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (viewport.getVerticalScrollBar().getAlpha(), 0.0f);
    EXPECT_EQ (viewport.getBackgroundColour(), juce::Colour (0x00000000));
    EXPECT_FALSE (viewport.areScrollBarsOverContent());
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
               theme->getScrollbarThumbColour());
}

TEST_F (ViewportTest, BarShowsOnMovementThenFadesAndAMovementCancelsTheFade)
{
    TallView view;
    vt::test::DesktopHost host (view.parent);
    auto& bar = view.viewport.getVerticalScrollBar();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Setting the content is the first movement: shown, opaque, 750 ms running.
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getAlpha(), 1.0f);
    EXPECT_TRUE (view.viewport.isTimerRunning());
    EXPECT_EQ (view.viewport.getTimerInterval(), VTAutoShowHideScrollbarViewport::shownMs);

    // The timer: the bar is hidden and a snapshot of it fades.
    view.viewport.timerCallback();
    EXPECT_FALSE (view.viewport.isTimerRunning());
    EXPECT_FALSE (bar.isVisible());
    EXPECT_TRUE (animator.isAnimating (&bar));

    // A scroll during the fade shows the real bar at once and drops the fading image.
    view.viewport.setViewPosition (0, 30);
    EXPECT_FALSE (animator.isAnimating (&bar));
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getAlpha(), 1.0f);
    EXPECT_TRUE (view.viewport.isTimerRunning());

    // Left alone: hidden after the fade's end, at alpha 0.
    view.viewport.timerCallback();
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return ! animator.isAnimating (&bar); }, 3000));
    EXPECT_FALSE (bar.isVisible());
    EXPECT_EQ (bar.getAlpha(), 0.0f);
}

TEST_F (ViewportTest, RealTimerFadesTheBarAfterTheMovementStops)
{
    TallView view;
    auto& bar = view.viewport.getVerticalScrollBar();
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return ! bar.isVisible(); }, 3000));
    EXPECT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&bar); }, 3000));
}

TEST_F (ViewportTest, ShortContentKeepsTheBarHidden)
{
    VTAutoShowHideScrollbarViewport viewport;
    juce::Component content;
    viewport.setSize (200, 100);
    content.setSize (200, 50);
    viewport.setViewedComponent (&content, false);
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_TRUE (viewport.isTimerRunning());
    EXPECT_EQ (viewport.getMaximumVisibleWidth(), 200);
}

TEST_F (ViewportTest, BarsBesideOrOverTheContent)
{
    struct Case
    {
        bool overlay;
        int holderWidth;
    };
    for (const auto& c : { Case { false, 190 }, Case { true, 200 } })
    {
        SCOPED_TRACE (c.overlay);
        VTAutoShowHideScrollbarViewport viewport;
        viewport.setScrollBarsOverContent (c.overlay);
        juce::Component content;
        content.setSize (200, 400);
        viewport.setViewedComponent (&content, false);
        viewport.setSize (200, 100);

        EXPECT_EQ (viewport.getMaximumVisibleWidth(), c.holderWidth);
        EXPECT_EQ (content.getWidth(), 200);
        EXPECT_EQ (viewport.getVerticalScrollBar().getBounds(), juce::Rectangle<int> (190, 0, 10, 100));
        EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
        EXPECT_EQ (viewport.getViewArea().getWidth(), c.holderWidth);

        // Scrolling stays within the content, and moving the content lays the view out again.
        viewport.setViewPosition (0, 1000);
        EXPECT_EQ (viewport.getViewPositionY(), 300);
        EXPECT_EQ (viewport.getVerticalScrollBar().getCurrentRangeStart(), 300.0);
    }
}

TEST_F (ViewportTest, ALayoutThroughThePlainViewportIsRedoneSoon)
{
    VTAutoShowHideScrollbarViewport viewport;
    viewport.setScrollBarsOverContent (true);
    juce::Component content;
    content.setSize (200, 400);
    viewport.setViewedComponent (&content, false);
    viewport.setSize (200, 100);

    // The framework's own layout (through a base reference) narrows the holder; ours widens it again.
    juce::Viewport& plain = viewport;
    plain.setScrollBarsShown (true, true, true, false);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return viewport.getMaximumVisibleWidth() == 200; }, 2000));
}

TEST_F (ViewportTest, AFadedBarShownAgainByALayoutLetsClicksThrough)
{
    TallView view (true);
    auto& bar = view.viewport.getVerticalScrollBar();
    vt::test::DesktopHost host (view.parent);

    view.viewport.timerCallback();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&bar, true);
    // A content resize that does not move the view: the layout shows the faded bar at alpha 0.
    view.content.setSize (200, 420);
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    EXPECT_EQ (view.viewport.getComponentAt (195, 50), &view.content);

    host.press ({ 195, 50 });
    host.release ({ 195, 50 });
    EXPECT_EQ (view.content.downs, 1);

    // Once shown again the bar takes its clicks.
    view.viewport.setViewPosition (0, 10);
    EXPECT_EQ (view.viewport.getComponentAt (195, 50), &bar);
}

TEST_F (ViewportTest, WheelScrollsWithoutABarAndHandsTheRestToTheAncestor)
{
    TallView view;
    view.viewport.timerCallback();
    auto& vp = view.viewport;

    struct Case
    {
        juce::ModifierKeys mods;
        int startY;
        float deltaY;
        bool scrolls;
    };
    const Case cases[] = {
        { {}, 0, -1.0f, true },                                 // down, bar faded
        { {}, 0, 1.0f, false },                                 // already at the top
        { {}, 300, -1.0f, false },                              // already at the bottom
        { juce::ModifierKeys::altModifier, 0, -1.0f, false },   // Alt
        { juce::ModifierKeys::ctrlModifier, 0, -1.0f, false },  // Ctrl
    };
    for (const auto& c : cases)
    {
        vp.setViewPosition (0, c.startY);
        view.parent.wheels = 0;
        vp.mouseWheelMove (wheelEventFor (vp, c.mods), wheel (0.0f, c.deltaY));
        EXPECT_EQ (vp.getViewPositionY() != c.startY, c.scrolls);
        EXPECT_EQ (view.parent.wheels, c.scrolls ? 0 : 1);
        if (! c.scrolls)
        {
            EXPECT_EQ (view.parent.lastEventComponent, &view.parent);
        }
    }

    // A disabled parent is passed over: the next enabled ancestor gets it.
    WheelSink grandParent;
    grandParent.addAndMakeVisible (view.parent);
    view.parent.setEnabled (false);
    view.parent.wheels = 0;
    vp.setViewPosition (0, 0);
    // (a disabled ancestor disables the viewport too, so the nearest enabled one is above the parent)
    vp.mouseWheelMove (wheelEventFor (vp), wheel (0.0f, 1.0f));
    EXPECT_EQ (view.parent.wheels, 0);
    EXPECT_EQ (grandParent.wheels, 1);
    grandParent.removeChildComponent (&view.parent);
}

TEST_F (ViewportTest, CustomThumbIsAPillWithoutTrackOrHoverLook)
{
    VTAutoShowHideScrollbarViewport viewport;
    viewport.useCustomScrollBarLookAndFeel();
    auto& bar = viewport.getVerticalScrollBar();
    EXPECT_NE (dynamic_cast<CustomScrollBarLookAndFeel*> (&bar.getLookAndFeel()), nullptr);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::red);

    CustomScrollBarLookAndFeel lf;
    for (bool over : { false, true })
    {
        const auto image = vt::test::paintInto (10, 100, [&] (juce::Graphics& g) {
            lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 40, over, over);
        });
        // 2.5 px in from each side (anti-aliased edges), 5 px wide.
        EXPECT_EQ (vt::test::inkBounds (image), juce::Rectangle<int> (2, 22, 6, 36));
        EXPECT_EQ (vt::test::inkBounds (image, 128), juce::Rectangle<int> (3, 23, 4, 34));
        EXPECT_EQ (vt::test::argbAt (image, 5, 40), 0xFFFF0000u);
        EXPECT_EQ (vt::test::argbAt (image, 5, 5), 0u);
    }
    const auto none = vt::test::paintInto (10, 100, [&] (juce::Graphics& g) {
        lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 0, 0, false, false);
    });
    EXPECT_TRUE (vt::test::inkBounds (none).isEmpty());

    // The theme change makes the bar's background transparent, and leaves the bar's visibility alone.
    const bool visible = bar.isVisible();
    auto* model = UIModel::VTUIModel::getInstance();
    const int before = model->getAppColourTheme()->getKind();
    model->setAppColourTheme (before == UIModel::VTAppColourTheme::Night ? UIModel::VTAppColourTheme::DefaultDay
                                                                         : UIModel::VTAppColourTheme::Night);
    EXPECT_EQ (viewport.getBackgroundColour(), juce::Colours::transparentWhite);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::trackColourId), juce::Colours::transparentWhite);
    EXPECT_EQ (bar.findColour (juce::ScrollBar::thumbColourId),
               UIModel::VTUIModel::getInstance()->getAppColourTheme()->getScrollbarThumbColour());
    EXPECT_EQ (bar.isVisible(), visible);
    model->setAppColourTheme (before);
}

TEST (WheelGestureRules, VerticalPageGesture)
{
    using WheelGestureRules::VerticalGesture;
    struct Step
    {
        double at;
        float dx, dy;
        bool inertial;
        bool scrolls;
        bool activeAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "starts vertical, keeps scrolling as it drifts sideways",
          { { 0, 0, -1, false, true, true }, { 20, -2, -1, false, true, true }, { 40, -3, 0, false, true, true } } },
        { "starts sideways: never scrolls",
          { { 0, -3, -1, false, false, false }, { 20, -1, -2, false, true, true } } },
        { "momentum: clears the gesture, scrolls only while mainly vertical",
          { { 0, 0, -1, false, true, true }, { 20, 0, -1, true, true, false }, { 40, -2, -1, true, false, false } } },
        { "a quiet time ends the gesture: a sideways event after it is ignored",
          { { 0, 0, -1, false, true, true }, { 150, -2, 0, false, true, true }, { 400, -2, 0, false, false, false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VerticalGesture gesture;
        for (const auto& s : c.steps)
        {
            EXPECT_EQ (gesture.takeEvent (s.at, s.dx, s.dy, s.inertial, false), s.scrolls) << s.at;
            EXPECT_EQ (gesture.isActive (s.at), s.activeAfter) << s.at;
        }
    }

    // The gesture reads as over once the quiet time has passed, without a further event.
    VerticalGesture gesture;
    gesture.takeEvent (1000, 0, -1, false, false);
    EXPECT_TRUE (gesture.isActive (1000 + WheelGestureRules::quietTimeMs));
    EXPECT_FALSE (gesture.isActive (1001 + WheelGestureRules::quietTimeMs));
    // An end-of-gesture event (from a platform that has them) ends it too and does not scroll.
    EXPECT_FALSE (gesture.takeEvent (1010, 0, -1, false, true));
    EXPECT_FALSE (gesture.isActive (1010));
}

TEST (WheelGestureRules, RowInAPage)
{
    using namespace WheelGestureRules;
    const auto here = RowWheelTarget::handleHere, parent = RowWheelTarget::passToParent;
    struct Case
    {
        RowWheelEvent e;
        RowWheelTarget target;
    };
    const auto ev = [] (bool shift, bool page, bool pageActive, bool inertial, bool end, bool horizontal, bool enabled) {
        return RowWheelEvent { shift, page, pageActive, inertial, end, horizontal, enabled };
    };
    const Case cases[] = {
        { ev (true, true, true, false, false, false, true), here },     // Shift: always here
        { ev (false, false, false, false, false, false, true), here },  // no page around
        { ev (false, true, true, false, false, true, true), parent },   // page gesture under way
        { ev (false, true, false, true, false, true, false), here },    // momentum, sideways, even disabled
        { ev (false, true, false, true, false, false, true), parent },  // momentum, vertical
        { ev (false, true, false, false, true, true, true), parent },   // end of gesture
        { ev (false, true, false, false, false, true, true), here },    // sideways swipe
        { ev (false, true, false, false, false, true, false), parent }, // sideways, row scrolling off
        { ev (false, true, false, false, false, false, true), parent }, // vertical swipe
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (rowWheelTarget (cases[i].e), cases[i].target) << "case " << i;
}

TEST_F (ViewportTest, VerticalPageScrollsOnlyWithVerticalGestures)
{
    VTAutoShowHideVerticalScrollbarViewport page ("page");
    juce::Component content;
    content.setSize (200, 400);
    page.setViewedComponent (&content, false);
    page.setSize (200, 100);
    double clock = 10000;
    page.now = [&] { return clock; };

    page.mouseWheelMove (wheelEventFor (page), wheel (-1.0f, -0.2f));
    EXPECT_EQ (page.getViewPositionY(), 0);
    EXPECT_FALSE (page.isVerticalWheelGestureActive());

    clock += 500;
    page.mouseWheelMove (wheelEventFor (page), wheel (0.0f, -0.2f));
    const int afterVertical = page.getViewPositionY();
    EXPECT_GT (afterVertical, 0);
    EXPECT_TRUE (page.isVerticalWheelGestureActive());

    clock += 20;
    page.mouseWheelMove (wheelEventFor (page), wheel (-0.2f, -0.1f));
    EXPECT_GT (page.getViewPositionY(), afterVertical);
    clock += 500;
    EXPECT_FALSE (page.isVerticalWheelGestureActive());
}

TEST_F (ViewportTest, RowInAPageSendsVerticalSwipesToThePage)
{
    WheelSink outer;
    VTAutoShowHideVerticalScrollbarViewport page ("page");
    juce::Component pageContent;
    pageContent.setSize (300, 600);
    page.setViewedComponent (&pageContent, false);
    page.setSize (300, 200);
    outer.setSize (300, 200);
    outer.addAndMakeVisible (page);
    double clock = 10000;
    page.now = [&] { return clock; };

    auto row = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> ("row", true);
    juce::Component tiles;
    tiles.setSize (900, 80);
    row->setViewedComponent (&tiles, false);
    row->setBounds (0, 0, 300, 80);
    pageContent.addAndMakeVisible (*row);
    EXPECT_EQ (row->getEnclosingViewport(), &page);

    // A sideways swipe scrolls the row; an up-and-down one scrolls the page.
    row->mouseWheelMove (wheelEventFor (*row), wheel (-0.3f, 0.0f));
    EXPECT_GT (row->getViewPositionX(), 0);
    EXPECT_EQ (page.getViewPositionY(), 0);

    clock += 20;
    row->mouseWheelMove (wheelEventFor (*row), wheel (0.0f, -0.3f));
    EXPECT_GT (page.getViewPositionY(), 0);
    EXPECT_TRUE (page.isVerticalWheelGestureActive());

    // While the page's gesture runs, a sideways event still goes to the page.
    const int rowX = row->getViewPositionX();
    clock += 20;
    row->mouseWheelMove (wheelEventFor (*row), wheel (-0.3f, 0.0f));
    EXPECT_EQ (row->getViewPositionX(), rowX);

    // Scrolling of the row switched off: a sideways swipe goes to the page (which ignores it).
    clock += 1000;
    row->setHorizontalWheelScrollEnabled (false);
    row->mouseWheelMove (wheelEventFor (*row), wheel (-0.3f, 0.0f));
    EXPECT_EQ (row->getViewPositionX(), rowX);

    // The row holds the page weakly.
    pageContent.removeChildComponent (row.get());
    outer.removeChildComponent (&page);
    {
        auto gone = std::make_unique<VTAutoShowHideVerticalScrollbarViewport> ("gone");
        gone->addAndMakeVisible (*row);
        EXPECT_EQ (row->getEnclosingViewport(), &page);  // found once, it stays
    }
}

TEST_F (ViewportTest, RowBarFadesInOnEntryAndOutWhenTheMouseLeaves)
{
    VTAutoShowHideHorizontalScrollbarViewport row ("row", false);
    juce::Component tiles;
    tiles.setSize (900, 80);
    row.setViewedComponent (&tiles, false);
    row.setSize (300, 90);
    auto& bar = row.getHorizontalScrollBar();
    auto& animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_EQ (bar.getAlpha(), 0.0f);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (row.findColour (juce::ScrollBar::thumbColourId), theme->getScrollbarThumbColour());

    const auto e = wheelEventFor (row);
    row.mouseEnter (e);
    EXPECT_TRUE (bar.isVisible());
    EXPECT_TRUE (animator.isAnimating (&bar));
    EXPECT_FALSE (row.isFadeInPending());
    EXPECT_TRUE (row.isTimerRunning());

    // A second entry during the fade-in does not restart it.
    row.mouseEnter (e);
    row.timerCallback();
    EXPECT_TRUE (row.isHoverSettled());

    // The mouse is not over the row: leaving fades the bar out.
    row.mouseExit (e);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (row.isHoverSettled());
    EXPECT_TRUE (row.isFadeInPending());
}
