// The opened page's filter bar: its layout by width (gaps, sort box or sort button), its controls by feature
// flag, the back button and search text reaching its listeners, the call-outs it owns and the main-type reset.
#include "ui/packs/VTSoundPackViewFilterBar.h"
#include "gallery/TextFit.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/packs/VTMainTypeFiltersPanel.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTempoAndKeyPanel.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTRoundedButton.h"
#include "ui/widgets/VTSearchBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct VTSoundPackViewFilterBarTest : DrawingTest
{
};

const UIModel::VTAppColourTheme& barTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

struct BarRecorder : VTSoundPackViewFilterBar::Listener
{
    BarRecorder (juce::String n, juce::StringArray& l) : name (std::move (n)), log (l) { }
    void backButtonClicked() override
    {
        log.add (name + ":back");
        if (onBack)
            onBack();
    }
    void searchTextChanged (const juce::String& text) override { log.add (name + ":" + text); }

    juce::String name;
    juce::StringArray& log;
    std::function<void()> onBack;
};

bool allBarFlags (FlagStates& flags, FeatureState state)
{
    return flags.set ({ { Feature::typeFilter, state }, { Feature::genreKeyFilter, state } });
}
} // namespace

TEST_F (VTSoundPackViewFilterBarTest, LayoutByWidth)
{
    FlagStates flags;
    ASSERT_TRUE (allBarFlags (flags, FeatureState::enabled));
    VTSoundLibraryHeaderBar headerBar;
    VTSoundPackViewFilterBar bar (&headerBar);
    runMessageLoopFor (30);
    ASSERT_TRUE (bar.getMainTypeButton().isVisible());
    bar.setLentSortByComboBox (headerBar.lendSortByComboBox());
    auto* box = headerBar.getSortByComboBox();

    struct Case
    {
        int width;
        int mainX, typeX, moodX, tempoX;
        bool boxShown;
        juce::Rectangle<int> sort;
    } cases[] = {
        // Gaps of 33 with 44 before the main-type button above 733, 32 and 43 at 733, 22 below 723.
        { 734, 233, 386, 468, 556, false, { 682, 15, 20, 20 } },
        { 733, 232, 384, 465, 552, false, { 680, 15, 20, 20 } },
        { 720, 219, 361, 432, 509, false, { 629, 15, 20, 20 } },
        { 700, 211, 353, 424, 501, false, { 621, 15, 20, 20 } },
        // The lent box from 784 on, in the bar's full height; below, the sort button.
        { 783, 233, 386, 468, 556, false, { 731, 15, 20, 20 } },
        { 784, 233, 386, 468, 556, true, { 680, 0, 72, 50 } },
        { 1200, 233, 386, 468, 556, true, { 1096, 0, 72, 50 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, 50);
        EXPECT_EQ (bar.getBackButton().getBounds(), juce::Rectangle<int> (24, 10, 30, 30));
        EXPECT_EQ (bar.getSearchBar().getBounds(), juce::Rectangle<int> (71, 8, 118, 34));
        EXPECT_EQ (bar.getMainTypeButton().getBounds(), juce::Rectangle<int> (c.mainX, 13, 120, 24));
        EXPECT_EQ (bar.getTypeButton().getBounds(), juce::Rectangle<int> (c.typeX, 13, 49, 24));
        EXPECT_EQ (bar.getMoodButton().getBounds(), juce::Rectangle<int> (c.moodX, 13, 55, 24));
        EXPECT_EQ (bar.getTempoKeyButton().getBounds(), juce::Rectangle<int> (c.tempoX, 13, 98, 24));
        EXPECT_EQ (box->isVisible(), c.boxShown);
        EXPECT_EQ (bar.getSortButton().isVisible(), !c.boxShown);
        EXPECT_EQ (c.boxShown ? box->getBounds() : bar.getSortButton().getBounds(), c.sort);
    }

    // The main-type button hidden: "Type" keeps the plain gap; the Genre button shown takes its place in the row.
    ASSERT_TRUE (
        flags.set ({ { Feature::typeFilter, FeatureState::disabled }, { Feature::genreKeyFilter, FeatureState::enabled } }));
    runMessageLoopUntil ([&] { return !bar.getMainTypeButton().isVisible(); }, 2000);
    bar.setGenreButtonWanted (true);
    bar.setSize (1000, 50);
    EXPECT_FALSE (bar.getMainTypeButton().isVisible());
    EXPECT_EQ (bar.getTypeButton().getX(), 189 + 33);
    EXPECT_EQ (bar.getGenreButton().getBounds(), juce::Rectangle<int> (bar.getMoodButton().getRight() + 33, 13, 56, 24));
    EXPECT_EQ (bar.getTempoKeyButton().getX(), bar.getGenreButton().getRight() + 33);

    // A narrow bar squeezes the search field around the back button's block.
    bar.setSize (120, 50);
    EXPECT_EQ (bar.getSearchBar().getBounds(), juce::Rectangle<int> (24 + 30 + 17 - (118 - 17) / 2, 8, 118, 34));

    // Taken back, the box belongs to the header bar again; the bar no longer places it.
    headerBar.attachOwnedSortByComboBox();
    EXPECT_EQ (box->getParentComponent(), &headerBar);
    EXPECT_FALSE (headerBar.isSortByLent());
    bar.setSize (800, 50);
}

TEST_F (VTSoundPackViewFilterBarTest, EveryTextShowsWholeInItsOrderFromTheNarrowestViewUp)
{
    FlagStates flags;
    ASSERT_TRUE (allBarFlags (flags, FeatureState::enabled));
    VTSoundLibraryHeaderBar headerBar;
    VTSoundPackViewFilterBar bar (&headerBar);
    runMessageLoopFor (30);

    // The bar alone, a pack's page (the sort box lent, no Genre) and a folder's page (the sort box lent, Genre), from
    // the views' width in the narrowest window (528) to past the widths where the sort box shows.
    const struct
    {
        const char* page;
        bool lent, genre;
    } pages[] = { { "no sort box", false, true }, { "pack", true, false }, { "folder", true, true } };

    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.page);
        if (page.lent)
            bar.setLentSortByComboBox (headerBar.lendSortByComboBox());
        bar.setGenreButtonWanted (page.genre);

        std::vector<juce::Component*> order { &bar.getMainTypeButton(), &bar.getTypeButton(), &bar.getMoodButton() };
        if (page.genre)
            order.push_back (&bar.getGenreButton());
        order.push_back (&bar.getTempoKeyButton());

        for (int width = 528; width <= 900; ++width)
        {
            bar.setSize (width, 50);
            if (page.lent)
                order.push_back (width >= 784 ? static_cast<juce::Component*> (headerBar.getSortByComboBox()) : &bar.getSortButton());

            for (const auto& cut : gallery::findCutTexts (bar))
            {
                ADD_FAILURE() << width << " wide: " << cut.component << " \"" << cut.text << "\" " << cut.why;
            }

            // Left to right, a second row below the first; all in the bar, no text below 12.
            for (size_t i = 0; i < order.size(); ++i)
            {
                const auto b = order[i]->getBounds();
                EXPECT_TRUE (bar.getLocalBounds().contains (b)) << width << " wide: " << order[i]->getName() << " at " << b.toString();
                if (i > 0)
                {
                    const auto a = order[i - 1]->getBounds();
                    EXPECT_TRUE ((b.getX() >= a.getRight() && b.getY() < a.getBottom()) || b.getY() >= a.getBottom())
                        << width << " wide: " << order[i]->getName() << " at " << b.toString() << " after " << a.toString();
                }
                if (auto* look = dynamic_cast<VTIconWithTextLookAndFeel*> (&order[i]->getLookAndFeel()))
                {
                    EXPECT_GE (look->m_font.getHeight(), 12.0f) << width << " wide: " << order[i]->getName();
                }
            }
            if (page.lent)
                order.pop_back();
        }
    }

    headerBar.attachOwnedSortByComboBox();
}

TEST_F (VTSoundPackViewFilterBarTest, ControlsFollowTheirFeatureFlags)
{
    FlagStates flags;
    VTSoundPackViewFilterBar bar (nullptr);
    bar.setGenreButtonWanted (true);
    bar.setSize (1000, 50);

    struct Case
    {
        FeatureState typeFilter, genreKey;
        bool mainShown, mainEnabled, genreShown, genreEnabled;
    } cases[] = {
        { FeatureState::enabled, FeatureState::enabled, true, true, true, true },
        { FeatureState::blocked, FeatureState::enabled, true, false, true, true },
        { FeatureState::disabled, FeatureState::blocked, false, true, true, false },
        { FeatureState::enabled, FeatureState::disabled, true, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int)c.typeFilter * 10 + (int)c.genreKey);
        ASSERT_TRUE (flags.set ({ { Feature::typeFilter, c.typeFilter }, { Feature::genreKeyFilter, c.genreKey } }));
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                return bar.getMainTypeButton().isVisible() == c.mainShown && bar.getMainTypeButton().isEnabled() == c.mainEnabled
                    && bar.getGenreButton().isVisible() == c.genreShown && bar.getGenreButton().isEnabled() == c.genreEnabled;
            },
            3000));
        // "Tempo & Key" goes with the same flag as "Genre"; "Type" and "Mood" always show.
        EXPECT_EQ (bar.getTempoKeyButton().isVisible(), c.genreShown);
        EXPECT_EQ (bar.getTempoKeyButton().isEnabled(), c.genreEnabled);
        EXPECT_TRUE (bar.getTypeButton().isVisible());
        EXPECT_TRUE (bar.getMoodButton().isVisible());
    }

    // The page hides "Genre" on a pack page whatever the flag says.
    bar.setGenreButtonWanted (false);
    EXPECT_FALSE (bar.getGenreButton().isVisible());
}

TEST_F (VTSoundPackViewFilterBarTest, BackAndSearchReachBothListenersLastFirst)
{
    VTSoundPackViewFilterBar bar (nullptr);
    bar.setSize (900, 50);
    juce::StringArray log;
    BarRecorder page ("page", log), panel ("panel", log);
    bar.addListener (&page);
    bar.addListener (&panel);
    bar.addListener (&page); // once only
    bar.addListener (nullptr);
    EXPECT_EQ (bar.getNumListeners(), 2);

    auto& editor = *bar.getSearchBar().getTextEditor();
    auto& clear = *bar.getSearchBar().getClearButton();
    editor.setText ("kick", true);
    runMessageLoopUntil ([&] { return log.size() >= 2; }, 2000);
    EXPECT_EQ (log, juce::StringArray ({ "panel:kick", "page:kick" }));
    EXPECT_TRUE (clear.isVisible());
    log.clear();
    editor.setText ({}, true);
    runMessageLoopUntil ([&] { return log.size() >= 2; }, 2000);
    EXPECT_EQ (log, juce::StringArray ({ "panel:", "page:" }));
    EXPECT_FALSE (clear.isVisible());

    // A listener may leave during the call: the other one is still told, nobody twice.
    log.clear();
    panel.onBack = [&] { bar.removeListener (&panel); };
    bar.getBackButton().triggerClick();
    runMessageLoopUntil ([&] { return log.size() >= 2; }, 2000);
    EXPECT_EQ (log, juce::StringArray ({ "panel:back", "page:back" }));
    EXPECT_EQ (bar.getNumListeners(), 1);

    // A click on the search field does not take the focus from the list below.
    EXPECT_FALSE (bar.getSearchBar().getMouseClickGrabsKeyboardFocus());
}

TEST_F (VTSoundPackViewFilterBarTest, TheBarOwnsItsCallOutsAndTheirButtonsComeBackOff)
{
    FlagStates flags;
    ASSERT_TRUE (allBarFlags (flags, FeatureState::enabled));
    juce::Component window;
    window.setSize (1000, 500);
    VTSoundLibraryHeaderBar headerBar;
    auto bar = std::make_unique<VTSoundPackViewFilterBar> (&headerBar);
    window.addAndMakeVisible (*bar);
    bar->setBounds (0, 0, 1000, 50);
    DesktopHost host (window);
    runMessageLoopFor (30);

    // Mood: a tag panel below the button, in a modal box the bar owns, over the bar's window.
    bar->getMoodButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar->getCallOutBox() != nullptr; }, 2000));
    auto* box = bar->getCallOutBox();
    EXPECT_NE (dynamic_cast<VTSplittedTagsPanel*> (box->getContent()), nullptr);
    EXPECT_EQ (box->getParentComponent(), bar->getTopLevelComponent());
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_TRUE (bar->getMoodButton().getToggleState());
    // Below its button: the arrow points at the button's bottom edge, the body lies under it.
    EXPECT_EQ (juce::roundToInt (box->getTargetPoint().y), bar->getMoodButton().getBottom());
    EXPECT_GT (box->getBounds().getCentreY(), bar->getMoodButton().getBottom());
    // It fades in.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box->getAlpha() >= 1.0f; }, 2000));

    // Tempo & Key replaces it: the old box and its panel are gone, the Mood button comes back off.
    juce::Component::SafePointer<juce::Component> oldBox (box);
    bar->getTempoKeyButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return oldBox == nullptr && bar->getCallOutBox() != nullptr; }, 2000));
    EXPECT_NE (dynamic_cast<VTTempoAndKeyPanel*> (bar->getCallOutBox()->getContent()), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !bar->getMoodButton().getToggleState(); }, 2000));

    // Dismissed (Escape): the Tempo & Key button comes back off.
    bar->getCallOutBox()->inputAttemptWhenModal();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !bar->getTempoKeyButton().getToggleState(); }, 2000));

    // The main-type button offers the types in use and starts from "All sounds".
    bar->setMainTypesInUse ({ MediaMainType::Loops, MediaMainType::Instruments });
    bar->getMainTypeButton().triggerClick();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return bar->getCallOutBox() != nullptr && bar->getCallOutBox()->isVisible(); }, 2000));
    auto* typePanel = dynamic_cast<VTMainTypeFiltersPanel*> (bar->getCallOutBox()->getContent());
    ASSERT_NE (typePanel, nullptr);
    EXPECT_EQ (typePanel->getHeight(), 70);
    EXPECT_EQ (typePanel->m_defaultText, "All sounds");
    EXPECT_EQ (typePanel->m_defaultIcon, 0xE995);
    typePanel->getButton (MediaMainType::Instruments)->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return headerBar.getMainType() == MediaMainType::Instruments; }, 2000));
    EXPECT_EQ (bar->getMainTypeButton().getButtonText(), "Instruments");

    // The reset: no types in use, the header bar's type 0, the button back to "All sounds".
    bar->resetMainTypeFilter();
    EXPECT_TRUE (bar->getMainTypesInUse().isEmpty());
    EXPECT_EQ (headerBar.getMainType(), MediaMainType::None);
    EXPECT_EQ (bar->getMainTypeButton().getButtonText(), "All sounds");
    EXPECT_EQ ((int)bar->getMainTypeButton().getIconWithTextLookAndFeel().m_icon, 0xE995);
    EXPECT_EQ (bar->getMainTypeButton().findColour (juce::TextButton::textColourOffId), barTheme().getFilterFontColourOff());

    // The bar goes with a box open: the box and its panel go with it (nothing left pointing at the header bar's
    // models), and the box's later dismissal touches no button.
    bar->getTypeButton().triggerClick();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return bar->getCallOutBox() != nullptr && bar->getCallOutBox()->isVisible(); }, 2000));
    juce::Component::SafePointer<juce::Component> lastBox (bar->getCallOutBox());
    bar.reset();
    EXPECT_EQ (lastBox, nullptr);
    runMessageLoopFor (50);
}

TEST_F (VTSoundPackViewFilterBarTest, PaintsItsSeparatorLinesAndFollowsTheTheme)
{
    auto* model = UIModel::VTUIModel::getInstance();
    for (auto t : { UIModel::VTAppColourTheme::DefaultDay, UIModel::VTAppColourTheme::Night })
    {
        model->setAppColourTheme (t);
        VTSoundPackViewFilterBar bar (nullptr);
        bar.setSize (800, 50);
        runMessageLoopFor (20);
        EXPECT_EQ (bar.getBackButton().findColour (juce::TextButton::textColourOffId),
                   barTheme().getOpenCloseSideMenuIconColour());
        EXPECT_EQ (bar.getBackButton().findColour (juce::TextButton::buttonColourId),
                   barTheme().getOpenCloseSideMenuBackgroundColour());
        EXPECT_EQ (bar.getTypeButton().findColour (juce::TextButton::textColourOnId), barTheme().getFilterFontColourOn());
        const auto image = paintComponent (bar);
        const auto line = barTheme().getDefaultHeaderBarOrItemLineSeparatorColour();
        EXPECT_TRUE (hasColourIn (image, { 0, 0, 800, 1 }, line));
        EXPECT_TRUE (hasColourIn (image, { 0, 49, 800, 1 }, line));
    }
    model->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
}
