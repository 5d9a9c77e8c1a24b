/*
 * Stores the rows of a paged pack list and announces changes to them. Each method holds the data
 * lock for its whole body, so a posted row index matches the list as it was at that moment.
 */
#include "model/PackListModel.h"

#include "model/VTSoundPack.h"

int PackListModel::size()
{
    const juce::ScopedLock sl (getLock());
    return m_items.size();
}

std::shared_ptr<VTSoundPack> PackListModel::getDataPointer (int row)
{
    const juce::ScopedLock sl (getLock());
    return juce::isPositiveAndBelow (row, m_items.size()) ? m_items.getUnchecked (row) : std::shared_ptr<VTSoundPack>();
}

std::shared_ptr<VTSoundPack>& PackListModel::getDataPointerRef (int row)
{
    const juce::ScopedLock sl (getLock());
    // The lock ends with this call, so a caller that keeps using the reference holds getLock()
    // itself; otherwise another thread may move the rows.
    return juce::isPositiveAndBelow (row, m_items.size()) ? m_items.getReference (row) : m_emptyItem;
}

void PackListModel::add (const std::shared_ptr<VTSoundPack>& pack, bool notify)
{
    const juce::ScopedLock sl (getLock());
    m_items.add (pack);

    if (notify)
        notifyItemAdded (m_items.size() - 1, true);
}

void PackListModel::addPage (juce::Array<std::shared_ptr<VTSoundPack>>& packs, int newPage, bool notify)
{
    const juce::ScopedLock sl (getLock());
    currentPage = newPage;
    m_items.addArray (packs);

    if (notify)
        notifyModelChanged (true);
}

void PackListModel::remove (const std::shared_ptr<VTSoundPack>& pack)
{
    const juce::ScopedLock sl (getLock());
    const int row = m_items.indexOf (pack);

    if (row < 0)
        return;

    // The index is looked up under the same lock, so it still names this pack.
    m_items.remove (row);
    notifyItemRemoved (row, true);
}
