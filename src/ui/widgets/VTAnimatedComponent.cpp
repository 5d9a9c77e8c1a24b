/*
 * Runs the timer tick in an order that lets update() still read the previous frame's time, because
 * lastUpdateTime is set last.
 */
#include "ui/widgets/VTAnimatedComponent.h"

VTAnimatedComponent::VTAnimatedComponent() : lastUpdateTime (juce::Time::getCurrentTime())
{
    setOpaque (true);
}

VTAnimatedComponent::~VTAnimatedComponent()
{
    stopTimer();
}

void VTAnimatedComponent::timerCallback()
{
    ++totalUpdates;
    update();
    repaint();
    lastUpdateTime = juce::Time::getCurrentTime();
}
