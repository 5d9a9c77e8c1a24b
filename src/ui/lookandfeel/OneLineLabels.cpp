#include "ui/lookandfeel/OneLineLabels.h"

#include "core/VTStringUtils.h"

namespace OneLineLabels
{
void drawLabel (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Label& label, juce::Colour textColour, float alpha)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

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
