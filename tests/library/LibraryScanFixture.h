#pragma once

// The media library manager against the emulator with a library folder of its own per test, and helpers that
// put real files and the items that stand for them into the manager: the fixture of the library scan and
// deletion tests.
#include "core/FileStatus.h"
#include "library/FileTreeTestSupport.h"
#include "library/ManagerTestFixture.h"
#include "library/MediaLibImportRules.h"

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace vt::test
{
/** Counts the changes told to an item's listeners. */
struct ChangeCounter : VTMediaLibFile::Listener
{
    std::atomic<int> changed { 0 };
    void VTMediaLibFileChanged (VTMediaLibFile*) override { ++changed; }
};

class LibraryScanFixture : public ManagerTestFixture
{
protected:
    // Each test signs its own account in.
    static void SetUpTestSuite() { startServiceWithSnapshot (false); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override
    {
        testState = std::make_unique<SharedStateSnapshot>();
        signInAs (DevService::demoEmail, DevService::demoPassword, 0);
        useOwnLibrary();
        userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
        userFolder.createDirectory();
        service->clearFaults();
    }

    void TearDown() override
    {
        MediaLibManager::deleteInstance();
        runMessageLoopFor (20);
        VTUser::setSignedInUser (nullptr);
        service->clearFaults();
        testState->restore();
    }

    /** Signs the account in on the service and makes the profile that the manager asks the same user with the
        given permissions. */
    void signInAs (const juce::String& email, const juce::String& password, int permissions)
    {
        VTAPI::getInstance()->setToken (service->signIn (email, password));
        auto signedIn = std::make_shared<VTUser>();
        signedIn->id = userIdOf (email);
        signedIn->permissions = permissions;
        VTUser::setSignedInUser (signedIn);
        setPermissions (permissions);
        UserInfoManager::getInstance()->getCurrentUser()->id = userIdOf (email);
    }

    static void setPermissions (int permissions) { UserInfoManager::getInstance()->getCurrentUser()->permissions = permissions; }

    /** The manager once its start-up tasks and the first scan have ended. */
    MediaLibManager& settledManager()
    {
        auto* m = MediaLibManager::getInstance();
        EXPECT_NE (m, nullptr);
        // The offline synchronisation that a scan arms uploads nothing here: the tests look at the scan alone.
        m->getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, false);
        waitForFirstScan (*m);
        return *m;
    }

    /** Runs one library scan as the manager runs it (its task) and waits for its end. */
    static void scan (MediaLibManager& m)
    {
        // As long as the library's threads or the emulator work.
        const auto working = workOf ({ service->pid() });
        ASSERT_TRUE (runMessageLoopWhileProgressing ([&] { return !m.m_checkLocalFilesTask->isThreadRunning(); }, working));
        m.m_checkLocalFilesTask->start();
        ASSERT_TRUE (runMessageLoopWhileProgressing ([&] { return !m.m_checkLocalFilesTask->isThreadRunning(); }, working));
        runMessageLoopFor (20);
    }

    /** A file of the library with the content, written now. */
    juce::File libraryFile (const juce::String& relativePath, const juce::String& content = "RIFF-sound-data")
    {
        return makeFile (userFolder.getChildFile (relativePath), content);
    }

    /** An item of the service with a local copy at the relative path (below the user's folder), known to the
        manager and the database as downloaded, its file's identity, time and size recorded. */
    VTMediaLibFile* addDownloaded (MediaLibManager& m, juce::int64 id, const juce::String& relativePath, bool factory,
                                   juce::int64 owner, const juce::String& type = "file")
    {
        if (type != "folder")
            libraryFile (relativePath);
        else
            userFolder.getChildFile (relativePath).createDirectory();

        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("title", relativePath.fromLastOccurrenceOf ("/", false, false));
        object->setProperty ("filename", relativePath.fromLastOccurrenceOf ("/", false, false));
        object->setProperty ("type", type);
        object->setProperty ("soundtype", type == "folder" ? "" : "one_shot");
        object->setProperty ("factory", factory);
        object->setProperty ("owner", owner);
        object->setProperty ("relativePath", relativePath);
        object->setProperty ("hash", "service-hash");

        auto* item = m.createMediaFile (juce::var (object), m.m_userFolder, VTMediaLibFile::DataOrigin::Application);
        record (*item);
        m.m_filesById.set (item->getLookupId(), item);

        {
            const juce::ScopedLock sl (m.m_downloadedLock);
            m.m_downloadedFiles.add (item);
        }

        m.m_db->addDownloadedSounds ({ item });
        return item;
    }

    /** An offline item for the file (which may lie anywhere) under the parent, stored and registered as the
        import registers one. */
    VTMediaLibFile* addOffline (MediaLibManager& m, const juce::File& file, VTMediaLibFile* parent)
    {
        const auto data
            = MediaLibImportRules::offlineRecord (file, userIdOf (DevService::demoEmail), {}, {}, 0, false, VTTime::now());
        data.getDynamicObject()->setProperty ("title", file.getFileName());
        auto* item = m.createMediaFile (data, parent, VTMediaLibFile::DataOrigin::Application);
        const auto id = m.m_db->addOfflineFile (item, parent, {});
        EXPECT_GT (id, 0);
        item->m_id = id;
        m.m_offlineFilesById.set (id, item);
        m.m_filesById.set (item->getLookupId(), item);
        parent->addContentFile (item, false);

        if (!parent->m_local)
            m.m_offlineRoots.add (item);

        return item;
    }

    /** Records the file's present identity, time and size in the item. */
    static void record (VTMediaLibFile& item)
    {
        const auto status = FileStatus::of (item.getItemAsFile());
        item.m_localId = status.inode;
        item.m_localModifiedTime = VTTime (status.modifiedMs);
        item.m_localSize = status.size;
    }

    static bool isDownloaded (MediaLibManager& m, VTMediaLibFile* item)
    {
        const juce::ScopedLock sl (m.m_downloadedLock);
        return m.m_downloadedFiles.contains (item);
    }

    static bool isOfflineRoot (MediaLibManager& m, VTMediaLibFile* item) { return m.m_offlineRoots.contains (item); }

    /** The id of the account on the service. */
    static int userIdOf (const juce::String& email)
    {
        const auto rows = query ("SELECT id FROM users WHERE email = '" + email + "'");
        return rows.isEmpty() ? 0 : rows[0].getIntValue();
    }

    /** The first column of each row of a query of the emulator's own database. */
    static juce::StringArray query (const juce::String& sql)
    {
        juce::StringArray values;
        sqlite3* db = nullptr;
        const auto path = service->dataFolder().getChildFile ("devservice.sqlite").getFullPathName();

        if (sqlite3_open_v2 (path.toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_busy_timeout (db, 2000);
            sqlite3_stmt* statement = nullptr;

            if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &statement, nullptr) == SQLITE_OK)
            {
                while (sqlite3_step (statement) == SQLITE_ROW)
                    values.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0))));

                sqlite3_finalize (statement);
            }
        }

        sqlite3_close (db);
        return values;
    }

    /** The signed-in user's folder inside the test's folders root. */
    juce::File userFolder;
};
} // namespace vt::test
