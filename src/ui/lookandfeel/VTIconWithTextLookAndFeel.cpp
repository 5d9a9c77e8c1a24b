/*
 * Draws buttons made of an icon-font glyph and a text in several arrangements, and measures how
 * wide such a button must be. The two paint overrides reduce the button's state to one "on" flag
 * and pass it to drawButton, which paints the background first and then the glyph and text. The
 * measuring methods use the same m_font, margins and glyph size as the drawing, so a change to
 * either side must be matched in the other. m_font is shared state: fitting and underlining alter
 * it, and later measuring and painting see the result.
 */
#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
// The enum's value is itself the character code of the glyph in the icon font.
juce::String glyphText (VTIcomoonIcons::ICON icon)
{
    return juce::String::charToString ((juce::juce_wchar) icon);
}
} // namespace

// The font is this object's own copy, so later changes to its height or underline do not reach the
// fonts kept in VTFonts.
VTIconWithTextLookAndFeel::VTIconWithTextLookAndFeel (VTIcomoonIcons::ICON icon, float iconHeight,
                                                      TEXT_POSITION textPosition)
    : m_icon (icon),
      m_iconHeight (iconHeight),
      m_textPosition (textPosition),
      m_font (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f))
{
}

VTIconWithTextLookAndFeel::~VTIconWithTextLookAndFeel() = default;

// A text button counts as on only while pressed, or hovered if m_hoverCountsAsOn is set; its
// toggle state does not enter here, though drawButton still reads it to choose the glyph.
void VTIconWithTextLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton,
                                                bool isButtonDown)
{
    drawButton (g, button, isButtonDown || (isMouseOverButton && m_hoverCountsAsOn));
}

// Unlike a text button, a toggled button stays on after the mouse has left it.
void VTIconWithTextLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton,
                                                  bool isButtonDown)
{
    drawButton (g, button, isButtonDown || (isMouseOverButton && m_hoverCountsAsOn) || button.getToggleState());
}

// Gives the shift of the content's left edge and the amount taken off its width when a background
// with rounded corners may be drawn. A corner size of 8 gives t = 1.5 and so { -3, 6 }; a corner
// size of 1 gives t = 0.5 and { -1, 2 }. The result does not depend on hover, so the text does not
// jump when a hover background appears.
std::pair<int, int> VTIconWithTextLookAndFeel::cornerAdjustment() const
{
    if (! (m_drawBackground || m_drawBackgroundOnHover) || m_cornerSize <= 0.0f)
        return { 0, 0 };

    const auto t = juce::jmin (1.5f, m_cornerSize / 2.0f);
    return { -(int) (2.0f * t), (int) (4.0f * t) };
}

float VTIconWithTextLookAndFeel::getGlyphInkWidth() const
{
    // A glyph that is not drawn takes no room, so the width then depends on the text, margins and
    // gaps alone.
    if (m_icon == 0 || ! m_showIcon)
        return 0.0f;

    const auto font = VTIcomoonIcons::getFont().withHeight (m_iconHeight);
    const auto glyph = glyphText (m_icon);
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, glyph, 0.0f, 0.0f);
    // Takes the larger of the font's measured width and the right edge of the placed glyph, so
    // that neither measure leaves the glyph short of room.
    return juce::jmax (font.getStringWidthFloat (glyph), arrangement.getBoundingBox (0, -1, false).getRight());
}

// Adds both margins, the corner allowance and the content rounded up. With a margin of 8, a corner
// size of 8, a glyph 16 wide, a gap of 4 and a text 50.2 wide this is 16 + 6 + 71 = 93. The shift
// dx moves the content without widening it, so it is left out.
int VTIconWithTextLookAndFeel::getWidthHolding (const juce::String& text, int gap) const
{
    const auto [dx, dw] = cornerAdjustment();
    juce::ignoreUnused (dx);
    return 2 * m_margin + dw + (int) std::ceil (getGlyphInkWidth() + (float) gap + m_font.getStringWidthFloat (text));
}

int VTIconWithTextLookAndFeel::getWidthFitting (const juce::StringArray& texts) const
{
    // Rounded up, because a width cut down to whole pixels could be just too small for the text.
    return (int) std::ceil (widthNeeded (texts));
}

float VTIconWithTextLookAndFeel::widthNeeded (const juce::StringArray& texts) const
{
    float widest = 0.0f;
    for (const auto& text : texts)
        widest = juce::jmax (widest, m_font.getStringWidthFloat (text));

    // Here the text starts at the fixed m_textX, so the leading glyph's own width does not matter.
    // With m_textX 24, a text 60.5 wide, a trailing gap of 4 and a trailing glyph height of 10 the
    // result is 98.5; the height stands for the trailing glyph's width.
    if (m_textPosition == TEXT_AFTER_ICON)
        return (float) m_textX + widest + (float) m_trailingIconGap + m_trailingIconHeight;

    // The 4 pixels are the smallest gap between glyph and text, the same gap that
    // getWidthOnTwoLines insists on.
    return (float) (2 * m_margin) + getGlyphInkWidth() + 4.0f + widest;
}

int VTIconWithTextLookAndFeel::getWidthOnTwoLines (const juce::String& text, int height) const
{
    const auto trimmed = text.trim();
    // Zero means that two lines are not possible: the text is not beside the glyph, has no space
    // to break at, or the height is too small. A font 12 high needs a height of at least 24.
    if ((m_textPosition != TEXT_LEFT && m_textPosition != TEXT_RIGHT) || ! trimmed.containsChar (' ')
        || (float) height < 2.0f * m_font.getHeight())
        return 0;

    const auto [dx, dw] = cornerAdjustment();
    const auto glyph = getGlyphInkWidth();
    const auto oneLine = getWidthFitting ({ trimmed });
    const auto textLeft = m_textPosition == TEXT_LEFT;

    // Laid out as drawText lays it out, from the narrowest width its longest word allows up to the width of one line:
    // the first width at which every character shows, the lines break only between words and the text keeps its gap
    // from the glyph.
    float longestWord = 0.0f;
    for (const auto& word : juce::StringArray::fromTokens (trimmed, " ", {}))
        longestWord = juce::jmax (longestWord, m_font.getStringWidthFloat (word));
    // With a margin of 4, no corner allowance, a glyph 14.3 wide and a longest word of 40.5, the
    // search starts at 8 + 54 = 62. It stops short of the one-line width, so a result above zero
    // always saves room.
    for (auto width = 2 * m_margin + dw + (int) std::floor (glyph + longestWord); width < oneLine; ++width)
    {
        // The same text area as in drawText; if the two differed, a width accepted here could
        // still be drawn cut or broken elsewhere.
        const auto areaX = (float) (m_margin + dx), areaWidth = (float) (width - 2 * m_margin - dw);
        juce::GlyphArrangement arrangement;
        arrangement.addFittedText (m_font, trimmed, areaX, 0.0f, areaWidth, (float) height,
                                   textLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2, 1.0f);

        // The glyphs follow the text's characters, the spaces where a line breaks left out: a new line must start
        // after a space.
        juce::String shown;
        auto lines = 1;
        auto wordBroken = false;
        auto inkLeft = areaX + areaWidth, inkRight = areaX;
        auto character = trimmed.getCharPointer();
        for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        {
            const auto& g = arrangement.getGlyph (i);
            auto afterSpace = false;
            // Skips the characters of the text that have no glyph in the arrangement and notes
            // whether a blank was among them. When "Add to pack" breaks before "pack", the space
            // is skipped and afterSpace becomes true.
            while (! character.isEmpty() && *character != g.getCharacter())
                afterSpace = afterSpace || juce::CharacterFunctions::isWhitespace (*character++);
            if (! character.isEmpty())
                ++character;
            // A change of baseline marks the start of a new line; without a blank skipped just
            // before it, the break fell inside a word.
            if (i > 0 && g.getBaselineY() != arrangement.getGlyph (i - 1).getBaselineY())
            {
                ++lines;
                wordBroken = wordBroken || ! afterSpace;
            }
            // Blanks count neither as shown characters nor as ink, so a space at a line's edge
            // cannot make the text seem to touch the glyph.
            if (! g.isWhitespace())
            {
                shown << juce::String::charToString (g.getCharacter());
                inkLeft = juce::jmin (inkLeft, g.getLeft());
                inkRight = juce::jmax (inkRight, g.getRight());
            }
        }

        // The glyph sits at the end opposite the text. In an area from 0 to 80 with a glyph 14
        // wide, text at the left may reach 62, and text at the right may start no earlier than 18.
        const auto clear = textLeft ? inkRight + 4.0f + glyph <= areaX + areaWidth : inkLeft >= areaX + glyph + 4.0f;
        // Comparing the characters rejects a layout that dropped some or replaced the end with
        // dots, even if it has two lines and clears the glyph.
        if (lines == 2 && ! wordBroken && clear && shown == trimmed.removeCharacters (" "))
            return width;
    }
    // No width below that of one line worked; layOutButtonRow's measuring takes zero as a sign to
    // use the one-line width.
    return 0;
}

// Lowers m_font for good in half-point steps and never raises it again, so a caller with more room
// must restore the height first. The size is tested before each step: from 12.25 with a smallest
// size of 12 it can end at 11.75. Texts still too wide at that point are left so.
void VTIconWithTextLookAndFeel::fitFontToWidth (const juce::StringArray& texts, int width, float smallest)
{
    while (widthNeeded (texts) > (float) width && m_font.getHeight() > smallest)
        m_font = m_font.withHeight (m_font.getHeight() - 0.5f);
}

void VTIconWithTextLookAndFeel::drawButton (juce::Graphics& g, juce::Button& button, bool on)
{
    using TB = juce::TextButton;

    // The background goes first because the glyph and text are painted over it. A permanent
    // background takes precedence over the hover one, which appears only while the button is on.
    if (m_drawBackground)
    {
        juce::Colour colour;
        if (! m_backgroundFollowsState)
            colour = button.findColour (TB::buttonColourId);
        else if (m_backgroundIsOutline)
            colour = button.findColour (on ? TB::textColourOnId : TB::textColourOffId);
        else
            colour = button.findColour (on ? TB::buttonOnColourId : TB::buttonColourId);

        drawBackground (g, button, on, colour);
    }
    else if (m_drawBackgroundOnHover && on)
    {
        drawBackground (g, button, true, button.findColour (TB::buttonColourId));
    }

    const auto enabled = button.isEnabled();
    // A disabled button uses the off colour even when it is on, with its alpha replaced by
    // m_disabledAlpha.
    auto foreground = button.findColour (on && enabled ? TB::textColourOnId : TB::textColourOffId);
    if (! enabled)
        foreground = foreground.withAlpha (m_disabledAlpha);
    g.setColour (foreground);

    const auto toggled = button.getToggleState();
    // The glyph follows the toggle state, not the on flag, so hovering or pressing does not swap
    // it. A toggled glyph of 0 means that the normal one is kept.
    const auto icon = toggled && m_toggledIcon != 0 ? m_toggledIcon : m_icon;
    const auto trailingIcon = toggled && m_toggledTrailingIcon != 0 ? m_toggledTrailingIcon : m_trailingIcon;
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    switch (m_textPosition)
    {
        case TEXT_LEFT:
            drawText (g, button, on, juce::Justification::centredLeft);
            drawIcon (g, icon, width, height, juce::Justification::centredRight);
            break;

        case TEXT_RIGHT:
            drawIcon (g, icon, width, height, juce::Justification::centredLeft);
            drawText (g, button, on, juce::Justification::centredRight);
            break;

        case TEXT_BELOW:
            // Glyph and text share the button's full height and are kept apart only by their top
            // and bottom justification, so the height must have room for both.
            drawIcon (g, icon, width, height, juce::Justification::centredTop);
            drawText (g, button, on, juce::Justification::centredBottom);
            break;

        case TEXT_AFTER_ICON:
        {
            if (m_icon != 0)
            {
                const auto glyph = glyphText (m_icon);
                const auto iconFont = VTIcomoonIcons::getFont().withHeight (m_iconHeight);
                g.setFont (iconFont);
                // The box is 1.6 times the glyph's measured width, which leaves slack so that
                // drawText does not shorten the glyph to dots.
                g.drawText (glyph, 0, 0, (int) (iconFont.getStringWidthFloat (glyph) * 1.6f), height,
                            juce::Justification::left, true);
            }

            const auto text = button.getButtonText();
            g.setFont (m_font);
            // Limits the text to the room right of m_textX. In a button 100 wide with m_textX 24,
            // a text 90 wide gets 76; with a gap of 4 the trailing glyph would then start at 104
            // and is left out.
            const auto textWidth = juce::jmin ((int) m_font.getStringWidthFloat (text), width - m_textX);
            g.drawText (text, m_textX, 0, textWidth, height, juce::Justification::left, true);

            // A trailing glyph that would start past the button's end is not drawn.
            if (const auto x = m_textX + textWidth + m_trailingIconGap; trailingIcon != 0 && x < width)
            {
                g.setFont (VTIcomoonIcons::getFont().withHeight (m_trailingIconHeight));
                g.drawText (glyphText (trailingIcon), x, m_iconYOffset, width - x, height, juce::Justification::left, true);
            }
            break;
        }

        case TEXT_ONLY:
            // Set both ways on each paint, because m_font keeps the underline from the previous
            // one.
            if (m_underlineWhenOn)
                m_font.setUnderline (on);
            g.setFont (m_font);
            // Text alone is centred between the margins without the corner adjustment, on up to
            // two lines and without being squeezed, as the scale of 1 forbids it.
            g.drawFittedText (button.getButtonText(), m_margin, 0, width - 2 * m_margin, height, juce::Justification::centred,
                              2, 1.0f);
            break;

        case ICON_ONLY:
            drawIcon (g, icon, width, height, juce::Justification::centred);
            break;

        default:
            break;
    }
}

void VTIconWithTextLookAndFeel::drawText (juce::Graphics& g, const juce::Button& button, bool on,
                                          juce::Justification justification)
{
    const auto [dx, dw] = cornerAdjustment();
    if (m_underlineWhenOn)
        m_font.setUnderline (on);

    g.setFont (m_font);
    // getWidthOnTwoLines reproduces this call's area, two-line limit and scale of 1, so these
    // arguments must change together with it.
    g.drawFittedText (button.getButtonText(), m_margin + dx, 0, button.getWidth() - 2 * m_margin - dw, button.getHeight(),
                      justification, 2, 1.0f);
}

void VTIconWithTextLookAndFeel::drawIcon (juce::Graphics& g, VTIcomoonIcons::ICON icon, int width, int height,
                                          juce::Justification::Flags justification)
{
    if (icon == 0 || ! m_showIcon)
        return;

    const auto [dx, dw] = cornerAdjustment();
    g.setFont (VTIcomoonIcons::getFont().withHeight (m_iconHeight));
    // Uses the same horizontal area as drawText, so glyph and text keep to the same edges;
    // m_iconYOffset moves the glyph alone.
    g.drawFittedText (glyphText (icon), m_margin + dx, m_iconYOffset, width - 2 * m_margin - dw, height, justification, 1,
                      1.0f);
}

void VTIconWithTextLookAndFeel::drawBackground (juce::Graphics& g, juce::Button& button, bool on, const juce::Colour& colour)
{
    // withAlpha replaces the colour's own alpha instead of multiplying it, so a translucent colour
    // can become more opaque when disabled.
    const auto fill = button.isEnabled() ? colour : colour.withAlpha (m_disabledAlpha);
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    g.setColour (fill);

    // The ellipse comes before the other shapes, so the corner size and outline settings have no
    // effect on it.
    if (m_backgroundIsEllipse)
    {
        g.fillEllipse (0.0f, 0.0f, w, h);
        return;
    }

    if (m_cornerSize > 0.0f)
    {
        const auto t = juce::jmin (1.5f, m_cornerSize / 2.0f);
        // The inset keeps the outline's stroke inside the button: at 40 by 20 with a corner size
        // of 8 the rectangle is 37 by 17 at (1.5, 1.5). The lower limit of 0 prevents negative
        // sizes on tiny buttons.
        const juce::Rectangle<float> r (t, t, juce::jmax (0.0f, w - 2.0f * t), juce::jmax (0.0f, h - 2.0f * t));

        if (m_backgroundIsOutline)
        {
            g.drawRoundedRectangle (r, m_cornerSize, 1.0f);
            if (on)
            {
                // The on state tints the inside of the outline at 26 of 255, about 10%, so the
                // text stays readable over it.
                g.setColour (fill.withAlpha ((juce::uint8) 0x1A));
                g.fillRoundedRectangle (r, m_cornerSize);
            }
        }
        else
        {
            g.fillRoundedRectangle (r, m_cornerSize);
        }
        return;
    }

    if (m_backgroundIsOutline)
    {
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.5f);
        // Square outlines get a fainter tint, 13 of 255 or about 5%, which covers the stroke as
        // well.
        if (on)
            g.fillAll (fill.withAlpha ((juce::uint8) 0x0D));
    }
    else
    {
        g.fillAll (fill);
    }
}
