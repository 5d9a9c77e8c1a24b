#pragma once

#include "ui/collections/VTObjectTextEditorListBox.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TagsListModel;
class VTMediaLibTag;

/** The values of a tag list as a tag field's vocabulary: each value once, in code-point order (the order of the
    UTF-8 bytes), with its lower-cased text. Made by the list's writers on their own thread after each write
    (update()) and given to the dialogs as it was last made, so that a dialog never reads the list. Kept from one
    reading to the next: what changed in the list since (tags added, removed, or given another value) is found by
    comparing the list with the values read last time, and only those values are looked up, lower-cased and merged
    into the kept vocabulary, rather than the whole list sorted and lower-cased again. Any thread. */
class TagFieldVocabulary
{
public:
    using Vocabulary = VTObjectTextEditorListBox::Vocabulary;

    TagFieldVocabulary();
    ~TagFieldVocabulary();

    /** The vocabulary of the list as its writers last made it (update()), given at once without reading the list,
        whatever the list holds meanwhile: the next update gives the next one. Only a list no writer has reported
        here yet (a list filled without its writers, or none: an empty one) is read here, under its lock. While the
        list stays the same, the same vocabulary is given again; one given out is never changed afterwards. */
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

    /** How many times of() read a list itself rather than give what a writer made. */
    int getReadingsByReaders() const { return m_readingsByReaders.load(); }
    /** How many changes were made into a copy of the whole vocabulary rather than into one nobody holds. */
    int getWholeCopies() const { return m_wholeCopies.load(); }

private:
    struct Buffer;
    struct Shared;

    /** The vocabulary of `rows` of the list `list`, whose change count is `count`, under m_lock; `listLock`, if any,
        is released once the rows are read. */
    std::shared_ptr<const Vocabulary> read (const juce::Array<std::shared_ptr<VTMediaLibTag>>& rows, std::uint64_t count,
                                            std::uint64_t list, std::unique_ptr<juce::ScopedLock>& listLock);
    void apply (Change change);
    /** A hand-out of the buffer, counted in it; under m_shared->lock. */
    std::shared_ptr<const Vocabulary> handOut (const std::shared_ptr<Buffer>& buffer);

    /** Held while the list is read and the vocabulary brought up to date. */
    std::mutex m_lock;
    /** The list and its change count as last read, under m_lock. */
    std::uint64_t m_readList = 0, m_readCount = 0;
    /** The value of each tag of the list, in the list's order, as last read. Holding them keeps each value's text
        where it was, unchanged (a shared text is copied before it is written), so a tag whose value text lies at
        the same address still has that value; one whose text lies elsewhere is compared by its characters, and an
        equal value counts as unchanged. */
    std::vector<juce::String> m_values;
    /** The vocabulary now, and the one before it with the changes that lead from it to the one now: when nobody
        holds the one before any more, the next change is made in it, in place. Under m_lock. */
    std::shared_ptr<Buffer> m_current, m_spare;
    std::vector<Change> m_spareBehind;
    /** What is published and how many hold each buffer; shared with the hand-outs, which may outlive this. */
    std::shared_ptr<Shared> m_shared;
    std::atomic<int> m_readingsByReaders { 0 }, m_wholeCopies { 0 };
};
