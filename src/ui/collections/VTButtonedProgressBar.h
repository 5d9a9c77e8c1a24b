#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A progress bar the user can click or drag to seek: besides its progress (the position, 0 to 1) it
    keeps the loaded value and the sound's length in seconds; their product is the loaded fraction. */
class VTButtonedProgressBar : public juce::ProgressBar
{
public:
    explicit VTButtonedProgressBar (double& progress) : juce::ProgressBar (progress) { }

    /** Sets the loaded value (kept within 0 to 1) and the length together. */
    void setLoaded (double loadedValue, double lengthSeconds)
    {
        m_loadedValue = juce::jlimit (0.0, 1.0, loadedValue);
        m_length = lengthSeconds;
        repaint();
    }

    double getLoadedValue() const { return m_loadedValue; }
    double getLength() const { return m_length; }

    /** Called with the position (0 to 1) where the user clicked or dragged. */
    std::function<void (double)> onSeek;

    void mouseDown (const juce::MouseEvent& event) override { seek (event); }
    void mouseDrag (const juce::MouseEvent& event) override { seek (event); }

private:
    void seek (const juce::MouseEvent& event)
    {
        if (onSeek != nullptr && getWidth() > 0)
            onSeek (juce::jlimit (0.0, 1.0, event.position.x / (double) getWidth()));
    }

    double m_loadedValue = 0.0;
    double m_length = 0.0;
};
