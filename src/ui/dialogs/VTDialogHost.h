#pragma once

#include "app/VTDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that hosts in-window dialogs over a dark mask covering it; the main window's content is one.
    It is its own main window for the dialogs, and deletes the dialogs still open when it goes, the last
    added first. */
class VTDialogHost : public juce::Component, public VTDialogHolder
{
public:
    VTDialogHost();
    ~VTDialogHost() override;

    VTMaskComponent* getMaskComponent() override { return &m_mask; }
    juce::Component* getMainWindow() override { return this; }

    /** Shows or hides the mask (hiding it closes the open dialogs). */
    void setMaskVisible (bool visible) { m_mask.setEnabled (visible); }
    bool isMaskVisible() const { return m_mask.isVisible(); }

    void resized() override;

private:
    VTMaskComponent m_mask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTDialogHost)
};
