#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/** A multi-pattern byte matcher: finds every keyword in a text in one pass, overlapping and nested
    matches included, also inside longer words.

    ASCII letters of the searched text are folded to lower case before matching; keywords are matched as
    given, so they are expected in lower case already. Keywords are added at any time; the failure links
    are rebuilt lazily, by the first search after a batch of additions (or by build()).

    Not thread-safe: the owner guards it. */
class AhoCorasickMatcher
{
public:
    AhoCorasickMatcher();

    /** Adds a keyword with its index; an empty keyword is ignored. The index is handed back with each
        match of the keyword. Adding a keyword that is already there keeps the first index. */
    void addKeyword (std::string_view keyword, int index);

    /** The number of keywords added. */
    size_t getNumKeywords() const noexcept { return m_keywords.size(); }

    /** False after an addition, until the failure links have been rebuilt. */
    bool isUpToDate() const noexcept { return m_upToDate; }

    /** Rebuilds the failure links and the transition table when keywords were added since the last build. */
    void build();

    /** Walks the text once and calls onMatch (int index) for every keyword that ends at each byte, from the
        first byte to the last; keywords ending at the same byte come in ascending byte order of their texts.
        Builds first when needed. */
    template <typename Callback> void search (const char* text, size_t size, Callback&& onMatch)
    {
        build();

        const auto* table = m_delta.data();
        const auto* outputs = m_outputs.data();
        const auto* outputRanges = m_outputRanges.data();
        const auto stride = m_numClasses;
        uint32_t state = 0;

        for (size_t i = 0; i < size; ++i)
        {
            state = table[state * stride + m_classOf[(unsigned char)text[i]]];
            const auto range = outputRanges[state];

            for (uint32_t k = range.first; k < range.second; ++k)
                onMatch (outputs[k]);
        }
    }

private:
    struct TrieNode
    {
        std::vector<std::pair<unsigned char, uint32_t>> children;
        int keyword = -1; // position in m_keywords
    };

    std::vector<TrieNode> m_trie;
    std::vector<std::pair<std::string, int>> m_keywords; // text and caller's index
    bool m_upToDate = true;

    // The built automaton: every byte of a searched text maps to a class (bytes that occur in no keyword
    // share class 0), and each state has one entry per class.
    std::array<uint32_t, 256> m_classOf {};
    uint32_t m_numClasses = 1;
    std::vector<uint32_t> m_delta;
    std::vector<std::pair<uint32_t, uint32_t>> m_outputRanges; // per state, a range of m_outputs
    std::vector<int> m_outputs; // caller's indices, sorted per range
};
