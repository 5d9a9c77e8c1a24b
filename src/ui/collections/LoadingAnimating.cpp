#include "ui/collections/LoadingAnimating.h"

LoadingAnimating::LoadingAnimating() = default;

LoadingAnimating::~LoadingAnimating()
{
    stopTimer();
}

void LoadingAnimating::visibilityChanged()
{
    if (isVisible())
        startTimerHz (30);
    else
        stopTimer();
}

void LoadingAnimating::timerCallback()
{
    m_angle = std::fmod (m_angle + 0.25f, juce::MathConstants<float>::twoPi);
    repaint();
}

void LoadingAnimating::paint (juce::Graphics& g)
{
    const auto size = (float) juce::jmin (getWidth(), getHeight()) - 4.0f;
    if (size <= 0.0f)
        return;

    const auto area = juce::Rectangle<float> (size, size).withCentre (getLocalBounds().toFloat().getCentre());
    juce::Path arc;
    arc.addCentredArc (area.getCentreX(), area.getCentreY(), size / 2.0f, size / 2.0f, m_angle, 0.0f,
                       juce::MathConstants<float>::pi * 1.5f, true);
    g.setColour (m_colour);
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
