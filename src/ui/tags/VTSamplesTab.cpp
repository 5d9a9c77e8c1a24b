/*
 * Hosts the sample library page and switches it between three views: home page, opened pack and
 * library. setView() chooses the visible children, and updateLayout() and resized() place them:
 * header bar, active-filter row, then the library panel in the remaining space. Filter callbacks
 * refresh m_filtersActive, which decides whether the filter row takes any height, and pass values
 * on to the filter panels or the top bar's type buttons. Home-page links enter through the
 * openSoundLibraryTab methods and openSoundPack(). The panel keeps working with the header bar and
 * the filter row, so they are created before it and destroyed after it.
 */
#include "ui/tags/VTSamplesTab.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/VTUser.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/home/HomePageComponent.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/ActiveTagsBar.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTMainTopBar.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Without a checker the state counts as online, so the offline screen is not shown.
bool isOffline()
{
    auto* checker = OnlineChecker::getInstanceWithoutCreating();
    return checker != nullptr && !checker->isOnline();
}
} // namespace

VTSamplesTab::VTSamplesTab (juce::PropertiesFile* settings, bool withoutHomePage)
    : VTLaunchWindowTabContentComponent ("VTSamplesTab"), m_withoutHomePage (withoutHomePage), m_settings (settings)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setLookAndFeel (&m_lookAndFeel);
    m_title = "Samples";

    m_headerBar = std::make_unique<VTSoundLibraryHeaderBar> (settings, this, 46);
    m_headerBar->setViewModeListener (this);
    m_headerBar->addListener (this);
    addAndMakeVisible (*m_headerBar);

    auto* filters = m_headerBar->getTagsFiltersManager();
    m_activeFiltersBar = std::make_unique<VTTagsPanelComponents::ActiveTagsBar> (filters->getTagsListboxModels());
    // Taken off first, so that adding cannot register this tab twice.
    m_activeFiltersBar->getActiveTagsSection()->removeListener (this);
    m_activeFiltersBar->getActiveTagsSection()->addListener (this);
    addChildComponent (*m_activeFiltersBar);

    m_libraryPanel = std::make_unique<VantrelleMediaLibPanel> (m_headerBar.get(), filters, m_activeFiltersBar.get(),
                                                               settings, this);
    m_libraryPanel->m_samplesTab = this;
    addAndMakeVisible (*m_libraryPanel);

    // Every filter change reaches the library panel, the main-type changes 50 ms late through the header bar.
    m_headerBar->setFiltersListener (m_libraryPanel.get());

    if (!m_withoutHomePage)
    {
        m_homePageViewport = std::make_unique<VTAutoShowHideVerticalScrollbarViewport> ("m_homePageViewport");
        m_homePageViewport->setScrollBarsShown (true, false, true, false);
        // True hands the page over to the viewport, which deletes it; getHomePage() finds it again
        // through the viewport.
        m_homePageViewport->setViewedComponent (new HomePageComponent ("HomePage", this), true);
        addChildComponent (*m_homePageViewport);
    }

    m_offlineScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    m_offlineScreen->setAlwaysOnTop (true);
    m_offlineScreen->m_mainLabel->setText ("There is no internet connection", juce::dontSendNotification);
    m_offlineScreen->m_button->setVisible (false);
    m_offlineScreen->m_loadingAnimation->setVisible (false);
    // The screen stays above the other children but lets clicks through to them.
    m_offlineScreen->setInterceptsMouseClicks (false, false);
    m_offlineScreen->setCentredIcon ((VTIcomoonIcons::ICON)0xE944, false);
    addChildComponent (*m_offlineScreen);

    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->addListener (this);

    // The order matters: updateLayout() pairs these by index with the bounds of header, filter row
    // and panel.
    m_layoutComponents = { m_headerBar.get(), m_activeFiltersBar.get(), m_libraryPanel.get() };

    // Comes after all children exist, as setView() uses the header, the filter row, the panel and
    // the offline screen without null checks.
    setView (LibraryView);
    appColourThemeChanged();
    if (auto* checker = OnlineChecker::getInstanceWithoutCreating())
        checker->addListener (this);

    // A missing setting, or no settings file, means the list view. The choice is applied without
    // saving, since it was just read.
    const auto grid = m_settings != nullptr && m_settings->getIntValue ("GridListView", 0) == 1;
    switchGridOrList (grid, false);

    // Selects the saved tags when the filters report a model change. allFiltersRemoved()
    // disconnects this again.
    if (m_settings != nullptr)
        filters->onModelChanged = [this] { loadTags(); };
}

// Every registration is undone while its target still exists, and the model callback is cleared
// because it captures this. The panel then goes before the filter row and header bar it was given
// pointers to.
VTSamplesTab::~VTSamplesTab()
{
    setLookAndFeel (nullptr);
    OnlineChecker::removeListenerWithoutCreating (this);
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->removeListener (this);
    m_headerBar->removeListener (this);
    m_headerBar->setViewModeListener (nullptr);
    m_headerBar->getTagsFiltersManager()->onModelChanged = nullptr;
    m_activeFiltersBar->getActiveTagsSection()->removeListener (this);

    m_soundLibraryButtons.clear();
    m_homePageViewport.reset();
    m_offlineScreen.reset();
    m_layoutComponents.clear();
    m_libraryPanel.reset();
    m_activeFiltersBar.reset();
    m_headerBar.reset();
}

//==============================================================================
void VTSamplesTab::registerSoundLibraryButton (juce::Button* button)
{
    if (button == nullptr)
        return;
    // emplace() keeps the first button registered under a name; a later one with the same name is
    // ignored. The buttons are not owned, so they must outlive their use here.
    m_soundLibraryButtons.emplace (button->getName().toStdString(), button);
}

juce::Button* VTSamplesTab::getSoundLibraryButton (const juce::String& name) const
{
    const auto found = m_soundLibraryButtons.find (name.toStdString());
    return found != m_soundLibraryButtons.end() ? found->second : nullptr;
}

void VTSamplesTab::setContentComponent (juce::Component* content)
{
    m_content = content;
    resized();
}

// Null is allowed and detaches the bar here and in the panel; the search bar's owner is set only
// on a real one.
void VTSamplesTab::setTopBar (VTMainTopBar* topBar)
{
    m_topBar = topBar;
    m_libraryPanel->setTopBar (topBar);
    if (topBar != nullptr)
        topBar->setSearchBarOwner (m_headerBar.get());
}

HomePageComponent* VTSamplesTab::getHomePage() const
{
    return m_homePageViewport != nullptr ? dynamic_cast<HomePageComponent*> (m_homePageViewport->getViewedComponent()) : nullptr;
}

// Stores the mode first, because the offline screen and the layout read it at the end. Each view
// sets the visibility it needs itself, so views can be entered in any order. The slideshow timer
// runs only in the home view.
void VTSamplesTab::setView (ViewMode mode)
{
    m_viewMode = mode;
    const auto typeFilter = getFeatureState (Feature::typeFilter) == FeatureState::enabled;
    auto* slideshow = getHomePage() != nullptr ? getHomePage()->getSlideshow() : nullptr;
    auto& packView = m_libraryPanel->getSoundPackView();

    switch (mode)
    {
    case HomePageView:
        if (m_topBar != nullptr)
            m_topBar->setVisible (true);
        m_headerBar->setVisible (false);
        m_activeFiltersBar->setVisible (false);
        m_libraryPanel->setVisible (false);
        packView.setVisible (false);
        if (m_homePageViewport != nullptr)
            m_homePageViewport->setVisible (true);
        if (slideshow != nullptr)
        {
            // Stopping and starting gives the current slide its full 6.5 seconds, even if the home
            // view was already open.
            slideshow->stopTimer();
            slideshow->startTimer (6500);
        }
        break;

    case OpenedPackView:
        m_headerBar->setVisible (false);
        m_activeFiltersBar->setVisible (false);
        if (m_homePageViewport != nullptr)
            m_homePageViewport->setVisible (false);
        // The owner's own opened page stands in for the panel's.
        m_libraryPanel->setVisible (m_content == nullptr || !m_content->isVisible());
        if (slideshow != nullptr)
            slideshow->stopTimer();
        break;

    case LibraryView:
        if (m_homePageViewport != nullptr)
            m_homePageViewport->setVisible (false);
        // The top bar and the header's own logo and title exclude each other: with the type filter
        // feature enabled the bar shows and the logo does not, otherwise the reverse.
        if (m_topBar != nullptr)
            m_topBar->setVisible (typeFilter);
        m_headerBar->setShowLogoAndTitle (!typeFilter);
        m_headerBar->setVisible (true);
        m_activeFiltersBar->setVisible (true);
        m_libraryPanel->setVisible (true);
        if (slideshow != nullptr)
            slideshow->stopTimer();
        break;

    default:
        break;
    }

    updateOfflineScreen();
    updateLayout (false);
    resized();
}

void VTSamplesTab::updateOfflineScreen()
{
    m_offlineScreen->setVisible (m_viewMode == HomePageView && isOffline());
}

// The row is limited to 200 pixels: a required height of 260 gives 200, and 90 gives 90. With no
// filter active it takes none, whatever the bar would ask for.
int VTSamplesTab::getFiltersHeight() const
{
    if (!m_filtersActive)
        return 0;
    return juce::jmin (200, m_activeFiltersBar->getRequiredHeight());
}

// Places the children of the library view, at once or with a 100 ms animation. An opened pack gets
// the whole area, and the home view is left to resized().
void VTSamplesTab::updateLayout (bool animate)
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (m_viewMode == OpenedPackView)
    {
        m_libraryPanel->setBounds (getLocalBounds());
        return;
    }
    if (m_viewMode != LibraryView)
        return;

    const auto header = getHeaderHeight();
    const auto filters = getFiltersHeight();
    m_layoutManager.setItemLayout (0, header, header, header);
    m_layoutManager.setItemLayout (1, filters, filters, filters);
    m_layoutManager.setItemLayout (2, 2, 2, 2);

    // Heights are given out from the top and cut to what is left, so none becomes negative. For a
    // tab 100 high with a header of 60 and filters of 80, the rows get 60 and 40 and the panel 0.
    const auto h = juce::jmin (H, header);
    const auto f = juce::jmin (H - h, filters);
    const juce::Rectangle<int> bounds[] = { { 0, 0, W, h }, { 0, h, W, f }, { 0, h + f, W, H - h - f } };

    for (size_t i = 0; i < m_layoutComponents.size(); ++i)
    {
        auto* c = m_layoutComponents[i];
        // The panel, at index 2, is animated through a proxy image that stands in for it during
        // the move; the two rows move themselves.
        if (animate)
            juce::Desktop::getInstance().getAnimator().animateComponent (c, bounds[i], 1.0f, 100, i == 2, 1.0, 1.0);
        else
            c->setBounds (bounds[i]);
    }
}

void VTSamplesTab::resized()
{
    updateLayout (false);

    if (m_viewMode == LibraryView)
    {
        // The library panel takes all that the fixed header rows leave.
        const auto header = juce::jmin (getHeight(), getHeaderHeight());
        const auto filters = juce::jmin (getHeight() - header, getFiltersHeight());
        m_headerBar->setBounds (0, 0, getWidth(), header);
        m_activeFiltersBar->setBounds (0, header, getWidth(), filters);
        m_libraryPanel->setBounds (0, header + filters, getWidth(), getHeight() - header - filters);
    }
    else
    {
        // Covers the home view too, where the panel is hidden but still keeps a full-size area.
        m_libraryPanel->setBounds (getLocalBounds());
    }

    // Follows the panel's bounds, so it has to come after they are set. Content that sits in
    // another parent is not moved.
    if (m_content != nullptr && m_content->getParentComponent() == this)
        m_content->setBounds (m_libraryPanel->getBounds());

    m_offlineScreen->setBounds (getLocalBounds());
    if (m_homePageViewport != nullptr)
    {
        m_homePageViewport->setBounds (getLocalBounds());
        // The page is at least as tall as the tab and keeps a greater height of its own, which
        // then scrolls. Its height is not reduced here when the tab shrinks.
        if (auto* home = getHomePage())
            home->setSize (getWidth(), juce::jmax (home->getHeight(), getHeight()));
    }
}

void VTSamplesTab::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

// The lower edge of the header bar, in this tab's coordinates.
int VTSamplesTab::getProgressBarY()
{
    return m_headerBar->getY() + m_headerBar->getHeight();
}

void VTSamplesTab::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void VTSamplesTab::appColourThemeChanged()
{
    // The scroll bar stores its colour, so it needs the new one; this tab's own background is read
    // from the theme in paint().
    if (m_homePageViewport != nullptr)
        m_homePageViewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    repaint();
}

//==============================================================================
void VTSamplesTab::openHomePage()
{
    if (m_withoutHomePage)
        return;

    if (m_topBar != nullptr)
        m_topBar->showSearchBarForHomePage();
    // The view is switched before the models reload, so the page is already visible when its new
    // content arrives.
    setView (HomePageView);
    if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
        packs->reloadHomePageModels();
    updateOfflineScreen();
}

// Opens a category by clicking its registered button, so the category change takes the same path
// as a user's click. An unknown category changes nothing.
void VTSamplesTab::openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting)
{
    auto* button = getSoundLibraryButton (category);
    if (button == nullptr)
        return;

    m_libraryPanel->getGridView().setVisible (false);
    m_libraryPanel->getSoundPage().setVisible (false);
    m_libraryPanel->m_gridMode = gridView;

    // Set silently, so buttonClicked() does not run and this temporary choice of view does not
    // overwrite the saved one.
    m_headerBar->getListViewButton().setToggleState (!gridView, juce::dontSendNotification);
    m_headerBar->getGridViewButton().setToggleState (gridView, juce::dontSendNotification);
    m_headerBar->setSortingOption (sorting);

    // JUCE posts this click and handles it later, so the view mode and sorting must already be set
    // at this point.
    button->triggerClick();
}

void VTSamplesTab::openSoundLibraryTabAndFilter (const juce::String& category, bool gridView, const juce::String& tagName)
{
    static_cast<HomePageSoundLibraryOpener*> (this)->openSoundLibraryTab (category, gridView, {});
    // Runs in the same call, before the posted click is handled. The name is offered to all
    // models, as it is not known here which one holds the tag.
    for (auto* model : m_headerBar->getTagsFiltersManager()->getTagsListboxModels())
        if (model != nullptr)
            model->select (tagName);
}

// Hides both library listings, leaving the panel's area to the pack page.
void VTSamplesTab::openSoundLibraryTabForSoundPackView()
{
    m_libraryPanel->getGridView().setVisible (false);
    m_libraryPanel->getSoundPage().setVisible (false);
}

void VTSamplesTab::openSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    // What the home page shows is the service's own content (packs and factory collections), which its links open
    // in Factory: such a pack opened there is shown as Factory shows it (breadcrumb and page), whatever category the
    // library showed last. A user's collection (from the favourites) keeps the category shown.
    if (pack != nullptr && pack->type != PackType::Collection && m_viewMode == HomePageView
        && m_libraryPanel->getCurrentMediaCategory() != MediaType::Factory)
        m_libraryPanel->showCategory ("Factory");

    // Comes after the possible switch to Factory, so that the category added to the navigation bar
    // is the one now current, and before the pack itself opens.
    m_libraryPanel->addCurrentCategoryToNavBar();
    m_libraryPanel->openSoundPack (pack);
    static_cast<HomePageSoundLibraryOpener*> (this)->openSoundLibraryTabForSoundPackView();
}

// An explicit choice by the user, therefore saved, unlike the one applied at start.
void VTSamplesTab::openGridOrListView (bool gridView)
{
    switchGridOrList (gridView, true);
}

// Brings the header buttons, the panel's mode flag and the visible page into line. An opened pack
// page is hidden in both cases. The mode flag and visibility are set before the view models are
// updated, so the update sees the new mode.
void VTSamplesTab::switchGridOrList (bool gridView, bool save)
{
    if (save && m_settings != nullptr)
    {
        m_settings->setValue ("GridListView", gridView ? 1 : 0);
        m_settings->save();
    }

    m_headerBar->setGridView (gridView);

    auto& panel = *m_libraryPanel;
    panel.m_gridMode = gridView;
    panel.getSoundPackView().setVisible (false);
    panel.getSoundPage().setVisible (!gridView);
    panel.getGridView().setVisible (gridView);
    panel.updateViewModels();
    if (!gridView)
        panel.restoreMediaLibListFilterName();
}

void VTSamplesTab::buttonClicked (juce::Button* button)
{
    // A button that is switched off reports a click as well; reacting to it would switch the view
    // a second time.
    if (button == nullptr || !button->getToggleState())
        return;
    // Past this test the button is one of the two, so any name other than the list button's means
    // the grid.
    if (button == &m_headerBar->getListViewButton() || button == &m_headerBar->getGridViewButton())
        switchGridOrList (button->getName() != "listViewButton", true);
}

void VTSamplesTab::searchTextChanged (const juce::String& text)
{
    m_libraryPanel->searchTextChanged (text);
}

// Translates the type button's value: 1, 2 and 4 give loops, one-shots and instruments, and
// another value gives no type. The header bar holds the resulting type; the second argument is not
// used.
void VTSamplesTab::filterSelected (VTTypeFilters::FILTER_TYPE type, bool)
{
    const auto mainType = type == 1 ? MediaMainType::Loops
        : type == 2                 ? MediaMainType::OneShots
        : type == 4                 ? MediaMainType::Instruments
                                    : MediaMainType::None;
    m_headerBar->setMainType (mainType);
}

//==============================================================================
void VTSamplesTab::recomputeFiltersActive()
{
    // One visible chip of any kind is enough. Without a tags view there is nothing to show, so the
    // row counts as inactive.
    const auto* view = m_activeFiltersBar->getActiveTagsSection()->getTagsView();
    m_filtersActive = view != nullptr
        && (view->getMainTypeChip() != nullptr || view->getTempoChip() != nullptr || view->getKeyChip() != nullptr
            || view->getNumTagChips() > 0);
}

// Refreshes the filter row, then makes the top bar's buttons follow the type. Without a top bar or
// its type filters it ends early, so the jump from the home page at the end does not happen
// either.
void VTSamplesTab::mainTypeChanged (MediaMainType type)
{
    recomputeFiltersActive();
    updateLayout (true);
    if (m_topBar == nullptr)
        return;

    auto* typeFilters = m_topBar->getTypeFilters();
    if (typeFilters == nullptr)
        return;

    if (type == MediaMainType::None)
    {
        // If the header bar still holds a type, switching the buttons off must send notifications
        // so that their listeners learn of it; if it already holds none, they are only redrawn to
        // match.
        const auto notify
            = m_headerBar->getMainType() != MediaMainType::None ? juce::sendNotification : juce::dontSendNotification;
        for (auto filter : { VTTypeFilters::LOOPS, VTTypeFilters::ONE_SHOTS, VTTypeFilters::INSTRUMENTS })
            if (auto* button = typeFilters->getButton (filter); button != nullptr && button->getToggleState())
                button->setToggleState (false, notify);
        if (auto* reduced = m_topBar->getReducedTypeFilters())
            reduced->resetReducedTypeFilters();
        return;
    }

    const auto wanted = type == MediaMainType::Loops ? (int)VTTypeFilters::LOOPS
        : type == MediaMainType::OneShots            ? (int)VTTypeFilters::ONE_SHOTS
        : type == MediaMainType::Instruments         ? (int)VTTypeFilters::INSTRUMENTS
                                                     : 0;
    // Silent, because the buttons are following a type already chosen. At most one is left on: for
    // loops, the loops button is set and the other two are cleared.
    for (auto filter : { VTTypeFilters::LOOPS, VTTypeFilters::ONE_SHOTS, VTTypeFilters::INSTRUMENTS })
        if (auto* button = typeFilters->getButton (filter))
            button->setToggleState ((int)filter == wanted, juce::dontSendNotification);
    if (auto* reduced = m_topBar->getReducedTypeFilters())
        reduced->updateReducedTypeFilters (type);

    // A type chosen on the home page has no list to act on there, so the Factory list opens,
    // sorted by name.
    if (m_homePageViewport != nullptr && m_homePageViewport->isVisible())
        openSoundLibraryTab ("Factory", false, "Name");
}

void VTSamplesTab::tempoRangeChanged (int from, int to)
{
    recomputeFiltersActive();
    updateLayout (true);
    // Passes the range on to the interval panel, so that it shows the same values as the chip; the
    // panel may not exist.
    if (auto* interval = m_headerBar->getTagsFiltersManager()->getIntervalPanel())
        interval->setValues (from, to, true);
}

void VTSamplesTab::keyChanged (juce::String key)
{
    recomputeFiltersActive();
    updateLayout (true);
    m_headerBar->getTagsFiltersManager()->setKey (key);
}

void VTSamplesTab::tagAdded()
{
    recomputeFiltersActive();
    updateLayout (true);
}

void VTSamplesTab::tagRemoved (std::shared_ptr<VTMediaLibTag>)
{
    updateLayout (true);
}

// Clears the flag directly instead of counting chips, so the row closes to height 0. The model
// callback is dropped as well, otherwise the next model change would select the saved tags again.
void VTSamplesTab::allFiltersRemoved()
{
    m_filtersActive = false;
    updateLayout (true);
    m_headerBar->getTagsFiltersManager()->onModelChanged = nullptr;
}

// Collects the names from all three saved lists before selecting any. If one list is missing,
// nothing is selected: with TypeTags saved but no MoodTags, the type tags are left alone too. A
// name found in several lists is kept once.
void VTSamplesTab::loadTags()
{
    if (m_settings == nullptr)
        return;

    juce::StringArray names;
    for (auto* key : { "TypeTags", "MoodTags", "GenreTags" })
    {
        auto xml = m_settings->getXmlValue (key);
        if (xml == nullptr)
            return;
        for (auto* child : xml->getChildIterator())
            names.addIfNotAlreadyThere (child->getAllSubText());
    }

    auto* filters = m_headerBar->getTagsFiltersManager();
    for (const auto& name : names)
        if (filters->getTagByName (name) != nullptr)
            for (auto* model : filters->getTagsListboxModels())
                if (model != nullptr)
                    model->select (name);
}

//==============================================================================
void VTSamplesTab::onlineStateChanged (bool)
{
    // The argument is ignored; the checker is asked again, and the result counts only in the home
    // view.
    updateOfflineScreen();
}

bool VTSamplesTab::isInterestedInFileDrag (const juce::StringArray&)
{
    return getFeatureState (Feature::importDnd) == FeatureState::enabled;
}

// The folder depends on the category shown at the moment of the drop. It may be null, which
// filesDropped() treats as a refusal.
VTMediaLibFile* VTSamplesTab::getDropTargetFolder() const
{
    return VantrelleMediaLibPanel::dropFolderFor (m_libraryPanel->getCurrentMediaCategory());
}

void VTSamplesTab::filesDropped (const juce::StringArray& paths, int, int)
{
    // Asked again at the drop itself, so a disabled import feature is respected even if the drag
    // was accepted earlier.
    if (!isInterestedInFileDrag (paths))
        return;

    // Only existing files and folders go on; a drop without any is refused.
    const auto usable = MediaLibHelper::filesForDrop (paths);
    auto* folder = getDropTargetFolder();
    if (usable.isEmpty() || folder == nullptr)
        return;

    MediaLibHelper::importFiles (usable, folder, this);
}
