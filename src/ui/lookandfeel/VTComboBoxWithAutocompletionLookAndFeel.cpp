/*
 * Paints a small triangle on the button that carries the marker text as its component ID or name,
 * and leaves other buttons without a background.
 */
#include "ui/lookandfeel/VTComboBoxWithAutocompletionLookAndFeel.h"

#include "app/VTAppColours.h"

const juce::String VTComboBoxWithAutocompletionLookAndFeel::dropDownButtonName ("ComboBox dropdown button");

VTComboBoxWithAutocompletionLookAndFeel::~VTComboBoxWithAutocompletionLookAndFeel() = default;

void VTComboBoxWithAutocompletionLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                                    bool, bool)
{
    // The tag editor's toggle carries the marker as its component ID; older callers name the button with it.
    if (button.getComponentID() != dropDownButtonName && button.getName() != dropDownButtonName)
        return;

    const auto w = (float)button.getWidth();
    const auto h = (float)button.getHeight();
    juce::Path triangle;
    // The corners are fractions of the button's size: at 20 by 10 they are (10, 6), (14, 4) and
    // (6, 4), so the tip points down.
    triangle.addTriangle (0.5f * w, 0.6f * h, 0.7f * w, 0.4f * h, 0.3f * w, 0.4f * h);
    g.setColour (VTAppColours::ComboBoxTriangleColour);
    g.fillPath (triangle);
}
