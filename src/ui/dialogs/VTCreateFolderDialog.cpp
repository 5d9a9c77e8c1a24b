#include "ui/dialogs/VTCreateFolderDialog.h"

#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

VTCreateFolderDialogContent::VTCreateFolderDialogContent()
{
    m_headerLabel.setText ("Create a new folder", juce::dontSendNotification);
    m_headerLabel.setJustificationType (juce::Justification::centredTop);
    m_headerLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    m_titleEditor.setTextToShowWhenEmpty ("Title ...", juce::Colours::grey);
    m_createButton.onClick = [this]
    {
        if (onDone != nullptr)
            onDone();
    };
    addAndMakeVisible (m_headerLabel);
    addAndMakeVisible (m_titleEditor);
    addAndMakeVisible (m_createButton);
}

VTCreateFolderDialogContent::~VTCreateFolderDialogContent() = default;

void VTCreateFolderDialogContent::setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder,
                                           std::shared_ptr<VTSoundPack> pack, std::shared_ptr<PostImportTask> postImportTask)
{
    m_folderToEdit = folderToEdit;
    m_parentFolder = parentFolder;
    m_pack = std::move (pack);
    m_postImportTask = std::move (postImportTask);
    if (m_folderToEdit != nullptr)
        m_titleEditor.setText (m_folderToEdit->m_title, false);
}

void VTCreateFolderDialogContent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8)0xCC));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
}

void VTCreateFolderDialogContent::resized()
{
    const int w = getWidth();
    m_headerLabel.setBounds ((w - 220) / 2, 14, 220, 74);
    m_titleEditor.setBounds ((w - 264) / 2, 99, 264, 38);
    m_createButton.setBounds ((w - 126) / 2, 390, 126, 42);
}

VTCreateFolderDialog::VTCreateFolderDialog() : IVTDialog ("Create folder", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (330, 450);
    m_content.onDone = [this] { close(); };
    installContent (m_content);
}

VTCreateFolderDialog::~VTCreateFolderDialog()
{
    releaseContent (m_content);
}

void VTCreateFolderDialog::setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                                    std::shared_ptr<PostImportTask> postImportTask)
{
    m_content.setInfo (folderToEdit, parentFolder, std::move (pack), std::move (postImportTask));
}
