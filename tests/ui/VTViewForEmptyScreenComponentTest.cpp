// The empty-screen view: its three layouts (children's bounds), its colours day and night by pixels, the glyph
// button, the text button's look and its listeners, and search texts that are far too long or not text at all.
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

using namespace vt::test;

namespace
{
using EmptyScreenTest = DrawingTest;

// Rounded up, so that a text 100.2 px wide gets 101 px and is not cut. The layout tests compare
// label widths with this value exactly.
int textWidth (const juce::Label& label)
{
    return (int)std::ceil (label.getFont().getStringWidthFloat (label.getText()));
}

// The height of one line; a fraction is dropped.
int textHeight (const juce::Label& label)
{
    return (int)label.getFont().getHeight();
}

/** The view at 800 × 500 in one of its layouts, with the owner's protocol applied. */
void setLayout (VTViewForEmptyScreenComponent& view, bool loading, bool mainTextOnly)
{
    // Both flags must be set before the layout at the end, which chooses among the three
    // arrangements by them.
    view.m_isLoading = loading;
    view.m_mainTextOnly = mainTextOnly;
    // The two smaller labels belong to the full layout alone. Their visibility is set here because
    // resized() goes by the flags and places them even while they are hidden.
    view.m_subLabel->setVisible (!loading && !mainTextOnly);
    view.m_infoLabel->setVisible (!loading && !mainTextOnly);
    view.m_mainLabel->setText ("Nothing here yet", juce::dontSendNotification);
    view.setFilterText (loading ? juce::String() : juce::String ("kick"));
    view.m_loadingAnimation->setVisible (loading);
    view.setCentredIcon ((VTIcomoonIcons::ICON)0xE944, loading);
    view.setBounds (0, 0, 800, 500);
    // Called by hand because setBounds() calls resized() only when the size changes. A second
    // setLayout() on the same view would otherwise keep the old positions.
    view.resized();
}

// A listener that writes its id into a log shared with the others, so that a test can read who was
// told and in which order. The log is held by reference and must outlive the listener.
struct Clicks : VTViewForEmptyScreenComponent::Listener
{
    Clicks (juce::StringArray& calls, juce::String name) : log (calls), id (std::move (name)) { }
    void emptyScreenButtonClicked (juce::Button*) override
    {
        // Logged before onClick runs, so a listener that removes itself there is still on record.
        log.add (id);
        if (onClick != nullptr)
            onClick();
    }
    juce::StringArray& log;
    juce::String id;
    std::function<void()> onClick;
};
} // namespace

// The state before an owner has set anything: placeholder texts, with only the main label, the
// glyph label and the text button meant to show.
TEST_F (EmptyScreenTest, ConstructionSetsTheChildrenUp)
{
    VTViewForEmptyScreenComponent view;
    EXPECT_EQ (view.m_mainLabel->getName(), "EmptyScreenLabel");
    EXPECT_EQ (view.m_mainLabel->getText(), "Set text to display");
    EXPECT_TRUE (view.m_mainLabel->isVisible());
    EXPECT_FALSE (view.m_subLabel->isVisible());
    EXPECT_EQ (view.m_infoLabel->getText(), VTViewForEmptyScreenComponent::INFO_MESSAGE);
    EXPECT_FALSE (view.m_infoLabel->isVisible());
    EXPECT_EQ (view.m_iconLabel->getName(), "EmptyScreenIcon");
    EXPECT_FLOAT_EQ (view.m_iconLabel->getFont().getHeight(), 72.0f);
    EXPECT_FALSE (view.m_centredIconButton->isVisible());
    EXPECT_EQ (view.m_button->getButtonText(), "EmptyScreenButton");
    EXPECT_TRUE (view.m_button->isVisible());
    EXPECT_FALSE (view.m_loadingAnimation->isVisible());
    EXPECT_EQ (view.m_loadingAnimation->getWidth(), 22);
    EXPECT_FALSE (view.isOpaque());
    EXPECT_FLOAT_EQ (view.m_mainLabel->getFont().getHeight(), 27.0f);
    EXPECT_FLOAT_EQ (view.m_infoLabel->getFont().getHeight(), 20.0f);

    // The children in the order of their layers, main label at the bottom, spinner on top.
    ASSERT_EQ (view.getNumChildComponents(), 7);
    // The seven children are the three text labels, the glyph label, the glyph button, the text
    // button and the spinner. Only the two ends of the order are pinned down.
    EXPECT_EQ (view.getChildComponent (0), view.m_mainLabel.get());
    EXPECT_EQ (view.getChildComponent (6), view.m_loadingAnimation.get());
}

// The expected positions are worked out from each label's own font and text, so the test does not
// depend on the measurements of one font.
TEST_F (EmptyScreenTest, TheThreeLayoutsCentreWhatTheyShow)
{
    struct Case
    {
        const char* name;
        bool loading, mainTextOnly;
    };

    for (const auto& c : { Case { "loading", true, false }, Case { "main text", false, true }, Case { "full", false, false },
                           Case { "both flags: loading wins", true, true } })
    {
        SCOPED_TRACE (c.name);
        VTViewForEmptyScreenComponent view;
        setLayout (view, c.loading, c.mainTextOnly);

        const auto& main = *view.m_mainLabel;
        const auto& sub = *view.m_subLabel;
        const auto& info = *view.m_infoLabel;
        const auto icon = view.m_iconLabel->getBounds();
        // The height of everything stacked: glyph 72, gap 20, main label. With a main label of 27
        // px the main-text layout is 119 high and its glyph starts at (500 - 119) / 2 = 190.
        // Loading adds 71 for the gap and the button, so the glyph starts at (500 - 190) / 2 =
        // 155.
        int contentH = 72 + 20 + textHeight (main);

        // Asked first, as loading wins when both flags are set.
        if (c.loading)
            contentH += 30 + 41;
        else if (!c.mainTextOnly)
            contentH += 10 + textHeight (sub) + 20 + textHeight (info);

        EXPECT_EQ (icon.getY(), (500 - contentH) / 2);
        EXPECT_EQ (icon.getWidth(), 72);
        EXPECT_EQ (icon.getHeight(), 72);
        // One pixel of play, since an odd width cannot be centred exactly in whole pixels.
        EXPECT_NEAR (icon.getCentreX(), 400, 1);
        // The glyph button and the glyph label share one place, so setCentredIcon() can swap them
        // by visibility alone.
        EXPECT_EQ (view.m_centredIconButton->getBounds(), icon);
        EXPECT_EQ (main.getBounds().getY(), icon.getBottom() + 20);
        EXPECT_EQ (main.getWidth(), textWidth (main));
        EXPECT_NEAR (main.getBounds().getCentreX(), 400, 1);

        if (c.loading)
        {
            const auto button = view.m_button->getBounds();
            EXPECT_EQ (button.getY(), main.getBottom() + 30);
            EXPECT_EQ (button.getWidth(), 184);
            EXPECT_EQ (button.getHeight(), 41);
            EXPECT_NEAR (button.getCentreX(), 400, 1);
            // The spinner sits on the text button's row with the same centre, so it covers the
            // middle of the button.
            EXPECT_EQ (view.m_loadingAnimation->getY(), button.getY());
            EXPECT_NEAR (view.m_loadingAnimation->getBounds().getCentreX(), 400, 1);
            EXPECT_TRUE (view.m_centredIconButton->isVisible());
            EXPECT_FALSE (view.m_iconLabel->isVisible());
        }
        else
        {
            // Also in the main-text layout the hidden labels are placed under the main label.
            EXPECT_EQ (sub.getY(), main.getBottom() + 10);
            EXPECT_EQ (sub.getWidth(), textWidth (sub));
            EXPECT_EQ (info.getY(), sub.getBottom() + 20);
            EXPECT_EQ (info.getWidth(), textWidth (info));
            EXPECT_NEAR (info.getBounds().getCentreX(), 400, 1);
        }
    }

    // The full layout's hidden sub and info labels still push the glyph up.
    VTViewForEmptyScreenComponent view;
    setLayout (view, false, false);
    view.m_subLabel->setVisible (false);
    view.m_infoLabel->setVisible (false);
    // Hiding a child does not lay the view out again, so this is asked for explicitly.
    view.resized();
    const auto fullTop = view.m_iconLabel->getY();
    // Only the flag changes here, the labels are hidden already. The content loses two gaps and
    // two label heights, so the glyph must move down.
    view.m_mainTextOnly = true;
    view.resized();
    EXPECT_LT (fullTop, view.m_iconLabel->getY());

    // A view smaller than its content places it partly outside itself.
    view.setSize (40, 40);
    // The main-text layout is at least 92 px high, so in 40 px its top comes out negative: the
    // content stays centred and is neither shrunk nor clamped to the edges.
    EXPECT_LT (view.m_mainLabel->getX(), 0);
    EXPECT_LT (view.m_iconLabel->getY(), 0);
}

TEST_F (EmptyScreenTest, TheHintWrapsWithinTheScreenOfANarrowGrid)
{
    // The hint ran off both sides of the empty screen of a grid in the narrowest windows.
    for (const auto width : { 520, 560, 600, 800 })
    {
        VTViewForEmptyScreenComponent view;
        setLayout (view, false, false);
        view.setSize (width, 500);
        auto& info = *view.m_infoLabel;
        // The hint wraps when it does not fit between margins of 20 px on each side: at a width of
        // 560 the limit is 520.
        const auto wraps = textWidth (info) > width - 40;
        // The margins are required only of a wrapped hint. One that fits on a line is centred and
        // has only to stay inside the view.
        EXPECT_GE (info.getX(), wraps ? 20 : 0) << width;
        EXPECT_LE (info.getRight(), width - (wraps ? 20 : 0)) << width;
        EXPECT_NEAR (info.getBounds().getCentreX(), width / 2, 1) << width;
        EXPECT_EQ (info.getY(), view.m_subLabel->getBottom() + 20) << width;
        EXPECT_FALSE (OneLineLabels::cutsText (info.getLookAndFeel(), info)) << width;
        // A wrapped hint needs the height of two lines or more; with the height of one its second
        // line would be lost.
        EXPECT_GE (info.getHeight(), wraps ? 2 * textHeight (info) : textHeight (info)) << width;
        EXPECT_LE (info.getBottom(), 500) << width;
        // Makes sure that at least one width really takes the wrapping branch. With a narrower
        // font or a shorter hint the checks for it could otherwise pass without having been used.
        if (width == 560)
        {
            EXPECT_TRUE (wraps);
        }
    }
}

TEST_F (EmptyScreenTest, ColoursFollowTheThemeDayAndNight)
{
    VTViewForEmptyScreenComponent view;
    setLayout (view, false, false);
    view.m_backgroundColour = juce::Colours::red; // an owner's colour gives way to the theme on a change

    for (auto night : { false, true })
    {
        SCOPED_TRACE (night);
        UIModel::VTUIModel::getInstance()->setAppColourTheme (night ? UIModel::VTAppColourTheme::Night
                                                                    : UIModel::VTAppColourTheme::DefaultDay);
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto background = theme->getDefaultGridViewBackgroundColour();
        EXPECT_EQ (view.m_backgroundColour, background);

        const auto image = paintComponent (view);
        EXPECT_EQ (image.getPixelAt (2, 2), background);
        // The theme's text colours may be translucent, so the colour to look for is the one they
        // give when laid over the background.
        const auto iconText = background.overlaidWith (theme->getEmptyScreenIconTextColour());
        EXPECT_TRUE (hasColourIn (image, view.m_mainLabel->getBounds(), iconText, 6, 0xFF));
        EXPECT_TRUE (hasColourIn (image, view.m_infoLabel->getBounds(), iconText, 6, 0xFF));
        EXPECT_TRUE (hasColourIn (image, view.m_iconLabel->getBounds(), iconText, 6, 0xFF));
        const auto filter = background.overlaidWith (theme->getEmptyScreenFilterFontColour());
        EXPECT_TRUE (hasColourIn (image, view.m_subLabel->getBounds(), filter, 6, 0xFF));
        // The counterpart of the check above: the colour of the search text belongs to the sub
        // label and must not turn up in the main label.
        EXPECT_FALSE (hasColourIn (image, view.m_mainLabel->getBounds(), filter, 6, 0xFF));
        // The button's colours are read from its colour ids instead of the image, as the on colour
        // would not show in its idle state.
        EXPECT_EQ (view.m_button->findColour (juce::TextButton::textColourOnId), theme->getEmptyScreenButtonColourOn());
        EXPECT_EQ (view.m_button->findColour (juce::TextButton::textColourOffId), theme->getEmptyScreenButtonColourOff());
    }
}

TEST_F (EmptyScreenTest, TheGlyphButtonShowsItsOwnGlyphWhileTheLabelKeepsTheOneGiven)
{
    VTViewForEmptyScreenComponent view;
    view.setCentredIcon ((VTIcomoonIcons::ICON)0xE984, true);
    EXPECT_TRUE (view.m_centredIconButton->isVisible());
    EXPECT_FALSE (view.m_iconLabel->isVisible());
    // The code passed in goes to the label, even while that is hidden; the button keeps its own
    // glyph.
    EXPECT_EQ ((int)view.m_centredIconButton->getIconWithTextLookAndFeel().m_icon, 0xE948);
    EXPECT_EQ (view.m_iconLabel->getText(), juce::String::charToString (0xE984));

    view.setCentredIcon ((VTIcomoonIcons::ICON)0xE943, false);
    EXPECT_FALSE (view.m_centredIconButton->isVisible());
    EXPECT_TRUE (view.m_iconLabel->isVisible());
    EXPECT_EQ (view.m_iconLabel->getText(), juce::String::charToString (0xE943));

    view.setFilterText ({});
    // The search text is shown between quotation marks, so an empty one leaves the two marks and
    // not an empty label.
    EXPECT_EQ (view.m_subLabel->getText(), "\"\"");
}

TEST_F (EmptyScreenTest, TheTextButtonOutlinesAndMovesItsArrowUnderTheMouse)
{
    VTViewForEmptyScreenComponent view;
    auto& button = *view.m_button;
    button.setButtonText ("Browse sounds");
    button.setSize (184, 41);
    // Red for the idle state and blue for the state under the mouse, so that the colour of a pixel
    // tells which of the two was drawn.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::blue);
    auto& lookAndFeel = button.getLookAndFeel();

    // Calls the look and feel directly, so the state under the mouse is an argument and no pointer
    // has to be moved. Green is handed over as the background colour to show that it is not used.
    const auto draw = [&] (bool over)
    {
        return paintInto (184, 41,
                          [&] (juce::Graphics& g)
                          {
                              lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, over, false);
                              lookAndFeel.drawButtonText (g, button, over, false);
                          });
    };

    const auto idle = draw (false);
    const auto over = draw (true);
    // Only the outline and the text: nothing in the passed colour, and the inside stays empty.
    EXPECT_FALSE (hasColourIn (idle, idle.getBounds(), juce::Colours::green));
    // A strip 3 px wide at the left edge, halfway down the button: only the outline passes there,
    // the text does not reach it.
    EXPECT_TRUE (hasColourIn (idle, { 0, 15, 3, 10 }, juce::Colours::red, 8, 0x80));
    EXPECT_TRUE (hasColourIn (over, { 0, 15, 3, 10 }, juce::Colours::blue, 8, 0x80));
    EXPECT_FALSE (hasColourIn (over, over.getBounds(), juce::Colours::red));

    // The arrow in its 20-px box near the right edge: 6 px further right while over.
    const juce::Rectangle<int> arrowArea (184 - 46, 8, 32, 25);
    // Both images are cut to the same area, so the difference of the two left edges is the
    // distance the arrow moved.
    const auto idleArrow = inkBounds (idle.getClippedImage (arrowArea));
    const auto overArrow = inkBounds (over.getClippedImage (arrowArea));
    // Without this check an arrow that was not drawn at all would still give a left edge to
    // subtract.
    ASSERT_FALSE (idleArrow.isEmpty());
    EXPECT_EQ (overArrow.getX() - idleArrow.getX(), 6);
}

TEST_F (EmptyScreenTest, TheButtonTellsItsListenersLastFirstAndToleratesOnesThatLeave)
{
    VTViewForEmptyScreenComponent view;
    juce::StringArray calls;
    Clicks a (calls, "a"), b (calls, "b"), c (calls, "c");
    view.addListener (&a);
    view.addListener (&b);
    // Added a second time on purpose: the single removal further down must be enough to silence b.
    view.addListener (&b);
    view.addListener (&c);

    // c removes itself and b while it is told.
    c.onClick = [&]
    {
        view.removeListener (&c);
        view.removeListener (&b);
    };
    // triggerClick() only posts the click, so the message loop has to run before a listener hears
    // of it.
    view.m_button->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !calls.isEmpty(); }, 2000));
    // c was added last and is told first. It takes b off the list during that very call, so b is
    // skipped although the round had already begun, and a still gets its turn.
    EXPECT_EQ (calls, juce::StringArray ({ "c", "a" }));

    calls.clear();
    view.m_button->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !calls.isEmpty(); }, 2000));
    // The removals last: the second click reaches a alone.
    EXPECT_EQ (calls, juce::StringArray ({ "a" }));
}

TEST_F (EmptyScreenTest, ASearchTextFarTooLongOrFullOfControlCharactersStaysInItsLabel)
{
    // The characters 1 to 31, each followed by a visible "x". Zero is left out because it would
    // end the string.
    juce::String controls;
    for (juce::juce_wchar ch = 1; ch < 32; ++ch)
        controls << juce::String::charToString (ch) << "x";

    // The long text is 9 × 1112 = 10008 characters, far wider than the view's 800 px.
    for (const auto& text : { juce::String::repeatedString ("granular ", 1112), controls })
    {
        VTViewForEmptyScreenComponent view;
        setLayout (view, false, false);
        // The clock covers setting the text, the layout, the painting and the checks of the
        // pixels, so a layout that becomes very slow with long texts fails too.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        view.setFilterText (text);
        // The size stays at 800 × 500, so the layout for the new text is asked for by hand.
        view.resized();
        const auto image = paintComponent (view);

        const auto sub = view.m_subLabel->getBounds();
        // The sub label keeps the height of one line: neither the long text nor the line breaks
        // among the control characters may make it grow into its neighbours.
        EXPECT_EQ (sub.getHeight(), textHeight (*view.m_subLabel));
        EXPECT_FALSE (sub.intersects (view.m_mainLabel->getBounds()));
        EXPECT_FALSE (sub.intersects (view.m_infoLabel->getBounds()));
        // The main label is centred by its own width, whatever the width of the sub label.
        EXPECT_NEAR (view.m_mainLabel->getBounds().getCentreX(), 400, 1);
        // The text's pixels stay on the sub label's rows.
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto filter = theme->getDefaultGridViewBackgroundColour().overlaidWith (theme->getEmptyScreenFilterFontColour());
        // The whole width of the view is searched, above the label here and below it next. The row
        // directly at each edge of the label is left out of the search.
        EXPECT_FALSE (hasColourIn (image, { 0, 0, 800, sub.getY() - 1 }, filter, 6, 0xFF));
        EXPECT_FALSE (hasColourIn (image, { 0, sub.getBottom() + 1, 800, 500 }, filter, 6, 0xFF));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
    }
}
