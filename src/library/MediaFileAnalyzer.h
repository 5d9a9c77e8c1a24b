#pragma once

#include "library/AhoCorasickMatcher.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

/** Guesses tags and a tempo from a file name: the known tag texts that occur anywhere in the name, and
    the first number between 41 and 299 that the name carries in a tempo-like place. */
class MediaFileAnalyzer
{
public:
    /** An analyzer with an empty vocabulary. */
    MediaFileAnalyzer();
    virtual ~MediaFileAnalyzer();

    /** Adds a tag text (a tag's value or one of its aliases) to the vocabulary, in lower case. The vocabulary counts
        how many times each text was added, so that a text two tags hold stays while either does. */
    void addTag (const juce::String& tag);

    /** Takes back one addition of the tag text: the text leaves the vocabulary once every addition of it was taken
        back. A text that is not held is ignored. */
    void removeTag (const juce::String& tag);

    /** Takes back one addition of each of `removed` and adds each of `added`, in one step for the searches (the
        additions first, so that a text in both never leaves). */
    void changeTags (const juce::StringArray& removed, const juce::StringArray& added);

    /** The number of distinct texts the searches look for (the empty text is never one). */
    size_t getNumKeywords();

    /** The known tag texts (lower case, as added) found in the text, each once, in the order in which their
        first match ends; texts whose first matches end at the same byte come in byte order. ASCII letters
        of the text match either case; matches may overlap and lie inside longer words. */
    juce::StringArray extractTags (const juce::String& text);

    /** The tempo named in the text: the first run of digits followed by a character that is neither a digit,
        a parenthesis nor a plus sign, whose value lies between 41 and 299; -1 when there is none. */
    static int extractTempo (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (MediaFileAnalyzer)

private:
    void addLocked (const juce::String& tag);
    void removeLocked (const juce::String& tag);
    /** Makes the matcher anew from the texts held, when some left since it was made. */
    void dropRemovedKeywords();

    AhoCorasickMatcher m_matcher;
    juce::CriticalSection m_lock;
    /** Each text held (lower case, not empty), with the number of its additions not taken back. */
    std::unordered_map<juce::String, int> m_counts;
    /** Whether a text left the vocabulary since the matcher was made: its keyword is still in the matcher. */
    bool m_keywordsRemoved = false;

    std::vector<juce::String> m_keywordTexts; // by keyword index
    std::vector<uint32_t> m_seenInSearch; // by keyword index: the search that last reported it
    uint32_t m_searchNumber = 0;
};
