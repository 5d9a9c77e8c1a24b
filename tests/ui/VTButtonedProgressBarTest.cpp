// The seek bar: presses and drags set its value (clamped, only when enabled) and tell its listeners; its
// painting draws the three layers in the theme's colours and grows by 2 px under the mouse.
#include "ui/collections/VTButtonedProgressBar.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

using namespace vt::test;

namespace
{
struct Recorder : VTButtonedProgressBar::Listener
{
    Recorder (juce::Array<juce::String>& calls, const char* name) : log (calls), id (name) { }
    void progressHasChanged (VTButtonedProgressBar* bar) override { log.add (id + " " + juce::String (bar->m_value, 3)); }
    juce::Array<juce::String>& log;
    juce::String id;
};

/** Colours equal up to the rounding of a blend. */
::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
{
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 2; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

class VTButtonedProgressBarTest : public DrawingTest
{
protected:
    VTButtonedProgressBarTest()
    {
        bar.setName ("PB");
        bar.setBounds (0, 0, 200, 9);
        parent.setSize (200, 9);
        parent.addAndMakeVisible (bar);
        bar.addListener (&first);
        bar.addListener (&second);
        bar.addListener (&second); // added once only
    }

    /** A press on the bar at x as the pointer makes it (x may lie at the bar's width, past its last pixel). */
    void pressAt (int x)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> at ((float)x, 4.0f);
        const auto now = juce::Time::getCurrentTime();
        bar.mouseDown (juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar,
                                         &bar, now, at, now, 1, false));
    }

    juce::Array<juce::String> calls;
    Recorder first { calls, "first" }, second { calls, "second" };
    juce::Component parent;
    VTButtonedProgressBar bar;
};
} // namespace

TEST_F (VTButtonedProgressBarTest, StartsAtItsDefaults)
{
    EXPECT_EQ (bar.m_barHeight, 5);
    EXPECT_DOUBLE_EQ (bar.m_value, 0.15);
    EXPECT_DOUBLE_EQ (bar.m_bufferedValue, 0.15);
    EXPECT_DOUBLE_EQ (bar.m_maximum, 100.0);
}

TEST_F (VTButtonedProgressBarTest, PressesSetTheValueAtBothEndsAndTellTheLastListenerFirst)
{
    struct Case
    {
        int x;
        double value;
    };

    for (const auto& c : { Case { 0, 0.0 }, Case { 50, 0.25 }, Case { 200, 1.0 }, Case { 260, 1.0 }, Case { -5, 0.0 } })
    {
        calls.clear();
        pressAt (c.x);
        EXPECT_DOUBLE_EQ (bar.m_value, c.value) << c.x;
        EXPECT_EQ (calls,
                   juce::Array<juce::String> ({ "second " + juce::String (c.value, 3), "first " + juce::String (c.value, 3) }));
    }

    // A disabled bar, or one in a disabled parent, changes nothing and tells nobody.
    for (auto* disabled : { static_cast<juce::Component*> (&bar), &parent })
    {
        calls.clear();
        disabled->setEnabled (false);
        pressAt (100);
        EXPECT_DOUBLE_EQ (bar.m_value, 0.0);
        EXPECT_TRUE (calls.isEmpty());
        disabled->setEnabled (true);
    }

    // A listener gone is told nothing more.
    bar.removeListener (&second);
    calls.clear();
    pressAt (100);
    EXPECT_EQ (calls, juce::Array<juce::String> ({ "first 0.500" }));
}

TEST_F (VTButtonedProgressBarTest, DragsPastBothEndsClampAndMovesBeforeADragChangeNothing)
{
    DesktopHost host (parent);
    host.press ({ 100, 4 });
    EXPECT_DOUBLE_EQ (bar.m_value, 0.5);

    // A pointer that has hardly moved is not dragging yet.
    calls.clear();
    host.mouseAt ({ 101, 4 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_DOUBLE_EQ (bar.m_value, 0.5);
    EXPECT_TRUE (calls.isEmpty());

    host.mouseAt ({ -40, 4 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_DOUBLE_EQ (bar.m_value, 0.0);
    host.mouseAt ({ 150, 30 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_DOUBLE_EQ (bar.m_value, 0.75);
    host.mouseAt ({ 400, 4 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_DOUBLE_EQ (bar.m_value, 1.0);
    host.release ({ 400, 4 });
    EXPECT_EQ (calls.size(), 6); // three drags, two listeners each
    EXPECT_DOUBLE_EQ (bar.m_value * bar.m_maximum, 100.0);
}

TEST_F (VTButtonedProgressBarTest, PaintsItsThreeLayersDayAndNightAndGrowsUnderTheMouse)
{
    for (auto night : { false, true })
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (night ? UIModel::VTAppColourTheme::Night
                                                                    : UIModel::VTAppColourTheme::DefaultDay);
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto empty = theme->getButtonedNonBufferedProgressColour();
        const auto buffered = empty.overlaidWith (theme->getButtonedBufferedProgressColour());
        const auto played
            = empty.overlaidWith (theme->getButtonedBufferedProgressColour()).overlaidWith (theme->getButtonedProgressColour());

        bar.m_value = 0.25;
        bar.m_bufferedValue = 0.5;
        auto image = paintComponent (bar);
        EXPECT_TRUE (sameColour (image.getPixelAt (10, 2), played)) << night;
        EXPECT_TRUE (sameColour (image.getPixelAt (49, 2), played)) << night;
        EXPECT_TRUE (sameColour (image.getPixelAt (50, 2), buffered)) << night;
        EXPECT_TRUE (sameColour (image.getPixelAt (99, 4), buffered)) << night;
        EXPECT_TRUE (sameColour (image.getPixelAt (100, 2), empty)) << night;
        EXPECT_TRUE (sameColour (image.getPixelAt (199, 4), empty)) << night;
        EXPECT_EQ (image.getPixelAt (100, 5).getAlpha(), 0) << night; // 5 px high, the rest unpainted

        // A value outside 0 to 1 leaves only the empty track.
        for (auto outside : { 1.5, -0.1, std::numeric_limits<double>::quiet_NaN() })
        {
            bar.m_value = outside;
            image = paintComponent (bar);
            EXPECT_TRUE (sameColour (image.getPixelAt (10, 2), empty)) << outside;
            EXPECT_TRUE (sameColour (image.getPixelAt (60, 2), empty)) << outside;
        }

        // A buffered value far past the end fills the track and no more.
        bar.m_value = 0.0;
        bar.m_bufferedValue = 1.0e12;
        image = paintComponent (bar);
        EXPECT_TRUE (sameColour (image.getPixelAt (199, 2), buffered));
    }

    // Under the mouse the track is 2 px higher.
    DesktopHost host (parent);
    bar.m_value = 0.5;
    bar.m_bufferedValue = 0.5;
    host.hover ({ 20, 3 });
    ASSERT_TRUE (bar.isMouseOver (true));
    auto image = paintComponent (bar);
    EXPECT_GT (image.getPixelAt (100, 6).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 7).getAlpha(), 0);
    host.moveOutside();
    image = paintComponent (bar);
    EXPECT_EQ (image.getPixelAt (100, 6).getAlpha(), 0);
}
