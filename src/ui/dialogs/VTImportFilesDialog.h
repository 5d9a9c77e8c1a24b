#pragma once

#include "app/VTDialogs.h"
#include "model/PostImportTask.h"
#include "model/VTMediaLibFile.h"

#include <memory>

/** What the import dialog shows: the target folder, the number of files and, once the import has ended,
    that it has. */
class VTImportFilesDialogContent : public juce::Component, private PostImportTask::Listener
{
public:
    VTImportFilesDialogContent();
    ~VTImportFilesDialogContent() override;

    /** The folder the files go to and the task that follows the import. */
    void setInfo (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task);

    juce::String getText() const { return m_text.getText(); }
    juce::TextButton& getCloseButton() { return m_close; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void taskCompleted() override;

    std::shared_ptr<PostImportTask> m_task;
    juce::String m_folderTitle;
    juce::Label m_text;
    juce::TextButton m_close { "Close" };
};

/** The in-window dialog of an import into the User folder. */
class VTImportFilesDialog : public IVTDialog
{
public:
    VTImportFilesDialog();
    ~VTImportFilesDialog() override;

    VTImportFilesDialogContent& getContent() { return m_content; }

private:
    VTImportFilesDialogContent m_content;
};
