#pragma once

#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTCallOutBox;
class VTDarkCallOutBoxLookAndFeel;

/** A mix-in that gives its owner a hover tooltip: a dark call-out panel with one line of white text above a
    control, faded in (the owner fades it out). It also works out the text a pack's download control shows:
    how much of the pack remains to download. Message thread. */
class VTSoundPackTooltipSupporter
{
public:
    VTSoundPackTooltipSupporter();
    virtual ~VTSoundPackTooltipSupporter();

    /** Shows a panel with the text above the target (in the main window, or else the target's top-level
        component), replacing the current one at once, and fades it in over 150 ms. */
    void displayPanel (juce::Component* target, const juce::String& text);

    /** Fades the current panel out over 150 ms when it shows; it stays allocated until the next one. */
    void fadeOutPanel();

    /** The panel shown last (null before the first one). */
    VTCallOutBox* getCurrentPanel() const noexcept { return m_currentPanel.get(); }

    /** "No sounds to download", "All sounds have been downloaded", or "Download " and the size that remains:
        the pack's download size less the sizes of its mapped files found on disk inside the user's folder. */
    static juce::String generateDownloadSizeString (std::shared_ptr<VTSoundPack> pack);

    /** The bytes of the pack's mapped files found on disk inside the user's folder (a database error stops
        the count where it was). */
    static juce::int64 sumDownloadedBytes (juce::int64 packKey);

private:
    std::unique_ptr<VTCallOutBox> m_currentPanel;
    std::unique_ptr<VTDarkCallOutBoxLookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackTooltipSupporter)
};
