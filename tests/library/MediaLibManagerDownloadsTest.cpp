// Downloads of items and packs against the emulator: what arrives, what is recorded, what the user is told,
// cancellation, and the failures that must leave no record behind.
#include "TransferTestSupport.h"

#include "FullDiskVfs.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/SoundPacksManager.h"
#include "support/LogCapture.h"

#include <set>
#include <thread>
#include <unistd.h>

using namespace vt::test;

namespace
{
/** The number of GET requests for each content file id. */
std::map<juce::int64, int> contentFetches (const juce::Array<juce::var>& requests)
{
    std::map<juce::int64, int> fetches;

    for (const auto& request : requests)
    {
        const auto path = request["path"].toString();

        if (request["method"] == "GET" && path.startsWith ("/files/content/"))
            ++fetches[path.fromFirstOccurrenceOf ("/files/content/", false, false)
                          .upToFirstOccurrenceOf ("/", false, false)
                          .getLargeIntValue()];
    }

    return fetches;
}

/** Processes that only spin, as many as asked for, from construction until destruction (each ended by its own id, and
    by itself once this process is gone): the threads of a pass are then preempted at any point, as on a loaded machine. */
class BusyProcesses
{
public:
    explicit BusyProcesses (int count)
    {
        const auto spin = "while kill -0 " + juce::String ((int)::getpid())
            + " 2>/dev/null; do i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done; done";

        for (int i = 0; i < count; ++i)
        {
            auto process = std::make_unique<juce::ChildProcess>();

            if (process->start (juce::StringArray { "/bin/sh", "-c", spin }, 0))
                processes.push_back (std::move (process));
        }
    }

    ~BusyProcesses()
    {
        for (auto& process : processes)
        {
            process->kill();
            process->waitForProcessToFinish (10000);
        }
    }

private:
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

/** This process's threads as gdb shows them, for a failure that waits on a stuck thread (empty without gdb). */
juce::String threadStacks()
{
    juce::ChildProcess gdb;

    if (!gdb.start (juce::StringArray { "gdb", "-p", juce::String ((int)::getpid()), "-batch", "-ex", "set pagination off",
                                        "-ex", "thread apply all bt 30" }))
        return {};

    const auto stacks = gdb.readAllProcessOutput();
    gdb.waitForProcessToFinish (60000);
    return stacks;
}

juce::var element (juce::int64 id, const juce::String& fileName)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("type", "file");
    object->setProperty ("title", fileName.upToLastOccurrenceOf (".", false, false));
    object->setProperty ("filename", fileName);
    object->setProperty ("filetype", "sound");
    object->setProperty ("soundtype", "one_shot");
    object->setProperty ("is_viewable", true);
    object->setProperty ("size", 1000);
    object->setProperty ("modified", "2026-01-02 10:00:00");
    return juce::var (object);
}
} // namespace

class MediaLibDownloadsTest : public LibraryTransfersTest
{
protected:
    /** Loose factory sounds of the catalogue (no sound sources or presets). */
    juce::Array<VTMediaLibFile*> looseSounds (int count)
    {
        juce::Array<VTMediaLibFile*> items;

        for (const auto& e : serviceList ("factory", "sound", 40))
            if (items.size() < count)
                items.add (cloudItem (e));

        return items;
    }

    juce::var serviceRecord (juce::int64 id)
    {
        return juce::JSON::parse (VTAPI::call (VTAPI::getSoundDetail, { juce::String (id) }, {}, nullptr))["results"];
    }

    std::shared_ptr<MediaLibPullTask> download (const juce::Array<VTMediaLibFile*>& items, const juce::String& cancelId)
    {
        for (auto* item : items)
        {
            item->m_cancelId = cancelId;
            item->setProgress (0.0f, juce::dontSendNotification);
        }

        return manager().downloadFilesAsync (items, cancelId);
    }
};

//==============================================================================
TEST_F (MediaLibDownloadsTest, SoundsArriveAreRecordedAndTheListenersHearOfThem)
{
    auto& m = manager();
    const auto items = looseSounds (3);
    ASSERT_EQ (items.size(), 3);

    auto task = download (items, "first-three");
    EXPECT_EQ (listener.started.size(), 1); // told on the caller's thread, at once
    ASSERT_TRUE (waitForTask (task));
    task.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.numFinished() == 1; }));

    juce::Array<juce::var> rows;
    DBWrapper().getDownloadedSounds (rows);

    for (auto* item : items)
    {
        const auto file = item->getItemAsFile();
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_TRUE (LibraryFiles::liesInsideUserFolder (file));
        EXPECT_EQ (item->m_localHash, LibraryFiles::sha256Of (file));
        EXPECT_EQ (item->m_hash, item->m_localHash);
        EXPECT_EQ (item->m_localSize, file.getSize());
        EXPECT_TRUE (item->m_cancelId.isEmpty());
        EXPECT_EQ (item->getProgress(), -1.0f);
        EXPECT_TRUE (m.m_downloadedFiles.contains (item));

        bool recorded = false;
        for (const auto& row : rows)
            recorded = recorded || (juce::int64)row["id"] == item->m_id;
        EXPECT_TRUE (recorded) << item->m_id;
    }

    EXPECT_EQ (listener.finished.getFirst(), items);
    EXPECT_EQ (requestsTo ("sounds/download", "POST").size(), 1);
    EXPECT_EQ (formValues (requestsTo ("sounds/download").getFirst(), "soundIds[]").size(), 3);
    EXPECT_TRUE (alerts->lines().isEmpty());

    // Every file was fetched once, and nothing was left half-written beside it.
    for (const auto& [id, fetches] : contentFetches (service->recentRequests()))
        EXPECT_EQ (fetches, 1) << id;

    for (auto* item : items)
        EXPECT_EQ (item->getItemAsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.vtdown"), 0);
}

TEST_F (MediaLibDownloadsTest, PresetsBringTheirSourcesAtEveryLevelAndASharedFileComesOnce)
{
    auto& m = manager();
    juce::Array<VTMediaLibFile*> presets;

    for (const auto& e : serviceList ("factory", "instruments"))
        presets.add (cloudItem (e));

    ASSERT_GE (presets.size(), 2);

    auto task = download (presets, "presets");
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    // One detail request per level: the presets, then the sound sources they use.
    const auto details = requestsTo ("sounds/components", "POST");
    ASSERT_EQ (details.size(), 2);
    EXPECT_EQ (formValues (details[0], "id[]").size(), presets.size());
    EXPECT_EQ (formValues (details[0], "recursively"), juce::StringArray ("1"));
    EXPECT_EQ (formValues (details[0], "with_details"), juce::StringArray ("1"));

    std::set<VTMediaLibFile*> sources;

    for (auto* preset : presets)
    {
        EXPECT_TRUE (preset->getItemAsFile().existsAsFile()) << preset->m_title;
        juce::Array<VTMediaLibFile*> parts;
        preset->flattenComponents (parts);
        EXPECT_FALSE (parts.isEmpty());

        for (auto* part : parts)
        {
            EXPECT_TRUE (part->getItemAsFile().existsAsFile()) << part->m_fileName;

            if (part->m_mainType == MediaMainType::SoundSource)
                sources.insert (part);
        }
    }

    // Sources are recorded with their components, under plain names, and their type read from the file.
    const auto rows = DBWrapper().getSoundSources();
    EXPECT_GE (rows.size(), sources.size());

    for (auto* source : sources)
    {
        EXPECT_EQ (source->m_localHash, LibraryFiles::sha256Of (source->getItemAsFile()));
        EXPECT_TRUE (m.m_downloadedFiles.contains (source));
    }

    // The catalogue's presets share sources: each file was fetched once all the same.
    int shared = 0;
    for (const auto& [id, fetches] : contentFetches (service->recentRequests()))
    {
        EXPECT_EQ (fetches, 1) << id;
        shared += fetches;
    }
    EXPECT_GT (shared, 0);

    // The presets heard of their sources.
    const juce::ScopedLock sl (listener.lock);
    EXPECT_FALSE (listener.changed.isEmpty());
}

TEST_F (MediaLibDownloadsTest, AMissingAddressGivesOneAlertLineAndNoTransfer)
{
    auto& m = manager();
    auto items = looseSounds (2);
    items.add (m.createMediaFile (element (99999001, "Nowhere.wav"), nullptr, VTMediaLibFile::DataOrigin::Service));

    auto task = download (items, "with-a-stranger");
    ASSERT_TRUE (waitForTask (task));
    task.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.numFinished() == 1; }));

    EXPECT_EQ (alerts->lines(), juce::StringArray ("Failed to retrieve the urls"));
    EXPECT_TRUE (contentFetches (service->recentRequests()).empty());

    // Nothing arrived: the items keep their download id (the failed state) and no progress.
    for (auto* item : items)
    {
        EXPECT_FALSE (item->getItemAsFile().exists());
        EXPECT_EQ (item->m_cancelId.get(), "with-a-stranger");
        EXPECT_EQ (item->getProgress(), -1.0f);
    }
}

TEST_F (MediaLibDownloadsTest, MoreThanTenThousandIdsAreAskedForInTwoRequests)
{
    auto& m = manager();
    juce::Array<VTMediaLibFile*> items;
    auto* results = new juce::DynamicObject();

    for (int i = 0; i < 10001; ++i)
    {
        const auto id = (juce::int64)200000000 + i;
        items.add (
            m.createMediaFile (element (id, "many-" + juce::String (i) + ".wav"), nullptr, VTMediaLibFile::DataOrigin::Service));
        // Addresses that lead nowhere: the test is about the address requests.
        results->setProperty (juce::Identifier (juce::String (id)), "http://127.0.0.1:1/many-" + juce::String (i) + ".wav");
    }

    auto* answer = new juce::DynamicObject();
    answer->setProperty ("results", juce::var (results));
    service->injectFault (faultRule ("/api/v3/sounds/download", "body", juce::JSON::toString (juce::var (answer), true), 2));

    // Reading the answer of 10,000 names takes JUCE's JSON reader a search per name: a ThreadSanitizer build
    // spends tens of seconds there, so the waits are longer in that build.
    auto task = download (items, "many");
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return requestsTo ("sounds/download", "POST").size() == 2; }, 30000 * sanitizerSlowdown));
    m.cancelDownloadingFiles ("many");
    ASSERT_TRUE (waitForTask (task, 60000 * sanitizerSlowdown));

    const auto requests = requestsTo ("sounds/download", "POST");
    ASSERT_EQ (requests.size(), 2);
    // The first body is too long for the emulator's log; its length tells the ids: "soundIds[]=" + 9 digits + "&".
    EXPECT_EQ (requests[0]["headers"]["Content-Length"].toString(), juce::String (10000 * 21));
    EXPECT_EQ (formValues (requests[1], "soundIds[]"), juce::StringArray ("200010000"));
}

TEST_F (MediaLibDownloadsTest, CancelByIdStopsTheDownloadQuietly)
{
    auto& m = manager();
    const auto items = looseSounds (4);
    service->injectFault (faultRule ("/files/content/*", "delay_ms", 3000));

    m.cancelDownloadingFiles ("nobody-asked"); // an id without a task does nothing

    auto task = download (items, "slow");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !contentFetches (service->recentRequests()).empty(); }, 15000));
    m.cancelDownloadingFiles ("slow");
    EXPECT_TRUE (task->m_aborted);
    ASSERT_TRUE (waitForTask (task));
    task.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.numFinished() == 1; }));

    EXPECT_TRUE (alerts->lines().isEmpty());

    for (auto* item : items)
    {
        EXPECT_FALSE (item->getItemAsFile().exists());
        EXPECT_TRUE (item->m_cancelId.isEmpty()); // a cancelled download is no failed one
        EXPECT_EQ (item->getProgress(), -1.0f);
        EXPECT_FALSE (m.m_downloadedFiles.contains (item));
        EXPECT_EQ (item->getItemAsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.vtdown"), 0);
    }
}

TEST_F (MediaLibDownloadsTest, AFailedTransferIsReportedAndNotRecorded)
{
    auto& m = manager();
    const auto items = looseSounds (2);
    auto* failing = items[0];
    const auto serviceHash = failing->m_hash;
    service->injectFault (faultRule ("/files/content/" + juce::String (failing->m_id) + "/*", "status", 500));

    auto task = download (items, "one-fails");
    ASSERT_TRUE (waitForTask (task));
    task.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.numFinished() == 1; }));

    EXPECT_EQ (alerts->lines(), juce::StringArray (failing->getItemAsFile().getFileName()));
    EXPECT_FALSE (failing->getItemAsFile().exists());
    EXPECT_EQ (failing->m_hash, serviceHash);
    EXPECT_TRUE (failing->m_localHash.isEmpty());
    EXPECT_FALSE (m.m_downloadedFiles.contains (failing));
    EXPECT_EQ (failing->m_cancelId.get(), "one-fails"); // the failed state the views show

    juce::Array<juce::var> rows;
    DBWrapper().getDownloadedSounds (rows);
    for (const auto& row : rows)
        EXPECT_NE ((juce::int64)row["id"], failing->m_id);

    EXPECT_TRUE (items[1]->getItemAsFile().existsAsFile());
    EXPECT_TRUE (m.m_downloadedFiles.contains (items[1]));
}

TEST_F (MediaLibDownloadsTest, BytesOtherThanTheServicesFileAreAFailedDownloadAndTheNextOneFetchesThemAgain)
{
    auto& m = manager();

    struct Case
    {
        const char* name;
        /** The keys the service leaves out of the item. */
        juce::StringArray dropped;
        bool taken;
    };

    const Case cases[] = {
        { "hash and size given", {}, false },
        { "only the hash given", { "size" }, false },
        { "only the size given", { "hash" }, false },
        { "neither given", { "hash", "size" }, true },
    };

    const auto listed = serviceList ("factory", "sound", 40);
    ASSERT_GE (listed.size(), (int)std::size (cases));
    // A 200 answer that is not the file: what a proxy or a broken server may send.
    const juce::String wrongBody = "<html>Service unavailable</html>";

    for (int i = 0; i < (int)std::size (cases); ++i)
    {
        const auto id = (juce::int64)listed[i]["id"];
        changeServiceItem (*service, id, juce::JSON::parse (R"({"modified": "2031-01-01 00:00:00"})"), cases[i].dropped);
        service->injectFault (faultRule ("/files/content/" + juce::String (id) + "/*", "body", wrongBody, 1));
    }

    juce::Array<VTMediaLibFile*> items;

    for (const auto& e : serviceList ("factory", "sound", 40))
        if (items.size() < (int)std::size (cases))
            items.add (cloudItem (e));

    ASSERT_EQ (items.size(), (int)std::size (cases));

    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i]->m_hash.isEmpty() && items[i]->m_size == 0, cases[i].dropped.size() == 2) << cases[i].name;

    auto task = download (items, "wrong-bytes");
    ASSERT_TRUE (waitForTask (task));
    task.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.numFinished() == 1; }));

    juce::StringArray failedNames;
    const auto rows = downloadedRows (*m.getDB());

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& c = cases[i];
        auto* item = items[i];
        SCOPED_TRACE (c.name);
        const auto file = item->getItemAsFile();
        EXPECT_EQ (item->getItemAsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.vtdown"), 0);

        if (c.taken)
        {
            // Nothing to check it against: taken as it is.
            EXPECT_EQ (file.loadFileAsString(), wrongBody);
            EXPECT_EQ (item->m_localHash, LibraryFiles::sha256Of (file));
            EXPECT_TRUE (m.m_downloadedFiles.contains (item));
            EXPECT_EQ (rows.count (item->m_id), 1u);
            continue;
        }

        failedNames.add (file.getFileName());
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (item->m_localHash.isEmpty());
        EXPECT_FALSE (m.m_downloadedFiles.contains (item));
        EXPECT_EQ (rows.count (item->m_id), 0u);
    }

    // In the order the transfers ended.
    const auto sorted = [] (juce::StringArray names)
    {
        names.sort (false);
        return names;
    };

    EXPECT_EQ (sorted (alerts->lines()), sorted (failedNames));

    // The next download fetches them again, and this time the service's file arrives.
    juce::Array<VTMediaLibFile*> failed (items.getRawDataPointer(), 3);
    service->forgetRequests();
    task = download (failed, "again");
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    for (auto* item : failed)
    {
        EXPECT_TRUE (item->getItemAsFile().existsAsFile());
        EXPECT_EQ (item->getItemAsFile().getSize(), item->m_localSize);
        EXPECT_TRUE (m.m_downloadedFiles.contains (item));
    }

    EXPECT_EQ (contentFetches (service->recentRequests()).size(), 3u);
    EXPECT_EQ (sorted (alerts->lines()), sorted (failedNames)); // nothing new
}

TEST_F (MediaLibDownloadsTest, AnItemWithoutAUsableFileNameIsRefusedUnderItsTitle)
{
    auto& m = manager();
    const auto listed = serviceList ("factory", "sound", 5).getFirst();
    changeServiceItem (*service, (juce::int64)listed["id"],
                       juce::JSON::parse (R"({"filename": "a/b.wav", "title": "Nameless", "modified": "2031-01-01 00:00:00"})"));
    auto* item = cloudItem (serviceList ("factory", "sound", 5).getFirst());
    ASSERT_EQ (item->getItemAsFile(), juce::File());

    auto task = download ({ item }, "nameless");
    ASSERT_TRUE (waitForTask (task));

    EXPECT_EQ (alerts->lines(), juce::StringArray ("Nameless"));
    EXPECT_FALSE (m.m_downloadedFiles.contains (item));
    EXPECT_TRUE (contentFetches (service->recentRequests()).empty());
}

TEST_F (MediaLibDownloadsTest, NothingIsWrittenOutsideTheUserFolder)
{
    auto& m = manager();
    const auto outside = makeTempFolder ("outside");
    auto items = looseSounds (2);
    items[0]->m_localFile = outside.getChildFile ("elsewhere.wav");

    auto task = download (items, "outside");
    ASSERT_TRUE (waitForTask (task));

    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (alerts->lines(), juce::StringArray ("elsewhere.wav"));
    EXPECT_FALSE (m.m_downloadedFiles.contains (items[0]));
    EXPECT_TRUE (items[1]->getItemAsFile().existsAsFile());
}

TEST_F (MediaLibDownloadsTest, ASoundListedAgainIsRecordedAsDownloadedOnlyWhenItsFileIsHere)
{
    auto& m = manager();
    const auto listed = serviceList ("factory", "sound", 5).getFirst();
    auto* item = cloudItem (listed);
    ASSERT_NE (item, nullptr);
    ASSERT_FALSE (item->getItemAsFile().exists());

    const auto rowOf = [] (juce::int64 id)
    {
        juce::Array<juce::var> rows;
        DBWrapper().getDownloadedSounds (rows);

        for (const auto& row : rows)
            if ((juce::int64)row["id"] == id)
                return row;

        return juce::var();
    };

    // A later answer (another list, another page) changes what the service says of it: the item takes the
    // change, but a sound that never came to this computer gets no downloaded record.
    const auto changed = [&] (const juce::String& title, const juce::String& modified)
    {
        auto element = listed.clone();
        element.getDynamicObject()->setProperty ("title", title);
        element.getDynamicObject()->setProperty ("modified", modified);
        return element;
    };

    EXPECT_EQ (cloudItem (changed ("Renamed once", "2031-02-03 04:05:06")), item);
    EXPECT_EQ (item->m_title, "Renamed once");
    EXPECT_TRUE (rowOf (item->m_id).isVoid());
    EXPECT_FALSE (m.m_downloadedFiles.contains (item));

    // Once its file is here, the record follows what the service says.
    const auto file = item->getItemAsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("the sound"));
    EXPECT_EQ (cloudItem (changed ("Renamed twice", "2031-02-04 04:05:06")), item);
    const auto row = rowOf (item->m_id);
    ASSERT_TRUE (row.isObject());
    EXPECT_EQ (row["title"].toString(), "Renamed twice");
}

//==============================================================================
// The synchronisation's repair reads a folder's sounds from the service again: the answer and the file this
// computer recorded for a sound are written in one change. A scan reading the sound meanwhile never finds it
// without its file, which it would take for a new file and import again.
TEST_F (MediaLibDownloadsTest, ASoundReadAgainFromTheServiceIsNeverSeenWithoutItsRecordedFile)
{
    auto& m = manager();
    const auto file = makeTempFolder ("kept in place").getChildFile ("Take.wav");
    ASSERT_TRUE (file.replaceWithText ("take"));
    constexpr juce::int64 id = 900001;
    const auto record = [=] (int version)
    {
        return jsonObject ({ { "id", id },
                             { "type", "file" },
                             { "title", "Take" },
                             { "filename", "Take.wav" },
                             { "is_viewable", true },
                             { "modified", VTTime ((juce::int64)version * 1000).toString() } });
    };
    auto* item = m.createMediaFile (record (1), m.m_userFolder);
    m.m_filesById.set (id, item);
    m.addToLocalPath (id, file);
    item->updateFields ([&file] (VTMediaLibFile::Data& d) { d.localFile = file; });
    ASSERT_EQ (item->getItemAsFile(), file);

    std::atomic<bool> done { false };
    std::atomic<int> seenWithout { 0 };
    std::thread scan (
        [&]
        {
            while (!done)
                if (item->getItemAsFile() != file)
                    ++seenWithout;
        });

    for (int version = 2; version < 3000; ++version)
    {
        juce::Array<juce::var> sub { jsonObject ({ { "details", record (version) } }) };
        juce::Array<VTMediaLibFile*> read;
        m.getSubSounds (&sub, m.m_userFolder, read);
    }

    done = true;
    scan.join();
    EXPECT_EQ (seenWithout.load(), 0);
    EXPECT_EQ (item->getItemAsFile(), file);
}

class MediaLibPackDownloadsTest : public MediaLibDownloadsTest
{
protected:
    /** A pack of the emulator's test route with short one-shots; its key and its sounds' ids. */
    std::shared_ptr<VTSoundPack> testPack (int sounds, juce::Array<juce::int64>& ids)
    {
        const auto answer = juce::JSON::parse (
            service->send ("POST", "/_test/library/pack", "{\"sounds\": " + juce::String (sounds) + ", \"ms\": 20}").body);

        for (const auto& id : *answer["sounds"].getArray())
            ids.add ((juce::int64)id);

        auto* object = new juce::DynamicObject();
        object->setProperty ("id", answer["pack"]);
        object->setProperty ("type", "pack");
        object->setProperty ("name", "Test pack");
        return std::make_shared<VTSoundPack> (juce::var (object));
    }
};

TEST_F (MediaLibPackDownloadsTest, APackArrivesWholeWithItsRecords)
{
    auto& m = manager();
    juce::Array<juce::int64> ids;
    auto pack = testPack (6, ids);
    service->forgetRequests();

    auto task = m.downloadPackAsync (pack, "pack:whole", nullptr);
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    EXPECT_EQ (pack->getProgress(), -1.0f);

    const auto packRequests = requestsTo ("sounds/download", "POST");
    ASSERT_EQ (packRequests.size(), 1);
    EXPECT_EQ (formValues (packRequests[0], "packIds[]"), juce::StringArray (juce::String (pack->id)));

    // Every sound is on disk, recorded, and known to the pack; the service was asked where they belong.
    for (auto id : ids)
    {
        auto* item = m.m_filesById.get (id, nullptr);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_TRUE (item->getItemAsFile().existsAsFile());
        EXPECT_EQ (item->m_localHash, item->m_hash);
        EXPECT_EQ (item->getProgress(), -1.0f); // no transfer runs: not left looking queued
        EXPECT_TRUE (m.m_downloadedFiles.contains (item));
    }

    const auto packsAsked = requestsTo ("sounds/packs-collections-info", "POST");
    ASSERT_EQ (packsAsked.size(), 1);
    EXPECT_EQ (formValues (packsAsked[0], "ids[]").size(), ids.size());

    auto known = SoundPacksManager::getInstance()->getPackById (SoundPackId { pack->id, PackType::Pack });
    ASSERT_NE (known, nullptr);
    const juce::ScopedReadLock sl (known->downloadedItems.getLock());
    EXPECT_EQ ((int)known->downloadedItems.getMap().size(), ids.size());
    EXPECT_TRUE (alerts->lines().isEmpty());
}

TEST_F (MediaLibPackDownloadsTest, AManySoundPackIsRecordedWhileItsLaterFilesAreStillQueued)
{
    // Enough sounds for the engine to be woken several times while transfers are still being made, and for the
    // first files to be recorded meanwhile: each sound arrives, is recorded once and counted once.
    auto& m = manager();
    juce::Array<juce::int64> ids;
    auto pack = testPack (120, ids);
    service->forgetRequests();

    auto task = m.downloadPackAsync (pack, "pack:many", nullptr);
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    EXPECT_EQ (requestsTo ("files/", "GET").size(), ids.size());

    for (auto id : ids)
    {
        auto* item = m.m_filesById.get (id, nullptr);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_TRUE (item->getItemAsFile().existsAsFile()) << id;
        EXPECT_EQ (item->m_localHash, item->m_hash) << id;
        EXPECT_EQ (item->getProgress(), -1.0f) << id;
    }

    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        EXPECT_EQ (m.m_downloadedFiles.size(), ids.size());
    }

    EXPECT_EQ (DBWrapper().numOfDownloadedSounds(), ids.size());
    EXPECT_EQ (pack->getProgress(), -1.0f);
    EXPECT_TRUE (alerts->lines().isEmpty());

    // Each sound's pack mapping once, as it is on disk.
    std::map<juce::int64, PackSoundMapping> mapped;
    DBWrapper().forEachPackSoundMapping (
        pack->id, [&] (const PackSoundMapping& row) { EXPECT_TRUE (mapped.emplace (row.fileId, row).second); });
    EXPECT_EQ ((int)mapped.size(), ids.size());

    for (auto id : ids)
    {
        const auto found = mapped.find (id);
        ASSERT_NE (found, mapped.end()) << id;
        const auto* item = m.m_filesById.get (id, nullptr);
        EXPECT_EQ (found->second.packId, pack->id);
        EXPECT_EQ (found->second.level, 0);
        EXPECT_EQ (found->second.fileSize, item->getItemAsFile().getSize());
        EXPECT_EQ (found->second.relativePath, item->m_relativePath.toString().toStdString());
    }
}

TEST_F (MediaLibPackDownloadsTest, PackDownloadsBesideBusyProcessesEachEndWithEveryFile)
{
    // The thread that makes and queues the transfers, the engine's and the recorder's, preempted anywhere by
    // processes that only spin: every round's download ends, with every file on disk and recorded. A round that
    // does not end shows where the threads stand.
    auto& m = manager();
    const BusyProcesses busy (juce::jlimit (2, 4, juce::SystemStats::getNumCpus()));

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::Array<juce::int64> ids;
        auto pack = testPack (89, ids);
        auto task = m.downloadPackAsync (pack, "pack:busy:" + juce::String (round), nullptr);

        if (!waitForTask (task, 120000 * sanitizerSlowdown))
            FAIL() << "the download did not end; the threads:\n" << threadStacks();

        task.reset();

        for (auto id : ids)
        {
            auto* item = m.m_filesById.get (id, nullptr);
            ASSERT_NE (item, nullptr) << id;
            EXPECT_TRUE (item->getItemAsFile().existsAsFile()) << id;
            EXPECT_EQ (item->m_localHash, item->m_hash) << id;
        }
    }

    EXPECT_TRUE (alerts->lines().isEmpty()) << alerts->lines().joinIntoString ("\n");
}

/** The library's database on a full disk: installed before the test opens it, gone after the test has closed it. */
class FullDiskPackDownloadsTest : public MediaLibPackDownloadsTest
{
protected:
    /** The title of the alert that names downloaded files whose records could not be written. */
    static juce::String unrecordedTitle()
    {
        return GroupedAlerts::errorTitles().at (GroupedAlerts::ErrorMessage::Unrecorded);
    }

    /** The sounds, each with its file on disk, whether the database records it. */
    std::map<juce::int64, bool> recordedOnDisk (const juce::Array<juce::int64>& ids)
    {
        auto& m = manager();
        const auto rows = downloadedRows (*m.getDB());
        std::map<juce::int64, bool> recorded;

        for (auto id : ids)
        {
            auto* item = m.m_filesById.get (id, nullptr);
            EXPECT_NE (item, nullptr) << id;

            if (item != nullptr)
            {
                EXPECT_TRUE (item->getItemAsFile().existsAsFile()) << id;
                recorded[id] = rows.count (id) != 0;
            }
        }

        return recorded;
    }

    /** The sounds of the pack that the pack counts as downloaded. */
    std::set<juce::int64> countedByPack (const VTSoundPack& pack)
    {
        std::set<juce::int64> counted;

        if (auto known = SoundPacksManager::getInstance()->getPackById (SoundPackId { pack.id, PackType::Pack }))
        {
            const juce::ScopedReadLock sl (known->downloadedItems.getLock());

            for (const auto& entry : known->downloadedItems.getMap())
                counted.insert (entry.first);
        }

        return counted;
    }

    FullDiskVfs fullDisk;
};

// A download is done once its file and its record are written. Files that arrive while the database cannot be
// written lie in the library without records: the alert says that their records could not be saved (not that they
// could not be downloaded), nothing counts them as downloaded, and asking again once there is room records them
// without fetching them again and without a word.
TEST_F (FullDiskPackDownloadsTest, FilesWhoseRecordsCouldNotBeWrittenAreToldSoAndRecordedByTheNextAsk)
{
    ASSERT_TRUE (fullDisk.isInstalled());
    auto& m = manager();

    struct Case
    {
        const char* name;
        bool pack;
    };

    for (const auto& c : { Case { "sounds", false }, Case { "pack", true } })
    {
        SCOPED_TRACE (c.name);
        juce::Array<juce::int64> ids;
        std::shared_ptr<VTSoundPack> pack;
        juce::Array<VTMediaLibFile*> sounds;

        if (c.pack)
        {
            pack = testPack (4, ids);
        }
        else
        {
            sounds = looseSounds (3);

            for (auto* item : sounds)
                ids.add (item->m_id);
        }

        int asked = 0;
        const auto ask = [&]
        {
            const auto cancelId = juce::String (c.name) + ":" + juce::String (++asked);
            auto task = c.pack ? m.downloadPackAsync (pack, cancelId, nullptr) : download (sounds, cancelId);
            const bool ended = waitForTask (task);
            task.reset();
            return ended;
        };

        CapturingLogger logger;
        alerts->titles.clear();
        alerts->texts.clear();

        FullDiskVfs::setFull (true);
        const bool ended = ask();
        FullDiskVfs::setFull (false);
        ASSERT_TRUE (ended);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().size() >= ids.size(); }));

        juce::StringArray names;

        for (const auto& [id, recorded] : recordedOnDisk (ids))
        {
            EXPECT_FALSE (recorded) << id;
            auto* item = m.m_filesById.get (id, nullptr);
            names.add (item->getItemAsFile().getFileName());
            EXPECT_EQ (logger
                           .recordsContaining ("[Error]\nMediaLibManager: the record of a downloaded file could not be stored: "
                                               + item->getItemAsFile().getFullPathName())
                           .size(),
                       1);

            if (!c.pack)
                EXPECT_FALSE (item->m_cancelId.isEmpty()) << id; // the failed state the views show
        }

        auto shown = alerts->lines();
        shown.sort (false);
        names.sort (false);
        EXPECT_EQ (shown, names);
        EXPECT_EQ (alerts->titles, juce::StringArray (unrecordedTitle()));

        if (c.pack)
            EXPECT_TRUE (countedByPack (*pack).empty());

        // Asked again with room: recorded, not fetched again, nothing to tell.
        service->forgetRequests();
        ASSERT_TRUE (ask());

        for (const auto& [id, recorded] : recordedOnDisk (ids))
        {
            EXPECT_TRUE (recorded) << id;
            auto* item = m.m_filesById.get (id, nullptr);
            EXPECT_EQ (item->m_localHash, LibraryFiles::sha256Of (item->getItemAsFile())) << id;
            EXPECT_EQ (item->m_localHash, item->m_hash) << id;
            EXPECT_TRUE (m.m_downloadedFiles.contains (item)) << id;

            if (!c.pack)
                EXPECT_TRUE (item->m_cancelId.isEmpty()) << id;
        }

        EXPECT_TRUE (contentFetches (service->recentRequests()).empty());
        EXPECT_EQ (alerts->titles, juce::StringArray (unrecordedTitle()));

        if (c.pack)
            EXPECT_EQ (countedByPack (*pack), std::set<juce::int64> (ids.begin(), ids.end()));
    }
}

// Part of a pack's records fail (the database refuses the records of two of its sounds, and with them whatever
// else their transaction held): every sound is either recorded or named in the alert of records not saved, none
// in that of failed downloads, and the pack counts only the recorded ones. Asking again records the rest, and so
// does the next start, without fetching a file again.
TEST_F (FullDiskPackDownloadsTest, APackDownloadWithPartOfItsRecordsRefusedTellsWhichAndTheyAreRecordedLater)
{
    const auto execute = [] (const juce::String& sql)
    {
        const auto database = FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("vantrelle.sqlite");
        sqlite3* db = nullptr;
        const bool opened = sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        // The library writes its records meanwhile: a change waits for the library's transaction to end.
        sqlite3_busy_timeout (db, 30000);
        char* error = nullptr;
        const bool done = opened && sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, &error) == SQLITE_OK;
        EXPECT_TRUE (done) << database.getFullPathName() << ": " << (error != nullptr ? error : sqlite3_errmsg (db));
        sqlite3_free (error);
        sqlite3_close (db);
        return done;
    };

    // The same library started again: its managers made anew from what is stored, as at the next start.
    const auto restart = [this]
    {
        if (auto* m = MediaLibManager::getInstanceWithoutCreating())
            m->removeListener (&listener);

        SoundPacksManager::deleteInstance();
        MediaLibManager::deleteInstance();
        SoundPacksManager::deleteInstance();
        runMessageLoopFor (20);
        managerReady = false;
        manager();
    };

    struct Case
    {
        const char* name;
        bool restarted;
    };

    manager();

    for (const auto& c : { Case { "asked again", false }, Case { "the next start", true } })
    {
        SCOPED_TRACE (c.name);
        juce::Array<juce::int64> ids;
        auto pack = testPack (8, ids);
        alerts->titles.clear();
        alerts->texts.clear();

        const std::set<juce::int64> refused { ids[1], ids[6] };
        ASSERT_TRUE (execute ("CREATE TRIGGER refuse_some BEFORE INSERT ON DOWNLOADED_SOUNDS WHEN NEW.id IN ("
                              + juce::String (ids[1]) + ", " + juce::String (ids[6])
                              + ") BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));

        // Their files come last, so that the others are mostly recorded in transactions of their own.
        for (auto id : refused)
            service->injectFault (faultRule ("/files/content/" + juce::String (id) + "/*", "delay_ms", 1500));

        auto task = manager().downloadPackAsync (pack, juce::String ("pack:part:") + c.name, nullptr);
        ASSERT_TRUE (waitForTask (task));
        task.reset();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return alerts->lines().size() >= (int)refused.size(); }));

        std::set<juce::int64> recorded, named;
        const auto shown = alerts->lines();

        for (const auto& [id, isRecorded] : recordedOnDisk (ids))
        {
            if (isRecorded)
                recorded.insert (id);

            if (shown.contains (manager().m_filesById.get (id, nullptr)->getItemAsFile().getFileName()))
                named.insert (id);
        }

        for (auto id : refused)
            EXPECT_EQ (named.count (id), 1u) << id;

        EXPECT_EQ ((int)(recorded.size() + named.size()), ids.size());
        EXPECT_EQ (shown.size(), (int)named.size());
        EXPECT_EQ (alerts->titles, juce::StringArray (unrecordedTitle()));
        EXPECT_EQ (countedByPack (*pack), recorded);

        ASSERT_TRUE (execute ("DROP TRIGGER refuse_some;"));
        service->clearFaults();
        service->forgetRequests();

        if (c.restarted)
        {
            restart();
        }
        else
        {
            task = manager().downloadPackAsync (pack, juce::String ("pack:part:again:") + c.name, nullptr);
            ASSERT_TRUE (waitForTask (task));
            task.reset();
        }

        for (const auto& [id, isRecorded] : recordedOnDisk (ids))
            EXPECT_TRUE (isRecorded) << id;

        EXPECT_TRUE (contentFetches (service->recentRequests()).empty());
        EXPECT_EQ (countedByPack (*pack), std::set<juce::int64> (ids.begin(), ids.end()));
        EXPECT_TRUE (alerts->titles.size() <= 1) << alerts->titles.joinIntoString ("\n");
    }
}

TEST_F (MediaLibPackDownloadsTest, ASoundMissingFromThePackAddressesFailsAloneAndAnEmptyOneFallsBack)
{
    auto& m = manager();
    juce::Array<juce::int64> ids;
    auto pack = testPack (3, ids);

    // The pack's addresses without its first sound: that sound fails, the others arrive.
    VTAPI::Params params;
    params.insert ({ "packIds[]", { juce::String (pack->id), TextPart } });
    auto addresses = juce::JSON::parse (VTAPI::call (VTAPI::downloadSounds, {}, params, nullptr));
    addresses["results"].getDynamicObject()->removeProperty (juce::Identifier (juce::String (ids[0])));
    service->injectFault (faultRule ("/api/v3/sounds/download", "body", juce::JSON::toString (addresses, true), 1));
    service->forgetRequests();

    auto task = m.downloadPackAsync (pack, "pack:partial", nullptr);
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    auto* missing = m.m_filesById.get (ids[0], nullptr);
    ASSERT_NE (missing, nullptr);
    EXPECT_FALSE (missing->getItemAsFile().exists());
    EXPECT_EQ (alerts->lines(), juce::StringArray (missing->getItemAsFile().getFileName()));
    EXPECT_EQ (requestsTo ("sounds/download", "POST").size(), 1); // no second request for the missing one

    for (int i = 1; i < ids.size(); ++i)
        EXPECT_TRUE (m.m_filesById.get (ids[i], nullptr)->getItemAsFile().existsAsFile());

    // An empty address anywhere: the pack's addresses are not used; each sound is asked for on its own.
    addresses["results"].getDynamicObject()->setProperty (juce::Identifier (juce::String (ids[1])), "");
    service->injectFault (faultRule ("/api/v3/sounds/download", "body", juce::JSON::toString (addresses, true), 1));
    service->forgetRequests();

    task = m.downloadPackAsync (pack, "pack:fallback", nullptr);
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    const auto requests = requestsTo ("sounds/download", "POST");
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (formValues (requests[1], "soundIds[]"), juce::StringArray (juce::String (ids[0])));
    EXPECT_TRUE (missing->getItemAsFile().existsAsFile());
}

TEST_F (MediaLibPackDownloadsTest, ASecondDownloadUnderTheSameIdLeavesTheFirstReachable)
{
    auto& m = manager();
    juce::Array<juce::int64> ids;
    auto pack = testPack (4, ids);
    service->injectFault (faultRule ("/files/content/*", "delay_ms", 2000));

    auto first = m.downloadPackAsync (pack, "pack:twice", nullptr);
    auto second = m.downloadPackAsync (pack, "pack:twice", nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !contentFetches (service->recentRequests()).empty(); }, 15000));

    m.cancelDownloadingFiles ("pack:twice");
    EXPECT_TRUE (first->m_aborted);
    EXPECT_FALSE (second->m_aborted);

    service->clearFaults();
    ASSERT_TRUE (waitForTask (first));
    ASSERT_TRUE (waitForTask (second));

    for (auto id : ids)
        EXPECT_TRUE (m.m_filesById.get (id, nullptr)->getItemAsFile().existsAsFile());
}

TEST_F (MediaLibPackDownloadsTest, ACollectionIsResolvedSoundBySound)
{
    manager();
    juce::Array<VTMediaLibFile*> inCollections;

    // A catalogue sound in two collections and one pack. The packs that other tests of the suite make come first
    // in the list (they are the newest): the whole list is searched, the largest page the service gives.
    for (const auto& e : serviceList ("factory", "sound", 500))
    {
        if ((int)e["pack_id"] > 0 && e["collections_id"].size() >= 2)
        {
            inCollections.add (cloudItem (e));
            break;
        }
    }

    ASSERT_EQ (inCollections.size(), 1);
    auto* item = inCollections[0];
    const auto expectedCollections = serviceRecord (item->m_id)["collections_id"];

    auto task = download (inCollections, "collections");
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    // The sound's collections in the answer's order; the pack is known and holds the sound.
    ASSERT_EQ (item->m_collectionIds.size(), expectedCollections.size());
    for (int i = 0; i < item->m_collectionIds.size(); ++i)
        EXPECT_EQ (item->m_collectionIds[i], (juce::int64)expectedCollections[i]);

    auto pack = SoundPacksManager::getInstance()->getPackById (SoundPackId { item->m_packId, PackType::Pack });
    ASSERT_NE (pack, nullptr);
    EXPECT_TRUE (pack->downloadedItems.get (item->m_id, {}).relativePath.isNotEmpty());

    const auto stored = DBWrapper().getDownloadedPacks();
    std::set<juce::int64> storedIds;
    for (const auto& record : stored)
        storedIds.insert ((juce::int64)record["id"]);
    EXPECT_TRUE (storedIds.count (item->m_packId) == 1);
    for (auto id : item->m_collectionIds)
        EXPECT_TRUE (storedIds.count (id) == 1) << id;
}
