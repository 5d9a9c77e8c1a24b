#include "library/AhoCorasickMatcher.h"

AhoCorasickMatcher::AhoCorasickMatcher()
    : m_nodeByte (1, 0), m_firstChild (1, 0), m_nextSibling (1, 0), m_nodeKeyword (1, -1), m_states (1)
{
    for (int b = 0; b < 256; ++b)
        m_fold[(size_t)b] = (unsigned char)((b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b);
}

uint32_t AhoCorasickMatcher::findTrieChild (uint32_t node, unsigned char byte) const noexcept
{
    if (node == 0)
        return m_rootChildren[byte];

    for (auto child = m_firstChild[node]; child != 0; child = m_nextSibling[child])
        if (m_nodeByte[child] == byte)
            return child;

    return 0;
}

void AhoCorasickMatcher::addKeyword (std::string_view keyword, int index)
{
    if (keyword.empty() || keyword.size() > maxKeywordLength)
        return;

    uint32_t node = 0;

    for (const auto c : keyword)
    {
        const auto byte = (unsigned char)c;

        if (const auto child = findTrieChild (node, byte); child != 0)
        {
            node = child;
            continue;
        }

        const auto child = (uint32_t)m_nodeByte.size();
        m_nodeByte.push_back (byte);
        m_firstChild.push_back (0);
        m_nextSibling.push_back (m_firstChild[node]);
        m_nodeKeyword.push_back (-1);
        m_firstChild[node] = child;

        if (node == 0)
            m_rootChildren[byte] = child;

        node = child;
    }

    if (m_nodeKeyword[node] >= 0)
        return;

    m_nodeKeyword[node] = (int)m_keywords.size();
    m_keywords.emplace_back (std::string (keyword), index);
    m_upToDate = false;
}

void AhoCorasickMatcher::build()
{
    if (m_upToDate)
        return;

    const auto numStates = m_nodeByte.size();

    // Breadth-first order of the trie, each node's children in byte order; the search tables number the
    // states in this order.
    std::vector<uint32_t> order;
    order.reserve (numStates);
    order.push_back (0);
    m_states.assign (numStates, {});

    for (uint32_t head = 0; head < order.size(); ++head)
    {
        const auto first = (uint32_t)order.size();

        for (auto child = m_firstChild[order[head]]; child != 0; child = m_nextSibling[child])
        {
            // Insertion sort: the lists are short.
            order.push_back (child);

            for (auto at = order.size() - 1; at > first && m_nodeByte[order[at - 1]] > m_nodeByte[order[at]]; --at)
                std::swap (order[at - 1], order[at]);
        }

        m_states[head].firstChild = first;
        m_states[head].numChildren = (uint16_t)(order.size() - first);
    }

    m_stateBytes.resize (numStates);

    for (uint32_t i = 0; i < numStates; ++i)
        m_stateBytes[i] = m_nodeByte[order[i]];

    // The root's children by byte, in the new numbers.
    std::array<uint32_t, 256> rootChildren {};

    for (auto child = m_states[0].firstChild; child < m_states[0].firstChild + m_states[0].numChildren; ++child)
        rootChildren[m_stateBytes[child]] = child;

    auto findEdge = [this, &rootChildren] (uint32_t state, unsigned char byte) -> uint32_t
    {
        if (state == 0)
            return rootChildren[byte];

        const auto& s = m_states[state];

        for (auto child = s.firstChild; child < s.firstChild + s.numChildren; ++child)
            if (m_stateBytes[child] == byte)
                return child;

        return 0;
    };

    // The classes of the searched bytes: one for each byte that some keyword holds, folding included, and 0 for
    // the rest. A keyword byte that no folded text byte equals (an upper-case letter) is never followed.
    std::array<bool, 256> inKeywords {};
    for (uint32_t i = 1; i < numStates; ++i)
        inKeywords[m_stateBytes[i]] = true;
    std::array<uint8_t, 256> classOfFolded {};
    std::vector<unsigned char> classByte (1, 0);
    for (int b = 0; b < 256; ++b)
        if (inKeywords[(size_t)b] && m_fold[(size_t)b] == b)
        {
            classOfFolded[(size_t)b] = (uint8_t)classByte.size();
            classByte.push_back ((unsigned char)b);
        }
    for (int b = 0; b < 256; ++b)
        m_byteClass[(size_t)b] = classOfFolded[m_fold[(size_t)b]];
    m_numClasses = (int)classByte.size();

    // The shallow states: a prefix of the breadth-first order.
    std::vector<uint16_t> depth (numStates, 0);
    m_numShallow = 1;
    for (uint32_t i = 0; i < numStates; ++i)
    {
        for (auto child = m_states[i].firstChild; child < m_states[i].firstChild + m_states[i].numChildren; ++child)
            depth[child] = (uint16_t)(depth[i] + 1);
        if (depth[i] <= shallowDepth)
            m_numShallow = i + 1;
    }

    // Failure links and outputs in breadth-first order: a state's failure state is shallower, so it is
    // complete first.
    m_outputs.clear();

    for (uint32_t i = 0; i < numStates; ++i)
    {
        auto& state = m_states[i];

        for (auto child = state.firstChild; child < state.firstChild + state.numChildren; ++child)
        {
            if (i == 0)
                continue;

            auto f = state.fail;
            uint32_t target = 0;

            for (;;)
            {
                target = findEdge (f, m_stateBytes[child]);

                if (target != 0 || f == 0)
                    break;

                f = m_states[f].fail;
            }

            m_states[child].fail = target;
        }

        if (i == 0)
            continue;

        // The keywords that end here: the state's own and those of its failure state, in byte order.
        const auto& inherited = m_states[state.fail];
        const auto own = m_nodeKeyword[order[i]];

        if (own < 0)
        {
            state.firstOutput = inherited.firstOutput;
            state.numOutputs = inherited.numOutputs;
            continue;
        }

        const auto start = (uint32_t)m_outputs.size();
        bool ownPlaced = false;

        for (auto k = inherited.firstOutput; k < inherited.firstOutput + inherited.numOutputs; ++k)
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

        state.firstOutput = start;
        state.numOutputs = (uint16_t)(m_outputs.size() - start);
    }

    // The shallow states' rows, in breadth-first order: a failure state is shallower, so its row is complete first.
    const auto numClasses = (size_t)m_numClasses;
    m_shallowNext.assign ((size_t)m_numShallow * numClasses, 0);
    for (uint32_t i = 0; i < m_numShallow; ++i)
        for (size_t c = 1; c < numClasses; ++c)
        {
            const auto edge = findEdge (i, classByte[c]);
            m_shallowNext[i * numClasses + c] = edge != 0 || i == 0 ? edge : m_shallowNext[m_states[i].fail * numClasses + c];
        }

    // The runs hold positions in m_keywords; hand back the caller's indices instead.
    for (auto& k : m_outputs)
        k = m_keywords[(size_t)k].second;

    m_upToDate = true;
}
