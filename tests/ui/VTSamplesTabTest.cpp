// The samples tab and its pack grid: the list-or-grid setting, what each view mode shows by flag and
// connectivity, the stacked layout and the active filters' height, the tag restore and its end, the type filter
// mapping, the category buttons, the drop targets by category and permission, and the grid's paging (the
// thresholds, the fill of a tall viewport, no page before the previous arrived); the tag sorts its build pays
// (each filter once, the tag editor's lists only once it is opened); the demo user's tab against the emulator,
// rendered in each mode.
#include "ui/tags/VTSamplesTab.h"
#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/home/HomePageComponent.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/support/SignedInTest.h"
#include "ui/tags/ActiveTagsBar.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTagsPanelEditor.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTMainTopBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct VTSamplesTabTest : SettingsFileTest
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

    int storedGrid() const { return makeSettings()->getIntValue ("GridListView", -1); }
};

std::shared_ptr<VTSoundPack> samplesTabPack (int id)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->name = "Pack " + juce::String (id);
    pack->type = PackType::Pack;
    return pack;
}
} // namespace

TEST_F (VTSamplesTabTest, GridListViewRoundTripAndGarbage)
{
    struct Case
    {
        const char* stored;
        bool grid;
    } cases[] = { { "1", true }, { "0", false }, { "2", false }, { "grid", false }, { nullptr, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "none");
        if (c.stored != nullptr)
            settings->setValue ("GridListView", c.stored);
        else
            settings->removeValue ("GridListView");
        VTSamplesTab tab (settings.get(), false);
        auto& panel = *tab.getLibraryPanel();
        EXPECT_EQ (panel.m_gridMode, c.grid);
        EXPECT_EQ (panel.getGridView().isVisible(), c.grid);
        EXPECT_EQ (panel.getSoundPage().isVisible(), !c.grid);
        EXPECT_EQ (tab.getHeaderBar()->getGridViewButton().getToggleState(), c.grid);
        EXPECT_EQ (tab.getHeaderBar()->getSearchBar(),
                   c.grid ? tab.getHeaderBar()->getGridSearchBar() : tab.getHeaderBar()->getListSearchBar());
    }

    // The view buttons switch and save at once: grid writes 1, list 0.
    settings->removeValue ("GridListView");
    VTSamplesTab tab (settings.get(), false);
    auto& header = *tab.getHeaderBar();
    header.getGridViewButton().setToggleState (true, juce::sendNotification);
    EXPECT_EQ (storedGrid(), 1);
    EXPECT_TRUE (tab.getLibraryPanel()->getGridView().isVisible());
    header.getListViewButton().setToggleState (true, juce::sendNotification);
    EXPECT_EQ (storedGrid(), 0);
    EXPECT_TRUE (tab.getLibraryPanel()->getSoundPage().isVisible());

    // Without settings: list, nothing written.
    VTSamplesTab bare (nullptr, true);
    EXPECT_FALSE (bare.getLibraryPanel()->m_gridMode);
}

TEST_F (VTSamplesTabTest, VisibilityByModeTypeFilterAndConnectivity)
{
    FlagStates flags;
    struct Case
    {
        VTSamplesTab::ViewMode mode;
        bool typeFilter, online;
        bool header, filtersBar, panel, home, offline, topBar, logo;
    } cases[] = {
        { VTSamplesTab::LibraryView, true, true, true, true, true, false, false, true, false },
        { VTSamplesTab::LibraryView, false, true, true, true, true, false, false, false, true },
        { VTSamplesTab::LibraryView, false, false, true, true, true, false, false, false, true },
        { VTSamplesTab::OpenedPackView, true, true, false, false, true, false, false, true, false },
        { VTSamplesTab::HomePageView, true, true, false, false, false, true, false, true, false },
        { VTSamplesTab::HomePageView, false, false, false, false, false, true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int)c.mode) + " " + juce::String ((int)c.typeFilter) + " " + juce::String ((int)c.online));
        ASSERT_TRUE (flags.set ({ { Feature::typeFilter, c.typeFilter ? FeatureState::enabled : FeatureState::disabled } }));
        OnlineChecker::getInstance()->setOnlineWithoutNotifying (c.online);
        VTMainTopBar topBar; // shown by the main window
        topBar.setVisible (true);
        VTSamplesTab tab (settings.get(), false);
        tab.setTopBar (&topBar);
        tab.setSize (1000, 700);
        tab.setView (c.mode);
        EXPECT_EQ (tab.getHeaderBar()->isVisible(), c.header);
        EXPECT_EQ (tab.getActiveFiltersBar()->isVisible(), c.filtersBar);
        EXPECT_EQ (tab.getLibraryPanel()->isVisible(), c.panel);
        EXPECT_EQ (tab.getHomePageViewport()->isVisible(), c.home);
        EXPECT_EQ (tab.getOfflineScreen()->isVisible(), c.offline);
        EXPECT_EQ (topBar.isVisible(), c.topBar);
        if (c.mode == VTSamplesTab::LibraryView)
        {
            EXPECT_EQ (tab.getHeaderBar()->isShowingLogoAndTitle(), c.logo);
        }
        // The slideshow runs only on the home page, every 6.5 s.
        auto* slideshow = tab.getHomePage()->getSlideshow();
        EXPECT_EQ (slideshow->isTimerRunning(), c.mode == VTSamplesTab::HomePageView);
        if (c.mode == VTSamplesTab::HomePageView)
        {
            EXPECT_EQ (slideshow->getTimerInterval(), 6500);
        }
        tab.setTopBar (nullptr);
    }

    // Going offline in the library view shows no offline screen; on the home page it does.
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (false);
    VTSamplesTab tab (nullptr, false);
    tab.onlineStateChanged (false);
    EXPECT_FALSE (tab.getOfflineScreen()->isVisible());
    tab.setView (VTSamplesTab::HomePageView);
    EXPECT_TRUE (tab.getOfflineScreen()->isVisible());
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    tab.onlineStateChanged (false); // the argument is not read: the checker's state is
    EXPECT_FALSE (tab.getOfflineScreen()->isVisible());

    // Without a home page, opening it does nothing.
    VTSamplesTab withoutHome (nullptr, true);
    withoutHome.openHomePage();
    EXPECT_EQ (withoutHome.getViewMode(), VTSamplesTab::LibraryView);
    EXPECT_EQ (withoutHome.getHomePageViewport(), nullptr);
}

TEST_F (VTSamplesTabTest, StackedLayoutHeaderHeightAndActiveFiltersUpTo200)
{
    for (bool withoutHome : { false, true })
    {
        SCOPED_TRACE (withoutHome);
        VTSamplesTab tab (nullptr, withoutHome);
        tab.setSize (1000, 700);
        const auto header = withoutHome ? 96 : 46;
        EXPECT_EQ (tab.getHeaderBar()->getBounds(), juce::Rectangle<int> (0, 0, 1000, header));
        EXPECT_EQ (tab.getActiveFiltersBar()->getHeight(), 0);
        EXPECT_EQ (tab.getLibraryPanel()->getBounds(), juce::Rectangle<int> (0, header, 1000, 700 - header));
        EXPECT_EQ (tab.getProgressBarY(), header);

        // Chips make the bar as tall as it needs, up to 200.
        auto* section = tab.getActiveFiltersBar()->getActiveTagsSection();
        for (int i = 1; i <= 3; ++i)
            section->addItem (
                std::make_shared<VTMediaLibTag> (i, TagType::Genre, "Tag " + juce::String (i), juce::StringArray(), 0));
        tab.tagAdded();
        EXPECT_TRUE (tab.areFiltersActive());
        const auto few = juce::jmin (200, tab.getActiveFiltersBar()->getRequiredHeight());
        EXPECT_GT (few, 0);
        EXPECT_EQ (tab.getFiltersHeight(), few);
        for (int i = 4; i <= 80; ++i)
            section->addItem (
                std::make_shared<VTMediaLibTag> (i, TagType::Genre, "A longer tag " + juce::String (i), juce::StringArray(), 0));
        tab.tagAdded();
        EXPECT_EQ (tab.getFiltersHeight(), 200);
        tab.resized();
        EXPECT_EQ (tab.getActiveFiltersBar()->getBounds(), juce::Rectangle<int> (0, header, 1000, 200));
        EXPECT_EQ (tab.getLibraryPanel()->getY(), header + 200);

        // tagRemoved keeps the flag; allFiltersRemoved clears it and stops restoring the saved tags.
        tab.tagRemoved (nullptr);
        EXPECT_TRUE (tab.areFiltersActive());
        tab.allFiltersRemoved();
        EXPECT_FALSE (tab.areFiltersActive());
        EXPECT_EQ (tab.getFiltersHeight(), 0);
        EXPECT_FALSE ((bool)tab.getHeaderBar()->getTagsFiltersManager()->onModelChanged);

        // An opened pack takes the whole tab.
        tab.setView (VTSamplesTab::OpenedPackView);
        EXPECT_EQ (tab.getLibraryPanel()->getBounds(), tab.getLocalBounds());
        runMessageLoopFor (150); // the animations end
    }

    // With settings the restore hook is set; without, it is not.
    VTSamplesTab withSettings (settings.get(), false);
    EXPECT_TRUE ((bool)withSettings.getHeaderBar()->getTagsFiltersManager()->onModelChanged);
    VTSamplesTab withoutSettings (nullptr, false);
    EXPECT_FALSE ((bool)withoutSettings.getHeaderBar()->getTagsFiltersManager()->onModelChanged);
}

TEST_F (VTSamplesTabTest, TypeFiltersCategoryButtonsAndMainTypeChips)
{
    VTSamplesTab tab (nullptr, false);
    auto& header = *tab.getHeaderBar();

    struct Case
    {
        int filter;
        MediaMainType type;
    } cases[] = {
        { 1, MediaMainType::Loops }, { 2, MediaMainType::OneShots }, { 4, MediaMainType::Instruments }, { 3, MediaMainType::None }
    };
    for (const auto& c : cases)
    {
        header.setMainType (MediaMainType::None);
        if (header.getMainType() != MediaMainType::None)
            header.setMainType (header.getMainType());
        tab.filterSelected ((VTTypeFilters::FILTER_TYPE)c.filter, true);
        EXPECT_EQ (header.getMainType(), c.type) << c.filter;
    }
    // The type already set again switches it off (the bool is not read).
    tab.filterSelected (VTTypeFilters::LOOPS, true);
    tab.filterSelected (VTTypeFilters::LOOPS, true);
    EXPECT_EQ (header.getMainType(), MediaMainType::None);

    // Category buttons: the first of a name stays; an unknown category opens nothing.
    juce::TextButton factory ("Factory"), other ("Factory"), sources ("Sources");
    int clicks = 0;
    factory.onClick = [&] { ++clicks; };
    tab.registerSoundLibraryButton (&factory);
    tab.registerSoundLibraryButton (&other);
    tab.registerSoundLibraryButton (&sources);
    EXPECT_EQ (tab.getSoundLibraryButton ("Factory"), &factory);
    tab.openSoundLibraryTab ("Nowhere", true, "Popular");
    runMessageLoopFor (30);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (header.getSelectedSort(), 2);
    tab.openSoundLibraryTab ("Factory", true, "Name");
    EXPECT_TRUE (header.getGridViewButton().getToggleState());
    EXPECT_EQ (header.getSelectedSort(), 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return clicks == 1; }, 2000));

    // A main-type chip removed with a type set switches the top bar's buttons off with a click; without, silently.
    VTMainTopBar topBar;
    tab.setTopBar (&topBar);
    auto* loops = topBar.getTypeFilters()->getButton (VTTypeFilters::LOOPS);
    ASSERT_NE (loops, nullptr);
    int loopClicks = 0;
    loops->onClick = [&] { ++loopClicks; };
    tab.mainTypeChanged (MediaMainType::Loops);
    EXPECT_TRUE (loops->getToggleState());
    header.setMainType (MediaMainType::Loops);
    tab.mainTypeChanged (MediaMainType::None);
    EXPECT_FALSE (loops->getToggleState());
    EXPECT_EQ (loopClicks, 1);
    if (header.getMainType() != MediaMainType::None)
        header.setMainType (header.getMainType());
    tab.mainTypeChanged (MediaMainType::Loops);
    tab.mainTypeChanged (MediaMainType::None);
    EXPECT_EQ (loopClicks, 1);
    tab.setTopBar (nullptr);
    runMessageLoopFor (150);
}

TEST_F (VTSamplesTabTest, PackGridPagingDecisions)
{
    using G = VTSoundLibraryGridView;
    // The share scrolled: none when the content is not taller than the view (no division by zero).
    EXPECT_FALSE (G::scrolledShare (500, 500, 0).has_value());
    EXPECT_FALSE (G::scrolledShare (300, 500, 0).has_value());
    EXPECT_DOUBLE_EQ (*G::scrolledShare (1500, 500, 600), 0.6);

    // Thresholds: past 0.6 for the fixed grid, from 0.6 for the variable-width one.
    EXPECT_FALSE (G::passesPagingThreshold (0.6, false));
    EXPECT_TRUE (G::passesPagingThreshold (0.6001, false));
    EXPECT_TRUE (G::passesPagingThreshold (0.6, true));
    EXPECT_FALSE (G::passesPagingThreshold (0.59, true));

    struct Case
    {
        int content, view, size, sourcePage, pageToLoad;
        bool loading, wanted;
    } cases[] = {
        { 400, 900, 40, 1, 1, false, true }, // a full first page short of the view
        { 400, 900, 80, 2, 2, false, true }, // a full second page
        { 400, 900, 39, 1, 1, false, false }, // a short page ends the filling
        { 400, 900, 40, 1, 2, false, false }, // page 2 asked for and not (yet, or ever) arrived
        { 400, 900, 40, 1, 1, true, false }, // a page on its way
        { 1200, 900, 40, 1, 1, false, false }, // the content fills the view
        { 900, 900, 40, 1, 1, false, true }, // exactly as tall: not filled
        { 0, 900, 0, 1, 1, false, false }, // an empty page
    };
    for (const auto& c : cases)
        EXPECT_EQ (G::wantsFillingPage (c.content, c.view, c.size, c.sourcePage, c.pageToLoad, 40, c.loading), c.wanted)
            << c.content << " " << c.size << " " << c.sourcePage << " " << c.pageToLoad << " " << c.loading;
}

TEST_F (VTSamplesTabTest, PackGridOnATallWindowAsksForTheNextFullPage)
{
    VTSoundLibraryGridView grid (nullptr);
    auto source = std::make_shared<PackListModel>();
    auto& proxy = *grid.getProxy();
    proxy.setModel (source);
    // Pages of 8 packs: one row of the window.
    proxy.m_filterModel = std::make_shared<PackFilterModel>();
    proxy.m_filterModel->pageSize = 8;
    juce::Component window;
    window.setSize (1400, 700);
    window.addAndMakeVisible (grid);
    grid.setBounds (window.getLocalBounds());
    DesktopHost host (window);
    runMessageLoopFor (30);

    // Two grids over one proxy, equal in size.
    EXPECT_EQ (grid.getFixedGrid().getBounds(), grid.getVariantWidthGrid().getBounds());

    const auto addPage = [&] (int count, int page)
    {
        juce::Array<std::shared_ptr<VTSoundPack>> packs;
        for (int i = 0; i < count; ++i)
            packs.add (samplesTabPack (source->size() + i + 1));
        source->addPage (packs, page, true);
        proxy.filterChanged();
        runMessageLoopFor (80);
    };

    addPage (7, 1);
    EXPECT_EQ (proxy.m_page, 1); // short: no more
    addPage (1, 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return proxy.m_page == 2; }, 2000)); // a full page, short of the window
    source->isLoadingMediaItems = true;
    grid.resized();
    runMessageLoopFor (30);
    EXPECT_EQ (proxy.m_page, 2); // nothing before page 2 arrived
    source->isLoadingMediaItems = false;
    grid.resized();
    runMessageLoopFor (30);
    EXPECT_EQ (proxy.m_page, 2); // page 2 not arrived (failed): the filling ends
    window.removeChildComponent (&grid);
}

//==============================================================================
// The demo user's library in the tab, against the emulator.
namespace
{
bool samplesTabRequested (DevService& service, const juce::String& fragment)
{
    for (const auto& request : service.recentRequests())
        if (juce::URL::removeEscapeChars (request["path"].toString()).contains (fragment))
            return true;
    return false;
}
} // namespace

TEST_F (VTSamplesTabTest, TheDemoLibraryAsListGridAndOpenedPackWithItsScreens)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    demo.service().forgetRequests();
    FlagStates flags;
    ASSERT_TRUE (
        flags.set ({ { Feature::genreKeyFilter, FeatureState::enabled }, { Feature::importDnd, FeatureState::enabled } }));

    juce::Component window;
    window.setSize (1200, 760);
    VTMainTopBar topBar;
    VTSamplesTab tab (settings.get(), false);
    window.addAndMakeVisible (tab);
    tab.setBounds (window.getLocalBounds());
    tab.setTopBar (&topBar);
    juce::TextButton factory ("Factory"), sources ("Sources");
    tab.registerSoundLibraryButton (&factory);
    tab.registerSoundLibraryButton (&sources);
    auto& panel = *tab.getLibraryPanel();
    factory.onClick = [&]
    {
        tab.setView (VTSamplesTab::LibraryView);
        panel.showCategory ("Factory");
    };
    DesktopHost host (window);

    // List: the Factory sounds of the emulator.
    factory.triggerClick();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return panel.getListProxy()->size() > 0 && !panel.getListProxy()->isLoading(); }, 15000));
    runMessageLoopFor (200);
    EXPECT_TRUE (panel.getSoundPage().isVisible());
    EXPECT_EQ (tab.getHeaderBar()->getTitleLabel().getText(), "Factory");
    EXPECT_TRUE (samplesTabRequested (demo.service(), "sounds"));
    renderScreens (window, "samples-tab-list");

    // Grid: the Factory packs.
    demo.service().forgetRequests();
    tab.getHeaderBar()->getGridViewButton().setToggleState (true, juce::sendNotification);
    auto& proxy = *panel.getGridView().getProxy();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return proxy.size() > 0 && !proxy.isLoading(); }, 15000));
    runMessageLoopFor (300);
    EXPECT_TRUE (panel.getGridView().isVisible());
    EXPECT_TRUE (samplesTabRequested (demo.service(), "packs"));
    renderScreens (window, "samples-tab-grid");

    // A search reaches the grid's proxy (its own debounce) and the list's, through the tab.
    tab.getHeaderBar()->getSearchBar()->getTextEditor()->setText ("zz-no-such-pack", true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return proxy.m_name == "zz-no-such-pack"; }, 2000));
    EXPECT_EQ (panel.getListProxy()->m_name, "zz-no-such-pack");
    tab.getHeaderBar()->getSearchBar()->getTextEditor()->setText ({}, true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return proxy.m_name.isEmpty() && proxy.size() > 0; }, 5000));

    // The opened pack takes the whole tab.
    auto pack = proxy.getDataPointer (0);
    ASSERT_NE (pack, nullptr);
    tab.openSoundPack (pack);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tab.getViewMode() == VTSamplesTab::OpenedPackView; }, 5000));
    runMessageLoopFor (800);
    EXPECT_FALSE (tab.getHeaderBar()->isVisible());
    EXPECT_TRUE (panel.getSoundPackView().isVisible());
    EXPECT_EQ (panel.getSoundPackView().getPack(), pack);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel.getSoundPackView().getMediaList().getNumRows() > 0; }, 10000));
    runMessageLoopFor (300);
    renderScreens (window, "samples-tab-pack");
    panel.getSoundPackView().setVisible (false);
    EXPECT_EQ (tab.getViewMode(), VTSamplesTab::LibraryView);

    // Drop targets: Factory is the user's folder for a user without permission 2, Factory's own with it;
    // Sources go to the sound sources; nothing is imported while the drop flag is off.
    auto& manager = demo.manager();
    const auto user = VTUser::getSignedInUser();
    ASSERT_NE (user, nullptr);
    const auto permissions = user->permissions.load();
    user->permissions = 0;
    EXPECT_EQ (tab.getDropTargetFolder(), manager.m_userFolder);
    user->permissions = 2;
    EXPECT_EQ (tab.getDropTargetFolder(), manager.m_factoryFolder);
    user->permissions = permissions;
    panel.showCategory ("Sources");
    EXPECT_EQ (tab.getDropTargetFolder(), manager.m_soundSourcesFolder);
    panel.showCategory ("Saved");
    EXPECT_EQ (tab.getDropTargetFolder(), manager.m_userFolder);
    ASSERT_TRUE (
        flags.set ({ { Feature::genreKeyFilter, FeatureState::enabled }, { Feature::importDnd, FeatureState::disabled } }));
    EXPECT_FALSE (tab.isInterestedInFileDrag ({ "/tmp" }));
    ASSERT_TRUE (
        flags.set ({ { Feature::genreKeyFilter, FeatureState::enabled }, { Feature::importDnd, FeatureState::enabled } }));
    EXPECT_TRUE (tab.isInterestedInFileDrag ({ "/tmp" }));
    tab.filesDropped ({ "/no/such/file.wav" }, 10, 10); // refused: nothing that exists
    runMessageLoopFor (50);

    // The header bar alone at 1200 and 824 px in logo mode, and an open call-out.
    for (int width : { 1200, 824 })
    {
        juce::Component strip;
        strip.setSize (width, 46);
        VTSoundLibraryHeaderBar bar (nullptr, nullptr, 46);
        strip.addAndMakeVisible (bar);
        bar.setShowLogoAndTitle (true);
        bar.setBounds (strip.getLocalBounds());
        renderScreens (strip, "header-bar-" + juce::String (width));
    }
    {
        juce::Component area;
        area.setSize (1200, 460);
        VTSoundLibraryHeaderBar bar (nullptr, nullptr, 46);
        bar.setShowLogoAndTitle (true);
        area.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 1200, 46);
        DesktopHost areaHost (area);
        runMessageLoopFor (30);
        bar.getTempoKeyButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return bar.getCallOutBox() != nullptr && bar.getCallOutBox()->getAlpha() >= 1.0f; }, 3000));
        renderScreens (areaHost.getWindow(), "header-bar-call-out");
    }

    tab.setTopBar (nullptr);
    window.removeChildComponent (&tab);
    runMessageLoopFor (150);
}

// A drop of a folder that lies outside the home folder and the mounted volumes, passed over the library's list as a
// drag passes (each new place asks the targets under it whether they take the files) and dropped there, is told in one
// alert, whichever of the list and the tab around it takes the drop.
TEST_F (VTSamplesTabTest, ARefusedDropIsToldInOneAlert)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    juce::StringArray titles;
    demo.manager().m_alerts.setWindowFactory (
        [&titles] (const juce::String& title, const juce::String&)
        {
            titles.add (title);
            return std::unique_ptr<juce::Component>();
        });

    juce::Component window;
    window.setSize (1200, 760);
    VTMainTopBar topBar;
    VTSamplesTab tab (settings.get(), false);
    window.addAndMakeVisible (tab);
    tab.setBounds (window.getLocalBounds());
    tab.setTopBar (&topBar);
    auto& panel = *tab.getLibraryPanel();
    panel.showCategory ("Saved");
    DesktopHost host (window);
    auto& list = panel.getSoundList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.isShowing() && list.m_folder != nullptr; }, 15000));

    auto* peer = host.getWindow().getPeer();
    ASSERT_NE (peer, nullptr);
    juce::ComponentPeer::DragInfo drag;
    drag.files = { "/etc" };
    for (const auto at : { juce::Point<int> (200, 10), juce::Point<int> (260, 30), juce::Point<int> (300, 50) })
    {
        drag.position = host.getWindow().getLocalPoint (&list, at);
        EXPECT_TRUE (peer->handleDragMove (drag));
    }
    EXPECT_TRUE (peer->handleDragDrop (drag));
    // The drop is handed over by a posted message, and the alert it brings is opened by another.
    ASSERT_TRUE (deliverPostedMessages());
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (titles, juce::StringArray (MediaLibHelper::refusedDropTitle)) << titles.joinIntoString (" | ");

    tab.setTopBar (nullptr);
    window.removeChildComponent (&tab);
}

TEST_F (VTSamplesTabTest, BuildingTheTabSortsEachTagFilterOnceAndLeavesTheTagEditorUnbuilt)
{
    // Every sort of the library's tags is paid at the tab's build: each filter sorts once, and the tag editor's
    // five lists wait until the editor is first opened.
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* library = MediaLibManager::getInstance();
    const auto previous = library->m_tagsModel;
    auto tags = std::make_shared<TagsListModel>();
    const TagType kinds[] = { TagType::Type, TagType::ExtraType, TagType::Mood, TagType::Genre };
    for (int i = 0; i < 40; ++i)
        tags->m_items.add (std::make_shared<VTMediaLibTag> (i + 1, kinds[i % 4], "Tag " + juce::String (40 - i),
                                                            juce::StringArray(), 0));
    library->m_tagsModel = tags;

    const std::pair<const char*, const char*> stored[] = { { "TypeTags", "Tag 40" }, { "MoodTags", "Tag 38" },
                                                           { "GenreTags", "Tag 37" } };
    for (const auto& [key, name] : stored)
    {
        juce::XmlElement element ("Tag");
        element.createNewChildElement ("SelectedTag")->addTextElement (name);
        settings->setValue (key, &element);
    }

    {
        VTSamplesTab tab (settings.get(), false);
        tab.setBounds (0, 0, 1200, 800);
        auto* filters = tab.getHeaderBar()->getTagsFiltersManager();
        runMessageLoopFor (50); // the lists' rows arrive
        filters->modelChanged(); // the tags arrived: the stored selections come back
        juce::Image image (juce::Image::RGB, 1200, 800, true);
        juce::Graphics g (image);
        tab.paintEntireComponent (g, false);

        ASSERT_EQ (filters->getSortFilterModels().size(), 3);
        for (auto* proxy : filters->getSortFilterModels())
            EXPECT_EQ (proxy->getSortCount(), 1);
        const auto typeSelection = filters->getTagsListboxModel (VTTagsFiltersManager::Type)->getSelectedTags();
        ASSERT_EQ (typeSelection.size(), 1);
        EXPECT_EQ (typeSelection.getFirst()->value, "Tag 40");
        EXPECT_FALSE (tab.getHeaderBar()->hasTagsPanelEditor());

        // Opened, the editor lists every tag of its kind in order, each list sorted once.
        auto* editor = tab.getHeaderBar()->getTagsPanelEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (tab.getHeaderBar()->hasTagsPanelEditor());
        EXPECT_EQ (tab.getHeaderBar()->getTagsPanelEditor(), editor);
        for (int i = 0; i < VTTagsPanelEditor::numModels; ++i)
            EXPECT_EQ (editor->getSortFilterModel (i).getSortCount(), 1) << i;
        EXPECT_EQ (editor->getSortFilterModel (VTTagsPanelEditor::typeModel).size(), 10);
        EXPECT_EQ (editor->getSortFilterModel (VTTagsPanelEditor::typeModel).getTags().getFirst()->value, "Tag 4");
        EXPECT_EQ (editor->getSortFilterModel (VTTagsPanelEditor::keyModel).size(), 12);
    }
    library->m_tagsModel = previous;
}
