#pragma once

#include "app/VTUIModel.h"
#include "ui/packs/VTMediaItemsListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MediaLibListModel;
class MediaLibListProxyModel;
class VTSoundLibraryHeaderBar;

/** A demo view of the media list: the signed-in user's saved sounds in a
    VTMediaItemsListBox under a search field, previewed through the window's preview manager. */
class SoundsPage : public juce::Component,
                   public VTMediaItemsListBox::Listener,
                   public UIModel::VTUIModelDefaultListener,
                   private juce::TextEditor::Listener
{
public:
    SoundsPage();
    ~SoundsPage() override;

    VTMediaItemsListBox& getList() noexcept { return *m_list; }
    juce::TextEditor& getSearchField() noexcept { return m_search; }
    const std::shared_ptr<MediaLibListProxyModel>& getProxy() const noexcept { return m_proxy; }
    /** Shows the creators' column (the rows of shared sounds, with the avatar) instead of the cloud state. */
    void setShowCreators (bool show);

    /** Previews started through this page. */
    int getPreviewRequests() const noexcept { return m_previewRequests; }

    void playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart) override;
    /** A folder row opens the folder on the window's opened-item page. */
    void openFolderClicked (VTMediaLibFile* folder) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void applyColours();

    juce::Label m_title;
    juce::TextEditor m_search;
    juce::ToggleButton m_showCreators { "Show creators" };
    /** Not shown: it takes the item menu's "Edit tags". */
    std::unique_ptr<VTSoundLibraryHeaderBar> m_headerBar;
    std::unique_ptr<VTMediaItemsListBox> m_list;
    std::shared_ptr<MediaLibListModel> m_model;
    std::shared_ptr<MediaLibListProxyModel> m_proxy;
    int m_previewRequests = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPage)
};
