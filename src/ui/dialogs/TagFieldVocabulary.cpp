#include "ui/dialogs/TagFieldVocabulary.h"

#include "model/TagsListModel.h"

#include <algorithm>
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

/** A vocabulary with how many tags of the list hold each entry, and how many hand-outs hold it (under the shared
    lock): one that none holds, and that is not published, can be changed in place. */
struct TagFieldVocabulary::Buffer
{
    Vocabulary vocabulary;
    std::vector<int> counts;
    int handedOut = 0;
};

struct TagFieldVocabulary::Shared
{
    std::mutex lock;
    std::shared_ptr<Buffer> published;
    std::uint64_t publishedList = 0;
};

TagFieldVocabulary::TagFieldVocabulary() : m_shared (std::make_shared<Shared>())
{
}

TagFieldVocabulary::~TagFieldVocabulary() = default;

std::shared_ptr<const TagFieldVocabulary::Vocabulary> TagFieldVocabulary::handOut (const std::shared_ptr<Buffer>& buffer)
{
    // The count is taken back under the same lock when the last holder lets it go: a writer that then finds it at 0
    // under that lock comes after every reading of it.
    ++buffer->handedOut;
    return std::shared_ptr<const Vocabulary> (&buffer->vocabulary,
                                              [buffer, shared = m_shared] (const Vocabulary*)
                                              {
                                                  const std::lock_guard<std::mutex> guard (shared->lock);
                                                  --buffer->handedOut;
                                              });
}

std::shared_ptr<const TagFieldVocabulary::Vocabulary> TagFieldVocabulary::of (TagsListModel* list)
{
    // A list's identity is never that of another list; no list reads as 0.
    const auto identity = list != nullptr ? list->identity() : 0;
    {
        const std::lock_guard<std::mutex> guard (m_shared->lock);
        if (m_shared->published != nullptr && m_shared->publishedList == identity)
            return handOut (m_shared->published);
    }

    // No writer of this list has made its vocabulary: read here, the list's lock before this one's, as every reader
    // of the list takes it first.
    ++m_readingsByReaders;
    std::unique_ptr<juce::ScopedLock> listLock;
    if (list != nullptr)
        listLock = std::make_unique<juce::ScopedLock> (list->getLock());
    const std::lock_guard<std::mutex> guard (m_lock);
    static const juce::Array<std::shared_ptr<VTMediaLibTag>> none;
    return read (list != nullptr ? list->m_items : none, list != nullptr ? list->changeCount() : 0, identity, listLock);
}

void TagFieldVocabulary::update (TagsListModel& list)
{
    const std::lock_guard<std::mutex> guard (m_lock);
    std::unique_ptr<juce::ScopedLock> noLock;
    read (list.m_items, list.changeCount(), list.identity(), noLock);
}

std::shared_ptr<const TagFieldVocabulary::Vocabulary>
TagFieldVocabulary::read (const juce::Array<std::shared_ptr<VTMediaLibTag>>& rows, std::uint64_t count, std::uint64_t list,
                          std::unique_ptr<juce::ScopedLock>& listLock)
{
    if (m_current == nullptr || m_readList != list || m_readCount != count)
    {
        auto change = changeOf (m_values, rows);
        listLock.reset();
        m_readList = list;
        m_readCount = count;

        if (m_current == nullptr || !change.removed.empty() || !change.added.empty())
            apply (std::move (change));
    }

    const std::lock_guard<std::mutex> guard (m_shared->lock);
    m_shared->published = m_current;
    m_shared->publishedList = list;
    return handOut (m_current);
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

namespace
{
/** Takes the change into the vocabulary and its counts in place: the entries no tag holds any more dropped, the
    values it lacks merged in. */
void changeInPlace (TagFieldVocabulary::Vocabulary& vocabulary, std::vector<int>& counts,
                    const std::vector<juce::String>& removed, std::vector<juce::String> added)
{
    auto& texts = vocabulary.texts;
    auto& lowerTexts = vocabulary.lowerTexts;
    const auto indexOf = [&texts] (const juce::String& value)
    { return (size_t)(std::lower_bound (texts.begin(), texts.end(), value, before) - texts.begin()); };
    const auto holds = [&texts] (size_t index, const juce::String& value)
    { return index < (size_t)texts.size() && texts.getReference ((int)index) == value; };

    size_t emptied = 0;
    for (const auto& value : removed)
    {
        const auto index = indexOf (value);
        jassert (holds (index, value)); // every value read is counted in the vocabulary
        if (holds (index, value) && --counts[index] == 0)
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
            if (counts[index] == 0)
                --emptied;
            counts[index] += (int)(next - i);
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
    if (lowerTexts.capacity() < total)
    {
        const auto room = total + total / 4 + 16;
        texts.ensureStorageAllocated ((int)room);
        lowerTexts.reserve (room);
        counts.reserve (room);
    }

    // The entries no tag holds any more dropped, then the missing ones merged in from the end.
    const auto size = (size_t)texts.size();
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (counts[i] == 0)
            continue;
        if (kept != i)
        {
            texts.getReference ((int)kept) = std::move (texts.getReference ((int)i));
            lowerTexts[kept] = std::move (lowerTexts[i]);
            counts[kept] = counts[i];
        }
        ++kept;
    }

    texts.resize ((int)total);
    lowerTexts.resize (total);
    counts.resize (total);
    auto from = kept, next = missing.size(), to = total;
    while (next > 0)
    {
        --to;
        if (from > 0 && before (missing[next - 1].first, texts.getReference ((int)from - 1)))
        {
            --from;
            texts.getReference ((int)to) = std::move (texts.getReference ((int)from));
            lowerTexts[to] = std::move (lowerTexts[from]);
            counts[to] = counts[from];
            continue;
        }
        --next;
        auto& [value, holders] = missing[next];
        lowerTexts[to] = value.toLowerCase().toStdString();
        texts.getReference ((int)to) = std::move (value);
        counts[to] = holders;
    }
}
} // namespace

void TagFieldVocabulary::apply (Change change)
{
    if (m_current == nullptr)
    {
        m_current = std::make_shared<Buffer>();
        changeInPlace (m_current->vocabulary, m_current->counts, change.removed, std::move (change.added));
        return;
    }

    // The one before is changed in place when no hand-out holds it (it is not published: the one now is), first by
    // the changes that led from it to the one now, then by this one; otherwise the one now is copied whole.
    bool spareFree = false;
    if (m_spare != nullptr)
    {
        const std::lock_guard<std::mutex> guard (m_shared->lock);
        spareFree = m_spare->handedOut == 0 && m_shared->published != m_spare;
    }

    std::shared_ptr<Buffer> next;
    if (spareFree)
    {
        next = std::move (m_spare);
        for (auto& behind : m_spareBehind)
            changeInPlace (next->vocabulary, next->counts, behind.removed, std::move (behind.added));
    }
    else
    {
        ++m_wholeCopies;
        next = std::make_shared<Buffer>();
        next->vocabulary = m_current->vocabulary;
        next->counts = m_current->counts;
    }

    m_spareBehind.clear();
    m_spareBehind.push_back (change);
    changeInPlace (next->vocabulary, next->counts, change.removed, std::move (change.added));
    m_spare = std::move (m_current);
    m_current = std::move (next);
}
