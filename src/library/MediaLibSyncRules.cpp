#include "library/MediaLibSyncRules.h"

namespace MediaLibSyncRules
{
bool isSyncedOrInSyncedFolder (const VTMediaLibFile& item)
{
    // Bounded: a parent chain never loops, but a walk must end even if one did.
    int steps = 0;

    for (auto* walker = &item; walker != nullptr && steps < 100000; walker = walker->getParent(), ++steps)
        if (walker->m_synced)
            return true;

    return false;
}

juce::Array<VTMediaLibFile*> localItemsToUpload (const juce::Array<VTMediaLibFile*>& offlineRoots, bool uploadMedia)
{
    auto work = offlineRoots;
    juce::Array<VTMediaLibFile*> extra;

    for (int i = work.size(); --i >= 0;)
    {
        auto* item = work.getUnchecked (i);

        if (item == nullptr)
        {
            work.remove (i);
            continue;
        }

        if (item->m_isFolder)
        {
            if (item->m_synced)
                continue;

            if (item->isParentOfSynced())
                item->getSyncedSubFiles (extra);

            work.remove (i);
            continue;
        }

        if (isSyncedOrInSyncedFolder (*item))
            continue;

        if (!(item->m_mainType == MediaMainType::Instruments && uploadMedia))
            work.remove (i);
    }

    work.addArray (extra);
    return work;
}

bool hasChangedLocalCopy (const VTMediaLibFile& item)
{
    return (item.m_localHash.isNotEmpty() && item.m_localHash != item.m_hash)
        || (item.m_localPreviewHash.isNotEmpty() && item.m_localPreviewHash != item.m_previewHash);
}
} // namespace MediaLibSyncRules
