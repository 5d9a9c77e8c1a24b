#include "library/MediaFileAnalyzer.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>

namespace
{
/** Lower-cases every letter that has a lower-case form, not only ASCII ones (the framework's own
    conversion follows the C locale, which knows ASCII only). */
juce::String toLowerCaseFully (const juce::String& text)
{
    static const locale_t unicodeLocale = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);

    if (unicodeLocale == (locale_t) nullptr)
        return text.toLowerCase();

    std::u32string lower;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        lower += (char32_t)towlower_l ((wint_t)p.getAndAdvance(), unicodeLocale);

    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (lower.c_str())));
}
} // namespace

MediaFileAnalyzer::MediaFileAnalyzer() = default;

MediaFileAnalyzer::~MediaFileAnalyzer() = default;

void MediaFileAnalyzer::addTag (const juce::String& tag)
{
    const juce::ScopedLock sl (m_lock);
    addLocked (tag);
}

void MediaFileAnalyzer::removeTag (const juce::String& tag)
{
    const juce::ScopedLock sl (m_lock);
    removeLocked (tag);
}

void MediaFileAnalyzer::changeTags (const juce::StringArray& removed, const juce::StringArray& added)
{
    const juce::ScopedLock sl (m_lock);

    for (const auto& tag : added)
        addLocked (tag);

    for (const auto& tag : removed)
        removeLocked (tag);
}

size_t MediaFileAnalyzer::getNumKeywords()
{
    const juce::ScopedLock sl (m_lock);
    dropRemovedKeywords();
    return m_matcher.getNumKeywords();
}

void MediaFileAnalyzer::addLocked (const juce::String& tag)
{
    const auto lower = toLowerCaseFully (tag);

    // An empty text can never match.
    if (lower.isEmpty() || ++m_counts[lower] > 1)
        return;

    // A text that left and comes back before the matcher is made anew is still among its keywords.
    if (m_keywordsRemoved)
        return;

    const auto* bytes = lower.toRawUTF8();
    const auto index = (int)m_keywordTexts.size();
    m_keywordTexts.push_back (lower);
    m_seenInSearch.push_back (m_searchNumber);
    m_matcher.addKeyword ({ bytes, std::strlen (bytes) }, index);
}

void MediaFileAnalyzer::removeLocked (const juce::String& tag)
{
    const auto found = m_counts.find (toLowerCaseFully (tag));

    if (found == m_counts.end() || --found->second > 0)
        return;

    m_counts.erase (found);
    m_keywordsRemoved = true;
}

void MediaFileAnalyzer::dropRemovedKeywords()
{
    if (!m_keywordsRemoved)
        return;

    // The matcher has no removal: it is made anew from the texts held, which costs what one build after an
    // addition costs, and the storage of the old one is let go.
    AhoCorasickMatcher matcher;
    std::vector<juce::String> texts;
    texts.reserve (m_counts.size());

    for (const auto& [text, count] : m_counts)
    {
        const auto* bytes = text.toRawUTF8();
        matcher.addKeyword ({ bytes, std::strlen (bytes) }, (int)texts.size());
        texts.push_back (text);
    }

    m_matcher = std::move (matcher);
    m_keywordTexts = std::move (texts);
    m_seenInSearch.assign (m_keywordTexts.size(), m_searchNumber);
    m_keywordsRemoved = false;
}

juce::StringArray MediaFileAnalyzer::extractTags (const juce::String& text)
{
    const juce::ScopedLock sl (m_lock);
    juce::StringArray result;
    dropRemovedKeywords();

    if (m_keywordTexts.empty())
        return result;

    // Each search has its own number, so that "already reported" needs no clearing between searches.
    if (++m_searchNumber == 0)
    {
        std::fill (m_seenInSearch.begin(), m_seenInSearch.end(), 0u);
        m_searchNumber = 1;
    }

    const auto* bytes = text.toRawUTF8();
    m_matcher.search (bytes, std::strlen (bytes),
                      [this, &result] (int index)
                      {
                          auto& seen = m_seenInSearch[(size_t)index];

                          if (seen != m_searchNumber)
                          {
                              seen = m_searchNumber;
                              result.add (m_keywordTexts[(size_t)index]);
                          }
                      });

    return result;
}

int MediaFileAnalyzer::extractTempo (const juce::String& text)
{
    // The matches of the pattern \d+[^\(\d+\)] in turn: a whole run of digits followed by one character
    // that is no digit, parenthesis or plus sign. A run at the very end, or before ( ) +, matches nowhere.
    const auto* bytes = text.toRawUTF8();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    constexpr int64_t cap = 1000000; // longer runs are never a tempo; the cap keeps the value from overflowing

    for (const char* p = bytes; *p != 0;)
    {
        if (!isDigit (*p))
        {
            ++p;
            continue;
        }

        int64_t value = 0;

        for (; isDigit (*p); ++p)
            value = juce::jmin (cap, value * 10 + (*p - '0'));

        const auto next = *p;

        if (next == 0)
            break;

        if (next == '(' || next == ')' || next == '+')
            continue;

        if (value >= 41 && value <= 299)
            return (int)value;

        ++p; // the match takes the character after the digits
    }

    return -1;
}
