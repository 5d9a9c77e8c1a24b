/*
 * Decides by the pack's kind whether the right to edit comes from the user's permissions or from
 * ownership.
 */
#include "library/PackPermissions.h"

#include "model/VTSoundPack.h"
#include "model/VTUser.h"

bool userMayEditPack (const VTSoundPack* pack, const VTUser* user)
{
    if (pack == nullptr || user == nullptr)
        return false;

    if (pack->type == PackType::Pack || pack->type == PackType::FactoryCollection)
        return user->permissions.load() > 0;

    return pack->userId <= 0 || pack->userId == user->id.load();
}
