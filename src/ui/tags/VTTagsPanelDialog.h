#pragma once

#include "app/VTDialogs.h"

class VTTagsPanelEditor;

/** The in-window dialog that shows the tag editor (695 x 487). It does not own the editor, which its owner
    keeps between openings; every way of closing it applies the edits first. */
class VTTagsPanelDialog : public IVTDialog
{
public:
    /** Shows the editor (which must outlive the dialog or tell it when it goes) and becomes its dialog. */
    explicit VTTagsPanelDialog (VTTagsPanelEditor* editor);
    ~VTTagsPanelDialog() override;

    /** Applies the edits (once), then closes as every dialog does. */
    void close() override;

    /** The editor is being deleted: the dialog lets it go and, when it is held, is deleted by its holder. */
    void editorDeleted();

    VTTagsPanelEditor* getEditor() const { return m_editor; }

private:
    VTTagsPanelEditor* m_editor;
    bool m_applied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsPanelDialog)
};
