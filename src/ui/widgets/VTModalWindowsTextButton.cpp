#include "ui/widgets/VTModalWindowsTextButton.h"

#include "app/VTAppColours.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const juce::Colour DEFAULT_TEXT_COLOUR { 0xFFFFFFFF };
const juce::Colour DEFAULT_BUTTON_COLOUR = VTAppColours::DefaultHighlightColour;
} // namespace

class VTModalWindowsTextButton::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isMouseOverButton,
                               bool isButtonDown) override
    {
        auto colour = button.findColour (juce::TextButton::buttonColourId);
        if (isButtonDown)
            colour = colour.darker (0.4f);
        else if (isMouseOverButton || ! button.isEnabled())
            colour = colour.brighter (0.4f);

        g.setColour (colour);
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), m_cornerSize);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool) override
    {
        auto colour = button.findColour (juce::TextButton::textColourOffId);
        if (! button.isEnabled())
            colour = colour.darker (0.4f);

        auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (m_fontHeight);
        font.setUnderline (isMouseOverButton);
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
    }

    float m_cornerSize = 22.0f;
    float m_fontHeight = 16.5f;
};

VTModalWindowsTextButton::VTModalWindowsTextButton (const juce::String& componentName, const juce::String& buttonText)
    : juce::TextButton (componentName), m_lookAndFeel (std::make_unique<LookAndFeel>())
{
    setButtonText (buttonText);
    setColour (textColourOffId, DEFAULT_TEXT_COLOUR);
    setColour (buttonColourId, DEFAULT_BUTTON_COLOUR);
    setLookAndFeel (m_lookAndFeel.get());
}

VTModalWindowsTextButton::~VTModalWindowsTextButton()
{
    setLookAndFeel (nullptr);
}

void VTModalWindowsTextButton::setCornerSize (float cornerSize)
{
    m_lookAndFeel->m_cornerSize = cornerSize;
    repaint();
}
