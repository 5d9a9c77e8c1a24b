#pragma once

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"
#include "ui/collections/VTButtonedProgressBar.h"
#include "ui/mainwindow/VTPlayerTrackBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioPlayManager;
class VTIconWithTextButton;
class VTVolumeBar;

/** The preview player bar: the track bar on the left with the seek bar along its top, and a mute button and a
    volume slider on the right. It turns the volume level (0 to 100) into the preview's gain (level / 50),
    reports each new level, mutes and restores it, seeks when the seek bar is set and passes on the track
    bar's signals that the bar should show or may hide. */
class VTSoundLibraryPlayerBar : public juce::Component,
                                public juce::Button::Listener,
                                public juce::Slider::Listener,
                                public VTButtonedProgressBar::Listener,
                                public UIModel::VTUIModelDefaultListener,
                                public VTPlayerTrackBar::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateVisibilityForPlayerBar (bool visible) = 0;
        virtual void playerVolumeLevelChanged (double level) = 0;
    };

    /** The manager is not owned and must outlive the bar; a level outside 0 to 100 is clamped, one that is not a
        number gives the default level. */
    VTSoundLibraryPlayerBar (AudioPlayManager* manager, double level);
    ~VTSoundLibraryPlayerBar() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void progressHasChanged (VTButtonedProgressBar* bar) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void appColourThemeChanged() override;
    void soundFilePlayed (bool played) override;

    void updateColours();

    /** The transport gain of a volume level. */
    static float levelToGain (double level) { return static_cast<float> (level / 50.0); }
    /** A stored level as text: clamped to 0 to 100; empty or not a number gives the default. */
    static double levelFromStoredText (const juce::String& text);

    static constexpr double defaultLevel = 15.0;
    /** The bar's height where it is shown. */
    static constexpr int preferredHeight = 55;

    static constexpr auto volumeGlyph = static_cast<VTIcomoonIcons::ICON> (0xE927);
    static constexpr auto mutedGlyph = static_cast<VTIcomoonIcons::ICON> (0xE928);

    double getVolumeLevel() const noexcept { return m_volumeLevel; }
    bool isMuted() const noexcept { return m_muted; }
    bool isZeroVolume() const noexcept { return m_zeroVolume; }
    VTButtonedProgressBar& getSeekBar() const { return *m_seekBar; }
    VTPlayerTrackBar& getTrackBar() const { return *m_trackBar; }
    VTIconWithTextButton& getMuteButton() const { return *m_muteButton; }
    VTVolumeBar& getVolumeBar() const { return *m_volumeBar; }
    /** The glyph the mute button shows now. */
    VTIcomoonIcons::ICON getMuteGlyph() const;

private:
    void setMuteGlyph (VTIcomoonIcons::ICON glyph);
    void setGain (double level);

    double m_volumeLevel;
    bool m_muted = false;
    bool m_zeroVolume = false;
    AudioPlayManager* m_manager;
    juce::ListenerList<Listener> m_listeners;
    juce::DropShadow m_shadow;
    std::unique_ptr<juce::DropShadower> m_shadower;
    std::unique_ptr<VTButtonedProgressBar> m_seekBar;
    std::unique_ptr<VTPlayerTrackBar> m_trackBar;
    std::unique_ptr<VTIconWithTextButton> m_muteButton;
    std::unique_ptr<VTVolumeBar> m_volumeBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundLibraryPlayerBar)
};
