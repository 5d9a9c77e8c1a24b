/*
 * Keeps the favourites in one array and tells the listeners of an insertion or removal after the
 * array has changed, so a listener that reads the list sees its new state.
 */
#include "model/VTFavoritesModel.h"

FavoriteItem VTFavoritesModel::getDataPointer (int row)
{
    return juce::isPositiveAndBelow (row, m_items.size()) ? m_items.getUnchecked (row) : FavoriteItem();
}

FavoriteItem& VTFavoritesModel::getDataPointerRef (int row)
{
    if (juce::isPositiveAndBelow (row, m_items.size()))
        return m_items.getReference (row);

    // Reset on each miss, so that what a caller wrote through an earlier out-of-range reference is
    // not seen again.
    m_emptyItem = {};
    return m_emptyItem;
}

bool VTFavoritesModel::insertItem (const FavoriteItem& item, int index)
{
    if (m_items.contains (item))
        return false;

    if (juce::isPositiveAndBelow (index, m_items.size()))
    {
        m_items.insert (index, item);
    }
    else
    {
        m_items.add (item);
        index = m_items.size() - 1;
    }

    notifyItemAdded (index, false);
    return true;
}

void VTFavoritesModel::removeItem (const FavoriteItem& item)
{
    const int row = m_items.indexOf (item);

    if (row < 0)
        return;

    m_items.remove (row);
    notifyItemRemoved (row, false);
}
