#pragma once

class VTSoundPack;
class VTUser;

/** Whether the user may edit the pack: a pack or factory collection needs permissions above 0; a collection
    without an owner (owner id 0 or less) or one the user owns may be edited. False without a pack or user. */
bool userMayEditPack (const VTSoundPack* pack, const VTUser* user);
