#include "ui/tags/VTTagsPanelDialog.h"

#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/tags/VTTagsPanelEditor.h"

VTTagsPanelDialog::VTTagsPanelDialog (VTTagsPanelEditor* editor)
    : IVTDialog ({}, std::make_unique<VTModalWindowLookAndFeel>()), m_editor (editor)
{
    setSize (695, 487);
    if (m_editor == nullptr)
        return;

    // A dialog still showing the editor from an earlier opening lets it go first.
    if (auto* previous = m_editor->getDialog(); previous != nullptr && previous != this)
        previous->editorDeleted();

    m_editor->setDialog (this);
    installContent (*m_editor);
}

VTTagsPanelDialog::~VTTagsPanelDialog()
{
    if (m_editor != nullptr)
    {
        releaseContent (*m_editor);
        if (m_editor->getDialog() == this)
            m_editor->setDialog (nullptr);
    }
}

void VTTagsPanelDialog::close()
{
    if (!m_applied && m_editor != nullptr)
    {
        m_applied = true;
        m_editor->bindTagsToFiles();
    }

    IVTDialog::close();
}

void VTTagsPanelDialog::editorDeleted()
{
    if (m_editor == nullptr)
        return;

    releaseContent (*m_editor);
    if (m_editor->getDialog() == this)
        m_editor->setDialog (nullptr);
    m_editor = nullptr;

    // Nothing to show any more: closes as usual (nothing to apply), the holder deleting the dialog.
    IVTDialog::close();
}
