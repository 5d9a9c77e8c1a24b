/*
 * Draws a turning arc whose only moving state is m_phase: a timer drives the frames, update lowers
 * the phase and paint turns it into a rotation. Visibility and setRunning start and stop the same
 * timer, but only setRunning resets the phase, so a spinner that was hidden resumes at the angle
 * where it stopped.
 */
#include "ui/collections/LoadingAnimating.h"

LoadingAnimating::LoadingAnimating (int width, int height, juce::Image) : m_spinnerWidth (width), m_spinnerHeight (height)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setSize (width, height);
    setOpaque (false);
    startTimer (framePeriodMs);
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

void LoadingAnimating::setRunning (bool shouldRun)
{
    m_running = shouldRun;

    if (shouldRun)
    {
        startTimer (framePeriodMs);
        return;
    }

    stopTimer();
    m_phase = 0.0f;
    repaint();
}

void LoadingAnimating::update()
{
    // The first frame goes from 0 to -3 and wraps to 97; one addition is enough because a step is
    // smaller than a turn.
    m_phase -= 3.0f;

    if (m_phase < 0.0f)
        m_phase += 100.0f;
}

juce::Colour LoadingAnimating::getArcColour() const
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();

    if (theme == nullptr || m_useCustomColour)
        return m_customColour;

    return m_useLogoColour ? theme->getLoadingAnimatingLogoColour() : theme->getLoadingAnimatingColour();
}

void LoadingAnimating::paint (juce::Graphics& g)
{
    if (m_drawBackground)
        g.fillAll (m_backgroundColour);

    const auto boxX = (getWidth() - m_spinnerWidth) / 2;
    const auto boxY = (getHeight() - m_spinnerHeight) / 2;
    // The default width of 22 gives 9 here and a radius of 8, so the 2-pixel stroke stays inside
    // the box; at 6 or less nothing is drawn.
    const auto halfW = (float)juce::jmax (m_spinnerWidth - 4, 0) * 0.5f;
    const auto halfH = (float)juce::jmax (m_spinnerHeight - 4, 0) * 0.5f;
    // The box's height moves the centre only: the radius follows the width.
    const auto radius = halfW - 1.0f;

    if (radius <= 0.0f)
        return;

    juce::Path arc;
    arc.addCentredArc ((float)boxX + 2.0f + halfW, (float)boxY + 2.0f + halfH, radius, radius,
                       m_phase / 100.0f * 360.0f * 3.1415927f / 180.0f, 0.0f, 5.2359877f, true);

    g.setColour (getArcColour());
    g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
