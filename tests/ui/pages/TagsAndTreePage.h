#pragma once

#include "app/VTUIModel.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/collections/VTTreeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A demo view of the tag-chip editor, its vocabulary the signed-in user's tags, and of a
    tree of notification-like rows, newest first. */
class TagsAndTreePage : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    TagsAndTreePage();
    ~TagsAndTreePage() override;

    /** Re-reads the tag texts of the library's tag list model into the editor's vocabulary. */
    void loadVocabulary();
    int getVocabularySize() const noexcept { return m_vocabularySize; }

    VTTagsTextEditor& getTagsEditor() { return m_tagsEditor; }
    VTTreeView& getTreeView() { return m_treeView; }
    VTTreeViewItem& getTreeRoot() { return *m_root; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void appColourThemeChanged() override;

    class NotificationItem;

private:
    void applyThemeColours();

    juce::Label m_title, m_tagsHeading, m_vocabularyNote, m_treeHeading;
    VTTagsTextEditor m_tagsEditor { "tagsDropdownList", "Add your tags", "," };
    VTTreeView m_treeView { "notificationsTreeView" };
    std::unique_ptr<VTTreeViewItem> m_root;
    int m_vocabularySize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagsAndTreePage)
};
