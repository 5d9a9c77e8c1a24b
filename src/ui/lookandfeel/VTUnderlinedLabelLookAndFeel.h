#pragma once

#include "ui/lookandfeel/OneLineLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of a title that reads as a link: the label's own font, underlined while the mouse is over the
    label itself or dragging on it (its children do not count); drawn as OneLineLabels says. Used by pack tiles and
    the home page. */
class VTUnderlinedLabelLookAndFeel : public OneLineLabels::With<juce::LookAndFeel_V3>
{
public:
    VTUnderlinedLabelLookAndFeel() = default;
    ~VTUnderlinedLabelLookAndFeel() override = default;

    juce::Font getLabelFont (juce::Label& label) override;
};
