#pragma once

#include <string>

/** A file downloaded as part of a pack: one row of the "PackSoundMapping" table. */
struct PackSoundMapping
{
    /** The wire id of the file's item: its service id, or -100 - local id for a local item. */
    long long fileId = 0;
    /** The "pack_id" of the downloaded item. */
    long long packId = 0;
    /** The item's path relative to the user's folder. */
    std::string relativePath;
    long long fileSize = 0;
    /** Depth in the item's component tree: 0 the item itself, 1 its components, and so on. */
    int level = 0;
};
