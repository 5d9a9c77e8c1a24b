/*
 * Fixes the move per tick once, at construction, then adds it on each timer tick to wherever the
 * view stands.
 */
#include "ui/widgets/VTViewportAutoScroller.h"

VTViewportAutoScroller::VTViewportAutoScroller (juce::Viewport& viewport, bool horizontal, int targetPosition,
                                                int numberOfSteps, std::function<void()> completion)
    : m_viewport (&viewport), m_horizontal (horizontal), m_completion (std::move (completion)),
      m_numberOfSteps (juce::jmax (1, numberOfSteps))
{
    const auto position = viewport.getViewPosition();
    const int distance = targetPosition - (horizontal ? position.x : position.y);
    // Division truncates towards zero and the remainder keeps the sign: -103 in 10 steps gives -10
    // and -3, so the last move is -13.
    m_step = distance / m_numberOfSteps;
    m_remainder = distance - m_numberOfSteps * m_step;
    startTimer (20);
}

VTViewportAutoScroller::~VTViewportAutoScroller()
{
    stopTimer();
}

void VTViewportAutoScroller::timerCallback()
{
    const int done = m_stepsDone++;
    // The completion gets a tick of its own, 20 ms after the last move.
    if (done >= m_numberOfSteps)
    {
        stopTimer();
        if (m_completion)
            m_completion();
        return;
    }

    // m_stepsDone already counts this move, so equality marks the last one.
    const int move = m_step + (m_stepsDone == m_numberOfSteps ? m_remainder : 0);
    auto position = m_viewport->getViewPosition();
    if (m_horizontal)
        position.x += move;
    else
        position.y += move;
    m_viewport->setViewPosition (position);
}
