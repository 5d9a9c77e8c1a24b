#pragma once

#include "library/AhoCorasickMatcher.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

/** Guesses tags and a tempo from a file name: the known tag texts that occur anywhere in the name, and
    the first number between 41 and 299 that the name carries in a tempo-like place. */
class MediaFileAnalyzer
{
public:
    /** An analyzer with an empty vocabulary. */
    MediaFileAnalyzer();
    virtual ~MediaFileAnalyzer();

    /** Adds a tag text (a tag's value or one of its aliases) to the vocabulary, in lower case, once. */
    void addTag (const juce::String& tag);

    /** The known tag texts (lower case, as added) found in the text, each once, in the order in which their
        first match ends; texts whose first matches end at the same byte come in byte order. ASCII letters
        of the text match either case; matches may overlap and lie inside longer words. */
    juce::StringArray extractTags (const juce::String& text);

    /** The tempo named in the text: the first run of digits followed by a character that is neither a digit,
        a parenthesis nor a plus sign, whose value lies between 41 and 299; -1 when there is none. */
    static int extractTempo (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (MediaFileAnalyzer)

private:
    AhoCorasickMatcher m_matcher;
    juce::CriticalSection m_lock;
    juce::StringArray m_knownTags;
    std::unordered_set<juce::String> m_knownTagSet; // the same texts, for the look-up

    std::vector<juce::String> m_keywordTexts; // by keyword index
    std::vector<uint32_t> m_seenInSearch; // by keyword index: the search that last reported it
    uint32_t m_searchNumber = 0;
};
