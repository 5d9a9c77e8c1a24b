#pragma once

#include "app/VTDialogs.h"
#include "core/FeatureFlaggable.h"
#include "model/PostImportTask.h"
#include "model/VTSoundPack.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/dialogs/VTContentDialogWidgets.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <memory>

class PostTaskAction;

/** The form of the pack and collection dialog: title, description, tags, an optional cover image and audio
    preview, and whether the collection is synced. DONE checks the form and saves a new pack (or the edited
    one); with an import's task the save waits for the import, and the imported items then join the new
    collection. */
class VTCreateSoundPackDialogContent : public juce::Component,
                                       public juce::Button::Listener,
                                       public VTTagsTextEditor::Listener,
                                       public FeatureFlaggable
{
public:
    /** A thumbnail that draws its image, or its placeholder while it has none, stretched and clipped to
        rounded corners. */
    class RoundedImageComponent : public juce::ImageComponent
    {
    public:
        RoundedImageComponent (const juce::String& name, const juce::Image& placeholder);
        void paint (juce::Graphics& g) override;
        const juce::Image& getPlaceholder() const { return m_placeholder; }

    private:
        juce::Image m_placeholder;
    };

    VTCreateSoundPackDialogContent (PackType type, std::shared_ptr<VTSoundPack> pack);
    ~VTCreateSoundPackDialogContent() override;

    /** The items of an import (or chosen items) that join the new collection; the title starts as the name of
        the folder the user dropped. */
    void setInfo (const std::shared_ptr<PostImportTask>& task);

    /** The tag names (as typed, joined with ", ") and ids (negated for offline tags) of the known tags among
        the texts, in typed order. */
    static std::pair<juce::String, juce::Array<int>> stylesOf (const std::vector<juce::String>& texts);

    /** The chooser pattern of the preview formats this build reads ("*.wav;*.bwf;..."). */
    static juce::String getPreviewPatterns();

    juce::Label& getHeaderLabel() { return m_header; }
    VTModalWindowsTextEditor& getTitleEditor() { return m_title; }
    VTModalWindowsTextEditor& getDescriptionEditor() { return m_description; }
    VTIconWithTextButton& getSideButton() { return m_sideButton; }
    VTTagsTextEditor& getTagsEditor() { return m_tags; }
    RoundedImageComponent& getImageThumbnail() { return m_imageThumbnail; }
    RoundedImageComponent& getPreviewThumbnail() { return m_previewThumbnail; }
    VTIconWithTextButton& getImageBrowseButton() { return m_imageBrowse; }
    VTIconWithTextButton& getPreviewBrowseButton() { return m_previewBrowse; }
    VTModalWindowsLinkButton& getImageLink() { return m_imageLink; }
    VTModalWindowsLinkButton& getPreviewLink() { return m_previewLink; }
    VTIconWithTextToggleButton& getSyncButton() { return m_sync; }
    VTModalWindowsTextButton& getCreateButton() { return m_create; }
    const juce::String& getImagePath() const { return m_imagePath; }
    const juce::String& getPreviewPath() const { return m_previewPath; }
    bool isDescriptionExpanded() const { return m_descriptionExpanded; }
    /** True while a save started by DONE has not answered yet. */
    bool isSaving() const { return m_saving; }
    /** The height the form needs: its own, and a row step more for every row of tag chips beyond the first. */
    int getFormHeight() const;

    /** Called when the dialog should go. */
    std::function<void()> onDone;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void selectedItemChanged (VTTagsTextEditor*) override { }
    void dropdownButtonClicked (VTTagsTextEditor*, bool isOn) override;
    void chipsChanged (VTTagsTextEditor*) override;
    void updateFeaturesState() override;
    void buttonClicked (juce::Button* button) override;

private:
    void toggleDescription();
    void syncChanged();
    void handleImagePreview();
    /** Shows the picture of the file in the image thumbnail once it is read (see the definition). */
    void showPicture (const juce::File& file);
    void handleAudioPreview();
    void done();
    void saveFinished (bool failed);

    PackType m_type;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<PostImportTask> m_task;
    /** The new pack of a save that failed: a second DONE sends the same one again. */
    std::shared_ptr<VTSoundPack> m_newPack;
    bool m_saving = false;

    juce::Image m_background;
    juce::Label m_header;
    VTModalWindowsTextEditor m_title { "titleTextEditor", "Title ..." };
    VTModalWindowsTextEditor m_description { "descriptionTextEditor", "Description ..." };
    VTIconWithTextButton m_sideButton {
        "sideDescriptionButton", (VTIcomoonIcons::ICON)0xE98D, 18.0f, {}, VTIconWithTextLookAndFeel::ICON_ONLY
    };
    bool m_descriptionExpanded = true;
    VTTagsTextEditor m_tags { "tagsDropdownList", "Add some tags ...", "," };
    VTContentDialogs::TagVocabularyFollower m_tagsVocabulary { m_tags };
    RoundedImageComponent m_imageThumbnail;
    RoundedImageComponent m_previewThumbnail;
    VTIconWithTextButton m_imageBrowse {
        "imageBrowseButton", (VTIcomoonIcons::ICON)0xE986, 32.0f, {}, VTIconWithTextLookAndFeel::ICON_ONLY
    };
    VTIconWithTextButton m_previewBrowse {
        "audioPreviewBrowseButton", (VTIcomoonIcons::ICON)0xE986, 32.0f, {}, VTIconWithTextLookAndFeel::ICON_ONLY
    };
    VTModalWindowsLinkButton m_imageLink { "imageLabel", "Add an image", false };
    VTModalWindowsLinkButton m_previewLink { "audioPreviewLabel", "Add a preview", false };
    juce::String m_imagePath, m_previewPath;
    /** Counts the pictures picked: a picture read for an earlier pick is not shown. */
    int m_picturePicks = 0;
    VTIconWithTextToggleButton m_sync { "syncButton", (VTIcomoonIcons::ICON)0xE948, 23.0f, "Sync this collection",
                                        VTIconWithTextLookAndFeel::TEXT_RIGHT };
    VTModalWindowsTextButton m_create { "createButton", "DONE" };
    std::unique_ptr<HideListBoxMouseListener> m_hideListBoxListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTCreateSoundPackDialogContent)
};

/** The in-window dialog that creates a pack or collection, or edits one (330 x 506). */
class VTCreateSoundPackDialog : public IVTDialog
{
public:
    VTCreateSoundPackDialog (PackType type, std::shared_ptr<VTSoundPack> pack);
    ~VTCreateSoundPackDialog() override;

    void show() override;
    /** No frame: the content covers the whole dialog. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    VTCreateSoundPackDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTCreateSoundPackDialogContent> m_content;
};
