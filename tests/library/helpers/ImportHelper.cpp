// Imports one folder tree offline into a library folder with the media library manager, and with "scan" then
// runs the library scan; the library tests kill it in the middle of the import and run it again.
//
//   vt_import_helper <environment file> <email> <password> <library root> <folder> import|scan|upload|resume
//
// While the import runs, the number of items it has made so far is written to <library root>/import-progress.
// Exits 0 when the import (and the scan) ended, 1 otherwise.
//
// "upload" imports the folder with uploads on and the upload asked for at once, as the import dialog's switch
// and COMPLETE do; it writes "<files made> <local files not kept for upload> <files sent>" to
// <library root>/upload-progress while it runs. "resume" only starts the library and waits until no local file
// is left (the offline synchronisation has sent them) or the synchronisation stays idle, writing the number of
// local files left there.
#include "HelperSession.h"

#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "model/PostImportTask.h"

using vt::helper::runUntil;

namespace
{
bool scanIsIdle (MediaLibManager& m)
{
    return !m.m_checkLocalFilesTimer.isTimerRunning() && !m.m_checkLocalFilesTask->isThreadRunning();
}

/** The local files the database holds (rows that are not folders). */
int localFilesStored (DBWrapper& db)
{
    juce::Array<juce::var> rows;
    db.getOfflineFiles (rows);
    int files = 0;

    for (const auto& row : rows)
        files += row["type"].toString() == "folder" ? 0 : 1;

    return files;
}

/** Imports the folder with the upload asked for at once, and reports how far it went until it ends. */
bool importAndUpload (MediaLibManager& manager, const juce::File& folder, const juce::File& progress)
{
    manager.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true);

    // The items as soon as they exist (the first follow-up), and the dialog's request on the second.
    auto made = std::make_shared<PostImportTask>();
    auto dialog = std::make_shared<PostImportTask>();
    dialog->requestUpload (
        [&manager] (const juce::Array<VTMediaLibFile*>& items) { manager.keepForUpload (items); });
    std::weak_ptr<PostImportTask> weakDialog = dialog;
    dialog->setPostAction (
        [weakDialog, &manager]
        {
            if (auto task = weakDialog.lock())
            {
                const auto items = task->m_files;
                juce::MessageManager::callAsync ([items, &manager] { manager.uploadRequested (items); });
            }
            return true;
        });

    std::shared_ptr<MediaLibPullTask> task;
    {
        const juce::ScopedLock sl (manager.m_alerts.getLock());
        manager.addFilesAsync ({ folder }, manager.m_userFolder, {}, made, dialog);
        task = manager.m_pullTasks.getLast();
    }

    // Read from the database, which is what a killed run leaves: uploaded files leave the local rows.
    const int total = folder.findChildFiles (juce::File::findFiles, true).size();
    auto db = manager.getDB();
    const auto report = [&]
    {
        juce::Array<juce::var> rows;
        db->getOfflineFiles (rows);
        int local = 0, kept = 0;

        for (const auto& row : rows)
            if (row["type"].toString() != "folder")
            {
                ++local;
                kept += (bool)row["synced"] ? 1 : 0;
            }

        bool exist = false;
        {
            const juce::ScopedLock sl (made->m_lock);
            exist = made->m_completed;
        }
        progress.replaceWithText (exist ? juce::String (total) + " " + juce::String (local - kept) + " " + juce::String (total - local)
                                       : juce::String ("0 0 0"));
    };

    const bool ended = runUntil (
        [&]
        {
            report();
            const juce::ScopedLock sl (manager.m_alerts.getLock());
            return !task->m_pending && manager.m_pullTasks.isEmpty();
        },
        300000);
    report();
    return ended;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 7)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File environment (juce::String::fromUTF8 (argv[1]));
    const auto email = juce::String::fromUTF8 (argv[2]);
    const auto password = juce::String::fromUTF8 (argv[3]);
    const juce::File root (juce::String::fromUTF8 (argv[4]));
    const juce::File folder (juce::String::fromUTF8 (argv[5]));
    const juce::String mode (argv[6]);
    const bool scan = mode == "scan";

    const auto session = vt::helper::startSession (environment, email, password, root.getFullPathName());

    auto* manager = MediaLibManager::getInstance();
    auto db = manager->getDB();

    if (mode == "resume")
    {
        // The start-up restore arms the offline synchronisation, which sends what was kept for upload.
        const auto left = root.getChildFile ("upload-progress");
        const auto start = juce::Time::getMillisecondCounter();
        int quiet = 0;
        const bool sent = runUntil (
            [&]
            {
                const auto files = localFilesStored (*db);
                left.replaceWithText (juce::String (files));

                // Or, once the start-up is over, the synchronisation has nothing left to do for a while.
                bool idle = false;
                {
                    const juce::ScopedLock sl (manager->m_alerts.getLock());
                    idle = manager->m_pullTasks.isEmpty() && !manager->m_offlineSyncTimer.isTimerRunning();
                }
                quiet = idle && juce::Time::getMillisecondCounter() - start > 5000 ? quiet + 1 : 0;
                return files == 0 || quiet > 400;
            },
            120000);
        MediaLibManager::deleteInstance();
        VTUser::setSignedInUser (nullptr);
        return sent ? 0 : 1;
    }

    db->setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 0); // sub-folders kept
    db->setSetting (DBUserSetting::UPLOAD_MEDIA, false);      // the items stay local

    // The number of items made so far, also by the start-up scan (which completes an interrupted import).
    const auto progress = root.getChildFile ("import-progress");
    const auto writeProgress = [&]
    {
        size_t made = 0;
        {
            const juce::ScopedReadLock rl (manager->m_offlineFilesById.getLock());
            made = manager->m_offlineFilesById.getMap().size();
        }
        progress.replaceWithText (juce::String ((juce::int64)made));
    };

    // The start-up scan, armed once the start-up load has ended, runs before the import.
    runUntil ([&] { writeProgress(); return scanIsIdle (*manager); }, 20000);
    runUntil ([&] { writeProgress(); return false; }, 100);
    bool ended = runUntil ([&] { writeProgress(); return scanIsIdle (*manager); }, 60000);

    if (mode == "upload")
    {
        ended = ended && importAndUpload (*manager, folder, root.getChildFile ("upload-progress"));
        MediaLibManager::deleteInstance();
        VTUser::setSignedInUser (nullptr);
        return ended ? 0 : 1;
    }

    std::shared_ptr<MediaLibPullTask> task;
    {
        const juce::ScopedLock sl (manager->m_alerts.getLock());
        manager->addFilesAsync ({ folder }, manager->m_userFolder, {}, nullptr, nullptr);
        task = manager->m_pullTasks.getLast();
    }

    ended = ended && runUntil ([&] { writeProgress(); return !task->m_pending; }, 300000);
    writeProgress();

    if (scan)
    {
        ended = ended && runUntil ([&] { return scanIsIdle (*manager); }, 20000);
        manager->m_checkLocalFilesTask->start();
        ended = ended && runUntil ([&] { return scanIsIdle (*manager); }, 60000);
    }

    task.reset();
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    return ended ? 0 : 1;
}
