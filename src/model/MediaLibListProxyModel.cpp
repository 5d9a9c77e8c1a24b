#include "model/MediaLibListProxyModel.h"

#include "model/MediaLibLoader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace
{
bool carriesTag (const VTMediaLibFile& item, int lookupId)
{
    for (auto& tag : item.m_tags)
        if (tag != nullptr && tag->getLookupId() == lookupId)
            return true;

    return false;
}

bool carriesAll (const VTMediaLibFile& item, const std::vector<int>& lookupIds)
{
    for (auto id : lookupIds)
        if (!carriesTag (item, id))
            return false;

    return true;
}

std::vector<int> lookupIdsOf (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    std::vector<int> ids;

    for (auto& tag : tags)
        if (tag != nullptr)
            ids.push_back (tag->getLookupId());

    return ids;
}
} // namespace

//==============================================================================
MediaLibListProxyModel::MediaLibListProxyModel() = default;

MediaLibListProxyModel::~MediaLibListProxyModel()
{
    stopTimer();
    stopRebuild();
}

bool MediaLibListProxyModel::isLoading()
{
    // While the typed text waits for its load, the rows shown answer an earlier text: an end of that earlier load
    // must not let the list judge them as the answer to the new one.
    return m_mediaModel != nullptr && (m_mediaModel->isLoadingMediaItems || (m_serverBacked && isTimerRunning()));
}

//==============================================================================
MediaLibListProxyModel::Criteria MediaLibListProxyModel::currentCriteria() const
{
    Criteria c;
    c.name = m_name;
    c.favouritesOnly = m_favouritesOnly;
    c.mediaType = m_mediaType;
    c.ownerType = m_ownerType;
    c.sortAll = m_sortAll;
    c.sorter = m_sorter;

    if (auto filter = m_filterModel)
    {
        c.hasFilter = true;
        c.options = filter->options;
        c.mainType = filter->mainType;
        c.soundSourceType = filter->soundSourceType;
        c.minRating = filter->minRating;
        c.showOnly = filter->showOnly;
        c.tempoMin = filter->tempoMin;
        c.tempoMax = filter->tempoMax;
        c.tagIds = lookupIdsOf (filter->tags);
        c.withoutTypesIds = lookupIdsOf (filter->tagsWithoutTypes);
        c.withoutTypesAreTags = c.withoutTypesIds == c.tagIds;
    }

    if (c.name.isNotEmpty())
    {
        const auto utf8 = c.name.toLowerCase().toStdString();

        if (std::all_of (utf8.begin(), utf8.end(), [] (char ch) { return (unsigned char)ch < 0x80; }))
            c.asciiName = utf8;
    }

    return c;
}

bool MediaLibListProxyModel::nameMatches (const VTMediaLibFile& item, const Criteria& c)
{
    if (c.name.isEmpty())
        return true;

    // Plain ASCII on both sides: a byte search that ignores case. Any other text goes through the
    // framework's own comparison, so that the answer is the same either way.
    if (!c.asciiName.empty())
    {
        const auto* title = item.m_title.toRawUTF8();
        const auto length = std::strlen (title);
        const auto& needle = c.asciiName;
        bool ascii = true;

        for (size_t i = 0; i < length && ascii; ++i)
            ascii = (unsigned char)title[i] < 0x80;

        if (ascii)
        {
            if (needle.size() > length)
                return false;

            for (size_t start = 0; start + needle.size() <= length; ++start)
            {
                size_t k = 0;

                while (k < needle.size() && (char)std::tolower ((unsigned char)title[start + k]) == needle[k])
                    ++k;

                if (k == needle.size())
                    return true;
            }

            return false;
        }
    }

    return item.m_title.containsIgnoreCase (c.name);
}

bool MediaLibListProxyModel::passes (VTMediaLibFile* item, const Criteria& c, int& carriesFilterTags)
{
    carriesFilterTags = -1; // not tested

    // The tests of the filter, cheapest first (the outcome does not depend on their order).
    if ((c.favouritesOnly || (c.mediaType == MediaType::Liked && c.ownerType == 0)) && !item->m_favourite)
        return false;

    if (c.hasFilter)
    {
        // Most rows of a large list fail on their tags: those go first.
        carriesFilterTags = carriesAll (*item, c.tagIds) ? 1 : 0;

        if (carriesFilterTags == 0)
            return false;

        if (c.options != 0)
        {
            if ((c.options & MediaFilterOptions::FreeOnly) != 0)
            {
                if (!item->m_free)
                    return false;
            }
            else if ((c.options & MediaFilterOptions::Factory) != 0)
            {
                if (!item->m_factory)
                    return false;
            }
            else if ((c.options & MediaFilterOptions::NotFactory) != 0)
            {
                if (item->m_factory)
                    return false;
            }
            else if ((c.options & MediaFilterOptions::Liked) != 0)
            {
                if (!item->m_favourite)
                    return false;
            }
        }

        if (c.mainType != 0 && (int)item->m_mainType != c.mainType)
            return false;

        if (c.soundSourceType != 0 && (int)item->m_soundSourceType != c.soundSourceType)
            return false;

        // Compared as floats: a NaN rating fails both tests.
        const auto rating = item->m_rating;
        const auto wanted = (float)c.minRating;

        if (c.showOnly ? !(rating == wanted) : !(rating >= wanted))
            return false;

        if ((c.tempoMin > 40 || c.tempoMax < 300) && (item->m_tempo < c.tempoMin || item->m_tempo > c.tempoMax))
            return false;
    }

    if (!nameMatches (*item, c))
        return false;

    if (c.hasFilter)
    {
        if ((c.options & MediaFilterOptions::Folders) != 0)
            return item->m_isFolder;

        if ((c.options & (MediaFilterOptions::OnDisk | MediaFilterOptions::NotOnDisk)) != 0)
        {
            const auto file = item->getItemAsFile();
            const bool onDisk = file != juce::File() && file.exists();
            return (c.options & MediaFilterOptions::OnDisk) != 0 ? onDisk : !onDisk;
        }
    }

    return true;
}

bool MediaLibListProxyModel::accept (VTMediaLibFile* item, const Criteria& c, Found& found)
{
    if (item == nullptr)
        return false;

    int carriesFilterTags = -1;
    const bool accepted = passes (item, c, carriesFilterTags);
    const bool collects = item->m_local || c.sortAll;

    if (accepted && collects)
    {
        for (auto& tag : item->m_tags)
            if (tag != nullptr)
                found.tags.insert (tag->getLookupId());

        found.keys.addIfNotAlreadyThere (item->m_key);
        found.mainTypes.addIfNotAlreadyThere ((int)item->m_mainType);
    }

    // The instrument types of every local item that carries the filter's other tags, accepted or not.
    // (The filter's own tag test answers it when it ran on the same list of tags.)
    if (c.hasFilter && collects
        && (c.withoutTypesAreTags && carriesFilterTags >= 0 ? carriesFilterTags == 1 : carriesAll (*item, c.withoutTypesIds)))
        for (auto& tag : item->m_tags)
            if (tag != nullptr)
                found.typeCandidates.try_emplace (tag->getLookupId(), tag);

    return accepted;
}

int MediaLibListProxyModel::compare (VTMediaLibFile* a, VTMediaLibFile* b, Sorter sorter)
{
    if (a == b)
        return 0;

    if (a == nullptr)
        return -1;

    if (b == nullptr)
        return 1;

    // Folders first, as the service lists them; then the list's sort for every row alike, whether the service
    // sent it, it arrived later or it exists on this computer only, so that each row shows in the place its sort
    // gives it at once (the service pages in the same order, so later pages land below).
    if (a->m_isFolder != b->m_isFolder)
        return a->m_isFolder ? -1 : 1;

    return sorter != nullptr ? sorter (a, b) : 0;
}

bool MediaLibListProxyModel::isAccept (VTMediaLibFile*& item)
{
    Found found;
    const bool accepted = accept (item, currentCriteria(), found);

    if (auto source = getSource())
    {
        const juce::ScopedLock sl (source->getLock());
        keep (found);
    }
    else
    {
        keep (found);
    }

    return accepted;
}

int MediaLibListProxyModel::compareData (VTMediaLibFile*& a, VTMediaLibFile*& b) const
{
    return compare (a, b, m_sorter);
}

int MediaLibListProxyModel::sortedPlace (const juce::Array<int>& map, int index, SourceModel& source, const Criteria& c)
{
    return sortedInsertionPlace (
        map, [&] (int entry) { return compare (source.getDataPointerRef (index), source.getDataPointerRef (entry), c.sorter); });
}

//==============================================================================
void MediaLibListProxyModel::keep (Found& found)
{
    m_usedTags.insert (found.tags.begin(), found.tags.end());

    // A tag's kind is read as the tag list holds it now (a load may have changed it since the item was given the
    // tag), once for each tag met.
    for (const auto& [key, held] : found.typeCandidates)
        if (const auto tag = VTMediaLibFile::currentTag (held);
            tag != nullptr && (tag->type == TagType::Type || tag->type == TagType::ExtraType))
            m_usedTags.insert (key);

    for (auto& key : found.keys)
        m_usedKeys.addIfNotAlreadyThere (key);

    for (auto mainType : found.mainTypes)
        m_usedMediaMainTypes.addIfNotAlreadyThere (mainType);
}

void MediaLibListProxyModel::publish (juce::Array<int>& map, Found& found, std::vector<VTMediaLibFile*> mappedRows)
{
    // Called with the source's lock held.
    m_indices.swapWith (map);
    keep (found);
    m_rebuildPending = false;
    m_coveredRows = (int)mappedRows.size();
    m_mappedRows.swap (mappedRows);
    // The list just replaced takes the next rebuild's copy of the rows.
    m_spareRows.swap (mappedRows);
    notifyModelChanged (true);
}

void MediaLibListProxyModel::copyRows (SourceModel& source, std::vector<VTMediaLibFile*>& rows)
{
    // Called with the source's lock held. The media list hands its array over in one go; any other
    // source row by row. The list's memory is used again where it is large enough.
    if (auto* list = dynamic_cast<MediaLibListModel*> (&source))
    {
        rows.assign (list->m_items.begin(), list->m_items.end());
        return;
    }

    const int count = source.size();
    rows.clear();
    rows.reserve ((size_t)count);

    for (int i = 0; i < count; ++i)
        rows.push_back (source.getDataPointerRef (i));
}

namespace
{
/** Thrown out of a sort that the proxy's thread was asked to leave. */
struct RebuildInterrupted
{
};
} // namespace

namespace
{
/** Lists with fewer rows are filtered by testing every row: an index would not pay. */
constexpr size_t smallestIndexedList = 512;
} // namespace

size_t MediaLibListProxyModel::TagIndex::slotOf (const std::shared_ptr<VTMediaLibTag>& tag)
{
    // An open-addressing table of the tag objects seen (a list names few distinct ones), at most half full.
    if (table.empty())
        table.assign (256, { nullptr, 0 });

    const auto mask = table.size() - 1;
    const auto hash = (juce::uint64) (reinterpret_cast<uintptr_t> (tag.get()) >> 4) * 0x9e3779b97f4a7c15ull;

    for (auto i = (size_t)(hash >> 40) & mask;; i = (i + 1) & mask)
    {
        if (table[i].first == tag.get())
            return table[i].second;

        if (table[i].first == nullptr)
        {
            table[i] = { tag.get(), postings.size() };
            postings.push_back ({ tag, {} });

            if (!spareLists.empty())
            {
                postings.back().second.swap (spareLists.back());
                spareLists.pop_back();
            }

            if (postings.size() * 2 > table.size())
            {
                // Twice the room, every tag seen placed again.
                std::vector<std::pair<const VTMediaLibTag*, size_t>> old (table.size() * 2, { nullptr, 0 });
                old.swap (table);
                const auto biggerMask = table.size() - 1;

                for (const auto& entry : old)
                {
                    if (entry.first == nullptr)
                        continue;

                    const auto h = (juce::uint64) (reinterpret_cast<uintptr_t> (entry.first) >> 4) * 0x9e3779b97f4a7c15ull;
                    auto k = (size_t)(h >> 40) & biggerMask;

                    while (table[k].first != nullptr)
                        k = (k + 1) & biggerMask;

                    table[k] = entry;
                }
            }

            return postings.size() - 1;
        }
    }
}

void MediaLibListProxyModel::TagIndex::addRow (int row, const VTMediaLibFile& item)
{
    for (auto& tag : item.m_tags)
    {
        if (tag == nullptr)
            continue;

        auto& list = postings[slotOf (tag)].second;

        if (list.empty() || list.back() != row)
            list.push_back (row);
    }
}

void MediaLibListProxyModel::TagIndex::clearForReuse()
{
    for (auto& posting : postings)
    {
        posting.second.clear();
        spareLists.push_back (std::move (posting.second));
    }

    postings.clear();
    table.clear();
    rows.clear();
    tagsRevision = 0;
}

bool MediaLibListProxyModel::TagIndex::catchUp()
{
    std::vector<const VTMediaLibFile*> changed;
    juce::uint64 now = 0;

    if (!VTMediaLibFile::itemsChangedSince (tagsRevision, changed, now))
        return false;

    std::sort (changed.begin(), changed.end());
    changed.erase (std::unique (changed.begin(), changed.end()), changed.end());

    // Many changed items: one pass over every row costs less than mending the lists row by row.
    if (changed.size() > rows.size() / 32)
        return false;

    std::vector<int> changedRows;

    if (!changed.empty())
    {
        const auto* lowest = changed.front();
        const auto* highest = changed.back();

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const VTMediaLibFile* row = rows[i];

            if (row >= lowest && row <= highest && std::binary_search (changed.begin(), changed.end(), row))
                changedRows.push_back ((int)i);
        }
    }

    for (const auto row : changedRows)
    {
        for (auto& posting : postings)
        {
            auto& list = posting.second;
            const auto at = std::lower_bound (list.begin(), list.end(), row);

            if (at != list.end() && *at == row)
                list.erase (at);
        }

        for (auto& tag : rows[(size_t)row]->m_tags)
        {
            if (tag == nullptr)
                continue;

            auto& list = postings[slotOf (tag)].second;
            const auto at = std::lower_bound (list.begin(), list.end(), row);

            if (at == list.end() || *at != row)
                list.insert (at, row);
        }
    }

    tagsRevision = now;
    return true;
}

std::vector<int> MediaLibListProxyModel::rowsCarryingAll (const TagIndex& index, const std::vector<int>& lookupIds)
{
    std::vector<int> result, merged, scratch;
    bool first = true;

    for (auto id : lookupIds)
    {
        // Tag objects are matched by their lookup id as it is now (an offline tag may have taken its
        // service id since the index was made), as the row test matches them.
        merged.clear();

        for (auto& [tag, list] : index.postings)
        {
            if (tag->getLookupId() != id)
                continue;

            scratch.clear();
            std::set_union (merged.begin(), merged.end(), list.begin(), list.end(), std::back_inserter (scratch));
            merged.swap (scratch);
        }

        if (first)
        {
            result.swap (merged);
            first = false;
        }
        else
        {
            scratch.clear();
            std::set_intersection (result.begin(), result.end(), merged.begin(), merged.end(), std::back_inserter (scratch));
            result.swap (scratch);
        }

        if (result.empty())
            break;
    }

    return result;
}

bool MediaLibListProxyModel::candidatesFromIndex (const std::vector<VTMediaLibFile*>& rows, const Criteria& c,
                                                  std::vector<int>& out)
{
    // Only a filter with tags narrows the rows; and a row that does not carry the filter's other tags still
    // has its instrument types collected when that list is empty, so every row counts then.
    if (!c.hasFilter || c.tagIds.empty() || c.withoutTypesIds.empty() || rows.size() < smallestIndexedList)
        return false;

    const auto revision = VTMediaLibFile::tagsRevision();
    const std::lock_guard<std::mutex> lock (m_tagIndexLock);

    // The same rows with a few items' tags changed since: their rows are noted again rather than every row.
    if (m_tagIndex == nullptr || m_tagIndex->rows != rows || (m_tagIndex->tagsRevision != revision && !m_tagIndex->catchUp()))
    {
        if (m_tagIndex != nullptr)
        {
            m_tagIndex->clearForReuse();
            m_spareTagIndex = std::move (m_tagIndex);
        }

        return false;
    }

    out = rowsCarryingAll (*m_tagIndex, c.tagIds);

    if (!c.withoutTypesAreTags)
    {
        const auto others = rowsCarryingAll (*m_tagIndex, c.withoutTypesIds);
        std::vector<int> both;
        std::set_union (out.begin(), out.end(), others.begin(), others.end(), std::back_inserter (both));
        out.swap (both);
    }

    return true;
}

bool MediaLibListProxyModel::filterAndSort (const std::vector<VTMediaLibFile*>& rows, const Criteria& c, Found& found,
                                            std::vector<int>& accepted, bool interruptible)
{
    accepted.clear();
    std::vector<int> candidates;

    if (candidatesFromIndex (rows, c, candidates))
    {
        // Only the rows that carry the filter's tags can pass or add to what is collected.
        accepted.reserve (candidates.size());

        for (size_t k = 0; k < candidates.size(); ++k)
        {
            if (interruptible && (k & 1023) == 0 && threadShouldExit())
                return false;

#if defined(__GNUC__)
            if (k + 8 < candidates.size())
                __builtin_prefetch (rows[(size_t)candidates[k + 8]]);
#endif

            if (accept (rows[(size_t)candidates[k]], c, found))
                accepted.push_back (candidates[k]);
        }
    }
    else
    {
        // The next filter with tags over the same rows starts from the rows that carry them.
        std::unique_ptr<TagIndex> index;

        if (c.hasFilter && !c.tagIds.empty() && rows.size() >= smallestIndexedList)
        {
            {
                const std::lock_guard<std::mutex> lock (m_tagIndexLock);
                index = std::move (m_spareTagIndex);
            }

            if (index == nullptr)
                index = std::make_unique<TagIndex>();

            index->tagsRevision = VTMediaLibFile::tagsRevision();
        }

        if (!filterAll (rows, c, found, accepted, interruptible, index.get()))
            return false;

        if (index != nullptr)
        {
            index->rows = rows;
            const std::lock_guard<std::mutex> lock (m_tagIndexLock);
            m_tagIndex = std::move (index);
        }
    }

    return sortAccepted (rows, c, accepted, interruptible);
}

bool MediaLibListProxyModel::filterAll (const std::vector<VTMediaLibFile*>& rows, const Criteria& c, Found& found,
                                        std::vector<int>& accepted, bool interruptible, TagIndex* index)
{
    accepted.reserve (rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (interruptible && (i & 1023) == 0 && threadShouldExit())
            return false;

#if defined(__GNUC__)
        // The items lie wherever the heap put them: ask for the next ones (and their tag arrays) early.
        if (i + 16 < rows.size() && rows[i + 16] != nullptr)
            __builtin_prefetch (&rows[i + 16]->m_tags);

        if (i + 8 < rows.size() && rows[i + 8] != nullptr)
            __builtin_prefetch (rows[i + 8]->m_tags.begin());
#endif

        if (accept (rows[i], c, found))
            accepted.push_back ((int)i);

        // The row's tags were just read: noting them now costs little.
        if (index != nullptr && rows[i] != nullptr)
            index->addRow ((int)i, *rows[i]);
    }

    return true;
}

bool MediaLibListProxyModel::sortAccepted (const std::vector<VTMediaLibFile*>& rows, const Criteria& c,
                                           std::vector<int>& accepted, bool interruptible)
{
    int comparisons = 0;
    const auto before = [&] (int a, int b)
    {
        if (interruptible && (++comparisons & 4095) == 0 && threadShouldExit())
            throw RebuildInterrupted();

        return compare (rows[(size_t)a], rows[(size_t)b], c.sorter) < 0;
    };

    try
    {
        std::stable_sort (accepted.begin(), accepted.end(), before);
    }
    catch (const RebuildInterrupted&)
    {
        return false;
    }

    return !(interruptible && threadShouldExit());
}

void MediaLibListProxyModel::rebuildLocked (SourceModel& source, const Criteria& c)
{
    const juce::ScopedLock sl (source.getLock());
    std::vector<VTMediaLibFile*> rows;
    rows.swap (m_spareRows);
    copyRows (source, rows);
    Found found;
    std::vector<int> accepted;
    filterAndSort (rows, c, found, accepted, false);

    juce::Array<int> map (accepted.data(), (int)accepted.size());
    publish (map, found, std::move (rows));
}

bool MediaLibListProxyModel::sameRows (SourceModel& source, const std::vector<VTMediaLibFile*>& rows)
{
    // Called with the source's lock held; compares in place, without making a copy.
    if (source.size() < (int)rows.size())
        return false;

    if (auto* list = dynamic_cast<MediaLibListModel*> (&source))
        return std::equal (rows.begin(), rows.end(), list->m_items.begin());

    for (size_t i = 0; i < rows.size(); ++i)
        if (source.getDataPointerRef ((int)i) != rows[i])
            return false;

    return true;
}

bool MediaLibListProxyModel::rebuildFromCopy (SourceModel& source, const Criteria& c)
{
    // The source's lock is held only for moments: to copy the row pointers, and at the end to check that
    // the rows are still the same and to put the new map in place. Memory is made and given back outside
    // it (for a large list that costs more than the copy). The items themselves live as long as the media
    // library manager, which outlives every list view.
    std::vector<VTMediaLibFile*> rows;
    {
        int count = 0;
        {
            const juce::ScopedLock sl (source.getLock());
            count = source.size();
            rows.swap (m_spareRows);
        }

        rows.resize ((size_t)count + 256);
        const juce::ScopedLock sl (source.getLock());
        auto* list = dynamic_cast<MediaLibListModel*> (&source);

        if (list != nullptr && (size_t)list->m_items.size() <= rows.size())
            rows.resize (
                (size_t)std::distance (rows.begin(), std::copy (list->m_items.begin(), list->m_items.end(), rows.begin())));
        else
            copyRows (source, rows);
    }

    Found found;
    std::vector<int> accepted;

    if (!filterAndSort (rows, c, found, accepted, true))
        return true; // interrupted: nothing is published

    juce::Array<int> map (accepted.data(), (int)accepted.size());
    map.ensureStorageAllocated (map.size() + 256);

    {
        const juce::ScopedLock sl (source.getLock());

        // Rows removed or replaced meanwhile: the indices no longer name the same items.
        if (!sameRows (source, rows))
            return false;

        // Rows appended meanwhile.
        for (int i = (int)rows.size(); i < source.size(); ++i)
        {
            rows.push_back (source.getDataPointerRef (i));

            if (accept (source.getDataPointerRef (i), c, found))
                map.insert (sortedPlace (map, i, source, c), i);
        }

        publish (map, found, std::move (rows));
    }

    // `map` now holds the previous map, released here, after the lock.
    return true;
}

void MediaLibListProxyModel::run()
{
    auto source = getSource();

    if (source == nullptr)
        return;

    const auto c = m_workCriteria;

    for (int attempt = 0; attempt < 3; ++attempt)
        if (rebuildFromCopy (*source, c))
            return;

    // The source kept changing under the copy: finish with its lock held throughout.
    if (!threadShouldExit())
        rebuildLocked (*source, c);
}

void MediaLibListProxyModel::startRebuildOffThread (bool emptyCollections)
{
    stopRebuild();
    m_workCriteria = currentCriteria();

    if (auto source = getSource())
    {
        const juce::ScopedLock sl (source->getLock());

        if (emptyCollections)
        {
            m_usedTags.clear();
            m_usedMediaMainTypes.clear();
        }

        m_rebuildPending = true;
    }
    else if (emptyCollections)
    {
        m_usedTags.clear();
        m_usedMediaMainTypes.clear();
    }

    startThread();
}

//==============================================================================
void MediaLibListProxyModel::filterChanged()
{
    stopRebuild();

    if (auto source = getSource())
        rebuildLocked (*source, currentCriteria());
}

void MediaLibListProxyModel::filterChangedAsync()
{
    startRebuildOffThread (true);
}

void MediaLibListProxyModel::modelChanged()
{
    auto source = getSource();

    if (source == nullptr)
    {
        VTSortFilterProxyListModel<VTMediaLibFile*>::modelChanged();
        return;
    }

    if (source->size() >= m_asyncRebuildThreshold)
        startRebuildOffThread (false);
    else
        filterChanged();
}

void MediaLibListProxyModel::itemAdded (int index)
{
    auto source = getSource();

    if (source == nullptr)
        return;

    const juce::ScopedLock sl (source->getLock());

    // A rebuild under way takes the row up; a map that already considered the row keeps it once.
    if (m_rebuildPending || index < m_coveredRows || !juce::isPositiveAndBelow (index, source->size()))
        return;

    for (int row = m_coveredRows; row <= index; ++row)
        m_mappedRows.push_back (source->getDataPointerRef (row));

    m_coveredRows = index + 1;

    const auto c = currentCriteria();
    Found found;
    const bool accepted = accept (source->getDataPointerRef (index), c, found);
    keep (found);

    if (!accepted)
        return;

    const int position = sortedPlace (m_indices, index, *source, c);
    m_indices.insert (position, index);
    notifyItemAdded (position, true);
}

void MediaLibListProxyModel::itemRemoved (int index)
{
    auto source = getSource();

    if (source == nullptr)
        return;

    {
        const juce::ScopedLock sl (source->getLock());

        // Notices are posted, rebuilds are not: a rebuild that ran after the removal already left the row out,
        // and taking its index out again would drop the row that moved into its place (and with it the last
        // rows of the source, no longer counted as considered).
        if (followsRemoval (*source, index))
        {
            VTSortFilterProxyListModel<VTMediaLibFile*>::itemRemoved (index);
            return;
        }
    }

    // Rebuilt from the rows as they are (not under the lock: a rebuild that runs is stopped first, and it takes
    // that lock).
    modelChanged();
}

bool MediaLibListProxyModel::followsRemoval (SourceModel& source, int index) const
{
    if (!juce::isPositiveAndBelow (index, (int)m_mappedRows.size()))
        return false;

    const auto before = m_mappedRows.begin() + index;
    const auto count = (int)m_mappedRows.size() - 1;

    if (source.size() < count)
        return false;

    if (auto* list = dynamic_cast<MediaLibListModel*> (&source))
        return std::equal (m_mappedRows.begin(), before, list->m_items.begin())
            && std::equal (before + 1, m_mappedRows.end(), list->m_items.begin() + index);

    for (int row = 0; row < count; ++row)
        if (source.getDataPointerRef (row) != m_mappedRows[(size_t)(row < index ? row : row + 1)])
            return false;

    return true;
}

void MediaLibListProxyModel::sourceRowRemoved (int index)
{
    if (index < m_coveredRows)
    {
        --m_coveredRows;
        m_mappedRows.erase (m_mappedRows.begin() + index);
    }
}

//==============================================================================
std::shared_ptr<MediaLibFilterModel> MediaLibListProxyModel::getFilterModel (bool create) const
{
    auto filter = m_filterModel;

    if (filter == nullptr && create)
        filter = std::make_shared<MediaLibFilterModel> ("", juce::Array<std::shared_ptr<VTMediaLibTag>>(), 0, false, 0u, 40, 300,
                                                        false);

    if (filter != nullptr)
    {
        filter->name = m_name;
        filter->sortBy = m_sortBy;
        filter->page = m_page;
        filter->mediaType = m_mediaType;
        filter->ownerType = m_ownerType;
        filter->ownerId = m_ownerId;
    }

    return filter;
}

std::shared_ptr<MediaLibFilterModel> MediaLibListProxyModel::loadFilter() const
{
    // The load reads its filter on its own thread while the views go on changing the proxy's on this one: each
    // load gets a copy of its own.
    return std::make_shared<MediaLibFilterModel> (*getFilterModel (true));
}

bool MediaLibListProxyModel::takeNextPage()
{
    if (m_mediaModel == nullptr)
        return false;

    const int page = m_mediaModel->currentPage;

    // The list moved on past the page asked for last (a reload): that is the one asked for now.
    if (page > m_page)
    {
        m_page = page;
        return false;
    }

    const bool due = page == m_page;
    const bool failed = page + 1 == m_page && m_mediaModel->pageFailed && !m_mediaModel->isLoading();

    if (!due && !failed)
        return false;

    m_page = page + 1;
    return true;
}

void MediaLibListProxyModel::loadItemsAsync (bool restart)
{
    if (!m_serverBacked)
        return;

    if (restart)
        m_page = 1;

    if (m_mediaModel != nullptr)
    {
        stopTimer();
        MediaLibLoader::loadSounds (m_mediaModel, loadFilter());
    }
}

void MediaLibListProxyModel::setFilterName (const juce::String& name, juce::NotificationType notification, bool)
{
    if (name == m_name)
        return;

    stopRebuild();
    m_name = name;

    if (m_serverBacked)
    {
        m_page = 1;

        if (m_mediaModel != nullptr)
        {
            m_mediaModel->isLoadingMediaItems = true;
            m_mediaModel->notifyModelChanged (true);
            startTimer (500);
        }
    }

    if (notification == juce::sendNotificationAsync)
        filterChangedAsync();
    else if (notification == juce::sendNotification)
        filterChanged();
}

void MediaLibListProxyModel::timerCallback()
{
    stopTimer();

    // The text typed marked the list as loading: with nobody to load it, the rows it has are all it gets.
    if (m_mediaModel != nullptr && !MediaLibLoader::loadSounds (m_mediaModel, loadFilter()))
    {
        m_mediaModel->isLoadingMediaItems = false;
        m_mediaModel->notifyModelChanged (true);
    }
}

void MediaLibListProxyModel::setModel (std::shared_ptr<MediaLibListModel> model)
{
    stopRebuild();
    m_mediaModel = model;

    // No rebuild runs now, and the views read these on this thread.
    m_usedTags.clear();
    m_usedMediaMainTypes.clear();
    m_rebuildPending = false;
    m_coveredRows = 0;
    m_mappedRows.clear();

    setSourceModel (model);
}

std::set<int> MediaLibListProxyModel::getUsedTags() const
{
    auto source = m_mediaModel;

    if (source == nullptr)
        return m_usedTags;

    const juce::ScopedLock sl (source->getLock());

    if (m_sortAll)
        return m_usedTags;

    auto tags = source->usedTags;
    tags.insert (m_usedTags.begin(), m_usedTags.end());
    return tags;
}
