#pragma once

#include "library/IMediaLibManager.h"
#include "model/VTAbstractListModelBase.h"
#include "ui/collections/VTGridViewComponent.h"
#include "ui/collections/VTGridViewVariantWidthComponent.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/home/SoundPagePacks.h"
#include "ui/home/SoundPageView.h"
#include "ui/home/SoundPageViewport.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPacksComponentView.h"
#include "ui/tags/VTTagsFiltersManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <set>

class HomePageSoundLibraryOpener;
class MediaLibListModel;
class MediaLibListProxyModel;
class VTMainTopBar;
class VTMediaItemsListBox;
class VTSamplesTab;
class SoundPagePacks;
class SoundPageView;
class SoundPageViewport;
class VTSoundLibraryGridView;
class VTSoundLibraryHeaderBar;
class VTSoundPack;
class VTSoundPackView;
class AudioPlayManager;
class VTLaunchWindowSidePanel;
class VTMediaLibFile;
struct PackFilterModel;
class MediaLibFilterModel;
namespace VTTagsPanelComponents
{
class ActiveTagsBar;
}

/** The browsing panel of the samples tab: one library category as a sound list (the sound page) or as a pack
    grid, or an opened pack or folder. It builds its queries from the header bar and the filters manager, reloads
    on every filter change and on a change of connectivity, keeps the active-filter chips, the tag lists and the
    keys on offer in step with what it shows, and shows a spinner while it loads. */
class VantrelleMediaLibPanel : public juce::Component,
                               public VTTagsFiltersManager::Listener,
                               public VTMediaItemsListBox::Listener,
                               public VTMulticheckedComboBox::Listener,
                               public MediaLibPanelInfo,
                               public VTSoundPacksComponentView::Listener,
                               public VTGridViewVariantWidthComponent::Listener,
                               public VTGridViewComponent::Listener,
                               public IMediaLibManager::Listener,
                               private ListModelListener
{
public:
    VantrelleMediaLibPanel (VTSoundLibraryHeaderBar* headerBar, VTTagsFiltersManager* filtersManager,
                            VTTagsPanelComponents::ActiveTagsBar* activeTagsBar,
                            juce::PropertiesFile* settings, HomePageSoundLibraryOpener* opener);
    ~VantrelleMediaLibPanel() override;

    /** The category of a name ("Factory", "Sources", "Saved", …); none for an unknown name. */
    static std::optional<MediaType> categoryOfName (const juce::String& name);

    /** What a category looks like: its breadcrumb name, its grids' title, and its grid's kind and buttons. */
    struct CategoryLook
    {
        const char* breadcrumb;
        const char* gridTitle;
        bool variableWidth;
        bool draggable;
        bool backButton;
    };
    static CategoryLook lookOf (MediaType type);

    /** Shows the category of the name: an empty name shows every category and keeps the titles, an unknown one
        shows every category under its name. */
    void showCategory (const juce::String& name);
    /** Switches models, header bar and grids to the category, titles and presentation untouched. */
    void setCurrentMediaCategory (MediaType type);
    /** The sounds filter of the header bar and the filters manager; empty when nothing filters. */
    std::shared_ptr<MediaLibFilterModel> getFilterModel();
    /** The packs filter derived from a sounds filter (an offline tag's id negated); empty for an empty one. */
    static std::shared_ptr<PackFilterModel> getPacksFilterModel (const std::shared_ptr<MediaLibFilterModel>& filter);
    /** Opens a folder in the pack page. */
    void openSoundFolder (VTMediaLibFile* folder);
    /** Downloads the selected items of the list on show. */
    void getMissingItemsWithSelection();
    /** Whether the list scrolled to the ratio asks for the next page. */
    static bool passesPagingThreshold (double ratio) { return ratio > 0.6; }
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

    /** A pack tile or a sound's pack: opened when known, else fetched first and then opened. */
    void openPackClicked (const SoundPackId& id) override;
    void playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* playList) override;
    void playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart) override;
    void openFolderClicked (VTMediaLibFile* folder) override;
    void itemsListWasScrolled() override;
    /** What the player bar's go-to of a previewed sound opens: its pack, else its collection, else nothing. */
    static std::optional<SoundPackId> packOfSound (const VTMediaLibFile& item);

    /** The variable-width grid's "Back": the samples tab shows the list. */
    void optionButtonClicked() override;
    /** The top bar's and the header bar's spinner while what shows loads (the argument is not read). */
    void updateVisibilityForLoadingItems (bool) override;
    void updateVisibilityForLoadingVariantWidthItems (bool) override { updateVisibilityForLoadingItems (false); }
    /** Both lists load their current page again for the new connectivity. */
    void onlineStateChanged (bool online) override;
    /** The folder that files dropped on the sounds list (outside a folder row) go into for a category: "Factory"
        for the factory's editors (permissions 2), "SoundSources" for Sources, else "User". Null without a
        library. */
    static VTMediaLibFile* dropFolderFor (MediaType type);

    /** The tag ids (an offline tag's negated) and keys that occur in what shows. */
    struct UsedFilters
    {
        std::set<int> tags;
        juce::StringArray keys;
    };
    UsedFilters getUsedFilters();
    void tagsAndOptionsChanged() override;
    void comboBoxChanged (VTMulticheckedComboBox* box) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    VTSamplesTab* m_samplesTab = nullptr; ///< the owner, set by it
    bool m_gridMode = true; ///< categories as the pack grid (else the sound page); set by the samples tab
    VTMainTopBar* m_mainTopBar = nullptr; ///< the main window's breadcrumb bar
    AudioPlayManager* m_audioPlayManager = nullptr;
    VTLaunchWindowSidePanel* m_sidePanel = nullptr;
    bool isOnlyFavorites() const { return m_onlyFavorites; }
    int getSelectedListItems() const { return m_selectedListItems; }

    /** The sound page as the samples tab shows and hides it: its viewport. */
    juce::Component& getSoundPage() const { return *m_soundPageViewport; }
    SoundPageViewport& getSoundPageViewport() const { return *m_soundPageViewport; }
    SoundPageView& getSoundPageView() const { return *m_soundPageView; }
    SoundPagePacks& getSoundPagePacks() const { return *m_soundPagePacks; }
    VTMediaItemsListBox& getSoundList() const { return *m_soundList; }
    VTSoundLibraryGridView& getGridView() const { return *m_gridView; }
    VTSoundPackView& getSoundPackView() const { return *m_soundPackView; }
    const std::shared_ptr<MediaLibListProxyModel>& getListProxy() const { return m_listProxy; }
    /** How many times the filters were applied (each change of the header bar or the filters). */
    int getNumFilterUpdates() const { return m_numFilterUpdates; }

private:
    VTSoundLibraryHeaderBar* m_headerBar;
    VTTagsFiltersManager* m_filtersManager;
    VTTagsPanelComponents::ActiveTagsBar* m_activeTagsBar;
    juce::PropertiesFile* m_settings;
    HomePageSoundLibraryOpener* m_opener;

    /** Gives the sounds proxy the filter (its local-only sort with it) and, with reload, restarts at page 1. */
    void applySoundsFilter (const std::shared_ptr<MediaLibFilterModel>& filter, bool reload);
    /** The sounds proxy's order; true when it changed. */
    bool setSoundsSort (int code);
    /** The pack proxy's order; true when it changed. */
    bool setPacksSort (int code);
    void scrollSoundPageToTop();
    /** The grid kind, draggable tiles, "Back" button and titles of the category. */
    void applyCategoryLook (MediaType type);
    void scrollGridsToTop();
    /** The pack grid's titles: the category's, or "Collections" for the collection option alone. */
    void setGridTitles (const juce::String& title);
    /** Asks the manager for the sounds proxy's page, with a filter of its own so that no load reads what the
        message thread changes. */
    void requestSounds();
    bool isListOnShow() const;
    /** The list the sounds of the category go into: for Saved, Factory and Sources the content list of the
        library's main folder of that name (with a library), else the panel's own. */
    std::shared_ptr<MediaLibListModel> listModelOf (MediaType type) const;
    /** The sounds proxy shows listModelOf (type). */
    void showListOf (MediaType type);
    /** A proxy changed: the filter chips (for the sounds), the sound page's rows and its empty screen, and the
        tags and keys on offer. */
    void modelChanged (VTAbstractListModelBase* model) override;
    void modelChanged() override { modelChanged (nullptr); }
    /** The chips of both active-filter bars from the sounds proxy's filter. */
    void showChipsOfSoundsFilter();
    /** The tag lists offer only the tags in use (and the selected ones); the keys in use go to the filters. */
    void offerUsedTagsAndKeys();
    /** The opened page (and the top bar) fade in; without a top bar the page shows at once. */
    void fadeInPackPage (bool topBarFirst);

    MediaType m_mediaType = MediaType::Factory;
    bool m_onlyFavorites = false;
    int m_selectedListItems = 0;
    juce::String m_categoryName { "Factory" };
    int m_numFilterUpdates = 0;
    bool m_categoryShown = false;

    /** The list of the categories that are no main folder's content. */
    std::shared_ptr<MediaLibListModel> m_listModel;
    std::shared_ptr<MediaLibListProxyModel> m_listProxy;
    std::unique_ptr<VTMediaItemsListBox> m_soundList;
    std::unique_ptr<SoundPagePacks> m_soundPagePacks;
    std::unique_ptr<SoundPageView> m_soundPageView;
    std::unique_ptr<SoundPageViewport> m_soundPageViewport;
    std::unique_ptr<VTSoundLibraryGridView> m_gridView;
    std::shared_ptr<MediaLibListProxyModel> m_packProxy;
    std::unique_ptr<VTSoundPackView> m_soundPackView;
    /** The packs of a new search text are asked for once typing has paused. */
    struct PackSearchTimer;
    std::unique_ptr<PackSearchTimer> m_packSearchTimer;

    JUCE_DECLARE_NON_COPYABLE (VantrelleMediaLibPanel)
};
