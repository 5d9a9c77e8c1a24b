/*
 * Shows one opened pack or folder as a scrolling page of header, filter bar, active filters and
 * sound list. setPack() and setFolder() fill the matching header, point the shared proxy model at
 * the item's content and start a load, then visibleAreaChanged() picks the full or compact header
 * from the page's width and scroll position. Header clicks, search text, tag changes and list
 * scrolling arrive as listener calls and go on to the proxy, the filter bar or the top bar.
 * Breadcrumb entries and playback callbacks hold the page weakly, as they may outlive it.
 */
#include "ui/packs/VTSoundPackView.h"

#include "app/MediaLibHelper.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTUser.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/ItemNavigationCategory.h"
#include "ui/packs/VTSoundFolderHeader.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackHeaderReduced.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/widgets/VTMainTopBar.h"

namespace
{
constexpr int filterBarHeight = VTSoundPackViewFilterBar::barHeight;
// Upper limit for the active filters bar, so that a long set of chips cannot push the list off the
// page.
constexpr int maxActiveFiltersHeight = 200;
constexpr int filtersAnimationMs = 100;
} // namespace

//==============================================================================
VTSoundPackViewHeader::VTSoundPackViewHeader (VTSoundPackView* page) : m_page (page)
{
}

// The headers were each given a pointer to this object, so they are destroyed here, while its
// other members still exist.
VTSoundPackViewHeader::~VTSoundPackViewHeader()
{
    m_folderHeader.reset();
    m_compactHeader.reset();
    m_fullHeader.reset();
}

// Brings the three headers in line with m_isPack and m_isCompact; whoever changes either flag has
// to call this afterwards. The folder header shows only in compact mode, the one mode
// visibleAreaChanged() uses for folders.
void VTSoundPackViewHeader::applyVisibility()
{
    // A pack opened while the full header shows is only remembered, and reaches the compact header
    // when that header is about to appear. This saves filling a header that may never be seen.
    if (m_isPack && m_isCompact && m_pendingCompactPack != nullptr)
    {
        const auto pack = std::move (m_pendingCompactPack);
        m_pendingCompactPack = nullptr;
        m_compactHeader->setSoundPack (pack);
    }

    m_fullHeader->setVisible (m_isPack && !m_isCompact);
    m_compactHeader->setVisible (m_isPack && m_isCompact);
    m_folderHeader->setVisible (!m_isPack && m_isCompact);
}

//==============================================================================
/** The viewed component of the page: the header band, the filter bar, the active filters bar and the list,
    75 pixels taller than the page so that scrolling by 75 leaves exactly the compact header's area. */
class VTSoundPackView::ViewPanel : public juce::Component
{
public:
    // Adds components owned by the page, not by this panel. The headers and the active filters bar
    // start hidden: applyVisibility() shows the right header, and the bar appears when it first
    // slides open.
    ViewPanel (VTSoundPackViewHeader& header, VTSoundPackViewFilterBar& filterBar, VTMediaItemsListBox& list,
               VTTagsPanelComponents::ActiveTagsBar& activeBar)
        : juce::Component ("viewPanel"), m_header (header), m_filterBar (filterBar), m_list (list), m_activeBar (activeBar)
    {
        addChildComponent (*header.m_fullHeader);
        addChildComponent (*header.m_compactHeader);
        addChildComponent (*header.m_folderHeader);
        addAndMakeVisible (filterBar);
        addAndMakeVisible (list);
        addChildComponent (activeBar);
    }

    // Reads the headers through m_header, so the header object must outlive this panel; the page's
    // destructor keeps that order.
    ~ViewPanel() override
    {
        removeChildComponent (m_header.m_fullHeader.get());
        removeChildComponent (m_header.m_compactHeader.get());
        removeChildComponent (m_header.m_folderHeader.get());
    }

    // Sets how much of the list's lower edge lies outside the visible page. The inset is a plain
    // field that triggers no layout itself, hence the direct resized() call; an unchanged value
    // returns early, so that repeated scroll events don't lay the list out again.
    static void setHiddenBelow (VTMediaItemsListBox& list, int pixels)
    {
        if (list.m_emptyScreenBottomInset == pixels)
            return;

        list.m_emptyScreenBottomInset = pixels;
        list.resized();
    }

    int activeBarHeight() const { return m_activeBarShown ? m_activeBar.getHeight() : 0; }

    void resized() override
    {
        const auto W = getWidth();
        const auto H = getHeight();
        auto area = getLocalBounds();

        auto band = area.removeFromTop (juce::jmin (area.getHeight(), VTSoundPackView::headerHeight));
        m_header.m_fullHeader->setBounds (band);
        // The compact header covers the band without its top 75 pixels. Once the page has scrolled
        // by 75, this strip sits exactly at the page's top edge, and its bottom is the same as the
        // full header's.
        m_header.m_compactHeader->setBounds (band.withTrimmedTop (juce::jmin (band.getHeight(), VTSoundPackView::compactOffset)));
        m_header.m_folderHeader->setBounds (m_header.m_compactHeader->getBounds());

        m_filterBar.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), filterBarHeight)));
        m_activeBar.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), activeBarHeight())).withWidth (W));

        setHiddenBelow (m_list, VTSoundPackView::compactOffset);
        m_list.setBounds (area);
        juce::ignoreUnused (H);
    }

    /** Slides the active filters bar open or closed in 100 ms; the list gives or takes the height. */
    void showActiveFiltersBar (bool show)
    {
        // Compares with the state last asked for, not with what is on screen, so a repeated
        // request does not restart a slide that is still running.
        if (show == m_activeBarShown)
            return;

        m_activeBarShown = show;
        const auto W = getWidth();
        const auto H = getHeight();

        juce::Component* header = m_header.m_fullHeader.get();
        if (m_header.m_isPack && m_header.m_isCompact)
            header = m_header.m_compactHeader.get();
        else if (!m_header.m_isPack)
            header = m_header.m_folderHeader.get();

        // The lower edge of the filter bar, where the active filters bar begins. Whichever header
        // is chosen, its bottom is the bottom of the header band.
        const auto top = juce::jmin (H, header->getBottom()) + m_filterBar.getHeight();
        int barHeight = 0;

        if (show)
        {
            // The bar takes its final width first, so that its required height is asked for at the
            // width it will be shown with.
            if (m_activeBar.getWidth() != W)
                m_activeBar.setSize (W, juce::jmax (0, m_activeBar.getHeight()));
            // The smallest of the limit, the wanted height and the room left. With 500 pixels
            // below the filter bar, a wanted 260 gives 200 and a wanted 40 gives 40; on a very low
            // page the result may be 0.
            barHeight = juce::jmin (maxActiveFiltersHeight, m_activeBar.getRequiredHeight(), juce::jmax (0, H - top));
            if (!m_activeBar.isVisible())
            {
                // Before its first showing the bar is placed with no height, so that it grows from
                // the filter bar's edge instead of from old bounds.
                m_activeBar.setBounds (0, top, W, 0);
                m_activeBar.setVisible (true);
            }
        }

        auto& animator = juce::Desktop::getInstance().getAnimator();
        animator.animateComponent (&m_activeBar, { 0, top, W, barHeight }, 1.0f, filtersAnimationMs, false, 1.0, 1.0);
        // The list is animated through a snapshot (the true argument), so it is not laid out and
        // painted again on every frame. JUCE hides the real list meanwhile and gives it its final
        // bounds at the end.
        animator.animateComponent (&m_list, { 0, top + barHeight, W, juce::jmax (0, H - top - barHeight) }, 1.0f,
                                   filtersAnimationMs, true, 1.0, 1.0);
    }

    bool isActiveBarShown() const { return m_activeBarShown; }

private:
    VTSoundPackViewHeader& m_header;
    VTSoundPackViewFilterBar& m_filterBar;
    VTMediaItemsListBox& m_list;
    VTTagsPanelComponents::ActiveTagsBar& m_activeBar;
    bool m_activeBarShown = false;
};

//==============================================================================
/** Hides the scroll bars of the list and the page once the list is back at its top. */
class VTSoundPackView::MyScrollLockListener : public VTMediaItemsListBox::Listener
{
public:
    MyScrollLockListener (VTSoundPackView& page, juce::Viewport* listViewport) : m_page (page), m_listViewport (listViewport) { }

    // Compact mode turns the list's vertical scroll bar on; this turns it off again whenever the
    // list stands at position 0. Scrolling without a visible bar stays allowed vertically (the
    // third argument).
    void itemsListWasScrolled() override
    {
        if (m_listViewport == nullptr || m_listViewport->getViewPositionY() != 0)
            return;

        m_listViewport->setScrollBarsShown (false, false, true, false);
        m_page.setScrollBarsShown (false, false, true, false);
    }

private:
    VTSoundPackView& m_page;
    juce::Viewport* m_listViewport;
};

//==============================================================================
VTSoundPackView::VTSoundPackView (VTSoundLibraryHeaderBar* headerBar, MediaLibPanelInfo* panelInfo)
    : m_panelInfo (panelInfo), m_headerBar (headerBar)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    // An opaque component must cover its whole area itself. paint() does so, leaving out only the
    // list's area, and that only when the list fills it with an opaque colour.
    setOpaque (true);

    m_viewHeader = std::make_unique<VTSoundPackViewHeader> (this);
    m_viewHeader->m_fullHeader = std::make_unique<VTSoundPackHeader> ("detailPackHeader", panelInfo, m_viewHeader.get());
    m_viewHeader->m_compactHeader
        = std::make_unique<VTSoundPackHeaderReduced> ("detailPackHeaderReduced", panelInfo, m_viewHeader.get());
    m_viewHeader->m_folderHeader
        = std::make_unique<VTSoundFolderHeader> ("detailFolderHeaderReduced", panelInfo, m_viewHeader.get());

    // The headers' Delete steps back through the page's top bar, whenever it is set.
    juce::Component::SafePointer<VTSoundPackView> self (this);
    const auto findTopBar = [self]() -> VTMainTopBar* { return self != nullptr ? self->m_mainTopBar : nullptr; };
    m_viewHeader->m_fullHeader->m_findMainTopBar = findTopBar;
    m_viewHeader->m_compactHeader->m_findMainTopBar = findTopBar;
    m_viewHeader->m_folderHeader->m_findMainTopBar = findTopBar;

    m_filterBar = std::make_unique<VTSoundPackViewFilterBar> (headerBar);
    m_filterBar->addListener (this);

    // Without a header bar or its filters manager the array stays empty, and the active filters
    // bar is built without tag lists.
    juce::Array<VTTagsPanelModels::TagsListboxModel*> models;
    if (headerBar != nullptr && headerBar->getTagsFiltersManager() != nullptr)
        models = headerBar->getTagsFiltersManager()->getTagsListboxModels();
    m_activeFiltersBar = std::make_unique<VTTagsPanelComponents::ActiveTagsBar> (models);
    m_activeFiltersBar->getActiveTagsSection()->addListener (this);

    m_mediaList = std::make_unique<VTMediaItemsListBox> (headerBar);
    m_mediaList->m_isPackView = true;
    m_mediaList->m_isFolderView = false;
    m_mediaList->m_pack = nullptr;
    m_mediaList->addListener (this);
    m_mediaList->getViewport()->setScrollBarsShown (false, false, true, false);
    m_scrollLockListener = std::make_unique<MyScrollLockListener> (*this, m_mediaList->getViewport());
    m_mediaList->addListener (m_scrollLockListener.get());

    m_viewPanel = std::make_unique<ViewPanel> (*m_viewHeader, *m_filterBar, *m_mediaList, *m_activeFiltersBar);
    // The page keeps ownership of the panel (false). The panel is attached last because the
    // viewport may answer with visibleAreaChanged(), which uses the headers and the list.
    setViewedComponent (m_viewPanel.get(), false);
    setScrollBarsShown (false, false, true, false);
}

VTSoundPackView::~VTSoundPackView()
{
    // Listeners are removed first, while the objects they are registered with still exist, so that
    // none of these can call into a half-destroyed page.
    followFolder (nullptr);

    if (m_backgroundThumbnail != nullptr)
        m_backgroundThumbnail->removeListener (this);

    if (m_proxy != nullptr)
        m_proxy->removeListener (this);

    m_filterBar->removeListener (this);
    m_activeFiltersBar->getActiveTagsSection()->removeListener (this);
    m_mediaList->removeListener (this);
    m_mediaList->removeListener (m_scrollLockListener.get());

    m_savedSearchText = {};
    m_backgroundThumbnail.reset();
    m_pack.reset();
    m_proxy.reset();

    // The panel is detached and destroyed before the components it refers to: its destructor still
    // uses the headers, and detaching may cause a last visibleAreaChanged().
    setViewedComponent (nullptr, false);
    m_viewPanel.reset();
    m_scrollLockListener.reset();
    m_mediaList.reset();
    m_activeFiltersBar.reset();
    m_filterBar.reset();
    m_viewHeader.reset();

    // Asks for the existing instance only, so that closing the page during shutdown does not
    // create the model again.
    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);
}

juce::Component& VTSoundPackView::getContentPanel() const
{
    return *m_viewPanel;
}

bool VTSoundPackView::isActiveFiltersBarShown() const
{
    return m_viewPanel->isActiveBarShown();
}

bool VTSoundPackView::isShowingPack() const
{
    return m_viewHeader->m_isPack;
}

bool VTSoundPackView::isCompact() const
{
    return m_viewHeader->m_isCompact;
}

//==============================================================================
void VTSoundPackView::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();

    // The list fills its own area with its background: when that colour is opaque, the page fills only around it
    // rather than under it too.
    if (m_mediaList->isVisible() && m_mediaList->getAlpha() >= 1.0f && theme->getDefaultGridViewBackgroundColour().isOpaque())
        g.excludeClipRegion (getLocalArea (m_mediaList.get(), m_mediaList->getLocalBounds()));

    g.fillAll (theme->getSoundPackViewFilterBarBackgroundColour());
}

void VTSoundPackView::appColourThemeChanged()
{
    repaint();
}

void VTSoundPackView::resized()
{
    // Keeps the panel's position, and with it the scroll offset. A page 600 pixels tall gets a
    // panel of 675, which leaves a scroll range of 0 to 75. The base class call then works out the
    // visible area anew, which can lead to visibleAreaChanged().
    m_viewPanel->setBounds (m_viewPanel->getX(), m_viewPanel->getY(), getWidth(), getHeight() + compactOffset);
    juce::Viewport::resized();
}

void VTSoundPackView::setListHiddenBelow (int pixels)
{
    ViewPanel::setHiddenBelow (*m_mediaList, pixels);
}

// Switches header and scroll bars together. Compact moves the page to offset 75 and lets the list
// show its vertical bar; expand leaves the page where it is; expandToTop also returns it to 0 and
// ends the compact mode forced by a narrow page.
void VTSoundPackView::applyHeaderMode (HeaderMode mode)
{
    auto& header = *m_viewHeader;
    // setViewPosition() calls visibleAreaChanged() before it returns. While this flag is set that
    // call does nothing, which prevents a switch from starting another one; the old value comes
    // back on every way out of the method.
    const juce::ScopedValueSetter<bool> switching (m_switchingHeader, true);

    if (mode == HeaderMode::compact)
    {
        header.m_isCompact = true;
        header.applyVisibility();
        m_mediaList->getViewport()->setScrollBarsShown (true, false, true, false);
        setScrollBarsShown (false, false, true, false);
        setViewPosition (0, compactOffset);
        return;
    }

    header.m_isCompact = false;
    header.applyVisibility();
    m_mediaList->getViewport()->setScrollBarsShown (false, false, true, false);
    setScrollBarsShown (false, false, true, false);

    if (mode == HeaderMode::expandToTop)
    {
        setViewPosition (0, 0);
        m_forcedCompact = false;
    }
}

// Chooses the header after each scroll or size change, then passes the resulting offset on to the
// top bar's image, the full header and the list.
void VTSoundPackView::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    // The header switch scrolls the page itself; the switch's own scroll is taken up below.
    if (m_switchingHeader)
        return;

    const auto& header = *m_viewHeader;
    const auto y = area.getY();

    if (header.m_isPack)
    {
        if (area.getWidth() <= narrowWidth)
        {
            // A narrow page is compact at any scroll position. The flag records that width was the
            // cause, so that widening the page can undo it.
            m_forcedCompact = true;
            applyHeaderMode (HeaderMode::compact);
        }
        else if (y >= compactOffset)
        {
            // A page at 75 that was forced compact has become wide again, so it opens at the top.
            // A page the user scrolled to 75 has no such flag and stays compact.
            applyHeaderMode (header.m_isCompact && m_forcedCompact ? HeaderMode::expandToTop : HeaderMode::compact);
        }
        else if (header.m_isCompact)
        {
            // Between 0 and 74 a compact pack page gets its full header back without being moved;
            // if the full header shows already, nothing needs switching.
            applyHeaderMode (HeaderMode::expand);
        }
    }
    else
    {
        applyHeaderMode (HeaderMode::compact);
    }

    // Where the page stands now (a switch may have scrolled it).
    const auto offset = getViewPositionY();
    changeBackgroundImage();
    // The offset is a plain field, so the header has to be laid out by hand to take it up.
    header.m_fullHeader->m_scrollOffset = offset;
    header.m_fullHeader->resized();
    // At offset 0 the panel's last 75 pixels lie below the page's edge; at 75 none do. An offset
    // of 30 gives an inset of 45.
    setListHiddenBelow (compactOffset - offset);
}

// Hands the top bar the image of the current header, preferring m_background and falling back to
// m_backgroundSource. For a pack the full header supplies it even while the compact one shows.
void VTSoundPackView::changeBackgroundImage()
{
    if (m_mainTopBar == nullptr)
        return;

    const auto& header = *m_viewHeader;
    juce::Image image;

    if (header.m_isPack)
        image = header.m_fullHeader->m_background.isValid() ? header.m_fullHeader->m_background
                                                            : header.m_fullHeader->m_backgroundSource;
    else
        image = header.m_folderHeader->m_background.isValid() ? header.m_folderHeader->m_background
                                                              : header.m_folderHeader->m_backgroundSource;

    m_mainTopBar->setBackgroundImage (image, header.m_isPack);
    m_mainTopBar->repaint();
}

// Showing the page switches the samples tab to its opened-pack view and borrows the sort box of
// the header bar; hiding it reverses both. Code that adds something to one branch should undo it
// in the other.
void VTSoundPackView::visibilityChanged()
{
    auto* samplesTab = m_headerBar != nullptr ? m_headerBar->getSamplesTab() : nullptr;
    const bool isPack = m_viewHeader->m_isPack;

    if (isVisible())
    {
        if (samplesTab != nullptr)
        {
            samplesTab->setView (VTSamplesTab::OpenedPackView);
            samplesTab->resized();
        }

        if (m_mainTopBar != nullptr)
        {
            if (!m_mainTopBar->isDetailNavigationShown())
                m_mainTopBar->showDetailNavigation();

            if (m_headerBar != nullptr)
            {
                m_headerBar->hideFoldersFilter (!isPack);
                // The sort box is only lent: the filter bar shows it until the page is hidden,
                // when the header bar attaches it again.
                m_filterBar->setLentSortByComboBox (m_headerBar->lendSortByComboBox());
            }
            m_filterBar->setGenreButtonWanted (!isPack);
            m_filterBar->resized();
        }
    }
    else
    {
        if (samplesTab != nullptr)
        {
            samplesTab->setView (VTSamplesTab::LibraryView);
            samplesTab->resized();
        }

        if (m_mainTopBar != nullptr)
            m_mainTopBar->hideDetailNavigation();

        if (m_headerBar != nullptr)
        {
            m_headerBar->hideFoldersFilter (false);
            // The box is lent only when a top bar is set, so the state is checked before it is
            // taken back. The filter bar's pointer is cleared as well, so it no longer refers to a
            // box that the header bar lays out.
            if (m_headerBar->isSortByLent())
            {
                m_headerBar->attachOwnedSortByComboBox();
                m_filterBar->setLentSortByComboBox (nullptr);
            }
            m_headerBar->resized();
        }
    }

    m_viewHeader->m_fullHeader->updateShadow();
    m_viewHeader->m_folderHeader->updateShadow();
}

//==============================================================================
void VTSoundPackView::setProxyModel (const std::shared_ptr<MediaLibListProxyModel>& proxy)
{
    jassert (proxy != nullptr);

    // Setting the same proxy again changes nothing, which keeps the page registered with it just
    // once.
    if (m_proxy == proxy)
        return;

    if (m_proxy != nullptr)
        m_proxy->removeListener (this);

    m_proxy = proxy;

    if (m_proxy != nullptr)
        m_proxy->addListener (this);
}

void VTSoundPackView::listenToBackground (std::shared_ptr<VTThumbnail> thumbnail)
{
    if (m_backgroundThumbnail != nullptr)
    {
        m_backgroundThumbnail->removeListener (this);
        // Reopening the same pack keeps its image; only a thumbnail being replaced by another has
        // its image released. The comparison has to come before the move below, which empties the
        // argument.
        if (m_backgroundThumbnail != thumbnail)
            m_backgroundThumbnail->releaseImage();
    }

    m_backgroundThumbnail = std::move (thumbnail);

    if (m_backgroundThumbnail != nullptr)
        m_backgroundThumbnail->addListener (this);
}

// Moves the page's registration from the folder followed so far to the given one. Null just stops
// following, as setPack() and the destructor do.
void VTSoundPackView::followFolder (VTMediaLibFile* folder)
{
    if (m_followedFolder == folder)
        return;

    if (auto* followed = m_followedFolder.get())
        followed->m_listeners.remove (this);

    m_followedFolder = folder;

    if (folder != nullptr)
        folder->m_listeners.add (this);
}

void VTSoundPackView::VTMediaLibFileChanged (VTMediaLibFile* item)
{
    if (item == nullptr || item != m_followedFolder.get() || m_proxy == nullptr || isShowingPack())
        return;

    // The shared proxy may list something else by now; only the folder's own list follows it.
    const auto id = (int)item->getLookupId();

    if (m_proxy->m_ownerType != 1 || m_proxy->m_mediaModel != item->getContentModel() || m_proxy->m_ownerId == id)
        return;

    // Reached only when the followed folder's lookup id has changed. If the proxy lists owner 12
    // and the folder now reports 57, the owner becomes 57 and the list is loaded again; other
    // changes of the folder cause no load.
    m_proxy->m_ownerId = id;
    m_proxy->loadItemsAsync (true);
}

// Shows the pack in place of the current item. Null is ignored and leaves the page as it was.
// Adding a breadcrumb is left to the caller, so entries in the trail can call this without growing
// it.
void VTSoundPackView::setPack (const std::shared_ptr<VTSoundPack>& pack)
{
    if (pack == nullptr)
        return;

    auto& header = *m_viewHeader;
    m_pack = pack;
    followFolder (nullptr);
    header.m_isPack = true;
    header.m_fullHeader->setSoundPack (pack);
    if (header.m_isCompact)
        header.m_compactHeader->setSoundPack (pack);
    else
        header.m_pendingCompactPack = pack;
    header.applyVisibility();

    m_mediaList->m_isPackView = true;
    m_mediaList->m_isFolderView = false;
    m_mediaList->m_pack = pack;

    // From the factory category a pack gives 2 and another type 3; from elsewhere the result is 4.
    // The owner type below depends on the pack alone, so a collection opened outside the factory
    // category has media type 4 and owner type 3.
    const int mediaType = m_openingCategory == (int)MediaType::Factory ? (pack->type == PackType::Pack ? 2 : 3) : 4;
    m_mediaList->m_mediaCategory = mediaType;

    // Cleared without a change message, so emptying the box does not come back as a search.
    m_filterBar->getSearchBar().getTextEditor()->setText ({}, false);

    if (m_proxy != nullptr)
    {
        m_proxy->m_mediaType = (MediaType)mediaType;
        m_proxy->m_ownerId = (int)SoundPackId::keyOf (pack->id, pack->offline);
        m_proxy->m_ownerType = pack->type == PackType::Pack ? 2 : 3;
        // The filter text is saved before the next line clears it, for backButtonClicked() to put
        // back. The clearing is silent because the load below follows once owner and model are
        // set.
        m_savedSearchText = m_proxy->m_name;
        m_proxy->setFilterName ({}, juce::dontSendNotification);
        m_proxy->setModel (pack->getModel());
        m_mediaList->setMediaItemsModel (m_proxy, nullptr);
        m_proxy->loadItemsAsync (true);
    }
    else
    {
        m_mediaList->setMediaItemsModel (pack->getModel(), nullptr);
    }

    listenToBackground (pack->getRectangularThumbnail());

    setViewPosition (0, 0);
    changeBackgroundImage();
    relayoutAfterOpening();
}

// Does for a folder what setPack() does for a pack, with owner type 1 and the folder's lookup id
// as owner. The page also follows the folder, as that id can change while it is shown.
void VTSoundPackView::setFolder (VTMediaLibFile* folder)
{
    if (folder == nullptr)
        return;

    auto& header = *m_viewHeader;
    m_folder = folder;
    followFolder (folder);
    header.m_isPack = false;
    header.m_folderHeader->setSoundFolder (folder);
    header.applyVisibility();

    m_mediaList->m_isPackView = false;
    m_mediaList->m_isFolderView = true;
    m_mediaList->m_pack = nullptr;
    m_mediaList->m_mediaCategory = m_panelInfo != nullptr ? (int)m_panelInfo->getCurrentMediaCategory() : 4;

    m_filterBar->getSearchBar().getTextEditor()->setText ({}, false);

    if (m_proxy != nullptr)
    {
        m_savedSearchText = m_proxy->m_name;
        m_proxy->setFilterName ({}, juce::dontSendNotification);
        m_proxy->m_ownerId = (int)folder->getLookupId();
        m_proxy->m_ownerType = 1;
        m_proxy->setModel (folder->getContentModel());
        m_mediaList->setMediaItemsModel (m_proxy, folder);
        m_proxy->loadItemsAsync (true);
    }
    else
    {
        m_mediaList->setMediaItemsModel (folder->getContentModel(), folder);
    }

    setViewPosition (0, 0);
    changeBackgroundImage();
    relayoutAfterOpening();
}

void VTSoundPackView::relayoutAfterOpening()
{
    // The header that the item and the page's size call for, also when the page did not move.
    visibleAreaChanged (getViewArea());
    m_viewPanel->resized();
    m_viewPanel->repaint();
}

void VTSoundPackView::openPackClicked (const SoundPackId& id)
{
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    auto pack = packs != nullptr ? packs->getPackById (id) : nullptr;

    if (pack == nullptr)
        return;

    if (m_mainTopBar != nullptr)
    {
        // If the trail already has an entry with this pack's name, it is cut at the first such
        // entry before the new one is added. The search stops there, since the call changes the
        // list being walked.
        if (auto* crumbs = m_mainTopBar->getDetailNavigationPanel())
            for (int i = 0; i < crumbs->getNumCategories(); ++i)
                if (crumbs->getCategory (i)->getCategoryName() == pack->name)
                {
                    m_mainTopBar->removeNavigationCategories (i);
                    break;
                }

        // The entry may outlive the page: it opens the pack only while the page exists.
        juce::Component::SafePointer<VTSoundPackView> self (this);
        // The entry shares ownership of the pack, so the pack can be opened again however long the
        // entry stays in the trail.
        m_mainTopBar->addNavigationCategory (new ItemNavigationCategory (pack,
                                                                         [self, pack]
                                                                         {
                                                                             if (self != nullptr)
                                                                                 self->setPack (pack);
                                                                         }));
    }

    setPack (pack);
}

void VTSoundPackView::openFolderClicked (VTMediaLibFile* folder)
{
    if (folder == nullptr)
        return;

    if (m_mainTopBar != nullptr)
    {
        juce::Component::SafePointer<VTSoundPackView> self (this);
        juce::WeakReference<VTMediaLibFile> weakFolder (folder);
        // Unlike a pack, a folder is held weakly: once it has been deleted, choosing its entry
        // does nothing.
        m_mainTopBar->addNavigationCategory (new ItemNavigationCategory (*folder,
                                                                         [self, weakFolder]
                                                                         {
                                                                             if (self != nullptr && weakFolder != nullptr)
                                                                                 self->setFolder (weakFolder.get());
                                                                         }));
    }

    setFolder (folder);
}

void VTSoundPackView::backButtonClicked()
{
    if (m_mainTopBar != nullptr)
        m_mainTopBar->showPreviousCategory();

    if (m_proxy != nullptr)
        m_proxy->setFilterName (m_savedSearchText, juce::dontSendNotification);
}

void VTSoundPackView::searchTextChanged (const juce::String& text)
{
    if (m_proxy != nullptr)
        m_proxy->setFilterName (text, juce::sendNotificationAsync);
}

void VTSoundPackView::playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart)
{
    if (m_audioPlayManager == nullptr || item == nullptr)
        return;

    juce::Component::SafePointer<VTSoundPackView> self (this);
    juce::WeakReference<VTMediaLibFile> weakItem (item);
    // The callback opens the pack or collection the sound belongs to. A pack id other than 0 wins
    // over a collection id: with pack 0 and collection 9, collection 9 opens. It does nothing once
    // the page or the sound is gone.
    MediaLibHelper::prelisten (
        item,
        [self, weakItem]
        {
            if (self == nullptr || weakItem == nullptr)
                return;

            if (weakItem->m_packId != 0)
                self->openPackClicked ({ weakItem->m_packId, PackType::Pack });
            else if (weakItem->m_collectionId != 0)
                self->openPackClicked ({ weakItem->m_collectionId, PackType::Collection });
        },
        playList, restart, m_audioPlayManager);
}

void VTSoundPackView::itemsListWasScrolled()
{
    if (m_proxy == nullptr)
        return;

    auto* viewport = m_mediaList->getViewport();
    auto* content = viewport != nullptr ? viewport->getViewedComponent() : nullptr;

    if (content == nullptr)
        return;

    // A list no taller than its view has nothing to scroll towards: no page is asked for by scrolling.
    const auto scrollable = content->getHeight() - viewport->getViewHeight();
    if (scrollable <= 0)
        return;

    // The next page is asked for past 60 percent of the way. With content 2000 pixels tall in a
    // view of 500, the way is 1500, so position 900 is not yet enough and 901 is.
    const auto fraction = (double)viewport->getViewPositionY() / (double)scrollable;
    auto source = m_proxy->m_mediaModel;

    if (fraction <= 0.6 || !m_proxy->m_serverBacked || source == nullptr)
        return;

    if (m_proxy->takeNextPage())
        m_proxy->loadItemsAsync (source->resetPages.load());
}

void VTSoundPackView::updateVisibilityForLoadingItems (bool isLoading)
{
    // All three headers are told, hidden ones included, so a header switch during loading shows
    // the right state.
    m_viewHeader->m_fullHeader->getOptions().updateModelVisibility (isLoading);
    m_viewHeader->m_compactHeader->getOptions().updateModelVisibility (isLoading);
    m_viewHeader->m_folderHeader->getOptions().updateModelVisibility (isLoading);
}

// Accepts files only while a pack is shown. A user with permission 2 may drop on any pack; others
// need the import feature enabled and a pack of type Collection. With no user manager or current
// user, the second rule alone decides.
bool VTSoundPackView::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (!m_viewHeader->m_isPack || m_pack == nullptr)
        return false;

    auto* users = UserInfoManager::getInstanceWithoutCreating();
    const auto user = users != nullptr ? users->getCurrentUser() : nullptr;
    const bool editor = user != nullptr && user->permissions.load() == 2;
    const bool allowed
        = editor || (getFeatureState (Feature::importDnd) == FeatureState::enabled && m_pack->type == PackType::Collection);

    // Devices, pipes, sockets and missing paths leave nothing to answer.
    return allowed && MediaLibHelper::hasFilesForDrop (files);
}

void VTSoundPackView::filesDropped (const juce::StringArray& files, int, int)
{
    // The conditions are checked again at the drop, since user, pack or files may have changed
    // since the drag began. The drop position plays no part.
    if (m_pack == nullptr || !isInterestedInFileDrag (files))
        return;

    if (const auto kept = MediaLibHelper::filesForDrop (files); !kept.isEmpty())
        MediaLibHelper::importFilesToPack (kept, m_pack);
}

void VTSoundPackView::modelChanged()
{
    if (m_proxy == nullptr)
        return;

    juce::Array<int> used;
    auto source = m_proxy->m_mediaModel;

    if (source != nullptr)
    {
        // The list is copied under the model's lock, so that code holding the same lock cannot
        // change it halfway through; the rest works on the copy.
        const juce::ScopedLock sl (source->getLock());
        used = (!m_proxy->m_sortAll) ? source->usedMediaMainTypes : m_proxy->m_usedMediaMainTypes;
    }
    else
    {
        used = m_proxy->m_usedMediaMainTypes;
    }

    juce::Array<MediaMainType> types;
    for (auto t : used)
        types.addIfNotAlreadyThere ((MediaMainType)t);

    // A narrowed result keeps offering the wider choice.
    if (types.size() == 1 && m_filterBar->getMainTypesInUse().size() >= 2)
        return;

    // An empty result does replace the choice; only a single type leaves a bar with two or more as
    // it is.
    m_filterBar->setMainTypesInUse (types);
}

//==============================================================================
bool VTSoundPackView::sectionHasChips() const
{
    auto* view = m_activeFiltersBar->getActiveTagsSection()->getTagsView();
    return view != nullptr
        && (view->getNumTagChips() > 0 || view->getTempoChip() != nullptr || view->getKeyChip() != nullptr
            || view->getMainTypeChip() != nullptr);
}

void VTSoundPackView::showActiveFiltersBar (bool show)
{
    m_viewPanel->showActiveFiltersBar (show);
}

void VTSoundPackView::mainTypeChanged (MediaMainType type)
{
    showActiveFiltersBar (sectionHasChips());

    if (type == MediaMainType::None)
        m_filterBar->resetMainTypeFilter();
}

void VTSoundPackView::tempoRangeChanged (int from, int to)
{
    showActiveFiltersBar (sectionHasChips());

    // Passes the range on to the interval panel of the header bar, so that both places show the
    // same tempo.
    if (m_headerBar != nullptr && m_headerBar->getTagsFiltersManager() != nullptr)
        if (auto* interval = m_headerBar->getTagsFiltersManager()->getIntervalPanel())
            interval->setValues (from, to, true);
}

void VTSoundPackView::tagAdded()
{
    // The section's tags were set again from the tag lists, which another bar's "Clear all" may have emptied.
    showActiveFiltersBar (sectionHasChips());
}

void VTSoundPackView::tagRemoved (std::shared_ptr<VTMediaLibTag>)
{
}

void VTSoundPackView::allFiltersRemoved()
{
    showActiveFiltersBar (false);
}

void VTSoundPackView::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    auto& header = *m_viewHeader;

    // Both pack headers take the new image, also the hidden one. The top bar comes after them
    // because changeBackgroundImage() reads its image from the full header.
    for (IVTSoundPackHeader* each :
         { (IVTSoundPackHeader*)header.m_fullHeader.get(), (IVTSoundPackHeader*)header.m_compactHeader.get() })
    {
        each->updateBackgroundThumbnail();
        each->resized();
        each->repaint();
    }

    changeBackgroundImage();
}
