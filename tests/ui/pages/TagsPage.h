#pragma once

#include "app/VTUIModel.h"
#include "ui/tags/VTTagsPanelEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A demo view of tag editing: "Manage tags" opens the dialog that makes and deletes the user's tags, "Edit tags
    of the selection" opens the tag editor over the sounds selected on a sounds page beside it. The page keeps the editor between openings, as the sound library's header bar does. */
class TagsPage : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    TagsPage();
    ~TagsPage() override;

    /** Opens "Manage tags". */
    void openManageTags();
    /** Opens the editor over the items; false (nothing opened) when there are none. */
    bool openEditorFor (const juce::Array<VTMediaLibFile*>& files);
    /** The sounds selected on a sounds page beside this one (none when there is no such page). */
    juce::Array<VTMediaLibFile*> getSelectedSounds();

    juce::TextButton& getManageTagsButton() { return m_manageTags; }
    juce::TextButton& getEditTagsButton() { return m_editTags; }
    VTTagsPanelEditor& getEditor() { return *m_editor; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

private:
    juce::Label m_title;
    juce::Label m_hint;
    juce::TextButton m_manageTags { "Manage tags" };
    juce::TextButton m_editTags { "Edit tags of the selection" };
    std::unique_ptr<VTTagsPanelEditor> m_editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagsPage)
};
