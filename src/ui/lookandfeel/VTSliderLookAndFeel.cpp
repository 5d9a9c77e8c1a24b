/*
 * Paints horizontal and vertical sliders in two layers: a bar filled up to the current value, then
 * a round knob while the pointer is engaged. drawLinearSlider filters the style and calls the two
 * layer methods in that order, so the knob lies on top. Both take their sizes from
 * getSliderThumbRadius, which keeps bar and knob in proportion. The bar's colours come from the
 * slider, the knob's from the application's colour theme.
 */
#include "ui/lookandfeel/VTSliderLookAndFeel.h"

#include "app/VTUIModel.h"

namespace
{
// Outlines are stroked in transparent black: they leave no mark.
const juce::Colour COLOUR_BORDER { 0x00000000 };

// Bar, two-value and three-value styles don't count as linear here, although the toolkit names
// them so.
bool isLinear (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical;
}

/** The pointer is over the slider itself (not its children), or a mouse button is down on it. */
bool isPointerEngaged (const juce::Slider& slider)
{
    return slider.isMouseOver (false) || slider.isMouseButtonDown (false);
}
} // namespace

VTSliderLookAndFeel::~VTSliderLookAndFeel() = default;

void VTSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    if (! isLinear (style))
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void VTSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                      float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The bar's thickness, with half of it as corner radius: a thumb radius of 9 gives a bar 4
    // thick.
    const auto r = (float) (getSliderThumbRadius (slider) - 5);
    // The proportion follows the slider's skew, so the fill agrees with the knob's position on a
    // non-linear scale.
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    juce::Path bar, value;

    if (slider.isHorizontal())
    {
        // Reaches half a thickness past both ends of the travel, so the bar still shows behind a
        // knob at its limit.
        const juce::Rectangle<float> whole ((float) x - r / 2.0f, (float) y + (float) height / 2.0f - r / 2.0f,
                                            (float) width + r, r);
        bar.addRoundedRectangle (whole, r / 2.0f);
        // At a width of 100, a thickness of 4 and a proportion of 0.25, the whole is 104 wide and
        // the filled part 26.
        value.addRoundedRectangle (whole.withWidth (juce::jmin (whole.getWidth(), p * whole.getWidth())), r / 2.0f);
    }
    else
    {
        const juce::Rectangle<float> whole ((float) x + (float) width / 2.0f - r / 2.0f, (float) y - r / 2.0f, r,
                                            (float) height + r);
        bar.addRectangle (whole);
        const auto valueHeight = juce::jmin (whole.getHeight(), p * whole.getHeight());
        // Moving the top while the bottom stays put makes the value grow upwards.
        value.addRectangle (whole.withTop (whole.getBottom() - valueHeight));
    }

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillPath (bar);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillPath (value);

    g.setColour (COLOUR_BORDER);
    g.strokePath (value, juce::PathStrokeType (1.0f));
    g.strokePath (bar, juce::PathStrokeType (1.0f));
}

void VTSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                 float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Tests the style again because this method can also be called without drawLinearSlider. The
    // knob appears on hover only if the slider repaints when the pointer enters and leaves.
    if (! isLinear (style) || ! isPointerEngaged (slider))
        return;

    const auto outlineThickness = slider.isEnabled() ? 0.8f : 0.3f;
    const auto k = (float) (getSliderThumbRadius (slider) - 2);
    const auto horizontal = style == juce::Slider::LinearHorizontal;
    // sliderPos is a coordinate along the direction of travel; on the other axis the knob is
    // centred.
    const auto centreX = horizontal ? sliderPos : (float) x + (float) width / 2.0f;
    const auto centreY = horizontal ? (float) y + (float) height / 2.0f : sliderPos;
    drawRoundThumb (g, centreX - k, centreY - k, 2.0f * k, outlineThickness);
}

void VTSliderLookAndFeel::drawRoundThumb (juce::Graphics& g, float x, float y, float diameter, float outlineThickness)
{
    const auto t = outlineThickness;
    juce::Path knob;
    // Inset by half the outline so that a stroke of that thickness stays within the given square:
    // a diameter of 14 and a thickness of 0.8 make an ellipse 13.2 across.
    knob.addEllipse (x + t / 2.0f, y + t / 2.0f, diameter - t, diameter - t);

    // Drawn before the fill, which then covers the part of the shadow under the knob.
    juce::DropShadow (juce::Colours::black, 3, { 1, 1 }).drawForPath (g, knob);

    // Read at each paint, so a new theme shows at the next repaint; the model and its theme must
    // exist by then.
    const auto colours = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSliderThumbColours();
    g.setGradientFill (juce::ColourGradient (colours.first, x + t / 2.0f, y + t / 2.0f, colours.second, x + t / 2.0f,
                                             diameter - t, false));
    g.fillPath (knob);

    g.setColour (COLOUR_BORDER);
    g.strokePath (knob, juce::PathStrokeType (t));
}
