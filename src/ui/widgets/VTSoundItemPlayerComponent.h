#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AudioPlayList;
class LoadingAnimating;

/** The preview button of one item or pack: a play glyph, a pause glyph while the preview plays and a spinner
    while it loads. It mirrors the bound object's preview state, reports clicks to its owner and previews
    through the preview manager of the enclosing window (playItem). Message thread. */
class VTSoundItemPlayerComponent : public juce::Component,
                                   public juce::Button::Listener,
                                   private VTMediaLibFile::Listener,
                                   private VTSoundPack::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void playButtonClicked() = 0;
        virtual void pauseButtonClicked() = 0;
        virtual void playerStateChanged() {}
    };

    VTSoundItemPlayerComponent (const juce::String& componentName, float iconSize);
    ~VTSoundItemPlayerComponent() override;

    /** Binds an item (not null) and shows its state. */
    void updateMediaFile (VTMediaLibFile* file);
    /** Binds a pack (null lets the bound one go) and shows its state. */
    void updatePack (std::shared_ptr<VTSoundPack> pack);

    /** Shows the glyph of the bound object's preview state and tells the listeners. */
    void updatePlayerButtonState();

    /** Plays, pauses or resumes the bound object's preview through the preview manager of the nearest
        ancestor that holds one; without such an ancestor nothing happens (logged). */
    void playItem (AudioPlayList* playList, std::function<void()> endCallback);

    void addListener (Listener* listener);
    void updateColours();
    void setBaseColour (juce::Colour colour) { m_baseColour = colour; }
    void setUseThemeAccent (bool useThemeAccent) { m_useThemeAccent = useThemeAccent; }

    juce::Button& getPlayButton() { return *m_playButton; }
    juce::Button& getPauseButton() { return *m_pauseButton; }
    juce::Component& getSpinner();

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    bool m_isPlaying = false;  ///< the bound object plays or loads
    bool m_keepShown = false;  ///< set by a click on play, cleared by one on pause; owners may change it
    bool m_isStopped = false;  ///< the bound object is stopped, or nothing playable is bound
    bool m_isPlayable = false; ///< the bound object can be previewed

private:
    void VTMediaLibFilePlayerStateChanged (VTMediaLibFile*) override { updatePlayerButtonState(); }
    void updatePlayerState (VTSoundPack*) override { updatePlayerButtonState(); }

    juce::WeakReference<VTMediaLibFile> m_file;
    std::shared_ptr<VTSoundPack> m_pack;
    float m_iconSize;
    juce::Colour m_baseColour { juce::Colours::white };
    bool m_useThemeAccent = true;
    std::unique_ptr<VTIconWithTextButton> m_playButton, m_pauseButton;
    std::unique_ptr<LoadingAnimating> m_loading;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (VTSoundItemPlayerComponent)
};
