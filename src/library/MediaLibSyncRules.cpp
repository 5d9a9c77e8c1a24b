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
    // Transfers and list loads change the digests on other threads: they are compared on a copy.
    const auto d = item.snapshot();
    return (d.localHash.isNotEmpty() && d.localHash != d.hash)
        || (d.localPreviewHash.isNotEmpty() && d.localPreviewHash != d.previewHash);
}
} // namespace MediaLibSyncRules
