/*
 * Draws a text button's caption as a link, with colour and underline chosen from the hover and
 * pressed states and the font from the Graphics context or m_font.
 */
#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"

VTGenericLinkButtonLookAndFeel::VTGenericLinkButtonLookAndFeel (bool alwaysUnderlined) : m_alwaysUnderlined (alwaysUnderlined)
{
}

VTGenericLinkButtonLookAndFeel::~VTGenericLinkButtonLookAndFeel() = default;

void VTGenericLinkButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton,
                                                     bool isButtonDown)
{
    const auto on = isMouseOverButton || isButtonDown;
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));

    // This is a copy, so the underline set on it does not stay in m_font for the next paint.
    auto font = m_useGraphicsFont ? g.getCurrentFont() : m_font;
    font.setUnderline (m_alwaysUnderlined || on);
    g.setFont (font);
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), m_justification, true);
}
