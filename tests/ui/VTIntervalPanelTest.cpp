// The tempo bar: values clamped and swapped, one notification per change and per drag (none for a press off
// the knobs), the knob kept under the pointer, fix mode, and its colours following the theme.
#include "ui/tags/VTIntervalPanel.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

using namespace vt::test;

namespace intervalpanel_test
{
struct PanelLog : VTIntervalPanel::Listener
{
    void intervalPanelChanged (VTIntervalPanel* panel) override
    {
        auto* bar = panel->getIntervalBar();
        values.add (juce::String (bar->getLeftValue()) + "-" + juce::String (bar->getRightValue()));
        if (onChange)
            onChange();
    }
    juce::StringArray values;
    std::function<void()> onChange;
};

class VTIntervalPanelTest : public DrawingTest
{
protected:
    VTIntervalPanelTest()
    {
        panel->setSize (155, 45);
        panel->addListener (&log);
        panel->addListener (&log); // once only
        panel->addListener (nullptr);
    }

    VTIntervalBar& bar() { return *panel->getIntervalBar(); }

    /** The centre of a knob in the panel's coordinates. */
    juce::Point<int> knobCentre (juce::Component& knob)
    {
        return panel->getLocalPoint (&knob, knob.getLocalBounds().getCentre());
    }

    /** A press at a point, moves to each of the others with the button down, and the release at the last. */
    void drag (DesktopHost& host, juce::Point<int> from, std::initializer_list<juce::Point<int>> path)
    {
        host.press (from);
        auto last = from;
        for (auto to : path)
        {
            host.mouseAt (to, juce::ModifierKeys::leftButtonModifier);
            last = to;
        }
        host.release (last);
    }

    std::unique_ptr<VTIntervalPanel> panel = std::make_unique<VTIntervalPanel> (false);
    PanelLog log;
};
} // namespace intervalpanel_test

using intervalpanel_test::VTIntervalPanelTest;

TEST_F (VTIntervalPanelTest, StartsAtTheFullRangeAndSetsValuesClampedAndSwapped)
{
    EXPECT_EQ (bar().getMinimum(), 40);
    EXPECT_EQ (bar().getMaximum(), 300);
    EXPECT_EQ (bar().getLeftValue(), 40);
    EXPECT_EQ (bar().getRightValue(), 300);
    EXPECT_TRUE (bar().isRightKnobVisible());
    EXPECT_FALSE (panel->isFixMode());

    struct Case
    {
        int from, to;
        bool notify;
        int left, right;
    };
    const Case cases[] = {
        { 250, 60, true, 60, 250 }, // crossed: the knobs exchange roles
        { 10, 400, false, 40, 300 }, { 90, 120, true, 90, 120 }, { 128, 128, false, 128, 128 }, { -5, -7, false, 40, 40 },
    };
    for (const auto& c : cases)
    {
        panel->setValues (40, 300, false);
        log.values.clear();
        panel->setValues (c.from, c.to, c.notify);
        EXPECT_EQ (bar().getLeftValue(), c.left) << c.from << "," << c.to;
        EXPECT_EQ (bar().getRightValue(), c.right) << c.from << "," << c.to;
        EXPECT_EQ (log.values.size(), c.notify ? 1 : 0);
        EXPECT_EQ (bar().getLeftKnob().getButtonText(), juce::String (c.left));
        EXPECT_EQ (bar().getRightKnob().getButtonText(), juce::String (c.right));
    }

    // Knob placement: x = (value - 40) * (155 - 29) / 260, top (45 - 36) / 2.
    panel->setValues (40, 300, false);
    panel->setValues (90, 300, false);
    EXPECT_EQ (bar().getLeftKnob().getBounds(), juce::Rectangle<int> (24, 4, 24, 36));
    EXPECT_EQ (bar().getRightKnob().getBounds(), juce::Rectangle<int> (126, 4, 24, 36));
}

TEST_F (VTIntervalPanelTest, ADragNotifiesOnceAtTheReleaseAndKeepsTheKnobUnderThePointer)
{
    DesktopHost host (*panel);
    auto& left = bar().getLeftKnob();
    const auto start = knobCentre (left);
    const auto startKnobX = left.getX();

    drag (host, start, { start.translated (20, 0), start.translated (50, 0), start.translated (63, 0) });
    EXPECT_EQ (log.values.size(), 1);
    EXPECT_FALSE (bar().isDragging());
    // 63 px at (155 - 29) / 260 px per unit is 130 units; the knob moved with the pointer (within a pixel).
    EXPECT_EQ (bar().getLeftValue(), 40 + 130);
    EXPECT_NEAR (bar().getLeftKnob().getX() - startKnobX, 63, 1);
    EXPECT_EQ (log.values[0], "170-300");
}

TEST_F (VTIntervalPanelTest, APressOffTheKnobsOrWithoutMovingTellsNobody)
{
    DesktopHost host (*panel);
    panel->setValues (90, 120, false);

    // On the track between the knobs, dragged along: nothing moves, nobody hears.
    const juce::Point<int> offKnobs (100, 22);
    ASSERT_EQ (panel->getComponentAt (offKnobs), &bar());
    drag (host, offKnobs, { offKnobs.translated (30, 0), offKnobs.translated (-40, 0) });
    EXPECT_TRUE (log.values.isEmpty());
    EXPECT_EQ (bar().getLeftValue(), 90);
    EXPECT_EQ (bar().getRightValue(), 120);

    // A click on a knob, and a drag that comes back to where it started: no value changed, nobody hears.
    const auto knob = knobCentre (bar().getLeftKnob());
    drag (host, knob, {});
    drag (host, knob, { knob.translated (30, 0), knob });
    EXPECT_TRUE (log.values.isEmpty());
    EXPECT_EQ (bar().getLeftValue(), 90);

    // A disabled panel does not drag.
    panel->setEnabled (false);
    drag (host, knob, { knob.translated (30, 0) });
    EXPECT_TRUE (log.values.isEmpty());
    EXPECT_EQ (bar().getLeftValue(), 90);
}

TEST_F (VTIntervalPanelTest, ALeftKnobDraggedPastTheRightOneBecomesTheRightKnob)
{
    DesktopHost host (*panel);
    panel->setValues (60, 100, false);
    auto* dragged = &bar().getLeftKnob();
    auto* other = &bar().getRightKnob();
    const auto start = knobCentre (*dragged);

    // 80 units to the right: past the right knob (100) to 140.
    const auto pixels = juce::roundToInt (80 * 126 / 260.0);
    drag (host, start, { start.translated (pixels / 2, 0), start.translated (pixels, 0) });
    EXPECT_EQ (bar().getLeftValue(), 100);
    EXPECT_EQ (bar().getRightValue(), 60 + juce::roundToInt (pixels * 260 / 126.0));
    EXPECT_EQ (&bar().getRightKnob(), dragged);
    EXPECT_EQ (&bar().getLeftKnob(), other);
    EXPECT_EQ (dragged->getButtonText(), juce::String (bar().getRightValue()));
    EXPECT_EQ (other->getButtonText(), "100");
    EXPECT_EQ (log.values.size(), 1);
}

TEST_F (VTIntervalPanelTest, FixModeShowsOneKnobOverTheWholeRangeAndNotifiesTwice)
{
    panel->setValues (90, 120, false);
    panel->setFixMode (true);
    EXPECT_TRUE (panel->isFixMode());
    EXPECT_FALSE (bar().isRightKnobVisible());
    EXPECT_TRUE (bar().isNoSwap());
    EXPECT_EQ (log.values, juce::StringArray ({ "40-120", "40-300" }));

    // The single knob runs over the whole range; the hidden one stays at 300.
    panel->setValues (300, 300, false);
    bar().setLeftValue (250, false);
    EXPECT_EQ (bar().getLeftValue(), 250);
    EXPECT_EQ (bar().getRightValue(), 300);
    panel->setValues (400, 300, false);
    EXPECT_EQ (bar().getLeftValue(), 300);

    log.values.clear();
    panel->setFixMode (false);
    EXPECT_TRUE (bar().isRightKnobVisible());
    EXPECT_EQ (log.values, juce::StringArray ({ "40-300", "40-300" }));

    VTIntervalPanel oneKnob (true);
    EXPECT_FALSE (oneKnob.getIntervalBar()->isRightKnobVisible());
    EXPECT_FALSE (oneKnob.isFixMode());
}

TEST_F (VTIntervalPanelTest, ListenersMayLeaveOrDeleteThePanelDuringACall)
{
    intervalpanel_test::PanelLog other;
    panel->addListener (&other);
    other.onChange = [this, &other] { panel->removeListener (&other); };
    panel->setValues (50, 60, true);
    EXPECT_EQ (other.values.size(), 1);
    EXPECT_EQ (log.values.size(), 1);

    intervalpanel_test::PanelLog deleter;
    deleter.onChange = [this] { panel.reset(); };
    panel->addListener (&deleter);
    panel->setValues (70, 80, true);
    EXPECT_EQ (panel, nullptr);
    EXPECT_EQ (log.values.size(), 1); // the loop stopped

    // Deleted during the first of fix mode's two notifications.
    panel = std::make_unique<VTIntervalPanel> (false);
    panel->addListener (&deleter);
    panel->setFixMode (true);
    EXPECT_EQ (panel, nullptr);
}

TEST_F (VTIntervalPanelTest, TheThemeRecoloursTrackDiscsAndNumbers)
{
    panel->setValues (90, 200, false);
    auto* model = UIModel::VTUIModel::getInstance();

    for (int kind : { 0, 1 })
    {
        model->setAppColourTheme (kind);
        const auto& theme = *model->getAppColourTheme();
        const auto image = paintComponent (*panel);
        const auto y = 45 / 2 - 2 + 2;
        // The selected part between the knobs, the rest outside them.
        EXPECT_TRUE (hasColourIn (image, { 80, y, 2, 1 }, theme.getSliderTrackForegroundColour(), 3)) << kind;
        EXPECT_TRUE (hasColourIn (image, { 10, y, 2, 1 }, theme.getSliderTrackBackgroundColour(), 3)) << kind;
        EXPECT_EQ (bar().getLeftKnob().findColour (juce::TextButton::textColourOffId), theme.getIntervalBarValueColourOff());
        EXPECT_EQ (bar().getLeftKnob().findColour (juce::TextButton::textColourOnId), theme.getIntervalBarValueColourOn());
        // The disc at the knob's centre in the gradient of the thumb colours.
        const auto knob = bar().getLeftKnob().getBounds();
        const auto colours = theme.getSliderThumbColours();
        const auto centre = image.getPixelAt (knob.getCentreX(), knob.getCentreY());
        const auto expected = colours.first.interpolatedWith (colours.second, knob.getHeight() / 2.0f / knob.getHeight());
        EXPECT_NEAR (centre.getRed(), expected.getRed(), 12) << kind;
        EXPECT_NEAR (centre.getGreen(), expected.getGreen(), 12) << kind;
        EXPECT_NEAR (centre.getBlue(), expected.getBlue(), 12) << kind;
    }
}
