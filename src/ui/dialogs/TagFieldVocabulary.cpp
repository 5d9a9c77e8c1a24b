#include "ui/dialogs/TagFieldVocabulary.h"

#include "model/TagsListModel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <utility>

namespace
{
bool before (const juce::String& a, const juce::String& b)
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
}

/** Whether the value read last time is still the tag's: the same text (nearly always), or an equal value in another
    text, which is kept from then on so that the next reading finds it at once. */
bool stillHolds (juce::String& kept, const VTMediaLibTag& tag)
{
    if (kept.getCharPointer().getAddress() == tag.value.getCharPointer().getAddress())
        return true;

    if (kept != tag.value)
        return false;

    kept = tag.value;
    return true;
}
} // namespace

std::shared_ptr<const TagFieldVocabulary::Vocabulary> TagFieldVocabulary::of (TagsListModel* list)
{
    // A list's counts are never those of another list, and no list is read as count 0.
    const auto published = [this] (std::uint64_t count) -> std::shared_ptr<const Vocabulary>
    {
        const std::lock_guard<std::mutex> guard (m_publishedLock);
        return m_published != nullptr && m_publishedCount == count ? m_published : nullptr;
    };
    if (auto vocabulary = published (list != nullptr ? list->changeCount() : 0))
        return vocabulary;

    // The list's lock before this one's, as every reader of the list takes it first.
    std::unique_ptr<juce::ScopedLock> listLock;
    if (list != nullptr)
        listLock = std::make_unique<juce::ScopedLock> (list->getLock());
    std::unique_lock<std::mutex> guard (m_lock, std::try_to_lock);
    if (!guard.owns_lock())
    {
        // Another thread is bringing the vocabulary up to date: the last complete one rather than a wait for it.
        {
            const std::lock_guard<std::mutex> publishedGuard (m_publishedLock);
            if (m_published != nullptr)
                return m_published;
        }
        guard.lock();
    }

    static const juce::Array<std::shared_ptr<VTMediaLibTag>> none;
    return read (list != nullptr ? list->m_items : none, list != nullptr ? list->changeCount() : 0, listLock);
}

void TagFieldVocabulary::update (TagsListModel& list)
{
    const std::lock_guard<std::mutex> guard (m_lock);
    std::unique_ptr<juce::ScopedLock> noLock;
    read (list.m_items, list.changeCount(), noLock);
}

std::shared_ptr<const TagFieldVocabulary::Vocabulary>
TagFieldVocabulary::read (const juce::Array<std::shared_ptr<VTMediaLibTag>>& rows, std::uint64_t count,
                          std::unique_ptr<juce::ScopedLock>& listLock)
{
    if (m_vocabulary != nullptr && m_readCount == count)
        return m_vocabulary;

    auto change = changeOf (m_values, rows);
    listLock.reset();
    m_readCount = count;

    if (m_vocabulary == nullptr || !change.removed.empty() || !change.added.empty())
        apply (std::move (change.removed), std::move (change.added));

    const std::lock_guard<std::mutex> guard (m_publishedLock);
    m_published = m_vocabulary;
    m_publishedCount = count;
    return m_vocabulary;
}

TagFieldVocabulary::Change TagFieldVocabulary::changeOf (std::vector<juce::String>& kept,
                                                         const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    // The longest common start and end are passed over first; the tags without an object have no value.
    const int count = tags.size();
    const size_t keptCount = kept.size();

    int first = 0;
    size_t firstKept = 0;
    for (;; ++first, ++firstKept)
    {
        while (first < count && tags.getReference (first) == nullptr)
            ++first;
        if (first == count || firstKept == keptCount || !stillHolds (kept[firstKept], *tags.getReference (first)))
            break;
    }
    int end = count;
    size_t endKept = keptCount;
    for (;; --end, --endKept)
    {
        while (end > first && tags.getReference (end - 1) == nullptr)
            --end;
        if (end == first || endKept == firstKept || !stillHolds (kept[endKept - 1], *tags.getReference (end - 1)))
            break;
    }

    Change change;
    if (first == end && firstKept == endKept)
        return change;

    // Between them, each tag is compared with the value kept at its place (a tag load changes tags where they are):
    // the values that differ there, and those beyond the shorter side, are the candidates.
    std::vector<juce::String> values;
    values.reserve ((size_t)(end - first));
    size_t at = firstKept;
    for (int i = first; i < end; ++i)
    {
        const auto& tag = tags.getReference (i);
        if (tag == nullptr)
            continue;
        if (at < endKept && stillHolds (kept[at], *tag))
        {
            values.push_back (kept[at++]);
            continue;
        }
        if (at < endKept)
            change.removed.push_back (std::move (kept[at++]));
        change.added.push_back (tag->value);
        values.push_back (tag->value);
    }
    for (; at < endKept; ++at)
        change.removed.push_back (std::move (kept[at]));

    const auto keptAt = [&kept] (size_t index) { return kept.begin() + (std::ptrdiff_t)index; };
    if (values.size() == endKept - firstKept)
        std::move (values.begin(), values.end(), keptAt (firstKept));
    else
    {
        kept.erase (keptAt (firstKept), keptAt (endKept));
        kept.insert (keptAt (firstKept), std::make_move_iterator (values.begin()), std::make_move_iterator (values.end()));
    }

    // The two sorted lists walked together: a value both lost and gained (a tag that moved, or tags that exchanged
    // places) is neither.
    auto& removed = change.removed;
    auto& added = change.added;
    std::sort (removed.begin(), removed.end(), before);
    std::sort (added.begin(), added.end(), before);
    size_t r = 0, a = 0, keptRemoved = 0, keptAdded = 0;
    while (r < removed.size() || a < added.size())
    {
        if (a == added.size() || (r < removed.size() && before (removed[r], added[a])))
            removed[keptRemoved++] = std::move (removed[r++]);
        else if (r == removed.size() || before (added[a], removed[r]))
            added[keptAdded++] = std::move (added[a++]);
        else
        {
            ++r;
            ++a;
        }
    }
    removed.resize (keptRemoved);
    added.resize (keptAdded);
    return change;
}

void TagFieldVocabulary::apply (std::vector<juce::String> removed, std::vector<juce::String> added)
{
    if (m_vocabulary == nullptr)
        m_vocabulary = std::make_shared<Vocabulary>();

    const auto& texts = m_vocabulary->texts;
    const auto indexOf = [&texts] (const juce::String& value)
    { return (size_t)(std::lower_bound (texts.begin(), texts.end(), value, before) - texts.begin()); };
    const auto holds = [&texts] (size_t index, const juce::String& value)
    { return index < (size_t)texts.size() && texts.getReference ((int)index) == value; };

    size_t emptied = 0;
    for (const auto& value : removed)
    {
        const auto index = indexOf (value);
        jassert (holds (index, value)); // every value read is counted in the vocabulary
        if (holds (index, value) && --m_counts[index] == 0)
            ++emptied;
    }

    // The added values each once, with how many tags hold them; those the vocabulary lacks are merged in below.
    if (!std::is_sorted (added.begin(), added.end(), before))
        std::sort (added.begin(), added.end(), before);
    std::vector<std::pair<juce::String, int>> missing;
    for (size_t i = 0; i < added.size();)
    {
        size_t next = i + 1;
        while (next < added.size() && added[next] == added[i])
            ++next;
        const auto index = indexOf (added[i]);
        if (holds (index, added[i]))
        {
            if (m_counts[index] == 0)
                --emptied;
            m_counts[index] += (int)(next - i);
        }
        else
        {
            missing.emplace_back (std::move (added[i]), (int)(next - i));
        }
        i = next;
    }
    // Only how many tags hold some values changed: the texts stay as they are.
    if (emptied == 0 && missing.empty())
        return;

    // Room for a few more, so that the next additions do not move every entry to new memory.
    const auto total = (size_t)texts.size() - emptied + missing.size();
    const auto room = total + total / 4 + 16;

    // A vocabulary that was given out stays as it was: the entries that tags still hold and the missing ones are
    // merged into a new one.
    if (m_vocabulary.use_count() > 1)
    {
        auto merged = std::make_shared<Vocabulary>();
        std::vector<int> counts;
        merged->texts.ensureStorageAllocated ((int)room);
        merged->lowerTexts.reserve (room);
        counts.reserve (room);
        size_t next = 0;
        const auto addMissingBefore = [&] (const juce::String* value)
        {
            for (; next < missing.size() && (value == nullptr || before (missing[next].first, *value)); ++next)
            {
                merged->lowerTexts.push_back (missing[next].first.toLowerCase().toStdString());
                merged->texts.add (std::move (missing[next].first));
                counts.push_back (missing[next].second);
            }
        };
        for (size_t i = 0; i < (size_t)texts.size(); ++i)
        {
            if (m_counts[i] == 0)
                continue;
            addMissingBefore (&texts.getReference ((int)i));
            merged->texts.add (texts.getReference ((int)i));
            merged->lowerTexts.push_back (m_vocabulary->lowerTexts[i]);
            counts.push_back (m_counts[i]);
        }
        addMissingBefore (nullptr);
        m_vocabulary = std::move (merged);
        m_counts = std::move (counts);
        return;
    }

    // Nobody else holds it, nor is it published (so nobody can take it while this lock is held): changed in place, after the last
    // reads of whoever let it go.
    std::atomic_thread_fence (std::memory_order_acquire);
    auto& ownTexts = m_vocabulary->texts;
    auto& lowerTexts = m_vocabulary->lowerTexts;
    if (lowerTexts.capacity() < total)
    {
        ownTexts.ensureStorageAllocated ((int)room);
        lowerTexts.reserve (room);
        m_counts.reserve (room);
    }

    // The entries no tag holds any more dropped, then the missing ones merged in from the end.
    const auto size = (size_t)ownTexts.size();
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (m_counts[i] == 0)
            continue;
        if (kept != i)
        {
            ownTexts.getReference ((int)kept) = std::move (ownTexts.getReference ((int)i));
            lowerTexts[kept] = std::move (lowerTexts[i]);
            m_counts[kept] = m_counts[i];
        }
        ++kept;
    }

    ownTexts.resize ((int)total);
    lowerTexts.resize (total);
    m_counts.resize (total);
    auto from = kept, next = missing.size(), to = total;
    while (next > 0)
    {
        --to;
        if (from > 0 && before (missing[next - 1].first, ownTexts.getReference ((int)from - 1)))
        {
            --from;
            ownTexts.getReference ((int)to) = std::move (ownTexts.getReference ((int)from));
            lowerTexts[to] = std::move (lowerTexts[from]);
            m_counts[to] = m_counts[from];
            continue;
        }
        --next;
        auto& [value, holders] = missing[next];
        lowerTexts[to] = value.toLowerCase().toStdString();
        ownTexts.getReference ((int)to) = std::move (value);
        m_counts[to] = holders;
    }
}
