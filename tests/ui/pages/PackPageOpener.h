#pragma once

#include "model/VTSoundPack.h"

class VTMediaLibFile;

/** What a page of the main window finds among its parents to open a pack, a collection or a folder on the
    opened-item page (VTSoundPackView), with the breadcrumb back to itself. */
class PackPageOpener
{
public:
    virtual ~PackPageOpener() = default;

    /** Opens the pack or collection known to the packs manager under the id (nothing for an unknown id);
        `category` is the library category (a MediaType) it is opened from. */
    virtual void openPackPage (const SoundPackId& id, MediaType category) = 0;
    /** Opens a folder of the library; `category` as above. */
    virtual void openFolderPage (VTMediaLibFile* folder, MediaType category) = 0;
};
