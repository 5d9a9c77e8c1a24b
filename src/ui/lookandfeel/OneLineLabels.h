#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the application's look-and-feels draw a label: as the framework does (background, text within the label's
    border, outline), except that a label whose text area holds one line shows its text on that one line, each
    control character (a line break, a tab, an escape) drawn as a blank. The framework would break such a text into
    lines centred on the label, the first ones above it, over whatever lies there. */
namespace OneLineLabels
{
/** Draws the label with the given text colour, faded by `alpha`. */
void drawLabel (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Label& label, juce::Colour textColour, float alpha);

/** Draws the label with its own text colour, at half alpha while it is disabled. */
void drawLabel (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Label& label);

/** True when drawLabel would not show the whole of the label's text: a text wider than the text area (at the
    label's minimum horizontal scale) is cut and ends with dots. Views that offer the rest of a text elsewhere
    ask this rather than guess from their own measure. */
bool cutsText (juce::LookAndFeel& lookAndFeel, juce::Label& label);

/** The same for a look-and-feel class: its labels are drawn as above. */
template <typename Base> class With : public Base
{
public:
    using Base::Base;

    void drawLabel (juce::Graphics& g, juce::Label& label) override { OneLineLabels::drawLabel (*this, g, label); }
};
} // namespace OneLineLabels
