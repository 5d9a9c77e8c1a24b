#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

/** The base of a placeholder row shown while a page of sounds loads: its shapes as one path and the frame
    of the light band that sweeps over them, written by the list's animating controller. */
class MediaItemPlaceHolder : public juce::Component
{
public:
    static constexpr juce::uint32 HOLE_COLOUR = 0xFF38383D;
    static constexpr juce::uint32 HOLE_COLOUR_HIGHLIGHT = 0xFF424247;

    MediaItemPlaceHolder() = default;
    ~MediaItemPlaceHolder() override = default;

    /** The corner radius of the rounded shapes. */
    virtual int getLayoutCornerSize() const { return 6; }

    int m_stepCount = 20; ///< frames per sweep
    int m_currentFrame = 0; ///< written by the controller
    juce::Path m_holes; ///< the shapes, built by the subclass in resized()
};

/** The single timer that animates every placeholder row of one list in step. */
class PlaceHolderAnimatingController : public juce::Timer
{
public:
    explicit PlaceHolderAnimatingController (int frameCount = 20);
    ~PlaceHolderAnimatingController() override;

    void add (MediaItemPlaceHolder* placeholder) { m_placeholders.insert (placeholder); }
    void remove (MediaItemPlaceHolder* placeholder) { m_placeholders.erase (placeholder); }
    bool contains (MediaItemPlaceHolder* placeholder) const { return m_placeholders.count (placeholder) > 0; }
    bool isRunning() const { return isTimerRunning(); }

    /** Frame 0 for the controller and every row, then a tick per frame of a one-second sweep. */
    void start();
    void stop() { stopTimer(); }

    int getCurrentFrame() const { return m_currentFrame; }
    void timerCallback() override;

private:
    std::set<MediaItemPlaceHolder*> m_placeholders;
    int m_frameCount;
    int m_currentFrame = 0;

    // Placeholders outlive the controller when their list is taken apart; they leave it only while it exists.
    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaceHolderAnimatingController)
};
