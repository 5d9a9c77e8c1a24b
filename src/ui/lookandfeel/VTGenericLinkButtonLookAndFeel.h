#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a text button as a hyperlink: text only, underlined always or while hovered or pressed. */
class VTGenericLinkButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    explicit VTGenericLinkButtonLookAndFeel (bool alwaysUnderlined);
    ~VTGenericLinkButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

    juce::Font m_font;                 ///< used when m_useGraphicsFont is false
    bool m_useGraphicsFont = true;     ///< draw in the font currently set on the Graphics context
    bool m_alwaysUnderlined;
    juce::Justification m_justification = juce::Justification::left;
};
