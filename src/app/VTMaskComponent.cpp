#include "app/VTMaskComponent.h"

VTMaskComponent::VTMaskComponent() : juce::Component ("MaskComponent")
{
    juce::Component::setVisible (false);
}

VTMaskComponent::~VTMaskComponent() = default;

void VTMaskComponent::setEnabled (bool enabled)
{
    if (enabled != isVisible())
    {
        juce::Component::setVisible (enabled);

        // From the last registered to the first; a listener may remove itself (or others) while it is told,
        // so the index is clamped to the list as it is before each step.
        juce::Component::SafePointer<VTMaskComponent> self (this);
        for (int i = m_listeners.size(); --i >= 0;)
        {
            i = juce::jmin (i, m_listeners.size() - 1);
            if (i < 0)
                break;
            m_listeners.getUnchecked (i)->topMaskChanged (isVisible());
            if (self == nullptr)
                return;
        }

        if (!enabled)
            m_listeners.clear();
    }
    repaint();
}

void VTMaskComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTMaskComponent::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

void VTMaskComponent::mouseDown (const juce::MouseEvent&)
{
    setEnabled (false);
}

void VTMaskComponent::paint (juce::Graphics& g)
{
    g.fillAll (m_maskColour);
}
