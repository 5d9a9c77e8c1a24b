// Imports one folder tree offline into a library folder with the media library manager, and with "scan" then
// runs the library scan; the library tests kill it in the middle of the import and run it again.
//
//   vt_import_helper <environment file> <email> <password> <library root> <folder> import|scan
//
// While the import runs, the number of items it has made so far is written to <library root>/import-progress.
// Exits 0 when the import (and the scan) ended, 1 otherwise.
#include "HelperSession.h"

#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"

using vt::helper::runUntil;

namespace
{
bool scanIsIdle (MediaLibManager& m)
{
    return !m.m_checkLocalFilesTimer.isTimerRunning() && !m.m_checkLocalFilesTask->isThreadRunning();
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
    const bool scan = juce::String (argv[6]) == "scan";

    const auto session = vt::helper::startSession (environment, email, password, root.getFullPathName());

    auto* manager = MediaLibManager::getInstance();
    auto db = manager->getDB();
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
