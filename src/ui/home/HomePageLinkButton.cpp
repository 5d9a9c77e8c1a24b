/*
 * Gives a text button a look of its own, made before the constructor body configures it and hands
 * it over.
 */
#include "ui/home/HomePageLinkButton.h"

#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"

HomePageLinkButton::HomePageLinkButton (const juce::String& componentName, const juce::String& text)
    : juce::TextButton (componentName), m_lookAndFeel (std::make_unique<VTGenericLinkButtonLookAndFeel> (false))
{
    setButtonText (text);
    m_lookAndFeel->m_justification = juce::Justification::centredLeft;
    setLookAndFeel (m_lookAndFeel.get());
}

HomePageLinkButton::~HomePageLinkButton()
{
    // JUCE does not own the look, so it is detached before destruction.
    setLookAndFeel (nullptr);
}
