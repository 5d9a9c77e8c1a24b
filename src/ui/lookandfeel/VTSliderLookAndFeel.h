#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Linear sliders as a thin bar whose filled part shows the value, with a round gradient knob shown only
    while the pointer is over the slider or dragging it. Other slider styles draw nothing. */
class VTSliderLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ~VTSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRoundThumb (juce::Graphics&, float x, float y, float diameter, float outlineThickness);
};
