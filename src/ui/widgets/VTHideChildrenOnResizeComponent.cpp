/*
 * Hides the registered children when a resize arrives and restarts a single timer on each one, so
 * they come back only after resizing has paused.
 */
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

namespace
{
// Shared by every instance; true means hiding is suspended, so resized() leaves the children
// visible.
bool IS_ENABLED = false;
} // namespace

VTHideChildrenOnResizeComponent::~VTHideChildrenOnResizeComponent()
{
    stopTimer();
}

void VTHideChildrenOnResizeComponent::addChildToHideOnResize (juce::Component* child)
{
    if (child == nullptr || getIndexOfChildComponent (child) < 0)
        return;

    m_children.push_back ({ child, false });
}

void VTHideChildrenOnResizeComponent::resized()
{
    if (! IS_ENABLED)
    {
        for (auto& entry : m_children)
        {
            // A child the owner hid itself stays the owner's business.
            if (auto* c = entry.child.getComponent(); c != nullptr && c->isVisible())
            {
                c->setVisible (false);
                // Marks only what was hidden here, so timerCallback() leaves alone a child its
                // owner had hidden.
                entry.hiddenByUs = true;
            }
        }
    }

    startTimer (showAfterMs);
}

void VTHideChildrenOnResizeComponent::timerCallback()
{
    // A JUCE timer repeats until stopped, so this makes it fire once per pause.
    stopTimer();

    for (auto& entry : m_children)
    {
        if (entry.hiddenByUs)
        {
            entry.hiddenByUs = false;
            if (auto* c = entry.child.getComponent())
                c->setVisible (true);
        }
    }

    if (m_onChildrenShown)
        m_onChildrenShown();
}

void VTHideChildrenOnResizeComponent::setHidingSuspended (bool suspended)
{
    IS_ENABLED = suspended;
}

bool VTHideChildrenOnResizeComponent::isHidingSuspended()
{
    return IS_ENABLED;
}
