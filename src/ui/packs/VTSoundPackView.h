#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackViewFilterBar.h"
#include "ui/tags/ActiveTagsBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioPlayManager;
class MediaLibListProxyModel;
class MediaLibPanelInfo;
class VTMainTopBar;
class VTSoundFolderHeader;
class VTSoundLibraryHeaderBar;
class VTSoundPackHeader;
class VTSoundPackHeaderReduced;
class VTSoundPackView;

/** The page's three headers and which of them shows: the full pack header, the compact pack header or the
    folder header. The headers get a pointer to it. */
struct VTSoundPackViewHeader
{
    explicit VTSoundPackViewHeader (VTSoundPackView* page);
    ~VTSoundPackViewHeader();

    /** Shows the header the two flags call for and hides the others; a compact pack header that is about to
        show gets the pack it is waiting for first. */
    void applyVisibility();

    VTSoundPackView* m_page;
    std::unique_ptr<VTSoundPackHeader> m_fullHeader;
    std::unique_ptr<VTSoundPackHeaderReduced> m_compactHeader;
    std::unique_ptr<VTSoundFolderHeader> m_folderHeader;
    /** A pack or collection shows (not a folder). */
    bool m_isPack = false;
    /** A compact header shows. */
    bool m_isCompact = false;
    /** The pack the hidden compact header gets when it next shows (filling it costs as much as the full
        header, and most openings never show it). */
    std::shared_ptr<VTSoundPack> m_pendingCompactPack;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackViewHeader)
};

/** The page of an opened pack, collection or folder: a scrolling view of the item's header, the filter bar,
    the bar of active tag filters and the list of the item's sounds. A pack's full header turns compact once
    the page has scrolled by 75 pixels or while the page is narrow; a folder always shows its compact header.
    The page opens items through the shared list proxy, keeps the top bar's breadcrumb, searches, loads the
    next page as the list scrolls and imports files dropped on a collection. Message thread. */
class VTSoundPackView : public juce::Viewport,
                        public VTSoundPackViewFilterBar::Listener,
                        public VTMediaItemsListBox::Listener,
                        public juce::FileDragAndDropTarget,
                        public ListModelListener,
                        public VTTagsPanelComponents::ActiveTagsSection::Listener,
                        public UIModel::VTUIModelDefaultListener,
                        public VTThumbnail::Listener,
                        public VTMediaLibFile::Listener,
                        public FeatureFlaggable
{
public:
    /** The height of the header band, of which a compact header takes the lower 135 pixels. */
    static constexpr int headerHeight = 210;
    /** How far the page scrolls: the full header's part above the compact one. */
    static constexpr int compactOffset = 75;
    /** At this width and below a pack shows the compact header. */
    static constexpr int narrowWidth = 783;

    VTSoundPackView (VTSoundLibraryHeaderBar* headerBar, MediaLibPanelInfo* panelInfo);
    ~VTSoundPackView() override;

    /** The list proxy the page shares with the library panel; it must not be empty. */
    void setProxyModel (const std::shared_ptr<MediaLibListProxyModel>& proxy);
    const std::shared_ptr<MediaLibListProxyModel>& getProxyModel() const { return m_proxy; }

    /** Opens a pack or collection. */
    void setPack (const std::shared_ptr<VTSoundPack>& pack);
    /** Opens a folder. */
    void setFolder (VTMediaLibFile* folder);

    /** True while a pack or collection shows, false for a folder. */
    bool isShowingPack() const;
    /** The pack last opened (kept when a folder is opened afterwards). */
    std::shared_ptr<VTSoundPack> getPack() const { return m_pack; }
    /** The folder last opened; null when none was or it has gone. */
    VTMediaLibFile* getFolder() const { return m_folder.get(); }
    bool isCompact() const;
    bool isForcedCompact() const { return m_forcedCompact; }
    juce::String getSavedSearchText() const { return m_savedSearchText; }

    VTSoundPackViewHeader& getViewHeader() const { return *m_viewHeader; }
    VTSoundPackViewFilterBar& getFilterBar() const { return *m_filterBar; }
    VTTagsPanelComponents::ActiveTagsBar& getActiveFiltersBar() const { return *m_activeFiltersBar; }
    VTMediaItemsListBox& getMediaList() const { return *m_mediaList; }
    juce::Component& getContentPanel() const;
    /** Whether the active filters bar is (being) shown. */
    bool isActiveFiltersBarShown() const;

    /** Gives the main top bar its background: the full header's blurred picture for a pack, the folder
        header's picture for a folder. */
    void changeBackgroundImage();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;
    void visibilityChanged() override;

    void backButtonClicked() override;
    void searchTextChanged (const juce::String& text) override;

    void itemsListWasScrolled() override;
    void playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart) override;
    void openFolderClicked (VTMediaLibFile* folder) override;
    void openPackClicked (const SoundPackId& pack) override;
    void updateVisibilityForLoadingItems (bool isLoading) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void modelChanged() override;

    void mainTypeChanged (MediaMainType type) override;
    void tempoRangeChanged (int from, int to) override;
    void tagAdded() override;
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
    void allFiltersRemoved() override;

    /** The opened folder changed: an upload that made it a cloud folder gave it a new id, under which its list
        is asked for again. */
    void VTMediaLibFileChanged (VTMediaLibFile* item) override;

    void appColourThemeChanged() override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail) override;
    void updateFeaturesState() override { }

    //==============================================================================
    /** The main window's top bar (breadcrumb and background); null until the owner sets it. */
    VTMainTopBar* m_mainTopBar = nullptr;
    /** The preview player; previews need it. */
    AudioPlayManager* m_audioPlayManager = nullptr;
    /** The library category the pack is opened from (a MediaType; 2 is Factory), written before setPack. */
    int m_openingCategory = 0;

    class ViewPanel;

private:
    class MyScrollLockListener;

    enum class HeaderMode
    {
        compact,
        expand,
        expandToTop
    };

    void applyHeaderMode (HeaderMode mode);
    void setListHiddenBelow (int pixels);
    void showActiveFiltersBar (bool show);
    bool sectionHasChips() const;
    void listenToBackground (std::shared_ptr<VTThumbnail> thumbnail);
    /** Follows the folder's changes (none for null), and no longer those of the folder followed before. */
    void followFolder (VTMediaLibFile* folder);
    void relayoutAfterOpening();

    std::unique_ptr<VTSoundPackViewHeader> m_viewHeader;
    std::unique_ptr<VTSoundPackViewFilterBar> m_filterBar;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsBar> m_activeFiltersBar;
    std::unique_ptr<VTMediaItemsListBox> m_mediaList;
    std::unique_ptr<MyScrollLockListener> m_scrollLockListener;
    std::unique_ptr<ViewPanel> m_viewPanel;
    std::shared_ptr<MediaLibListProxyModel> m_proxy;
    MediaLibPanelInfo* m_panelInfo;
    VTSoundLibraryHeaderBar* m_headerBar;
    juce::WeakReference<VTMediaLibFile> m_folder;
    /** The folder whose list shows, while it shows. */
    juce::WeakReference<VTMediaLibFile> m_followedFolder;
    std::shared_ptr<VTSoundPack> m_pack;
    std::shared_ptr<VTThumbnail> m_backgroundThumbnail;
    juce::String m_savedSearchText;
    bool m_forcedCompact = false;
    bool m_switchingHeader = false;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackView)
};
