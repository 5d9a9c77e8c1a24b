#pragma once

#include "app/VTUIModel.h"
#include "server/OnlineChecker.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/widgets/TaskPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A progress bar whose value is read through a source that can be replaced at any time. The source is a
    function asked for the value on the message thread, so that the bar never holds the address of a value
    that its owner may delete meanwhile. */
class VTProgressBar : public juce::ProgressBar
{
public:
    VTProgressBar();

    /** Reads the value from another source from now on (none: a zero). */
    void setProgressSource (std::function<double()> source);
    bool hasProgressSource() const { return m_source != nullptr; }

    /** The value last read from the source; the framework's bar moves its display towards it (0.0008 per
        millisecond upwards, at once otherwise). */
    double getReadValue() const { return m_value; }

    /** Reads the source now (its timer does so every 30 ms while the bar shows). */
    void readSource() { m_value = m_source != nullptr ? m_source() : 0.0; }

    void visibilityChanged() override;

private:
    struct Reader : public juce::Timer
    {
        explicit Reader (VTProgressBar& b) : bar (b) { }
        void timerCallback() override { bar.readSource(); }
        VTProgressBar& bar;
    };

    double m_value = 0.0;
    std::function<double()> m_source;
    Reader m_reader { *this };
};

/** The strip at the bottom of the side menu that shows background work: the number of listed tasks in a
    ring, the first task's progress as a bar with a percentage, or a spinner. Hidden while no task is
    listed; a click while the bar shows calls the click callback with true. */
class ProgressBarPanel : public juce::Component,
                         public UIModel::VTUIModelDefaultListener,
                         public OnlineChecker::Listener,
                         public TaskPanel::Listener
{
public:
    ProgressBarPanel();
    ~ProgressBarPanel() override;

    void taskPanelUpdated() override;
    void appColourThemeChanged() override;
    void onlineStateChanged (bool online) override;

    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

    std::function<void (bool)> onClick;

    VTProgressBar& getProgressBar() { return m_bar; }
    juce::Label& getCounter() { return m_counter; }
    LoadingAnimating& getSpinner() { return m_spinner; }

    /** The bar's drawing: a rounded track with the percentage against its right edge, and the counter's
        ring. */
    class ProgressBarPanelLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                              const juce::String& text) override;
        void drawLabel (juce::Graphics&, juce::Label&) override;

        /** The side panel's narrow layout (set by the side panel as it lays itself out). */
        bool m_reduced = false;
    };

    ProgressBarPanelLookAndFeel& getProgressBarPanelLookAndFeel() { return m_lookAndFeel; }

private:
    void applyColours();

    ProgressBarPanelLookAndFeel m_lookAndFeel;
    VTProgressBar m_bar;
    juce::Label m_counter { "m_tasksCountLabel" };
    LoadingAnimating m_spinner;
    bool m_online = true;

    JUCE_DECLARE_NON_COPYABLE (ProgressBarPanel)
};
