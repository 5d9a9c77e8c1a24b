#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Makes the answers that other programs get to their drops over the application's windows say what happens to the
    drop.

    The framework's drop target on the X window system answers every position of a drag with "accepted" and finishes
    every drop without saying whether it took it. Yet it hands a drop to no component that a modal component (an alert,
    a dialog) blocks: such a drop was taken from the source and lost without a word. While this object lives, the
    framework's answers pass through it on their way to the source: a position over a place that a modal component
    blocks is answered "refused" (the drag shows that it cannot drop there) and a drop there is finished as not
    accepted; any other drop is finished as accepted, with a copy, as the framework then hands it to its target.

    One at a time, made and deleted on the message thread once the window system is up. */
class XDropAnswers
{
public:
    XDropAnswers();
    ~XDropAnswers();

    /** Whether a drop at the position (in the window's own coordinates; none known: anywhere in it) reaches a target:
        always while no modal component shows; while one does, only when the first drop target under the position
        is one that the modal component leaves free. */
    static bool takesDropAt (juce::Component& window, std::optional<juce::Point<int>> position);

private:
    JUCE_DECLARE_NON_COPYABLE (XDropAnswers)
};
