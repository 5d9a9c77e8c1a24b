#pragma once

#include "model/VTAbstractListModelBase.h"

/** An entry of the favourites list: a folder (kind 3, its lookup id), a pack (kind 1) or a collection
    (kind 2, both by pack key). Two entries are the same when id and kind are; the name does not count. */
struct FavoriteItem
{
    juce::int64 id = 0;
    /** 1 a pack, 2 a collection, 3 a media item. */
    int kind = 0;
    /** The display name. */
    juce::String name;

    bool operator== (const FavoriteItem& other) const noexcept { return id == other.id && kind == other.kind; }
    bool operator!= (const FavoriteItem& other) const noexcept { return !operator== (other); }
};

/** The folders, packs and collections that the user marked as favourites, newest first, in an order that
    the user can change by dragging. Used on the message thread: no lock is taken and listeners are called
    at once. */
class VTFavoritesModel : public VTAbstractListModel<FavoriteItem>
{
public:
    VTFavoritesModel() = default;

    int size() override { return m_items.size(); }

    /** A copy of the entry, or an empty entry for a row outside the list. */
    FavoriteItem getDataPointer (int row) override;

    /** The stored entry; callers stay below size(). */
    FavoriteItem& getDataPointerRef (int row) override;

    /** Inserts the entry at index (appends for an index outside the list) and tells itemAdded at once;
        false, changing nothing, when an equal entry is already there. */
    bool insertItem (const FavoriteItem& item, int index);

    /** Removes the entry equal to item and tells itemRemoved at once with its row; nothing when absent. */
    void removeItem (const FavoriteItem& item);

    /** The entries in display order, each at most once. */
    juce::Array<FavoriteItem> m_items;

private:
    FavoriteItem m_emptyItem;
};
