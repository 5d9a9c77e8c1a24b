/*
 * Switches between three views of the sound library: the grid of packs, the sound page (a row of
 * packs above a list of sounds) and the page of one opened pack or folder. The header bar's and
 * filter manager's controls are read into a filter, which goes to the grid's pack proxy, the
 * list's proxy and the opened page's proxy. The proxies report back through modelChanged, which
 * updates empty screen, chips, offered tags and loading signs. Nothing is requested until
 * showCategory has set m_categoryShown, and which view is visible decides what is loaded again.
 */
#include "ui/mainwindow/VantrelleMediaLibPanel.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTSoundPack.h"
#include "model/VTUser.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/home/SoundPagePacks.h"
#include "ui/home/SoundPageView.h"
#include "ui/home/SoundPageViewport.h"
#include "ui/packs/ItemNavigationCategory.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

#include <cmath>

namespace
{
// comboBoxChanged compares the old and new selection under this mask: a change in one of these
// bits loads both lists again with a new filter, while a change outside it can only alter the
// sort.
constexpr int filterBits = 4 | 8 | 128 | 1024 | 2048 | 4096;
constexpr int collectionBit = 2048;
constexpr int fadeMs = 100;

// Names are matched exactly, case included. showCategory treats a name that is not in this table
// as MediaType::All but still shows it as the title.
const std::pair<const char*, MediaType> categoryNames[] = {
    { "Factory", MediaType::Factory }, { "Collections", MediaType::Collections },
    { "Saved", MediaType::Saved },     { "Shared", MediaType::Shared },
    { "Liked", MediaType::Liked },     { "Sources", MediaType::Sources },
};
} // namespace

// A one-shot pause. The timer stops before the callback runs, so the callback fires once per
// start, and starting it again while it runs begins the pause anew.
struct VantrelleMediaLibPanel::PackSearchTimer : public juce::Timer
{
    explicit PackSearchTimer (std::function<void()> callback) : m_callback (std::move (callback)) { }
    void timerCallback() override
    {
        stopTimer();
        m_callback();
    }
    std::function<void()> m_callback;
};

// The pointers passed in are not owned, and this class tests each for null before calling through
// it. The proxies get this panel as listener before the sound page exists, which modelChanged
// allows for by testing m_soundPageView.
VantrelleMediaLibPanel::VantrelleMediaLibPanel (VTSoundLibraryHeaderBar* headerBar, VTTagsFiltersManager* filtersManager,
                                                VTTagsPanelComponents::ActiveTagsBar* activeTagsBar,
                                                juce::PropertiesFile* settings, HomePageSoundLibraryOpener* opener)
    : juce::Component ("VantrelleMediaLibPanel")
    , m_headerBar (headerBar)
    , m_filtersManager (filtersManager)
    , m_activeTagsBar (activeTagsBar)
    , m_settings (settings)
    , m_opener (opener)
{
    setWantsKeyboardFocus (true);
    // The grid's pack list is loaded by the grid (through the packs manager), not by its proxy's own pause: the
    // packs of a search are asked for here, also while the grid is hidden behind the sound page.
    m_packSearchTimer = std::make_unique<PackSearchTimer> (
        [this]
        {
            if (!m_categoryShown)
                return;
            auto packFilter = getPacksFilterModel (getFilterModel());
            if (packFilter == nullptr)
                packFilter = std::make_shared<PackFilterModel>();
            // Name and sort come from the grid's proxy, because searchTextChanged has already put
            // the new text there when this runs.
            packFilter->name = m_gridView->getProxy()->m_name;
            packFilter->sortBy = m_gridView->getProxy()->m_sortBy;
            packFilter->mediaType = m_mediaType;
            m_gridView->setFilterModel (packFilter);
        });
    // The panel's own list, used for each category that has no list in the library; see
    // listModelOf.
    m_listModel = std::make_shared<MediaLibListModel>();
    m_listProxy = std::make_shared<MediaLibListProxyModel>();
    m_listProxy->m_mediaType = m_mediaType;
    m_listProxy->setModel (m_listModel);

    m_soundList = std::make_unique<VTMediaItemsListBox> (headerBar);
    m_soundList->m_mediaCategory = (int)m_mediaType;
    m_soundList->setMediaItemsModel (m_listProxy, nullptr);
    m_soundList->addListener (this);
    m_listProxy->addListener (this);

    m_gridView = std::make_unique<VTSoundLibraryGridView> (filtersManager);
    m_gridView->getFixedGrid().addListenerToView (this);
    m_gridView->getFixedGrid().addListener (static_cast<VTGridViewComponent::Listener*> (this));
    m_gridView->getVariantWidthGrid().addListenerToView (this);
    m_gridView->getVariantWidthGrid().addListener (this);
    m_gridView->getProxy()->addListener (this);
    addAndMakeVisible (*m_gridView);

    m_soundPagePacks = std::make_unique<SoundPagePacks> ("soundPagePacks", opener);
    m_soundPagePacks->initializeUI();
    if (auto* row = m_soundPagePacks->getViewport())
        row->setHorizontalWheelScrollEnabled (false);
    // The row of packs shares the grid's proxy, so one filter and one load serve both the grid and
    // the sound page.
    m_soundPagePacks->setModel (m_gridView->getProxy());
    m_soundPagePacks->addListenerToView (this);
    m_soundPageViewport = std::make_unique<SoundPageViewport> (m_soundList->getViewport());
    m_soundPageView = std::make_unique<SoundPageView> (m_soundPagePacks.get(), m_soundList.get());
    // With false the viewport does not own the page. The panel keeps it in a unique_ptr, and the
    // destructor detaches it before freeing it.
    m_soundPageViewport->setViewedComponent (m_soundPageView.get(), false);
    addChildComponent (*m_soundPageViewport);

    m_packProxy = std::make_shared<MediaLibListProxyModel>();
    m_soundPackView = std::make_unique<VTSoundPackView> (headerBar, this);
    m_soundPackView->setProxyModel (m_packProxy);
    m_packProxy->addListener (this);
    addChildComponent (*m_soundPackView);

    // The library is not created for the panel's sake. If there is none yet, the panel is not
    // registered with it, and requestSounds loads through the proxy instead.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->addListener (this);

    if (m_headerBar != nullptr)
        m_headerBar->setSortByListener (this);

    applyCategoryLook (m_mediaType);
}

// The timer stops first, since its callback uses the grid and the filter. After that the panel
// leaves each listener list while the object that holds the list still exists; the models and
// proxies are shared pointers and may live on after the panel.
VantrelleMediaLibPanel::~VantrelleMediaLibPanel()
{
    m_packSearchTimer->stopTimer();
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->removeListener (this);
    m_packProxy->removeListener (this);
    m_gridView->getFixedGrid().removeListener (static_cast<VTGridViewComponent::Listener*> (this));
    // The header bar outlives the panel in the samples tab: its sort box must not call a panel that is gone.
    if (m_headerBar != nullptr && m_headerBar->getSortByListener() == this)
        m_headerBar->setSortByListener (nullptr);
    if (m_headerBar != nullptr && m_headerBar->getFiltersListener() == this)
        m_headerBar->setFiltersListener (nullptr);
    m_soundList->removeListener (this);
    m_listProxy->removeListener (this);
    m_gridView->getProxy()->removeListener (this);
    m_soundPagePacks->removeListenerFromView (this);
    // The page and its viewport go before the list and the packs row they show.
    m_soundPageViewport->setViewedComponent (nullptr, false);
    m_soundPageViewport.reset();
    m_soundPageView.reset();
    m_gridView->getVariantWidthGrid().removeListener (this);
    m_gridView->getFixedGrid().removeListenerFromView (this);
    m_gridView->getVariantWidthGrid().removeListenerFromView (this);
    // The opened page goes first: it hands the header bar's sort box back when it hides.
    m_soundPackView.reset();
}

std::optional<MediaType> VantrelleMediaLibPanel::categoryOfName (const juce::String& name)
{
    for (const auto& [text, type] : categoryNames)
        if (name == text)
            return type;
    return std::nullopt;
}

// The source of all that differs in looks between categories: applyCategoryLook takes the grid
// settings and title, comboBoxChanged the title and addCurrentCategoryToNavBar the breadcrumb.
// Types without a case, such as Sources and All, get the default row.
VantrelleMediaLibPanel::CategoryLook VantrelleMediaLibPanel::lookOf (MediaType type)
{
    switch (type)
    {
    case MediaType::Factory:
        return { "Factory", "Velkoras", true, true, true };
    case MediaType::Collections:
        return { "Collections", "Test", false, false, false };
    case MediaType::Saved:
        return { "Saved", "My collections", false, true, false };
    case MediaType::Shared:
        return { "Shared", "Velkoras", false, true, false };
    case MediaType::Liked:
        return { "Liked", "Velkoras", true, false, false };
    default:
        return { "None", "Test", false, false, false };
    }
}

// Null is a valid value: the opened page then appears without a fade and no breadcrumbs are added.
// The opened page gets the same pointer, so both must be changed together.
void VantrelleMediaLibPanel::setTopBar (VTMainTopBar* topBar)
{
    m_mainTopBar = topBar;
    m_soundPackView->m_mainTopBar = topBar;
}

// The order matters. The category comes first, then the flag and the visible view, and only then
// updateViewModels, which does nothing before the flag is set and loads sounds only when the sound
// page is visible. An empty name means all sounds and leaves the titles as they are.
void VantrelleMediaLibPanel::showCategory (const juce::String& name)
{
    if (name.isEmpty())
    {
        m_onlyFavorites = false;
        setCurrentMediaCategory (MediaType::All);
    }
    else
    {
        // "Liked" is a category and a restriction at once; applySoundsFilter hands this flag to
        // the list's proxy.
        m_onlyFavorites = name == "Liked";
        setCurrentMediaCategory (categoryOfName (name).value_or (MediaType::All));
        m_categoryName = name;
        if (m_headerBar != nullptr)
            m_headerBar->setTitle (name);
        if (m_mainTopBar != nullptr)
            m_mainTopBar->setTitle (name);
    }

    m_categoryShown = true;
    // Leaves any opened pack or folder; of the other two views exactly one is shown, as m_gridMode
    // says.
    m_soundPackView->setVisible (false);
    m_soundPageViewport->setVisible (!m_gridMode);
    m_gridView->setVisible (m_gridMode);
    updateViewModels();
    restoreMediaLibListFilterName();
    if (m_headerBar != nullptr)
    {
        m_headerBar->getListViewButton().setVisible (true);
        m_headerBar->getGridViewButton().setVisible (true);
        m_headerBar->resized();
    }
}

// Choosing the same category again still scrolls to the top and looks up its list anew, but leaves
// the grid's pack source alone.
void VantrelleMediaLibPanel::setCurrentMediaCategory (MediaType type)
{
    const bool changed = type != m_mediaType;
    m_mediaType = type;
    if (m_headerBar != nullptr)
    {
        m_headerBar->setMediaType (type);
        // Kept so that comboBoxChanged can tell later which bits have changed.
        m_selectedListItems = m_headerBar->getSelectedListItem();
    }
    m_soundPagePacks->setCurrentMediaCategory (type);
    m_soundList->m_mediaCategory = (int)type;
    m_soundList->scrollToEnsureRowIsOnscreen (0);
    m_listProxy->m_mediaType = type;
    showListOf (type);

    if (changed)
    {
        auto& proxy = *m_gridView->getProxy();
        proxy.m_mediaType = type;
        // The proxy changes its source only if the packs manager exists, has a model for this type
        // and that model is a different one; otherwise it keeps the source it has.
        if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
            if (auto source = packs->getModel (type); source != nullptr && source != proxy.m_packModel)
                proxy.setModel (source);
    }
    applyCategoryLook (type);
}

// Of the two grids exactly one is visible, and dragging can be on only in that one.
void VantrelleMediaLibPanel::applyCategoryLook (MediaType type)
{
    const auto look = lookOf (type);
    auto& fixed = m_gridView->getFixedGrid();
    auto& variable = m_gridView->getVariantWidthGrid();
    variable.setVisible (look.variableWidth);
    fixed.setVisible (!look.variableWidth);
    variable.m_isDragEnabled = look.variableWidth && look.draggable;
    fixed.m_isDragEnabled = !look.variableWidth && look.draggable;
    variable.getOptionButton().setButtonText ("Back");
    variable.getOptionButton().setVisible (look.backButton);
    setGridTitles (look.gridTitle);
}

// The hidden grid gets the title as well, so it is right when applyCategoryLook swaps the grids.
void VantrelleMediaLibPanel::setGridTitles (const juce::String& title)
{
    auto& fixed = m_gridView->getFixedGrid();
    auto& variable = m_gridView->getVariantWidthGrid();
    fixed.getTitleLabel().setText (title, juce::dontSendNotification);
    variable.getTitleLabel().setText (title, juce::dontSendNotification);
    variable.updateSize();
    fixed.resized();
}

// Builds a new filter from the controls, or returns null when none of them narrows anything: no
// tag, text or key, a tempo range covering 40 to 300, no main type and a selection value below 4.
// It also refreshes m_selectedListItems, so a caller that needs the old value must read it before
// this call.
std::shared_ptr<MediaLibFilterModel> VantrelleMediaLibPanel::getFilterModel()
{
    m_selectedListItems = m_headerBar != nullptr ? m_headerBar->getSelectedListItem() : 0;

    int from = 40, to = 300;
    bool fixed = false;
    if (m_filtersManager != nullptr)
        if (auto* interval = m_filtersManager->getIntervalPanel())
        {
            from = interval->getIntervalBar()->getLeftValue();
            to = interval->getIntervalBar()->getRightValue();
            fixed = interval->isFixMode();
        }
    auto tags = m_filtersManager != nullptr ? m_filtersManager->getSelectedTags() : juce::Array<std::shared_ptr<VTMediaLibTag>>();
    // The tags of the filter manager and the sub tags of the header bar count as one list.
    if (m_headerBar != nullptr)
        tags.addArray (m_headerBar->getSelectedSubTags());
    const auto key = m_filtersManager != nullptr ? m_filtersManager->getKey() : juce::String();
    const auto text = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    const auto mainType = m_headerBar != nullptr ? (int)m_headerBar->getMainType() : 0;

    const bool filters = !(tags.isEmpty() && from <= 40 && to >= 300 && text.isEmpty() && key.isEmpty());
    if (m_selectedListItems < 4 && !filters && mainType == 0)
        return {};

    // In fixed mode the left value is both ends of the range: 90 and 120 give 90 to 120 normally
    // and 90 to 90 when fixed.
    auto filter = std::make_shared<MediaLibFilterModel> (text, tags, 0, false, (unsigned)m_selectedListItems, from,
                                                         fixed ? from : to, false);
    // Favourites alone do not produce a filter: "Liked" with nothing else set returns null above,
    // and applySoundsFilter passes the flag to the proxy separately.
    filter->onlyFavorites = m_onlyFavorites;
    filter->mainType = mainType;
    filter->key = key;
    return filter;
}

// Carries over what packs can be filtered by, with tags reduced to their lookup ids and null tags
// skipped. Name, sort and category are not set here. Callers fill them in, and put an empty model
// in place of a null result so that they have somewhere to do so.
std::shared_ptr<PackFilterModel> VantrelleMediaLibPanel::getPacksFilterModel (const std::shared_ptr<MediaLibFilterModel>& filter)
{
    if (filter == nullptr)
        return {};
    auto packs = std::make_shared<PackFilterModel>();
    packs->key = filter->key;
    packs->tempoMin = filter->tempoMin;
    packs->tempoMax = filter->tempoMax;
    packs->options = filter->options;
    packs->mainType = filter->mainType;
    for (const auto& tag : filter->tags)
        if (tag != nullptr)
            packs->tags.add (tag->getLookupId());
    return packs;
}

namespace
{
// Code 0 and any unknown code sort by name.
MediaLibListProxyModel::Sorter soundSorterOf (int code)
{
    switch (code)
    {
    case 1:
        return &VTMediaLibFile::SorterBySize::compareElements;
    case 2:
        return &VTMediaLibFile::SorterByLastUpdated::compareElements;
    case 3:
        return &VTMediaLibFile::SorterByPopularity::compareElements;
    default:
        return &VTMediaLibFile::SorterByName::compareElements;
    }
}

// The codes must stay in step with soundSorterOf, since one choice in the sort box is given to
// both functions.
PackListProxyModel::Sorter packSorterOf (int code)
{
    switch (code)
    {
    case 1:
        return &VTSoundPack::SorterBySize::compareElements;
    case 2:
        return &VTSoundPack::SorterByRecent::compareElements;
    case 3:
        return &VTSoundPack::SorterByPopularity::compareElements;
    default:
        return &VTSoundPack::SorterByName::compareElements;
    }
}
} // namespace

// Returns whether the order changed, which comboBoxChanged uses to decide on a new load.
bool VantrelleMediaLibPanel::setSoundsSort (int code)
{
    if (code == m_listProxy->m_sortBy)
        return false;
    // A rebuild that runs works on its own copy of the order, taken when it started; the next one takes this
    // order, so nothing waits here for the worker.
    m_listProxy->m_sortBy = code;
    m_listProxy->m_sorter = soundSorterOf (code);
    m_listProxy->filterChangedAsync();
    return true;
}

// Unlike setSoundsSort this does not rebuild the rows. The caller has to follow it with a new
// filter model or a load.
bool VantrelleMediaLibPanel::setPacksSort (int code)
{
    auto& proxy = *m_gridView->getProxy();
    if (code == proxy.m_sortBy)
        return false;
    proxy.m_sortBy = code;
    proxy.m_sorter = packSorterOf (code);
    return true;
}

// False while the grid shows. The callers then apply a filter to the sounds without asking for
// them again.
bool VantrelleMediaLibPanel::isListOnShow() const
{
    return m_soundPageViewport->isVisible() || m_soundPackView->isVisible();
}

std::shared_ptr<MediaLibListModel> VantrelleMediaLibPanel::listModelOf (MediaType type) const
{
    // A category whose list is a main folder's content shows the library's list of it, which is that folder's
    // own content list and follows the items that arrive in the folder or leave it, as an opened folder's page
    // does; any other category shows the panel's list.
    if (type == MediaType::Saved || type == MediaType::Factory || type == MediaType::Sources)
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            if (auto model = manager->getListModel (type))
                return model;
    return m_listModel;
}

// setModel is called only for a different model, so showing the same list again does not disturb
// the proxy.
void VantrelleMediaLibPanel::showListOf (MediaType type)
{
    // Asked again at each load: the library of a new sign-in has lists of its own.
    if (auto model = listModelOf (type); model != m_listProxy->m_mediaModel)
        m_listProxy->setModel (model);
}

// The one way the sound list is loaded from page 1; callers set m_page first. With a library
// manager the load goes through it into the category's model, without one the proxy loads by
// itself.
void VantrelleMediaLibPanel::requestSounds()
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
    {
        showListOf (m_mediaType);
        // The load task reads its filter on its own thread while the message thread goes on changing the
        // proxy's: each load gets a copy of its own.
        auto filter = std::make_shared<MediaLibFilterModel> (*m_listProxy->getFilterModel (true));
        manager->loadSoundsAsync (m_listProxy->m_mediaModel, filter);
    }
    else
    {
        m_listProxy->loadItemsAsync (true);
    }
}

// A null filter means no restriction. Without reload the new filter only sorts out the rows
// already there; with it they are requested again too. The list's proxy and the opened page's
// proxy are both served, so the opened page does not keep an old filter.
void VantrelleMediaLibPanel::applySoundsFilter (const std::shared_ptr<MediaLibFilterModel>& filter, bool reload)
{
    m_listProxy->m_filterModel = filter;
    m_listProxy->m_favouritesOnly = m_onlyFavorites;
    // Bit 4 of the options switches the proxies to sorting everything themselves, which
    // addUsedOfSounds also takes into account.
    m_listProxy->m_sortAll = filter != nullptr && (filter->options & 4) != 0;
    if (reload)
    {
        // Pages fetched so far belong to the old filter, so counting starts over.
        m_listProxy->m_page = 1;
        requestSounds();
    }
    m_listProxy->filterChangedAsync();

    // The page of an opened pack, collection or folder lists its sounds through a proxy of its own, which the
    // filter narrows as well: a copy, which that proxy fills with its own owner and page when it loads.
    m_packProxy->m_filterModel = filter != nullptr ? std::make_shared<MediaLibFilterModel> (*filter) : nullptr;
    m_packProxy->m_sortAll = m_listProxy->m_sortAll;
    // A hidden page is not loaded again; it only gets the filter.
    if (reload && m_soundPackView->isVisible())
        m_packProxy->loadItemsAsync (true);
    m_packProxy->filterChangedAsync();
}

void VantrelleMediaLibPanel::scrollSoundPageToTop()
{
    if (auto* row = m_soundPagePacks->getViewport())
        row->setViewPosition (0, 0);
    if (auto* viewport = m_soundList->getViewport())
        viewport->setViewPosition (0, 0);
    m_soundPageViewport->setViewPosition (0, 0);
    m_soundPageViewport->updateScrollBars();
}

// A viewport without content is skipped, as there is nothing to scroll.
void VantrelleMediaLibPanel::scrollGridsToTop()
{
    for (auto* viewport : { (juce::Viewport*)&m_gridView->getFixedGrid().getViewport(),
                            (juce::Viewport*)&m_gridView->getVariantWidthGrid().getViewport() })
        if (viewport->getViewedComponent() != nullptr)
            viewport->setViewPosition (0, 0);
}

// Brings all proxies in line with the category and the header bar; showCategory calls it after the
// views have been switched. The counter goes up even when the call returns early.
void VantrelleMediaLibPanel::updateViewModels()
{
    ++m_numFilterUpdates;
    // Nothing is asked for before a category is shown (the owner shows one when its tab opens).
    if (!m_categoryShown)
        return;

    auto filter = getFilterModel();
    const auto sortBy = m_headerBar != nullptr ? m_headerBar->getSelectedSort() : 0;
    // The sound page lists a whole category, so the owner is cleared before its sounds are
    // requested below.
    if (m_soundPageViewport->isVisible())
    {
        m_listProxy->m_ownerId = 0;
        m_listProxy->m_ownerType = 0;
    }

    // The order is set before setFilterModel below, as setPacksSort does not rebuild anything
    // itself.
    setPacksSort (sortBy);
    scrollGridsToTop();
    // The grid's proxy always learns the category and the search text, with or without a filter.
    auto packFilter = getPacksFilterModel (filter);
    if (packFilter == nullptr)
        packFilter = std::make_shared<PackFilterModel>();
    packFilter->name = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    packFilter->sortBy = sortBy;
    packFilter->mediaType = m_mediaType;
    m_gridView->setFilterModel (packFilter);

    m_listProxy->m_mediaType = m_mediaType;
    setSoundsSort (sortBy);
    m_soundList->m_mediaCategory = (int)m_mediaType;
    // In grid mode the sounds get the filter but are not requested.
    applySoundsFilter (filter, m_soundPageViewport->isVisible());
    scrollSoundPageToTop();
    m_soundList->m_folder = dropFolderFor (m_mediaType);
}

// Picks the folder that the list takes as its m_folder. Factory gives the "Factory" folder only to
// a signed-in user whose permissions value is 2; for anyone else it falls through to "User", like
// the remaining categories. Without a library the result is null.
VTMediaLibFile* VantrelleMediaLibPanel::dropFolderFor (MediaType type)
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return nullptr;
    if (type == MediaType::Factory)
        if (const auto user = VTUser::getSignedInUser(); user != nullptr && user->permissions.load() == 2)
            return manager->getMainFolderItem ("Factory");
    if (type == MediaType::Sources)
        return manager->getMainFolderItem ("SoundSources");
    return manager->getMainFolderItem ("User");
}

// The answer to a changed tag, tempo, key or option. It differs from updateViewModels in keeping
// the current sort and in loading an opened pack's page again as well as the sound page.
// Afterwards it copies the filter to the chips and stores the main type.
void VantrelleMediaLibPanel::tagsAndOptionsChanged()
{
    auto filter = getFilterModel();
    auto packFilter = getPacksFilterModel (filter);
    if (packFilter == nullptr)
        packFilter = std::make_shared<PackFilterModel>();
    packFilter->name = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    // The sort is taken from the proxy and not from the box; comboBoxChanged has already updated
    // it when the sort changed too.
    packFilter->sortBy = m_gridView->getProxy()->m_sortBy;
    packFilter->mediaType = m_mediaType;
    if (m_categoryShown)
    {
        m_gridView->setFilterModel (packFilter);
        applySoundsFilter (filter, isListOnShow());
    }
    scrollSoundPageToTop();
    ++m_numFilterUpdates;

    // The chips and the stored setting follow the controls even before a category is shown; only
    // the loading above waits for that.
    if (m_activeTagsBar != nullptr)
        if (auto* section = m_activeTagsBar->getActiveTagsSection(); section != nullptr && section->getTagsView() != nullptr)
        {
            auto* chips = section->getTagsView();
            if (m_filtersManager != nullptr)
                if (auto* interval = m_filtersManager->getIntervalPanel())
                    chips->setTempoRange (interval->getIntervalBar()->getLeftValue(), interval->getIntervalBar()->getRightValue(),
                                          interval->isFixMode());
            chips->setMediaMainType (m_headerBar != nullptr ? m_headerBar->getMainType() : MediaMainType::None);
            chips->setKey (m_filtersManager != nullptr ? m_filtersManager->getKey() : juce::String());
        }

    if (m_settings != nullptr)
    {
        const auto mainType = m_headerBar != nullptr ? (int)m_headerBar->getMainType() : 0;
        // The main type is stored as a name, with every value other than 1, 2 and 3 stored as
        // "None".
        const char* name = mainType == 1 ? "Loops" : mainType == 2 ? "OneShots" : mainType == 3 ? "Instrument" : "None";
        m_settings->setValue ("LastChosenMainType", name);
        m_settings->save();
    }
}

// One box holds both filter options and the sort, so the changed bits decide what is done. From 0
// to 5 the difference includes bit 4 and everything is loaded with a new filter. From 1 to 2 the
// difference is 3, outside the mask, and only the order may change.
void VantrelleMediaLibPanel::comboBoxChanged (VTMulticheckedComboBox*)
{
    const auto now = m_headerBar != nullptr ? m_headerBar->getSelectedListItem() : 0;
    const auto sortBy = m_headerBar != nullptr ? m_headerBar->getSelectedSort() : 0;
    // Has to be read before the assignment below and before getFilterModel, both of which
    // overwrite it.
    const auto before = m_selectedListItems;
    m_selectedListItems = now;
    ++m_numFilterUpdates;

    if (((now ^ before) & filterBits) != 0)
    {
        // Both lists load again with the new filter, in the sort the box shows: a sort picked while the box's
        // other bits changed too (offline, "Local only" comes with every pick) is theirs as well.
        setSoundsSort (sortBy);
        setPacksSort (sortBy);
        tagsAndOptionsChanged();
    }
    else
    {
        // setSoundsSort stands first in the condition so that it runs even when the list is
        // hidden; the new order then waits there until the list is shown. The same holds for
        // setPacksSort below.
        if (setSoundsSort (sortBy) && isListOnShow() && m_categoryShown)
        {
            m_listProxy->m_page = 1;
            requestSounds();
        }
        if (setPacksSort (sortBy) && m_categoryShown)
        {
            auto& proxy = *m_gridView->getProxy();
            proxy.m_page = 1;
            proxy.loadItemsAsync (true);
            proxy.filterChangedAsync();
        }
        scrollGridsToTop();
    }
    scrollSoundPageToTop();
    // The title becomes "Collections" only when that bit was switched on and nothing else changed:
    // 0 to 2048 does it, 0 to 2052 does not. In every other case the category's own title comes
    // back.
    setGridTitles (now - before == collectionBit ? juce::String ("Collections") : juce::String (lookOf (m_mediaType).gridTitle));
}

// Puts the header bar's search text back into both proxies after a category change, so the rows
// match what the field shows. Without a header bar the text is empty.
void VantrelleMediaLibPanel::restoreMediaLibListFilterName()
{
    const auto text = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    m_listProxy->setFilterName (text, juce::sendNotificationAsync);
    scrollSoundPageToTop();
    m_gridView->getProxy()->setFilterName (text);
}

// The rows already loaded are filtered by name at once, while new packs are requested only after
// the text has been still for 500 ms.
void VantrelleMediaLibPanel::searchTextChanged (const juce::String& text)
{
    // On the home page the field is the top bar's; the library follows only its own.
    if (m_headerBar != nullptr)
        if (auto* field = m_headerBar->getSearchBar(); field != nullptr && field->getParentComponent() != m_headerBar)
            return;

    // The comparison must come before setFilterName, which changes the proxy's name. The same text
    // again starts no pause and so no request.
    if (text != m_gridView->getProxy()->m_name)
        m_packSearchTimer->startTimer (500);
    m_gridView->getProxy()->setFilterName (text);
    scrollGridsToTop();
    m_listProxy->setFilterName (text, juce::sendNotificationAsync);
    scrollSoundPageToTop();
}

// Hides the other two views, gives the pack to the page, starts loading its sounds, adds a
// breadcrumb and fades the page in. A null pack leaves the present view as it is.
void VantrelleMediaLibPanel::openSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    if (pack == nullptr)
        return;

    if (auto thumbnail = pack->getUiModel())
        thumbnail->load (true);
    m_gridView->setVisible (false);
    m_soundPageViewport->setVisible (false);
    // Remembers which category the pack was opened from.
    m_soundPackView->m_openingCategory = (int)m_mediaType;
    m_soundPackView->setPack (pack);
    // The page asks its proxy for the pack's sounds; the manager answers here when it runs.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->loadSoundsAsync (pack->getModel(), std::make_shared<MediaLibFilterModel> (*m_packProxy->getFilterModel (true)));
    m_soundPackView->setBounds (getLocalBounds());
    // Hidden on purpose: fadeIn skips a component that is already visible and opaque, so opening a
    // second pack from an open page would show no fade.
    m_soundPackView->setVisible (false);

    if (m_mainTopBar != nullptr)
    {
        // The breadcrumb lives in the top bar and may outlast the panel, so it holds the panel
        // weakly. It holds the pack by shared pointer, which keeps the pack alive for a later
        // click.
        juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
        m_mainTopBar->addNavigationCategory (new ItemNavigationCategory (pack,
                                                                         [self, pack]
                                                                         {
                                                                             if (self != nullptr)
                                                                                 self->openSoundPack (pack);
                                                                         }));
    }
    fadeInPackPage (true);
}

void VantrelleMediaLibPanel::fadeInPackPage (bool topBarFirst)
{
    // Without a top bar the page shows at once: the opened pack must not stay hidden.
    if (m_mainTopBar == nullptr)
    {
        m_soundPackView->setAlpha (1.0f);
        m_soundPackView->setVisible (true);
        return;
    }
    // The top bar carries the breadcrumb of what opens: it fades in with the page, also from hidden.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // An alpha of 0 is needed because fadeIn leaves a visible, opaque component alone.
    m_mainTopBar->setAlpha (0.0f);
    if (topBarFirst)
        animator.fadeIn (m_mainTopBar, fadeMs);
    animator.fadeIn (m_soundPackView.get(), fadeMs);
    if (!topBarFirst)
        animator.fadeIn (m_mainTopBar, fadeMs);
}

// Works like openSoundPack with three differences: the header bar's folders filter is hidden
// first, the list's proxy takes the current filter without a new load, and the page is given the
// folder to list without a request from here.
void VantrelleMediaLibPanel::openSoundFolder (VTMediaLibFile* folder)
{
    if (folder == nullptr)
        return;

    m_soundPageViewport->setVisible (false);
    if (m_headerBar != nullptr)
        m_headerBar->hideFoldersFilter (true);
    // Read after hideFoldersFilter, so the filter reflects the header bar as it stands after that
    // call.
    auto filter = getFilterModel();
    m_listProxy->m_filterModel = filter;
    m_listProxy->m_sortAll = filter != nullptr && (filter->options & 4) != 0;
    m_listProxy->filterChangedAsync();
    m_soundPackView->setFolder (folder);
    m_soundPackView->setBounds (getLocalBounds());
    m_soundPackView->setVisible (false);

    if (m_mainTopBar != nullptr)
    {
        juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
        m_mainTopBar->addNavigationCategory (new ItemNavigationCategory (*folder,
                                                                         [self, folder]
                                                                         {
                                                                             if (self != nullptr)
                                                                                 self->m_soundPackView->setFolder (folder);
                                                                         }));
    }
    fadeInPackPage (false);
}

void VantrelleMediaLibPanel::addCurrentCategoryToNavBar()
{
    if (m_mainTopBar == nullptr)
        return;

    const juce::String name (lookOf (m_mediaType).breadcrumb);
    // The action holds the top bar and the name but not the panel, so it does not depend on the
    // panel's life.
    juce::Component::SafePointer<VTMainTopBar> topBar (m_mainTopBar);
    m_mainTopBar->addNavigationCategory (new NavigationCategory (name,
                                                                 [topBar, name]
                                                                 {
                                                                     if (topBar != nullptr)
                                                                         topBar->secondCategoryClicked (name);
                                                                 }));
}

// Opens a pack by id. One the manager knows opens at once; any other is fetched first and looked
// up again afterwards. Without a packs manager nothing happens.
void VantrelleMediaLibPanel::openPackClicked (const SoundPackId& id)
{
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    if (packs == nullptr)
        return;

    // Takes the panel as a parameter and captures nothing, so it can be copied into the delayed
    // action without holding on to the panel. Inside a samples tab the tab does the opening;
    // otherwise the panel adds the category's breadcrumb first and then the pack's, which keeps
    // them in order.
    auto open = [] (VantrelleMediaLibPanel& panel, const std::shared_ptr<VTSoundPack>& pack)
    {
        if (panel.m_samplesTab != nullptr)
        {
            static_cast<HomePageSoundLibraryOpener*> (panel.m_samplesTab)->openSoundPack (pack);
        }
        else
        {
            panel.addCurrentCategoryToNavBar();
            panel.openSoundPack (pack);
        }
    };

    if (auto pack = packs->getPackById (id))
    {
        open (*this, pack);
        return;
    }

    // Unknown here: fetched first, then opened on the message thread, unless the panel is gone by then.
    juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
    auto action = std::make_shared<PostTaskAction>();
    // The post action only queues a message, since components may be touched on the message thread
    // alone. Panel and manager are tested there again, and if the fetch brought no pack the second
    // lookup finds nothing and nothing opens.
    action->setPostAction (
        [self, id, open]
        {
            juce::MessageManager::callAsync (
                [self, id, open]
                {
                    auto* manager = SoundPacksManager::getInstanceWithoutCreating();
                    if (self == nullptr || manager == nullptr)
                        return;
                    if (auto found = manager->getPackById (id))
                        open (*self, found);
                });
            return true;
        });
    packs->loadPackAsync (id, action);
}

// An id of 0 means none. The pack wins over the collection: pack 7 with collection 3 gives pack 7.
std::optional<SoundPackId> VantrelleMediaLibPanel::packOfSound (const VTMediaLibFile& item)
{
    if (item.m_packId != 0)
        return SoundPackId { item.m_packId, PackType::Pack };
    if (item.m_collectionId != 0)
        return SoundPackId { item.m_collectionId, PackType::Collection };
    return std::nullopt;
}

void VantrelleMediaLibPanel::playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart)
{
    if (item == nullptr)
        return;
    juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
    // Worked out now and captured by value, so the later callback does not touch the item, which
    // may be gone by then. A sound with neither pack nor collection still plays, but its callback
    // opens nothing.
    const auto target = packOfSound (*item);
    MediaLibHelper::prelisten (
        item,
        [self, target]
        {
            if (self != nullptr && target.has_value())
                self->openPackClicked (*target);
        },
        playList, restart, m_audioPlayManager);
}

void VantrelleMediaLibPanel::playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* playList)
{
    if (pack == nullptr)
        return;
    juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
    // The id uses keyOf with the pack's offline flag, and the callback holds this id instead of
    // the pack; openPackClicked looks the pack up when it is needed.
    const SoundPackId id { SoundPackId::keyOf (pack->id, pack->offline), pack->type };
    MediaLibHelper::prelisten (
        pack,
        [self, id]
        {
            if (self != nullptr)
                self->openPackClicked (id);
        },
        playList, m_audioPlayManager);
}

// The category's breadcrumb goes in before the folder's, so the path reads from the category down.
void VantrelleMediaLibPanel::openFolderClicked (VTMediaLibFile* folder)
{
    addCurrentCategoryToNavBar();
    openSoundFolder (folder);
}

// Loads the next page of sounds once the list has been scrolled far enough. With content 2000 high
// in a view of 500, a position of 1350 gives 1350 / 1500 = 0.9, which passesPagingThreshold then
// judges. Only server-backed lists on a visible sound page go on loading.
void VantrelleMediaLibPanel::itemsListWasScrolled()
{
    if (!m_soundPageViewport->isVisible() || m_listProxy == nullptr)
        return;
    auto* viewport = m_soundList->getViewport();
    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return;

    const auto range = (double)(viewport->getViewedComponent()->getHeight() - viewport->getHeight());
    const auto ratio = (double)viewport->getViewPositionY() / range;
    // Content exactly as high as the view gives 0 / 0, which is NaN and must not count as scrolled
    // to the end.
    if (std::isnan (ratio) || !passesPagingThreshold (ratio) || !m_listProxy->m_serverBacked)
        return;
    auto source = m_listProxy->m_mediaModel;
    // takeNextPage is asked last, so no page is taken for a list that has no source to load into.
    if (source == nullptr || !m_listProxy->takeNextPage())
        return;

    if (MediaLibManager::getInstanceWithoutCreating() != nullptr)
        MediaLibManager::getInstanceWithoutCreating()->loadSoundsAsync (
            source, std::make_shared<MediaLibFilterModel> (*m_listProxy->getFilterModel (true)));
    else
        m_listProxy->loadItemsAsync (source->resetPages);
}

// Called for all three proxies. A change in the opened page only updates the tags and keys on
// offer; a change in the sound list, or a null model, also refreshes the chips; after that, packs
// and sounds are counted together for the sound page.
void VantrelleMediaLibPanel::modelChanged (VTAbstractListModelBase* model)
{
    // The constructor registers the panel with the proxies before it makes the page, so a change
    // can arrive before there is anything to update.
    if (m_soundPageView == nullptr)
        return;
    if (model == m_packProxy.get())
    {
        // The opened page's sounds: only the tags and keys on offer follow them.
        if (m_soundPackView->isVisible())
            offerUsedTagsAndKeys();
        return;
    }
    if (model == nullptr || model == m_listProxy.get())
        showChipsOfSoundsFilter();

    auto& packs = *m_gridView->getProxy();
    const int numPacks = packs.size();
    const int numSounds = m_listProxy->size();
    // The page is laid out again only when one of its two parts appears or disappears, not at
    // every change of the rows.
    if (m_soundPagePacks->isVisible() != (numPacks != 0) || m_soundList->isVisible() != (numSounds != 0))
    {
        m_soundPagePacks->setVisible (numPacks != 0);
        m_soundList->setVisible (numSounds != 0);
        m_soundPageView->getSoundsTitle().setVisible (numSounds != 0);
        m_soundPageView->parentSizeChanged();
    }
    m_soundPageView->setEmptyScreen (numPacks == 0 && numSounds == 0, packs.isLoading() || m_listProxy->isLoading(),
                                     m_listProxy->m_name);
    offerUsedTagsAndKeys();
    updateVisibilityForLoadingItems (false);
}

// Shows the filter that is applied to the sounds rather than what the controls say at the moment.
// Without one the chips get 40 to 300, no main type and no key, which are the values that restrict
// nothing.
void VantrelleMediaLibPanel::showChipsOfSoundsFilter()
{
    // Only once a category shows: before that the proxy's filter is nobody's choice.
    if (!m_categoryShown)
        return;
    int from = 40, to = 300;
    auto mainType = MediaMainType::None;
    juce::String key;
    // Without a filter nothing filters: the header bar's main type is then none as well (a stored main type
    // would show a chip for a filter that is not applied).
    if (m_listProxy->m_filterModel != nullptr)
    {
        const auto filter = m_listProxy->getFilterModel (false);
        from = filter->tempoMin;
        to = filter->tempoMax;
        mainType = (MediaMainType)filter->mainType;
        key = filter->key;
    }

    if (auto* section = m_soundPackView->getActiveFiltersBar().getActiveTagsSection())
        if (auto* chips = section->getTagsView())
        {
            chips->setTempoRange (from, to, false);
            chips->setMediaMainType (mainType);
        }
    if (m_activeTagsBar != nullptr)
        if (auto* section = m_activeTagsBar->getActiveTagsSection())
            if (auto* chips = section->getTagsView())
            {
                const bool fixed = m_filtersManager != nullptr && m_filtersManager->getIntervalPanel() != nullptr
                    && m_filtersManager->getIntervalPanel()->isFixMode();
                chips->setTempoRange (from, to, fixed);
                chips->setMediaMainType (mainType);
                chips->setKey (key);
            }
}

namespace
{
/** The tags and keys a sounds proxy's rows use: its own when it sorts everything itself or has no source. */
void addUsedOfSounds (MediaLibListProxyModel& proxy, std::set<int>& tags, juce::StringArray& keys)
{
    const auto used = proxy.getUsedTags();
    tags.insert (used.begin(), used.end());
    auto source = proxy.m_mediaModel;
    if (source == nullptr)
    {
        keys.mergeArray (proxy.m_usedKeys);
        return;
    }
    // Loads fill the source model too, so its keys are copied under its lock.
    const juce::ScopedLock sl (source->getLock());
    keys.mergeArray (proxy.m_sortAll ? proxy.m_usedKeys : source->usedKeys);
}

void addUsedOfPacks (PackListProxyModel& proxy, std::set<int>& tags, juce::StringArray& keys)
{
    // A proxy without a source adds nothing, since packs have no keys or tags of their own to fall
    // back on here.
    auto source = proxy.m_packModel;
    if (source == nullptr)
        return;
    const juce::ScopedLock sl (source->getLock());
    tags.insert (source->usedTags.begin(), source->usedTags.end());
    keys.mergeArray (source->usedKeys);
}
} // namespace

// Collects from the visible view only: sounds and packs on the sound page, packs in the grid, the
// opened page's own sounds there. With no view visible the result is empty.
VantrelleMediaLibPanel::UsedFilters VantrelleMediaLibPanel::getUsedFilters()
{
    UsedFilters used;
    auto& packs = *m_gridView->getProxy();
    if (m_soundPageViewport->isVisible())
    {
        addUsedOfSounds (*m_listProxy, used.tags, used.keys);
        addUsedOfPacks (packs, used.tags, used.keys);
    }
    else if (m_gridView->isVisible())
    {
        addUsedOfPacks (packs, used.tags, used.keys);
    }
    else if (m_soundPackView->isVisible())
    {
        addUsedOfSounds (*m_packProxy, used.tags, used.keys);
    }
    return used;
}

// Narrows the tag lists and the keys to those that the visible rows use, so the choices on offer
// lead to results.
void VantrelleMediaLibPanel::offerUsedTagsAndKeys()
{
    if (!m_categoryShown || m_filtersManager == nullptr)
        return;
    auto used = getUsedFilters();
    // Selected tags are added even if no row uses them, so that they stay in the lists and can be
    // switched off again.
    for (const auto& tag : m_filtersManager->getSelectedTags())
        if (tag != nullptr)
            used.tags.insert (tag->getLookupId());
    for (auto* proxy : m_filtersManager->getSortFilterModels())
    {
        if (proxy == nullptr)
            continue;
        // The same ids as before would not rebuild a list that still accepts every tag.
        const bool rebuild = proxy->isAcceptAllWithoutIds() && proxy->getTagIds() == used.tags;
        proxy->setAcceptAllWithoutIds (false);
        proxy->filter (proxy->getSearchText(), used.tags);
        if (rebuild)
            proxy->filterChanged();
    }
    m_filtersManager->setUsedKeys (used.keys);
}

// The packs count in every view and the sounds only on the sound page. The argument is ignored;
// the state is read from the proxies each time. The header bar's sign is left alone while its
// title is hidden.
void VantrelleMediaLibPanel::updateVisibilityForLoadingItems (bool)
{
    auto& packs = *m_gridView->getProxy();
    const bool loading = m_soundPageViewport->isVisible() ? (m_listProxy->isLoading() || packs.isLoading()) : packs.isLoading();
    if (m_mainTopBar != nullptr)
        m_mainTopBar->setLoadingVisible (loading);
    if (m_headerBar != nullptr && m_headerBar->getTitleLabel().isVisible())
        m_headerBar->setLoading (loading);
}

// The new state is not looked at: going online and going offline both load sounds and packs again.
void VantrelleMediaLibPanel::onlineStateChanged (bool)
{
    // Nothing is asked for before a category is shown.
    if (!m_categoryShown)
        return;
    m_listProxy->loadItemsAsync (false);
    // The grid's packs come through the packs manager, as every other page of them.
    m_gridView->requestPage();
}

// Downloads the selection of whichever sound list is visible. The grid has no selected sounds, so
// nothing is requested there.
void VantrelleMediaLibPanel::getMissingItemsWithSelection()
{
    juce::Array<VTMediaLibFile*> items;
    if (m_soundPageViewport->isVisible())
        items = m_soundList->getSelectedData();
    else if (m_soundPackView->isVisible())
        items = m_soundPackView->getMediaList().getSelectedData();
    if (!items.isEmpty())
        MediaLibHelper::downloadFiles (items);
}

// The opener makes the switch of view; the panel changes nothing itself, and without an opener the
// button has no effect.
void VantrelleMediaLibPanel::optionButtonClicked()
{
    if (m_opener != nullptr)
        m_opener->openGridOrListView (false);
}

// Hidden views are sized as well, so they can be shown without another layout. The viewport gets
// its bounds before the page inside it is told that its parent's size has changed.
void VantrelleMediaLibPanel::resized()
{
    m_soundPageViewport->setBounds (getLocalBounds());
    m_soundPageView->parentSizeChanged();
    m_gridView->setBounds (getLocalBounds());
    m_soundPackView->setBounds (getLocalBounds());
}

void VantrelleMediaLibPanel::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}
