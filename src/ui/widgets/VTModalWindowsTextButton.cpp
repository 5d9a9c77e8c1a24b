/*
 * Draws a filled button with rounded ends and measures the width its text needs. Painting and
 * measuring share one private look and feel, which holds the font and the corner size, so both use
 * the same font and side inset. The button owns that object and detaches it before it is
 * destroyed.
 */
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
        // Pressed is tested first because the mouse is normally over a pressed button too, and
        // hovering would otherwise win.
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

        auto font = getFont();
        font.setUnderline (isMouseOverButton);
        g.setColour (colour);
        g.setFont (font);
        // Uses the same inset as getWidthHoldingText(), so a button of that width has room for its
        // text.
        const auto inset = sideInset (button.getWidth(), button.getHeight());
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (inset, 0), juce::Justification::centred, 1);
    }

    juce::Font getFont() const { return VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (m_fontHeight); }

    /** How far the text keeps from each end: half the radius of the pill's rounded end, so that a text that fills the
        button stays on its straight part. */
    int sideInset (int width, int height) const
    {
        // Limits the radius to half the shorter side, as the drawn shape does. At a height of 34
        // and ample width it is 17 rather than 22, giving an inset of 9.
        const auto radius = juce::jmin (m_cornerSize, (float)width / 2.0f, (float)height / 2.0f);
        return (int)std::ceil (juce::jmax (0.0f, radius) / 2.0f);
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

int VTModalWindowsTextButton::getWidthHoldingText (int height) const
{
    // The ends' inset depends on the width only while the button is narrower than it is high.
    const auto textWidth = (int)std::ceil (m_lookAndFeel->getFont().getStringWidthFloat (getButtonText()));
    // Passing textWidth + height keeps the width from limiting the radius. For a text of 80 at
    // height 34 the result is 80 + 2 + 18 = 100, which leaves 82 between the insets.
    return textWidth + 2 + 2 * m_lookAndFeel->sideInset (textWidth + height, height);
}

// Also changes what getWidthHoldingText() returns where the height does not already limit the
// radius, so measure again afterwards.
void VTModalWindowsTextButton::setCornerSize (float cornerSize)
{
    m_lookAndFeel->m_cornerSize = cornerSize;
    repaint();
}
