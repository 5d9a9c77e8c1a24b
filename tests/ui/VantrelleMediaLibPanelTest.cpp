// The library panel of the samples tab: what each category name shows, the filters it builds from the header
// bar and the filters manager, the sort box's sort-only and filter changes, the main type kept in the settings,
// the go-to of a previewed sound, the paging threshold, a pack opening that arrives after the panel is gone, and
// the demo user's library against the emulator (search texts sent as they were typed, the screens).
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "library/ManagersLoader.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackFilterModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <gtest/gtest.h>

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
    ManagersLoader loader;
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
