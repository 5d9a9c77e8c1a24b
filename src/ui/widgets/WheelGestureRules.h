#pragma once

/** The decisions that scrolling viewports take on wheel events, kept free of components so that they can
    be checked with made-up timestamps.

    X11 delivers no gesture phases and no momentum: a trackpad swipe arrives as a run of plain wheel events
    and nothing marks its end. A gesture therefore also ends after a quiet time without wheel events. The
    quiet time is 200 ms: while a finger moves on a trackpad, or a wheel is spun, events follow each other
    every 10 to 100 ms, so a run of a gesture never pauses that long; a new swipe starts well after that. */
namespace WheelGestureRules
{
constexpr double quietTimeMs = 200.0;

inline bool isMainlyVertical (float deltaX, float deltaY)
{
    return deltaY != 0.0f && (deltaY < 0 ? -deltaY : deltaY) > (deltaX < 0 ? -deltaX : deltaX);
}

inline bool isMainlyHorizontal (float deltaX, float deltaY)
{
    return deltaX != 0.0f && (deltaX < 0 ? -deltaX : deltaX) > (deltaY < 0 ? -deltaY : deltaY);
}

/** The vertical-gesture state of a page viewport. */
class VerticalGesture
{
public:
    /** True while a mainly vertical gesture is under way at time nowMs. */
    bool isActive (double nowMs) const { return m_active && nowMs - m_lastEventMs <= quietTimeMs; }

    /** Takes one wheel event; true when the page scrolls with it, false when it is ignored. */
    bool takeEvent (double nowMs, float deltaX, float deltaY, bool inertial, bool endOfGesture)
    {
        if (! isActive (nowMs))
            m_active = false;

        m_lastEventMs = nowMs;
        const bool vertical = isMainlyVertical (deltaX, deltaY);

        if (! inertial && ! endOfGesture)
        {
            if (vertical)
                m_active = true;

            return vertical || m_active;
        }

        m_active = false;
        return inertial && vertical;
    }

private:
    bool m_active = false;
    double m_lastEventMs = 0.0;
};

/** Where a row viewport inside a page sends one wheel event. */
enum class RowWheelTarget
{
    handleHere,
    passToParent
};

struct RowWheelEvent
{
    bool shiftDown = false;
    bool hasEnclosingPage = false;
    bool pageGestureActive = false;
    bool inertial = false;
    bool endOfGesture = false;
    bool mainlyHorizontal = false;
    bool horizontalScrollEnabled = true;
};

inline RowWheelTarget rowWheelTarget (const RowWheelEvent& e)
{
    if (e.shiftDown || ! e.hasEnclosingPage)
        return RowWheelTarget::handleHere;

    if (e.pageGestureActive)
        return RowWheelTarget::passToParent;

    if (e.inertial)
        return e.mainlyHorizontal ? RowWheelTarget::handleHere : RowWheelTarget::passToParent;

    if (e.endOfGesture)
        return RowWheelTarget::passToParent;

    return e.mainlyHorizontal && e.horizontalScrollEnabled ? RowWheelTarget::handleHere
                                                           : RowWheelTarget::passToParent;
}
} // namespace WheelGestureRules
