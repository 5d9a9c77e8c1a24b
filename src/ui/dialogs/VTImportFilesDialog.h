#pragma once

#include "app/VTDialogs.h"
#include "model/PostImportTask.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/dialogs/VTContentDialogWidgets.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <map>
#include <memory>

/** The import dialog's content: how many files are being imported and whether the import has ended, and what
    is to happen to the imported items once it has: a move into an existing folder, an addition to an existing
    pack or collection, a new folder or collection made for them, an upload. The choice becomes the import
    task's follow-up action; the dialog itself never imports, moves or uploads. */
class VTImportFilesDialogContent : public juce::Component,
                                   public juce::Button::Listener,
                                   public VTTagsTextEditor::Listener,
                                   private PostImportTask::Listener
{
public:
    /** A chooser entry's target: a folder (group 1), a pack (2) or a collection (3), with its wire id kept whole. */
    struct Target
    {
        int group = 0;
        juce::int64 id = 0;
        PackType type = PackType::Collection;
    };

    VTImportFilesDialogContent();
    ~VTImportFilesDialogContent() override;

    /** The folder the import puts the items in, and the import's task (not null). */
    void setInfo (VTMediaLibFile* importFolder, std::shared_ptr<PostImportTask> task);

    /** "Import of N files in progress" or "... completed". */
    static juce::String statusText (int numberOfFiles, bool completed);

    /** The target of the entry the chooser hands back as (entry id, group); null when it names none. */
    const Target* getTarget (std::pair<int, int> entry) const;
    /** The target chosen now (the chip still there), or null. */
    const Target* getChosenTarget() const;

    RobotoBoldLabel& getHeaderLabel() { return m_header; }
    LoadingAnimating& getSpinner() { return m_spinner; }
    RobotoRegularLabel& getStatusLabel() { return m_status; }
    VTTagsTextEditor& getChooser() { return m_chooser; }
    VTIconWithTextButton& getFolderIcon() { return m_folderIcon; }
    VTIconWithTextButton& getCollectionIcon() { return m_collectionIcon; }
    VTModalWindowsLinkButton& getFolderLink() { return m_folderLink; }
    VTModalWindowsLinkButton& getCollectionLink() { return m_collectionLink; }
    VTIconWithTextToggleButton& getUploadSwitch() { return m_upload; }
    VTModalWindowsTextButton& getSubmitButton() { return m_submit; }
    juce::String getText() const { return m_status.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override { }
    void setVisible (bool shouldBeVisible) override;
    void selectedItemChanged (VTTagsTextEditor*) override;
    void lastTagDeleted (VTTagsTextEditor*) override;
    void dropdownButtonClicked (VTTagsTextEditor*, bool) override { }
    void buttonClicked (juce::Button* button) override;

    static const juce::String completeButtonText;
    static const juce::String skipButtonText;

private:
    void taskCompleted() override;
    void fillTargets();
    void addTarget (const juce::String& text, const Target& target);
    void setSubmitText (const juce::String& text);
    void submit();
    void importToFolder();
    void importToCollection();
    void openOver (IVTDialog* dialog);
    void closeDialog();

    juce::Image m_background;
    RobotoBoldLabel m_header { "headerLabel", "Import files to your library" };
    LoadingAnimating m_spinner { 22, 22 };
    RobotoRegularLabel m_status { "statusLabel", "Import of <number> files in progress" };
    VTTagsTextEditor m_chooser { "_dropdownList", "Add to a folder or collection", "," };
    VTIconWithTextButton m_folderIcon {
        "importToFolderButton", (VTIcomoonIcons::ICON)0xE986, 32.0f, {}, VTIconWithTextLookAndFeel::ICON_ONLY
    };
    VTIconWithTextButton m_collectionIcon {
        "importToCollectionButton", (VTIcomoonIcons::ICON)0xE986, 32.0f, {}, VTIconWithTextLookAndFeel::ICON_ONLY
    };
    VTModalWindowsLinkButton m_folderLink { "importToFolderLabel", "Import to a new folder", false };
    VTModalWindowsLinkButton m_collectionLink { "importToCollectionLabel", "Import to a new collection", false };
    VTIconWithTextToggleButton m_upload { "syncButton", (VTIcomoonIcons::ICON)0xE948, 22.0f, "Upload those files",
                                          VTIconWithTextLookAndFeel::TEXT_RIGHT };
    VTModalWindowsTextButton m_submit { "createButton", skipButtonText };
    std::unique_ptr<HideListBoxMouseListener> m_hideListBoxListener;
    std::shared_ptr<PostImportTask> m_task;
    VTMediaLibFile* m_importFolder = nullptr;

    /** The chooser's entries by (entry id, group); the entry ids are small numbers of their own, so that no
        wire id has to fit into the chooser's 32 bits. */
    std::map<std::pair<int, int>, Target> m_targets;
    /** The entry chosen last; cleared when its chip is deleted. */
    std::pair<int, int> m_chosen { 0, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTImportFilesDialogContent)
};

/** The in-window dialog of an import (350 x 410). */
class VTImportFilesDialog : public IVTDialog
{
public:
    VTImportFilesDialog();
    ~VTImportFilesDialog() override;

    /** No frame: the content covers the whole dialog. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    VTImportFilesDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTImportFilesDialogContent> m_content;
};
