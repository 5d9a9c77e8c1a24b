// The library panel of the samples tab: what each category name shows, the filters it builds from the header
// bar and the filters manager, the sort box's sort-only and filter changes, the main type kept in the settings,
// the go-to of a previewed sound, the paging threshold, a pack opening that arrives after the panel is gone, the
// active-filter chips, and the demo user's library against the emulator (search texts sent as they were typed, the
// tags and keys on offer, the spinner, a change of connectivity, Saved scrolled to its last row after its
// collections came late, the folder of dropped files, the fade-in of an
// opened pack, the Saved list following what arrives at or leaves its top level, every row of Saved in the place its
// sort gives it, a sort picked offline, an opened collection's count after a removal, a collection tile's count after
// a deletion, a curated collection opened from the home page or from Factory and narrowed by a tag, the breadcrumb
// after a rename, the screens), and the Saved list against its loads and the user's changes together
// (SavedListMergeTest).
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "app/MediaLibHelper.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/ManagersLoader.h"
#include "library/MediaLibManager.h"
#include "library/SoundListRequest.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackFilterModel.h"
#include "model/PackListProxyModel.h"
#include "model/PostImportTask.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/dialogs/VTImportFilesDialog.h"
#include "ui/packs/VTMediaItemComponent.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace vt::test;

namespace
{
struct VantrelleMediaLibPanelTest : DrawingTest
{
    void SetUp() override
    {
        settingsFile = juce::File::createTempFile ("settings");
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, options);
        UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
        OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    }

    void TearDown() override
    {
        settings.reset();
        settingsFile.deleteFile();
        OnlineChecker::deleteInstance();
        DrawingTest::TearDown();
    }

    juce::String storedSetting (const juce::String& key) const
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile reread (settingsFile, options);
        return reread.getValue (key, "<none>");
    }

    juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** Folders first, then sounds, each group in the order `compare` gives (below 0: the first goes first). Empty when
    the rows are so, else the first pair out of place. */
template <typename Compare>
juce::String firstMisplaced (const std::vector<VTMediaLibFile*>& rows, Compare compare)
{
    for (size_t i = 1; i < rows.size(); ++i)
    {
        auto* a = rows[i - 1];
        auto* b = rows[i];
        if (a == nullptr || b == nullptr)
            return "an empty row";
        if ((!a->m_isFolder && b->m_isFolder) || (a->m_isFolder == b->m_isFolder && compare (a, b) > 0))
            return "\"" + a->m_title + "\" above \"" + b->m_title + "\"";
    }
    return {};
}
} // namespace

TEST_F (VantrelleMediaLibPanelTest, EachCategoryNameShowsItsTypeGridTitlesAndButtons)
{
    VTSamplesTab tab (settings.get(), false);
    VTMainTopBar topBar;
    tab.setTopBar (&topBar);
    auto& panel = *tab.getLibraryPanel();
    auto& fixed = panel.getGridView().getFixedGrid();
    auto& variable = panel.getGridView().getVariantWidthGrid();

    struct Case
    {
        const char* name;
        MediaType type;
        bool variableWidth, draggable, back;
        const char* gridTitle;
        const char* breadcrumb;
        bool onlyFavorites;
    } cases[] = {
        { "Saved", MediaType::Saved, false, true, false, "My collections", "Saved", false },
        { "Liked", MediaType::Liked, true, false, false, "Velkoras", "Liked", true },
        { "Factory", MediaType::Factory, true, true, true, "Velkoras", "Factory", false },
        { "Collections", MediaType::Collections, false, false, false, "Test", "Collections", false },
        { "Shared", MediaType::Shared, false, true, false, "Velkoras", "Shared", false },
        { "Sources", MediaType::Sources, false, false, false, "Test", "None", false },
        { "Elsewhere", MediaType::All, false, false, false, "Test", "None", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.showCategory (c.name);
        EXPECT_EQ (panel.getCurrentMediaCategory(), c.type);
        EXPECT_EQ (variable.isVisible(), c.variableWidth);
        EXPECT_EQ (fixed.isVisible(), !c.variableWidth);
        EXPECT_EQ (c.variableWidth ? variable.m_isDragEnabled : fixed.m_isDragEnabled, c.draggable);
        EXPECT_EQ (variable.getOptionButton().isVisible(), c.back);
        EXPECT_EQ (variable.getOptionButton().getButtonText(), "Back");
        EXPECT_EQ (fixed.getTitleLabel().getText(), c.gridTitle);
        EXPECT_EQ (variable.getTitleLabel().getText(), c.gridTitle);
        EXPECT_EQ (juce::String (VantrelleMediaLibPanel::lookOf (c.type).breadcrumb), c.breadcrumb);
        EXPECT_EQ (panel.isOnlyFavorites(), c.onlyFavorites);
        EXPECT_EQ (tab.getHeaderBar()->getTitleLabel().getText(), c.name);
        EXPECT_EQ (panel.getGridView().getProxy()->m_mediaType, c.type);
        EXPECT_EQ (panel.getListProxy()->m_mediaType, c.type);
    }

    // An empty name shows every category and keeps the titles; the breadcrumb entry is the category's.
    panel.showCategory ("Liked");
    panel.showCategory ("");
    EXPECT_EQ (panel.getCurrentMediaCategory(), MediaType::All);
    EXPECT_FALSE (panel.isOnlyFavorites());
    EXPECT_EQ (tab.getHeaderBar()->getTitleLabel().getText(), "Liked");
}

TEST_F (VantrelleMediaLibPanelTest, FilterModelFromTheHeaderBarAndTheFilters)
{
    VTSamplesTab tab (settings.get(), false);
    auto& panel = *tab.getLibraryPanel();
    auto* header = tab.getHeaderBar();
    auto* filters = header->getTagsFiltersManager();
    panel.showCategory ("Factory");
    header->setSortingOption ("Name");

    // All clear with the name order: nothing filters.
    EXPECT_EQ (panel.getFilterModel(), nullptr);

    // The same offline: local only, so a filter whose options hold 4.
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
    auto offline = panel.getFilterModel();
    ASSERT_NE (offline, nullptr);
    EXPECT_NE (offline->options & 4, 0);
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);

    // A fixed tempo of 120: both ends 120.
    auto* interval = filters->getIntervalPanel();
    ASSERT_NE (interval, nullptr);
    interval->setFixMode (true);
    interval->setValues (120, 300, false);
    auto fixed = panel.getFilterModel();
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->tempoMin, 120);
    EXPECT_EQ (fixed->tempoMax, 120);
    interval->setFixMode (false);

    // The category opened as "Liked" asks for favourites only.
    panel.showCategory ("Liked");
    filters->setKey ("Am");
    auto liked = panel.getFilterModel();
    ASSERT_NE (liked, nullptr);
    EXPECT_TRUE (liked->onlyFavorites);
    EXPECT_EQ (liked->key, "Am");
}

TEST_F (VantrelleMediaLibPanelTest, PackFilterCarriesTheSoundsFilterWithOfflineTagsNegated)
{
    EXPECT_EQ (VantrelleMediaLibPanel::getPacksFilterModel (nullptr), nullptr);

    auto online = std::make_shared<VTMediaLibTag> (7, TagType::None, "drums", juce::StringArray(), 0);
    auto local = std::make_shared<VTMediaLibTag> (15, TagType::None, "mine", juce::StringArray(), 0);
    local->offline = true;
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags { online, local };
    auto sounds = std::make_shared<MediaLibFilterModel> ("text", tags, 0, false, 4u | 128u, 90, 130, false);
    sounds->key = "C#";
    sounds->mainType = 1;

    auto packs = VantrelleMediaLibPanel::getPacksFilterModel (sounds);
    ASSERT_NE (packs, nullptr);
    EXPECT_EQ (packs->tags, (juce::Array<int> { 7, -15 }));
    EXPECT_EQ (packs->key, "C#");
    EXPECT_EQ (packs->tempoMin, 90);
    EXPECT_EQ (packs->tempoMax, 130);
    EXPECT_EQ (packs->options, 4 | 128);
    EXPECT_EQ (packs->mainType, 1);
    EXPECT_EQ (packs->page, 1);
    EXPECT_EQ (packs->pageSize, 40);
    EXPECT_TRUE (packs->name.isEmpty());
}

TEST_F (VantrelleMediaLibPanelTest, SortBoxSortOnlyChangesKeepTheFilterAndFilterOptionsRebuildIt)
{
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::collectionFilter, FeatureState::enabled } }));
    VTSamplesTab tab (settings.get(), false);
    auto& panel = *tab.getLibraryPanel();
    auto* header = tab.getHeaderBar();
    auto* box = header->getSortByComboBox();
    ASSERT_NE (box, nullptr);
    panel.showCategory ("Factory");
    header->setSortingOption ("Name");
    ASSERT_NE (box->getItemForId (4), nullptr);
    box->toggleItemById (4); // local only: a filter option
    box->notifyPendingChangeNow();
    auto filterBefore = panel.getListProxy()->m_filterModel;
    ASSERT_NE (filterBefore, nullptr);
    auto& variable = panel.getGridView().getVariantWidthGrid();

    // Name to size: both proxies re-sort, the filter object stays.
    ASSERT_NE (box->getItemForId (256), nullptr);
    {
        box->toggleItemById (256);
        box->notifyPendingChangeNow();
        EXPECT_EQ (panel.getListProxy()->m_filterModel, filterBefore);
        EXPECT_EQ (panel.getListProxy()->m_sortBy, header->getSelectedSort());
        EXPECT_EQ (panel.getGridView().getProxy()->m_sortBy, header->getSelectedSort());
        EXPECT_EQ (variable.getTitleLabel().getText(), "Velkoras");
    }

    // Local only off again: the filter is rebuilt.
    box->toggleItemById (4);
    box->notifyPendingChangeNow();
    EXPECT_NE (panel.getListProxy()->m_filterModel, filterBefore);

    // The collection option alone titles both grids "Collections"; off again, the category's title.
    ASSERT_NE (box->getItemForId (2048), nullptr);
    {
        box->toggleItemById (2048);
        box->notifyPendingChangeNow();
        EXPECT_EQ (variable.getTitleLabel().getText(), "Collections");
        EXPECT_EQ (panel.getGridView().getFixedGrid().getTitleLabel().getText(), "Collections");
        box->toggleItemById (2048);
        box->notifyPendingChangeNow();
        EXPECT_EQ (variable.getTitleLabel().getText(), "Velkoras");
    }
}

TEST_F (VantrelleMediaLibPanelTest, MainTypeIsKeptInTheSettingsFile)
{
    VTSamplesTab tab (settings.get(), false);
    auto& panel = *tab.getLibraryPanel();
    panel.showCategory ("Factory");
    struct Case
    {
        MediaMainType type;
        const char* stored;
    } cases[] = { { MediaMainType::OneShots, "OneShots" },
                  { MediaMainType::Loops, "Loops" },
                  { MediaMainType::Instruments, "Instrument" },
                  { MediaMainType::None, "None" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        tab.getHeaderBar()->setMainType (c.type);
        panel.tagsAndOptionsChanged();
        EXPECT_EQ (storedSetting ("LastChosenMainType"), c.stored);
    }
}

TEST_F (VantrelleMediaLibPanelTest, PreviewedSoundGoesToItsPackElseItsCollection)
{
    struct Case
    {
        juce::int64 pack, collection;
        std::optional<SoundPackId> expected;
    } cases[] = {
        { 12, 7, SoundPackId { 12, PackType::Pack } },
        { 0, 7, SoundPackId { 7, PackType::Collection } },
        { 0, 0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        VTMediaLibFile file;
        file.m_packId = c.pack;
        file.m_collectionId = c.collection;
        EXPECT_EQ (VantrelleMediaLibPanel::packOfSound (file), c.expected);
    }
}

TEST_F (VantrelleMediaLibPanelTest, PagingStartsPastSixtyPercent)
{
    EXPECT_FALSE (VantrelleMediaLibPanel::passesPagingThreshold (0.6));
    EXPECT_TRUE (VantrelleMediaLibPanel::passesPagingThreshold (0.61));
    EXPECT_FALSE (VantrelleMediaLibPanel::passesPagingThreshold (std::nan ("")));
    EXPECT_FALSE (VantrelleMediaLibPanel::passesPagingThreshold (0.0));
}

//==============================================================================
// The demo user's library, against the emulator.
namespace
{
juce::StringArray formValues (DevService& service, const juce::String& key)
{
    juce::StringArray values;
    for (const auto& request : service.recentRequests())
    {
        const auto body = request["body"].toString();
        for (const auto& pair : juce::StringArray::fromTokens (body, "&", ""))
            if (pair.upToFirstOccurrenceOf ("=", false, false) == key)
                values.add (juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ")));
    }
    return values;
}
} // namespace

TEST_F (VantrelleMediaLibPanelTest, DemoLibrarySearchTextsAreSentAsTypedAndTheScreens)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    // No loader of the test's own: the signed-in manager takes the list's requests, as in the application.
    juce::Component window;
    window.setSize (1200, 760);
    VTMainTopBar topBar;
    VTSamplesTab tab (settings.get(), false);
    window.addAndMakeVisible (tab);
    tab.setBounds (window.getLocalBounds());
    tab.setTopBar (&topBar);
    auto& panel = *tab.getLibraryPanel();
    tab.setView (VTSamplesTab::LibraryView);
    DesktopHost host (window);

    // The Factory grid, titled, with its "Back" button.
    tab.getHeaderBar()->getGridViewButton().setToggleState (true, juce::sendNotification);
    panel.showCategory ("Factory");
    auto& packs = *panel.getGridView().getProxy();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packs.size() > 0 && !packs.isLoading(); }, 15000));
    runMessageLoopFor (200);
    EXPECT_EQ (panel.getGridView().getVariantWidthGrid().getTitleLabel().getText(), "Velkoras");
    EXPECT_TRUE (panel.getGridView().getVariantWidthGrid().getOptionButton().isShowing());
    renderScreens (window, "library-panel-factory-grid");

    // The list of the Factory sounds.
    tab.getHeaderBar()->getListViewButton().setToggleState (true, juce::sendNotification);
    auto& sounds = *panel.getListProxy();
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return panel.getSoundPage().isVisible() && sounds.size() > 0 && !sounds.isLoading(); }, 15000));
    runMessageLoopFor (200);
    renderScreens (window, "library-panel-factory-list");

    // Texts that look like markup or queries are sent as one form value, exactly as typed; three keystrokes
    // within the pause send one request with the last text.
    auto* field = tab.getHeaderBar()->getSearchBar()->getTextEditor();
    const juce::String texts[] = { "abc",
                                   "a&b=c",
                                   "100%",
                                   "it's",
                                   "'; DROP TABLE x; --",
                                   "_",
                                   juce::CharPointer_UTF8 ("\xce\xa9"),
                                   juce::String::repeatedString ("q", 300) };
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 30));
        demo.service().forgetRequests();
        field->setText (text.substring (0, 1), true);
        field->setText (text.substring (0, 2), true);
        field->setText (text, true);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return formValues (demo.service(), "title").contains (text); }, 5000));
        runMessageLoopFor (700);
        auto titles = formValues (demo.service(), "title");
        titles.removeDuplicates (false);
        EXPECT_FALSE (titles.contains (text.substring (0, 1)) && text.length() > 2);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading(); }, 5000));
    }

    // The same text again sends nothing.
    demo.service().forgetRequests();
    field->setText (texts[7], true);
    runMessageLoopFor (800);
    EXPECT_TRUE (formValues (demo.service(), "title").isEmpty());

    field->setText ("abc", true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading() && sounds.m_name == "abc"; }, 5000));
    runMessageLoopFor (800);
    renderScreens (window, "library-panel-search-abc");

    // A search from the list with no result at all, typed letter by letter into the field: the sounds are asked
    // for with the text, and once the answer is in, the page says so and the top bar's spinner gives way to the logo.
    field->setText ({}, true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading() && sounds.size() > 0; }, 15000));
    demo.service().forgetRequests();
    field->setText ("a", true);
    field->setText ("ab", true);
    field->setText ("abc", true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return formValues (demo.service(), "title").contains ("abc"); }, 5000));
    auto& empty = panel.getSoundPageView().getEmptyScreen();
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return !sounds.isLoading() && !packs.isLoading() && empty.isVisible() && !empty.m_isLoading
                && !topBar.getSpinner()->isVisible();
        },
        8000));
    EXPECT_EQ (sounds.size(), 0);
    EXPECT_EQ (empty.m_mainLabel->getText(), "No result has been found for");
    EXPECT_FALSE (topBar.getSpinner()->isVisible());
    EXPECT_TRUE (topBar.getLogoButton()->isVisible());
}

TEST_F (VantrelleMediaLibPanelTest, PackOpeningThatArrivesAfterThePanelIsGoneDoesNothing)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* packs = SoundPacksManager::getInstance();
    ASSERT_NE (packs, nullptr);
    {
        VTSamplesTab tab (settings.get(), false);
        tab.getLibraryPanel()->openPackClicked (SoundPackId { 987654, PackType::Pack });
    }
    // The fetch ends and its job is posted after the panel went: nothing may reach it.
    runMessageLoopFor (1500);
    SUCCEED();
}

TEST_F (VantrelleMediaLibPanelTest, ChipsShowTheFiltersAndTheSoundsFilter)
{
    VTSamplesTab tab (settings.get(), false);
    auto& panel = *tab.getLibraryPanel();
    auto* header = tab.getHeaderBar();
    auto* filters = header->getTagsFiltersManager();
    auto* interval = filters->getIntervalPanel();
    ASSERT_NE (interval, nullptr);
    panel.showCategory ("Factory");
    auto* chips = tab.getActiveFiltersBar()->getActiveTagsSection()->getTagsView();
    auto* pageChips = panel.getSoundPackView().getActiveFiltersBar().getActiveTagsSection()->getTagsView();
    ASSERT_NE (chips, nullptr);
    ASSERT_NE (pageChips, nullptr);

    // Each change of the filters shows at once in the samples tab's chips.
    filters->setKey ("Am");
    EXPECT_EQ (chips->getKey(), "Am");
    header->setMainType (MediaMainType::Loops);
    panel.tagsAndOptionsChanged();
    EXPECT_EQ (chips->getMediaMainType(), MediaMainType::Loops);
    interval->setValues (90, 130, true);
    EXPECT_EQ (chips->getTempoFrom(), 90);
    EXPECT_EQ (chips->getTempoTo(), 130);
    ASSERT_NE (chips->getTempoChip(), nullptr);

    // Once the sounds have been filtered again, the opened page's chips show the sounds filter too.
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return pageChips->getMediaMainType() == MediaMainType::Loops && pageChips->getTempoFrom() == 90
                && pageChips->getTempoTo() == 130;
        },
        5000));

    // All clear: no chip is left in either bar.
    filters->setKey ("");
    header->setMainType (MediaMainType::None);
    panel.tagsAndOptionsChanged();
    interval->setValues (40, 300, true);
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return pageChips->getMediaMainType() == MediaMainType::None && pageChips->getTempoChip() == nullptr
                && chips->getKeyChip() == nullptr && chips->getMainTypeChip() == nullptr && chips->getTempoChip() == nullptr;
        },
        5000));
    EXPECT_EQ (panel.getListProxy()->m_filterModel, nullptr);
}

namespace
{
/** The samples tab of the signed-in demo user in a window on the desktop, with the main window's top bar. */
struct DemoTab
{
    explicit DemoTab (juce::PropertiesFile* settings) : tab (settings, false)
    {
        window.setSize (1200, 760);
        window.addAndMakeVisible (tab);
        tab.setBounds (window.getLocalBounds());
        tab.setTopBar (&topBar);
        tab.setView (VTSamplesTab::LibraryView);
        host = std::make_unique<DesktopHost> (window);
    }

    VantrelleMediaLibPanel& panel() const { return *tab.getLibraryPanel(); }
    VTSoundLibraryHeaderBar& header() const { return *tab.getHeaderBar(); }

    /** The category in list mode, loaded. */
    bool showList (const juce::String& category)
    {
        header().getListViewButton().setToggleState (true, juce::sendNotification);
        panel().showCategory (category);
        return settled();
    }

    bool settled()
    {
        auto& sounds = *panel().getListProxy();
        auto& packs = *panel().getGridView().getProxy();
        if (!runMessageLoopUntil ([&] { return !sounds.isLoading() && !packs.isLoading(); }, 15000))
            return false;
        runMessageLoopFor (300);
        return true;
    }

    juce::Component window;
    VTMainTopBar topBar;
    VTSamplesTab tab;
    std::unique_ptr<DesktopHost> host;
};

juce::var delayRule (const juce::String& path, int ms, int times)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", path);
    rule->setProperty ("delay_ms", ms);
    rule->setProperty ("times", times);
    return juce::var (rule);
}
} // namespace

TEST_F (VantrelleMediaLibPanelTest, DemoTagListsAndKeysOfferOnlyWhatIsInUse)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    auto& panel = demoTab.panel();
    auto* filters = demoTab.header().getTagsFiltersManager();
    struct KeysListener : VTTagsFiltersManager::Listener
    {
        void usedKeysChanged() override { ++calls; }
        int calls = 0;
    } keysListener;
    filters->addListener (&keysListener);

    ASSERT_TRUE (demoTab.showList ("Factory"));
    ASSERT_GT (panel.getListProxy()->size(), 0);

    // Each tag list offers the tags the shown sounds and packs use, and no other.
    const auto offersOnlyWhatIsUsed = [&]
    {
        auto offered = panel.getUsedFilters().tags;
        for (const auto& tag : filters->getSelectedTags())
            offered.insert (tag->getLookupId());
        for (auto* proxy : filters->getSortFilterModels())
        {
            if (proxy->isAcceptAllWithoutIds() || proxy->getTagIds() != offered)
                return false;
            for (const auto& tag : proxy->getTags())
                if (offered.count (tag->getLookupId()) == 0)
                    return false;
        }
        return true;
    };
    EXPECT_FALSE (panel.getUsedFilters().tags.empty());
    EXPECT_TRUE (offersOnlyWhatIsUsed());
    EXPECT_EQ (filters->getUsedKeys(), panel.getUsedFilters().keys);
    EXPECT_GT (keysListener.calls, 0);

    // A tag picked from the lists narrows the sounds and stays on offer itself.
    auto* types = filters->getSortFilterModels()[0];
    ASSERT_GT (types->size(), 0);
    const auto picked = types->getTags()[0];
    filters->getTagsListboxModel (VTTagsFiltersManager::Type)->select (picked->value);
    ASSERT_EQ (filters->getSelectedTags().size(), 1);
    ASSERT_TRUE (demoTab.settled());
    EXPECT_TRUE (runMessageLoopUntil (offersOnlyWhatIsUsed, 5000));
    EXPECT_TRUE (types->getTags().contains (picked));
    EXPECT_EQ (filters->getUsedKeys(), panel.getUsedFilters().keys);
    auto* chips = demoTab.tab.getActiveFiltersBar()->getActiveTagsSection()->getTagsView();
    EXPECT_EQ (chips->getTags(), (juce::Array<std::shared_ptr<VTMediaLibTag>> { picked }));
    renderScreens (demoTab.window, "library-panel-tag-picked");

    // The pack grid: the packs' tags and keys alone.
    demoTab.header().getGridViewButton().setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (demoTab.settled());
    ASSERT_TRUE (panel.getGridView().isVisible());
    EXPECT_TRUE (runMessageLoopUntil (offersOnlyWhatIsUsed, 5000));
    {
        auto source = panel.getGridView().getProxy()->m_packModel;
        ASSERT_NE (source, nullptr);
        const juce::ScopedLock sl (source->getLock());
        EXPECT_EQ (panel.getUsedFilters().tags, source->usedTags);
    }
    filters->removeListener (&keysListener);
}

TEST_F (VantrelleMediaLibPanelTest, DemoSpinnerShowsWhileTheListsLoad)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    auto& topBar = demoTab.topBar;

    // The managers' start-up requests end first, so that the slow answers below go to the two lists.
    ASSERT_TRUE (runMessageLoopUntil (
        []
        {
            auto* packs = SoundPacksManager::getInstanceWithoutCreating();
            if (packs == nullptr)
                return true;
            const juce::ScopedLock sl (packs->m_runningTasks.getLock());
            return packs->m_runningTasks.isEmpty();
        },
        15000 * vt::test::sanitizerSlowdown));
    ASSERT_TRUE (demoTab.settled());

    // The service answers the lists slowly (slower where a sanitizer slows the message thread's drawing down):
    // the top bar shows the spinner in the logo's place until both lists are in.
    demo.service().injectFault (delayRule ("/api/v3/sounds/content/*", 700 * vt::test::sanitizerSlowdown, 2));
    demoTab.header().getListViewButton().setToggleState (true, juce::sendNotification);
    demoTab.panel().showCategory ("Factory");
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return topBar.getSpinner()->isVisible() && !topBar.getLogoButton()->isVisible(); }, 5000));
    auto& header = demoTab.header();
    if (header.getTitleLabel().isVisible())
    {
        EXPECT_TRUE (header.getSpinner().isVisible());
    }
    ASSERT_TRUE (demoTab.settled());
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return !topBar.getSpinner()->isVisible() && topBar.getLogoButton()->isVisible(); }, 5000));
    EXPECT_FALSE (header.getSpinner().isVisible());
    demo.service().clearFaults();
}

TEST_F (VantrelleMediaLibPanelTest, DemoConnectivityChangeReloadsBothLists)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Factory"));
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    auto& sounds = *demoTab.panel().getListProxy();

    const auto listRequests = [&]
    {
        juce::StringArray paths;
        for (const auto& request : demo.service().recentRequests())
            if (request["path"].toString().contains ("/sounds/content/"))
                paths.add (request["path"].toString());
        return paths;
    };

    // Offline: the lists answer from this computer, without asking the service.
    demo.service().forgetRequests();
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
    manager->onlineStateChanged (false);
    ASSERT_TRUE (demoTab.settled());
    EXPECT_TRUE (listRequests().isEmpty()) << listRequests().joinIntoString (" ");
    EXPECT_FALSE (sounds.isLoading());

    // Online again: the current page of the sounds and of the packs is asked for once more.
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    manager->onlineStateChanged (true);
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            const auto paths = listRequests();
            bool packs = false, others = false;
            for (const auto& path : paths)
                (path.contains ("pack") ? packs : others) = true;
            return packs && others;
        },
        10000))
        << listRequests().joinIntoString (" ");
    ASSERT_TRUE (demoTab.settled());
    EXPECT_GT (sounds.size(), 0);
}

TEST_F (VantrelleMediaLibPanelTest, DemoATabMadeOfflineListsTheWholeSavedLibraryOnceTheServiceIsReached)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;

    // Saved as a tab made online lists it: the user's folders, sounds and collections.
    int wholeSounds = 0, wholePacks = 0;
    {
        DemoTab online (settings.get());
        ASSERT_TRUE (online.showList ("Saved"));
        wholeSounds = online.panel().getListProxy()->size();
        wholePacks = online.panel().getGridView().getProxy()->size();
    }
    ASSERT_GT (wholeSounds, 0);
    ASSERT_GT (wholePacks, 0);

    // The next start: "Name" stored, and the sign-in found the service away, so the tab is made offline.
    settings->setValue ("SortingOptions", "<Sorting><SelectedId>1</SelectedId></Sorting>");
    settings->save();
    auto* checker = OnlineChecker::getInstance();
    checker->setOnlineWithoutNotifying (false);
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& sounds = *demoTab.panel().getListProxy();
    auto& packs = *demoTab.panel().getGridView().getProxy();
    EXPECT_LT (sounds.size(), wholeSounds) << "offline: only what is on this computer";
    EXPECT_TRUE (storedSetting ("SortingOptions").contains ("<SelectedId>1</SelectedId>")) << storedSetting ("SortingOptions");
    EXPECT_FALSE (storedSetting ("SortingOptions").contains ("<SelectedId>4</SelectedId>"))
        << "Local only was forced by the connectivity, not chosen";

    // The service is reached, told to every listener as the checker tells it: the whole library again.
    checker->setOnlineWithoutNotifying (true);
    checker->postCurrentState();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sounds.size() == wholeSounds && packs.size() == wholePacks; },
                                      15000 * sanitizerSlowdown))
        << sounds.size() << " of " << wholeSounds << " sounds, " << packs.size() << " of " << wholePacks << " collections";
    ASSERT_TRUE (demoTab.settled());
    EXPECT_EQ (sounds.size(), wholeSounds);
    EXPECT_EQ (packs.size(), wholePacks);
    EXPECT_TRUE (sounds.m_filterModel == nullptr || (sounds.m_filterModel->options & 4) == 0) << "no local-only filter";
    EXPECT_FALSE (demoTab.header().getLocalButton().getToggleState());
    EXPECT_FALSE (storedSetting ("SortingOptions").contains ("<SelectedId>4</SelectedId>"));
}

namespace
{
/** One notch of the real wheel over a point of a component on the desktop. */
void wheelOver (juce::Component& component, juce::Point<int> at, float deltaY)
{
    auto* top = component.getTopLevelComponent();
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    top->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                      top->getLocalPoint (&component, at).toFloat(), juce::Time::currentTimeMillis(), details);
    runMessageLoopFor (10);
}
} // namespace

TEST_F (VantrelleMediaLibPanelTest, DemoSavedScrolledToItsEndShowsItsLastRowWhenItsCollectionsCameLate)
{
    SignedInDemo demo ("full");
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Factory"));
    auto& panel = demoTab.panel();
    auto& sounds = *panel.getListProxy();
    auto& packs = *panel.getGridView().getProxy();
    auto& page = panel.getSoundPageViewport();
    auto& list = panel.getSoundList();
    auto& listViewport = *list.getViewport();
    const auto state = [&]
    {
        auto* rows = listViewport.getViewedComponent();
        return "page at " + juce::String (page.getViewPositionY()) + " of " + juce::String (panel.getSoundPageView().getHeight())
            + " in " + juce::String (page.getHeight()) + (page.isListScrolling() ? ", the list scrolls" : ", the page scrolls")
            + ", list at " + juce::String (listViewport.getViewPositionY()) + " of "
            + juce::String (rows != nullptr ? rows->getHeight() : -1) + ", " + juce::String (sounds.size()) + " rows, "
            + juce::String (packs.size()) + " collections";
    };
    const auto over = page.getLocalBounds().getCentre();

    // After a sign-in the user's collections may answer after the sounds: the user has scrolled into the sounds
    // when the collections' row comes in above them.
    const int lateMs = 5000 * sanitizerSlowdown;
    demo.service().injectFault (delayRule ("/api/v3/sounds/content/collections", lateMs, 1));
    panel.showCategory ("Saved");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sounds.size() > 20 && !sounds.isLoading(); }, lateMs / 2)) << state();
    for (int i = 0; i < 40 && !(page.isListScrolling() && listViewport.getViewPositionY() > 100); ++i)
        wheelOver (page, over, -0.5f);
    ASSERT_TRUE (page.isListScrolling() && packs.size() == 0) << state();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packs.size() > 0 && !packs.isLoading(); }, 3 * lateMs)) << state();
    demo.service().clearFaults();
    ASSERT_TRUE (demoTab.settled());

    // Scrolled as far as the wheel goes, the last row shows whole.
    for (int i = 0, still = 0; i < 600 && still < 3; ++i)
    {
        const auto before = std::make_pair (page.getViewPositionY(), listViewport.getViewPositionY());
        wheelOver (page, over, -0.5f);
        still = before == std::make_pair (page.getViewPositionY(), listViewport.getViewPositionY()) ? still + 1 : 0;
    }
    auto* row = list.getComponentForRowNumber (sounds.size() - 1);
    ASSERT_NE (row, nullptr) << state();
    EXPECT_TRUE (page.getScreenBounds().contains (row->getScreenBounds()))
        << state() << "; the last row at " << row->getScreenBounds().toString() << " in " << page.getScreenBounds().toString();
}

TEST_F (VantrelleMediaLibPanelTest, DemoFilesDroppedOnTheListGoToTheCategorysMainFolder)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    DemoTab demoTab (settings.get());
    auto& panel = demoTab.panel();
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    auto user = VTUser::getSignedInUser();
    ASSERT_NE (user, nullptr);
    const auto permissions = user->permissions.load();
    ASSERT_NE (permissions, 2);

    struct Case
    {
        const char* category;
        int permissions;
        const char* folder;
    } cases[] = {
        { "Factory", permissions, "User" }, { "Factory", 2, "Factory" }, { "Sources", permissions, "SoundSources" },
        { "Sources", 2, "SoundSources" },   { "Saved", 2, "User" },      { "Liked", permissions, "User" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + " " + juce::String (c.permissions));
        user->permissions = c.permissions;
        panel.showCategory (c.category);
        ASSERT_NE (panel.getSoundList().m_folder, nullptr);
        EXPECT_EQ (panel.getSoundList().m_folder, manager->getMainFolderItem (c.folder));
        EXPECT_EQ (demoTab.tab.getDropTargetFolder(), panel.getSoundList().m_folder);
    }
    user->permissions = permissions;

    // A real drop on the demo user's Factory list, beside the rows: into "User".
    ASSERT_TRUE (demoTab.showList ("Factory"));
    auto& list = panel.getSoundList();
    MediaLibHelper::makeImportFilesDialog
        = [] (VTMediaLibFile*, std::shared_ptr<PostImportTask>) -> IVTDialog* { return nullptr; };
    const auto drops = makeTempFolder ("drops");
    const auto pad = drops.getChildFile ("pad-dropped.aif");
    ASSERT_TRUE (pad.replaceWithText ("audio"));
    ASSERT_TRUE (list.isInterestedInFileDrag ({ pad.getFullPathName() }));
    list.filesDropped ({ pad.getFullPathName() }, -1, 10);
    const auto dropped = [&]() -> VTMediaLibFile*
    {
        const juce::ScopedLock sl (manager->m_userFolder->m_contentLock);
        for (auto* item : manager->m_userFolder->m_content)
            if (item->m_fileName == "pad-dropped.aif")
                return item;
        return nullptr;
    };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dropped() != nullptr; }, 15000));
    // Without the import dialog the upload follows the import at once (the uploaded item leaves the local
    // content); the test ends only after it, so that nothing of it reaches the next test.
    auto* item = dropped();
    ASSERT_NE (item, nullptr);
    const auto uploaded = [&]
    {
        const juce::ScopedLock lock (manager->m_alerts.getLock());
        return manager->m_pullTasks.isEmpty() && !item->m_local;
    };
    EXPECT_TRUE (runMessageLoopUntil (uploaded, 30000));
    EXPECT_EQ (item->m_hash, LibraryFiles::sha256Of (pad));
    EXPECT_EQ (manager->m_alerts.getOpenAlertWindow(), nullptr);
    MediaLibHelper::makeImportFilesDialog = nullptr;
}

TEST_F (VantrelleMediaLibPanelTest, DemoOpenedPackFadesInWithTheTopBar)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    auto& panel = demoTab.panel();
    demoTab.header().getGridViewButton().setToggleState (true, juce::sendNotification);
    panel.showCategory ("Factory");
    ASSERT_TRUE (demoTab.settled());
    auto& packs = *panel.getGridView().getProxy();
    ASSERT_GT (packs.size(), 0);
    auto pack = packs.getDataPointer (0);
    auto& page = panel.getSoundPackView();

    // With the top bar: both start transparent and are opaque a moment later, the page shown throughout.
    panel.setTopBar (&demoTab.topBar);
    panel.openSoundPack (pack);
    EXPECT_TRUE (page.isVisible());
    EXPECT_FALSE (panel.getGridView().isVisible());
    EXPECT_LT (page.getAlpha(), 1.0f);
    EXPECT_LT (demoTab.topBar.getAlpha(), 1.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return page.getAlpha() == 1.0f && demoTab.topBar.getAlpha() == 1.0f; }, 3000));
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&page));
    runMessageLoopFor (500);
    renderScreens (demoTab.window, "library-panel-opened-pack");

    // A folder fades in the same way.
    auto* folder = MediaLibManager::getInstanceWithoutCreating()->getMainFolderItem ("User");
    panel.openSoundFolder (folder);
    EXPECT_TRUE (page.isVisible());
    EXPECT_LT (page.getAlpha(), 1.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return page.getAlpha() == 1.0f && demoTab.topBar.getAlpha() == 1.0f; }, 3000));

    // Without a top bar the page shows at once.
    panel.showCategory ("Factory");
    panel.setTopBar (nullptr);
    panel.openSoundPack (pack);
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getAlpha(), 1.0f);
    panel.setTopBar (&demoTab.topBar);
}

namespace
{
/** A short WAV recording of its own pitch, so that the service holds no file like it yet. */
bool writeTake (const juce::File& file, float pitch)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), 22050.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> tone (1, 2205);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.3f * std::sin (pitch * (float)i));
    return writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
}
} // namespace

TEST_F (VantrelleMediaLibPanelTest, DemoFolderDroppedOnTheSavedListBringsTheImportDialogAndUploadsByTheSettingOrWhenAsked)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    const auto userId = VTUser::getSignedInUser()->id.load();

    // The samples tab under a dialog host, as in the main window; the import dialog is the application's own.
    VTDialogHost host;
    host.setSize (1200, 760);
    VTMainTopBar topBar;
    VTSamplesTab tab (settings.get(), false);
    host.addAndMakeVisible (tab);
    tab.setBounds (host.getLocalBounds());
    tab.setTopBar (&topBar);
    tab.setView (VTSamplesTab::LibraryView);
    DesktopHost onDesktop (host);
    MediaLibHelper::makeImportFilesDialog = [] (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        auto* dialog = new VTImportFilesDialog();
        dialog->getContent().setInfo (folder, std::move (task));
        return dialog;
    };
    // The manager's alerts are collected, not shown: no window is made, so none is left modal off the screen.
    juce::StringArray alerts;
    manager->m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String& text) -> std::unique_ptr<juce::Component>
        {
            alerts.add (title + ": " + text);
            return nullptr;
        });

    tab.getHeaderBar()->getListViewButton().setToggleState (true, juce::sendNotification);
    auto& panel = *tab.getLibraryPanel();
    panel.showCategory ("Saved");
    auto& proxy = *panel.getListProxy();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !proxy.isLoading() && proxy.size() > 0; }, 15000));
    runMessageLoopFor (300);
    auto& list = panel.getSoundList();
    ASSERT_EQ (list.m_folder, manager->m_userFolder);

    int folderRow = -1;
    for (int r = 0; r < juce::jmin (proxy.size(), 10) && folderRow < 0; ++r)
        if (auto* item = proxy.getDataPointer (r); item != nullptr && item->m_isFolder && item->m_owner == userId)
            folderRow = r;
    ASSERT_GE (folderRow, 0) << "the demo user's folder on screen";
    auto* savedFolder = proxy.getDataPointer (folderRow);

    const auto findDialog = [&]() -> VTImportFilesDialog*
    {
        std::function<VTImportFilesDialog*(juce::Component&)> search = [&] (juce::Component& c) -> VTImportFilesDialog*
        {
            if (auto* dialog = dynamic_cast<VTImportFilesDialog*> (&c))
                return dialog;
            for (auto* child : c.getChildren())
                if (auto* dialog = search (*child))
                    return dialog;
            return nullptr;
        };
        return search (host);
    };
    const auto holds = [] (VTMediaLibFile* folder, const juce::String& name)
    {
        const juce::ScopedLock sl (folder->m_contentLock);
        for (auto* item : folder->m_content)
            if (item->m_fileName == name)
                return true;
        return false;
    };

    const auto transfersEnded = [&]
    {
        const juce::ScopedLock lock (manager->m_alerts.getLock());
        return manager->m_pullTasks.isEmpty();
    };
    const auto uploadStore = demo.service().dataFolder().getChildFile ("uploads");

    const auto puts = [&]
    {
        int n = 0;
        for (const auto& request : demo.service().recentRequests())
            n += request["method"].toString() == "PUT" && request["path"].toString().startsWith ("/files/upload/") ? 1 : 0;
        return n;
    };

    // The import's own upload follows the "Files uploads" setting; "Upload those files" sends what it has not.
    struct Case
    {
        const char* where;
        bool onFolderRow, setting, upload;
    } cases[] = { { "beside the rows, uploads off", false, false, false },
                  { "on a folder row, uploads off", true, false, false },
                  { "beside the rows, uploads off, asked", false, false, true },
                  { "on a folder row, uploads off, asked", true, false, true },
                  { "on a folder row, uploads on", true, true, false },
                  { "beside the rows, uploads on and asked", false, true, true } };
    int caseNumber = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        alerts.clear();
        ++caseNumber;
        manager->getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, c.setting);
        demo.service().forgetRequests();
        // A folder of two short recordings from outside the library, as a file manager hands it over; every
        // recording of the test sounds different, so that the service has none of them yet.
        const auto takes = makeTempFolder ("outside").getChildFile ("Takes " + juce::String (caseNumber));
        ASSERT_TRUE (takes.createDirectory());
        juce::Array<juce::File> recordings;
        for (const auto* name : { "Take 1.wav", "Take 2.wav" })
        {
            recordings.add (takes.getChildFile (name));
            ASSERT_TRUE (writeTake (recordings.getLast(), 0.02f * (float)(2 * caseNumber + recordings.size())));
        }
        const juce::StringArray dropped { takes.getFullPathName() };
        // The folder's row as it is now: the folders dropped before are listed above it.
        const auto rowY = list.getViewport()->getY() - list.getViewport()->getViewPositionY()
            + proxy.getIndexOf (savedFolder) * list.getRowHeight() + list.getRowHeight() / 2;
        const auto spot = c.onFolderRow ? juce::Point<int> (list.getWidth() / 2, rowY) : juce::Point<int> (-1, 10);
        auto* into = c.onFolderRow ? savedFolder : manager->m_userFolder;

        ASSERT_TRUE (list.isInterestedInFileDrag (dropped));
        list.fileDragEnter (dropped, spot.x, spot.y);
        list.filesDropped (dropped, spot.x, spot.y);

        // The import dialog comes and reports the import; the files land where they were dropped.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return findDialog() != nullptr; }, 5000));
        // (An uploaded item leaves its folder's local content: the folder lists it from the service from then on.)
        const auto madeItem = [&] (const juce::String& name, VTMediaLibFile* parent = nullptr) -> VTMediaLibFile*
        {
            const juce::ScopedReadLock rl (manager->m_filesById.getLock());
            for (const auto& entry : manager->m_filesById.getMap())
                if (entry.second != nullptr && entry.second->m_fileName == name
                    && (parent == nullptr || entry.second->getParent() == parent))
                    return entry.second;
            return nullptr;
        };
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return holds (into, takes.getFileName()) || madeItem (takes.getFileName()) != nullptr; }, 15000));
        const auto completed = [&]
        {
            auto* dialog = findDialog();
            return dialog != nullptr && dialog->getContent().getStatusLabel().getText().contains ("completed");
        };
        EXPECT_TRUE (runMessageLoopUntil (completed, 15000));
        // Before the user answers, the import has uploaded by the setting alone, and nothing failed.
        runMessageLoopFor (1500);
        EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
        EXPECT_EQ (puts(), c.setting ? 2 : 0);

        auto* folderItem = madeItem (takes.getFileName());
        ASSERT_NE (folderItem, nullptr);
        EXPECT_EQ (folderItem->getParent(), into);
        juce::Array<VTMediaLibFile*> takeItems;
        for (const auto& recording : recordings)
            if (auto* item = madeItem (recording.getFileName(), folderItem))
                takeItems.add (item);
        ASSERT_EQ (takeItems.size(), recordings.size());

        // The user answers, with or without "Upload those files"; the dialog goes.
        auto* dialog = findDialog();
        ASSERT_NE (dialog, nullptr) << "the import dialog stays until answered";
        auto& content = dialog->getContent();
        if (c.upload)
        {
            content.getUploadSwitch().triggerClick();
            ASSERT_TRUE (runMessageLoopUntil ([&] { return content.getUploadSwitch().getToggleState(); }, 5000));
        }
        content.getSubmitButton().triggerClick();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return findDialog() == nullptr; }, 5000));

        if (c.upload || c.setting)
        {
            // The folder and both recordings reach the service, which holds each file under its SHA-256; the
            // items become the service's, with its ids and fingerprints.
            const auto uploaded = [&]
            {
                if (folderItem->m_local || !transfersEnded())
                    return false;
                for (auto* item : takeItems)
                    if (item->m_local)
                        return false;
                return true;
            };
            EXPECT_TRUE (runMessageLoopUntil (uploaded, 30000)) << alerts.joinIntoString ("\n");
            EXPECT_GT (folderItem->getLookupId(), 0);
            for (const auto& recording : recordings)
            {
                const auto digest = LibraryFiles::sha256Of (recording);
                const auto stored = uploadStore.getChildFile (digest);
                EXPECT_TRUE (stored.existsAsFile()) << recording.getFileName() << " " << digest;
                EXPECT_TRUE (stored.hasIdenticalContentTo (recording)) << recording.getFileName();
                EXPECT_TRUE (std::any_of (takeItems.begin(), takeItems.end(),
                                          [&] (VTMediaLibFile* item)
                                          { return item->m_hash == digest && item->getLookupId() > 0; }))
                    << recording.getFileName();
            }
            // The files stay where the user keeps them.
            for (const auto& recording : recordings)
                EXPECT_TRUE (recording.existsAsFile());
        }
        else
        {
            // Uploads off and answered without upload: still nothing is uploaded.
            runMessageLoopFor (1000);
            EXPECT_TRUE ((bool)folderItem->m_local);
            for (auto* item : takeItems)
                EXPECT_TRUE ((bool)item->m_local);
        }
        EXPECT_TRUE (runMessageLoopUntil (transfersEnded, 30000));
        runMessageLoopFor (300);
        EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
        EXPECT_EQ (puts(), c.setting || c.upload ? 2 : 0) << "each file sent once";
    }
    manager->getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true);
    manager->m_alerts.setWindowFactory (GroupedAlerts::makeAlertWindow);
    MediaLibHelper::makeImportFilesDialog = nullptr;
}

TEST_F (VantrelleMediaLibPanelTest, DemoSavedListFollowsWhatArrivesAtOrLeavesItsTopLevel)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();

    // The user says "Yes" to each deletion; a drop brings no dialog, so the import's own upload follows it
    // (uploads on); alerts are collected, not shown.
    const auto confirm = MediaLibHelper::confirm;
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
    MediaLibHelper::makeImportFilesDialog
        = [] (VTMediaLibFile*, std::shared_ptr<PostImportTask>) -> IVTDialog* { return nullptr; };
    juce::StringArray alerts;
    manager->m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String& text) -> std::unique_ptr<juce::Component>
        {
            alerts.add (title + ": " + text);
            return nullptr;
        });
    manager->m_alerts.setNotifier ([] (const juce::String&, const juce::String&) {});
    manager->getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true);

    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& panel = demoTab.panel();
    auto& saved = *panel.getListProxy();
    auto& list = panel.getSoundList();
    // What the list shows: the items of its rows. After a change its rows name the library's rows again, each
    // once (nothing filters the list, so it shows every row). Until the list has followed a row that left the
    // library's list on a task's thread, its rows still name the rows as they were: as many rows, but one of
    // them past the end (no item) and another item shown twice or not at all.
    const auto shown = [&]
    {
        std::vector<VTMediaLibFile*> items;
        for (int row = 0; row < saved.size(); ++row)
            items.push_back (saved.getDataPointer (row));
        return items;
    };
    const auto listed = [&] (VTMediaLibFile* item)
    {
        const auto items = shown();
        return std::find (items.begin(), items.end(), item) != items.end();
    };
    const auto inStep = [&]
    {
        auto source = saved.m_mediaModel;
        if (source == nullptr)
            return false;
        // Both read at one moment: the library's list changes on tasks' threads under its lock.
        const juce::ScopedLock sl (source->getLock());
        auto items = shown();
        std::vector<VTMediaLibFile*> held;
        for (int row = 0; row < source->size(); ++row)
            held.push_back (source->getDataPointer (row));
        std::sort (items.begin(), items.end());
        std::sort (held.begin(), held.end());
        return items == held && std::unique (held.begin(), held.end()) == held.end();
    };

    // The demo user's own sounds and folders at the top level, as the service lists them.
    juce::Array<VTMediaLibFile*> sounds, folders;
    for (int row = 0; row < saved.size(); ++row)
        if (auto* item = saved.getDataPointer (row); item != nullptr && item->m_owner == userId && item->m_id > 0
            && !item->m_local && item->getParent() == manager->m_userFolder)
            (item->m_isFolder ? folders : sounds).add (item);
    ASSERT_GE (sounds.size(), 3);
    ASSERT_GE (folders.size(), 2);

    // A press on the start of the sound's title, a drag onto the folder's row and a release there, through the
    // window, with the page scrolled to the list and the list to the two rows.
    const auto dragOnto = [&] (VTMediaLibFile* sound, VTMediaLibFile* folder)
    {
        auto& page = panel.getSoundPageViewport();
        page.setViewPosition (0, page.getViewedComponent()->getHeight() - page.getHeight());
        const auto from = saved.getIndexOf (sound), to = saved.getIndexOf (folder);
        auto* viewport = list.getViewport();
        const auto h = list.getRowHeight();
        viewport->setViewPosition (0, juce::jmax (0, (juce::jmin (from, to) - 1) * h));
        runMessageLoopFor (100);
        const auto spot = [&] (int row, bool onTitle)
        {
            auto* component = dynamic_cast<VTMediaItemComponent*> (list.getComponentForRowNumber (row));
            const auto titleRight = component != nullptr ? component->getTitleRightX() : 200;
            const juce::Point<int> inList (onTitle ? titleRight - 30 : titleRight + 40,
                                           viewport->getY() - viewport->getViewPositionY() + row * h + h / 2);
            return demoTab.window.getLocalPoint (&list, inList);
        };
        const auto start = spot (from, true), target = spot (to, false);
        const auto shown = demoTab.window.getLocalBounds().reduced (0, 10);
        if (from < 0 || to < 0 || !shown.contains (start) || !shown.contains (target))
            return false;
        const auto step = juce::Point<int> (0, to > from ? 7 : -7);
        demoTab.host->press (start);
        demoTab.host->mouseAt (start + step, juce::ModifierKeys::leftButtonModifier);
        demoTab.host->mouseAt (target, juce::ModifierKeys::leftButtonModifier);
        demoTab.host->release (target);
        demoTab.host->moveOutside();
        return true;
    };

    const auto outside = makeTempFolder ("outside");
    int takes = 0;
    // A folder of two recordings from outside the library, dropped beside the list's rows; its item once made.
    const auto dropFolder = [&] (const juce::String& name) -> VTMediaLibFile*
    {
        const auto folder = outside.getChildFile (name);
        if (!folder.createDirectory())
            return nullptr;
        for (const auto* take : { "Take 1.wav", "Take 2.wav" })
            if (!writeTake (folder.getChildFile (take), 0.02f * (float)++takes))
                return nullptr;
        list.filesDropped ({ folder.getFullPathName() }, -1, 10);
        // (Once uploaded it leaves the folder's local content: it is looked for among all items.)
        VTMediaLibFile* made = nullptr;
        runMessageLoopUntil (
            [&]
            {
                const juce::ScopedReadLock rl (manager->m_filesById.getLock());
                for (const auto& entry : manager->m_filesById.getMap())
                    if (entry.second != nullptr && entry.second->m_fileName == name
                        && entry.second->getParent() == manager->m_userFolder)
                        made = entry.second;
                return made != nullptr;
            },
            15000 * sanitizerSlowdown);
        return made;
    };
    const auto transfersEnded = [&]
    {
        const juce::ScopedLock lock (manager->m_alerts.getLock());
        return manager->m_pullTasks.isEmpty();
    };

    // What is on this computer only, for the cases without the service: a folder and three recordings at the top.
    VTMediaLibFile* shelf = nullptr;
    juce::Array<VTMediaLibFile*> loose;
    const auto makeLocalItems = [&]
    {
        const auto shelfFolder = outside.getChildFile ("Shelf");
        if (!shelfFolder.createDirectory() || !writeTake (shelfFolder.getChildFile ("Shelved.wav"), 0.5f))
            return false;
        juce::Array<juce::File> files { shelfFolder };
        for (const auto* name : { "Loose A.wav", "Loose B.wav", "Loose C.wav" })
        {
            files.add (outside.getChildFile (name));
            if (!writeTake (files.getLast(), 0.02f * (float)++takes))
                return false;
        }
        manager->addFilesAsync (files, manager->m_userFolder, {}, nullptr, nullptr);
        return runMessageLoopUntil (
            [&]
            {
                shelf = nullptr;
                loose.clear();
                const juce::ScopedLock sl (manager->m_userFolder->m_contentLock);
                for (auto* item : manager->m_userFolder->m_content)
                    if (item->m_fileName == "Shelf")
                        shelf = item;
                    else if (item->m_fileName.startsWith ("Loose "))
                        loose.add (item);
                return shelf != nullptr && loose.size() == 3;
            },
            15000 * sanitizerSlowdown);
    };

    enum class Action
    {
        moveByMenu,
        dragOntoFolder,
        deleteSound,
        deleteFolder,
        dropFolder
    };
    struct Case
    {
        const char* what;
        bool online;
        Action action;
    };
    const Case cases[] = {
        { "a sound's menu, Move to, a folder", true, Action::moveByMenu },
        { "a sound dragged onto a folder's row", true, Action::dragOntoFolder },
        { "a sound's menu, Delete, Yes", true, Action::deleteSound },
        { "a folder's menu, Delete, Yes", true, Action::deleteFolder },
        { "a folder of recordings dropped on the list, uploads on", true, Action::dropFolder },
        { "offline: a folder of recordings dropped on the list", false, Action::dropFolder },
        { "offline: a sound's menu, Move to, a folder", false, Action::moveByMenu },
        { "offline: a sound dragged onto a folder's row", false, Action::dragOntoFolder },
        { "offline: a sound's menu, Delete, Yes", false, Action::deleteSound },
        { "offline: a folder's menu, Delete, Yes", false, Action::deleteFolder },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (!c.online && OnlineChecker::getInstance()->isOnline())
        {
            // The service goes away; what is on this computer only is listed as the tab is opened again.
            OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
            manager->onlineStateChanged (false);
            ASSERT_TRUE (makeLocalItems());
            ASSERT_TRUE (demoTab.showList ("Saved"));
            const auto localItemsListed = [&]
            {
                return inStep() && listed (shelf)
                    && std::all_of (loose.begin(), loose.end(), [&] (VTMediaLibFile* item) { return listed (item); });
            };
            ASSERT_TRUE (runMessageLoopUntil (localItemsListed, 15000 * sanitizerSlowdown));
            sounds = loose;
            folders = { shelf };
        }

        // Each case acts on an item of its own, as it is shown in the list.
        VTMediaLibFile* subject = nullptr;
        VTMediaLibFile* into = nullptr;
        bool staysListed = false;
        switch (c.action)
        {
        case Action::moveByMenu:
        case Action::dragOntoFolder:
            subject = sounds.removeAndReturn (0);
            into = folders.getFirst();
            ASSERT_TRUE (listed (subject));
            if (c.action == Action::moveByMenu)
                list.performMenuChoice ({ subject }, (int)into->getLookupId(), VTMediaFileContextMenu::folderGroup);
            else
                ASSERT_TRUE (dragOnto (subject, into)) << "both rows on screen";
            EXPECT_TRUE (runMessageLoopUntil ([&] { return subject->getParent() == into; }, 15000 * sanitizerSlowdown))
                << "moved";
            break;
        case Action::deleteSound:
        case Action::deleteFolder:
            subject = c.action == Action::deleteSound ? sounds.removeAndReturn (0) : folders.getLast();
            ASSERT_TRUE (listed (subject));
            list.performMenuChoice ({ subject }, VTMediaFileContextMenu::deleteId, 0);
            break;
        case Action::dropFolder:
            subject = dropFolder (c.online ? "Dropped Takes" : "Offline Takes");
            ASSERT_NE (subject, nullptr);
            staysListed = true;
            break;
        }

        // The list follows without being loaded again (no leaving the tab).
        EXPECT_TRUE (runMessageLoopUntil ([&] { return listed (subject) == staysListed && inStep(); }, 15000 * sanitizerSlowdown))
            << subject->m_title << (staysListed ? " is not listed" : " is still listed");
        if (c.action == Action::dropFolder && c.online)
        {
            // Once uploaded it is the service's folder, and its row stays.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return !subject->m_local && transfersEnded(); }, 30000 * sanitizerSlowdown));
            runMessageLoopFor (300);
            EXPECT_TRUE (listed (subject) && inStep());
        }
        EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
    }

    MediaLibHelper::confirm = confirm;
    MediaLibHelper::makeImportFilesDialog = nullptr;
}

TEST_F (VantrelleMediaLibPanelTest, DemoEveryRowOfSavedShowsInThePlaceItsSortGivesItAtOnce)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();

    // A drop brings no dialog, so the import's own upload follows the setting; alerts are collected, not shown.
    MediaLibHelper::makeImportFilesDialog
        = [] (VTMediaLibFile*, std::shared_ptr<PostImportTask>) -> IVTDialog* { return nullptr; };
    juce::StringArray alerts;
    manager->m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String& text) -> std::unique_ptr<juce::Component>
        {
            alerts.add (title + ": " + text);
            return nullptr;
        });
    manager->m_alerts.setNotifier ([] (const juce::String&, const juce::String&) {});

    // The ids of the sort box's entries.
    enum class Sort
    {
        name = 1,
        recent = 2
    };
    enum class Action
    {
        newFolder,
        dropFolder,
        dropFolderKeptLocal,
        renameFolder,
        moveFolderBack,
        none
    };
    struct Case
    {
        const char* what;
        bool online;
        Sort sort;
        Action action;
        const char* title;
    };
    // Titles that sort before or after the service's folders, so that a row left where it arrived shows.
    const Case cases[] = {
        { "Name: a folder made with Create new, New folder", true, Sort::name, Action::newFolder, "Middle Made" },
        { "Recent: a folder made with Create new, New folder", true, Sort::recent, Action::newFolder, "Zz Newest Made" },
        { "Name: a folder dropped on the list, uploaded", true, Sort::name, Action::dropFolder, "Middle Dropped" },
        { "Name: a folder dropped on the list, on this computer only", true, Sort::name, Action::dropFolderKeptLocal,
          "Zz Local Takes" },
        { "Name: a folder of the service renamed", true, Sort::name, Action::renameFolder, "Aaa Renamed" },
        { "Recent: a folder of the service moved into another and back to the top", true, Sort::recent, Action::moveFolderBack,
          "" },
        { "offline, Recent: the list as the tab opens", false, Sort::recent, Action::none, "" },
        { "offline, Recent: a folder dropped on the list", false, Sort::recent, Action::dropFolder, "Offline Takes" },
    };

    const auto outside = makeTempFolder ("outside");
    int takes = 0;
    const auto writeFolder = [&] (const juce::String& name)
    {
        const auto folder = outside.getChildFile (name);
        if (!folder.createDirectory())
            return juce::File();
        for (const auto* take : { "Take 1.wav", "Take 2.wav" })
            if (!writeTake (folder.getChildFile (take), 0.02f * (float)++takes))
                return juce::File();
        return folder;
    };
    const auto topLevelNamed = [&] (const juce::String& name) -> VTMediaLibFile*
    {
        const juce::ScopedReadLock rl (manager->m_filesById.getLock());
        for (const auto& entry : manager->m_filesById.getMap())
            if (entry.second != nullptr && (entry.second->m_fileName == name || entry.second->m_title == name)
                && entry.second->getParent() == manager->m_userFolder)
                return entry.second;
        return nullptr;
    };
    const auto transfersEnded = [&]
    {
        const juce::ScopedLock lock (manager->m_alerts.getLock());
        return manager->m_pullTasks.isEmpty();
    };

    std::unique_ptr<DemoTab> demoTab;
    VTMediaLibFile* madeOffline = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (!c.online && OnlineChecker::getInstance()->isOnline())
        {
            // The service goes away with a folder and a recording made on this computer only.
            demoTab.reset();
            OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
            manager->onlineStateChanged (false);
            const auto shelf = writeFolder ("Shelf");
            const auto loose = outside.getChildFile ("Loose.wav");
            ASSERT_TRUE (shelf.isDirectory() && writeTake (loose, 0.7f));
            manager->addFilesAsync ({ shelf, loose }, manager->m_userFolder, {}, nullptr, nullptr);
            ASSERT_TRUE (runMessageLoopUntil (
                [&]
                {
                    bool recording = false;
                    {
                        const juce::ScopedLock sl (manager->m_userFolder->m_contentLock);
                        for (auto* item : manager->m_userFolder->m_content)
                            recording = recording || item->m_fileName.startsWith ("Loose");
                    }
                    return recording && (madeOffline = topLevelNamed ("Shelf")) != nullptr;
                },
                15000 * sanitizerSlowdown));
        }

        // The tab opened with the case's sort, as stored by an earlier run.
        demoTab.reset();
        settings->setValue ("SortingOptions", "<Sorting><SelectedId>" + juce::String ((int)c.sort) + "</SelectedId></Sorting>");
        settings->save();
        demoTab = std::make_unique<DemoTab> (settings.get());
        ASSERT_TRUE (demoTab->showList ("Saved"));
        auto& panel = demoTab->panel();
        auto& saved = *panel.getListProxy();
        ASSERT_EQ (saved.m_sortBy, c.sort == Sort::name ? 0 : 2);
        const auto sorter = c.sort == Sort::name ? &VTMediaLibFile::SorterByName::compareElements
                                                 : &VTMediaLibFile::SorterByLastUpdated::compareElements;

        const auto shown = [&]
        {
            std::vector<VTMediaLibFile*> items;
            for (int row = 0; row < saved.size(); ++row)
                items.push_back (saved.getDataPointer (row));
            return items;
        };
        const auto misplaced = [&] { return firstMisplaced (shown(), sorter); };
        const auto listedOnce = [&] (VTMediaLibFile* item)
        {
            const auto items = shown();
            return std::count (items.begin(), items.end(), item) == 1;
        };
        EXPECT_EQ (misplaced(), "") << "as the tab opens";

        VTMediaLibFile* subject = nullptr;
        VTCreateFolderDialogContent form;
        switch (c.action)
        {
        case Action::newFolder:
            form.setInfo (nullptr, manager->m_userFolder, nullptr, nullptr);
            form.getTitleEditor().setText (c.title, true);
            form.getCreateButton().triggerClick();
            ASSERT_TRUE (
                runMessageLoopUntil ([&] { return (subject = topLevelNamed (c.title)) != nullptr; }, 15000 * sanitizerSlowdown));
            break;
        case Action::dropFolder:
        case Action::dropFolderKeptLocal:
        {
            manager->getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, c.action == Action::dropFolder);
            const auto folder = writeFolder (c.title);
            ASSERT_TRUE (folder.isDirectory());
            panel.getSoundList().filesDropped ({ folder.getFullPathName() }, -1, 10);
            ASSERT_TRUE (
                runMessageLoopUntil ([&] { return (subject = topLevelNamed (c.title)) != nullptr; }, 15000 * sanitizerSlowdown));
            if (c.online && c.action == Action::dropFolder)
            {
                EXPECT_TRUE (
                    runMessageLoopUntil ([&] { return !subject->m_local && transfersEnded(); }, 30000 * sanitizerSlowdown))
                    << "uploaded";
            }
            break;
        }
        case Action::renameFolder:
        {
            for (auto* item : shown())
                if (subject == nullptr && item != nullptr && item->m_isFolder && item->m_owner == userId
                    && item->m_local == !c.online && item->getParent() == manager->m_userFolder && saved.getIndexOf (item) > 0)
                    subject = item;
            ASSERT_NE (subject, nullptr) << "a folder below the first row";
            form.setInfo (subject, manager->m_userFolder, nullptr, nullptr);
            form.getTitleEditor().setText (c.title, true);
            form.getCreateButton().triggerClick();
            break;
        }
        case Action::moveFolderBack:
        {
            juce::Array<VTMediaLibFile*> folders;
            for (auto* item : shown())
                if (item != nullptr && item->m_isFolder && item->m_owner == userId && !item->m_local
                    && item->getParent() == manager->m_userFolder)
                    folders.add (item);
            ASSERT_GE (folders.size(), 2);
            // The folder listed last, into the first and back: a move dates it as a change.
            subject = folders.getLast();
            auto* into = folders.getFirst();
            panel.getSoundList().performMenuChoice ({ subject }, (int)into->getLookupId(), VTMediaFileContextMenu::folderGroup);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return subject->getParent() == into; }, 15000 * sanitizerSlowdown));
            manager->moveMediaContentItems ({ subject }, manager->m_userFolder);
            ASSERT_TRUE (
                runMessageLoopUntil ([&] { return subject->getParent() == manager->m_userFolder; }, 15000 * sanitizerSlowdown));
            break;
        }
        case Action::none:
            ASSERT_NE (madeOffline, nullptr);
            subject = madeOffline;
            break;
        }

        // The row shows once, in its place, without the list being loaded again (no leaving the tab).
        EXPECT_TRUE (
            runMessageLoopUntil ([&] { return juce::String (c.title).isEmpty() || subject->m_title == c.title; }, 15000));
        EXPECT_TRUE (
            runMessageLoopUntil ([&] { return listedOnce (subject) && misplaced().isEmpty(); }, 15000 * sanitizerSlowdown))
            << subject->m_title << " at row " << saved.getIndexOf (subject) << " of " << saved.size() << ": " << misplaced();
        if (c.action == Action::renameFolder)
        {
            EXPECT_EQ (saved.getIndexOf (subject), 0) << "the first folder by its new title";
        }
        if (c.action == Action::moveFolderBack)
        {
            // The order the service gives its own items, every page in one answer, which the list's rows of them
            // keep: the moved folder comes first on both sides.
            std::vector<juce::int64> onService;
            try
            {
                auto filter = *saved.getFilterModel (true);
                filter.all = true;
                const auto request = SoundListRequest::make (filter, 1, VTUser::getSignedInUser()->permissions.load());
                const auto answer
                    = juce::JSON::parse (VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr));
                if (const auto* results = answer["results"].getArray())
                    for (const auto& element : *results)
                        if (element.isObject())
                            onService.push_back ((juce::int64)element["id"]);
            }
            catch (const VTHttp::HttpException&)
            {
            }
            ASSERT_FALSE (onService.empty());
            EXPECT_EQ (onService.front(), subject->getLookupId()) << "the service dates a move";
            const auto inTheServicesOrder = [&]
            {
                std::vector<juce::int64> rows, expected;
                for (auto* item : shown())
                    if (item != nullptr && std::find (onService.begin(), onService.end(), item->getLookupId()) != onService.end())
                        rows.push_back (item->getLookupId());
                for (auto id : onService)
                    if (std::find (rows.begin(), rows.end(), id) != rows.end())
                        expected.push_back (id);
                return rows == expected;
            };
            EXPECT_TRUE (runMessageLoopUntil (inTheServicesOrder, 5000))
                << subject->m_title << " at row " << saved.getIndexOf (subject);
        }
        EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
    }

    demoTab.reset();
    MediaLibHelper::makeImportFilesDialog = nullptr;
}

TEST_F (VantrelleMediaLibPanelTest, DemoASortChosenOfflineOrdersTheListAndTheCollectionsOfflineAndOnceTheServiceIsBack)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);

    // The tab opens sorted by name, online.
    settings->setValue ("SortingOptions", "<Sorting><SelectedId>1</SelectedId></Sorting>");
    settings->save();
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& saved = *demoTab.panel().getListProxy();
    auto& collections = *demoTab.panel().getGridView().getProxy();
    ASSERT_EQ (saved.m_sortBy, 0);

    // The service goes away; three recordings made on this computer then, one after the other, so that the later
    // ones sort first by date and last by name.
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
    OnlineChecker::getInstance()->postCurrentState();
    const auto shown = [&]
    {
        std::vector<VTMediaLibFile*> items;
        for (int row = 0; row < saved.size(); ++row)
            items.push_back (saved.getDataPointer (row));
        return items;
    };
    const auto datedListed = [&]
    {
        int found = 0;
        for (auto* item : shown())
            found += item != nullptr && item->m_fileName.startsWith ("Dated ") ? 1 : 0;
        return found;
    };
    const auto outside = makeTempFolder ("outside");
    for (const auto* name : { "Dated A.wav", "Dated B.wav", "Dated C.wav" })
    {
        const auto file = outside.getChildFile (name);
        const auto listedBefore = datedListed();
        ASSERT_TRUE (writeTake (file, 0.1f * (float)(listedBefore + 1)));
        manager->addFilesAsync ({ file }, manager->m_userFolder, {}, nullptr, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return datedListed() == listedBefore + 1; }, 15000 * sanitizerSlowdown));
    }

    // Folders first, then the later change first (the order compared here, not by the proxy).
    const auto misplaced = [&]
    { return firstMisplaced (shown(), [] (VTMediaLibFile* x, VTMediaLibFile* y) { return VTMediaLibFile::SorterByLastUpdated::compareElements (x, y); }); };
    ASSERT_NE (misplaced(), "") << "the rows in name order are out of the order by date";

    // "Recent" picked in the sort box: "Name" off, "Recent" on, as a pick in its menu leaves them.
    auto* box = demoTab.header().getSortByComboBox();
    ASSERT_NE (box, nullptr);
    box->toggleItemById (1);
    box->toggleItemById (2);
    box->notifyPendingChangeNow();
    ASSERT_EQ (demoTab.header().getSelectedSort(), 2);
    for (const bool online : { false, true })
    {
        SCOPED_TRACE (online ? "the service back" : "offline");
        if (online)
        {
            OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
            OnlineChecker::getInstance()->postCurrentState();
        }
        ASSERT_TRUE (demoTab.settled());
        EXPECT_EQ (saved.m_sortBy, 2);
        EXPECT_EQ (collections.m_sortBy, 2) << "the collections' sort";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return datedListed() == 3 && misplaced().isEmpty(); }, 15000 * sanitizerSlowdown))
            << misplaced();
    }
}

TEST_F (VantrelleMediaLibPanelTest, DemoACollectionsPageCountsTheSoundsLeftAfterARemoval)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& panel = demoTab.panel();
    const auto userId = VTUser::getSignedInUser()->id.load();

    // One of the demo user's collections with a few sounds, opened on the page.
    std::shared_ptr<VTSoundPack> collection;
    auto& packs = *panel.getGridView().getProxy();
    for (int row = 0; row < packs.size() && collection == nullptr; ++row)
        if (auto pack = packs.getDataPointer (row);
            pack != nullptr && pack->type == PackType::Collection && pack->userId == userId && !pack->offline && pack->items > 1)
            collection = pack;
    ASSERT_NE (collection, nullptr);
    const auto onTheService = [&]
    {
        VTAPI::Params params;
        params.insert ({ "all", { "1", TextPart } });
        const auto answer
            = juce::JSON::parse (VTAPI::call (VTAPI::getCollectionSounds, { juce::String (collection->id) }, params, nullptr));
        const auto* results = answer["results"].getArray();
        return results != nullptr ? results->size() : -1;
    };
    const auto before = onTheService();
    ASSERT_GT (before, 1);
    ASSERT_EQ (collection->items + collection->offlineItems, before);

    panel.addCurrentCategoryToNavBar();
    panel.openSoundPack (collection);
    auto& page = panel.getSoundPackView();
    auto& sounds = *page.getProxyModel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading() && sounds.size() == before; }, 15000));
    const auto& count = page.getViewHeader().m_fullHeader->getInfoComponent().getNumSoundsText();
    EXPECT_EQ (count.getText(), juce::String (before) + " sounds included");

    // A sound's menu, "Remove from Collection": the service keeps one sound less, and so does the header.
    auto* removed = sounds.getDataPointer (0);
    page.getMediaList().performMenuChoice ({ removed }, VTMediaFileContextMenu::removeFromPackId, 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return onTheService() == before - 1; }, 15000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return count.getText() == juce::String (before - 1) + " sounds included"; }, 5000))
        << count.getText();
    EXPECT_EQ (sounds.size(), before - 1);
}

TEST_F (VantrelleMediaLibPanelTest, DemoACollectionsTileCountsOffASoundDeletedFromTheLibrary)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    const auto confirm = MediaLibHelper::confirm;
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& panel = demoTab.panel();
    auto& saved = *panel.getListProxy();
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();

    // One of the demo user's collections and one of the user's own sounds, which the collection is given.
    std::shared_ptr<VTSoundPack> collection;
    auto& packs = *panel.getGridView().getProxy();
    for (int row = 0; row < packs.size() && collection == nullptr; ++row)
        if (auto pack = packs.getDataPointer (row);
            pack != nullptr && pack->type == PackType::Collection && pack->userId == userId && !pack->offline)
            collection = pack;
    ASSERT_NE (collection, nullptr);
    VTMediaLibFile* sound = nullptr;
    for (int row = 0; row < saved.size() && sound == nullptr; ++row)
        if (auto* item = saved.getDataPointer (row);
            item != nullptr && !item->m_isFolder && !item->m_local && item->m_id > 0 && item->m_owner == userId)
            sound = item;
    ASSERT_NE (sound, nullptr);
    const auto onTheService = [&]
    {
        VTAPI::Params params;
        params.insert ({ "all", { "1", TextPart } });
        const auto answer
            = juce::JSON::parse (VTAPI::call (VTAPI::getCollectionSounds, { juce::String (collection->id) }, params, nullptr));
        const auto* results = answer["results"].getArray();
        return results != nullptr ? results->size() : -1;
    };
    const auto held = onTheService() + 1;
    ASSERT_GT (held, 1);
    SoundPacksManager::getInstance()->addToPackAsync ({ collection->id, PackType::Collection }, { sound->getLookupId() },
                                                      nullptr);
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return onTheService() == held && collection->items == held && sound->isInCollection (collection->id); }, 15000));

    // The collection's tile in the grid.
    demoTab.tab.openGridOrListView (true);
    ASSERT_TRUE (demoTab.settled());
    const auto tileText = [&]
    {
        for (const auto& component : panel.getGridView().getFixedGrid().getPool())
            if (auto* tile = dynamic_cast<VTSoundPackComponent*> (component.get());
                tile != nullptr && tile->getPack() == collection)
                return tile->getFilesLabel().getText();
        return juce::String ("<no tile>");
    };
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tileText() == juce::String (held) + " Sounds"; }, 5000)) << tileText();

    // The sound's menu in the list, "Delete", "Yes": the service holds one sound less, and so does the tile.
    demoTab.tab.openGridOrListView (false);
    ASSERT_TRUE (demoTab.settled());
    panel.getSoundList().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return onTheService() == held - 1; }, 15000 * sanitizerSlowdown));
    demoTab.tab.openGridOrListView (true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return tileText() == juce::String (held - 1) + " Sounds"; }, 5000)) << tileText();
    EXPECT_EQ (collection->items + collection->offlineItems, held - 1);

    MediaLibHelper::confirm = confirm;
}

TEST_F (VantrelleMediaLibPanelTest, DemoACuratedCollectionOpensUnderFactoryFromTheHomePageAsFromFactory)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& panel = demoTab.panel();
    auto& page = panel.getSoundPackView();

    // One of the home page's curated collections, as its row lists them.
    demoTab.tab.openHomePage();
    auto curated = SoundPacksManager::getInstance()->getModel (MediaType::CuratedCollections);
    ASSERT_NE (curated, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !curated->isLoading() && curated->size() > 0; }, 15000));
    const auto collection = curated->getDataPointer (0);
    ASSERT_NE (collection, nullptr);

    struct Way
    {
        const char* what;
        std::function<void()> open;
    };
    const Way ways[] = {
        { "a tile of the home page, Saved shown last",
          [&]
          {
              ASSERT_TRUE (demoTab.showList ("Saved"));
              demoTab.tab.openHomePage();
              static_cast<HomePageSoundLibraryOpener&> (demoTab.tab).openSoundPack (collection);
          } },
        { "a tile of Factory",
          [&]
          {
              ASSERT_TRUE (demoTab.showList ("Factory"));
              panel.openPackClicked ({ SoundPackId::keyOf (collection->id, collection->offline), collection->type });
          } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        demoTab.topBar.removeNavigationCategories (0);
        way.open();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return page.isVisible() && page.getPack() == collection; }, 5000));
        const auto crumbs = demoTab.topBar.getNavigationCategoryNames();
        ASSERT_GE (crumbs.size(), 2) << crumbs.joinIntoString (" > ");
        EXPECT_EQ (crumbs[crumbs.size() - 2], "Factory") << crumbs.joinIntoString (" > ");
        EXPECT_EQ (crumbs[crumbs.size() - 1], collection->name);
        EXPECT_FALSE (crumbs.contains ("Saved")) << crumbs.joinIntoString (" > ");
        EXPECT_EQ (panel.getCurrentMediaCategory(), MediaType::Factory) << "the page's look is Factory's";
        EXPECT_EQ (page.m_openingCategory, (int)MediaType::Factory);

        // A tag that some of the page's sounds carry, picked in the filters: the page lists those alone, and all
        // of them again once the tag is cleared.
        auto& sounds = *page.getProxyModel();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading() && sounds.size() > 1; }, 15000));
        const auto all = sounds.size();
        const auto carrying = [&] (const std::shared_ptr<VTMediaLibTag>& tag)
        {
            int count = 0;
            for (int row = 0; row < sounds.size(); ++row)
                if (auto* item = sounds.getDataPointer (row))
                    for (const auto& each : item->m_tags)
                        if (each != nullptr && each->getLookupId() == tag->getLookupId())
                        {
                            ++count;
                            break;
                        }
            return count;
        };
        auto* filters = demoTab.header().getTagsFiltersManager();
        VTTagsPanelModels::TagsListboxModel* offering = nullptr;
        std::shared_ptr<VTMediaLibTag> picked;
        int expected = 0;
        for (int row = 0; row < sounds.size() && picked == nullptr; ++row)
            if (auto* item = sounds.getDataPointer (row))
                for (const auto& tag : item->m_tags)
                    for (auto* model : filters->getTagsListboxModels())
                        if (picked == nullptr && tag != nullptr && model->showsTag (tag.get()) && carrying (tag) < all)
                        {
                            picked = tag;
                            offering = model;
                            expected = carrying (tag);
                        }
        ASSERT_NE (picked, nullptr) << "a tag on offer that only some sounds carry";
        offering->selectTags ({ picked }, true);
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return !sounds.isLoading() && sounds.size() == expected && carrying (picked) == expected; }, 15000))
            << sounds.size() << " rows for the " << expected << " sounds that carry " << picked->value;
        offering->clearSelection (true);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !sounds.isLoading() && sounds.size() == all; }, 15000))
            << sounds.size() << " rows for " << all;
    }

    // The user's own collection (a favourite opened while the home page shows) keeps the category shown.
    ASSERT_TRUE (demoTab.showList ("Saved"));
    std::shared_ptr<VTSoundPack> own;
    auto& packs = *panel.getGridView().getProxy();
    for (int row = 0; row < packs.size() && own == nullptr; ++row)
        if (auto pack = packs.getDataPointer (row); pack != nullptr && pack->type == PackType::Collection)
            own = pack;
    ASSERT_NE (own, nullptr);
    demoTab.tab.openHomePage();
    demoTab.topBar.removeNavigationCategories (0);
    static_cast<HomePageSoundLibraryOpener&> (demoTab.tab).openSoundPack (own);
    EXPECT_EQ (panel.getCurrentMediaCategory(), MediaType::Saved);
    EXPECT_TRUE (demoTab.topBar.getNavigationCategoryNames().contains ("Saved"))
        << demoTab.topBar.getNavigationCategoryNames().joinIntoString (" > ");
}

TEST_F (VantrelleMediaLibPanelTest, DemoTheBreadcrumbFollowsARenameOfTheOpenedCollectionOrFolder)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Saved"));
    auto& panel = demoTab.panel();
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    ASSERT_NE (manager, nullptr);
    const auto userId = VTUser::getSignedInUser()->id.load();

    std::shared_ptr<VTSoundPack> collection;
    auto& packs = *panel.getGridView().getProxy();
    for (int row = 0; row < packs.size() && collection == nullptr; ++row)
        if (auto pack = packs.getDataPointer (row);
            pack != nullptr && pack->type == PackType::Collection && pack->userId == userId)
            collection = pack;
    ASSERT_NE (collection, nullptr);
    VTMediaLibFile* folder = nullptr;
    auto& saved = *panel.getListProxy();
    for (int row = 0; row < saved.size() && folder == nullptr; ++row)
        if (auto* item = saved.getDataPointer (row);
            item != nullptr && item->m_isFolder && item->m_owner == userId && !item->m_local)
            folder = item;
    ASSERT_NE (folder, nullptr);

    // Each is opened from Saved and renamed as its edit dialog renames it; the breadcrumb's last entry follows.
    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::function<void (const juce::String&)> rename;
        std::function<juce::String()> name;
    };
    const Case cases[] = {
        { "a collection", [&] { panel.openSoundPack (collection); },
          [&] (const juce::String& name)
          {
              collection->name = name;
              SoundPacksManager::getInstance()->addOrEditPackAsync (collection, {}, {}, nullptr);
          },
          [&] { return collection->name; } },
        { "a folder", [&] { panel.openSoundFolder (folder); },
          [&] (const juce::String& name) { manager->editFileNameAndAnswerAsync (folder, name, nullptr); },
          [&] { return folder->m_title; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (demoTab.showList ("Saved"));
        demoTab.topBar.removeNavigationCategories (0);
        panel.addCurrentCategoryToNavBar();
        c.open();
        const auto crumbs = [&] { return demoTab.topBar.getNavigationCategoryNames(); };
        const auto entries = crumbs().size();
        ASSERT_EQ (crumbs()[entries - 1], c.name());

        const auto renamed = c.name() + " renamed";
        c.rename (renamed);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return c.name() == renamed && crumbs()[crumbs().size() - 1] == renamed; }, 15000))
            << crumbs().joinIntoString (" > ");
        EXPECT_EQ (crumbs().size(), entries) << crumbs().joinIntoString (" > ");
    }
}

TEST_F (VantrelleMediaLibPanelTest, DemoMissingItemsOfTheShownListsSelectionAreDownloaded)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    DemoTab demoTab (settings.get());
    ASSERT_TRUE (demoTab.showList ("Factory"));
    auto& list = demoTab.panel().getSoundList();

    // Three sounds of the list, none on this computer yet.
    juce::Array<int> rows;
    juce::Array<VTMediaLibFile*> items;
    for (int row = 0; row < list.getNumRows() && rows.size() < 3; ++row)
    {
        list.selectRow (row);
        const auto selected = list.getSelectedData();
        if (selected.size() == 1 && !selected[0]->m_isFolder && !selected[0]->getItemAsFile().existsAsFile())
        {
            rows.add (row);
            items.add (selected[0]);
        }
    }
    ASSERT_EQ (rows.size(), 3);
    const auto downloaded = [] (VTMediaLibFile* item) { return item->getItemAsFile().existsAsFile(); };

    // Nothing selected: nothing is fetched.
    list.deselectAllRows();
    demoTab.panel().getMissingItemsWithSelection();
    runMessageLoopFor (500);
    for (auto* item : items)
        EXPECT_FALSE (downloaded (item)) << item->m_title;

    // The first and the last of the three selected: those two are fetched, the one between is not.
    list.selectRow (rows[0]);
    list.selectRow (rows[2], true, false);
    ASSERT_EQ (list.getSelectedData().size(), 2);
    demoTab.panel().getMissingItemsWithSelection();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return downloaded (items[0]) && downloaded (items[2]); }, 15000));
    EXPECT_FALSE (downloaded (items[1])) << items[1]->m_title;
    ASSERT_TRUE (demoTab.settled());
}

//==============================================================================
// The Saved list against its several writers: the service's pages and reloads, and the user's changes.
namespace
{
/** The demo user's Saved list in a list-mode tab against the emulator, the user's changes made as the list's menu
    makes them, and the comparison of the rows with what a fresh load of every page gives. */
struct SavedLibrary
{
    SavedLibrary (SignedInDemo& signedIn, juce::PropertiesFile* settings)
        : demo (signedIn), manager (*MediaLibManager::getInstanceWithoutCreating()), tab (settings)
    {
        userId = (juce::int64)VTUser::getSignedInUser()->id.load();
        // Each deletion is confirmed; a drop brings no dialog, so its import uploads (uploads on); alerts are
        // collected, not shown.
        previousConfirm = MediaLibHelper::confirm;
        MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
        MediaLibHelper::makeImportFilesDialog
            = [] (VTMediaLibFile*, std::shared_ptr<PostImportTask>) -> IVTDialog* { return nullptr; };
        manager.m_alerts.setWindowFactory (
            [this] (const juce::String& title, const juce::String& text) -> std::unique_ptr<juce::Component>
            {
                alerts.add (title + ": " + text);
                return nullptr;
            });
        manager.m_alerts.setNotifier ([] (const juce::String&, const juce::String&) {});
        manager.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true);
    }

    ~SavedLibrary()
    {
        settle();
        MediaLibHelper::confirm = previousConfirm;
        MediaLibHelper::makeImportFilesDialog = nullptr;
    }

    VantrelleMediaLibPanel& panel() const { return tab.panel(); }
    MediaLibListProxyModel& proxy() const { return *panel().getListProxy(); }
    VTMediaItemsListBox& list() const { return panel().getSoundList(); }

    /** Sounds of the user's own at the top level of the service's library, so that it holds several pages. */
    bool addServiceSounds (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* fields = new juce::DynamicObject();
            juce::var body (fields);
            fields->setProperty ("filename", "Filler " + juce::String (i).paddedLeft ('0', 3) + ".wav");
            fields->setProperty ("kind", "sound");
            fields->setProperty ("filetype", "sound");
            fields->setProperty ("owner", userId);
            fields->setProperty ("parent", 0);
            fields->setProperty ("factory", false);
            const auto answer = demo.service().send ("POST", "_test/library/sound", juce::JSON::toString (body),
                                                     { "Content-Type: application/json" });
            if (answer.status != 200)
                return false;
        }
        return true;
    }

    std::vector<VTMediaLibFile*> shown() const
    {
        std::vector<VTMediaLibFile*> items;
        for (int row = 0; row < proxy().size(); ++row)
            items.push_back (proxy().getDataPointer (row));
        return items;
    }

    bool listed (VTMediaLibFile* item) const
    {
        const auto items = shown();
        return std::find (items.begin(), items.end(), item) != items.end();
    }

    /** The list's loads and the library's tasks (moves, deletions, uploads) have ended. */
    bool settle()
    {
        const auto idle = [this]
        {
            if (proxy().isLoading())
                return false;
            {
                const juce::ScopedLock sl (manager.m_alerts.getLock());
                if (!manager.m_pullTasks.isEmpty())
                    return false;
            }
            const juce::ScopedLock sl (manager.m_runningTasks.getLock());
            for (auto& task : manager.m_runningTasks)
                if (task != nullptr && (task->isThreadRunning() || task->isRunning()))
                    return false;
            return true;
        };
        for (int calm = 0; calm < 2; ++calm)
        {
            if (!runMessageLoopUntil (idle, 60000 * sanitizerSlowdown))
                return false;
            runMessageLoopFor (200);
        }
        return idle();
    }

    /** Scrolls the list to its end, as the user does: the next page is asked for. */
    void scrollToTheEnd()
    {
        auto* viewport = list().getViewport();
        if (auto* content = viewport->getViewedComponent())
            viewport->setViewPosition (0, juce::jmax (0, content->getHeight() - viewport->getViewHeight()));
        panel().itemsListWasScrolled();
    }

    /** Scrolls the list to its end until no further page comes. */
    bool loadEveryPage()
    {
        for (int round = 0; round < 30; ++round)
        {
            const auto before = proxy().m_mediaModel != nullptr ? proxy().m_mediaModel->page() : 0;
            const auto rows = proxy().size();
            scrollToTheEnd();
            if (!settle())
                return false;
            if (proxy().m_mediaModel == nullptr || (proxy().m_mediaModel->page() == before && proxy().size() == rows))
                return true;
        }
        return false;
    }

    /** The list asked for again from its first page, as a change of the filters asks. */
    void reload() { panel().tagsAndOptionsChanged(); }

    /** The ids the service lists for the list's filter, every page in one answer (asked for as the list asks). */
    std::vector<juce::int64> serviceTopLevel() const
    {
        auto filter = *proxy().getFilterModel (true);
        filter.all = true;
        const auto request = SoundListRequest::make (filter, 1, VTUser::getSignedInUser()->permissions.load());
        std::vector<juce::int64> ids;
        try
        {
            const auto answer
                = juce::JSON::parse (VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr));
            if (const auto* results = answer["results"].getArray())
                for (const auto& element : *results)
                    if (element.isObject())
                        ids.push_back ((juce::int64)element["id"]);
        }
        catch (const VTHttp::HttpException&)
        {
        }
        return ids;
    }

    /** What a fresh load of every page lists: online, the service's top level and what is on this computer only
        at the top; offline, a load of the list into a list of its own. */
    std::vector<juce::int64> freshLoad()
    {
        std::vector<juce::int64> ids;
        if (OnlineChecker::getInstance()->isOnline())
        {
            ids = serviceTopLevel();
            const juce::ScopedLock sl (manager.m_userFolder->m_contentLock);
            for (auto* item : manager.m_userFolder->m_content)
                if (item != nullptr && item->m_local)
                    ids.push_back (item->getLookupId());
        }
        else
        {
            auto fresh = std::make_shared<MediaLibListModel>();
            juce::Array<VTMediaLibFile*> collected;
            manager.loadSounds (fresh, std::make_shared<MediaLibFilterModel> (*proxy().getFilterModel (true)), collected);
            const juce::ScopedLock sl (fresh->getLock());
            for (auto* item : fresh->m_items)
                ids.push_back (item->getLookupId());
        }
        std::sort (ids.begin(), ids.end());
        return ids;
    }

    /** The rule of the list: the rows shown are the items of a fresh load of every page, each once, the service's
        in the service's order. Says what differs in `why`. */
    bool holdsTheRule (juce::String& why, const std::set<VTMediaLibFile*>& unordered = {})
    {
        const auto items = shown();
        std::vector<juce::int64> ids;
        for (auto* item : items)
            ids.push_back (item->getLookupId());
        std::sort (ids.begin(), ids.end());
        if (const auto twice = std::adjacent_find (ids.begin(), ids.end()); twice != ids.end())
        {
            why = "item " + juce::String (*twice) + " is listed twice";
            return false;
        }
        const auto expected = freshLoad();
        if (ids != expected)
        {
            std::vector<juce::int64> missing, extra;
            std::set_difference (expected.begin(), expected.end(), ids.begin(), ids.end(), std::back_inserter (missing));
            std::set_difference (ids.begin(), ids.end(), expected.begin(), expected.end(), std::back_inserter (extra));
            why << (int)ids.size() << " rows for " << (int)expected.size() << " items; missing:";
            for (auto id : missing)
                why << " " << id;
            why << "; not in a fresh load:";
            for (auto id : extra)
                why << " " << id;
            // Where it went: the list behind the view, its page, and each missing item's place on the service.
            if (auto model = proxy().m_mediaModel)
            {
                const juce::ScopedLock sl (model->getLock());
                why << "; the list holds " << model->m_items.size() << " rows, page " << model->page() << ", of them:";
                for (auto id : missing)
                    why << " " << id << (model->m_items.contains (manager.m_filesById.get (id, nullptr)) ? "" : " not");
            }
            const auto onService = serviceTopLevel();
            why << "; places on the service:";
            for (auto id : missing)
                why << " " << (int)(std::find (onService.begin(), onService.end(), id) - onService.begin());
            return false;
        }
        return inTheServicesOrder (items, unordered, why);
    }

    /** The service's items among the rows, all but those named, come in the order of the service's own listing for
        the list's filter and sort (items of the same title, under "Name", in either order). */
    bool inTheServicesOrder (const std::vector<VTMediaLibFile*>& items, const std::set<VTMediaLibFile*>& unordered,
                             juce::String& why) const
    {
        if (!OnlineChecker::getInstance()->isOnline())
            return true;
        const auto onService = serviceTopLevel();
        std::map<juce::int64, size_t> places;
        for (size_t place = 0; place < onService.size(); ++place)
            places[onService[place]] = place;
        const VTMediaLibFile* previous = nullptr;
        size_t previousPlace = 0;
        for (auto* item : items)
        {
            const auto found = places.find (item->getLookupId());
            if (item->m_local || found == places.end() || unordered.count (item) != 0)
                continue;
            if (previous != nullptr && found->second < previousPlace
                && !(proxy().m_sortBy == 0 && previous->m_title.equalsIgnoreCase (item->m_title)))
            {
                why << "\"" << previous->m_title << "\" (place " << (int)previousPlace << " on the service) is shown above \""
                    << item->m_title << "\" (place " << (int)found->second << ")";
                return false;
            }
            previous = item;
            previousPlace = found->second;
        }
        return true;
    }

    /** Chooses the sort in the header's box, as the user does, and waits for the list to load again. */
    bool sortBy (VTSoundLibraryHeaderBar::SortIds sort)
    {
        const int code = sort == VTSoundLibraryHeaderBar::sortRecent ? 2 : 0;
        if (proxy().m_sortBy == code)
            return true;
        // The one sort checked, the other not. A box that shows the sort already (its check and the list's sort
        // can differ as the tab opens) is told again: its entry unchecked and checked.
        auto* box = tab.header().getSortByComboBox();
        bool toggled = false;
        for (const auto id : { VTSoundLibraryHeaderBar::sortName, VTSoundLibraryHeaderBar::sortRecent })
            if (auto* item = box->getItemForId (id); item != nullptr && item->isChecked != (id == sort))
            {
                box->toggleItemById (id);
                toggled = true;
            }
        if (!toggled)
        {
            box->toggleItemById (sort);
            box->toggleItemById (sort);
        }
        box->notifyPendingChangeNow();
        runMessageLoopUntil ([&] { return proxy().m_sortBy == code; }, 2000);
        return proxy().m_sortBy == code && settle();
    }

    /** A folder made at the top by "New folder" (the folder form, as its dialog shows it); its item once made. */
    VTMediaLibFile* newFolder (const juce::String& name)
    {
        VTCreateFolderDialogContent form;
        form.setInfo (nullptr, manager.m_userFolder, nullptr, nullptr);
        form.getTitleEditor().setText (name, true);
        form.getCreateButton().triggerClick();
        return waitForTopLevelItemNamed (name);
    }

    /** The service's next answer (or `times` answers) to the method and path, a prefix when it ends in "*", comes
        as the fault says: "answer_delay_ms" (the change made, its answer late), "delay_ms", "status" (refused),
        "stall_ms" (half an answer, then closed), "reset", "not_json", "body" (this text). */
    void fault (const juce::String& method, const juce::String& path, const juce::String& kind, const juce::var& value,
                int times = 1) const
    {
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        if (method.isNotEmpty())
            rule->setProperty ("method", method);
        rule->setProperty (juce::Identifier (kind), kind.endsWith ("_ms") ? juce::var ((int)value * sanitizerSlowdown) : value);
        rule->setProperty ("times", times);
        demo.service().injectFault (juce::var (rule));
    }

    /** The user's own items at the top: sounds and folders. */
    juce::Array<VTMediaLibFile*> topLevel (bool folders) const
    {
        juce::Array<VTMediaLibFile*> found;
        for (auto* item : shown())
            if (item != nullptr && item->m_isFolder == folders && item->getParent() == manager.m_userFolder
                && (item->m_local || item->m_owner == userId))
                found.add (item);
        return found;
    }

    /** A folder of two recordings from outside the library, dropped beside the list's rows; its item once made. */
    VTMediaLibFile* dropFolder (const juce::String& name)
    {
        const auto folder = outside.getChildFile (name);
        if (!folder.createDirectory())
            return nullptr;
        for (const auto* take : { "Take 1.wav", "Take 2.wav" })
            if (!writeTake (folder.getChildFile (take), 0.02f * (float)++takes))
                return nullptr;
        list().filesDropped ({ folder.getFullPathName() }, -1, 10);
        return waitForTopLevelItemNamed (name);
    }

    /** The user's item of that name at the top once it shows there (null if it does not within the wait). */
    VTMediaLibFile* waitForTopLevelItemNamed (const juce::String& name) const
    {
        VTMediaLibFile* made = nullptr;
        runMessageLoopUntil (
            [&]
            {
                made = topLevelItemNamed (name);
                return made != nullptr;
            },
            30000 * sanitizerSlowdown);
        return made;
    }

    /** The user's item of that name at the top, local or the service's. The top's local content holds it only
        until its upload gives it a service id: an upload quicker than a look of the wait takes it out unseen. */
    VTMediaLibFile* topLevelItemNamed (const juce::String& name) const
    {
        {
            const juce::ScopedLock sl (manager.m_userFolder->m_contentLock);
            for (auto* item : manager.m_userFolder->m_content)
                if (item != nullptr && (item->m_fileName == name || item->m_title == name))
                    return item;
        }
        const juce::ScopedReadLock rl (manager.m_filesById.getLock());
        for (const auto& entry : manager.m_filesById.getMap())
            if (entry.second != nullptr && (entry.second->m_fileName == name || entry.second->m_title == name)
                && entry.second->getParent() == manager.m_userFolder)
                return entry.second;
        return nullptr;
    }

    /** The item, made on this computer, has become the service's (its upload ended). */
    bool uploaded (VTMediaLibFile* item)
    {
        return item != nullptr && runMessageLoopUntil ([item] { return !item->m_local; }, 30000 * sanitizerSlowdown) && settle();
    }

    /** Waits until the service has received a request for the path (a delay may still hold its answer). Counts
        from the last forgetRequests(). */
    bool received (const juce::String& method, const juce::String& path) const
    {
        return runMessageLoopUntil (
            [&]
            {
                for (const auto& request : demo.service().recentRequests())
                    if (request["method"].toString() == method && request["path"].toString() == path)
                        return true;
                return false;
            },
            30000 * sanitizerSlowdown);
    }

    /** Waits until the service has received a request of the method whose path starts so. Counts from the last
        forgetRequests(). */
    bool receivedStartingWith (const juce::String& method, const juce::String& start) const
    {
        return runMessageLoopUntil (
            [&]
            {
                for (const auto& request : demo.service().recentRequests())
                    if (request["method"].toString() == method && request["path"].toString().startsWith (start))
                        return true;
                return false;
            },
            30000 * sanitizerSlowdown);
    }

    /** A point on the item's row, in the window, on its title (where a press arms a drag of the row), when the row
        is in view there. */
    std::optional<juce::Point<int>> titleOf (VTMediaLibFile* item)
    {
        for (int row = 0; row < proxy().size(); ++row)
            if (proxy().getDataPointer (row) == item)
                if (auto* component = dynamic_cast<VTMediaItemComponent*> (list().getComponentForRowNumber (row)))
                {
                    const auto spot = tab.window.getLocalPoint (
                        component, juce::Point<int> (juce::jmax (10, component->getTitleRightX() - 30), component->getHeight() / 2));
                    auto* hit = tab.window.getComponentAt (spot);
                    if (component->isShowing() && (hit == component || component->isParentOf (hit)))
                        return spot;
                }
        return std::nullopt;
    }

    /** The items whose rows show at the top of the list (scrolled to its top). */
    juce::Array<VTMediaLibFile*> inViewAtTheTop()
    {
        list().getViewport()->setViewPosition (0, 0);
        runMessageLoopFor (50);
        juce::Array<VTMediaLibFile*> found;
        for (auto* item : shown())
            if (titleOf (item).has_value())
                found.add (item);
        return found;
    }

    /** Drags the item's row onto the folder's row with the pointer, as the user does (both rows in view). */
    bool dragOnto (VTMediaLibFile* item, VTMediaLibFile* folder)
    {
        const auto from = titleOf (item), to = titleOf (folder);
        if (!from.has_value() || !to.has_value())
            return false;
        tab.host->press (*from);
        tab.host->mouseAt (*from + juce::Point<int> (0, 8), juce::ModifierKeys::leftButtonModifier);
        tab.host->mouseAt (*to, juce::ModifierKeys::leftButtonModifier);
        tab.host->release (*to);
        tab.host->moveOutside();
        return true;
    }

    /** Delays the service's next answers of the Saved list. */
    void delayLists (int ms, int times) const
    {
        demo.service().injectFault (delayRule ("/api/v3/sounds/content/personal", ms * sanitizerSlowdown, times));
    }

    /** Waits until the list's load is under way (the delayed answer is still to come). */
    bool loading() const
    {
        return runMessageLoopUntil ([this] { return proxy().m_mediaModel != nullptr && proxy().m_mediaModel->isLoading(); },
                                    5000);
    }

    SignedInDemo& demo;
    MediaLibManager& manager;
    DemoTab tab;
    juce::int64 userId = 0;
    juce::StringArray alerts;
    std::function<bool (const juce::String&, const juce::String&)> previousConfirm;
    juce::File outside = makeTempFolder ("outside");
    int takes = 0;
};

/** A suite of its own: its tests run long, beside the panel's. */
struct SavedListMergeTest : VantrelleMediaLibPanelTest
{
    /** The demo user signed in with the managers loaded and drops taken in; `serviceSounds` more sounds of the
        user's at the top of the service's library; Saved shown as a list and scrolled to its end. */
    void open (int serviceSounds)
    {
        signedIn = std::make_unique<SignedInDemo>();
        ASSERT_TRUE (signedIn->isSignedIn());
        managers = std::make_unique<ManagersLoader>();
        flags = std::make_unique<FlagStates>();
        ASSERT_TRUE (flags->set ({ { Feature::importDnd, FeatureState::enabled } }));
        saved = std::make_unique<SavedLibrary> (*signedIn, settings.get());
        ASSERT_TRUE (saved->addServiceSounds (serviceSounds));
        ASSERT_TRUE (saved->tab.showList ("Saved"));
        ASSERT_TRUE (saved->loadEveryPage());
    }

    void TearDown() override
    {
        saved.reset();
        flags.reset();
        managers.reset();
        signedIn.reset();
        VantrelleMediaLibPanelTest::TearDown();
    }

    std::unique_ptr<SignedInDemo> signedIn;
    std::unique_ptr<ManagersLoader> managers;
    std::unique_ptr<FlagStates> flags;
    std::unique_ptr<SavedLibrary> saved;
};
} // namespace

TEST_F (SavedListMergeTest, DemoSavedListKeepsEachItemOnceAndTheChangesMadeWhileItLoads)
{
    // More than one page of 50 at the top.
    ASSERT_NO_FATAL_FAILURE (open (60));
    auto& demo = *signedIn;
    auto& library = *saved;
    auto& manager = library.manager;
    juce::String why;
    ASSERT_TRUE (library.holdsTheRule (why)) << why;

    const auto folders = library.topLevel (true);
    ASSERT_GE (folders.size(), 2);
    auto* folder = folders.getFirst();
    const auto firstSound = [&] { return library.topLevel (false).getFirst(); };
    const auto moveByMenu = [&] (VTMediaLibFile* item, VTMediaLibFile* into)
    { library.list().performMenuChoice ({ item }, (int)into->getLookupId(), VTMediaFileContextMenu::folderGroup); };
    VTMediaLibFile* inFolder = nullptr;
    const juce::String folderRegistration = "/api/v3/sounds/personal/folder";

    // A sound of the first page leaves the top, deleted (DELETE) or moved by the menu (GET): the service has made
    // the change but its answer is late when the user scrolls to the end and the next page is asked for.
    const auto changedAsTheNextPageIsAsked = [&] (const juce::String& method, juce::String& failure)
    {
        library.reload();
        if (!library.settle())
            return (failure = "the reload did not end"), false;
        auto sounds = library.topLevel (false);
        sounds.removeIf ([] (VTMediaLibFile* item) { return item->m_local.load(); });
        auto* sound = sounds[10];
        if (sound == nullptr)
            return (failure = "no sound on the first page"), false;
        const auto id = sound->getLookupId();
        // A deletion's path names the sound; a move's names the sounds in brackets and the folder.
        library.fault (method, method == "DELETE" ? "/api/v3/sounds/" + juce::String (id) : juce::String ("/api/v3/sounds/*"),
                       "answer_delay_ms", 1500);
        if (method == "DELETE")
            library.list().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
        else
            moveByMenu (sound, folder);
        const auto leftTheTop = [&]
        {
            const auto top = library.serviceTopLevel();
            return std::find (top.begin(), top.end(), id) == top.end();
        };
        if (!runMessageLoopUntil (leftTheTop, 30000 * sanitizerSlowdown))
            return (failure = "the service kept the sound at the top"), false;
        if (!library.listed (sound))
            return (failure = "the change's answer came before the next page was asked for"), false;
        library.scrollToTheEnd();
        return library.settle() && library.loadEveryPage();
    };

    struct Case
    {
        const char* what;
        std::function<bool (juce::String&)> run;
    };
    const Case cases[] = {
        { "a folder dropped and a sound moved back to the top, then the later pages load: each listed once",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              moveByMenu (sound, folder);
              if (!library.settle() || sound->getParent() != folder)
                  return (failure = "the sound was not moved into the folder"), false;
              library.reload();
              if (!library.settle())
                  return (failure = "the reload did not end"), false;
              auto* dropped = library.dropFolder ("Dropped Takes");
              if (!library.uploaded (dropped))
                  return (failure = "the dropped folder was not uploaded"), false;
              manager.moveMediaContentItems ({ sound }, manager.m_userFolder);
              if (!library.settle() || sound->getParent() != manager.m_userFolder)
                  return (failure = "the sound was not moved back"), false;
              return library.loadEveryPage();
          } },
        { "a sound moved into a folder while the reload waits: it stays in the folder",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              library.delayLists (2000, 1);
              library.reload();
              if (!library.loading())
                  return (failure = "no load"), false;
              moveByMenu (sound, folder);
              if (!library.settle() || sound->getParent() != folder)
                  return (failure = "the sound was not moved"), false;
              inFolder = sound;
              if (library.listed (sound))
                  return (failure = "the moved sound is listed"), false;
              return library.loadEveryPage();
          } },
        { "a sound moved to the top while the reload waits: it stays listed",
          [&] (juce::String& failure)
          {
              if (inFolder == nullptr)
                  return (failure = "no sound in a folder"), false;
              library.delayLists (2000, 1);
              library.reload();
              if (!library.loading())
                  return (failure = "no load"), false;
              manager.moveMediaContentItems ({ inFolder }, manager.m_userFolder);
              if (!library.settle() || inFolder->getParent() != manager.m_userFolder)
                  return (failure = "the sound was not moved"), false;
              if (!library.listed (inFolder))
                  return (failure = "the sound moved to the top is not listed"), false;
              return library.loadEveryPage();
          } },
        { "a sound deleted while the reload waits: it does not come back",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              library.delayLists (2000, 1);
              library.reload();
              if (!library.loading())
                  return (failure = "no load"), false;
              library.list().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
              if (!library.settle())
                  return (failure = "the deletion did not end"), false;
              if (library.listed (sound))
                  return (failure = "the deleted sound is listed"), false;
              return library.loadEveryPage();
          } },
        { "a sound deleted while the answer of a reload, made before, is on its way: it does not come back",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              const auto id = sound->getLookupId();
              const juce::String listing = "/api/v3/sounds/content/personal";
              library.fault ("", listing, "answer_delay_ms", 5000);
              demo.service().forgetRequests();
              library.reload();
              if (!library.received ("POST", listing))
                  return (failure = "no reload"), false;
              // The service lists the sound in the reload's answer, then deletes it (the deletion is held a moment
              // before it is handled); the deletion's answer comes first.
              demo.service().injectFault (delayRule ("/api/v3/sounds/" + juce::String (id), 500 * sanitizerSlowdown, 1));
              library.list().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
              if (!runMessageLoopUntil ([&] { return !library.listed (sound); }, 30000 * sanitizerSlowdown))
                  return (failure = "the deletion did not end"), false;
              if (!library.proxy().isLoading())
                  return (failure = "the reload's answer came before the deletion ended"), false;
              if (!library.settle())
                  return (failure = "the reload did not end"), false;
              for (auto* item : library.shown())
                  if (item != nullptr && item->getLookupId() == id)
                      return (failure = "the deleted sound is listed again"), false;
              return library.loadEveryPage();
          } },
        { "a sound moved into a folder while the answer of a reload, made before, is on its way: it stays there",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              const juce::String listing = "/api/v3/sounds/content/personal";
              library.fault ("", listing, "answer_delay_ms", 5000);
              demo.service().forgetRequests();
              library.reload();
              if (!library.received ("POST", listing))
                  return (failure = "no reload"), false;
              // The service lists the sound at the top in the reload's answer, then moves it (the move is held a
              // moment before it is handled); the move's answer comes first.
              demo.service().injectFault (delayRule ("/api/v3/sounds/*", 500 * sanitizerSlowdown, 1));
              moveByMenu (sound, folder);
              if (!runMessageLoopUntil ([&] { return sound->getParent() == folder && !library.listed (sound); },
                                        30000 * sanitizerSlowdown))
                  return (failure = "the move did not end"), false;
              if (!library.proxy().isLoading())
                  return (failure = "the reload's answer came before the move ended"), false;
              if (!library.settle())
                  return (failure = "the reload did not end"), false;
              if (sound->getParent() != folder || library.listed (sound))
                  return (failure = "the reload's answer took the sound back to the top"), false;
              manager.moveMediaContentItems ({ sound }, manager.m_userFolder);
              if (!library.settle() || sound->getParent() != manager.m_userFolder || !library.listed (sound))
                  return (failure = "the sound was not moved back to the top"), false;
              return library.loadEveryPage();
          } },
        { "a folder uploaded while the reload waits: listed once",
          [&] (juce::String& failure)
          {
              // The folder's registration is held until the reload has begun, and answered while the reload's
              // answer is still held: the reload starts with the folder on this computer only.
              demo.service().injectFault (delayRule (folderRegistration, 1500 * sanitizerSlowdown, 1));
              demo.service().forgetRequests();
              auto* dropped = library.dropFolder ("Takes While Loading");
              if (dropped == nullptr || !library.received ("POST", folderRegistration))
                  return (failure = "the dropped folder was not sent"), false;
              library.delayLists (4000, 1);
              library.reload();
              if (!library.loading())
                  return (failure = "no load"), false;
              if (!library.uploaded (dropped))
                  return (failure = "the dropped folder was not uploaded"), false;
              return library.loadEveryPage();
          } },
        { "a folder moved while its upload is registered: the service files it there too",
          [&] (juce::String& failure)
          {
              demo.service().injectFault (delayRule (folderRegistration, 5000 * sanitizerSlowdown, 1));
              demo.service().forgetRequests();
              auto* dropped = library.dropFolder ("Moved While Sent");
              if (dropped == nullptr)
                  return (failure = "nothing dropped"), false;
              // Moved once the service holds the registration: the folder was sent from the top.
              if (!library.received ("POST", folderRegistration))
                  return (failure = "the dropped folder was not sent"), false;
              moveByMenu (dropped, folder);
              if (!library.uploaded (dropped) || dropped->getParent() != folder)
                  return (failure = "the dropped folder was not uploaded into the folder"), false;
              const auto top = library.serviceTopLevel();
              if (std::find (top.begin(), top.end(), dropped->getLookupId()) != top.end())
                  return (failure = "the service keeps it at the top"), false;
              library.reload();
              return library.settle() && library.loadEveryPage();
          } },
        { "a sound deleted as the next page is asked: every later item listed",
          [&] (juce::String& failure) { return changedAsTheNextPageIsAsked ("DELETE", failure); } },
        { "a sound moved into a folder as the next page is asked: every later item listed",
          [&] (juce::String& failure) { return changedAsTheNextPageIsAsked ("GET", failure); } },
        { "a search: a sound moved into a folder still matches and stays listed",
          [&] (juce::String& failure)
          {
              auto* sound = firstSound();
              library.proxy().setFilterName (sound->m_title, juce::sendNotification);
              if (!library.settle() || !library.listed (sound))
                  return (failure = "the search does not list the sound"), false;
              moveByMenu (sound, folder);
              if (!library.settle() || sound->getParent() != folder)
                  return (failure = "the sound was not moved"), false;
              if (!library.listed (sound))
                  return (failure = "the moved sound left the search's results"), false;
              const auto parentId = sound->m_parentId.load();
              const auto parentIsLocal = sound->m_parentIsLocal.load();
              library.proxy().setFilterName ({}, juce::sendNotification);
              if (parentId != folder->getLookupId() || parentIsLocal)
                  return (failure = "the moved sound's parent fields are not the folder's"), false;
              return library.settle() && library.loadEveryPage();
          } },
        { "a next page that fails, or is answered with what is no listing: one request (as many as the rows held can "
          "fill, forwards and back, for pages of entries that are no items), and a later scroll asks for it again",
          [&] (juce::String& failure)
          {
              const juce::String listing = "/api/v3/sounds/content/personal";
              juce::StringArray noItems;
              for (int i = 0; i < 50; ++i)
                  noItems.add ("1");
              // The service stalls, then closes; answers a page that is not JSON, JSON cut in half, or fifty entries
              // that are no items, the last at every request.
              const std::tuple<const char*, juce::var, int> faults[] = {
                  { "stall_ms", 1000, 1 },
                  { "not_json", true, 1 },
                  { "body", R"({"results": [{"id": 1, "title": "Cut)", 1 },
                  { "body", "{\"results\": [" + noItems.joinIntoString (", ") + "]}", 1000 },
              };
              for (const auto& [kind, value, times] : faults)
              {
                  library.reload();
                  if (!library.settle())
                      return (failure = "the reload did not end"), false;
                  library.fault ("", listing, kind, value, times);
                  demo.service().forgetRequests();
                  library.scrollToTheEnd();
                  if (!library.settle())
                      return (failure = juce::String (kind) + ": the failed page did not end"), false;
                  int asked = 0;
                  for (const auto& request : demo.service().recentRequests())
                      asked += request["path"].toString() == listing ? 1 : 0;
                  demo.service().clearFaults();
                  const int pagesHeld = library.manager.getListModel (MediaType::Saved)->size() / 50;
                  if (asked < 1 || asked > (times == 1 ? 1 : 2 * pagesHeld + 1))
                      return (failure = juce::String (kind) + ": " + juce::String (asked) + " requests for one scroll"), false;
                  juce::String why;
                  if (!library.loadEveryPage() || !library.holdsTheRule (why))
                      return (failure = juce::String (kind) + ": " + why), false;
              }
              return true;
          } },
        { "a sound deleted while a next page waits on a slow service: it leaves the list at once",
          [&] (juce::String& failure)
          {
              library.reload();
              if (!library.settle())
                  return (failure = "the reload did not end"), false;
              auto* sound = firstSound();
              if (sound == nullptr)
                  return (failure = "no sound"), false;
              library.fault ("", "/api/v3/sounds/content/personal", "delay_ms", 8000);
              demo.service().forgetRequests();
              library.scrollToTheEnd();
              // Deleted once the page's request has reached the service, which holds it.
              if (!library.received ("POST", "/api/v3/sounds/content/personal") || !library.proxy().isLoading())
                  return (failure = "no next page asked for"), false;
              library.list().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
              const bool atOnce = runMessageLoopUntil ([&] { return !library.listed (sound); }, 4000);
              const bool pageWaits = library.proxy().isLoading();
              if (!library.settle())
                  return (failure = "the page or the deletion did not end"), false;
              if (!atOnce || !pageWaits)
                  return (failure = "the deleted row stayed until the page came"), false;
              return library.loadEveryPage();
          } },
        { "sorted by Name, a sound of the first page renamed so that it sorts last: every later item listed",
          [&] (juce::String& failure)
          {
              if (!library.sortBy (VTSoundLibraryHeaderBar::sortName))
                  return (failure = "the list was not sorted by Name"), false;
              auto* sound = firstSound();
              if (sound == nullptr || sound->m_local)
                  return (failure = "no sound of the service on the first page"), false;
              const auto id = sound->getLookupId();
              manager.editFileNameAsync (sound, "Zz Renamed Last");
              if (!runMessageLoopUntil ([&] { return library.serviceTopLevel().back() == id; }, 30000 * sanitizerSlowdown))
                  return (failure = "the service did not sort the renamed sound last"), false;
              return library.settle() && library.loadEveryPage();
          } },
        { "sorted by Name, a new folder deleted and the last sound moved back to the top: every later item listed",
          [&] (juce::String& failure)
          {
              if (!library.sortBy (VTSoundLibraryHeaderBar::sortName))
                  return (failure = "the list was not sorted by Name"), false;
              auto* made = library.newFolder ("Folder To Delete");
              if (made == nullptr || !library.uploaded (made))
                  return (failure = "the new folder was not made on the service"), false;
              auto* last = manager.m_filesById.get (library.serviceTopLevel().back(), nullptr);
              if (last == nullptr || last->m_isFolder)
                  return (failure = "no sound last on the service"), false;
              moveByMenu (last, folder);
              if (!library.settle() || last->getParent() != folder)
                  return (failure = "the sound was not moved into the folder"), false;
              library.reload();
              if (!library.settle())
                  return (failure = "the reload did not end"), false;
              library.list().performMenuChoice ({ made }, VTMediaFileContextMenu::deleteId, 0);
              manager.moveMediaContentItems ({ last }, manager.m_userFolder);
              if (!library.settle() || last->getParent() != manager.m_userFolder || library.listed (made))
                  return (failure = "the folder was not deleted or the sound not moved back"), false;
              return library.loadEveryPage();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String failure;
        EXPECT_TRUE (c.run (failure)) << failure;
        ASSERT_TRUE (library.settle());
        why = {};
        EXPECT_TRUE (library.holdsTheRule (why)) << why;
        EXPECT_TRUE (library.alerts.isEmpty()) << library.alerts.joinIntoString ("\n");
        library.alerts.clear();
        demo.service().clearFaults();
    }
}

TEST_F (SavedListMergeTest, DemoSavedListAfterAnySequenceOfChangesAndLoadsIsAFreshLoadOfEveryPage)
{
    // Seeded sequences of the user's changes (by the menu, by drag, "New folder", renames, deletions, drops, Sync),
    // reloads, next pages, both sorts and offline spells, with the service's answers to changes and to pages late or
    // failed, and next pages asked while changes are under way. At random steps and at the end of each sequence the
    // list is scrolled to its end: its rows are those of a fresh load of every page, the service's in the service's
    // own order. VT_SAVED_LIST_SEEDS and VT_SAVED_LIST_STEPS ask for more, VT_SAVED_LIST_SEED runs the seed a
    // failure named first.
    // More than two pages of 50 at the top.
    ASSERT_NO_FATAL_FAILURE (open (110));
    auto& demo = *signedIn;
    auto& library = *saved;
    auto& manager = library.manager;

    const auto fromEnvironment = [] (const char* name, int fallback)
    {
        const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
        return text.isNotEmpty() ? juce::jmax (1, text.getIntValue()) : fallback;
    };
    const int seeds = fromEnvironment ("VT_SAVED_LIST_SEEDS", 2);
    const int steps = fromEnvironment ("VT_SAVED_LIST_STEPS", 12);
    const auto seedText = juce::SystemStats::getEnvironmentVariable ("VT_SAVED_LIST_SEED", {});
    const auto firstSeed = seedText.isNotEmpty() ? seedText.getLargeIntValue() : (juce::int64)juce::Time::currentTimeMillis();

    enum Action
    {
        moveByMenu,
        moveByDrag,
        moveToTop,
        deleteSound,
        newFolder,
        rename,
        dropFolder,
        syncFolder,
        reload,
        nextPage,
        otherSort,
        offlineOrOnline,
        changeWhileAPageWaits,
        nextPageWhileAChangeWaits,
        failedChange,
        failedPage,
        numActions
    };
    const char* const names[] = { "move into a folder by the menu",
                                  "move into a folder by drag",
                                  "move to the top",
                                  "delete a sound",
                                  "new folder",
                                  "rename",
                                  "drop a folder",
                                  "sync a folder",
                                  "reload",
                                  "next page",
                                  "the other sort",
                                  "offline or online again",
                                  "a change while a page waits",
                                  "a next page while a change's answer waits",
                                  "a change the service fails",
                                  "a page the service fails" };
    // The changes whose request is one of the service's, with its method and the start of its path.
    struct Request
    {
        Action change;
        const char* method;
        const char* path;
    };
    const Request requests[] = { { moveByMenu, "GET", "/api/v3/sounds/" },
                                 { moveToTop, "GET", "/api/v3/sounds/" },
                                 { deleteSound, "DELETE", "/api/v3/sounds/" },
                                 { rename, "PATCH", "/api/v3/sounds/" },
                                 { newFolder, "POST", "/api/v3/sounds/personal/folder" } };
    // A change refused; a page refused or cut off halfway through its answer. (A connection cut off before the
    // answer sends the application's connectivity check offline for a moment, which a step cannot tell apart.)
    const char* const failures[] = { "status", "stall_ms" };
    constexpr int changeFailures = 1;
    const juce::String listing = "/api/v3/sounds/content/personal";
    int made = 0, renamed = 0;

    for (int run = 0; run < seeds; ++run)
    {
        const auto seed = firstSeed + run;
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random random (seed);
        juce::String history;
        if (!OnlineChecker::getInstance()->isOnline())
        {
            OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
            manager.onlineStateChanged (true);
            ASSERT_TRUE (library.settle());
        }
        const auto sort = random.nextBool() ? VTSoundLibraryHeaderBar::sortName : VTSoundLibraryHeaderBar::sortRecent;
        ASSERT_TRUE (library.sortBy (sort)) << "sort " << library.proxy().m_sortBy << (library.proxy().isLoading() ? ", loading" : "");
        library.reload();
        ASSERT_TRUE (library.settle());

        const auto pick = [&random] (const juce::Array<VTMediaLibFile*>& items) -> VTMediaLibFile*
        { return items.isEmpty() ? nullptr : items[random.nextInt (items.size())]; };
        // Offline, the user's changes reach only what is on this computer.
        const auto movable = [&] (const juce::Array<VTMediaLibFile*>& items)
        {
            auto kept = items;
            if (!OnlineChecker::getInstance()->isOnline())
                kept.removeIf ([] (VTMediaLibFile* item) { return !item->m_local; });
            return kept;
        };
        juce::Array<VTMediaLibFile*> inFolders;
        // Under "Recent" the service dates an item anew when it is renamed or moved, and the list shows the new
        // date only once it loads the item again: these rows are left out of the order's check until then.
        std::set<VTMediaLibFile*> redated;
        const auto redate = [&] (VTMediaLibFile* item)
        {
            if (library.proxy().m_sortBy == 2)
                redated.insert (item);
        };
        // A rename the service did not take (offline, or refused) is kept and sent again later: the row shows the
        // new title, the service's listing the old one until then.
        std::set<VTMediaLibFile*> keptEdits;
        bool changesFail = false;

        // Makes the change; false when there was nothing to make it on.
        const auto change = [&] (int action, juce::String& done)
        {
            const auto before = done.length();
            switch (action)
            {
            case moveByMenu:
                if (auto* sound = pick (movable (library.topLevel (false))))
                    if (auto* folder = pick (movable (library.topLevel (true))))
                    {
                        library.list().performMenuChoice ({ sound }, (int)folder->getLookupId(),
                                                          VTMediaFileContextMenu::folderGroup);
                        inFolders.addIfNotAlreadyThere (sound);
                        redate (sound);
                        done << " " << sound->m_title << " into " << folder->m_title;
                    }
                break;
            case moveByDrag:
            {
                // Folders come first: the rows in view at the top hold some of each.
                const auto inView = library.inViewAtTheTop();
                auto sounds = movable (inView), folders = movable (inView);
                sounds.removeIf ([] (VTMediaLibFile* item) { return item->m_isFolder; });
                folders.removeIf ([] (VTMediaLibFile* item) { return !item->m_isFolder; });
                auto* sound = pick (sounds);
                auto* folder = pick (folders);
                if (sound != nullptr && folder != nullptr && library.dragOnto (sound, folder))
                {
                    inFolders.addIfNotAlreadyThere (sound);
                    redate (sound);
                    done << " " << sound->m_title << " onto " << folder->m_title;
                }
                else
                {
                    done << " (no two rows in view)";
                }
                break;
            }
            case moveToTop:
                if (auto* item = pick (movable (inFolders)); item != nullptr && item->getParent() != manager.m_userFolder)
                {
                    manager.moveMediaContentItems ({ item }, manager.m_userFolder);
                    redate (item);
                    done << " " << item->m_title;
                }
                break;
            case deleteSound:
                if (auto* sound = pick (movable (library.topLevel (false))))
                {
                    library.list().performMenuChoice ({ sound }, VTMediaFileContextMenu::deleteId, 0);
                    inFolders.removeAllInstancesOf (sound);
                    done << " " << sound->m_title;
                }
                break;
            case newFolder:
            {
                auto* folder = library.newFolder ("Made " + juce::String (seed % 1000) + " " + juce::String (++made));
                done << (folder != nullptr ? " " + folder->m_title : juce::String (" (nothing made)"));
                break;
            }
            case rename:
                if (auto* item = pick (library.topLevel (false)))
                {
                    const auto name = "Renamed " + juce::String (++renamed);
                    done << " " << item->m_title << " to " << name;
                    manager.editFileNameAsync (item, name);
                    redate (item);
                    if (changesFail || !OnlineChecker::getInstance()->isOnline())
                        keptEdits.insert (item);
                }
                break;
            case dropFolder:
            {
                auto* folder = library.dropFolder ("Dropped " + juce::String (seed % 1000) + " " + juce::String (++made));
                done << (folder != nullptr ? " " + folder->m_title : juce::String (" (nothing made)"));
                break;
            }
            case syncFolder:
                if (auto* folder = pick (movable (library.topLevel (true))))
                {
                    manager.syncFolders ({ folder }, !folder->m_synced);
                    done << " " << folder->m_title;
                }
                break;
            default:
                break;
            }
            return done.length() != before && !done.endsWith (")");
        };

        for (int step = 0; step < steps; ++step)
        {
            const bool online = OnlineChecker::getInstance()->isOnline();
            auto action = (Action)random.nextInt (numActions);
            // What needs the service falls back on a plain change offline.
            if (!online && (action == otherSort || action >= changeWhileAPageWaits))
                action = (Action)random.nextInt (syncFolder + 1);
            juce::String done = names[action];
            demo.service().forgetRequests();
            // What loads the list from its first page again.
            if (action == reload || action == otherSort || action == offlineOrOnline)
                redated.clear();
            switch (action)
            {
            case reload:
                library.reload();
                break;
            case nextPage:
                library.scrollToTheEnd();
                break;
            case otherSort:
                ASSERT_TRUE (library.sortBy (library.proxy().m_sortBy == 0 ? VTSoundLibraryHeaderBar::sortRecent
                                                                         : VTSoundLibraryHeaderBar::sortName));
                done << (library.proxy().m_sortBy == 0 ? ": Name" : ": Recent");
                break;
            case offlineOrOnline:
                OnlineChecker::getInstance()->setOnlineWithoutNotifying (!online);
                manager.onlineStateChanged (!online);
                // As the sequences before did: the list is loaded again once the change of connectivity settles.
                ASSERT_TRUE (library.settle());
                library.reload();
                done << (online ? ": offline" : ": online");
                break;
            case changeWhileAPageWaits:
            {
                // A page answered late (handled late, or handled at once and answered late), a reload's or a next
                // page's, and a change meanwhile.
                const bool handledLate = random.nextBool();
                library.fault ("", listing, handledLate ? "delay_ms" : "answer_delay_ms", 300 + random.nextInt (1700));
                const bool reloads = random.nextInt (3) == 0;
                if (reloads)
                    library.reload();
                else
                    library.scrollToTheEnd();
                done << (reloads ? " (a reload" : " (a next page") << (handledLate ? ", handled late):" : ", answered late):");
                change (requests[random.nextInt (juce::numElementsInArray (requests))].change, done);
                break;
            }
            case nextPageWhileAChangeWaits:
            {
                // The service has made the change but answers late, and the user scrolls to the end meanwhile.
                const auto& request = requests[random.nextInt (juce::numElementsInArray (requests))];
                library.fault (request.method, juce::String (request.path) + "*", "answer_delay_ms", 500 + random.nextInt (1500));
                done << ":";
                if (change (request.change, done))
                    library.receivedStartingWith (request.method, request.path);
                library.scrollToTheEnd();
                break;
            }
            case failedChange:
            {
                const auto& request = requests[random.nextInt (juce::numElementsInArray (requests))];
                const juce::String kind = failures[random.nextInt (changeFailures)];
                library.fault (request.method, juce::String (request.path) + "*", kind, kind == "status" ? 500 : 800);
                done << " (" << kind << "):";
                changesFail = true;
                change (request.change, done);
                changesFail = false;
                break;
            }
            case failedPage:
            {
                const juce::String kind = failures[random.nextInt (juce::numElementsInArray (failures))];
                library.fault ("", listing, kind, kind == "status" ? 500 : 800);
                library.scrollToTheEnd();
                done << " (" << kind << ")";
                break;
            }
            default:
                change (action, done);
                break;
            }
            history << "\n  step " << step << ": " << done;
            SCOPED_TRACE (history);
            ASSERT_TRUE (library.settle());
            demo.service().clearFaults();
            // Now and then, and at the end, the user scrolls to the end and the list is checked; otherwise the next
            // change meets the list as far as it is loaded.
            if (step + 1 < steps && random.nextInt (3) != 0)
                continue;
            if (OnlineChecker::getInstance()->isOnline())
            {
                ASSERT_TRUE (library.loadEveryPage());
            }
            juce::String why;
            auto unordered = redated;
            unordered.insert (keptEdits.begin(), keptEdits.end());
            ASSERT_TRUE (library.holdsTheRule (why, unordered)) << why;
        }
    }
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
}
