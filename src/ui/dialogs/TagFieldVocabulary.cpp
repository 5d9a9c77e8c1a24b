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
    // The list's lock before this one's, as every reader of the list takes it first.
    std::unique_ptr<juce::ScopedLock> listLock;
    if (list != nullptr)
        listLock = std::make_unique<juce::ScopedLock> (list->getLock());
    const std::lock_guard<std::mutex> guard (m_lock);

    // What differs between the values read last time and the list now lies between their longest common start
    // and end: an addition, a removal or a renamed tag leaves one short stretch. The tags without an object
    // have no value and are passed over.
    static const juce::Array<std::shared_ptr<VTMediaLibTag>> none;
    const auto& tags = list != nullptr ? list->m_items : none;
    const int count = tags.size();
    const size_t kept = m_values.size();

    int first = 0;
    size_t firstKept = 0;
    for (;; ++first, ++firstKept)
    {
        while (first < count && tags.getReference (first) == nullptr)
            ++first;
        if (first == count || firstKept == kept || !stillHolds (m_values[firstKept], *tags.getReference (first)))
            break;
    }
    int end = count;
    size_t endKept = kept;
    for (;; --end, --endKept)
    {
        while (end > first && tags.getReference (end - 1) == nullptr)
            --end;
        if (end == first || endKept == firstKept || !stillHolds (m_values[endKept - 1], *tags.getReference (end - 1)))
            break;
    }

    if (m_vocabulary != nullptr && first == end && firstKept == endKept)
        return m_vocabulary;

    const auto keptAt = [this] (size_t index) { return m_values.begin() + (std::ptrdiff_t)index; };
    std::vector<juce::String> removed (std::make_move_iterator (keptAt (firstKept)), std::make_move_iterator (keptAt (endKept)));
    std::vector<juce::String> added;
    added.reserve ((size_t)(end - first));
    for (int i = first; i < end; ++i)
        if (const auto& tag = tags.getReference (i))
            added.push_back (tag->value);
    m_values.erase (keptAt (firstKept), keptAt (endKept));
    m_values.insert (keptAt (firstKept), added.begin(), added.end());
    listLock.reset();

    apply (std::move (removed), std::move (added));
    return m_vocabulary;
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

    // Nobody else holds it (and nobody can take it while this lock is held): changed in place, after the last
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
