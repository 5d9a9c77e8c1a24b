#pragma once

#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/VTSoundPacksComponentView.h"
#include "ui/tags/VTTagsFiltersManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class HomePageSoundLibraryOpener;
class MediaLibListModel;
class MediaLibListProxyModel;
class VTMainTopBar;
class VTMediaItemsListBox;
class VTSamplesTab;
class VTSoundLibraryGridView;
class VTSoundLibraryHeaderBar;
class VTSoundPack;
class VTSoundPackView;
class VTTagsPanelEditor;
namespace VTTagsPanelComponents
{
class ActiveTagsBar;
}

/** The browsing panel of the samples tab, in its least form: one library category as a sound list (the sound
    page) or as a pack grid, or an opened pack. It builds its queries from the header bar and the filters
    manager, and reloads on every filter change. */
class VantrelleMediaLibPanel : public juce::Component,
                               public VTTagsFiltersManager::Listener,
                               public VTMulticheckedComboBox::Listener,
                               public MediaLibPanelInfo,
                               public VTSoundPacksComponentView::Listener
{
public:
    VantrelleMediaLibPanel (VTSoundLibraryHeaderBar* headerBar, VTTagsFiltersManager* filtersManager,
                            VTTagsPanelEditor* tagsEditor, VTTagsPanelComponents::ActiveTagsBar* activeTagsBar,
                            juce::PropertiesFile* settings, HomePageSoundLibraryOpener* opener);
    ~VantrelleMediaLibPanel() override;

    /** The category of a name ("Factory", "Sources", "Saved", …); none for an unknown name. */
    static std::optional<MediaType> categoryOfName (const juce::String& name);

    /** Shows the category of the name (an unknown name changes nothing). */
    void showCategory (const juce::String& name);
    /** Rebuilds the filters from the header bar and the filters manager and applies them to the grid and the list. */
    void updateViewModels();
    /** The list's search text from the header bar's active field; both views back to the top. */
    void restoreMediaLibListFilterName();
    /** A new search text (nothing while the header bar's field is the top bar's, on the home page). */
    void searchTextChanged (const juce::String& text);
    /** Shows the pack in the opened-pack view, with its name in the breadcrumb. */
    void openSoundPack (const std::shared_ptr<VTSoundPack>& pack);
    /** The category shown becomes the breadcrumb's root. */
    void addCurrentCategoryToNavBar();
    MediaType getCurrentMediaCategory() const override { return m_mediaType; }
    juce::String getCurrentCategoryName() const { return m_categoryName; }

    void setTopBar (VTMainTopBar* topBar);

    /** A pack tile of the grid: the pack opens through the samples tab. */
    void openPackClicked (const SoundPackId& id) override;
    void playPackClicked (const std::shared_ptr<VTSoundPack>&, AudioPlayList*) override { }

    void tagsAndOptionsChanged() override;
    void comboBoxChanged (VTMulticheckedComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    VTSamplesTab* m_samplesTab = nullptr; ///< the owner, set by it
    bool m_isGridView = true;

    juce::Component& getSoundPage() const { return *m_soundPage; }
    VTMediaItemsListBox& getSoundList() const { return *m_soundList; }
    VTSoundLibraryGridView& getGridView() const { return *m_gridView; }
    VTSoundPackView& getSoundPackView() const { return *m_soundPackView; }
    const std::shared_ptr<MediaLibListProxyModel>& getListProxy() const { return m_listProxy; }
    /** How many times the filters were applied (each change of the header bar or the filters). */
    int getNumFilterUpdates() const { return m_numFilterUpdates; }

private:
    VTSoundLibraryHeaderBar* m_headerBar;
    VTTagsFiltersManager* m_filtersManager;
    VTTagsPanelEditor* m_tagsEditor;
    VTTagsPanelComponents::ActiveTagsBar* m_activeTagsBar;
    juce::PropertiesFile* m_settings;
    HomePageSoundLibraryOpener* m_opener;
    VTMainTopBar* m_topBar = nullptr;

    MediaType m_mediaType = MediaType::Factory;
    juce::String m_categoryName { "Factory" };
    int m_numFilterUpdates = 0;
    bool m_categoryShown = false;

    std::shared_ptr<MediaLibListModel> m_listModel;
    std::shared_ptr<MediaLibListProxyModel> m_listProxy;
    std::unique_ptr<juce::Component> m_soundPage;
    std::unique_ptr<VTMediaItemsListBox> m_soundList;
    std::unique_ptr<VTSoundLibraryGridView> m_gridView;
    std::shared_ptr<MediaLibListProxyModel> m_packProxy;
    std::unique_ptr<VTSoundPackView> m_soundPackView;

    JUCE_DECLARE_NON_COPYABLE (VantrelleMediaLibPanel)
};
