#pragma once

#include "app/VTDialogs.h"
#include "model/PostImportTask.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"

#include <memory>

/** The form of the folder dialog: creates a folder below a parent, or edits an existing one. */
class VTCreateFolderDialogContent : public juce::Component
{
public:
    VTCreateFolderDialogContent();
    ~VTCreateFolderDialogContent() override;

    void setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                  std::shared_ptr<PostImportTask> postImportTask);

    juce::TextEditor& getTitleEditor() { return m_titleEditor; }
    juce::TextButton& getCreateButton() { return m_createButton; }

    /** Called when the dialog should go. */
    std::function<void()> onDone;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label m_headerLabel;
    juce::TextEditor m_titleEditor;
    juce::TextButton m_createButton { "DONE" };
    VTMediaLibFile* m_folderToEdit = nullptr;
    VTMediaLibFile* m_parentFolder = nullptr;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<PostImportTask> m_postImportTask;
};

/** The in-window dialog that creates or edits a folder of the sound library. */
class VTCreateFolderDialog : public IVTDialog
{
public:
    VTCreateFolderDialog();
    ~VTCreateFolderDialog() override;

    /** A null folder to edit selects create mode, which needs the parent folder. */
    void setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                  std::shared_ptr<PostImportTask> postImportTask);

    VTCreateFolderDialogContent& getContent() { return m_content; }

private:
    VTCreateFolderDialogContent m_content;
};
