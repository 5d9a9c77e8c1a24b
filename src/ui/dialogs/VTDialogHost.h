#pragma once

#include "app/VTDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that hosts in-window dialogs over a dark mask; the main window's content is one. */
class VTDialogHost : public juce::Component, public VTDialogHolder
{
public:
    VTDialogHost();
    ~VTDialogHost() override;

    /** Owns the dialog and shows it above everything else, centred. */
    void addDialog (IVTDialog* dialog) override;

    /** Deletes the dialog (posted, so that a dialog may ask for its own removal). */
    void removeDialog (IVTDialog* dialog);

    void setMaskVisible (bool visible);
    bool isMaskVisible() const { return m_mask.isVisible(); }
    int getNumDialogs() const { return m_dialogs.size(); }
    IVTDialog* getDialog (int index) const { return m_dialogs[index]; }

    void resized() override;

private:
    struct Mask : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x99000000)); }
    };

    Mask m_mask;
    juce::OwnedArray<IVTDialog> m_dialogs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTDialogHost)
};
