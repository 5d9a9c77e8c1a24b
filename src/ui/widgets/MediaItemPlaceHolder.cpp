/*
 * Advances one shared frame counter on a timer and copies it into each registered row before
 * repainting it.
 */
#include "ui/widgets/MediaItemPlaceHolder.h"

PlaceHolderAnimatingController::PlaceHolderAnimatingController (int frameCount) : m_frameCount (juce::jmax (1, frameCount))
{
}

PlaceHolderAnimatingController::~PlaceHolderAnimatingController()
{
    m_placeholders.clear();
    stopTimer();
}

void PlaceHolderAnimatingController::start()
{
    m_currentFrame = 0;
    for (auto* placeholder : m_placeholders)
        placeholder->m_currentFrame = 0;
    startTimerHz (m_frameCount);
}

void PlaceHolderAnimatingController::timerCallback()
{
    // The constructor's minimum of 1 keeps this modulo from dividing by zero; with 20 frames, 19
    // is followed by 0.
    m_currentFrame = (m_currentFrame + 1) % m_frameCount;
    for (auto* placeholder : m_placeholders)
    {
        placeholder->m_currentFrame = m_currentFrame;
        placeholder->repaint();
    }
}
