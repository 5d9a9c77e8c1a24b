#include "ui/widgets/VTIconWithTextButton.h"

VTIconWithTextButton::VTIconWithTextButton (const juce::String& componentName, VTIcomoonIcons::ICON icon,
                                            float iconHeight, const juce::String& buttonText,
                                            VTIconWithTextLookAndFeel::TEXT_POSITION textPosition)
    : juce::TextButton (componentName),
      m_lookAndFeel (std::make_unique<VTIconWithTextLookAndFeel> (icon, iconHeight, textPosition))
{
    setButtonText (buttonText);
    setLookAndFeel (m_lookAndFeel.get());
}

VTIconWithTextButton::~VTIconWithTextButton()
{
    // Whatever look-and-feel is set now (an owner may have set another) is let go before ours is deleted.
    setLookAndFeel (nullptr);
}

VTIconWithTextToggleButton::VTIconWithTextToggleButton (const juce::String& componentName, VTIcomoonIcons::ICON icon,
                                                        float iconHeight, const juce::String& buttonText,
                                                        VTIconWithTextLookAndFeel::TEXT_POSITION textPosition)
    : juce::ToggleButton (componentName),
      m_lookAndFeel (std::make_unique<VTIconWithTextLookAndFeel> (icon, iconHeight, textPosition))
{
    setButtonText (buttonText);
    setLookAndFeel (m_lookAndFeel.get());
}

VTIconWithTextToggleButton::~VTIconWithTextToggleButton()
{
    setLookAndFeel (nullptr);
}
