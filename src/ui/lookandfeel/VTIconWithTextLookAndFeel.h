#pragma once

#include "core/VTIcomoonIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the glyph-and-text buttons: a glyph of the icon font, a text, or both, in one of six layouts, with an
    optional background. Colours come from the button's standard text-button colour ids; the public settings
    are read at every paint (an owner that changes one on a visible button repaints it). */
class VTIconWithTextLookAndFeel : public juce::LookAndFeel_V3
{
public:
    enum TEXT_POSITION : int
    {
        TEXT_LEFT = 0,       ///< text left-aligned, glyph at the right edge
        TEXT_RIGHT = 1,      ///< glyph at the left edge, text right-aligned
        TEXT_BELOW = 2,      ///< glyph centred at the top, text centred at the bottom
        TEXT_AFTER_ICON = 3, ///< glyph at x 0, text from m_textX, optional trailing glyph after the text
        TEXT_ONLY = 4,       ///< centred text, no glyph
        ICON_ONLY = 5        ///< centred glyph, no text
    };

    VTIconWithTextLookAndFeel (VTIcomoonIcons::ICON icon, float iconHeight, TEXT_POSITION textPosition);
    ~VTIconWithTextLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;

    /** How far the glyph's ink reaches from its left edge, in the icon font at m_iconHeight (at least its
        advance). */
    float getGlyphInkWidth() const;

    /** The least button width in which the glyph, a gap and the text sit side by side without touching, in the
        fonts in use (the glyph and text beside each other: TEXT_LEFT and TEXT_RIGHT). */
    int getWidthHolding (const juce::String& text, int gap) const;

    /** The least button width that holds the widest of the texts whole beside the glyphs, in the fonts in use (the
        measure that fitFontToWidth fits to). */
    int getWidthFitting (const juce::StringArray& texts) const;

    /** The least button width in which the text, broken between its words onto two lines of the button's height,
        shows whole and clear of the glyph as the text is drawn (TEXT_LEFT and TEXT_RIGHT); 0 when it cannot go on
        two lines: a single word, another layout, or a height that holds fewer than two lines of the font. */
    int getWidthOnTwoLines (const juce::String& text, int height) const;

    /** Makes the text's font smaller, in half points and not below `smallest`, until the widest of the texts sits
        beside the glyphs in the width (a nominal width can be too narrow for a text at its full size). */
    void fitFontToWidth (const juce::StringArray& texts, int width, float smallest = 12.0f);

    /** Background, colour, glyphs and text of a button in its on or off look. */
    void drawButton (juce::Graphics&, juce::Button&, bool on);
    void drawBackground (juce::Graphics&, juce::Button&, bool on, const juce::Colour& colour);
    /** The glyph in the icon font at m_iconHeight, fitted into the glyph area with the justification. */
    void drawIcon (juce::Graphics&, VTIcomoonIcons::ICON icon, int width, int height, juce::Justification::Flags justification);

    VTIcomoonIcons::ICON m_icon;
    VTIcomoonIcons::ICON m_toggledIcon = VTIcomoonIcons::NONE;         ///< instead of m_icon while toggled on
    VTIcomoonIcons::ICON m_trailingIcon = VTIcomoonIcons::NONE;        ///< after the text (TEXT_AFTER_ICON)
    VTIcomoonIcons::ICON m_toggledTrailingIcon = VTIcomoonIcons::NONE; ///< trailing glyph while toggled on
    float m_iconHeight;
    float m_trailingIconHeight = 0.0f;
    int m_trailingIconGap = 0;
    TEXT_POSITION m_textPosition;
    juce::Font m_font;
    bool m_drawBackground = false;
    bool m_backgroundIsEllipse = false;
    bool m_backgroundIsOutline = false;
    bool m_backgroundFollowsState = false;
    bool m_drawBackgroundOnHover = false;
    float m_cornerSize = 0.0f;
    int m_textX = 0;
    bool m_showIcon = true;
    bool m_underlineWhenOn = false;
    bool m_hoverCountsAsOn = true;
    int m_margin = 0;
    float m_disabledAlpha = 0.4f;
    int m_iconYOffset = 0;

private:
    float widthNeeded (const juce::StringArray& texts) const;
    /** How far the text and glyph areas widen into a rounded background's inset: x offset and width change. */
    std::pair<int, int> cornerAdjustment() const;
    void drawText (juce::Graphics&, const juce::Button&, bool on, juce::Justification justification);

    JUCE_DECLARE_NON_COPYABLE (VTIconWithTextLookAndFeel)
};
