#pragma once

#include "model/VTAbstractListModelBase.h"

#include <atomic>
#include <set>

class VTMediaLibFile;

/** The paged list of library items of one category, folder, pack or plugin request, with the tags, keys and
    main types that the whole result uses. The model does not own its items (the media library manager
    does); the manager fills it under getLock(). */
class MediaLibListModel : public VTAbstractListModel<VTMediaLibFile*>
{
public:
    MediaLibListModel() = default;

    int size() override;
    /** currentPage */
    int page() override { return currentPage; }
    /** isLoadingMediaItems */
    bool isLoading() override { return isLoadingMediaItems; }

    /** The item at the row; null for a row out of range. */
    VTMediaLibFile* getDataPointer (int row) override;

    /** The stored pointer of a row below size() (the empty item's slot for any other row). */
    VTMediaLibFile*& getDataPointerRef (int row) override;

    /** The first row that holds the pointer, or -1. */
    int getIndexOf (VTMediaLibFile* const& item) override;

    /** Appends the item, duplicates included, without taking the data lock: the caller holds it where other
        threads may read. With notify, posts itemAdded for the new row. */
    void add (VTMediaLibFile* item, bool notify);

    /** Under the data lock sets the page and appends the items; with notify, posts modelChanged. */
    void addPage (const juce::Array<VTMediaLibFile*>& items, int page, bool notify);

    /** Under the data lock removes the first row holding the item; with notify, posts itemRemoved for it.
        An absent item changes nothing. */
    void remove (VTMediaLibFile* item, bool notify);

    /** A load for this list is under way. */
    std::atomic<bool> isLoadingMediaItems { false };
    /** Returned for rows past the end. */
    VTMediaLibFile* m_emptyItem = nullptr;
    /** The rows; read and changed under getLock(). */
    juce::Array<VTMediaLibFile*> m_items;
    /** The last page appended; -1 after the whole list was filled in one step. */
    std::atomic<int> currentPage { 1 };
    /** The next page request starts again at page 1. */
    std::atomic<bool> resetPages { false };
    /** Ids of the tags that the whole result uses; under getLock(). */
    std::set<int> usedTags;
    /** The main types that occur in the result; under getLock(). */
    juce::Array<int> usedMediaMainTypes;
    /** The musical keys that occur in the result; under getLock(). */
    juce::StringArray usedKeys;
};
