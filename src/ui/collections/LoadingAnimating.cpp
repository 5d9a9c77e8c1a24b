#include "ui/collections/LoadingAnimating.h"

namespace
{
constexpr int framePeriodMs = 40;
constexpr float stepPerFrame = juce::MathConstants<float>::twoPi / 25.0f; // a turn a second
} // namespace

LoadingAnimating::LoadingAnimating (int width, int height, juce::Image) : m_arcWidth (width), m_arcHeight (height)
{
    setOpaque (false);
    setSize (width, height);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

LoadingAnimating::~LoadingAnimating()
{
    stopTimer();
}

void LoadingAnimating::setVisible (bool shouldBeVisible)
{
    VTAnimatedComponent::setVisible (shouldBeVisible);
    if (shouldBeVisible)
        startTimer (framePeriodMs);
    else
        stopTimer();
}

void LoadingAnimating::update()
{
    m_angle = std::fmod (m_angle + stepPerFrame, juce::MathConstants<float>::twoPi);
}

juce::Colour LoadingAnimating::getArcColour() const
{
    if (m_useFixedColour)
        return m_fixedColour;

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    return m_useLogoColour ? theme->getLoadingAnimatingLogoColour() : theme->getLoadingAnimatingColour();
}

void LoadingAnimating::paint (juce::Graphics& g)
{
    constexpr float thickness = 2.0f;
    const auto size = (float) juce::jmin (m_arcWidth, m_arcHeight, getWidth(), getHeight()) - thickness * 2.0f;
    if (size <= 0.0f)
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, size / 2.0f, size / 2.0f, m_angle, 0.0f,
                       juce::degreesToRadians (300.0f), true);
    g.setColour (getArcColour());
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
