// The preferences tabs' building blocks: the viewport that stops scrolling while a dropdown list is open, and
// the switch and label factories.
#include "ui/dialogs/VTPreferencesTab.h"
#include "app/VTColourThemes.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"

using namespace vt::test;

namespace
{
// Leaves the app on theme 0 after each test, whichever theme the test switched to or stopped at.
// The tests read their expected colours through the VTUIModel singleton, so a theme left behind
// would carry over into the next one.
struct VTPreferencesTabTest : DrawingTest
{
    void TearDown() override
    {
        setTheme (0);
        DrawingTest::TearDown();
    }
};

/** A viewport 300 high showing content 900 high. */
struct TallViewport
{
    // Gives 600 pixels of scroll range (900 - 300), so a wheel step that is let through has room
    // to move the view. The false keeps ownership of the content here, as it is a member and must
    // not be deleted by the viewport.
    TallViewport()
    {
        content.setSize (400, 900);
        viewport.setBounds (0, 0, 400, 300);
        viewport.setViewedComponent (&content, false);
    }

    // Sends one wheel step straight to the viewport, with no window needed, and tells whether the
    // view moved. It returns to the top first, so a call does not depend on where an earlier one
    // left the view.
    bool wheelScrolls()
    {
        viewport.setViewPosition (0, 0);
        // A negative y delta scrolls down. From the top, a positive one would be clamped at 0 and
        // look the same as a locked viewport.
        const juce::MouseWheelDetails wheel { 0.0f, -1.0f, false, false, false };
        // The empty modifiers matter: JUCE viewports ignore the wheel while ctrl, alt or command
        // is held.
        const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, &viewport, &viewport, juce::Time::getCurrentTime(),
                                             { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
        viewport.mouseWheelMove (event, wheel);
        return viewport.getViewPositionY() > 0;
    }

    // Declared before the viewport so that it is destroyed after it, as the viewport refers to it
    // without owning it.
    juce::Component content;
    VTAutoLockViewport viewport;
};
} // namespace

TEST_F (VTPreferencesTabTest, TheViewportLocksWhileAnyListIsOpen)
{
    struct Case
    {
        std::vector<bool> reports; // true: a list opened, false: one closed
        int count;
    };
    // The count stops at zero instead of going negative: two closes and then an open give 1, not
    // -1, so a surplus close cannot cancel a later open. Two opens and one close still leave 1, so
    // the lock holds until the last list closes.
    const Case cases[] = {
        { {}, 0 },
        { { true }, 1 },
        { { true, true, false }, 1 },
        { { true, true, false, false }, 0 },
        { { false }, 0 },
        { { false, false, true }, 1 },
        { { true, false, false }, 0 },
    };
    for (const auto& c : cases)
    {
        TallViewport v;
        // Proves that the wheel works before any report. Without it, a viewport that never
        // scrolled would pass the locked cases below.
        ASSERT_TRUE (v.wheelScrolls()) << "a tall tab scrolls by the wheel";
        EXPECT_TRUE (v.viewport.getVerticalScrollBar().isVisible());
        for (bool opened : c.reports)
            v.viewport.listBoxVisibilityChanged (opened);
        EXPECT_EQ (v.viewport.getOpenListCount(), c.count);
        EXPECT_EQ (v.viewport.getVerticalScrollBar().isVisible(), c.count == 0);
        // The content is as wide as the whole viewport, so a visible vertical bar leaves less than
        // 400 for it. The horizontal bar has to stay hidden even then.
        EXPECT_FALSE (v.viewport.getHorizontalScrollBar().isVisible());
        EXPECT_EQ (v.wheelScrolls(), c.count == 0) << "count " << c.count;
    }
}

TEST_F (VTPreferencesTabTest, TheViewportPaintsAndRecoloursFromTheTheme)
{
    for (int t : { 0, 1 })
    {
        setTheme (t);
        TallViewport v;
        const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
        EXPECT_EQ (v.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   theme.getScrollbarThumbColour());
        EXPECT_EQ (v.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::trackColourId),
                   theme.getModalWindowBackgroundColour());
        // Starts out transparent, so the background colour found at its centre can only come from
        // the paint call.
        juce::Image image (juce::Image::ARGB, 50, 50, true);
        juce::Graphics g (image);
        v.viewport.paint (g);
        EXPECT_EQ (image.getPixelAt (25, 25), theme.getModalWindowBackgroundColour());

        setTheme (1 - t);
        // Lets pending messages run, so that a theme change delivered through the message loop can
        // reach the viewport before its colours are read again.
        runMessageLoopFor (20);
        const auto& other = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
        EXPECT_EQ (v.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   other.getScrollbarThumbColour());
    }
}

TEST_F (VTPreferencesTabTest, ASwitchTogglesOnEachClickInTheThemeColours)
{
    // The factory hands over a raw pointer, and the test takes ownership of it.
    std::unique_ptr<VTSwitchButton> button (PreferencesUtils::createSwitchButton ("s"));
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (button->getName(), "s");
    EXPECT_TRUE (button->getButtonText().isEmpty());
    EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), theme.getSwitchButtonThumbOffColour());
    EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), theme.getSwitchButtonThumbOnColour());
    EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), theme.getSwitchButtonTextOffColour());
    EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), theme.getSwitchButtonTextOnColour());

    DialogWindow window (200, 100);
    window.host.addAndMakeVisible (*button);
    button->setBounds (10, 10, 40, 18);
    for (bool expected : { true, false, true })
    {
        // The middle of the button: 10 + 40 / 2 = 30 and 10 + 18 / 2 = 19.
        window.click ({ 30, 19 });
        EXPECT_EQ (button->getToggleState(), expected);
    }
}

TEST_F (VTPreferencesTabTest, LabelsStartTopLeftUnsqueezedInTheirFonts)
{
    struct Case
    {
        juce::Label* label;
        VTFonts::Names font;
        float height;
    };
    std::unique_ptr<juce::Label> section (PreferencesUtils::createSectionLabel ("sec", "Downloads location"));
    std::unique_ptr<juce::Label> property (PreferencesUtils::createPropertyLabel ("prop", "Night mode"));
    for (const auto& c :
         { Case { section.get(), VTFonts::SofiaProSemiBold, 24.0f }, Case { property.get(), VTFonts::SofiaProMedium, 16.5f } })
    {
        // Compares the whole flag set, so an added vertical flag fails too. A JUCE label starts
        // out as centredLeft, with a border and some squeezing allowed, so the factories have to
        // change all three.
        EXPECT_EQ (c.label->getJustificationType().getFlags(), juce::Justification::left);
        EXPECT_FLOAT_EQ (c.label->getMinimumHorizontalScale(), 1.0f);
        EXPECT_EQ (c.label->getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.height);
        EXPECT_EQ (c.label->getFont().getTypefaceName(), VTFonts::getInstance()->getFont (c.font).getTypefaceName());
    }
    EXPECT_EQ (section->getName(), "sec");
    EXPECT_EQ (property->getText(), "Night mode");

    // The text starts at the left edge (JUCE centres a plain left flag vertically): nothing in the right half.
    property->setColour (juce::Label::textColourId, juce::Colours::black);
    property->setBounds (0, 0, 300, 16);
    juce::Image image (juce::Image::ARGB, 300, 16, true);
    {
        juce::Graphics g (image);
        // White under black text lets brightness alone tell ink from background, with 0.5 as the
        // limit for blurred glyph edges.
        g.fillAll (juce::Colours::white);
        property->paintEntireComponent (g, false);
    }
    bool inkLeft = false, inkRight = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 300; ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                (x < 10 ? inkLeft : x >= 150 ? inkRight : inkLeft) = true;
    EXPECT_TRUE (inkLeft);
    // Centred or right-justified text would put ink at x 150 or beyond.
    EXPECT_FALSE (inkRight);
}
