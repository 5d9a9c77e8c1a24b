// The main window's views host with its top bar: a tile of the "Packs" page and a folder row of the "Sounds" page
// open the opened-item page over the pages, with the breadcrumb and Back leading home, against the emulator; the
// pack page and the folder page rendered day and night.
#include "core/FoldersManager.h"
#include "model/MediaLibListProxyModel.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/TemporaryViewsHost.h"
#include "ui/packs/PacksPage.h"
#include "ui/packs/SoundsPage.h"
#include "ui/packs/VTSoundFolderHeader.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTRoundedButton.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
/** The texts, in order. */
juce::StringArray hostCrumbs (std::initializer_list<juce::String> texts)
{
    juce::StringArray all;
    for (const auto& text : texts)
        all.add (text);
    return all;
}
struct OpenedPageHostTest : DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

/** A click of the left button at a point of a component, through the window's peer as the pointer's would. */
void clickAt (juce::Component& window, juce::Component& target, juce::Point<int> local)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&target, local).toFloat();
    for (int mods : { (int)juce::ModifierKeys::leftButtonModifier, 0 })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (mods),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

bool pageSettled (VTSoundPackView& page)
{
    auto proxy = page.getProxyModel();
    return proxy != nullptr && proxy->m_mediaModel != nullptr && !proxy->m_mediaModel->isLoadingMediaItems
        && page.getMediaList().getPlaceholderRows() == 0;
}
} // namespace

TEST_F (OpenedPageHostTest, ATileAndAFolderRowOpenThePageWithBreadcrumbAndBack)
{
    // Every filter of the page's bar on, as the service offers them.
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::typeFilter, FeatureState::enabled },
                              { Feature::genreKeyFilter, FeatureState::enabled },
                              { Feature::folderFilter, FeatureState::enabled } }));
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    TemporaryViewsHost host;
    TemporaryViewsHost::addStandardPages (host);
    ASSERT_TRUE (host.showPage ("Packs"));
    host.setBounds (30, 30, 1280, 800);
    host.addToDesktop (0);
    host.setVisible (true);
    auto& topBar = host.getMainTopBar();
    auto& page = host.getSoundPackView();

    // The top bar sits above the pages, under the page buttons.
    EXPECT_EQ (topBar.getBounds(),
               juce::Rectangle<int> (0, TemporaryViewsHost::buttonRowHeight, 1280, TemporaryViewsHost::topBarHeight));
    EXPECT_EQ (host.getCurrentPage()->getY(), TemporaryViewsHost::buttonRowHeight + TemporaryViewsHost::topBarHeight);
    EXPECT_FALSE (host.isOpenedPageShown());

    // A click on a pack tile (a pack rather than a collection when one shows).
    auto& packs = dynamic_cast<PacksPage&> (*host.getCurrentPage());
    // The first tile on screen inside the grid (found among its descendants, in child order).
    std::function<VTSoundPackComponent*(juce::Component&, bool)> shownTile = [&shownTile] (juce::Component& root, bool packsOnly)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* t = dynamic_cast<VTSoundPackComponent*> (child);
                t != nullptr && t->isShowing() && t->getPack() != nullptr && (!packsOnly || t->getPack()->type == PackType::Pack))
                return t;
            if (auto* found = shownTile (*child, packsOnly))
                return found;
        }
        return (VTSoundPackComponent*)nullptr;
    };
    VTSoundPackComponent* tile = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (tile = shownTile (packs.getPacksGrid(), false)) != nullptr; }, 20000));
    if (auto* packTile = shownTile (packs.getPacksGrid(), true))
        tile = packTile;
    const auto pack = tile->getPack();
    clickAt (host, *tile, tile->getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.isOpenedPageShown(); }, 5000));
    EXPECT_TRUE (page.isShowing());
    EXPECT_EQ (page.getPack(), pack);
    EXPECT_EQ (host.getSamplesTab().getViewMode(), VTSamplesTab::OpenedPackView);
    EXPECT_TRUE (topBar.isDetailNavigationShown());
    EXPECT_EQ (topBar.getNavigationCategoryNames(), hostCrumbs ({ juce::String ("Packs"), pack->name }));
    EXPECT_EQ (page.getViewHeader().m_fullHeader->getTitleLabel().getText(), pack->name);
    // Packs open as the Factory category's (listed with media type 2), collections as the Collections' (4).
    EXPECT_EQ (page.getMediaList().m_mediaCategory, pack->type == PackType::Pack ? 2 : 4);
    EXPECT_TRUE (page.getFilterBar().getMainTypeButton().isShowing());
    EXPECT_TRUE (page.getFilterBar().getTempoKeyButton().isShowing());
    EXPECT_FALSE (page.getFilterBar().getGenreButton().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pageSettled (page) && page.getMediaList().getNumRows() > 0; }, 20000));
    runMessageLoopFor (300);
    EXPECT_EQ (renderScreens (host, "pack-page").size(), 2);

    // Back: the breadcrumb's root, the Packs page again.
    clickAt (host, page.getFilterBar().getBackButton(), page.getFilterBar().getBackButton().getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !host.isOpenedPageShown(); }, 5000));
    EXPECT_TRUE (packs.isShowing());
    EXPECT_FALSE (topBar.isDetailNavigationShown());
    EXPECT_EQ (host.getSamplesTab().getViewMode(), VTSamplesTab::LibraryView);

    // A collection tile of the same page: a collection page, listed as the Collections category's.
    VTSoundPackComponent* collectionTile = nullptr;
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return (collectionTile = shownTile (packs.getCollectionsGrid(), false)) != nullptr; }, 20000));
    const auto collection = collectionTile->getPack();
    clickAt (host, *collectionTile, collectionTile->getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.isOpenedPageShown(); }, 5000));
    EXPECT_EQ (page.getPack(), collection);
    EXPECT_EQ (topBar.getNavigationCategoryNames(), hostCrumbs ({ juce::String ("Packs"), collection->name }));
    EXPECT_EQ (page.getMediaList().m_mediaCategory, collection->type == PackType::Pack ? 2 : 4);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pageSettled (page); }, 20000));
    host.showPage ("Sounds"); // another page closes the opened one
    EXPECT_FALSE (host.isOpenedPageShown());
    EXPECT_FALSE (topBar.isDetailNavigationShown());

    // A folder row of the Sounds page: a click on its title.
    ASSERT_TRUE (host.showPage ("Sounds"));
    auto& sounds = dynamic_cast<SoundsPage&> (*host.getCurrentPage());
    auto& list = sounds.getList();
    VTSoundListItem* folderRow = nullptr;
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            for (int row = 0; row < list.getNumRows(); ++row)
                if (auto* r = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (row));
                    r != nullptr && r->getData() != nullptr && r->getData()->m_isFolder && r->isShowing())
                    return (folderRow = r) != nullptr;
            return false;
        },
        20000));
    auto* folder = folderRow->getData();
    const auto title = folderRow->m_titleLabel->getBounds();
    clickAt (host, *folderRow, { title.getX() + 10, title.getCentreY() });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.isOpenedPageShown(); }, 5000));
    EXPECT_FALSE (page.isShowingPack());
    EXPECT_EQ (page.getFolder(), folder);
    EXPECT_EQ (topBar.getNavigationCategoryNames(), hostCrumbs ({ juce::String ("Sounds"), folder->m_title }));
    EXPECT_TRUE (page.getViewHeader().m_folderHeader->isVisible());
    EXPECT_TRUE (page.getFilterBar().getGenreButton().isShowing());
    EXPECT_EQ (page.getViewHeader().m_folderHeader->getTitleLabel().getText(), folder->m_title);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pageSettled (page); }, 20000));
    runMessageLoopFor (300);
    EXPECT_EQ (renderScreens (host, "folder-page").size(), 2);

    // The root entry of the breadcrumb leads back too.
    page.backButtonClicked();
    EXPECT_FALSE (host.isOpenedPageShown());
    EXPECT_TRUE (sounds.isShowing());
    host.removeFromDesktop();
}
