#pragma once

#include "ipc/IpcPackOperations.h"

/** The plugin server's way to the packs manager (SoundPacksManager, made on first use): what VTIpcServer uses
    unless another IpcPackOperations is set. */
class PacksManagerOperations : public IpcPackOperations
{
public:
    std::shared_ptr<VTServerTask> loadPacksAsync (std::shared_ptr<PackListModel> model,
                                                  std::shared_ptr<PackFilterModel> filter) override;

    /** The load's post-task action runs `whenEnded` once the load has ended (also after a failure). */
    bool loadPackAsync (const SoundPackId& id, std::function<bool()> whenEnded) override;

    std::shared_ptr<VTServerTask> setPackFavAsync (std::shared_ptr<VTSoundPack> pack, bool favourite) override;
};
