#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VTTagsPanelComponents
{
/** Thin rounded scroll bars: a rounded track in the bar's track colour and a rounded thumb inset by a quarter
    of the bar's thickness, in the thumb colour (alpha doubled under the mouse), outlined twice. The colours are
    the scroll bar's own colour ids. Delete the scroll bar before this look-and-feel. */
class SectionScrollbarLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    /** The thumb colour drawn: alpha doubled (at most 255) while hovered or pressed. */
    static juce::Colour thumbColourFor (juce::Colour thumb, bool active);
};
} // namespace VTTagsPanelComponents
