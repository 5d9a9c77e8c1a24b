#pragma once

#include "model/VTAbstractListModelBase.h"

#include <atomic>
#include <memory>
#include <set>

class VTSoundPack;

/** The paged list of packs and collections of one category or request. The model shares ownership of its
    packs; every operation that reads or changes rows takes the data lock, so task threads may append while
    views read. */
class PackListModel : public VTAbstractListModel<std::shared_ptr<VTSoundPack>>
{
public:
    PackListModel() = default;

    int size() override;
    /** currentPage */
    int page() override { return currentPage; }
    /** isLoadingMediaItems */
    bool isLoading() override { return isLoadingMediaItems; }

    /** A copy of the row's pack pointer; empty for a row outside the list. */
    std::shared_ptr<VTSoundPack> getDataPointer (int row) override;

    /** The stored pointer of the row, or the empty item for a row outside the list. */
    std::shared_ptr<VTSoundPack>& getDataPointerRef (int row) override;

    /** Appends the pack (no duplicate test); with notify, posts itemAdded for the new row. */
    void add (const std::shared_ptr<VTSoundPack>& pack, bool notify);

    /** Sets the page and appends the packs in order; with notify, posts modelChanged (also for none). */
    void addPage (juce::Array<std::shared_ptr<VTSoundPack>>& packs, int page, bool notify);

    /** Removes the first row holding the same pack and posts itemRemoved; an absent pack changes nothing. */
    void remove (const std::shared_ptr<VTSoundPack>& pack);

    /** The rows; read and changed under getLock(). */
    juce::Array<std::shared_ptr<VTSoundPack>> m_items;
    /** Referred to for rows outside the list. */
    std::shared_ptr<VTSoundPack> m_emptyItem;
    /** The page last set by addPage. */
    std::atomic<int> currentPage { 1 };
    /** A load is under way. */
    std::atomic<bool> isLoadingMediaItems { false };
    /** Style ids used by the whole result; under getLock(). */
    std::set<int> usedTags;
    /** Musical keys used by the whole result; under getLock(). */
    juce::StringArray usedKeys;
};
