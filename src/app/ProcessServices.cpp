#include "app/ProcessServices.h"

#include "audio/PrelistenManager.h"
#include "core/AllocatorPolicy.h"
#include "core/FileSystemWatcher.h"
#include "core/FoldersManager.h"
#include "core/NativeFileSystemWatcher.h"
#include "database/DBConnector.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "server/ApplicationUpdater.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

#include <juce_graphics/juce_graphics.h>

namespace ProcessServices
{
void deleteUserRelated (const std::function<void()>& deleteTaskPanel)
{
    // What the session held is freed with the heaps keeping no free space, so that the arenas of its threads
    // (which the next session's threads are given in any order) go back to the system instead of staying
    // beside the ones the next session fills.
    AllocatorPolicy::handBackWhile (
        [&deleteTaskPanel]
        {
            // The tasks of the two library managers call into each other and into the services below, and a
            // task may ask for a manager that is already gone and so make it again: every one of them ends
            // before anything goes. The packs manager's first: its removals and edits call into the media
            // library manager, whose tasks then find the packs manager still there and start nothing on it.
            if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
                packs->stopTasks();
            if (auto* media = MediaLibManager::getInstanceWithoutCreating())
                media->stopTasks();

            UserInfoManager::deleteInstance();
            FileSystemWatcher::deleteInstance();
            ImageCacher::deleteInstance();
            if (deleteTaskPanel != nullptr)
                deleteTaskPanel();
            MediaLibManager::deleteInstance();
            // The audio output; the preview players go with the main window, before this.
            PrelistenManager::deleteInstance();
            SoundPacksManager::deleteInstance();
            DBConnector::deleteInstance();

            // The session's pictures (the thumbnails decoded on the image cacher's threads, the views' scaled
            // copies) would stay in the framework's image cache for seconds after nothing holds them, into the
            // next session: they go with the session.
            juce::ImageCache::releaseUnusedImages();
        });
}

void deleteAll (const std::function<void()>& deleteTaskPanel)
{
    deleteUserRelated (deleteTaskPanel);

    FoldersManager::deleteInstance();

    // The rest, each before what it uses. The updater's thread is the last that sends requests: it ends before
    // the request layer's handler is cleared (which it reads when a request fails), and a failed request after
    // that must not bring the checker back.
    ApplicationUpdater::deleteInstance();
    VTHttp::m_checkOnlineHandler = nullptr;
    NativeFileSystemWatcher::deleteInstance();
    VTAPI::deleteInstance();
    OnlineChecker::deleteInstance();
    // Last: the connection state that every transfer above uses.
    CurlShare::deleteInstance();
}
} // namespace ProcessServices
