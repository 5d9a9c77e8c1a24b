// The home page against the service emulator, signed in as the demo user: the rows fill from the packs manager
// and the media library manager (pictures, counts, the popular packs last first), the page rendered at 854 px;
// a popular sound's favourite toggle slowed and refused, its download landing and cancelled, and its title
// dragged out only as a downloaded file inside the user's folder.
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "core/Feature.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/PackListModel.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/home/HomePageComponent.h"
#include "ui/home/HomePageMediaFileGridView.h"
#include "ui/home/HomePageMediaFileItem.h"
#include "ui/home/HomePagePacks.h"
#include "ui/home/HomePagePopularSounds.h"
#include "ui/home/HomePageSoundPackItem.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

using namespace vt::test;

/** The item's data lock, for a test that holds it while a writer runs. */
struct VTMediaLibFileLockProbe
{
    static juce::CriticalSection& lockOf (VTMediaLibFile& file) { return file.m_dataLock; }
};

namespace
{
struct HomePageServiceTest : DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

/** Shows every section's row at once, as 300 ms after the last resize. */
void settleSections (HomePageComponent& page)
{
    for (auto* child : page.getChildren())
        if (auto* section = dynamic_cast<VTHideChildrenOnResizeComponent*> (child))
            section->timerCallback();
}

std::vector<HomePageSoundPackItem*> tiles (HomePagePacks& section)
{
    std::vector<HomePageSoundPackItem*> result;
    for (const auto& item : section.getGridView()->getItems())
        if (auto* tile = dynamic_cast<HomePageSoundPackItem*> (item.get()))
            result.push_back (tile);
    return result;
}

/** The popular sound that is not on disk yet, first in the manager's list. */
VTMediaLibFile* cloudSound (MediaLibManager& manager, int skip = 0)
{
    auto model = manager.getListModel (MediaType::Popular);
    for (int i = 0; model != nullptr && i < model->size(); ++i)
        if (auto* file = model->getDataPointer (i); file != nullptr && !file->getItemAsFile().existsAsFile() && skip-- == 0)
            return file;
    return nullptr;
}

struct Ticker : juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST_F (HomePageServiceTest, TheRowsFillFromTheServiceAndThePageIsRendered)
{
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::homePageCollections, FeatureState::enabled } }));
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    juce::Component viewport;
    viewport.setSize (854, 650);
    HomePageComponent page ("HomePage", nullptr);
    viewport.addAndMakeVisible (page);
    page.parentSizeChanged();
    SoundPacksManager::getInstance()->reloadHomePageModels();
    settleSections (page);

    auto& recent = *page.getRecentPacks();
    auto& popular = *page.getPopularPacks();
    auto& curated = *page.getCuratedCollections();
    auto& sounds = *page.getPopularSounds();
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            return !tiles (recent).empty() && !tiles (popular).empty() && !tiles (curated).empty()
                && !sounds.getGridView()->getItems().empty();
        },
        20000))
        << tiles (recent).size() << " " << tiles (popular).size() << " " << tiles (curated).size() << " "
        << sounds.getGridView()->getItems().size() << " models "
        << SoundPacksManager::getInstance()->getModel (MediaType::LatestReleases)->size() << " "
        << (recent.getPackModel() == SoundPacksManager::getInstance()->getModel (MediaType::LatestReleases)) << " "
        << recent.getGridView()->getWidth() << "x" << recent.getGridView()->getHeight();
    EXPECT_LE (tiles (recent).size(), 8u);
    EXPECT_LE (tiles (popular).size(), 8u);
    EXPECT_LE (sounds.getGridView()->getItems().size(), 40u);
    // The sounds were there before the page: the grid built them at once and kept their width when placed.
    const int columns = ((int)sounds.getGridView()->getItems().size() + 1) / 2;
    EXPECT_GE (sounds.getGridView()->getWidth(), columns * 306);
    EXPECT_EQ (sounds.getGridView()->getHeight(), 143);

    // "Popular Velkoras" lists the service's last pack first.
    auto source = SoundPacksManager::getInstance()->getModel (MediaType::Popular);
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (tiles (popular).front()->getPack(), source->getDataPointer (source->size() - 1));

    // Counts from the service, the curated row holds factory collections in their vertical picture.
    for (auto* tile : tiles (recent))
        EXPECT_EQ (tile->getFilesLabel().getText(),
                   juce::String (tile->getPack()->items + tile->getPack()->offlineItems) + " Sounds");
    for (auto* tile : tiles (curated))
        EXPECT_EQ (tile->usesVerticalPicture(), tile->getPack()->type == PackType::FactoryCollection);

    // The pictures arrive and replace the default ones.
    const auto defaultSquare = MediaLibHelper::getDefaultThumbnail();
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            for (auto* tile : tiles (popular))
                if (tile->getImage().getPixelData() == defaultSquare.getPixelData())
                    return false;
            return true;
        },
        15000));

    settleSections (page);
    runMessageLoopFor (300);
    const auto written = renderScreens (page, "home-page");
    EXPECT_EQ (written.size(), 2);
    viewport.removeChildComponent (&page);
}

TEST_F (HomePageServiceTest, ABrokenListLeavesItsRowEmptyAndTheOthersFill)
{
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::homePageCollections, FeatureState::enabled } }));
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    for (const auto* kind : { "status", "not_json" })
    {
        SCOPED_TRACE (kind);
        // The curated collections come from the collections list, the other rows from the packs list.
        demo.service().injectFault (faultRule ("/api/v3/sounds/content/collections", kind,
                                               juce::String (kind) == "status" ? juce::var (500) : juce::var (true)));
        juce::Component viewport;
        viewport.setSize (854, 650);
        HomePageComponent page ("HomePage", nullptr);
        viewport.addAndMakeVisible (page);
        page.parentSizeChanged();
        SoundPacksManager::getInstance()->reloadHomePageModels();
        settleSections (page);
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return !tiles (*page.getRecentPacks()).empty() && !tiles (*page.getPopularPacks()).empty(); }, 20000));
        runMessageLoopFor (300);
        EXPECT_TRUE (tiles (*page.getCuratedCollections()).empty());
        viewport.removeChildComponent (&page);
        demo.service().clearFaults();
    }
}

TEST_F (HomePageServiceTest, PopularSoundsOfAStartWithoutTheServiceGiveWayToItsListOnceItIsReached)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // The service's popular sounds as the row asks for them, as many as it shows.
    const auto expected = servicePopularSoundIds (HomePageMediaFileGridView::maxItems);
    ASSERT_FALSE (expected.isEmpty());

    // A folder of the user's on disk, which a list answered from this computer's content shows.
    ASSERT_NO_FATAL_FAILURE (addLocalDrumsFolder());

    // The next start goes on while the connectivity probe finds nothing.
    MediaLibManager::deleteInstance();
    runMessageLoopFor (20);
    const auto reachable = OnlineChecker::getProbeAddress();
    auto* checker = OnlineChecker::getInstance();
    const auto probeWith = [checker] (const juce::String& address, bool online)
    {
        checker->stopTimer();
        ASSERT_TRUE (waitUntil ([checker] { return !checker->isThreadRunning(); }, 10000));
        OnlineChecker::setProbeAddress (address);
        checker->startThread();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return checker->isOnline() == online; }, 10000));
    };
    probeWith ("http://127.0.0.1:1/", false);

    auto popular = demo.manager().getListModel (MediaType::Popular);
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return popular->currentPage.load() == -1 && !popular->isLoadingMediaItems.load(); }, 10000));

    juce::Component viewport;
    viewport.setSize (854, 650);
    HomePageComponent page ("HomePage", nullptr);
    viewport.addAndMakeVisible (page);
    page.parentSizeChanged();
    settleSections (page);
    auto& grid = *page.getPopularSounds()->getGridView();
    const auto shown = [&grid]
    {
        juce::Array<juce::int64> ids;
        for (const auto& item : grid.getItems())
            ids.add (item->getFile()->m_id.load());
        return ids;
    };

    // Reached: the row shows the service's list in place of what this computer answered.
    probeWith (reachable, true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return shown() == expected; }, 20000))
        << shown().size() << " shown of " << expected.size() << ", first " << (shown().isEmpty() ? 0 : shown()[0]);
    viewport.removeChildComponent (&page);
}

TEST_F (HomePageServiceTest, TheFavouriteToggleRunsOffTheMessageThreadAndARefusalPutsItBack)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* file = cloudSound (demo.manager());
    ASSERT_NE (file, nullptr);
    const bool before = file->m_favourite;

    HomePageMediaFileItem item (file);
    item.setSize (306, 60);
    const auto glyphColour = [&] { return item.getFavoriteButton().findColour (juce::TextButton::textColourOffId); };
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();

    // Slowed: the flag flips at once and the message thread keeps running while the service thinks.
    demo.service().injectFault (faultRule ("/api/v3/sounds/favorites/*", "delay_ms", 800, 1));
    Ticker ticker;
    ticker.startTimer (10);
    item.getFavoriteButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item.isFavouriteRequestRunning(); }, 2000));
    EXPECT_EQ (file->m_favourite, !before);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !item.isFavouriteRequestRunning(); }, 10000));
    EXPECT_GT (ticker.ticks, 20);
    EXPECT_EQ (file->m_favourite, !before);
    runMessageLoopFor (30);
    EXPECT_EQ (glyphColour(), !before ? theme.getDefaultFontIconColourOn() : theme.getDefaultFontIconColourOff());
    demo.service().clearFaults();

    // Refused, then unreachable: the flag and the glyph go back.
    for (const auto* kind : { "status", "reset" })
    {
        SCOPED_TRACE (kind);
        const bool current = file->m_favourite;
        auto rule = faultRule ("/api/v3/sounds/favorites/*", kind,
                               juce::String (kind) == "status" ? juce::var (500) : juce::var (true));
        rule.getDynamicObject()->setProperty ("delay_ms", 400);
        demo.service().injectFault (rule);
        item.getFavoriteButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return item.isFavouriteRequestRunning(); }, 2000));
        EXPECT_EQ (file->m_favourite, !current);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !item.isFavouriteRequestRunning(); }, 15000));
        runMessageLoopFor (30);
        EXPECT_EQ (file->m_favourite, current);
        EXPECT_EQ (glyphColour(), current ? theme.getDefaultFontIconColourOn() : theme.getDefaultFontIconColourOff());
        demo.service().clearFaults();
    }
}

namespace
{
/** The scheduler's state of a thread of this process: 'R' while it runs or may run, 'S' or 'D' while it waits (for
    a lock, a poll, a sleep). */
char threadState (pid_t thread)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (thread) + "/stat").loadFileAsString();
    const auto nameEnd = stat.lastIndexOfChar (')');
    return nameEnd < 0 ? '?' : (char)stat.substring (nameEnd + 1).trimStart()[0];
}

/** Holds an item's data lock on a thread of its own while the message thread writes the item's favourite flag,
    until the flag has changed meanwhile (written without the lock) or the message thread has stopped to wait
    (for the lock). */
struct DataLockHolder : juce::Thread
{
    DataLockHolder (VTMediaLibFile& f) : juce::Thread ("data lock holder"), file (f), before (f.m_favourite) { }
    ~DataLockHolder() override { stopThread (-1); }

    void run() override
    {
        const juce::ScopedLock held (VTMediaLibFileLockProbe::lockOf (file));
        holding = true;

        while (!writing)
            juce::Thread::yield();

        for (;;)
        {
            if (file.m_favourite != before)
            {
                changedWhileHeld = true;
                break;
            }

            if (threadState (messageThread) != 'R')
                break;

            juce::Thread::yield();
        }
    }

    VTMediaLibFile& file;
    const bool before;
    const pid_t messageThread = (pid_t)::syscall (SYS_gettid);
    std::atomic<bool> holding { false }, writing { false }, changedWhileHeld { false };
};
} // namespace

TEST_F (HomePageServiceTest, AFavouriteFlagIsWrittenUnderTheItemsDataLock)
{
    // Other threads copy an item's fields under its data lock (a folder move): a like from the Saved list's menu or
    // from the home page writes the flag under it too. The lock is held from another thread while the like is
    // made: the write waits for it, and the flag changes only once the lock is let go.
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* file = cloudSound (demo.manager());
    ASSERT_NE (file, nullptr);
    HomePageMediaFileItem item (file);
    item.setSize (306, 60);

    const std::pair<const char*, std::function<void()>> likes[] = {
        { "a list's menu",
          [&]
          {
              juce::Array<VTMediaLibFile*> items { file };
              MediaLibHelper::performFavourite (items);
          } },
        { "the home page", [&] { item.buttonClicked (&item.getFavoriteButton()); } },
    };

    for (const auto& [where, like] : likes)
    {
        SCOPED_TRACE (where);
        const bool before = file->m_favourite;
        DataLockHolder holder (*file);
        holder.startThread();
        ASSERT_TRUE (waitUntil ([&] { return holder.holding.load(); }, 10000));
        holder.writing = true;
        like();
        ASSERT_TRUE (holder.waitForThreadToExit (-1));
        EXPECT_FALSE (holder.changedWhileHeld.load()) << "the flag was written while another thread held the item's data lock";
        EXPECT_EQ (file->m_favourite, !before);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !item.isFavouriteRequestRunning(); }, 20000));
        deliverPostedMessages();
    }
}

TEST_F (HomePageServiceTest, DownloadCancelAndDragOutOfAPopularSound)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* cancelled = cloudSound (demo.manager(), 1);
    auto* file = cloudSound (demo.manager());
    ASSERT_NE (file, nullptr);
    ASSERT_NE (cancelled, nullptr);

    // A cancelled download leaves no file, finished or partial.
    {
        demo.service().injectFault (faultRule ("/files/content/" + juce::String (cancelled->m_id) + "/*", "stall_ms", 3000, 1));
        HomePageMediaFileItem item (cancelled);
        item.setSize (306, 60);
        item.downloadButtonClicked();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !cancelled->m_cancelId.isEmpty(); }, 5000));
        item.cancelButtonClicked();
        runMessageLoopFor (3500);
        const auto target = cancelled->getItemAsFile();
        EXPECT_FALSE (target.existsAsFile());
        EXPECT_TRUE (
            target.getParentDirectory().findChildFiles (juce::File::findFiles, false, target.getFileName() + "*").isEmpty());
        demo.service().clearFaults();
    }

    // Not downloaded yet: a long drag of the title plays like a click and hands nothing out.
    juce::StringArray handedOut;
    juce::Component window;
    window.setSize (306, 60);
    HomePageMediaFileItem item (file);
    item.setSize (306, 60);
    item.m_dragFilesOut = [&] (const juce::StringArray& files) { handedOut.addArray (files); };
    window.addAndMakeVisible (item);
    DesktopHost host (window);
    const juce::Point<int> title (100, 15);
    host.press (title);
    host.mouseAt (title + juce::Point<int> (30, 0), juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (item.isDragging());
    host.release (title + juce::Point<int> (30, 0));
    EXPECT_TRUE (item.getPlayerComponent().m_keepShown);
    item.getPlayerComponent().m_keepShown = false;

    // Downloaded through the item: the file lands in the user's folder.
    item.downloadButtonClicked();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return file->getItemAsFile().existsAsFile(); }, 20000));
    EXPECT_GT (file->getItemAsFile().getSize(), 0);

    // 5 px is still a click; 6 px starts the drag with the copying cursor, and releasing inside only resets it.
    struct Case
    {
        int distance;
        bool drags;
    } cases[] = { { 5, false }, { 6, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        item.getPlayerComponent().m_keepShown = false;
        host.press (title);
        host.mouseAt (title + juce::Point<int> (c.distance, 0), juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ (item.isDragging(), c.drags);
        if (c.drags)
        {
            // The application's drawn copying pointer, never the framework's (decoded from a picture).
            const auto cursor = item.getTitleLabel().getMouseCursor();
            EXPECT_TRUE (cursor != juce::MouseCursor::NormalCursor);
            EXPECT_TRUE (cursor != juce::MouseCursor::CopyingCursor);
        }
        host.release (title + juce::Point<int> (c.distance, 0));
        EXPECT_FALSE (item.isDragging());
        EXPECT_EQ (item.getPlayerComponent().m_keepShown, !c.drags);
        EXPECT_EQ (item.getTitleLabel().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }
    EXPECT_TRUE (handedOut.isEmpty());

    // Leaving the window while dragging hands the file out; gone from disk, the drag is refused.
    host.press (title);
    host.mouseAt (title + juce::Point<int> (10, 0), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (item.isDragging());
    host.mouseAt ({ 100, 400 }, juce::ModifierKeys::leftButtonModifier);
    host.mouseAt ({ 120, 420 }, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (handedOut.size(), 1);
    EXPECT_EQ (handedOut[0], file->getItemAsFile().getFullPathName());
    host.release ({ 100, 400 });

    handedOut.clear();
    ASSERT_TRUE (file->getItemAsFile().deleteFile());
    host.press (title);
    host.mouseAt (title + juce::Point<int> (10, 0), juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (item.isDragging());
    host.mouseAt ({ 100, 400 }, juce::ModifierKeys::leftButtonModifier);
    host.release ({ 100, 400 });
    EXPECT_TRUE (handedOut.isEmpty());
    window.removeChildComponent (&item);
}
