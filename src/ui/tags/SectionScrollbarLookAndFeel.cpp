/*
 * Draws a scroll bar as a rounded track with a slimmer rounded thumb on top. drawScrollbar() takes
 * both colours from the bar itself and passes the thumb's through thumbColourFor(), which
 * strengthens it while the mouse is over or pressing.
 */
#include "ui/tags/SectionScrollbarLookAndFeel.h"

namespace VTTagsPanelComponents
{
juce::Colour SectionScrollbarLookAndFeel::thumbColourFor (juce::Colour thumb, bool active)
{
    if (!active)
        return thumb;

    // Doubled as an int and capped before the cast: 100 becomes 200, while 200 gives 400 and is
    // held at 255; a bare cast would wrap it to 144.
    return thumb.withAlpha ((juce::uint8)juce::jmin (255, thumb.getAlpha() * 2));
}

void SectionScrollbarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                                 int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                 bool isMouseOver, bool isMouseDown)
{
    const auto bounds = scrollbar.getLocalBounds().toFloat();
    const auto trackRadius = (isScrollbarVertical ? bounds.getWidth() : bounds.getHeight()) / 2.0f;
    g.setColour (scrollbar.findColour (juce::ScrollBar::trackColourId));
    g.fillRoundedRectangle (bounds, trackRadius);

    if (thumbSize <= 0)
        return;

    // On a vertical bar 8 px wide the inset is 2: a thumb of size 40 starting at 10 is drawn 4 px
    // wide, from 12 to 48.
    const auto inset = 0.25f * (float)(isScrollbarVertical ? width : height);
    const auto thumbArea = isScrollbarVertical
        ? juce::Rectangle<float> ((float)x + inset, (float)thumbStartPosition + inset, (float)width - 2.0f * inset,
                                  (float)thumbSize - 2.0f * inset)
        : juce::Rectangle<float> ((float)thumbStartPosition + inset, (float)y + inset, (float)thumbSize - 2.0f * inset,
                                  (float)height - 2.0f * inset);
    const auto radius = (isScrollbarVertical ? thumbArea.getWidth() : thumbArea.getHeight()) / 2.0f;

    juce::Path thumb;
    thumb.addRoundedRectangle (thumbArea, juce::jmax (0.0f, radius));

    const bool active = isMouseOver || isMouseDown;
    const auto colour = thumbColourFor (scrollbar.findColour (juce::ScrollBar::thumbColourId), active);
    g.setColour (colour);
    g.fillPath (thumb);
    g.setColour (juce::Colours::black);
    g.strokePath (thumb, juce::PathStrokeType (1.0f));
    g.setColour (colour.contrasting (active ? 0.2f : 0.1f));
    g.strokePath (thumb, juce::PathStrokeType (1.0f));
}
} // namespace VTTagsPanelComponents
