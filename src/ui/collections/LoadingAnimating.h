#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The loading spinner: an arc that turns while the component is showing. */
class LoadingAnimating : public juce::Component, private juce::Timer
{
public:
    LoadingAnimating();
    ~LoadingAnimating() override;

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    bool isAnimating() const { return isTimerRunning(); }

    /** The arc's colour. */
    void setColour (juce::Colour colour) { m_colour = colour; repaint(); }

private:
    void timerCallback() override;

    juce::Colour m_colour { 0xFF939393 };
    float m_angle = 0.0f;
};
