#include "app/ProcessServices.h"

#include "core/FoldersManager.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

namespace ProcessServices
{
void deleteAll()
{
    // The signed-in user's services go first, in the order of sign-out: user information, folder watcher,
    // image cache, task panel, media library manager, preview manager, packs manager, database connector.
    // Each takes its place in that order here when it is built.

    FoldersManager::deleteInstance();

    // The rest, each before what it uses. A failed request must not bring the checker back.
    VTHttp::m_checkOnlineHandler = nullptr;
    VTAPI::deleteInstance();
    OnlineChecker::deleteInstance();
    // Last: the connection state that every transfer above uses.
    CurlShare::deleteInstance();
}
} // namespace ProcessServices
