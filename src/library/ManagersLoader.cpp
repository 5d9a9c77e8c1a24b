/*
 * Registers itself as the loader instance while it lives and forwards sound requests to the media
 * library manager, which is looked up but never created here; pack requests do nothing.
 */
#include "library/ManagersLoader.h"

#include "library/MediaLibManager.h"

ManagersLoader::ManagersLoader()
{
    MediaLibLoader::setInstance (this);
}

ManagersLoader::~ManagersLoader()
{
    MediaLibLoader::clearInstance (this);
}

void ManagersLoader::loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter)
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->loadSoundsAsync (std::move (model), std::move (filter));
}

void ManagersLoader::loadPacksAsync (MediaType, std::shared_ptr<PackFilterModel>)
{
}
