// The framework's window system (and its count of a window's unacknowledged blits) is only visible with the X
// headers asked for before its module header is read, which would clash with the views' headers: kept apart here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "PeerFrames.h"

namespace bench
{
int unacknowledgedBlits (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return 0;

    const auto window = (::Window) (juce::pointer_sized_uint)peer.getNativeHandle();
    windowSystem->processPendingPaintsForWindow (window);
    return windowSystem->getNumPaintsPendingForWindow (window);
}

bool waitForAcknowledgedBlits (juce::ComponentPeer& peer, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (unacknowledgedBlits (peer) > 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}
} // namespace bench
