#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LoadingAnimating;
class VTIconWithTextButton;

/** The download control of a sound row, pack tile or pack header: a download glyph, a spinner while the
    request waits, a ring while it runs, a completed glyph, or a failed glyph that asks again. Bound to one
    item or one pack, it follows their progress and reports clicks and state changes to its owner, which
    starts and cancels the downloads. Message thread. */
class VTSoundItemDownloadComponent : public juce::Component,
                                     public juce::Button::Listener,
                                     public VTSoundPack::Listener,
                                     private VTMediaLibFile::Listener
{
public:
    enum Style : int
    {
        PLAIN = 0,   ///< sound rows
        CIRCLED = 1, ///< pack tiles
        LARGE = 2    ///< pack and folder header bars
    };

    enum DownloadState : int
    {
        NOT_DOWNLOADED = 0,
        PENDING = 1,
        DOWNLOADING = 2,
        DOWNLOADED = 3,
        FAILED = 5
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void downloadButtonClicked() = 0;
        virtual void cancelButtonClicked() {}
        virtual void downloadStateChanged (DownloadState) {}
    };

    VTSoundItemDownloadComponent (const juce::String& componentName, Style style);
    ~VTSoundItemDownloadComponent() override;

    /** Binds an item (not null); a bound pack is let go. */
    void updateMediaFile (VTMediaLibFile* file);
    /** Binds a pack (not null); a bound item is let go. */
    void updatePack (std::shared_ptr<VTSoundPack> pack);

    /** Derives the state from the progress and what is on disk; updates the ring and the visible child. */
    void progressChanged (float progress);
    /** Shows the child of the current state (the cancel button while the pointer is over a waiting control). */
    void refreshDownloadComponent();
    /** Asks the owner to download the bound item or pack, unless there is nothing to fetch. */
    void downloadItem();

    void addListener (Listener* listener);
    void updateColours();
    void setBaseColour (juce::Colour colour) { m_baseColour = colour; }
    void setProgressRingSize (int size) { m_progressSize = size; }

    DownloadState getDownloadState() const { return m_state; }
    Style getStyle() const { return m_style; }
    /** The ring's value, 0 to 100. */
    int getProgressValue() const;
    /** The bound item; null when none is bound or the bound one was deleted. */
    VTMediaLibFile* getMediaFile() const { return m_file.get(); }

    void VTMediaLibFileProgressChanged (VTMediaLibFile* file) override;
    void downloadPackProgressChanged (VTSoundPack* pack) override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // The hover-dependent children follow the pointer's entries into and exits from the control and its
    // children (never a paint).
    void mouseEnter (const juce::MouseEvent&) override { setHovered (true); }
    void mouseMove (const juce::MouseEvent&) override { setHovered (true); }
    void mouseExit (const juce::MouseEvent& e) override;

private:
    class CircularProgress;

    void unbindFile();
    void unbindPack();
    bool isEmptyPack() const;
    void setState (DownloadState state);
    void setHovered (bool hovered);

    juce::WeakReference<VTMediaLibFile> m_file;
    std::shared_ptr<VTSoundPack> m_pack;
    const Style m_style;
    DownloadState m_state = NOT_DOWNLOADED;
    std::unique_ptr<VTIconWithTextButton> m_downloadButton, m_failedDownloadButton, m_cancelButton, m_completedButton;
    std::unique_ptr<CircularProgress> m_progress;
    std::unique_ptr<LoadingAnimating> m_loading;
    juce::Array<Listener*> m_listeners;
    juce::Colour m_baseColour;
    int m_progressSize = -1;
    bool m_failed = false;
    bool m_hovered = false; ///< the pointer is over the control or one of its children

    JUCE_DECLARE_NON_COPYABLE (VTSoundItemDownloadComponent)
};
