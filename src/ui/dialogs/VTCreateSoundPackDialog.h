#pragma once

#include "app/VTDialogs.h"
#include "model/PostImportTask.h"
#include "model/VTSoundPack.h"

#include <memory>

/** What the create-or-edit dialog of a pack or collection shows: its title, and Create (or Save). */
class VTCreateSoundPackDialogContent : public juce::Component
{
public:
    VTCreateSoundPackDialogContent (PackType type, std::shared_ptr<VTSoundPack> pack);

    /** Items to add to the collection once it is created; the title starts as the task's folder name. */
    void setInfo (const std::shared_ptr<PostImportTask>& task);

    juce::TextEditor& getTitleEditor() { return m_title; }
    juce::TextButton& getCreateButton() { return m_create; }
    juce::TextButton& getCancelButton() { return m_cancel; }

    /** Called when the dialog should go. */
    std::function<void()> onDone;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void submit();

    PackType m_type;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<PostImportTask> m_task;
    juce::Label m_heading;
    juce::TextEditor m_title;
    juce::TextButton m_create, m_cancel { "Cancel" };
};

/** The in-window dialog that creates or edits a pack or collection. */
class VTCreateSoundPackDialog : public IVTDialog
{
public:
    VTCreateSoundPackDialog (PackType type, std::shared_ptr<VTSoundPack> pack);
    ~VTCreateSoundPackDialog() override;

    VTCreateSoundPackDialogContent& getContent() { return m_content; }

private:
    VTCreateSoundPackDialogContent m_content;
};
