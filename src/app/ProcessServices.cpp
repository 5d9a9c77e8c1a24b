#include "app/ProcessServices.h"

#include "audio/PrelistenManager.h"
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

namespace ProcessServices
{
void deleteUserRelated (const std::function<void()>& deleteTaskPanel)
{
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
