/*
 * Reads the index list backwards while holding the source's lock: with 5 indices, row 0 uses entry
 * 4 and row 4 uses entry 0.
 */
#include "ui/home/CustomReverseProxy.h"

CustomReverseProxy::~CustomReverseProxy() = default;

std::shared_ptr<VTSoundPack> CustomReverseProxy::getDataPointer (int row)
{
    auto source = getSource();
    if (source == nullptr)
        return nullptr;

    const juce::ScopedLock sl (source->getLock());
    const int count = m_indices.size();
    if (!juce::isPositiveAndBelow (row, count))
        return nullptr;
    return source->getDataPointer (m_indices.getUnchecked (count - 1 - row));
}

std::shared_ptr<VTSoundPack>& CustomReverseProxy::getDataPointerRef (int row)
{
    auto source = getSource();
    if (source != nullptr)
    {
        const juce::ScopedLock sl (source->getLock());
        const int count = m_indices.size();
        if (juce::isPositiveAndBelow (row, count))
            return source->getDataPointerRef (m_indices.getUnchecked (count - 1 - row));
    }
    // A caller may have assigned through the reference handed out earlier; without the reset, that
    // pack would reappear for a missing row.
    m_none.reset();
    return m_none;
}
