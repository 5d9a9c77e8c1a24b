#pragma once

#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The "Preview" pill of the full pack header: a play or pause glyph and the word "Preview". A click starts,
    resumes or pauses the pack's preview through the window's preview manager; it redraws when the pack's
    preview state changes. Message thread. */
class PackPreviewComponent : public juce::Component, public VTSoundPack::Listener
{
public:
    explicit PackPreviewComponent (const juce::String& componentName);
    ~PackPreviewComponent() override;

    /** Follows the pack (the previous one is let go). */
    void setSoundPack (const std::shared_ptr<VTSoundPack>& pack);
    std::shared_ptr<VTSoundPack> getSoundPack() const { return m_pack; }

    void updatePlayerState (VTSoundPack*) override { repaint(); }

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Whether the button shows its resting look (white): the preview neither plays nor loads and the
        pointer is not over it. */
    bool isIdle() const;

private:
    std::shared_ptr<VTSoundPack> m_pack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackPreviewComponent)
};
