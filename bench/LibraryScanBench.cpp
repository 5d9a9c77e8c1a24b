// The media library manager's library scan over a generated library, timed inside the program.
//
//   vt_library_scan_bench restore <root> <library>   records every file below <library> (which lies in the user's
//                                                   folder of <root>) as a downloaded item of the service, with
//                                                   its identity, time, size and fingerprint, in the database
//   vt_library_scan_bench scan <root>                starts the manager (which restores the downloaded items from
//                                                   the database) for a user with permissions 2 and times one
//                                                   checkLocalFiles() pass over them
//
// No service is needed: requests fail at once and the manager works offline. "restore" prints "items <n>"; "scan"
// prints "scan_ms <milliseconds>", "items <n>" (downloaded items checked) and "hashed <n>" (items whose recorded
// time or size changed, each of which was hashed).
#include "BenchSession.h"
#include "core/FileStatus.h"
#include "core/Fingerprint.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "library/UserInfoManager.h"
#include "model/VTUser.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace
{
const juce::String benchEmail = "bench@velkora.example";

int fail (const char* what)
{
    std::fprintf (stderr, "vt_library_scan_bench: %s\n", what);
    return 1;
}

/** Waits, without dispatching messages, until the condition holds. Nothing posted to the message thread runs
    meanwhile: in particular the first scan that the start-up load arms does not start by itself. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

/** The manager for the bench user, once its start-up tasks have ended. */
MediaLibManager* startManager (const juce::File& root)
{
    FoldersManager::getInstance()->setUserFolders (benchEmail, "LocalEnvironment", root.getFullPathName());
    auto user = std::make_shared<VTUser>();
    user->id = 1;
    user->permissions = 2;
    VTUser::setSignedInUser (user);
    auto current = UserInfoManager::getInstance()->getCurrentUser();
    current->id = 1;
    current->permissions = 2;

    auto* manager = MediaLibManager::getInstance();

    if (!waitFor ([manager] { return bench::startupEnded (*manager); }, 120000))
        return nullptr;

    return manager;
}

void stopManager()
{
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
}

int restore (const juce::File& root, const juce::File& library)
{
    auto* manager = startManager (root);

    if (manager == nullptr)
        return fail ("the manager did not start");

    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    if (!library.isAChildOf (userFolder))
        return fail ("the library must lie in the user's folder of the root");

    juce::Array<VTMediaLibFile*> items;
    juce::int64 id = 1;

    for (const auto& entry : juce::RangedDirectoryIterator (library, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto status = FileStatus::of (file);
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id++);
        object->setProperty ("title", file.getFileName());
        object->setProperty ("filename", file.getFileName());
        object->setProperty ("type", "file");
        object->setProperty ("soundtype", "one_shot");
        object->setProperty ("owner", 2);
        object->setProperty ("relativePath", file.getRelativePathFrom (userFolder).replaceCharacter ('\\', '/'));
        object->setProperty ("hash", Fingerprint::ofFile (file));
        object->setProperty ("localId", status.inode);
        object->setProperty ("localSize", status.size);
        object->setProperty ("localModifiedTime", VTTime (status.modifiedMs).toStringWithMilliseconds());
        items.add (manager->createMediaFile (juce::var (object), manager->m_userFolder));
    }

    manager->m_db->addDownloadedSounds (items);
    std::printf ("items %d\n", items.size());
    stopManager();
    return 0;
}

/** Runs the scan on a thread of its own, as the manager's task does. */
class ScanThread : public juce::Thread
{
public:
    explicit ScanThread (MediaLibManager& m) : juce::Thread ("checkLocalFiles"), manager (m) { }

    void run() override
    {
        const auto start = std::chrono::steady_clock::now();
        manager.checkLocalFiles();
        elapsedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    MediaLibManager& manager;
    double elapsedMs = 0;
};

int scan (const juce::File& root)
{
    auto* manager = startManager (root);

    if (manager == nullptr)
        return fail ("the manager did not start");

    std::unordered_map<VTMediaLibFile*, juce::int64> before;

    {
        const juce::ScopedLock sl (manager->m_downloadedLock);

        for (auto* item : manager->m_downloadedFiles)
            before[item] = item->m_localModifiedTime.time;
    }

    ScanThread thread (*manager);
    thread.startThread();

    if (!thread.waitForThreadToExit (600000))
        return fail ("the scan did not end");

    int hashed = 0;

    for (const auto& [item, time] : before)
        if (item->m_localModifiedTime.time != time)
            ++hashed;

    std::printf ("scan_ms %.1f\nitems %d\nhashed %d\n", thread.elapsedMs, (int)before.size(), hashed);
    stopManager();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode = argc > 1 ? argv[1] : "";

    if (mode == "restore" && argc == 4)
        return restore (juce::File (juce::String::fromUTF8 (argv[2])), juce::File (juce::String::fromUTF8 (argv[3])));

    if (mode == "scan" && argc == 3)
        return scan (juce::File (juce::String::fromUTF8 (argv[2])));

    std::fprintf (stderr, "usage: %s restore <root> <library> | scan <root>\n", argv[0]);
    return 2;
}
