#pragma once

#include "model/VTMediaLibFile.h"

#include <juce_core/juce_core.h>

/** What the offline synchronisation pushes, decided from the items alone. */
namespace MediaLibSyncRules
{
/** The local items to upload, from the local items whose parent is not local (walked from the last to the
    first, the rest kept in their order): a synced folder stays; a folder that is not synced leaves, and the
    synced items below it (not below a synced one) are appended at the end, in the order met; any other item
    stays when it or one of its ancestors is synced, or when it is an instrument preset and uploads of media
    are on. */
juce::Array<VTMediaLibFile*> localItemsToUpload (const juce::Array<VTMediaLibFile*>& offlineRoots, bool uploadMedia);

/** True when a downloaded item's local copy differs from the service's: a local hash that is set and differs
    from the item's hash, or a local preview hash that is set and differs from the preview's hash. */
bool hasChangedLocalCopy (const VTMediaLibFile& item);

/** True when the item or one of its ancestors is marked synced. */
bool isSyncedOrInSyncedFolder (const VTMediaLibFile& item);
} // namespace MediaLibSyncRules
