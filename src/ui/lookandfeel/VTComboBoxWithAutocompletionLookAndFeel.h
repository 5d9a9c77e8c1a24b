#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the drop-down toggle of the tag-chip editor (the button whose component ID or name is "ComboBox dropdown
    button") as a bare grey triangle; other buttons, and every button's text, draw nothing. Owned by its editor
    alone. */
class VTComboBoxWithAutocompletionLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ~VTComboBoxWithAutocompletionLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override { }

    static const juce::String dropDownButtonName;
};
