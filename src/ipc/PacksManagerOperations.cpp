/*
 * Forwards each pack operation to the SoundPacksManager instance, fetched anew on every call, and
 * reports a missing instance as a null task or false.
 */
#include "ipc/PacksManagerOperations.h"

#include "library/SoundPacksManager.h"

std::shared_ptr<VTServerTask> PacksManagerOperations::loadPacksAsync (std::shared_ptr<PackListModel> model,
                                                                      std::shared_ptr<PackFilterModel> filter)
{
    auto* packs = SoundPacksManager::getInstance();
    return packs != nullptr ? packs->loadPacksAsync (model, filter) : nullptr;
}

bool PacksManagerOperations::loadPackAsync (const SoundPackId& id, std::function<bool()> whenEnded)
{
    auto* packs = SoundPacksManager::getInstance();

    // On false, whenEnded is dropped without being run, so the caller must not wait for it.
    if (packs == nullptr)
        return false;

    auto post = std::make_shared<PostTaskAction>();
    // Set before the load starts, so that even one ending at once finds the callback in place.
    post->setPostAction (whenEnded);
    packs->loadPackAsync (id, post);
    return true;
}

std::shared_ptr<VTServerTask> PacksManagerOperations::setPackFavAsync (std::shared_ptr<VTSoundPack> pack, bool favourite)
{
    auto* packs = SoundPacksManager::getInstance();
    return packs != nullptr ? packs->setPackFavAsync (pack, favourite) : nullptr;
}
