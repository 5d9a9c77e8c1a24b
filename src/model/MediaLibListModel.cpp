#include "model/MediaLibListModel.h"

int MediaLibListModel::size()
{
    const juce::ScopedLock sl (getLock());
    return m_items.size();
}

VTMediaLibFile* MediaLibListModel::getDataPointer (int row)
{
    const juce::ScopedLock sl (getLock());
    return juce::isPositiveAndBelow (row, m_items.size()) ? m_items.getUnchecked (row) : nullptr;
}

VTMediaLibFile*& MediaLibListModel::getDataPointerRef (int row)
{
    const juce::ScopedLock sl (getLock());

    if (juce::isPositiveAndBelow (row, m_items.size()))
        return m_items.getReference (row);

    m_emptyItem = nullptr;
    return m_emptyItem;
}

int MediaLibListModel::getIndexOf (VTMediaLibFile* const& item)
{
    const juce::ScopedLock sl (getLock());
    return m_items.indexOf (item);
}

void MediaLibListModel::add (VTMediaLibFile* item, bool notify)
{
    m_items.add (item);

    if (notify)
        notifyItemAdded (m_items.size() - 1, true);
}

void MediaLibListModel::addPage (const juce::Array<VTMediaLibFile*>& items, int pageNumber, bool notify)
{
    const juce::ScopedLock sl (getLock());
    currentPage = pageNumber;
    m_items.addArray (items);

    if (notify)
        notifyModelChanged (true);
}

void MediaLibListModel::remove (VTMediaLibFile* item, bool notify)
{
    const juce::ScopedLock sl (getLock());
    const auto row = m_items.indexOf (item);

    if (row < 0)
        return;

    m_items.remove (row);

    if (notify)
        notifyItemRemoved (row, true);
}
