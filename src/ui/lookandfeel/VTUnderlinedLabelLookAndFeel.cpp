/*
 * Underlines a copy of the font, leaving the label's own unchanged.
 */
#include "ui/lookandfeel/VTUnderlinedLabelLookAndFeel.h"

juce::Font VTUnderlinedLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    auto font = label.getFont();
    font.setUnderline (label.isMouseOverOrDragging (false));
    return font;
}
