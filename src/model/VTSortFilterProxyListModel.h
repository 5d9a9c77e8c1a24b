#pragma once

#include "model/VTAbstractListModelBase.h"

#include <algorithm>
#include <memory>
#include <vector>

/** Where an entry goes in a sorted index map, as juce::Array::addSorted places it: compare (entry) tells
    how the new entry orders against an entry already in the map (< 0 before, 0 equal, > 0 after). */
template <typename Compare> int sortedInsertionPlace (const juce::Array<int>& map, Compare&& compare)
{
    int lo = 0;
    int hi = map.size();

    while (lo < hi)
    {
        if (compare (map.getUnchecked (lo)) == 0)
        {
            ++lo;
            break;
        }

        const int mid = (lo + hi) / 2;

        if (mid == lo)
        {
            if (compare (map.getUnchecked (mid)) >= 0)
                ++lo;

            break;
        }

        if (compare (map.getUnchecked (mid)) >= 0)
            lo = mid;
        else
            hi = mid;
    }

    return lo;
}

/** A sorted and filtered view of a source model: a map from its rows to the source's rows, rebuilt with the
    concrete proxy's isAccept and compareData, either at once on the calling thread (filterChanged) or on the
    proxy's own thread "VTSortFilterProxyListModel" (filterChangedAsync).

    The map is guarded by the source's data lock: every rebuild holds it for its whole length, and the
    readers take it too. All notifications of a proxy are posted to the message thread.

    A concrete proxy gives setModel (through setSourceModel) and calls stopRebuild() first thing in its
    destructor, so that no rebuild reads its members while they are released. */
template <typename T>
class VTSortFilterProxyListModel : public VTAbstractListModel<T>, protected juce::Thread, protected ListModelListener
{
public:
    using SourceModel = VTAbstractListModel<T>;

    // juce::Thread has listeners of its own; these are the model's.
    using VTAbstractListModelBase::addListener;
    using VTAbstractListModelBase::removeListener;

    VTSortFilterProxyListModel() : juce::Thread ("VTSortFilterProxyListModel") { }

    ~VTSortFilterProxyListModel() override
    {
        stopRebuild();

        if (auto source = getSource())
            source->removeListener (this);
    }

    /** The smaller of the map's size and the source's size; 0 without a source. */
    int size() override
    {
        auto source = getSource();

        if (source == nullptr)
            return 0;

        const juce::ScopedLock sl (source->getLock());
        return juce::jmin (m_indices.size(), source->size());
    }

    /** The source's loading flag; false without a source. */
    bool isLoading() override
    {
        auto source = getSource();
        return source != nullptr && source->isLoading();
    }

    /** The source's value of the row's map entry (of source row 0 for a row outside the map). */
    T getDataPointer (int row) override
    {
        auto source = getSource();
        jassert (source != nullptr);

        const juce::ScopedLock sl (source->getLock());
        return source->getDataPointer (sourceRow (row));
    }

    /** What the source's getDataPointerRef gives for the row's map entry (of source row 0 for a row outside the
        map). */
    T& getDataPointerRef (int row) override
    {
        auto source = getSource();
        jassert (source != nullptr);

        const juce::ScopedLock sl (source->getLock());
        return source->getDataPointerRef (sourceRow (row));
    }

    /** The first proxy row that shows the item, or -1 (also when the source does not know it). */
    int getIndexOf (const T& item) override
    {
        auto source = getSource();

        if (source == nullptr)
            return -1;

        const juce::ScopedLock sl (source->getLock());
        const auto row = source->getIndexOf (item);
        return row < 0 ? -1 : m_indices.indexOf (row);
    }

    /** Rebuilds the map now, on the calling thread, and posts modelChanged. */
    virtual void filterChanged() { rebuild (false); }

    /** Rebuilds the map on the proxy's thread; a rebuild that runs is interrupted and started again. */
    virtual void filterChangedAsync()
    {
        stopRebuild();
        this->startThread();
    }

    /** The proxy thread's body: a rebuild that stops early when the thread is asked to exit. */
    void run() override { rebuild (true); }

    /** A source row was removed: its entry goes, and the entries above it move down by one. */
    void itemRemoved (int index) override
    {
        auto source = getSource();

        if (source == nullptr)
            return;

        const juce::ScopedLock sl (source->getLock());
        const auto position = m_indices.indexOf (index);

        if (position >= 0)
            m_indices.remove (position);

        for (auto& entry : m_indices)
            if (entry > index)
                --entry;

        sourceRowRemoved (index);

        if (position >= 0)
            this->notifyItemRemoved (position, true);
    }

    /** A source row was appended: shown at its sorted place when accepted. */
    void itemAdded (int index) override
    {
        auto source = getSource();

        if (source == nullptr)
            return;

        const juce::ScopedLock sl (source->getLock());
        auto added = source->getDataPointer (index);

        if (!isAccept (added))
            return;

        m_indices.insert (sortedPlace (*source, added), index);
        this->notifyItemAdded (m_indices.indexOf (index), true);
    }

    /** The source changed as a whole: rebuild now (or, without a source, empty the map and tell). */
    void modelChanged() override
    {
        if (getSource() != nullptr)
        {
            filterChanged();
            return;
        }

        m_indices.clear();
        this->notifyModelChanged (true);
    }

    /** The filter: true keeps the row. Runs with the source's lock held, possibly on the proxy's thread. */
    virtual bool isAccept (T& item) = 0;

    /** The order: negative when a comes before b, 0 when equal, positive when after. */
    virtual int compareData (T& a, T& b) const = 0;

protected:
    using ListModelListener::modelChanged;

    /** Called by itemRemoved under the source's lock once the map no longer names the removed row: a proxy
        that keeps more per-row bookkeeping moves it here. */
    virtual void sourceRowRemoved (int /*index*/) { }

    /** Asks a running rebuild to stop and waits until it has, looking every 2 ms. Not from the proxy's thread. */
    void stopRebuild()
    {
        if (!this->isThreadRunning())
            return;

        this->signalThreadShouldExit();

        while (this->isThreadRunning())
            juce::Thread::sleep (2);
    }

    /** Stops a running rebuild, takes the model as source (none for an empty pointer), moves the listener
        registration from the old source to the new one and rebuilds at once (modelChanged()). */
    void setSourceModel (std::shared_ptr<SourceModel> model)
    {
        stopRebuild();

        std::shared_ptr<SourceModel> previous;
        {
            const juce::SpinLock::ScopedLockType sl (m_sourceLock);
            previous = m_sourceModel;
            m_sourceModel = model;
        }

        if (previous != nullptr && previous != model)
            previous->removeListener (this);

        if (model != nullptr && previous != model)
            model->addListener (this);

        modelChanged();
    }

    /** A copy of the source pointer, so that the source lives while it is used. */
    std::shared_ptr<SourceModel> getSource() const
    {
        const juce::SpinLock::ScopedLockType sl (m_sourceLock);
        return m_sourceModel;
    }

    /** The row map: proxy row r shows source row m_indices[r]. Guarded by the source's data lock. */
    juce::Array<int> m_indices;

    /** The source; shared with its other holders. Replaced only through setSourceModel. */
    std::shared_ptr<SourceModel> m_sourceModel;

private:
    mutable juce::SpinLock m_sourceLock;

    int sourceRow (int row) const { return juce::isPositiveAndBelow (row, m_indices.size()) ? m_indices.getUnchecked (row) : 0; }

    void rebuild (bool onOwnThread)
    {
        auto source = getSource();

        if (source == nullptr)
            return;

        const juce::ScopedLock sl (source->getLock());
        const auto count = source->size();
        m_indices.clearQuick();
        m_indices.ensureStorageAllocated (count);

        // Each row is read from the source once, as a copy that stays valid whatever the source does with its own
        // storage; the sort compares the copies rather than asking the source for two rows at every comparison.
        std::vector<T> rows;
        rows.reserve ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            if (onOwnThread && this->threadShouldExit())
                break;

            rows.push_back (source->getDataPointer (i));
            if (isAccept (rows.back()))
                m_indices.add (i);
        }

        std::stable_sort (m_indices.begin(), m_indices.end(),
                          [this, &rows] (int a, int b) { return compareData (rows[(size_t)a], rows[(size_t)b]) < 0; });

        if (!onOwnThread || !this->threadShouldExit())
            this->notifyModelChanged (true);
    }

    /** Where a new entry holding `added` goes: the insertion point of juce::Array::addSorted. */
    int sortedPlace (SourceModel& source, T& added)
    {
        return sortedInsertionPlace (m_indices,
                                     [&] (int entry)
                                     {
                                         auto shown = source.getDataPointer (entry);
                                         return compareData (added, shown);
                                     });
    }
};
