#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A base component that hides the heavy children its owner registers while it is being resized, and
    shows them again 300 ms after the last resize (then runs m_onChildrenShown). A process-wide switch keeps
    the children visible while the main window animates its player bar. */
class VTHideChildrenOnResizeComponent : public juce::Component, public juce::Timer
{
public:
    VTHideChildrenOnResizeComponent() = default;
    ~VTHideChildrenOnResizeComponent() override;

    /** Registers a direct child; null and components that are not direct children are ignored. */
    void addChildToHideOnResize (juce::Component* child);

    /** Subclasses call it from their own resized. */
    void resized() override;
    void timerCallback() override;

    /** While true, resizing hides nothing (the timer still runs). */
    static void setHidingSuspended (bool suspended);
    static bool isHidingSuspended();

    /** Run after the children are shown again. */
    std::function<void()> m_onChildrenShown;

    static constexpr int showAfterMs = 300;

private:
    struct Registered
    {
        juce::Component::SafePointer<juce::Component> child;
        bool hiddenByUs = false;
    };
    std::vector<Registered> m_children;

    JUCE_DECLARE_NON_COPYABLE (VTHideChildrenOnResizeComponent)
};
