#pragma once

#include "ui/collections/VTObjectTextEditorListBox.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TagsListModel;
class VTMediaLibTag;

/** The values of a tag list as a tag field's vocabulary: each value once, in code-point order (the order of the
    UTF-8 bytes), with its lower-cased text. Kept from one reading to the next: what changed in the list since (tags
    added, removed, or given another value) is found by comparing the list with the values read last time, and
    only those values are looked up, lower-cased and merged into the kept vocabulary, rather than the whole list
    sorted and lower-cased again. Any thread. */
class TagFieldVocabulary
{
public:
    using Vocabulary = VTObjectTextEditorListBox::Vocabulary;

    /** The vocabulary of the list's values now (no list reads as an empty one). While the list stays the same,
        the same object is given again; one given out is never changed afterwards. While the list's change count is
        the one read last time, that vocabulary is given at once without reading the list; while another thread
        brings it up to date (update()), the last complete one is given at once and the update's end replaces it.
        Otherwise the list is read under its lock. */
    std::shared_ptr<const Vocabulary> of (TagsListModel* list);

    /** Brings the vocabulary up to date with the list, on the thread that has just written it and keeps any other
        write of it from happening meanwhile (TagsListModel::afterChange()): the rows are read without the list's
        lock, so that its readers never wait for this. */
    void update (TagsListModel& list);

    /** The values a change of a list took away and brought, each in code-point order. */
    struct Change
    {
        std::vector<juce::String> removed, added;
    };

    /** What differs between `kept`, the values of a list's tags in its order as read last time, and the values of
        `tags` now (tags without an object passed over), which `kept` then holds: the values of the tags that are
        no longer at their place, less those found again elsewhere, in time proportional to the list (a tag whose
        value's text lies where it was is the same at once). */
    static Change changeOf (std::vector<juce::String>& kept, const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);

private:
    /** The vocabulary of `rows`, whose change count is `count`, under m_lock; `listLock`, if any, is released once
        the rows are read. */
    std::shared_ptr<const Vocabulary> read (const juce::Array<std::shared_ptr<VTMediaLibTag>>& rows, std::uint64_t count,
                                            std::unique_ptr<juce::ScopedLock>& listLock);
    void apply (std::vector<juce::String> removed, std::vector<juce::String> added);

    /** Held while the list is read and the vocabulary brought up to date. */
    std::mutex m_lock;
    /** The change count of the list as last read, under m_lock. */
    std::uint64_t m_readCount = 0;
    /** The last complete vocabulary and the list's change count it was made from, given out at once; under their
        own lock, which is never held for longer than a copy of them. */
    std::mutex m_publishedLock;
    std::shared_ptr<const Vocabulary> m_published;
    std::uint64_t m_publishedCount = 0;
    /** The value of each tag of the list, in the list's order, as last read. Holding them keeps each value's text
        where it was, unchanged (a shared text is copied before it is written), so a tag whose value text lies at
        the same address still has that value; one whose text lies elsewhere is compared by its characters, and an
        equal value counts as unchanged. */
    std::vector<juce::String> m_values;
    /** For each entry of the vocabulary, how many of m_values hold its text. */
    std::vector<int> m_counts;
    std::shared_ptr<Vocabulary> m_vocabulary;
};
