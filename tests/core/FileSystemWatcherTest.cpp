// Folder watching against real temporary folder trees: the native watcher's batches, and the watcher's
// scan requests with the application's own downloads left out.
#include "core/FileSystemWatcher.h"
#include "core/NativeFileSystemWatcher.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <thread>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
struct Change
{
    // An item that was not renamed carries its own path in oldPath as well, as the expected
    // REMOVED entry in the rename test shows.
    juce::String path, oldPath;
    FileEvent kind;
    // The number of the delivery the change came in, counted from 1.
    int batch;

    // The batch is left out of the comparison, so an expected list can be written with batch 0 and
    // still equal changes that were recorded in batch 1.
    bool operator== (const Change& other) const { return path == other.path && oldPath == other.oldPath && kind == other.kind; }
};

// GoogleTest finds this operator when a comparison fails and prints the changes with it. The kind
// appears as its enum number.
std::ostream& operator<< (std::ostream& stream, const Change& change)
{
    return stream << (int)change.kind << " " << change.path << " (from " << change.oldPath << ")";
}

/** Records what the native watcher hands on, with the number of the batch each change came in. */
struct RecordingListener : INativeFileSystemWatcher::Listener
{
    void FileChanged (const juce::String& path, const juce::String& oldPath, FileEvent event) override
    {
        // Delivery on the message thread is part of what is tested. It is also why the list below
        // needs no lock, since the tests read it on that same thread.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        // The number is read during the delivery itself. The burst test expects 1 for the first
        // batch, so it relies on the counter being raised before the listeners are called.
        changes.push_back ({ path, oldPath, event, NativeFileSystemWatcher::getInstance()->getNumBatchesDelivered() });

        // 0 means that nothing has arrived yet, so later changes leave the time of the first one
        // in place.
        if (firstDelivery == 0)
            firstDelivery = juce::Time::getMillisecondCounterHiRes();
    }

    // Counts exact matches of path and kind over all batches so far. The old path and the batch
    // are ignored, so a repeat in a later batch raises the result too.
    int count (const juce::String& path, FileEvent kind) const
    {
        return (int)std::count_if (changes.begin(), changes.end(),
                                   [&] (const Change& c) { return c.path == path && c.kind == kind; });
    }

    std::vector<Change> changes;
    // Milliseconds on the same high-resolution counter that the tests read for their start times,
    // so the two can be subtracted.
    double firstDelivery = 0;
};

/** A media library that counts scan requests; its scan timer restarts on every request as the real one does. */
struct FakeLibrary : FileSystemWatcher::Library, private juce::Timer
{
    // Hands the list out as it stands, duplicates included, which leaves the removal of repeats to
    // the watcher under test.
    juce::StringArray getFoldersToWatch() override { return folders; }

    void requestLibraryScan() override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++requests;
        lastRequest = juce::Time::getMillisecondCounterHiRes();
        // Starting a running JUCE timer begins its interval again. Requests less than 500 ms apart
        // therefore keep pushing the scan back, and one scan follows 500 ms after the last of
        // them.
        startTimer (500);
    }

    void timerCallback() override
    {
        // JUCE timers repeat until stopped. Without this line one request would add a further
        // entry to the scans every 500 ms.
        stopTimer();
        scans.push_back (juce::Time::getMillisecondCounterHiRes());
    }

    juce::StringArray folders;
    // Counts the requests, while the scans below count what is left after the timer has merged
    // them. Tests compare the two.
    int requests = 0;
    double lastRequest = 0;
    // The time of each scan on the high-resolution counter, so the size is the number of scans.
    std::vector<double> scans;
};

/** Writes the file in place, as the download engine does (no temporary file renamed over it). */
void write (const juce::File& file, const juce::String& text = "data")
{
    // Missing parents are made as well, so writing Kits/808/Kick.wav in an empty folder creates
    // two folders and then the file.
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // A JUCE output stream opens an existing file at its end. Going back to 0 and truncating
    // replaces the old content without making a new file. A failed ASSERT leaves this helper
    // alone; the calling test runs on.
    ASSERT_TRUE (out.setPosition (0) && out.truncate().wasOk());
    ASSERT_TRUE (out.writeText (text, false, false, nullptr));
}

void append (const juce::File& file, const juce::String& text)
{
    // The file is opened, written and closed in this one call, so two calls in a row are two
    // separate modifications.
    ASSERT_TRUE (file.appendText (text));
}

/** Watches the folders and waits until the watches are in place. */
void watch (const juce::StringArray& folders)
{
    auto* native = NativeFileSystemWatcher::getInstance();
    {
        // The lock is held over both calls, so other code that takes it cannot come in between the
        // old list and the new one. The braces release it before the wait below.
        const juce::ScopedLock sl (native->lock);
        native->stopWatching();
        native->startWatchingForDirectory (folders);
    }
    // This fails when nothing can be watched, so a test with an empty list has to make the two
    // calls itself.
    ASSERT_TRUE (vt::test::waitUntil ([native] { return native->isWatching(); }));
}

/** Runs the loop until a batch more than before has arrived, then a little longer to show nothing follows. */
bool waitForBatches (int count, int quietMs = 1500)
{
    // The count is compared with the running total of batches, so a test's second wait passes 2,
    // not 1. The quiet time runs even after a timeout. Batches arriving in it do not alter the
    // result, so a test that allows no further batch must check the total itself.
    auto* native = NativeFileSystemWatcher::getInstance();
    const bool arrived = runMessageLoopUntil ([&] { return native->getNumBatchesDelivered() >= count; }, 10000);
    runMessageLoopFor (quietMs);
    return arrived;
}

bool anyMouseButtonDown()
{
    // JUCE's isDragging() is true as soon as a source is pressed, even if it has not moved.
    for (const auto& mouse : juce::Desktop::getInstance().getMouseSources())
        if (mouse.isDragging())
            return true;

    return false;
}

// Tests the native watcher alone, with a fresh instance, an empty temporary folder and a recording
// listener for each test. Nothing is watched until the test calls watch().
class NativeWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The watcher is a singleton. An instance left by an earlier test would bring its watches,
        // listeners and batch count along, and the waits for batch 1 would end at once.
        NativeFileSystemWatcher::deleteInstance();
        root = vt::test::makeTempFolder ("watched");
        NativeFileSystemWatcher::getInstance()->addListener (&listener);
    }

    void TearDown() override
    {
        // The watcher holds a pointer to the listener member, so it has to go before the fixture
        // is destroyed.
        NativeFileSystemWatcher::deleteInstance();
        // The limit is set through a static function and is not tied to the instance just deleted.
        // Putting it back to 0 keeps the limit test's value of 2 out of later tests.
        NativeFileSystemWatcher::setWatchLimit (0);
    }

    juce::String pathOf (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

    juce::File root;
    RecordingListener listener;
};

// Tests the watcher on top of the native one, with a library folder of its own and a fake media
// library. Tests either call startWatching() and change real files, or call FileChanged() directly
// with invented paths.
class WatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The watcher goes first because it takes itself off the native watcher's listener list
        // when deleted, which needs that instance to be there still.
        FileSystemWatcher::deleteInstance();
        NativeFileSystemWatcher::deleteInstance();
        FoldersManager::deleteInstance();

        libraryRoot = vt::test::makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders ("jo.doe@velkora.example", "DefaultEnvironment",
                                                       libraryRoot.getFullPathName());
        FoldersManager::getFolder (FoldersManager::FolderType::FACTORY, true);
        FoldersManager::getFolder (FoldersManager::FolderType::USER, true);

        // The function hands out the fake library only once it exists, and asking with create set
        // makes it exist. A test can thus tell from libraryExists whether the watcher asked for a
        // library to be made.
        FileSystemWatcher::setLibraryAccess (
            [this] (bool create) -> FileSystemWatcher::Library*
            {
                if (create)
                    libraryExists = true;
                return libraryExists ? &library : nullptr;
            });
    }

    void TearDown() override
    {
        FileSystemWatcher::deleteInstance();
        NativeFileSystemWatcher::deleteInstance();
        FoldersManager::deleteInstance();
        // The function set in SetUp captures this fixture, so it must not stay in place once the
        // fixture is gone. It is cleared after the watcher that calls it has been deleted.
        FileSystemWatcher::setLibraryAccess (nullptr);
    }

    /** Has the watcher watch its folders and waits until it does. */
    void startWatching()
    {
        // update() does nothing while there is no library, so the flag has to be set before the
        // call.
        libraryExists = true;
        FileSystemWatcher::getInstance()->update();
        auto* native = NativeFileSystemWatcher::getInstance();
        // The message loop runs during the wait, so that work update() passes to the message
        // thread can be carried out.
        ASSERT_TRUE (runMessageLoopUntil ([native] { return native->isWatching(); }));
    }

    juce::File userFolder() const { return FoldersManager::getFolder (FoldersManager::FolderType::USER, false); }

    juce::File libraryRoot;
    FakeLibrary library;
    // While this is false the watcher gets a null library, unless it asks for one to be created.
    bool libraryExists = false;
};
} // namespace

//==============================================================================
TEST_F (NativeWatcherTest, ABurstOfChangesIsOneBatchAfterTheLatencyWithoutRepeats)
{
    watch ({ root.getFullPathName() });

    // Taken before the first write, so the measured time covers the whole latency and cannot come
    // out too short.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 10; ++i)
        write (root.getChildFile ("Loop" + juce::String (i) + ".wav"));

    // One file written to twice, then a second time.
    append (root.getChildFile ("Loop3.wav"), "more");
    append (root.getChildFile ("Loop3.wav"), "and more");

    ASSERT_TRUE (waitForBatches (1));
    // The wait before this ran on for the default 1500 ms, so a second batch would have shown up
    // in the total.
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getNumBatchesDelivered(), 1);
    // The 50 ms are a tolerance for timers that fire a little early.
    EXPECT_GE (listener.firstDelivery - started, NativeFileSystemWatcher::latencyMs - 50);

    for (int i = 0; i < 10; ++i)
    {
        const auto path = pathOf ("Loop" + juce::String (i) + ".wav");
        EXPECT_EQ (listener.count (path, FileEvent::CREATED), 1) << path;
        // Loop3.wav was written three times, once by write() and twice by append(), and still has
        // a single MODIFIED. Repeats within a batch are merged by path and kind.
        EXPECT_EQ (listener.count (path, FileEvent::MODIFIED), 1) << path;
    }

    for (const auto& change : listener.changes)
        EXPECT_EQ (change.batch, 1);
}

TEST_F (NativeWatcherTest, ANewSubFolderIsWatchedWithWhatWasMadeInItAtOnce)
{
    watch ({ root.getFullPathName() });

    // Made together with the folders: possibly before their watches are in place.
    write (root.getChildFile ("Kits/808/Kick.wav"));
    ASSERT_TRUE (waitForBatches (1, 200));
    EXPECT_EQ (listener.count (pathOf ("Kits"), FileEvent::CREATED), 1);
    EXPECT_EQ (listener.count (pathOf ("Kits/808"), FileEvent::CREATED), 1);
    // The file may be found both by looking through the new folder and through its fresh watch.
    // The count of exactly 1 requires that it is reported once either way.
    EXPECT_EQ (listener.count (pathOf ("Kits/808/Kick.wav"), FileEvent::CREATED), 1);

    // Later changes deep in the new folders arrive as well.
    write (root.getChildFile ("Kits/808/Snare.wav"));
    ASSERT_TRUE (waitForBatches (2, 200));
    EXPECT_EQ (listener.count (pathOf ("Kits/808/Snare.wav"), FileEvent::CREATED), 1);
    // The three are the root, Kits and Kits/808.
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getNumWatchedFolders(), 3);
}

TEST_F (NativeWatcherTest, ARenameIsOneEventWithBothNamesAndARemovalIsReported)
{
    // The items exist before the watch begins, so their creation is not reported and the first
    // batch holds just the three changes made below.
    write (root.getChildFile ("Old.wav"));
    write (root.getChildFile ("Gone.wav"));
    root.getChildFile ("Folder").createDirectory();
    watch ({ root.getFullPathName() });

    ASSERT_TRUE (root.getChildFile ("Old.wav").moveFileTo (root.getChildFile ("New.wav")));
    ASSERT_TRUE (root.getChildFile ("Gone.wav").deleteFile());
    ASSERT_TRUE (root.getChildFile ("Folder").moveFileTo (root.getChildFile ("Renamed")));
    ASSERT_TRUE (waitForBatches (1, 200));

    const std::vector<Change> expected {
        { pathOf ("New.wav"), pathOf ("Old.wav"), FileEvent::RENAMED, 0 },
        { pathOf ("Gone.wav"), pathOf ("Gone.wav"), FileEvent::REMOVED, 0 },
        { pathOf ("Renamed"), pathOf ("Folder"), FileEvent::RENAMED, 0 },
    };
    // Whole lists are compared, so the order of the changes counts and an extra event fails the
    // test, such as a REMOVED for a renamed item's old name.
    EXPECT_EQ (listener.changes, expected);

    // The renamed folder's watch follows it.
    write (root.getChildFile ("Renamed/Inside.wav"));
    ASSERT_TRUE (waitForBatches (2, 200));
    // The event has to carry the new folder name. A watch still filed under the old one would
    // report Folder/Inside.wav.
    EXPECT_EQ (listener.count (pathOf ("Renamed/Inside.wav"), FileEvent::CREATED), 1);
}

TEST_F (NativeWatcherTest, HiddenNamesDeliverNothing)
{
    watch ({ root.getFullPathName() });

    write (root.getChildFile (".DS_Store"));
    write (root.getChildFile (".hidden/visible.wav"));
    // A fixed wait past the latency, since the test is about what must not arrive and not about a
    // number of batches.
    runMessageLoopFor (NativeFileSystemWatcher::latencyMs + 800);

    // The check looks at the part after the last slash. For .hidden/visible.wav that is
    // visible.wav, which passes, while an event for .hidden itself would fail.
    for (const auto& change : listener.changes)
        EXPECT_FALSE (change.path.fromLastOccurrenceOf ("/", false, false).startsWithChar ('.')) << change;

    // Only the item whose own name is visible is reported, as with every folder below the watched one.
    EXPECT_EQ (listener.count (pathOf (".hidden/visible.wav"), FileEvent::CREATED), 1);
}

TEST_F (NativeWatcherTest, ANewListReplacesTheOldOneAndAnEmptyListWatchesNothing)
{
    const auto other = vt::test::makeTempFolder ("other");
    // Of the four entries one remains: the second is the root again with a trailing slash, the
    // third is not absolute and the fourth does not exist.
    watch ({ root.getFullPathName(), root.getFullPathName() + "/", "relative/path",
             other.getChildFile ("missing").getFullPathName() });
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getNumWatchedFolders(), 1);

    watch ({ other.getFullPathName() });
    // The unwatched file is written first. When the batch with the watched file has come, an event
    // for this one would have had its chance to arrive.
    write (root.getChildFile ("NotWatched.wav"));
    write (other.getChildFile ("Watched.wav"));
    ASSERT_TRUE (waitForBatches (1, 200));
    EXPECT_EQ (listener.count (pathOf ("NotWatched.wav"), FileEvent::CREATED), 0);
    EXPECT_EQ (listener.count (other.getChildFile ("Watched.wav").getFullPathName(), FileEvent::CREATED), 1);

    auto* native = NativeFileSystemWatcher::getInstance();
    {
        const juce::ScopedLock sl (native->lock);
        native->stopWatching();
        native->startWatchingForDirectory ({});
    }
    // Checked straight after the calls, without a wait, so the watching must have ended by the
    // time they return.
    EXPECT_FALSE (native->isWatching());
    EXPECT_TRUE (native->getWatchedPaths().isEmpty());
}

TEST_F (NativeWatcherTest, AtTheWatchLimitOneClearLogLineAndTheWatchedFoldersGoOn)
{
    for (const auto* folder : { "A", "B", "C", "D" })
        root.getChildFile (folder).createDirectory();

    // The root and its four subfolders would need five watches, so a limit of 2 leaves three
    // folders without one.
    NativeFileSystemWatcher::setWatchLimit (2);
    // The log level and the capturing logger are set up before watch(), because the line is
    // expected while the watches are being put in place.
    const vt::test::ScopedLogLevel level (LogLevel::Error);
    vt::test::CapturingLogger log;

    watch ({ root.getFullPathName() });
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getNumWatchedFolders(), 2);

    const auto lines = log.recordsContaining ("limit of watched folders");
    // This must be an ASSERT, since the next line reads the first entry.
    ASSERT_EQ (lines.size(), 1);
    // The message has to name the Linux kernel setting that limits the watches, so the user can
    // find what to raise.
    EXPECT_TRUE (lines[0].contains ("fs.inotify.max_user_watches")) << lines[0];

    write (root.getChildFile ("Top.wav"));
    ASSERT_TRUE (waitForBatches (1, 200));
    // The change in the root arrives although the limit was reached, so the root is among the two
    // watched folders.
    EXPECT_EQ (listener.count (pathOf ("Top.wav"), FileEvent::CREATED), 1);
    EXPECT_EQ (log.recordsContaining ("limit of watched folders").size(), 1);
}

//==============================================================================
TEST_F (WatcherTest, UpdateWithoutALibraryChangesNothingAndCreatesNone)
{
    FileSystemWatcher::getInstance()->update();
    runMessageLoopFor (100);

    // Had update() asked for the library with create set, the access function would have turned
    // this flag to true.
    EXPECT_FALSE (libraryExists);
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getWatchedPaths().size(), 0);
}

TEST_F (WatcherTest, UpdateWatchesTheLibrarysFoldersThenFactoryAndUserEachOnce)
{
    const auto offline = vt::test::makeTempFolder ("offline").getFullPathName();
    const auto kept = vt::test::makeTempFolder ("kept").getFullPathName();
    // Each folder is listed twice. The expected list keeps the first place of each, followed by
    // the factory and the user folder.
    library.folders = { offline, kept, offline, kept };

    startWatching();
    const auto factory = FoldersManager::getFolder (FoldersManager::FolderType::FACTORY, false).getFullPathName();
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->getWatchedPaths(),
               juce::StringArray (offline, kept, factory, userFolder().getFullPathName()));

    // Updating from a worker thread reaches the message thread too.
    const auto more = vt::test::makeTempFolder ("more").getFullPathName();
    library.folders.add (more);
    std::thread worker ([] { FileSystemWatcher::getInstance()->update(); });
    // The worker is joined before the message loop runs again. An update() that waited for the
    // message thread would hang here, so it has to pass its work on and return.
    worker.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return NativeFileSystemWatcher::getInstance()->getWatchedPaths().contains (more); }));
}

TEST_F (WatcherTest, ADownloadRequestsNoScanUntilTheUserChangesItsFile)
{
    startWatching();
    const auto target = userFolder().getChildFile ("Kick.wav");
    const auto temporary = userFolder().getChildFile ("Kick.wav.vtdown");

    // The download engine writes the temporary file and renames it over the target when complete.
    write (temporary, "part");
    append (temporary, " and the rest");
    // No quiet time, so the test goes on as soon as the batch is in and the rename falls into a
    // later one.
    ASSERT_TRUE (waitForBatches (1, 0));
    // The entry is filed under the target's path, which is the temporary path without .vtdown,
    // although the target does not exist yet.
    EXPECT_TRUE (FileSystemWatcher::getInstance()->downloadingFiles.get (target.getFullPathName(), false));

    ASSERT_TRUE (temporary.moveFileTo (target));
    // The 700 ms outlast the fake library's 500 ms timer, so a scan that was wrongly requested
    // would have run by now.
    ASSERT_TRUE (waitForBatches (2, 700));
    EXPECT_EQ (library.requests, 0);
    EXPECT_FALSE (FileSystemWatcher::getInstance()->downloadingFiles.get (target.getFullPathName(), false));

    // Now the file is the user's: a change to it is noticed, in whichever batch its event comes (under load the
    // rename's events may take more than one).
    append (target, "edited");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return library.requests >= 1; }, 10000));
    runMessageLoopFor (700);
    EXPECT_EQ (library.requests, 1);
    EXPECT_EQ (library.scans.size(), 1u);
}

TEST_F (WatcherTest, AFailedDownloadLeavesNoEntryBehind)
{
    startWatching();
    const auto target = userFolder().getChildFile ("Snare.wav");
    const auto temporary = userFolder().getChildFile ("Snare.wav.vtdown");

    write (temporary, "part");
    ASSERT_TRUE (waitForBatches (1, 0));
    ASSERT_TRUE (FileSystemWatcher::getInstance()->downloadingFiles.get (target.getFullPathName(), false));

    // The transfer fails: its temporary file is deleted and the target never made.
    ASSERT_TRUE (temporary.deleteFile());
    ASSERT_TRUE (waitForBatches (2, 0));
    // The map is searched by key here, because get() with false as its default cannot tell a
    // missing entry from one that holds false.
    EXPECT_EQ (FileSystemWatcher::getInstance()->downloadingFiles.getMap().count (target.getFullPathName()), 0u);
    EXPECT_EQ (library.requests, 0);

    // The user then puts a file of that name there: it is noticed.
    write (target, "the user's own");
    ASSERT_TRUE (waitForBatches (3, 700));
    // A new file gives a CREATED and a MODIFIED event, and either may ask for a scan. The number
    // of requests is therefore left open, while the timer merges them into one scan.
    EXPECT_GE (library.requests, 1);
    EXPECT_EQ (library.scans.size(), 1u);
}

TEST_F (WatcherTest, EachChangeIsJudgedByTheDownloadsUnderWay)
{
    // FileChanged() is called directly and nothing is watched, so the paths need not exist and no
    // latency is involved.
    auto& watcher = *FileSystemWatcher::getInstance();
    libraryExists = true;
    const juce::String target ("/lib/User/Kick.wav"), temporary ("/lib/User/Kick.wav.vtdown");

    // The number of requests is the running total after the step, not what the step adds. The last
    // field tells whether the target has an entry, whatever path the step is about.
    struct Step
    {
        juce::String path, oldPath;
        FileEvent event;
        int requestsAfter;
        bool downloadingAfter;
    };

    // The steps build on one another and cannot be reordered. A MODIFIED of the target raises the
    // total from 0 to 1 during the download, the rename leaves it at 1, and the next MODIFIED
    // makes it 2 with the entry gone.
    const Step steps[] = {
        // A temporary file's old path that differs from its path changes nothing.
        { temporary, "/lib/User/Other", FileEvent::RENAMED, 0, false },
        { temporary, temporary, FileEvent::CREATED, 0, true },
        { temporary, temporary, FileEvent::MODIFIED, 0, true },
        // The download's own writes to the target each ask for a scan; the entry stays.
        { target, target, FileEvent::MODIFIED, 1, true },
        // Any other change of the target ends the entry without a scan.
        { target, temporary, FileEvent::RENAMED, 1, false },
        { target, target, FileEvent::MODIFIED, 2, false },
        { target, target, FileEvent::OTHER, 2, false },
        { "/lib/User/Other.wav", "/lib/User/Other.wav", FileEvent::CREATED, 3, false },
        { "/lib/User/Other.wav", "/lib/User/Other.wav", FileEvent::RENAMED, 4, false },
        { "/lib/User/Other.wav", "/lib/User/Other.wav", FileEvent::REMOVED, 5, false },
    };

    for (const auto& step : steps)
    {
        watcher.FileChanged (step.path, step.oldPath, step.event);
        EXPECT_EQ (library.requests, step.requestsAfter) << step.path << " " << (int)step.event;
        EXPECT_EQ (watcher.downloadingFiles.getMap().count (target) != 0, step.downloadingAfter)
            << step.path << " " << (int)step.event;
    }
}

TEST_F (WatcherTest, TenChangesWithin400MsLeadToOneScan500MsAfterTheLast)
{
    auto& watcher = *FileSystemWatcher::getInstance();
    libraryExists = true;

    for (int i = 0; i < 10; ++i)
    {
        watcher.FileChanged ("/lib/User/Loop" + juce::String (i) + ".wav", "/lib/User/Loop" + juce::String (i) + ".wav",
                             FileEvent::CREATED);
        // Ten rounds of 40 ms spread the changes over about 400 ms. The gaps are far below 500 ms,
        // so the library's timer is restarted each time before it can fire.
        runMessageLoopFor (40);
    }

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !library.scans.empty(); }, 3000));
    // Time enough for a second scan to show up, if there were one.
    runMessageLoopFor (700);
    EXPECT_EQ (library.requests, 10);
    ASSERT_EQ (library.scans.size(), 1u);
    // The framework's timers may fire a few tens of milliseconds early.
    EXPECT_GE (library.scans[0] - library.lastRequest, 400.0);
}

TEST_F (WatcherTest, LeavesItsListenerListsWhenDeleted)
{
    // Creating the instance is what registers it with the native watcher, so the result is not
    // needed.
    FileSystemWatcher::getInstance();
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->listeners.size(), 1);

    FileSystemWatcher::deleteInstance();
    EXPECT_EQ (NativeFileSystemWatcher::getInstance()->listeners.size(), 0);

    // A moved library root no longer reaches it.
    FoldersManager::getInstance()->moveRootPath (vt::test::makeTempFolder ("moved").getChildFile ("Velkora"));
    // Lets a notice of the move that was posted to the message thread arrive before the check.
    runMessageLoopFor (100);
    // Looks without creating, as getInstance() would make the very instance whose absence is
    // checked.
    EXPECT_EQ (FileSystemWatcher::getInstanceWithoutCreating(), nullptr);
}

TEST (FileSystemWatcher, DragOutWithNothingToDragOrNoButtonDownDoesNothing)
{
    const auto folder = vt::test::makeTempFolder ("drag");
    const auto file = folder.getChildFile ("Kick.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));

    // A precondition of the test: with a button held down, the second call below could start a
    // real drag.
    ASSERT_FALSE (anyMouseButtonDown());

    // The first call has no files. The second has a file but no pressed button, so each covers one
    // reason for doing nothing.
    FileSystemWatcher::performExternalDragDropOfFiles ({}, true);
    FileSystemWatcher::performExternalDragDropOfFiles (juce::StringArray (file.getFullPathName()), false);
    vt::test::runMessageLoopFor (50);

    // Neither call starts a drag; the file stays where it is.
    EXPECT_TRUE (file.existsAsFile());
    // The content is compared too, so a file that was moved away and replaced would be noticed.
    EXPECT_EQ (file.loadFileAsString(), "RIFF");
    EXPECT_FALSE (anyMouseButtonDown());
}
