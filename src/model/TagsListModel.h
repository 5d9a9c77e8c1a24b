#pragma once

#include "model/VTAbstractListModelBase.h"
#include "model/VTMediaLibTag.h"

#include <atomic>
#include <cstdint>
#include <memory>

/** The plain list of known tags. The owner writes m_items directly under getLock(), calls markChanged() under it,
    then, with the lock released, afterChange() and notifyModelChanged. */
class TagsListModel : public VTAbstractListModel<std::shared_ptr<VTMediaLibTag>>
{
public:
    TagsListModel() = default;

    int size() override;
    bool isLoading() override { return m_isLoading; }

    /** A copy of the row's pointer; an empty pointer for a row out of range. */
    std::shared_ptr<VTMediaLibTag> getDataPointer (int row) override;

    /** A copy of the row's pointer (empty out of range), held for the calling thread until its next call here: the
        rows themselves may be released as soon as the list's lock is let go (a write that replaces them). */
    std::shared_ptr<VTMediaLibTag>& getDataPointerRef (int row) override;

    /** The first row holding that very tag object, or -1. */
    int getIndexOf (const std::shared_ptr<VTMediaLibTag>& tag) override;

    /** A number that no other list has had and this one had before its last write: equal numbers read at two times
        mean the same list with the same rows. Read at any time; read under getLock() it matches the rows. */
    std::uint64_t changeCount() const { return m_changeCount.load (std::memory_order_acquire); }

    /** A number that no other list has: what is derived from a list is known by it. */
    std::uint64_t identity() const noexcept { return m_identity; }

    /** Called by the writer under getLock() after each write of m_items or of a listed tag's value. */
    void markChanged();

    /** Called once after a write (by its thread, without getLock()): runs the handler registered for every list,
        so what the upper layers derive from the list is made on the writer's thread, before its end is reported. */
    void afterChange();

    /** The handler run by afterChange(), registered once by the layer that keeps something derived from the list. */
    static void setChangeHandler (void (*handler) (TagsListModel&));

    /** Set while the owner loads the list. */
    std::atomic<bool> m_isLoading { false };

    /** The rows; read and written under getLock(). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> m_items;

private:
    static std::uint64_t nextChangeCount();

    const std::uint64_t m_identity { nextChangeCount() };
    std::atomic<std::uint64_t> m_changeCount { nextChangeCount() };
};
