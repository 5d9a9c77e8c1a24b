// The main top bar with its least neighbours: the search bar it borrows, the type filters in their full and
// reduced forms, the breadcrumb, and the call-out box the reduced filters open.
#include "app/VTUIModel.h"
#include "core/UrlOpener.h"
#include "support/FeatureFlagSwitch.h"
#include "support/TestEnvironment.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/packs/VTMainTypeFiltersPanel.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <gtest/gtest.h>

#include <cmath>

using vt::test::DesktopHost;
using vt::test::paintComponent;
using vt::test::runMessageLoopUntil;

namespace
{
// Looks the current theme up again at each call, so a test that switches between day and night
// calls it after the switch. Colours taken from it before a switch are copies and stay those of
// the earlier theme.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// The theme model and the link launcher outlive each test, so what one test changes in them would
// reach the next. The fixture therefore sets the day theme both before and after every test.
struct TopBarTest : public vt::test::DrawingTest
{
    void SetUp() override { UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay); }

    void TearDown() override
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
        // The logo test installs a launcher that captures a local list by reference. Clearing it
        // here, before the base class tears down, keeps a later link from being written to a list
        // that is gone.
        UrlOpener::setLauncher (nullptr);
        vt::test::DrawingTest::TearDown();
    }
};

// Keeps each call in order as the type's number and its new state, so a test can compare the whole
// sequence, including calls that should not have come.
struct RecordingFiltersListener : public VTTypeFiltersListener
{
    void filterSelected (VTTypeFilters::FILTER_TYPE type, bool isOn) override { calls.push_back ({ (int)type, isOn }); }
    std::vector<std::pair<int, bool>> calls;
};

// Records openSoundLibraryTab alone and ignores the other requests. Each call becomes one string
// such as "Factory|list|Name": the category, the form of view, then the sorting.
struct RecordingOpener : public HomePageSoundLibraryOpener
{
    void openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting) override
    {
        calls.add (category + "|" + (gridView ? "grid" : "list") + "|" + sorting);
    }
    void openSoundLibraryTabAndFilter (const juce::String&, bool, const juce::String&) override { }
    void openSoundLibraryTabForSoundPackView() override { }
    void openSoundPack (const std::shared_ptr<VTSoundPack>&) override { }
    juce::StringArray calls;
};

/** A top bar with the samples tab's least neighbours, as the sound library item sets it up. */
struct TopBarFixture
{
    // Wires the bar as the tests need it: the header bar lends its search bar, the opener receives
    // the requests typing makes, and the filters belong to samplesTab alone. otherTab is left
    // unassociated so that a test can switch away from the filters.
    TopBarFixture()
    {
        bar.setSearchBarOwner (&headerBar);
        bar.setSoundLibraryOpener (&opener);
        bar.associateTypeFilters (&samplesTab, &listener);
    }

    // Measures the title with the label's own font and rounds up to a whole pixel. The width at
    // which the filters change form depends on it, so a test adds this rather than a fixed number.
    int titleWidth()
    {
        const auto font = bar.getTitleLabel()->getFont();
        return (int)std::ceil (font.getStringWidthFloat (bar.getTitleLabel()->getText()));
    }

    VTSoundLibraryHeaderBar headerBar;
    VTLaunchWindowTabContentComponent samplesTab, otherTab;
    RecordingFiltersListener listener;
    RecordingOpener opener;
    // Declared last, so it is destroyed first, while the header bar, tabs, listener and opener it
    // was given still exist. A bar that goes away also hands a borrowed search bar back, which
    // needs its owner alive.
    VTMainTopBar bar;
};
} // namespace

//==============================================================================
TEST_F (TopBarTest, SearchBarLayoutHitTestAndClear)
{
    VTSearchBar searchBar;
    searchBar.setSize (218, 34);

    // The button is 24 square and starts at 189, so it ends at 213, five short of the right edge.
    // Five above and five below centre it in the height of 34.
    EXPECT_EQ (searchBar.getClearButton()->getBounds(), juce::Rectangle<int> (218 - 29, 5, 24, 24));
    // The editor starts at 30 and is 158 wide, so it ends at 188, one pixel before the button.
    EXPECT_EQ (searchBar.getTextEditor()->getBounds(), juce::Rectangle<int> (30, -1, 218 - 30 - 24 - 6, 34));
    EXPECT_FALSE (searchBar.getClearButton()->isVisible());
    EXPECT_EQ (searchBar.getTextEditor()->getTextToShowWhenEmpty(), "Search...");

    // The corners outside the pill miss; the middle and the rounded ends' insides hit.
    EXPECT_FALSE (searchBar.hitTest (1, 1));
    // With ends of radius 17, half the height, the right end's centre is at (201, 17). This point
    // lies 15 across and 15 down from it, about 21 away, so it misses. The point (4, 17) is only
    // 13 from the left end's centre and hits.
    EXPECT_FALSE (searchBar.hitTest (216, 32));
    EXPECT_TRUE (searchBar.hitTest (109, 17));
    EXPECT_TRUE (searchBar.hitTest (4, 17));

    // Narrow: the editor's width never goes below zero and the button keeps its size.
    searchBar.setSize (40, 34);
    // The wide layout's sum would give 40 - 30 - 24 - 6 = -20 here, which is held at zero.
    EXPECT_EQ (searchBar.getTextEditor()->getWidth(), 0);
    // The button's left edge comes to 18, not the 40 - 29 = 11 that the wide layout's sum would
    // give, so the narrow position has to be checked by itself.
    EXPECT_EQ (searchBar.getClearButton()->getBounds(), juce::Rectangle<int> (40 - 10 - 7 - 5, 5, 24, 24));

    struct TextListener : juce::TextEditor::Listener
    {
        void textEditorTextChanged (juce::TextEditor& e) override { texts.add (e.getText()); }
        juce::StringArray texts;
    } textListener;
    // The text is set silently and before the listener is added, so the list below can only hold
    // what the clear button causes.
    searchBar.getTextEditor()->setText ("kick", juce::dontSendNotification);
    searchBar.getTextEditor()->addListener (&textListener);
    searchBar.getClearButton()->setVisible (true);
    searchBar.buttonClicked (searchBar.getClearButton());
    // The editor posts its change notice instead of calling the listener at once, so the message
    // loop has to run before the result is read.
    runMessageLoopUntil ([&] { return !textListener.texts.isEmpty(); }, 2000);
    // An array holding one empty string is not an empty array: this asks for exactly one notice,
    // and for the text to be empty when it comes.
    EXPECT_EQ (textListener.texts, juce::StringArray (""));
    EXPECT_TRUE (searchBar.getClearButton()->isVisible()) << "owners hide the clear button, not the bar";
    // The listener is declared after the search bar and so is destroyed before it. Without this
    // the editor would keep a pointer to a listener that is gone.
    searchBar.getTextEditor()->removeListener (&textListener);
}

TEST_F (TopBarTest, SearchBarFollowsTheTheme)
{
    VTSearchBar searchBar;
    // Night comes first because the fixture starts by day: both steps are then real changes made
    // to a bar that already exists.
    for (const auto kind : { UIModel::VTAppColourTheme::Night, UIModel::VTAppColourTheme::DefaultDay })
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (kind);
        const auto text = theme().getSearchBarTextColour();
        EXPECT_EQ (searchBar.getTextEditor()->findColour (juce::TextEditor::textColourId), text);
        EXPECT_EQ (searchBar.getClearButton()->findColour (juce::TextButton::textColourOnId), text.brighter (0.4f));
        EXPECT_EQ (searchBar.getClearButton()->findColour (juce::TextButton::buttonColourId), theme().getSearchBarButtonColour());
    }
}

// Each toggle's glyph, as inked, and its text, as measured, sit side by side in its box with room between them,
// also where the text is wider than the toggle's nominal width; and painted, a blank column parts them.
TEST_F (TopBarTest, TypeFilterTogglesHoldTheirGlyphAndTextApart)
{
    juce::Component parent;
    parent.setSize (578, 50);
    VTTypeFilters filters;
    parent.addAndMakeVisible (filters);
    filters.setBounds (0, 0, 578, 50);

    for (const auto type : { VTTypeFilters::LOOPS, VTTypeFilters::ONE_SHOTS, VTTypeFilters::INSTRUMENTS })
    {
        // The icon's margin, font and inked width are known only to the icon toggle's own look, so
        // the plain button is cast to reach them.
        auto* toggle = dynamic_cast<VTIconWithTextToggleButton*> (filters.getButton (type));
        ASSERT_NE (toggle, nullptr);
        const auto& look = toggle->getIconWithTextLookAndFeel();
        const auto text = toggle->getButtonText();
        const auto textWidth = look.m_font.getStringWidthFloat (text);
        // The glyph is measured from the left margin and the text back from the right one, so what
        // remains between them is the gap. Ink width is used because a glyph's advance can differ
        // from what is drawn.
        const auto glyphRight = (float)look.m_margin + look.getGlyphInkWidth();
        const auto textLeft = (float)(toggle->getWidth() - look.m_margin) - textWidth;
        // The toggle's width is a whole number while the ink and the text need not be, so one
        // pixel of rounding is allowed.
        EXPECT_GE (textLeft - glyphRight, (float)VTTypeFilters::glyphTextGap - 1.0f) << text << ": " << textLeft - glyphRight;

        // Painted: some column between the glyph's ink and the text's is empty.
        const auto image = paintComponent (*toggle);
        int emptyColumns = 0;
        // Scans from the column where the ink ends to the one where the text starts, both
        // included. With the glyph ending at 20.6 and the text starting at 28.3, columns 20 to 28
        // are looked at, and three of those nine must be empty.
        for (int x = (int)glyphRight; x < (int)textLeft + 1; ++x)
        {
            bool empty = true;
            // A column stops being read at its first inked pixel. Alpha below 0x20 counts as
            // empty, so the faint edge of antialiased ink does not fill a column.
            for (int y = 0; y < image.getHeight() && empty; ++y)
                empty = image.getPixelAt (x, y).getAlpha() < 0x20;
            emptyColumns += empty ? 1 : 0;
        }
        EXPECT_GE (emptyColumns, 3) << text;
    }
}

// The home page's search bar shows its empty field's text whole: the text's measured width fits the field.
TEST_F (TopBarTest, TheBorrowedSearchBarShowsItsHintWhole)
{
    TopBarFixture f;
    f.bar.setSize (900, 50);
    f.bar.showSearchBarForHomePage();
    auto* searchBar = f.bar.getBorrowedSearchBar();
    ASSERT_NE (searchBar, nullptr);

    auto* editor = searchBar->getTextEditor();
    const auto hintWidth = editor->getFont().getStringWidthFloat (VTSearchBar::hintText);
    // The text starts after the left indent, so only the width beyond it can hold the hint.
    EXPECT_GE ((float)(editor->getWidth() - editor->getLeftIndent()), hintWidth) << editor->getWidth() << " for " << hintWidth;
    EXPECT_GE (searchBar->getWidth(), 118);
    // The check above allows any width that is large enough; this one fixes it to the larger of
    // 118 and what the hint needs, so a longer hint or a wider font widens the bar.
    EXPECT_EQ (searchBar->getWidth(), juce::jmax (118, searchBar->getWidthHolding (VTSearchBar::hintText)))
        << "no more than needed";
    EXPECT_FALSE (editor->getBounds().intersects (searchBar->getClearButton()->getBounds()));
    // Showing a title sends the search bar back to the header bar, ending the loan before the
    // fixture goes.
    f.bar.setTitle ("Collections");
}

// The clear glyph reads against its disc in both themes, and the disc shows on the search field.
TEST_F (TopBarTest, TheClearGlyphStandsOutFromItsDisc)
{
    // Relative luminance: each sRGB channel is made linear, then weighted by how bright the eye
    // finds it, giving 0 for black and 1 for white.
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const auto s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    // The contrast ratio puts the lighter colour on top whichever way round the two are given.
    // Equal colours give 1, and black on white gives 1.05 / 0.05 = 21.
    const auto contrast = [&] (juce::Colour a, juce::Colour b)
    {
        const auto la = luminance (a), lb = luminance (b);
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    };

    VTSearchBar searchBar;
    for (const auto kind : { UIModel::VTAppColourTheme::DefaultDay, UIModel::VTAppColourTheme::Night })
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (kind);
        const auto* clear = searchBar.getClearButton();
        // The colour of the untoggled state is the one read.
        const auto glyph = clear->findColour (juce::TextButton::textColourOffId);
        const auto disc = clear->findColour (juce::TextButton::buttonColourId);
        EXPECT_GE (contrast (glyph, disc), 2.0) << (int)kind;
        EXPECT_GT (contrast (disc, theme().getSearchBarColour()), 1.2) << "the disc shows on the field";
    }
}

//==============================================================================
TEST_F (TopBarTest, TypeFiltersSitInARowAndAreExclusive)
{
    juce::Component parent;
    parent.setSize (578, 50);
    VTTypeFilters filters;
    parent.addAndMakeVisible (filters);
    filters.setBounds (0, 0, 578, 50);

    // 23 between the toggles, each at least its nominal width.
    auto* loopsToggle = filters.getButton (VTTypeFilters::LOOPS);
    auto* oneShotsToggle = filters.getButton (VTTypeFilters::ONE_SHOTS);
    auto* instrumentsToggle = filters.getButton (VTTypeFilters::INSTRUMENTS);
    EXPECT_EQ (loopsToggle->getPosition(), juce::Point<int> (10, 15));
    EXPECT_EQ (loopsToggle->getHeight(), 24);
    EXPECT_GE (loopsToggle->getWidth(), 74);
    EXPECT_GE (oneShotsToggle->getWidth(), 98);
    EXPECT_GE (instrumentsToggle->getWidth(), 107);
    // Each toggle is placed from the right edge of the one before, so a text that widens one
    // pushes the rest along. At their nominal widths the row ends at 10 + 74 + 23 + 98 + 23 + 107
    // = 335, which leaves 243 of the 578 for wider texts.
    EXPECT_EQ (oneShotsToggle->getX(), loopsToggle->getRight() + 23);
    EXPECT_EQ (instrumentsToggle->getX(), oneShotsToggle->getRight() + 23);
    EXPECT_LE (instrumentsToggle->getRight(), 578);

    // A bit mask of the types to show. It is a plain field, so setting it moves nothing until
    // resized() lays the row out again.
    filters.visibleFilters = VTTypeFilters::LOOPS | VTTypeFilters::INSTRUMENTS;
    filters.resized();
    EXPECT_FALSE (filters.getButton (VTTypeFilters::ONE_SHOTS)->isVisible());
    // A hidden toggle leaves no hole: Instruments moves up to 23 after Loops.
    EXPECT_EQ (filters.getButton (VTTypeFilters::INSTRUMENTS)->getX(), loopsToggle->getRight() + 23);
    // Sets all the low bits, which brings One Shots back for the clicks below.
    filters.visibleFilters = 0xFF;
    filters.resized();

    RecordingFiltersListener listener;
    filters.addListener (&listener);
    auto* loops = filters.getButton (VTTypeFilters::LOOPS);
    auto* oneShots = filters.getButton (VTTypeFilters::ONE_SHOTS);

    loops->triggerClick();
    // A triggered click is posted, not carried out at once. Waiting for each one to be reported
    // keeps the next from being judged against the old state.
    runMessageLoopUntil ([&] { return listener.calls.size() == 1; }, 2000);
    oneShots->triggerClick();
    runMessageLoopUntil ([&] { return listener.calls.size() == 2; }, 2000);
    EXPECT_FALSE (loops->getToggleState());
    EXPECT_TRUE (oneShots->getToggleState());
    oneShots->triggerClick();
    runMessageLoopUntil ([&] { return listener.calls.size() == 3; }, 2000);

    // Turning One Shots on turns Loops off without a call for Loops, so there is no { 1, false }
    // between the first two. The third click turns One Shots off again, so the row may have
    // nothing chosen.
    const std::vector<std::pair<int, bool>> expected { { 1, true }, { 2, true }, { 2, false } };
    EXPECT_EQ (listener.calls, expected);
    EXPECT_FALSE (oneShots->getToggleState());

    // Setting a toggle from code changes its state but makes no call to the listener, so an owner
    // can mirror a type without its being taken for a choice.
    filters.setFilterToggleState (VTTypeFilters::INSTRUMENTS, true);
    EXPECT_TRUE (filters.getButton (VTTypeFilters::INSTRUMENTS)->getToggleState());
    EXPECT_EQ (listener.calls.size(), 3u);
}

TEST_F (TopBarTest, ReducedFiltersShowTheMainType)
{
    VTReducedTypeFilters reduced;
    auto& audio = *reduced.getAudioButton();
    auto& plugins = *reduced.getPluginsButton();
    // Both are copied while the day theme is set; the check after the switch to night has to ask
    // the theme again.
    const auto on = theme().getFilterFontColourOn(), off = theme().getFilterFontColourOff();

    struct Case
    {
        MediaMainType type;
        const char* audioText;
        int audioGlyph;
        // The type shown is marked by giving its button the "on" colour as its normal text colour,
        // so the test reads the colour of the off state and not a toggle state.
        juce::Colour audioOff;
        const char* pluginsText;
        int pluginsGlyph;
        juce::Colour pluginsOff;
    };
    // One Shots and Loops are shown on the audio button and Instruments on the plugins button,
    // while the other button keeps its general name and the off colour. Going from Loops to
    // Instruments also checks that the audio button falls back.
    const Case cases[] = {
        { MediaMainType::OneShots, "One Shots", 0xE9BC, on, "Plugins", 0xE9D9, off },
        { MediaMainType::Loops, "Loops", 0xE9CD, on, "Plugins", 0xE9D9, off },
        { MediaMainType::Instruments, "Audio", 0xE995, off, "Instruments", 0xE9C8, on },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int)c.type);
        reduced.updateReducedTypeFilters (c.type);
        EXPECT_EQ (audio.getButtonText(), c.audioText);
        EXPECT_EQ ((int)audio.getIconWithTextLookAndFeel().m_icon, c.audioGlyph);
        EXPECT_EQ (audio.findColour (juce::TextButton::textColourOffId), c.audioOff);
        EXPECT_EQ (plugins.getButtonText(), c.pluginsText);
        EXPECT_EQ ((int)plugins.getIconWithTextLookAndFeel().m_icon, c.pluginsGlyph);
        EXPECT_EQ (plugins.findColour (juce::TextButton::textColourOffId), c.pluginsOff);
    }

    // A theme change puts the off colour back as the normal colour, whatever type is shown.
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    // The last case left this button in the "on" colour, so finding the off colour here shows that
    // the theme change replaced it.
    EXPECT_EQ (plugins.findColour (juce::TextButton::textColourOffId), theme().getFilterFontColourOff());

    reduced.resetReducedTypeFilters();
    EXPECT_EQ (audio.getButtonText(), "Audio");
    EXPECT_EQ (plugins.getButtonText(), "Plugins");
    EXPECT_EQ ((int)plugins.getIconWithTextLookAndFeel().m_icon, 0xE9D9);
}

TEST_F (TopBarTest, AudioCallOutOpensLeftOfTheAnchorAndAChoiceSetsTheMainType)
{
    juce::Component window;
    window.setSize (900, 500);
    VTSoundLibraryHeaderBar headerBar;
    VTReducedTypeFilters reduced;
    reduced.setHeaderBar (&headerBar);
    // The header bar passes a new main type on 50 ms later; the samples tab then shows it in the filters.
    struct Mirror : VTTagsFiltersManager::Listener
    {
        void tagsAndOptionsChanged() override
        {
            // The notice carries no type, so the current one is read from the header bar. None has
            // no button of its own and resets both.
            const auto t = bar->getMainType();
            if (t == MediaMainType::None)
                reduced->resetReducedTypeFilters();
            else
                reduced->updateReducedTypeFilters (t);
        }
        VTSoundLibraryHeaderBar* bar;
        VTReducedTypeFilters* reduced;
    } mirror;
    // The two pointers start without a value, so they are set before the mirror is registered and
    // can be called.
    mirror.bar = &headerBar;
    mirror.reduced = &reduced;
    headerBar.setFiltersListener (&mirror);
    window.addAndMakeVisible (reduced);
    reduced.setBounds (300, 13, 245, 24);
    DesktopHost host (window);

    reduced.getAudioButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return reduced.getCallOutBox() != nullptr; }, 2000));
    auto* box = reduced.getCallOutBox();
    auto* panel = dynamic_cast<VTMainTypeFiltersPanel*> (box->getContent());
    ASSERT_NE (panel, nullptr);
    // Two rows of 35, one for each kind of audio; the plugins panel further down has a single row
    // and is 35 high.
    EXPECT_EQ (panel->getHeight(), 70);

    // Outside the application the anchor's window holds the pop-out.
    auto* parent = reduced.getTopLevelComponent();
    // The button's bounds are relative to its parent, while the box is placed in the window, so
    // they are converted before being compared.
    const auto anchor = parent->getLocalArea (reduced.getAudioButton(), reduced.getAudioButton()->getLocalBounds());
    // The box starts 177 left of the button's right edge and five below its middle. With a right
    // edge at 400 it starts at 223, and for a button 24 high its top is 12 + 5 = 17 below the
    // button's.
    EXPECT_EQ (box->getX(), anchor.getRight() - 177);
    EXPECT_EQ (box->getY(), anchor.getY() + anchor.getHeight() / 2 + 5);
    EXPECT_EQ (box->getParentComponent(), parent);
    EXPECT_TRUE (box->isCurrentlyModal());

    panel->getButton (MediaMainType::OneShots)->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return headerBar.getMainType() == MediaMainType::OneShots; }, 2000));
    // A choice hides the box but does not delete it: it stays until another pop-out replaces it,
    // which is why the old pointer can still be asked here.
    EXPECT_FALSE (box->isVisible());
    // The button's text changes only after the header bar has passed the type on to the mirror, so
    // it needs a wait of its own.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reduced.getAudioButton()->getButtonText() == "One Shots"; }, 2000));

    // The plugins pop-out replaces the earlier box (and its panel) and offers one row.
    juce::Component::SafePointer<juce::Component> oldPanel (panel);
    reduced.getPluginsButton()->triggerClick();
    // The new box may be given the address of the old one, so comparing pointers alone could wait
    // in vain. The safe pointer turns null when the old panel is deleted, which settles it either
    // way.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return reduced.getCallOutBox() != box || oldPanel == nullptr; }, 2000));
    EXPECT_EQ (oldPanel, nullptr);
    EXPECT_EQ (reduced.getCallOutBox()->getContent()->getHeight(), 35);

    // Choosing the current type again (none here) resets the anchor.
    auto* pluginsPanel = dynamic_cast<VTMainTypeFiltersPanel*> (reduced.getCallOutBox()->getContent());
    pluginsPanel->getButton (MediaMainType::Instruments)->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return headerBar.getMainType() == MediaMainType::Instruments; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reduced.getPluginsButton()->getButtonText() == "Instruments"; }, 2000));
    // One choice changes both buttons: the audio button gives up "One Shots" when the type becomes
    // Instruments.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reduced.getAudioButton()->getButtonText() == "Audio"; }, 2000));
}

//==============================================================================
TEST_F (TopBarTest, WidthDecidesBetweenFullAndReducedFilters)
{
    vt::test::FeatureFlagSwitch flag (Feature::typeFilter, "harbex-type_filter");
    // With the flag off neither form is shown at any width, so it is turned on before the bar is
    // built.
    ASSERT_TRUE (flag.set (true));
    TopBarFixture f;
    // The filters appear only while the tab they were associated with is the active one.
    f.bar.activeTabContentChanged (&f.samplesTab);

    struct Case
    {
        int width;
        bool full;
    };
    // The full form needs 579 + 23 + 20 + 12 = 634 pixels besides the title. With a title 60 wide
    // it appears at 694, and at 693 the reduced form takes its place. The width of 600 is below
    // 634, so it is too narrow for any title.
    const auto exact = 579 + 23 + 20 + 12 + f.titleWidth();
    const Case cases[] = { { 600, false }, { exact, true }, { exact - 1, false }, { 1200, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        f.bar.setSize (c.width, 50);
        EXPECT_EQ (f.bar.getTypeFilters()->isVisible(), c.full);
        EXPECT_EQ (f.bar.getReducedTypeFilters()->isVisible(), !c.full);
        if (c.full)
        {
            // The full row keeps its width of 578 however wide the bar grows.
            EXPECT_EQ (f.bar.getTypeFilters()->getWidth(), 578);
        }
    }

    // Another tab hides both forms.
    f.bar.activeTabContentChanged (&f.otherTab);
    EXPECT_FALSE (f.bar.getTypeFilters()->isVisible());
    EXPECT_FALSE (f.bar.getReducedTypeFilters()->isVisible());
}

TEST_F (TopBarTest, TheTypeFilterFlagShowsAndHidesTheFiltersLive)
{
    vt::test::FeatureFlagSwitch flag (Feature::typeFilter, "harbex-type_filter");
    ASSERT_TRUE (flag.set (false));
    TopBarFixture f;
    f.bar.setSize (1200, 50);
    f.bar.activeTabContentChanged (&f.samplesTab);
    // The bar is wide enough for the full form and the right tab is active, so only the flag can
    // be what hides it.
    EXPECT_FALSE (f.bar.getTypeFilters()->isVisible());
    EXPECT_FALSE (f.bar.getReducedTypeFilters()->isVisible());

    ASSERT_TRUE (flag.set (true));
    // The bar is neither resized nor given a tab here: the flag's change has to reach it by itself
    // through the message loop.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.bar.getTypeFilters()->isVisible(); }, 3000));

    f.bar.setSize (600, 50);
    EXPECT_TRUE (f.bar.getReducedTypeFilters()->isVisible());
    ASSERT_TRUE (flag.set (false));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !f.bar.getReducedTypeFilters()->isVisible(); }, 3000));
    EXPECT_FALSE (f.bar.getTypeFilters()->isVisible());
}

TEST_F (TopBarTest, TheHomePageBorrowsTheSearchBarAndGivesItBack)
{
    TopBarFixture f;
    f.bar.setSize (900, 50);
    auto* searchBar = f.headerBar.getSearchBar();

    f.bar.showSearchBarForHomePage();
    // Asking twice must not take the bar itself for the owner, which the return to the header bar
    // below would show.
    f.bar.showSearchBarForHomePage();
    EXPECT_EQ (f.bar.getBorrowedSearchBar(), searchBar);
    EXPECT_EQ (searchBar->getParentComponent(), &f.bar);
    EXPECT_FALSE (f.bar.getTitleLabel()->isVisible());
    // The pointer was taken before the loan, so this is the header bar's own search bar moved to
    // another parent, not a second one. Its top of 8 centres the height of 34 in the bar's 50.
    EXPECT_EQ (searchBar->getBounds(),
               juce::Rectangle<int> (23, 8, juce::jmax (118, searchBar->getWidthHolding (VTSearchBar::hintText)), 34));

    f.bar.setTitle ("Collections");
    EXPECT_EQ (f.bar.getBorrowedSearchBar(), nullptr);
    EXPECT_EQ (searchBar->getParentComponent(), &f.headerBar);
    EXPECT_TRUE (f.bar.getTitleLabel()->isVisible());

    // The breadcrumb also gives it back; so does a top bar that goes away.
    f.bar.showSearchBarForHomePage();
    f.bar.showDetailNavigation();
    EXPECT_EQ (searchBar->getParentComponent(), &f.headerBar);

    {
        VTMainTopBar other;
        other.setSearchBarOwner (&f.headerBar);
        other.showSearchBarForHomePage();
        // The inner scope ends just after this, so the bar's destructor alone has to give the
        // search bar back.
        EXPECT_EQ (searchBar->getParentComponent(), &other);
    }
    EXPECT_EQ (searchBar->getParentComponent(), &f.headerBar);
    // No listener of the gone bar is left on the editor: typing reaches nobody.
    searchBar->getTextEditor()->setText ("x", true);
    // The editor posts its notice, so an empty list straight after setText would prove nothing;
    // the loop runs long enough for a call to arrive.
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (f.opener.calls.isEmpty());
}

TEST_F (TopBarTest, TypingInTheBorrowedFieldOpensTheLibraryAndKeepsTheFocus)
{
    TopBarFixture f;
    f.bar.setSize (900, 50);
    f.bar.showSearchBarForHomePage();
    // An editor can take the keyboard focus only inside a window on the desktop, so the bar is
    // hosted in one that is brought to the front.
    DesktopHost host (f.bar);
    host.getWindow().toFront (true);
    auto* editor = f.headerBar.getSearchBar()->getTextEditor();

    editor->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->hasKeyboardFocus (true); }));
    // The key goes straight to the editor, whose change notice then makes the bar open the
    // library.
    editor->keyPressed (juce::KeyPress ('k', {}, 'k'));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !f.opener.calls.isEmpty(); }, 2000));
    EXPECT_EQ (f.opener.calls[0], "Factory|list|Name");
    // Opening the library must neither take the focus nor lose the letter, or the user could not
    // go on typing the word.
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_EQ (editor->getText(), "k");

    f.bar.setTitle ("Factory");
}

TEST_F (TopBarTest, NightHeaderImageLiesUnderTheGradientAndDayIsPlain)
{
    TopBarFixture f;
    f.bar.setSize (700, 50);
    juce::Image header (juce::Image::ARGB, 700, 210, true);
    // The picture is one flat colour, so the expected pixel is the same whichever part of its 210
    // rows the bar shows.
    header.clear (header.getBounds(), juce::Colour (0xFF20A040));

    f.bar.showDetailNavigation();
    f.bar.setBackgroundImage (header, true);

    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    const auto gradient = theme().getDetailPageHeaderBackgroundGradient();
    auto image = paintComponent (f.bar);
    // At the top the gradient's first colour lies over the picture (alpha-blended, so not the plain fill).
    const auto top = image.getPixelAt (5, 0);
    // Works out the blend the bar should show, the gradient's first colour laid over the picture's
    // green. The check allows a difference of 3 for rounding and for the gradient's first step.
    const auto expected = juce::Colour (0xFF20A040).overlaidWith (gradient.first);
    EXPECT_NEAR (top.getGreen(), expected.getGreen(), 3);
    EXPECT_NE (top, theme().getMainTopBarBackgroundColour());

    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
    image = paintComponent (f.bar);
    // The picture is still set here; the day theme just does not draw it.
    EXPECT_EQ (image.getPixelAt (5, 0), theme().getMainTopBarBackgroundColour());

    // A new root drops the picture.
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    // The theme is night again at this point. By day the plain fill would show whether or not the
    // picture had been dropped.
    f.bar.setRootNavigationCategory (nullptr);
    image = paintComponent (f.bar);
    EXPECT_EQ (image.getPixelAt (5, 0), theme().getMainTopBarBackgroundColour());
}

TEST_F (TopBarTest, LogoIsBlackByDayAndWhiteAtNightAndOpensTheWebsite)
{
    TopBarFixture f;
    f.bar.setSize (700, 50);
    auto* logo = f.bar.getLogoButton();

    const auto inkOf = [&]
    {
        auto image = paintComponent (*logo);
        // Counts only nearly opaque pixels, so soft edges are left out. Brightness below 0.2 is
        // dark and above 0.9 light; a pixel of 0.5 adds to neither count.
        int dark = 0, light = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() > 200)
                    (p.getBrightness() < 0.2f ? dark : light) += (p.getBrightness() < 0.2f || p.getBrightness() > 0.9f) ? 1 : 0;
            }
        return std::make_pair (dark, light);
    };
    auto [darkDay, lightDay] = inkOf();
    EXPECT_GT (darkDay, 20);
    EXPECT_EQ (lightDay, 0);

    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    auto [darkNight, lightNight] = inkOf();
    EXPECT_GT (lightNight, 20);
    EXPECT_EQ (darkNight, 0);

    juce::StringArray opened;
    UrlOpener::setLauncher (
        [&] (const juce::StringArray& arguments)
        {
            // The launcher is given a list of arguments, of which the second is the address.
            opened.add (arguments[1]);
            return true;
        });
    // The handler is called directly, not through a posted click, so the list can be read on the
    // next line without a wait.
    f.bar.buttonClicked (logo);
    EXPECT_EQ (opened, juce::StringArray (VTMainTopBar::websiteUrl));

    f.bar.setLoadingVisible (true);
    // The spinner and the logo take turns: while loading is shown, the logo is hidden.
    EXPECT_TRUE (f.bar.getSpinner()->isVisible());
    EXPECT_FALSE (logo->isVisible());
    f.bar.setLoadingVisible (false);
}

TEST_F (TopBarTest, SideButtonsAreHeldWeaklyAndTheBreadcrumbClicksThem)
{
    TopBarFixture f;
    f.bar.setSize (900, 50);
    int firstClicks = 0, secondClicks = 0, likedClicks = 0;

    // Held by pointer so that it can be destroyed halfway through the test while the bar still
    // knows its name.
    auto first = std::make_unique<juce::TextButton> ("Home");
    first->onClick = [&] { ++firstClicks; };
    juce::TextButton second ("Home"), liked ("Liked");
    second.onClick = [&] { ++secondClicks; };
    liked.onClick = [&] { ++likedClicks; };

    f.bar.registerSideButton (first.get());
    // The name is already held by a living button, so this registration is not taken up and the
    // first button keeps the clicks.
    f.bar.registerSideButton (&second);
    f.bar.registerSideButton (&liked);
    f.bar.firstCategoryClicked();
    // Waits for either button, so a click sent to the wrong one ends the wait and is caught by the
    // counts.
    runMessageLoopUntil ([&] { return firstClicks + secondClicks > 0; }, 2000);
    EXPECT_EQ (firstClicks, 1);
    EXPECT_EQ (secondClicks, 0);

    // The first "Home" goes (its tab buttons were rebuilt): the next registration of the name takes over.
    first.reset();
    f.bar.firstCategoryClicked();
    vt::test::runMessageLoopFor (50);
    // The earlier registration of the second button was not kept in reserve: with the first gone,
    // the name reaches nobody until it is registered again.
    EXPECT_EQ (secondClicks, 0);
    f.bar.registerSideButton (&second);
    f.bar.firstCategoryClicked();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return secondClicks == 1; }, 2000));

    // "Liked": the breadcrumb empties before the click arrives and stays shown.
    NavigationCategory root ("Sounds", [] {});
    f.bar.setRootNavigationCategory (&root);
    f.bar.showDetailNavigation();
    f.bar.addNavigationCategory (new NavigationCategory ("Liked", [&] { f.bar.secondCategoryClicked ("Liked"); }));
    f.bar.addNavigationCategory (new NavigationCategory ("Pack", [] {}));
    f.bar.secondCategoryClicked ("Liked");
    // The trail is cut back to its root during the call itself, while the side button's click is
    // only posted. That is why the names have changed and the count is still zero.
    EXPECT_EQ (f.bar.getNavigationCategoryNames(), juce::StringArray ("Sounds"));
    EXPECT_EQ (likedClicks, 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return likedClicks == 1; }, 2000));
    EXPECT_TRUE (f.bar.getDetailNavigationPanel()->isVisible());

    // No side button has this name, so the call finds nothing to click.
    f.bar.secondCategoryClicked ("Unknown");
    f.bar.activeTabContentChanged (&f.otherTab);
    EXPECT_FALSE (f.bar.isDetailNavigationShown());
    EXPECT_FALSE (f.bar.getDetailNavigationPanel()->isVisible());
    // The root is a local that goes before the fixture's bar does, so the bar is made to let go of
    // it first.
    f.bar.setRootNavigationCategory (nullptr);
}
