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

    /** The longest keyword taken, in bytes; longer ones are ignored (tag texts are a few dozen bytes). */
    static constexpr size_t maxKeywordLength = 65535;

    /** Adds a keyword with its index; an empty keyword, or one longer than maxKeywordLength, is ignored.
        The index is handed back with each match of the keyword. Adding a keyword that is already there
        keeps the first index. */
    void addKeyword (std::string_view keyword, int index);

    /** The number of keywords added. */
    size_t getNumKeywords() const noexcept { return m_keywords.size(); }

    /** False after an addition, until the failure links have been rebuilt. */
    bool isUpToDate() const noexcept { return m_upToDate; }

    /** Rebuilds the failure links and the search tables when keywords were added since the last build. */
    void build();

    /** Walks the text once and calls onMatch (int index) for every keyword that ends at each byte, from the
        first byte to the last; keywords ending at the same byte come in ascending byte order of their texts.
        Builds first when needed. */
    template <typename Callback> void search (const char* text, size_t size, Callback&& onMatch)
    {
        build();

        const auto* states = m_states.data();
        const auto* bytes = m_stateBytes.data();
        const auto* outputs = m_outputs.data();
        const auto* shallow = m_shallowNext.data();
        const auto numShallow = m_numShallow;
        const auto numClasses = (uint32_t)m_numClasses;
        uint32_t state = 0;

        for (size_t i = 0; i < size; ++i)
        {
            const auto byteClass = m_byteClass[(unsigned char)text[i]];

            // A byte that no keyword holds leads back to the root, which ends no keyword.
            if (byteClass == 0)
            {
                state = 0;
                continue;
            }

            // Follow the byte's edge, falling back along the failure links, which lead to shallower states, until
            // a state has one; the shallow states look their next state up at once, fallbacks included.
            for (;;)
            {
                if (state < numShallow)
                {
                    state = shallow[state * numClasses + byteClass];
                    break;
                }

                const auto& s = states[state];
                const auto byte = m_fold[(unsigned char)text[i]];
                uint32_t next = 0;

                for (auto child = s.firstChild, end = s.firstChild + s.numChildren; child < end; ++child)
                {
                    if (bytes[child] == byte)
                    {
                        next = child;
                        break;
                    }
                }

                if (next != 0)
                {
                    state = next;
                    break;
                }

                state = s.fail;
            }

            const auto& s = states[state];

            for (auto k = s.firstOutput, end = s.firstOutput + s.numOutputs; k < end; ++k)
                onMatch (outputs[k]);
        }
    }

private:
    uint32_t findTrieChild (uint32_t node, unsigned char byte) const noexcept;

    // The keyword trie, kept between builds. Node 0 is the root; 0 also stands for "no node" among
    // the links, since the root is nobody's child.
    std::vector<unsigned char> m_nodeByte;
    std::vector<uint32_t> m_firstChild;
    std::vector<uint32_t> m_nextSibling;
    std::vector<int> m_nodeKeyword; // position in m_keywords, or -1
    std::array<uint32_t, 256> m_rootChildren {};

    std::vector<std::pair<std::string, int>> m_keywords; // text and caller's index
    bool m_upToDate = true;

    // The search tables. States are numbered breadth first, with the children of each state in byte order,
    // so that a state's children have consecutive numbers and the shallow states, which most bytes visit,
    // lie together. Each state has its first child and number of children, its failure link, and the run
    // of m_outputs that lists the keywords ending there; m_stateBytes holds the byte that leads to a state.
    struct State
    {
        uint32_t firstChild = 0;
        uint32_t fail = 0;
        uint32_t firstOutput = 0;
        uint16_t numChildren = 0; // at most 256
        uint16_t numOutputs = 0; // at most the state's depth, so at most maxKeywordLength
    };

    std::array<unsigned char, 256> m_fold {};
    // The bytes a searched text may hold, by class: 0 for a byte that no keyword holds (folding included), else
    // one class per distinct keyword byte, counted from 1; m_numClasses counts class 0 too.
    std::array<uint8_t, 256> m_byteClass {};
    int m_numClasses = 1;
    // The shallow states (the first m_numShallow, those of depth shallowDepth or less, which most bytes visit) have
    // a row of m_numClasses next states each: the state a byte of that class leads to, failure links followed.
    static constexpr int shallowDepth = 2;
    uint32_t m_numShallow = 1;
    std::vector<uint32_t> m_shallowNext;
    std::vector<State> m_states;
    std::vector<unsigned char> m_stateBytes;
    std::vector<int> m_outputs; // caller's indices, sorted per run
};
