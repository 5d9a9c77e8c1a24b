#pragma once

#include "app/VTDialogs.h"
#include "core/AsyncTask.h"
#include "model/PostImportTask.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/dialogs/VTContentDialogWidgets.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <memory>

/** The form of the folder dialog. In create mode (no folder to edit) DONE makes the folder's directory below
    the parent's and has the library import it, then syncs it, adds it to the given collection or, when the
    folder is the target of an import, moves the imported items into it once the import has ended. In edit
    mode DONE stores the synced flag, renames the folder and binds and unbinds its tags. */
class VTCreateFolderDialogContent : public juce::Component, public juce::Button::Listener, public VTTagsTextEditor::Listener
{
public:
    VTCreateFolderDialogContent();
    ~VTCreateFolderDialogContent() override;

    /** Stores the data and fills the form from the import's folder name or the folder to edit. */
    void setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                  std::shared_ptr<PostImportTask> postImportTask);

    /** Why a typed title cannot name a directory inside the parent's (empty when it can): an absolute path,
        a "." or ".." step, or a control character. Spaces and "/" (nested folders) are fine. */
    static juce::String checkTitle (const juce::String& title);

    /** The directory a folder item stands for; the user's main folder is the user's own folder. */
    static juce::File directoryOf (const VTMediaLibFile& folder);

    juce::Label& getHeaderLabel() { return m_headerLabel; }
    VTModalWindowsTextEditor& getTitleEditor() { return m_titleEditor; }
    VTTagsTextEditor& getTagsEditor() { return m_tagsEditor; }
    VTIconWithTextToggleButton& getSyncButton() { return m_syncButton; }
    VTModalWindowsTextButton& getCreateButton() { return m_createButton; }
    bool isEditing() const { return m_folderToEdit != nullptr; }

    /** Called when the dialog should go (DONE went through). */
    std::function<void()> onDone;

    void mouseUp (const juce::MouseEvent&) override { }
    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void selectedItemChanged (VTTagsTextEditor*) override { }
    void dropdownButtonClicked (VTTagsTextEditor*, bool) override { }
    void chipsChanged (VTTagsTextEditor*) override { resized(); }
    void buttonClicked (juce::Button* button) override;

private:
    void syncToggled();
    void done();
    void finishEdit (const juce::String& title, const juce::Array<VTContentDialogs::FoundTag>& tags, bool sync);
    void finishCreate (const juce::File& directory, const juce::Array<int>& tagIds, bool sync);

    juce::Image m_backgroundImage;
    juce::Label m_headerLabel;
    VTModalWindowsTextEditor m_titleEditor { "titleTextEditor", "Title ..." };
    VTTagsTextEditor m_tagsEditor { "tagsDropdownList", "Add your tags", "," };
    VTContentDialogs::TagVocabularyFollower m_tagsEditorVocabulary { m_tagsEditor };
    VTIconWithTextToggleButton m_syncButton { "syncButton", (VTIcomoonIcons::ICON)0xE948, 22.0f, "Sync this folder",
                                              VTIconWithTextLookAndFeel::TEXT_RIGHT };
    VTModalWindowsTextButton m_createButton { "createButton", "DONE" };
    std::unique_ptr<HideListBoxMouseListener> m_hideListBoxListener;
    VTMediaLibFile* m_folderToEdit = nullptr;
    VTMediaLibFile* m_parentFolder = nullptr;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<PostImportTask> m_postImportTask;
    /** Makes the directory off the message thread. */
    AsyncTask m_makeDirectory;
    bool m_busy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTCreateFolderDialogContent)
};

/** The in-window dialog that creates or edits a folder of the sound library (330 x 450). */
class VTCreateFolderDialog : public IVTDialog
{
public:
    VTCreateFolderDialog();
    ~VTCreateFolderDialog() override;

    /** A null folder to edit selects create mode, which needs the parent folder. */
    void setInfo (VTMediaLibFile* folderToEdit, VTMediaLibFile* parentFolder, std::shared_ptr<VTSoundPack> pack,
                  std::shared_ptr<PostImportTask> postImportTask);

    void show() override;
    /** No frame: the content covers the whole dialog. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    VTCreateFolderDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTCreateFolderDialogContent> m_content;
};
