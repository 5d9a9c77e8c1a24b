#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of components that redraw frame by frame: a subclass supplies update() and starts the timer at
    its frame period; each tick counts the frame, updates, repaints and notes the time. Opaque as built (a
    subclass that draws with transparency clears it). */
class VTAnimatedComponent : public juce::Component, private juce::Timer
{
public:
    VTAnimatedComponent();
    ~VTAnimatedComponent() override;

    /** Advances the animation by one frame; message thread. */
    virtual void update() = 0;

protected:
    using juce::Timer::isTimerRunning;
    using juce::Timer::startTimer;
    using juce::Timer::stopTimer;

    void timerCallback() override;

    juce::Time lastUpdateTime;
    int totalUpdates = 0;
};
