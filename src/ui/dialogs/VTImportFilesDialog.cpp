#include "ui/dialogs/VTImportFilesDialog.h"

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

VTImportFilesDialogContent::VTImportFilesDialogContent()
{
    m_text.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f));
    m_text.setJustificationType (juce::Justification::centred);
    m_text.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (m_text);
    addAndMakeVisible (m_close);
}

VTImportFilesDialogContent::~VTImportFilesDialogContent()
{
    if (m_task != nullptr)
        m_task->removeListener (this);
}

void VTImportFilesDialogContent::setInfo (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task)
{
    if (m_task != nullptr)
        m_task->removeListener (this);
    m_task = std::move (task);
    m_folderTitle = folder != nullptr ? folder->m_title : juce::String();
    if (m_task == nullptr)
        return;

    m_task->addListener (this);
    const int count = m_task->m_numOfFiles;
    m_text.setText ("Importing " + juce::String (count) + (count == 1 ? " file" : " files")
                        + (m_task->m_folderName.isNotEmpty() ? " as \"" + m_task->m_folderName + "\"" : juce::String())
                        + (m_folderTitle.isNotEmpty() ? " into " + m_folderTitle : juce::String()),
                    juce::dontSendNotification);
}

void VTImportFilesDialogContent::taskCompleted()
{
    m_text.setText ("Import finished", juce::dontSendNotification);
}

void VTImportFilesDialogContent::paint (juce::Graphics& g)
{
    g.setColour (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void VTImportFilesDialogContent::resized()
{
    auto area = getLocalBounds().reduced (20);
    m_close.setBounds (area.removeFromBottom (32).withSizeKeepingCentre (120, 32));
    m_text.setBounds (area);
}

VTImportFilesDialog::VTImportFilesDialog() : IVTDialog ("Import", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (460, 180);
    m_content.getCloseButton().onClick = [this] { close(); };
    installContent (m_content);
}

VTImportFilesDialog::~VTImportFilesDialog()
{
    releaseContent (m_content);
}
