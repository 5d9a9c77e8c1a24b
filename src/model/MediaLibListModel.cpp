#include "model/MediaLibListModel.h"

#include "model/VTMediaLibFile.h"

#include <algorithm>
#include <iterator>
#include <limits>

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
    const juce::ScopedLock sl (getLock());
    noteChange (item, true);

    if (m_items.contains (item))
        return;

    m_items.add (item);

    // An item of the service that joins the list (moved in) is in the service's listing of it too.
    if (item != nullptr && !item->m_local)
        m_fromService.insert (item);

    if (notify)
        notifyItemAdded (m_items.size() - 1, true);
}

void MediaLibListModel::markAsServiceItem (VTMediaLibFile* item)
{
    const juce::ScopedLock sl (getLock());

    if (m_items.contains (item))
        m_fromService.insert (item);
}

void MediaLibListModel::remove (VTMediaLibFile* item, bool notify)
{
    const juce::ScopedLock sl (getLock());
    noteChange (item, false);
    const auto row = m_items.indexOf (item);

    if (row < 0)
        return;

    m_items.remove (row);
    m_fromService.erase (item);

    if (notify)
        notifyItemRemoved (row, true);
}

//==============================================================================
MediaLibListModel::LoadMark::~LoadMark()
{
    if (auto list = model.lock())
        list->loadEnded (changes);
}

std::shared_ptr<MediaLibListModel::LoadMark> MediaLibListModel::markLoad()
{
    const juce::ScopedLock sl (getLock());
    m_loadsUnderWay.insert (m_changeCount);
    return std::shared_ptr<LoadMark> (new LoadMark (weak_from_this(), m_changeCount));
}

void MediaLibListModel::loadEnded (std::uint64_t changes)
{
    const juce::ScopedLock sl (getLock());

    if (const auto found = m_loadsUnderWay.find (changes); found != m_loadsUnderWay.end())
        m_loadsUnderWay.erase (found);

    // A change matters only to the loads asked for before it: once none of them is left, it is forgotten.
    if (m_loadsUnderWay.empty())
    {
        m_changes.clear();
        return;
    }

    const auto oldest = *m_loadsUnderWay.begin();

    for (auto it = m_changes.begin(); it != m_changes.end();)
        it = it->second.number <= oldest ? m_changes.erase (it) : std::next (it);
}

void MediaLibListModel::noteChange (VTMediaLibFile* item, bool inList)
{
    // Numbered even when no load runs: a mark taken later compares against this count.
    ++m_changeCount;

    if (!m_loadsUnderWay.empty())
        m_changes[item] = { m_changeCount, inList };
}

bool MediaLibListModel::changedSince (VTMediaLibFile* item, const LoadMark* mark, bool& inList) const
{
    if (mark == nullptr)
        return false;

    const auto found = m_changes.find (item);

    if (found == m_changes.end() || found->second.number <= mark->changes)
        return false;

    inList = found->second.inList;
    return true;
}

bool MediaLibListModel::mergeAnswer (const juce::Array<VTMediaLibFile*>& items, const LoadMark* mark, Answer how,
                                     bool fromService, int pageNumber)
{
    const juce::ScopedLock sl (getLock());

    // The changes made after the load was asked for: each item as the last of them left it.
    const auto changedLater = [this, mark] (VTMediaLibFile* item, bool& inList) { return changedSince (item, mark, inList); };

    // A first page comes with the part that is on this computer only, which has no place in the service's
    // listing: counted as the service's, it would move every later page a place on.
    const auto ofService = [fromService] (const VTMediaLibFile* item) { return fromService && !item->m_local; };

    bool changed = false;
    bool inList = false;

    if (how == Answer::replacing)
    {
        juce::Array<VTMediaLibFile*> rows;
        std::unordered_set<VTMediaLibFile*> held;
        rows.ensureStorageAllocated (items.size());

        m_fromService.clear();

        for (auto* item : items)
        {
            if (item == nullptr || held.count (item) != 0 || (changedLater (item, inList) && !inList))
                continue;

            held.insert (item);
            rows.add (item);

            if (ofService (item))
                m_fromService.insert (item);
        }

        // What a later change brought into the list stays, though the answer was made before it.
        for (auto* item : m_items)
            if (item != nullptr && held.count (item) == 0 && changedLater (item, inList) && inList)
            {
                held.insert (item);
                rows.add (item);
            }

        changed = rows != m_items;
        m_items.swapWith (rows);
        currentPage = pageNumber;
    }
    else
    {
        std::unordered_set<VTMediaLibFile*> held (m_items.begin(), m_items.end());
        bool brought = false;

        for (auto* item : items)
        {
            if (item == nullptr || (changedLater (item, inList) && !inList))
                continue;

            if (ofService (item))
                brought = m_fromService.insert (item).second || brought;

            if (held.insert (item).second)
            {
                m_items.add (item);
                changed = brought = true;
            }
        }

        // A view asks for the page after this one while the listing goes on. At its end, a page that brought
        // something is read once more (it may have been read while items moved); one that brought nothing ends
        // the paging.
        if (brought || how == Answer::continuing)
            currentPage = pageNumber;
    }

    resetPages = false;

    if (changed)
        notifyModelChanged (true);

    return changed;
}

bool MediaLibListModel::bringsNew (const juce::Array<VTMediaLibFile*>& page, const LoadMark* mark,
                                   const juce::Array<VTMediaLibFile*>& gathered)
{
    const juce::ScopedLock sl (getLock());
    const std::unordered_set<VTMediaLibFile*> held (m_items.begin(), m_items.end());
    bool inList = false;

    for (auto* item : page)
        if (item != nullptr && held.count (item) == 0 && !(changedSince (item, mark, inList) && !inList)
            && !gathered.contains (item))
            return true;

    return false;
}

int MediaLibListModel::forwardPagesAllowed (int pageSize, const LoadMark* mark)
{
    const juce::ScopedLock sl (getLock());
    const auto changes = mark != nullptr ? m_changeCount - mark->changes : std::uint64_t { 0 };
    const auto pages
        = (static_cast<std::uint64_t> (m_items.size()) + changes) / static_cast<std::uint64_t> (juce::jmax (1, pageSize));
    return static_cast<int> (juce::jmin<std::uint64_t> (pages, std::numeric_limits<int>::max() - 1)) + 1;
}

MediaLibListModel::Gathered MediaLibListModel::gatherNextPage (int pageSize, const LoadMark* mark, const PageReader& readPage,
                                                               juce::Array<VTMediaLibFile*>& gathered)
{
    const auto counted = nextServicePage (pageSize);
    auto result = Gathered::goesOn;

    // Forwards from the counted page: until a page brings an item the list would take, or the listing ends. A
    // page of items the list holds already (an item joined the listing ahead of them, by a move or an edit, or
    // the count was low) is no end. Every item of a page that brings nothing the list would take is one the list
    // holds, one that a change since the load took out (a deletion, a move), or one read before in this reading:
    // in a listing that holds each item once, such pages are at most as many as those items fill, and the next
    // page read brings something or ends the listing. So at most (items held + changes since the load) /
    // pageSize + 1 pages are read forwards, counted again before each page as changes arrive meanwhile; a
    // service whose pages bring nothing beyond that (entries that are no items, items deleted since its
    // request, the same items again) cuts the reading short, as a failed page.
    for (int page = counted, read = 0; !juce::Thread::currentThreadShouldExit(); ++page, ++read)
    {
        if (read >= forwardPagesAllowed (pageSize, mark))
        {
            result = Gathered::cutShort;
            break;
        }

        juce::Array<VTMediaLibFile*> items;
        const bool goesOn = readPage (page, items);
        const bool fresh = bringsNew (items, mark, gathered);
        const bool repeated
            = !items.isEmpty() && std::all_of (items.begin(), items.end(), [&] (auto* item) { return gathered.contains (item); });
        gathered.addArray (items);

        if (!goesOn)
        {
            result = Gathered::ended;
            break;
        }

        if (fresh)
            break;

        // A service that answers every page with the one before.
        if (repeated)
        {
            result = Gathered::cutShort;
            break;
        }
    }

    // Then backwards from the page before the counted one, which overlaps what the list holds. An item there that
    // the list would take moved towards the start of the listing since the list read it (a deletion or a move
    // out before it, an edit that sorts an item of the list later, or one the list still counts that the
    // service let go), and the page before may hold more of them; a page past the end of the listing tells
    // nothing either way. Read after the forward pages, these pages also take up what a change made meanwhile
    // moved out of them. At most counted - 1 pages.
    for (int page = counted - 1; page >= 1 && !juce::Thread::currentThreadShouldExit(); --page)
    {
        juce::Array<VTMediaLibFile*> items;
        readPage (page, items);
        const bool fresh = bringsNew (items, mark, gathered);
        gathered.insertArray (0, items.begin(), items.size());

        if (!fresh && !items.isEmpty())
            break;
    }

    return result;
}

int MediaLibListModel::nextServicePage (int pageSize)
{
    const juce::ScopedLock sl (getLock());
    int held = 0;

    // Counted from the service's items the list holds, each of which has its place in the service's listing: an
    // item that left the list moves every later one a place forwards on the service too, and one that joined it
    // (moved in, or uploaded) a place back. Where the count is off, gatherNextPage reads further.
    for (auto* item : m_items)
        held += m_fromService.count (item) != 0 ? 1 : 0;

    return held / juce::jmax (1, pageSize) + 1;
}

juce::String MediaLibListModel::heldSearch() const
{
    const juce::ScopedLock sl (getLock());
    return m_heldSearch;
}

void MediaLibListModel::setHeldSearch (const juce::String& text)
{
    const juce::ScopedLock sl (getLock());
    m_heldSearch = text;
}
