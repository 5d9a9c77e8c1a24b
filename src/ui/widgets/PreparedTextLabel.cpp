/*
 * Draws from a kept glyph arrangement instead of laying text out at each paint. Both painting
 * paths pass through prepare, which compares the label's present state with the copies taken at
 * the last layout.
 */
#include "ui/widgets/PreparedTextLabel.h"

#include "core/VTStringUtils.h"

void PreparedTextLabel::setOneLine (bool oneLine)
{
    if (oneLine == m_oneLine)
        return;
    m_oneLine = oneLine;
    // prepare does not compare m_oneLine, so the kept area is spoilt to force a new layout.
    m_area = { 0, 0, -1, -1 }; // lay out again
    repaint();
}

void PreparedTextLabel::prepare()
{
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const auto font = getFont();
    const auto& text = getText();
    if (area == m_area && text == m_text && font == m_font && getJustificationType() == m_justification
        && getMinimumHorizontalScale() == m_minimumScale)
        return;

    m_area = area;
    m_text = text;
    m_font = font;
    m_justification = getJustificationType();
    m_minimumScale = getMinimumHorizontalScale();
    m_glyphs.clear();
    ++m_layouts;

    // A height of 50 with a font 15 high gives 3 lines (3.33 cut down); less than one line still
    // gives 1.
    const auto lines = m_oneLine ? 1 : juce::jmax (1, (int)((float)area.getHeight() / font.getHeight()));
    const auto shown = lines == 1 ? VTStringUtils::oneLine (text) : text;
    if (shown.isNotEmpty() && !area.isEmpty())
        m_glyphs.addFittedText (font, shown, (float)area.getX(), (float)area.getY(), (float)area.getWidth(),
                                (float)area.getHeight(), m_justification, lines, m_minimumScale);
}

void PreparedTextLabel::drawTextAt (juce::Graphics& g, juce::Colour colour, juce::Point<int> offset)
{
    prepare();
    if (m_glyphs.getNumGlyphs() == 0 || !g.clipRegionIntersects (m_area + offset))
        return;
    g.setColour (colour);
    // The glyphs are kept in the label's own coordinates, so moving them needs no new layout.
    m_glyphs.draw (g, juce::AffineTransform::translation ((float)offset.x, (float)offset.y));
}

void PreparedTextLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
    {
        juce::Label::paint (g);
        return;
    }
    drawTextAt (g, findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f), {});
}
