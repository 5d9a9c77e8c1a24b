#pragma once

#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "model/VTSoundPack.h"
#include "server/VTServerTask.h"

#include <functional>
#include <memory>

/** The packs manager's asynchronous operations that plugin requests start (PacksManagerOperations, the
    server's default, calls the packs manager; tests put their own in with VTIpcServer::setPackOperations).
    Without any, the pack list and favourite requests start nothing and stay unanswered, and a pack request is
    answered at once with the pack as the packs manager knows it. */
class IpcPackOperations
{
public:
    virtual ~IpcPackOperations() = default;

    /** Starts filling the model with the packs the filter asks for; the started task, or empty. */
    virtual std::shared_ptr<VTServerTask> loadPacksAsync (std::shared_ptr<PackListModel> model,
                                                          std::shared_ptr<PackFilterModel> filter)
        = 0;

    /** Starts loading one pack; `whenEnded` runs once on the task's thread after it has ended. False when no
        load was started (`whenEnded` then never runs). */
    virtual bool loadPackAsync (const SoundPackId& id, std::function<bool()> whenEnded) = 0;

    /** Starts storing the pack's favourite state; the started task, or empty. */
    virtual std::shared_ptr<VTServerTask> setPackFavAsync (std::shared_ptr<VTSoundPack> pack, bool favourite) = 0;
};
