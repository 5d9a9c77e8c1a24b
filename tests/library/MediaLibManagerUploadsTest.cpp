// Uploads against the emulator: registration, the transfer of the bytes to the signed address and the
// confirmation; files the service has already; components before the item made of them; and the failures
// that must never end in a confirmation.
#include "TransferTestSupport.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "model/MediaLibListProxyModel.h"
#include "support/LogCapture.h"

#include <fcntl.h>
#include <unistd.h>

using namespace vt::test;

namespace
{
/** A small WAV file's bytes; `seed` makes each file's content its own. */
juce::MemoryBlock wavBytes (int seed, int samples = 2000)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + samples * 2);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (22050);
    out.writeInt (44100);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (samples * 2);

    for (int i = 0; i < samples; ++i)
        out.writeShort ((short)((i * (seed + 7)) % 20000 - 10000));

    return out.getMemoryBlock();
}
} // namespace

class MediaLibUploadsTest : public LibraryTransfersTest
{
protected:
    /** A local item (as an import makes it) for a new file in the user's folder. */
    VTMediaLibFile* localItem (const juce::String& fileName, int seed, VTMediaLibFile* parent = nullptr,
                               const juce::String& type = "file")
    {
        auto& m = manager();
        const auto folder = parent != nullptr ? parent->getItemAsFile() : m.m_userFolder->getItemAsFile();
        const auto file = folder.getChildFile (fileName);
        folder.createDirectory();

        if (type == "folder")
            file.createDirectory();
        else
            file.replaceWithData (wavBytes (seed).getData(), wavBytes (seed).getSize());

        auto* object = new juce::DynamicObject();
        object->setProperty ("type", type);
        object->setProperty ("title", file.getFileNameWithoutExtension());
        object->setProperty ("filename", fileName);
        object->setProperty ("filetype", type == "folder" ? "" : "sound");
        object->setProperty ("soundtype", type == "folder" ? "" : "one_shot");
        object->setProperty ("is_viewable", true);
        object->setProperty ("local", true);
        object->setProperty ("size", type == "folder" ? 0 : file.getSize());
        object->setProperty ("relativePath", LibraryFiles::getPathInUserFolder (file));

        auto* item = m.createMediaFile (juce::var (object), parent != nullptr ? parent : m.m_userFolder);
        item->m_id = m.getDB()->addOfflineFile (item, parent, {});
        m.m_offlineFilesById.set (item->m_id, item);
        m.m_filesById.set (item->getLookupId(), item);

        if (parent != nullptr)
            parent->addContentFile (item, false);

        return item;
    }

    /** A local sound source with its dispatch table, preview and two samples, written in `folderName` below
        the user's folder; the bytes depend on `seed` only, so two sources of one seed are the same files. */
    VTMediaLibFile* localSoundSource (const juce::String& folderName, int seed)
    {
        auto& m = manager();
        const auto folder = m.m_userFolder->getItemAsFile().getChildFile (folderName);
        folder.createDirectory(); // with the user's folder above it
        const auto name = "Source " + juce::String (seed);
        folder.getChildFile (name + ".zbs")
            .replaceWithText ("<?xml version=\"1.0\"?>\n<source><fileHeader PresetName=\"" + name
                              + "\" sourceType=\"Attack\"/></source>");
        folder.getChildFile (name + ".zbd")
            .replaceWithText ("<?xml version=\"1.0\"?>\n<dispatch><profiles><profile><samples><sample uuid=\"s"
                              + juce::String (seed) + "a\"/><sample uuid=\"s" + juce::String (seed)
                              + "b\"/></samples></profile></profiles></dispatch>");
        folder.getChildFile (name + ".ogg").replaceWithData (wavBytes (seed + 1).getData(), wavBytes (seed + 1).getSize());
        folder.getChildFile ("s" + juce::String (seed) + "a.zbw")
            .replaceWithData (wavBytes (seed + 2).getData(), wavBytes (seed + 2).getSize());
        folder.getChildFile ("s" + juce::String (seed) + "b.zbw")
            .replaceWithData (wavBytes (seed + 3).getData(), wavBytes (seed + 3).getSize());

        const auto file = folder.getChildFile (name + ".zbs");
        auto* object = new juce::DynamicObject();
        object->setProperty ("type", "file");
        object->setProperty ("title", name);
        object->setProperty ("filename", file.getFileName());
        object->setProperty ("filetype", "sound_source");
        object->setProperty ("soundSourceType", 1); // as the import reads it from the file: "Attack"
        object->setProperty ("is_viewable", true);
        object->setProperty ("local", true);
        object->setProperty ("size", file.getSize());
        object->setProperty ("relativePath", LibraryFiles::getPathInUserFolder (file));

        auto* item = m.createMediaFile (juce::var (object), m.m_userFolder);
        item->m_id = m.getDB()->addOfflineFile (item, nullptr, {});
        m.m_offlineFilesById.set (item->m_id, item);
        m.m_filesById.set (item->getLookupId(), item);
        return item;
    }

    /** The "soundfile" descriptions of the registrations so far, in order. */
    juce::Array<juce::var> registrations()
    {
        juce::Array<juce::var> found;

        for (const auto& request : requestsTo ("sounds/upload/personal"))
            found.add (juce::JSON::parse (formValues (request, "soundfile")[0]));

        return found;
    }

    /** Starts the upload and returns its task (none when nothing was offered). The task list's lock is held
        meanwhile: a task leaves the list from its own thread as it ends, which a short upload on a busy
        machine may do before the caller looks. */
    std::shared_ptr<MediaLibPullTask> startUpload (const juce::Array<VTMediaLibFile*>& items)
    {
        auto& m = manager();
        const juce::ScopedLock sl (m.m_alerts.getLock());
        const auto before = m.m_pullTasks.size();
        m.uploadFiles (items);
        return m.m_pullTasks.size() > before ? m.m_pullTasks.getLast() : nullptr;
    }

    /** Starts the upload and waits for its end. */
    void upload (const juce::Array<VTMediaLibFile*>& items, int timeoutMs = 30000)
    {
        auto task = startUpload (items);
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (waitForTask (task, timeoutMs));
    }

    juce::var serviceRecord (juce::int64 id)
    {
        return juce::JSON::parse (VTAPI::call (VTAPI::getSoundDetail, { juce::String (id) }, {}, nullptr))["results"];
    }
};

//==============================================================================
TEST_F (MediaLibUploadsTest, ALocalSoundIsRegisteredSentAndConfirmed)
{
    auto& m = manager();
    auto* item = localItem ("Fresh Hit.wav", 1);
    const auto file = item->getItemAsFile();
    const auto oldLocalId = item->m_id.load();
    const auto oldWireId = item->getLookupId();
    const auto digest = LibraryFiles::sha256Of (file);

    upload ({ item });

    // The item is the service's now: its id, its hash, no local keys left behind.
    EXPECT_FALSE (item->m_local);
    EXPECT_GT (item->m_id, 0);
    EXPECT_EQ (item->m_hash, digest);
    EXPECT_EQ (m.m_filesById.get (item->m_id, nullptr), item);
    EXPECT_EQ (m.m_filesById.get (oldWireId, nullptr), nullptr);
    EXPECT_EQ (m.m_offlineFilesById.get (oldLocalId, nullptr), nullptr);
    EXPECT_EQ (item->m_fileState.load(), MediaFileState::Remote);

    // The service has exactly these bytes under the new id.
    const auto record = serviceRecord (item->m_id);
    EXPECT_EQ (record["hash"].toString(), digest);
    EXPECT_EQ ((juce::int64)record["size"], file.getSize());

    // Registration, the bytes, the confirmation, in that order; the bytes without the bearer token.
    juce::StringArray steps;
    for (const auto& request : service->recentRequests())
    {
        const auto path = request["path"].toString();
        if (path.contains ("sounds/upload/personal"))
            steps.add ("register");
        else if (path.startsWith ("/files/upload/"))
            steps.add ("put");
        else if (path.contains ("sounds/upload/confirm"))
            steps.add ("confirm");
    }
    EXPECT_EQ (steps, juce::StringArray ({ "register", "put", "confirm" }));

    const auto put = requestsTo ("/files/upload/", "PUT").getFirst();
    auto* headers = put["headers"].getDynamicObject();
    ASSERT_NE (headers, nullptr);
    for (const auto& header : headers->getProperties())
        EXPECT_FALSE (header.name.toString().equalsIgnoreCase ("Authorization"));
    EXPECT_EQ (put["headers"]["Content-Type"].toString(), "audio/wav");

    const auto registration = juce::JSON::parse (formValues (requestsTo ("sounds/upload/personal").getFirst(), "soundfile")[0]);
    EXPECT_EQ (registration["filename"].toString(), "Fresh Hit.wav");
    EXPECT_EQ (registration["content-type"].toString(), "audio/wav");
    EXPECT_EQ (registration["filetype"].toString(), "sound");
    EXPECT_EQ ((juce::int64)registration["size"], file.getSize());

    const auto options = juce::JSON::parse (formValues (requestsTo ("sounds/upload/personal").getFirst(), "options")[0]);
    EXPECT_EQ ((int)options["soundfile_parent"], -7);

    // One notice that the files arrived.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const juce::ScopedLock sl (alerts->lock);
            return alerts->notifications.size() == 1;
        }));
    EXPECT_EQ (alerts->notifications[0], "Files import: New files have been imported to your sound Library");
    EXPECT_TRUE (alerts->lines().isEmpty());

    // Sent again, nothing more goes out.
    service->forgetRequests();
    upload ({ item });
    EXPECT_TRUE (requestsTo ("sounds/upload").isEmpty());
}

TEST_F (MediaLibUploadsTest, AFolderOfLocalFilesIsCreatedFirstThenItsFilesGoInside)
{
    manager();
    auto* folder = localItem ("Field Notes", 0, nullptr, "folder");
    juce::Array<VTMediaLibFile*> files { localItem ("One.wav", 11, folder), localItem ("Two.wav", 12, folder),
                                         localItem ("Three.wav", 13, folder) };

    juce::StringArray messages;
    struct Messages : VTServerTask::Listener
    {
        juce::StringArray& out;
        explicit Messages (juce::StringArray& o) : out (o) { }
        void taskMessageChanged (std::shared_ptr<VTServerTask> t) override { out.addIfNotAlreadyThere (t->m_message.get()); }
    } messageListener (messages);

    auto task = startUpload ({ folder });
    task->addListener (&messageListener);
    ASSERT_TRUE (waitForTask (task));
    runMessageLoopFor (50);
    task->removeListener (&messageListener);

    const auto folders = requestsTo ("sounds/personal/folder", "POST");
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (formValues (folders[0], "name"), juce::StringArray ("Field Notes"));
    EXPECT_GT (folder->m_id, 0);
    EXPECT_FALSE (folder->m_local);
    EXPECT_TRUE (messages.contains ("Uploading 3 files"));

    for (auto* file : files)
    {
        EXPECT_FALSE (file->m_local) << file->m_title;
        EXPECT_EQ ((juce::int64)serviceRecord (file->m_id)["parent"], folder->m_id);
    }
}

// Items changed at the same moment are ordered by their ids, newest first: an upload that gives a local item its
// service id places it anew in the lists showing it, without their being loaded again.
TEST_F (MediaLibUploadsTest, AnUploadedItemTakesThePlaceItsNewIdGivesItInTheListsShowingIt)
{
    auto& m = manager();
    auto* folderSent = localItem ("Alpha", 0, m.m_userFolder, "folder");
    auto* folderKept = localItem ("Beta", 0, m.m_userFolder, "folder");
    auto* soundSent = localItem ("Gamma.wav", 31, m.m_userFolder);
    auto* soundKept = localItem ("Delta.wav", 32, m.m_userFolder);

    auto model = m.m_userFolder->getContentModel();
    MediaLibListProxyModel proxy;
    proxy.m_serverBacked = false;
    proxy.m_sortAll = true;
    proxy.m_sorter = &VTMediaLibFile::SorterByLastUpdated::compareElements;
    proxy.setModel (model);

    for (auto* item : { folderSent, folderKept, soundSent, soundKept })
    {
        item->updateFields ([] (VTMediaLibFile::Data& d) { d.modified = VTTime (juce::String ("2026-12-01 10:00:00")); });
        model->add (item, true);
    }

    const auto rows = [&]
    {
        juce::StringArray titles;
        for (int row = 0; row < proxy.size(); ++row)
            titles.add (proxy.getDataPointer (row)->m_title);
        return titles.joinIntoString (", ");
    };
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rows() == "Beta, Alpha, Delta, Gamma"; }, 10000)) << rows();

    upload ({ folderSent, soundSent });
    ASSERT_FALSE (folderSent->m_local || soundSent->m_local);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return rows() == "Alpha, Beta, Gamma, Delta"; }, 10000)) << rows();
    proxy.setModel (nullptr);
}

TEST_F (MediaLibUploadsTest, AFileTheServiceHasAlreadyIsNotSentAgain)
{
    manager();
    auto* first = localItem ("Twin A.wav", 21);
    upload ({ first });
    ASSERT_FALSE (first->m_local);

    // The same bytes under another name: the service knows them; one registration, no bytes, no confirmation.
    auto* second = localItem ("Twin B.wav", 21);
    service->forgetRequests();
    upload ({ second });

    EXPECT_EQ (requestsTo ("sounds/upload/personal").size(), 1);
    EXPECT_TRUE (requestsTo ("/files/upload/").isEmpty());
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
    EXPECT_TRUE (requestsTo ("/api/v3/sounds/", "PATCH").isEmpty()); // a plain sound binds nothing
    EXPECT_EQ (second->m_id, first->m_id);
    EXPECT_FALSE (second->m_local);
}

TEST_F (MediaLibUploadsTest, OnlyItemsWithSomethingToSendAreOffered)
{
    auto& m = manager();
    const auto before = m.m_pullTasks.size();

    m.uploadFiles ({});
    EXPECT_EQ (m.m_pullTasks.size(), before);

    // A cloud item that was never downloaded has no file: it is not offered, and nothing is recorded of it.
    auto* cloud = cloudItem (serviceList ("factory", "sound", 5).getFirst());
    const auto hash = cloud->m_hash;
    m.uploadFiles ({ cloud });
    EXPECT_EQ (m.m_pullTasks.size(), before);

    auto* local = localItem ("Only Me.wav", 31);
    upload ({ cloud, local });
    EXPECT_FALSE (local->m_local);
    EXPECT_EQ (cloud->m_hash, hash);
    EXPECT_TRUE (cloud->m_localHash.isEmpty());
    juce::Array<juce::var> rows;
    DBWrapper().getDownloadedSounds (rows);
    for (const auto& row : rows)
        EXPECT_NE ((juce::int64)row["id"], cloud->m_id);
}

TEST_F (MediaLibUploadsTest, OfflineTheUploadFailsAndTouchesNothing)
{
    auto* item = localItem ("Later.wav", 41);
    setOnline (false);
    upload ({ item });

    EXPECT_TRUE (item->m_local);
    EXPECT_TRUE (requestsTo ("sounds/upload").isEmpty());
}

TEST_F (MediaLibUploadsTest, ComponentsGoBeforeTheSourceThatIsMadeOfThem)
{
    auto* source = localSoundSource ("Sources A", 200);
    upload ({ source });

    ASSERT_FALSE (source->m_local);
    const auto described = registrations();
    ASSERT_EQ (described.size(), 5);

    // Its components first, each with its own kind; the source last, naming them by their new ids.
    juce::Array<juce::var> componentIds;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE ((bool)described[i]["is_viewable"]);
        EXPECT_NE (described[i]["filetype"].toString(), "sound_source");
        componentIds.add (described[i]["hash"]);
    }

    EXPECT_EQ (described[4]["filetype"].toString(), "sound_source");
    EXPECT_EQ (described[4]["content-type"].toString(), "application/octet-stream");
    ASSERT_TRUE (described[4]["consists_of"].isArray());
    EXPECT_EQ (described[4]["consists_of"].size(), 4);

    juce::Array<VTMediaLibFile*> components;
    {
        const juce::ScopedLock sl (source->m_contentLock);
        components = source->m_components;
    }

    for (int i = 0; i < components.size(); ++i)
    {
        EXPECT_FALSE (components[i]->m_local);
        EXPECT_EQ ((juce::int64)described[4]["consists_of"][i], components[i]->m_id);
    }

    // The source goes with its kind's tag, "Attack" (the catalogue has one).
    auto tag = manager().getTagByName ("Attack");
    ASSERT_NE (tag, nullptr);
    EXPECT_EQ (formValues (requestsTo ("sounds/upload/personal").getLast(), "styles[]"),
               juce::StringArray (juce::String (tag->id)));
}

TEST_F (MediaLibUploadsTest, ASourceTheServiceHasAlreadyOnlyBindsItsComponents)
{
    auto* first = localSoundSource ("Sources A", 300);
    upload ({ first });
    ASSERT_FALSE (first->m_local);

    auto* copy = localSoundSource ("Sources B", 300);
    service->forgetRequests();
    upload ({ copy });

    EXPECT_FALSE (copy->m_local);
    EXPECT_EQ (copy->m_id, first->m_id);
    EXPECT_EQ (registrations().size(), 5);
    EXPECT_TRUE (requestsTo ("/files/upload/").isEmpty());
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());

    const auto binds = requestsTo ("/api/v3/sounds/" + juce::String (first->m_id), "PATCH");
    ASSERT_EQ (binds.size(), 1);

    juce::Array<VTMediaLibFile*> components;
    {
        const juce::ScopedLock sl (copy->m_contentLock);
        components = copy->m_components;
    }

    juce::StringArray expected;
    for (auto* component : components)
        expected.add (juce::String (component->m_id));

    EXPECT_EQ (formValues (binds[0], "consists_of[]"), expected);
}

TEST_F (MediaLibUploadsTest, AFailingComponentStopsTheSourceThatIsMadeOfIt)
{
    auto* source = localSoundSource ("Sources C", 400);

    // The first registration goes through; every later one is refused.
    service->injectFault (faultRule ("/api/v3/sounds/upload/personal", "delay_ms", 1, 1));
    service->injectFault (faultRule ("/api/v3/sounds/upload/personal", "status", 500));
    upload ({ source }, 60000);

    EXPECT_TRUE (source->m_local);

    juce::Array<VTMediaLibFile*> components;
    {
        const juce::ScopedLock sl (source->m_contentLock);
        components = source->m_components;
    }

    ASSERT_EQ (components.size(), 4);
    EXPECT_FALSE (components[0]->m_local);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE (components[i]->m_local) << i;

    // The source itself was never described to the service.
    for (const auto& described : registrations())
        EXPECT_NE (described["filetype"].toString(), "sound_source");

    ASSERT_EQ (alerts->lines().size(), 1);
    EXPECT_TRUE (alerts->lines()[0].startsWith (components[1]->m_title + ": "));
}

//==============================================================================
// Failures: none of them may end in a confirmation or in an item that claims to be uploaded.

TEST_F (MediaLibUploadsTest, AFailedTransferIsNeverConfirmed)
{
    auto* item = localItem ("Refused.wav", 51);
    service->injectFault (faultRule ("/files/upload/*", "status", 500));
    upload ({ item }, 60000);

    EXPECT_TRUE (item->m_local);
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
    EXPECT_EQ (requestsTo ("/files/upload/", "PUT").size(), 6); // the first try and five retries
    EXPECT_EQ (alerts->lines(), juce::StringArray ("Refused: failed (HTTP 500)"));
    EXPECT_EQ (item->m_fileState.load(), MediaFileState::Local);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !alerts->titles.isEmpty(); }));
    const juce::ScopedLock sl (alerts->lock);
    EXPECT_TRUE (alerts->notifications.isEmpty());
}

TEST_F (MediaLibUploadsTest, AFileThatVanishedBeforeItsTransferIsNeverConfirmed)
{
    auto* item = localItem ("Vanishing.wav", 61);
    const auto file = item->getItemAsFile();
    service->injectFault (faultRule ("/api/v3/sounds/upload/personal", "delay_ms", 1500, 1));

    auto task = startUpload ({ item });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !requestsTo ("sounds/upload/personal").isEmpty(); }));
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (waitForTask (task, 60000));

    EXPECT_TRUE (item->m_local);
    EXPECT_TRUE (requestsTo ("/files/upload/").isEmpty());
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
    EXPECT_EQ (alerts->lines().size(), 1);
    EXPECT_TRUE (alerts->lines()[0].startsWith ("Vanishing"));
}

TEST_F (MediaLibUploadsTest, ARegistrationWithoutAnIdFailsWithAMessage)
{
    auto* item = localItem ("Anonymous.wav", 71);
    auto* answer = new juce::DynamicObject();
    answer->setProperty ("success", true);
    answer->setProperty ("exists", false);
    service->injectFault (faultRule ("/api/v3/sounds/upload/personal", "body", juce::JSON::toString (juce::var (answer), true)));
    upload ({ item }, 60000);

    EXPECT_TRUE (item->m_local);
    EXPECT_TRUE (requestsTo ("/files/upload/").isEmpty());
    EXPECT_EQ (alerts->lines(), juce::StringArray ("Anonymous: the service gave no address to upload the file to"));

    // A file the service says it has, but without an id, is no upload either.
    alerts->texts.clear();
    auto* known = new juce::DynamicObject();
    known->setProperty ("success", true);
    known->setProperty ("exists", true);
    known->setProperty ("file", juce::var (new juce::DynamicObject()));
    service->clearFaults();
    service->injectFault (faultRule ("/api/v3/sounds/upload/personal", "body", juce::JSON::toString (juce::var (known), true)));
    upload ({ item }, 60000);

    EXPECT_TRUE (item->m_local);
    EXPECT_EQ (alerts->lines(), juce::StringArray ("Anonymous: the service returned no id for the file"));
}

TEST_F (MediaLibUploadsTest, CancellingDuringTheTransferFailsTheItemWithoutRetries)
{
    manager();
    auto* item = localItem ("Interrupted.wav", 81);
    service->injectFault (faultRule ("/files/upload/*", "delay_ms", 20000));

    auto task = startUpload ({ item });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !requestsTo ("/files/upload/", "PUT").isEmpty(); }, 15000));
    juce::Thread::sleep (200);
    task->abort (juce::sendNotification);
    ASSERT_TRUE (waitForTask (task, 15000));

    EXPECT_TRUE (item->m_local);
    EXPECT_EQ (requestsTo ("/files/upload/", "PUT").size(), 1);
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
    EXPECT_EQ (alerts->lines(), juce::StringArray ("Interrupted: Operation was aborted by an application callback, 42"));
}

TEST_F (MediaLibUploadsTest, TheTransferHasTimeLimits)
{
    const auto limits = VTHttp::getTimeLimits();
    const struct Restore
    {
        VTHttp::TimeLimits limits;
        ~Restore() { VTHttp::setTimeLimits (limits); }
    } restore { limits };
    auto quick = limits;
    quick.lowSpeedSeconds = 1;
    VTHttp::setTimeLimits (quick);

    auto* item = localItem ("Stalled.wav", 91);
    service->injectFault (faultRule ("/files/upload/*", "delay_ms", 30000, 1));
    service->injectFault (faultRule ("/files/upload/*", "status", 503));

    const auto started = juce::Time::getMillisecondCounter();
    upload ({ item }, 60000);

    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 25000u);
    EXPECT_TRUE (item->m_local);
    EXPECT_TRUE (requestsTo ("sounds/upload/confirm").isEmpty());
}

// The answer to the bytes is bounded: one that never ends, or that trickles (faster than the low-speed limit lets
// pass), fails its attempt within seconds, and the retry that follows uploads the file. A service that takes its
// time before it answers is no such answer: its upload goes through at the first attempt. An answer that never
// ends at any attempt fails the upload, and its alert says that the service's answer was refused (not the file).
TEST_F (MediaLibUploadsTest, AnAnswerToTheBytesThatDoesNotEndFailsItsAttempt)
{
    struct Case
    {
        const char* label;
        const char* kind;
        juce::var value;
        int times; // 0: every attempt
        int puts;
        const char* alert; // after the item's name; null for none
    };

    const Case cases[] = {
        { "an endless answer", "endless", true, 1, 2, nullptr },
        { "an answer of 2 bytes a second", "trickle", 2, 1, 2, nullptr },
        { "an answer after a wait longer than an answer may last", "delay_ms", (VTHttp::getTimeLimits().answerSeconds + 2) * 1000,
          1, 1, nullptr },
        { "an endless answer to every attempt", "endless", true, 0, 6,
          ": The service's answer was too long and was refused, 63" },
    };

    int seed = 121;
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.label);
        service->clearFaults();
        service->forgetRequests();
        alerts->texts.clear();
        auto* item = localItem (juce::String ("Answered ") + juce::String (seed) + ".wav", seed);
        ++seed;
        service->injectFault (faultRule ("/files/upload/*", testCase.kind, testCase.value, testCase.times, "PUT"));

        // Bounded by the attempt's own limits: a wait that gives up when the upload stands still.
        upload ({ item }, 30000);

        const bool fails = testCase.alert != nullptr;
        EXPECT_EQ (item->m_local, fails);
        EXPECT_EQ (requestsTo ("/files/upload/", "PUT").size(), testCase.puts);
        EXPECT_EQ (requestsTo ("sounds/upload/confirm").size(), fails ? 0 : 1);
        EXPECT_EQ (alerts->lines().joinIntoString ("\n"), fails ? item->m_title + testCase.alert : juce::String());
    }
}

TEST_F (MediaLibUploadsTest, TheTransferLogLineNamesNoSignature)
{
    ScopedLogLevel level (LogLevel::Trace);
    CapturingLogger log;
    auto* item = localItem ("Logged.wav", 101);
    upload ({ item });

    const auto lines = log.recordsContaining ("Upload: ");
    ASSERT_FALSE (lines.isEmpty());

    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.contains ("/files/upload/"));
        EXPECT_FALSE (line.contains ("signature="));
        EXPECT_FALSE (line.containsIgnoreCase ("bearer"));
    }
}

// The service answers the bytes' transfer with a body of its own: kept from the standard output, which the
// run command shows the user.
TEST_F (MediaLibUploadsTest, TheAnswerToTheBytesReachesNoStandardOutput)
{
    auto* item = localItem ("Quiet.wav", 102);
    const auto captured = juce::File::createTempFile (".out");
    std::fflush (stdout);
    const int saved = ::dup (STDOUT_FILENO);
    const int file = ::open (captured.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE (saved, 0);
    ASSERT_GE (file, 0);
    ::dup2 (file, STDOUT_FILENO);

    upload ({ item });

    std::fflush (stdout);
    ::dup2 (saved, STDOUT_FILENO);
    ::close (saved);
    ::close (file);

    EXPECT_FALSE (requestsTo ("/files/upload/", "PUT").isEmpty());
    EXPECT_FALSE (item->m_local);
    EXPECT_EQ (captured.loadFileAsString(), "");
    captured.deleteFile();
}

TEST_F (MediaLibUploadsTest, AnUploadResumesWhenTheServiceAnswersAgain)
{
    auto* item = localItem ("Patient.wav", 111);

    // The service goes away: nothing answers, its connectivity probe included.
    for (auto path : { "/api/*", "/files/*", "/probe" })
        service->injectFault (faultRule (path, "reset", true));

    auto task = startUpload ({ item });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !OnlineChecker::getInstance()->isOnline(); }, 20000));
    EXPECT_FALSE (task->m_failed);

    service->clearFaults();
    ASSERT_TRUE (waitForTask (task, 60000));

    EXPECT_FALSE (item->m_local);
    EXPECT_EQ (serviceRecord (item->m_id)["hash"].toString(), LibraryFiles::sha256Of (item->getItemAsFile()));
    EXPECT_TRUE (alerts->lines().isEmpty());
}
