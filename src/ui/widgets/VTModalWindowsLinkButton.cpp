/*
 * Builds a text button that draws itself through a link-style look and feel of its own, set up
 * once in the constructor.
 */
#include "ui/widgets/VTModalWindowsLinkButton.h"

VTModalWindowsLinkButton::VTModalWindowsLinkButton (const juce::String& componentName, const juce::String& buttonText,
                                                    bool alwaysUnderlined)
    : juce::TextButton (componentName),
      m_lookAndFeel (std::make_unique<VTGenericLinkButtonLookAndFeel> (alwaysUnderlined))
{
    setButtonText (buttonText);
    setColour (textColourOnId, juce::Colours::white);
    setColour (textColourOffId, juce::Colours::white);
    m_lookAndFeel->m_justification = juce::Justification::centredLeft;
    setLookAndFeel (m_lookAndFeel.get());
}

VTModalWindowsLinkButton::~VTModalWindowsLinkButton()
{
    // Members are destroyed before the base button, which must not refer to the look and feel by
    // then.
    setLookAndFeel (nullptr);
}
