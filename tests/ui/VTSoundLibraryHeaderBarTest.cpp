// The sound library header bar: the sort box by category and flags, the Local and Cloud roads, the offline
// state, the stored settings (garbage included), the 50 ms main-type road, the layout by width, the night
// separators, the search road, the call-out boxes it owns and the tag editor's starting values.
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "app/VTDialogs.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/SignedInTest.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsPanelDialog.h"
#include "ui/tags/VTTagsPanelEditor.h"
#include "ui/tags/VTTempoAndKeyPanel.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct VTSoundLibraryHeaderBarTest : SettingsFileTest
{
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
    }

    void TearDown() override
    {
        closeSettings();
        OnlineChecker::deleteInstance();
        DrawingTest::TearDown();
    }

    /** The settings as another process would read them from the file. */
    juce::String storedValue (const juce::String& key) const { return makeSettings()->getValue (key); }
};

/** The box's items as "text:id:group" with a '*' for checked, in order. */
juce::StringArray headerSortItems (VTMulticheckedComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (auto* item = box.getItemForIndex (i))
            items.add (item->text + (item->isChecked ? "*" : ""));
    return items;
}

struct HeaderSortRecorder : VTMulticheckedComboBox::Listener
{
    explicit HeaderSortRecorder (VTSoundLibraryHeaderBar& b) : bar (b) { }
    void comboBoxChanged (VTMulticheckedComboBox*) override
    {
        states.add (bar.getLocalCloudState());
        ids.add (bar.getSortByComboBox()->getSelectedIds());
    }
    VTSoundLibraryHeaderBar& bar;
    juce::Array<int> states;
    juce::Array<juce::Array<int>> ids;
};

struct HeaderFiltersRecorder : VTTagsFiltersManager::Listener
{
    void tagsAndOptionsChanged() override { ++changes; }
    int changes = 0;
};

struct HeaderSearchRecorder : VTSoundLibraryHeaderBar::Listener
{
    void searchTextChanged (const juce::String& text) override { texts.add (text); }
    juce::StringArray texts;
};

bool setHeaderFlags (FlagStates& flags, bool folders, bool freeOnly, bool collection)
{
    const auto state = [] (bool on) { return on ? FeatureState::enabled : FeatureState::disabled; };
    return flags.set ({ { Feature::folderFilter, state (folders) },
                        { Feature::freeOnlyFilter, state (freeOnly) },
                        { Feature::collectionFilter, state (collection) },
                        { Feature::genreKeyFilter, FeatureState::enabled } });
}
} // namespace

TEST_F (VTSoundLibraryHeaderBarTest, SortItemsByCategoryAndFeatures)
{
    struct Case
    {
        MediaType type;
        bool folders, freeOnly, collection;
        juce::StringArray items;
    } cases[] = {
        { MediaType::Factory,
          true,
          true,
          true,
          { "Local only", "Cloud only", "Free only", "Collection", "Name", "Recent*", "Size", "Popular" } },
        { MediaType::Factory,
          false,
          false,
          true,
          { "Local only", "Cloud only", "Collection", "Name", "Recent*", "Size", "Popular" } },
        { MediaType::Factory,
          true,
          true,
          false,
          { "Local only", "Cloud only", "Free only", "Name", "Recent*", "Size", "Popular" } },
        { MediaType::Sources, true, true, true, { "Local only", "Cloud only", "Liked", "Name", "Recent*", "Size" } },
        { MediaType::Saved, true, true, true, { "Local only", "Cloud only", "Folders", "Name", "Recent*", "Size" } },
        { MediaType::Saved, false, true, true, { "Local only", "Cloud only", "Name", "Recent*", "Size" } },
    };

    FlagStates flags;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int)c.type);
        ASSERT_TRUE (setHeaderFlags (flags, c.folders, c.freeOnly, c.collection));
        VTSoundLibraryHeaderBar bar;
        bar.setMediaType (c.type);
        EXPECT_EQ (headerSortItems (*bar.getSortByComboBox()), c.items);
        EXPECT_EQ (bar.getSortByComboBox()->getTextWhenNothingSelected(), "Recent");
    }

    // "Liked" leaves the box outside the sound sources; a checked "Popular" dropped by a category change leaves
    // "Recent" checked and shown, never a label of a sort that is not applied.
    ASSERT_TRUE (setHeaderFlags (flags, true, true, true));
    VTSoundLibraryHeaderBar bar;
    auto& box = *bar.getSortByComboBox();
    bar.setMediaType (MediaType::Sources);
    bar.setMediaType (MediaType::Factory);
    EXPECT_FALSE (headerSortItems (box).contains ("Liked"));
    bar.setSortingOption ("Popular");
    EXPECT_EQ (bar.getSelectedSort(), 3);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Popular");
    bar.setMediaType (MediaType::Saved);
    EXPECT_EQ (headerSortItems (box), juce::StringArray ({ "Local only", "Cloud only", "Folders", "Name", "Recent*", "Size" }));
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Recent");
    EXPECT_EQ (bar.getSelectedSort(), 2);

    // The sort codes and the list item (the OR of the checked ids).
    struct SortCase
    {
        const char* option;
        int sort;
        int listItem;
    } sorts[] = {
        { "Recent", 2, 2 }, { "Popular", 3, 512 }, { "Name", 0, 1 }, { "Collection/Name", 0, 1 | 2048 }, { "anything", 0, 1 }
    };
    bar.setMediaType (MediaType::Factory);
    for (const auto& s : sorts)
    {
        SCOPED_TRACE (s.option);
        bar.setSortingOption (s.option);
        EXPECT_EQ (bar.getSelectedSort(), s.sort);
        EXPECT_EQ (bar.getSelectedListItem(), s.listItem);
    }
}

TEST_F (VTSoundLibraryHeaderBarTest, LocalAndCloudNotifySynchronouslyAndOfflineForcesLocalSilently)
{
    juce::Component window;
    window.setSize (1200, 46);
    VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
    window.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, 46);
    DesktopHost host (window);
    HeaderSortRecorder recorder (bar);
    bar.setSortByListener (&recorder);
    runMessageLoopFor (30);

    // A click through the window: the box's listeners have heard of it when the click returns, with no turn
    // of the message loop in between.
    auto click = [&] (juce::Component& b)
    {
        recorder.states.clear();
        const auto centre = window.getLocalPoint (&b, b.getLocalBounds().getCentre());
        host.press (centre);
        host.release (centre);
        return recorder.states;
    };

    EXPECT_EQ (click (bar.getLocalButton()), juce::Array<int> ({ 2 }));
    EXPECT_TRUE (bar.getSortByComboBox()->getItemForId (4)->isChecked);
    EXPECT_EQ (click (bar.getLocalButton()), juce::Array<int> ({ 0 }));
    EXPECT_FALSE (bar.getLocalButton().getToggleState());
    EXPECT_FALSE (bar.getSortByComboBox()->getItemForId (4)->isChecked);

    // Cloud while Local is on: first neither, then Cloud (two notifications).
    click (bar.getLocalButton());
    EXPECT_EQ (click (bar.getCloudButton()), juce::Array<int> ({ 0, 3 }));
    EXPECT_TRUE (bar.getCloudButton().getToggleState());
    EXPECT_FALSE (bar.getLocalButton().getToggleState());
    EXPECT_EQ (recorder.ids.getLast(), juce::Array<int> ({ 8, 2 }));
    // The bar saved it too.
    EXPECT_TRUE (storedValue ("SortingOptions").contains ("<SelectedId>8</SelectedId>"));

    // Offline: Local on, "Local only" checked, both disabled, nobody told; the list item always has 4.
    OnlineChecker::getInstance()->addListener (&bar);
    recorder.states.clear();
    bar.onlineStateChanged (false);
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
    runMessageLoopFor (30);
    EXPECT_TRUE (recorder.states.isEmpty());
    EXPECT_TRUE (bar.getLocalButton().getToggleState());
    EXPECT_FALSE (bar.getCloudButton().getToggleState());
    EXPECT_FALSE (bar.getLocalButton().isEnabled());
    EXPECT_FALSE (bar.getSortByComboBox()->getItemForId (8)->isEnabled);
    EXPECT_TRUE (bar.getSortByComboBox()->getItemForId (4)->isChecked);
    EXPECT_EQ (bar.getLocalCloudState(), 2);
    bar.setSortingOption ("Name");
    EXPECT_EQ (bar.getSelectedListItem() & 4, 4);

    // Online again: neither chosen.
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    bar.onlineStateChanged (true);
    EXPECT_EQ (bar.getLocalCloudState(), 0);
    EXPECT_FALSE (bar.getSortByComboBox()->getItemForId (4)->isChecked);
    EXPECT_TRUE (bar.getLocalButton().isEnabled());
    bar.setSortByListener (nullptr);
}

TEST_F (VTSoundLibraryHeaderBarTest, AStartMadeOfflineStoresNoLocalOnlyAndGoingOnlineTellsTheLibraryOfTheWholeLibrary)
{
    // Stored by an earlier session: "Name", no Local or Cloud choice. The sign-in found the service away.
    settings->setValue ("SortingOptions", "<Sorting><SelectedId>1</SelectedId></Sorting>");
    auto* checker = OnlineChecker::getInstance();
    checker->setOnlineWithoutNotifying (false);

    VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
    HeaderFiltersRecorder filters;
    bar.setFiltersListener (&filters);
    checker->addListener (&bar);
    EXPECT_TRUE (bar.getSortByComboBox()->getItemForId (4)->isChecked) << "offline forces Local only";
    EXPECT_EQ (bar.getSelectedListItem(), 4 | 1);

    // The restored choice is saved a turn later: without the Local only that offline forced.
    ASSERT_TRUE (deliverPostedMessages());
    ASSERT_TRUE (storedValue ("SortingOptions").contains ("<SelectedId>1</SelectedId>")) << storedValue ("SortingOptions");
    EXPECT_FALSE (storedValue ("SortingOptions").contains ("<SelectedId>4</SelectedId>")) << storedValue ("SortingOptions");

    // A sort picked while offline is kept, still without Local only.
    bar.getSortByComboBox()->toggleItemById (256);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (storedValue ("SortingOptions").contains ("<SelectedId>256</SelectedId>")) << storedValue ("SortingOptions");
    EXPECT_FALSE (storedValue ("SortingOptions").contains ("<SelectedId>4</SelectedId>")) << storedValue ("SortingOptions");
    EXPECT_EQ (filters.changes, 0);

    // The service is reached, told as the checker tells it: the library panel hears that the bar reports the
    // whole library now, once; nothing further is saved.
    checker->setOnlineWithoutNotifying (true);
    checker->postCurrentState();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (filters.changes, 1);
    EXPECT_EQ (bar.getSelectedListItem() & 4, 0);
    EXPECT_FALSE (bar.getLocalButton().getToggleState());
    EXPECT_FALSE (storedValue ("SortingOptions").contains ("<SelectedId>4</SelectedId>"));

    // The same state told again (the refresh button) changes nothing and tells nobody.
    checker->postCurrentState();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (filters.changes, 1);

    // Going offline while nothing but a sort is chosen: what the bar reports stays (offline always reads 4).
    checker->setOnlineWithoutNotifying (false);
    checker->postCurrentState();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (filters.changes, 1);
    EXPECT_EQ (bar.getSelectedListItem() & 4, 4);

    checker->setOnlineWithoutNotifying (true);
    checker->postCurrentState();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (filters.changes, 2);
    bar.setFiltersListener (nullptr);
}

TEST_F (VTSoundLibraryHeaderBarTest, StoredSettingsRoundTripAndGarbageGivesTheDefaults)
{
    // A pick is saved on the box's notification; a new bar restores it.
    {
        VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
        bar.setSortingOption ("Name");
        bar.getSortByComboBox()->toggleItemById (1);
        bar.getSortByComboBox()->toggleItemById (256);
        EXPECT_FALSE (storedValue ("SortingOptions").contains ("256")); // told a turn later
        runMessageLoopFor (30);
        EXPECT_TRUE (storedValue ("SortingOptions").contains ("<SelectedId>256</SelectedId>"));
    }
    {
        VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
        runMessageLoopFor (30);
        EXPECT_TRUE (bar.getSortByComboBox()->getSelectedIds().contains (256));
        EXPECT_EQ (bar.getSelectedSort(), 1);
    }

    struct Case
    {
        const char* sorting;
        const char* mainType;
        juce::Array<int> ids;
        MediaMainType type;
    } cases[] = {
        { "<Sorting><SelectedId>77</SelectedId><SelectedId>99</SelectedId></Sorting>", "Loops", { 2 }, MediaMainType::Loops },
        { "<Sorting><SelectedId>abc</SelectedId></Sorting>", "loops", { 2 }, MediaMainType::None },
        { "<Sorting><SelectedId> 256x</SelectedId></Sorting>", "OneShots", { 256 }, MediaMainType::OneShots },
        { "not xml at all", "Instrument", { 2 }, MediaMainType::Instruments },
        { "<Sorting><SelectedId>0</SelectedId><SelectedId>1</SelectedId></Sorting>", "", { 1 }, MediaMainType::None },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sorting);
        settings->setValue ("SortingOptions", c.sorting);
        settings->setValue ("MainTypeFilter", c.mainType);
        VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
        runMessageLoopFor (30);
        EXPECT_EQ (bar.getSortByComboBox()->getSelectedIds(), c.ids);
        EXPECT_EQ (bar.getMainType(), c.type);
        EXPECT_FALSE (bar.getSortByComboBox()->getTextWhenNothingSelected().isEmpty());
    }

    // Without settings: nothing read or written, "Recent" and no main type.
    VTSoundLibraryHeaderBar bare;
    EXPECT_EQ (bare.getSortByComboBox()->getSelectedIds(), juce::Array<int> ({ 2 }));
    EXPECT_EQ (bare.getMainType(), MediaMainType::None);
}

TEST_F (VTSoundLibraryHeaderBarTest, MainTypeReachesTheFiltersListenerOnce50MsAfterTheLastCall)
{
    VTSoundLibraryHeaderBar bar (settings.get(), nullptr, 46);
    HeaderFiltersRecorder recorder;
    bar.setFiltersListener (&recorder);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    bar.setMainType (MediaMainType::Loops);
    EXPECT_EQ (storedValue ("MainTypeFilter"), "Loops");
    bar.setMainType (MediaMainType::Loops);
    EXPECT_EQ (bar.getMainType(), MediaMainType::None);
    EXPECT_EQ (storedValue ("MainTypeFilter"), "None");
    EXPECT_EQ (recorder.changes, 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.changes > 0; }, 2000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 45.0);
    runMessageLoopFor (120);
    EXPECT_EQ (recorder.changes, 1);

    // Several kinds in a row: the last one holds, still one notification.
    bar.setMainType (MediaMainType::OneShots);
    bar.setMainType (MediaMainType::Instruments);
    runMessageLoopFor (150);
    EXPECT_EQ (recorder.changes, 2);
    EXPECT_EQ (storedValue ("MainTypeFilter"), "Instrument");
    bar.setFiltersListener (nullptr);
}

TEST_F (VTSoundLibraryHeaderBarTest, LayoutByWidthInLogoAndCentredModes)
{
    FlagStates flags;
    ASSERT_TRUE (setHeaderFlags (flags, true, true, true));
    VTSoundLibraryHeaderBar bar (nullptr, nullptr, 46);

    struct Case
    {
        bool logo;
        int width;
        bool localCloud, sortBox, sortButton;
    } cases[] = {
        { true, 1200, true, true, false },  { true, 949, false, true, false },  { true, 824, false, false, true },
        { true, 825, false, true, false },  { false, 1200, true, true, false }, { false, 821, true, true, false },
        { false, 820, false, true, false }, { false, 716, false, true, false }, { false, 715, false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.logo ? "logo " : "centred ") + juce::String (c.width));
        bar.setShowLogoAndTitle (c.logo);
        bar.setSize (c.width, 46);
        EXPECT_EQ (bar.getLocalButton().isVisible(), c.localCloud);
        EXPECT_EQ (bar.getCloudButton().isVisible(), c.localCloud);
        EXPECT_EQ (bar.getSortByComboBox()->isVisible(), c.sortBox);
        EXPECT_EQ (bar.getSortButton().isVisible(), c.sortButton);
        EXPECT_EQ (bar.getLogoButton().isVisible(), c.logo);
        EXPECT_EQ (bar.getTitleLabel().isVisible(), c.logo);
    }

    // Logo mode at 1200: the logo strip at the right, grid then list button, the sort box, then from the right
    // Cloud, Local, Tempo & Key, Genre, Mood, Type, and the search field after the title.
    bar.setShowLogoAndTitle (true);
    bar.setSize (1200, 46);
    EXPECT_EQ (bar.getLogoArea(), juce::Rectangle<int> (1130, 0, 70, 46));
    EXPECT_EQ (bar.getLogoButton().getBounds(), juce::Rectangle<int> (1150, 8, 30, 30));
    const auto x0 = bar.getTitleLabel().getRight() + 40;
    const auto e = 1200 - 70 - x0 - 22;
    EXPECT_EQ (bar.getGridViewButton().getBounds(), juce::Rectangle<int> (x0 + e - 24, 13, 24, 20));
    EXPECT_EQ (bar.getListViewButton().getBounds(), juce::Rectangle<int> (x0 + e - 24 - 5 - 24, 13, 24, 20));
    const auto e2 = e - 24 - 5 - 24 - 10;
    EXPECT_EQ (bar.getSortByComboBox()->getBounds(), juce::Rectangle<int> (x0 + e2 - 72, 0, 72, 46));
    auto v = e2 - 72 - 15 - 15;
    EXPECT_EQ (bar.getCloudButton().getBounds(), juce::Rectangle<int> (x0 + v - 66, 0, 66, 46));
    v -= 66 + 15;
    EXPECT_EQ (bar.getLocalButton().getBounds(), juce::Rectangle<int> (x0 + v - 60, 0, 60, 46));
    EXPECT_LT (bar.getTypeTagsButton().getRight(), bar.getMoodTagsButton().getX());
    EXPECT_EQ (bar.getGridSearchBar()->getX(), x0);
    EXPECT_LE (bar.getGridSearchBar()->getRight() + 27, bar.getTypeTagsButton().getX());

    // Centred mode at 1200: the filter buttons around the middle.
    bar.setShowLogoAndTitle (false);
    const auto c = (1200 - 600) / 2 + 27;
    EXPECT_EQ (bar.getTypeTagsButton().getBounds(), juce::Rectangle<int> (c + 15, 11, 51, 24));
    EXPECT_EQ (bar.getTempoKeyButton().getBounds(), juce::Rectangle<int> (c + 225, 11, 102, 24));
    EXPECT_EQ (bar.getCloudButton().getBounds(), juce::Rectangle<int> (c + 432, 11, 66, 24));
    EXPECT_EQ (bar.getGridSearchBar()->getBounds(), juce::Rectangle<int> (23, 6, 118, 34));

    // Genre and Tempo & Key hidden with their flag off, disabled while blocked.
    ASSERT_TRUE (flags.set ({ { Feature::genreKeyFilter, FeatureState::blocked } }));
    runMessageLoopUntil ([&] { return !bar.getGenreTagsButton().isEnabled(); }, 2000);
    EXPECT_TRUE (bar.getGenreTagsButton().isVisible());
    EXPECT_FALSE (bar.getTempoKeyButton().isEnabled());
    ASSERT_TRUE (flags.set ({ { Feature::genreKeyFilter, FeatureState::disabled } }));
    runMessageLoopUntil ([&] { return !bar.getGenreTagsButton().isVisible(); }, 2000);
    EXPECT_FALSE (bar.getTempoKeyButton().isVisible());
}

TEST_F (VTSoundLibraryHeaderBarTest, NightSeparatorsAndLogoColours)
{
    VTSoundLibraryHeaderBar bar;
    bar.setShowLogoAndTitle (true);
    bar.setSize (1200, 46);

    for (int kind : { 0, 1 })
    {
        SCOPED_TRACE (kind);
        UIModel::VTUIModel::getInstance()->setAppColourTheme (kind);
        const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto image = paintComponent (bar);
        const auto line = theme.getDefaultHeaderBarOrItemLineSeparatorColour();
        const auto background = theme.getDefaultHeaderBarBackground();
        const int y = 20;
        const int xs[] = { bar.getLogoArea().getX(), bar.getTypeTagsButton().getX() - 15, bar.getLocalButton().getX() - 15,
                           bar.getCloudButton().getRight() + 15 };
        for (auto x : xs)
            EXPECT_EQ (hasColourIn (image, { x, y, 1, 1 }, line, 4), kind == 1) << x;
        EXPECT_TRUE (hasColourIn (image, { 5, 45, 1, 1 }, line, 4));
        EXPECT_TRUE (hasColourIn (image, { 5, 20, 1, 1 }, background, 4));

        // The logo: white marks at night, black by day, in the logo's box.
        const auto logo = bar.getLogoButton().getBounds();
        EXPECT_TRUE (hasColourIn (image, logo, kind == 1 ? juce::Colours::white : juce::Colours::black, 40));
    }
}

TEST_F (VTSoundLibraryHeaderBarTest, SearchKeystrokesReachTheListenersAtOnce)
{
    VTSoundLibraryHeaderBar bar;
    bar.setSize (1200, 46);
    HeaderSearchRecorder first, second;
    bar.addListener (&first);
    bar.addListener (&second);
    bar.addListener (&second);
    bar.addListener (nullptr);

    auto& editor = *bar.getSearchBar()->getTextEditor();
    // The editor posts its change; each one reaches both listeners, in order.
    for (auto text : { "a", "ab", "abc" })
    {
        const auto before = first.texts.size();
        editor.setText (text, true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return first.texts.size() > before; }, 2000));
    }
    EXPECT_EQ (first.texts, juce::StringArray ({ "a", "ab", "abc" }));
    EXPECT_EQ (second.texts, first.texts);
    EXPECT_TRUE (bar.getSearchBar()->getClearButton()->isVisible());
    editor.setText ({}, true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !bar.getSearchBar()->getClearButton()->isVisible(); }, 2000));

    // The list view has a field of its own, which becomes the active one.
    bar.setGridView (false);
    EXPECT_EQ (bar.getSearchBar(), bar.getListSearchBar());
    EXPECT_TRUE (bar.getListSearchBar()->isVisible());
    EXPECT_FALSE (bar.getGridSearchBar()->isVisible());
    EXPECT_TRUE (bar.getListViewButton().getToggleState());
    bar.getListSearchBar()->getTextEditor()->setText ("kick", false);
    EXPECT_EQ (bar.getActiveSearchText(), "kick");
    bar.removeListener (&first);
    bar.removeListener (&second);
}

TEST_F (VTSoundLibraryHeaderBarTest, CallOutsBelowTheirButtonOneAtATimeAndGoneWithTheBar)
{
    juce::Component window;
    window.setSize (1200, 500);
    auto bar = std::make_unique<VTSoundLibraryHeaderBar> (settings.get(), nullptr, 46);
    window.addAndMakeVisible (*bar);
    bar->setBounds (0, 0, 1200, 46);
    DesktopHost host (window);
    runMessageLoopFor (30);

    bar->getTypeTagsButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar->getCallOutBox() != nullptr; }, 2000));
    auto* box = bar->getCallOutBox();
    EXPECT_NE (dynamic_cast<VTSplittedTagsPanel*> (box->getContent()), nullptr);
    EXPECT_TRUE (bar->getTypeTagsButton().getToggleState());
    EXPECT_EQ (juce::roundToInt (box->getTargetPoint().y), bar->getTypeTagsButton().getBottom());
    EXPECT_GT (box->getBounds().getCentreY(), bar->getTypeTagsButton().getBottom());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box->getAlpha() >= 1.0f; }, 2000));

    // A second click replaces the box; the first button comes back off.
    juce::Component::SafePointer<juce::Component> oldBox (box);
    bar->getTempoKeyButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return oldBox == nullptr && bar->getCallOutBox() != nullptr; }, 2000));
    EXPECT_NE (dynamic_cast<VTTempoAndKeyPanel*> (bar->getCallOutBox()->getContent()), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !bar->getTypeTagsButton().getToggleState(); }, 2000));

    // The bar goes (as at sign-out) with a box open: the box and its panel go first, and nothing touches them later.
    bar->getMoodTagsButton().triggerClick();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return bar->getCallOutBox() != nullptr && bar->getCallOutBox()->isVisible(); }, 2000));
    juce::Component::SafePointer<juce::Component> lastBox (bar->getCallOutBox());
    bar.reset();
    EXPECT_EQ (lastBox, nullptr);
    runMessageLoopFor (50);
}

TEST_F (VTSoundLibraryHeaderBarTest, TheTagEditorOpensInTheNearestDialogHolderPreparedForTheFiles)
{
    struct Holder : juce::Component, VTDialogHolder
    {
        Holder()
        {
            mask.setVisible (false);
            addChildComponent (mask);
        }
        ~Holder() override { deleteAllDialogs(); }
        VTMaskComponent* getMaskComponent() override { return &mask; }
        juce::Component* getMainWindow() override { return this; }
        VTMaskComponent mask;
    } holder;
    holder.setSize (1200, 800);
    VTSoundLibraryHeaderBar bar (nullptr, nullptr, 46);
    holder.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 1200, 46);

    VTMediaLibFile a, b;
    a.m_key = "C";
    b.m_key = "c";
    bar.showTagsPanelDialog ({ &a });
    auto& editor = *bar.getTagsPanelEditor();
    EXPECT_EQ (editor.getSubTitleLabel().getText(), "Editing the tags of 1 files");
    EXPECT_EQ (editor.getKeyBaseline(), "C");
    ASSERT_EQ (holder.getNumDialogs(), 1);
    EXPECT_NE (dynamic_cast<VTTagsPanelDialog*> (holder.getDialog (0)), nullptr);

    // A second opening for other files starts afresh: two keys equal but for case give the first.
    holder.getDialog (0)->close();
    runMessageLoopFor (50);
    bar.showTagsPanelDialog ({ &a, &b });
    EXPECT_EQ (editor.getSubTitleLabel().getText(), "Editing the tags of 2 files");
    EXPECT_EQ (editor.getKeyBaseline(), "C");
    if (holder.getNumDialogs() > 0)
        holder.getDialog (0)->close();
    runMessageLoopFor (50);

    // Without a holder above the bar nothing is shown (and nothing leaks).
    VTSoundLibraryHeaderBar alone;
    alone.showTagsPanelDialog ({ &a });
    EXPECT_EQ (alone.getTagsPanelEditor()->getSubTitleLabel().getText(), "Editing the tags of 1 files");
}
