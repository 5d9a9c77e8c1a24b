#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the bar's value, so that it is set before the progress bar that is bound to it reads it. */
struct VTButtonedProgressBarValue
{
    /** The played or set fraction, 0 to 1 (the progress the base shows). */
    double m_value = 0.15;
};

/** A flat, thin progress track that the user sets by pressing or dragging on it: the preview player's seek bar
    and volume bar. The owner writes the played and buffered fractions and reads m_value back when a listener
    is told of a change; m_value × m_maximum is the value in the owner's unit. */
class VTButtonedProgressBar : private VTButtonedProgressBarValue,
                              public juce::ProgressBar,
                              public UIModel::VTUIModelDefaultListener
{
public:
    /** Told when the user has set the bar. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void progressHasChanged (VTButtonedProgressBar* bar) = 0;
    };

    VTButtonedProgressBar();
    ~VTButtonedProgressBar() override;

    /** Adds a listener once (null ignored). */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

    /** The drawn track's height (2 more while the mouse is over the bar). */
    int m_barHeight = 5;
    using VTButtonedProgressBarValue::m_value;
    /** The fraction already available, 0 to 1. */
    double m_bufferedValue = 0.15;
    /** What a fraction of 1 stands for in the owner's unit. */
    double m_maximum = 100.0;

private:
    /** Sets the value from a pixel position and tells the listeners, unless the bar or a parent is disabled. */
    void setFromPosition (int x);

    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTButtonedProgressBar)
};
