#include "library/AhoCorasickMatcher.h"

#include <algorithm>

namespace
{
unsigned char foldAscii (unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}
} // namespace

AhoCorasickMatcher::AhoCorasickMatcher() : m_trie (1)
{
    m_delta.assign (1, 0);
    m_outputRanges.assign (1, { 0, 0 });
}

void AhoCorasickMatcher::addKeyword (std::string_view keyword, int index)
{
    if (keyword.empty())
        return;

    uint32_t node = 0;

    for (const auto byte : keyword)
    {
        const auto c = (unsigned char)byte;
        auto& children = m_trie[node].children;
        const auto it = std::find_if (children.begin(), children.end(), [c] (const auto& child) { return child.first == c; });

        if (it != children.end())
        {
            node = it->second;
            continue;
        }

        const auto child = (uint32_t)m_trie.size();
        children.emplace_back (c, child);
        m_trie.emplace_back();
        node = child;
    }

    if (m_trie[node].keyword >= 0)
        return;

    m_trie[node].keyword = (int)m_keywords.size();
    m_keywords.emplace_back (std::string (keyword), index);
    m_upToDate = false;
}

void AhoCorasickMatcher::build()
{
    if (m_upToDate)
        return;

    // Byte classes: one per distinct byte of the keywords, 0 for every other byte.
    std::array<uint32_t, 256> classOfByte {};
    uint32_t numClasses = 1;

    for (const auto& node : m_trie)
        for (const auto& child : node.children)
            if (classOfByte[child.first] == 0)
                classOfByte[child.first] = numClasses++;

    for (int b = 0; b < 256; ++b)
        m_classOf[(size_t)b] = classOfByte[foldAscii ((unsigned char)b)];

    m_numClasses = numClasses;

    const auto numStates = m_trie.size();
    std::vector<uint32_t> fail (numStates, 0);
    m_delta.assign (numStates * numClasses, 0);
    m_outputRanges.assign (numStates, { 0, 0 });
    m_outputs.clear();

    // Breadth first from the root: a state's failure state is shallower, so it is complete before the state.
    std::vector<uint32_t> queue;
    queue.reserve (numStates);
    queue.push_back (0);

    for (size_t head = 0; head < queue.size(); ++head)
    {
        const auto state = queue[head];
        auto* row = &m_delta[state * numClasses];

        if (state != 0)
        {
            const auto* failRow = &m_delta[fail[state] * numClasses];
            std::copy (failRow, failRow + numClasses, row);
        }

        for (const auto& [byte, child] : m_trie[state].children)
        {
            const auto c = classOfByte[byte];
            fail[child] = state == 0 ? 0 : row[c];
            row[c] = child;
            queue.push_back (child);
        }

        // The keywords that end here: the state's own and those of its failure state, in byte order.
        const auto inherited = m_outputRanges[fail[state]];
        const auto own = m_trie[state].keyword;

        if (state == 0 || own < 0)
        {
            m_outputRanges[state] = state == 0 ? std::pair<uint32_t, uint32_t> { 0, 0 } : inherited;
            continue;
        }

        const auto start = (uint32_t)m_outputs.size();
        bool ownPlaced = false;

        for (auto k = inherited.first; k < inherited.second; ++k)
        {
            const auto other = m_outputs[k];

            if (!ownPlaced && m_keywords[(size_t)own].first < m_keywords[(size_t)other].first)
            {
                m_outputs.push_back (own);
                ownPlaced = true;
            }

            m_outputs.push_back (other);
        }

        if (!ownPlaced)
            m_outputs.push_back (own);

        m_outputRanges[state] = { start, (uint32_t)m_outputs.size() };
    }

    // The ranges hold positions in m_keywords; hand back the caller's indices instead.
    for (auto& k : m_outputs)
        k = m_keywords[(size_t)k].second;

    m_upToDate = true;
}
