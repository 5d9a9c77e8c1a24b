#include "model/TagsListModel.h"

namespace
{
std::atomic<void (*) (TagsListModel&)> changeHandler { nullptr };
} // namespace

std::uint64_t TagsListModel::nextChangeCount()
{
    // Shared by every list, so that a count is never seen again, even in a list made where an old one was.
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

void TagsListModel::markChanged()
{
    m_changeCount.store (nextChangeCount(), std::memory_order_release);
}

void TagsListModel::afterChange()
{
    if (auto* handler = changeHandler.load())
        handler (*this);
}

void TagsListModel::setChangeHandler (void (*handler) (TagsListModel&))
{
    changeHandler.store (handler);
}

int TagsListModel::size()
{
    const juce::ScopedLock sl (getLock());
    return m_items.size();
}

std::shared_ptr<VTMediaLibTag> TagsListModel::getDataPointer (int row)
{
    const juce::ScopedLock sl (getLock());
    return juce::isPositiveAndBelow (row, m_items.size()) ? m_items.getReference (row) : std::shared_ptr<VTMediaLibTag>();
}

std::shared_ptr<VTMediaLibTag>& TagsListModel::getDataPointerRef (int row)
{
    // Not the row itself: a reference into the rows would outlive the lock taken here, and a write that replaces the
    // rows (a large tag load) releases their storage while the caller still holds it.
    thread_local std::shared_ptr<VTMediaLibTag> held;
    held = getDataPointer (row);
    return held;
}

int TagsListModel::getIndexOf (const std::shared_ptr<VTMediaLibTag>& tag)
{
    const juce::ScopedLock sl (getLock());

    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.getReference (i) == tag)
            return i;

    return -1;
}
