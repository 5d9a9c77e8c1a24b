#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Glides a viewport's view to a target position in equal steps, one every 20 ms. Deleting it stops the glide
    where it is, without calling the callback. */
class VTViewportAutoScroller : public juce::Timer
{
public:
    VTViewportAutoScroller (juce::Viewport& viewport, bool horizontal, int targetPosition, int numberOfSteps,
                            std::function<void()> completion = {});
    ~VTViewportAutoScroller() override;

    void timerCallback() override;

    int getStep() const { return m_step; }
    int getRemainder() const { return m_remainder; }

private:
    juce::Viewport* m_viewport;
    bool m_horizontal;
    std::function<void()> m_completion;
    int m_stepsDone = 0;
    int m_numberOfSteps;
    int m_step = 0;
    int m_remainder = 0;
};
