#pragma once

// A component shown on the desktop in a window of its own, driven by synthetic mouse events through the
// window's peer (as the X server would deliver them).
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace vt::test
{
class WindowedComponent
{
public:
    WindowedComponent (juce::Component& content, int width, int height) : m_content (content)
    {
        m_window.setContentNonOwned (&content, false);
        m_window.setUsingNativeTitleBar (true);
        content.setSize (width, height);
        m_window.setContentComponentSize (width, height);
        m_window.addToDesktop (m_window.getDesktopWindowStyleFlags());
        m_window.setVisible (true);
        m_window.toFront (true);
        runMessageLoopUntil ([this] { return m_window.isShowing() && m_window.getPeer() != nullptr; }, 3000);
    }

    ~WindowedComponent()
    {
        m_window.clearContentComponent();
        m_window.removeFromDesktop();
    }

    /** A position given in the target's coordinates, in the window's. */
    juce::Point<float> at (juce::Component& target, juce::Point<int> local) const
    {
        return m_window.getLocalPoint (&target, local).toFloat();
    }

    /** Moves the pointer (with or without the left button held) to the position. */
    void event (juce::Point<float> position, bool buttonDown)
    {
        juce::Desktop::setMousePosition (m_window.localPointToGlobal (position.toInt()));
        const auto modifiers = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        m_window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                              m_time += 30);
    }

    /** Presses at the first point, moves through the others with the button held and releases at the last. */
    void drag (std::initializer_list<juce::Point<float>> path)
    {
        auto first = *path.begin();
        event (first, false);
        event (first, true);
        for (auto p : path)
            event (p, true);
        event (*(path.end() - 1), false);
        m_time += 1000;
    }

    void click (juce::Component& target)
    {
        const auto p = at (target, target.getLocalBounds().getCentre());
        drag ({ p });
    }

    juce::DocumentWindow& window() { return m_window; }

private:
    juce::Component& m_content;
    juce::DocumentWindow m_window { "test", juce::Colours::black, 0 };
    juce::int64 m_time = juce::Time::currentTimeMillis();
};
} // namespace vt::test
