/*
 * Draws labels and tells whether that drawing would lose part of the text. Both jobs take the font
 * and border from the look-and-feel, derive the line count from the height of the text area and
 * pass the text through VTStringUtils::oneLine when only one line fits. cutsText repeats
 * drawLabel's layout into a glyph arrangement and compares characters, so a change to the area,
 * line count, text or scale in one must be made in the other.
 */
#include "ui/lookandfeel/OneLineLabels.h"

#include "core/VTStringUtils.h"

namespace OneLineLabels
{
namespace
{
/** The characters of the text that are not blanks, in order. */
juce::String inkOf (const juce::String& text)
{
    juce::String ink;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!juce::CharacterFunctions::isWhitespace (c))
            ink += c;
    }
    return ink;
}
} // namespace

bool cutsText (juce::LookAndFeel& lookAndFeel, juce::Label& label)
{
    const auto font = lookAndFeel.getLabelFont (label);
    const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // Only whole lines count: an area 30 high with a font 14 high gives 2, and one 10 high gives
    // 0, raised to 1 so that the text is still laid out.
    const auto lines = juce::jmax (1, (int)((float)area.getHeight() / font.getHeight()));
    const auto& full = label.getText();
    const auto text = lines == 1 ? VTStringUtils::oneLine (full) : full;
    const auto wanted = inkOf (text);
    // A blank text has nothing to lose, so this comes before the test for an empty area, where any
    // visible character counts as cut.
    if (wanted.isEmpty())
        return false;
    if (area.isEmpty())
        return true;

    // Laid out exactly as drawLabel lays it out: the text is whole when every one of its characters is placed
    // and nothing else (a cut line loses its end and gains dots).
    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (font, text, (float)area.getX(), (float)area.getY(), (float)area.getWidth(),
                               (float)area.getHeight(), label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    juce::String placed;
    // Blanks are left out on both sides of the comparison because line breaking can drop them
    // without losing visible text.
    for (const auto& glyph : arrangement)
        if (!glyph.isWhitespace())
            placed += glyph.getCharacter();
    return placed != wanted;
}

void drawLabel (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Label& label, juce::Colour textColour, float alpha)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // The text is skipped during editing because the label's editor shows it instead.
    if (!label.isBeingEdited())
    {
        const auto font = lookAndFeel.getLabelFont (label);
        g.setColour (textColour.withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        const auto lines = juce::jmax (1, (int)((float)area.getHeight() / font.getHeight()));
        const auto& text = label.getText();
        g.drawFittedText (lines == 1 ? VTStringUtils::oneLine (text) : text, area, label.getJustificationType(), lines,
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

void drawLabel (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Label& label)
{
    drawLabel (lookAndFeel, g, label, label.findColour (juce::Label::textColourId), label.isEnabled() ? 1.0f : 0.5f);
}
} // namespace OneLineLabels
