#pragma once

#include "app/VTUIModel.h"
#include "audio/AudioPlayManager.h"
#include "model/VTThumbnail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LoadingAnimating;
class VTButtonedProgressBar;
class VTIconWithTextButton;

/** Seconds as text: hours only from an hour on (or when `minimumFields` asks for 3), minutes when non-zero,
    after hours, or when asked for (2), seconds always. With `keepFormat` the byte is left as it is, otherwise
    it becomes the number of fields written. */
juce::String valueToString_secsec (juce::int64 seconds, juce::uint8& minimumFields, bool keepFormat);

/** The left part of the preview player bar: previous, play or pause and next buttons (a spinner while a
    preview loads), the thumbnail and name of what plays and the elapsed time. It follows the preview
    manager's callbacks, drives the seek bar its owner holds, and tells its listener when a preview starts
    playing and, every 5 s while paused or stopped, that the bar may go. */
class VTPlayerTrackBar : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ActionBroadcaster,
                         public AudioPlayManager::Listener,
                         public juce::KeyListener,
                         public UIModel::VTUIModelDefaultListener,
                         public VTThumbnail::Listener,
                         public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** True when a preview started playing; false every hide period while paused or stopped. */
        virtual void soundFilePlayed (bool played) = 0;
    };

    /** Neither is owned; both must outlive the track bar. */
    VTPlayerTrackBar (VTButtonedProgressBar* seekBar, AudioPlayManager* manager);
    ~VTPlayerTrackBar() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void stopped (AudioPlayManager*) override;
    void paused (AudioPlayManager*) override;
    void goToPlay (const juce::String& name, std::shared_ptr<VTThumbnail> thumbnail, std::function<void()> callback) override;
    void played (AudioPlayManager*) override;
    void progressChanged (double position, double length, double loaded) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override;
    void timerCallback() override;

    /** Seek bar and elapsed time from seconds played, the length in seconds and the downloaded share (not shown). */
    void setProgress (double position, double length, double loaded);
    void updateColours();

    /** The period of the "may hide" signal while paused or stopped. */
    static constexpr int hidePeriodMs = 5000;
    /** Lengths above this show no elapsed time. */
    static constexpr juce::int64 longestShownLength = 40000;

    juce::Button* getPlayButton() const;
    juce::Button* getPauseButton() const;
    juce::Button* getNextButton() const;
    juce::Button* getPrevButton() const;
    juce::ImageComponent& getFileIcon() const { return *m_fileIcon; }
    juce::Label& getFileNameLabel() const { return *m_fileNameLabel; }
    juce::Label& getElapsedTimeLabel() const { return *m_elapsedTimeLabel; }
    LoadingAnimating& getSpinner() const { return *m_spinner; }

private:
    void showThumbnailImage();
    void showStateButtons (bool playVisible, bool pauseVisible, bool spinnerVisible);
    void restartHideTimer();

    VTButtonedProgressBar* m_seekBar;
    AudioPlayManager* m_manager;
    std::unique_ptr<VTIconWithTextButton> m_playButton;
    std::unique_ptr<VTIconWithTextButton> m_pauseButton;
    std::unique_ptr<VTIconWithTextButton> m_nextButton;
    std::unique_ptr<VTIconWithTextButton> m_prevButton;
    std::unique_ptr<juce::ImageComponent> m_fileIcon;
    std::unique_ptr<juce::Label> m_fileNameLabel;
    std::unique_ptr<juce::Label> m_elapsedTimeLabel;
    std::unique_ptr<LoadingAnimating> m_spinner;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    std::function<void()> m_goToCallback;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPlayerTrackBar)
};
