/*
 * Keeps a set of named pages with one current, and lays an opened pack or folder over them.
 * addPage stores a factory, showPage has makePage build the component, hides the former page and
 * makes the new one current, and getPage builds a page without showing it. Both open methods go
 * through prepareOpening, which makes the covering samples tab on first use and roots the
 * breadcrumb at the current page, with closeOpenedPage as the way back. The top bar and the
 * preview manager serve pages and opened items alike, so the destructor follows a fixed order.
 */
#include "ui/mainwindow/TemporaryViewsHost.h"

#include "app/VTUIModel.h"
#include "audio/AudioPlayManager.h"
#include "library/ManagersLoader.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListProxyModel.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/widgets/VTMainTopBar.h"

const juce::String TemporaryViewsHost::LAST_PLAYER_VOLUME_LEVEL_TAG ("LastPlayerVolumeLevel");

TemporaryViewsHost::TemporaryViewsHost (AbstractAudioSourcePlayer* output, juce::PropertiesFile* settings)
    : m_manager (std::make_unique<AudioPlayManager>()), m_settings (settings)
{
    if (output != nullptr)
        m_manager->setOutput (output);

    // Worked out before the bar is made, as the bar takes its starting level in its constructor.
    const auto level = m_settings != nullptr
        ? VTSoundLibraryPlayerBar::levelFromStoredText (m_settings->getValue (LAST_PLAYER_VOLUME_LEVEL_TAG))
        : VTSoundLibraryPlayerBar::defaultLevel;
    m_playerBar = std::make_unique<VTSoundLibraryPlayerBar> (m_manager.get(), level);
    m_playerBar->addListener (this);
    // Starts hidden; updateVisibilityForPlayerBar shows it later.
    addChildComponent (*m_playerBar);

    // The pages' list proxies load through the signed-in user's managers.
    m_loader = std::make_unique<ManagersLoader>();

    m_topBar = std::make_unique<VTMainTopBar>();
    addAndMakeVisible (*m_topBar);
}

void TemporaryViewsHost::makeOpenedPage()
{
    // The tab, the proxy and the pack view are made together, so testing the tab covers all three.
    if (m_samplesTab != nullptr)
        return;

    // Made on the first opening: the opened item then covers the pages while it shows.
    m_samplesTab = std::make_unique<VTSamplesTab> (m_settings, true);
    addChildComponent (*m_samplesTab);
    m_packViewProxy = std::make_shared<MediaLibListProxyModel>();
    m_packView = std::make_unique<VTSoundPackView> (m_samplesTab->getHeaderBar(), this);
    m_packView->setProxyModel (m_packViewProxy);
    m_packView->m_mainTopBar = m_topBar.get();
    m_packView->m_audioPlayManager = m_manager.get();
    // Being a child gives the tab no ownership: the host's unique_ptr still deletes the pack view.
    m_samplesTab->addChildComponent (*m_packView);
    m_samplesTab->setContentComponent (m_packView.get());
    resized();
}

VTSoundPackView& TemporaryViewsHost::getSoundPackView()
{
    makeOpenedPage();
    return *m_packView;
}

VTSamplesTab& TemporaryViewsHost::getSamplesTab()
{
    makeOpenedPage();
    return *m_samplesTab;
}

TemporaryViewsHost::~TemporaryViewsHost()
{
    // The pages (and the previews they started) go before the manager they play through; the bar, which
    // listens to the manager, goes first.
    m_playerBar->removeListener (this);
    m_playerBar.reset();

    // The opened-item page leaves the top bar and the samples tab it uses before they go.
    m_packView.reset();
    m_packViewProxy.reset();
    m_samplesTab.reset();
    // The bar lets go of the breadcrumb root before the root is deleted.
    m_topBar->setRootNavigationCategory (nullptr);
    m_rootCategory.reset();
    m_topBar.reset();
    m_loader.reset();

    // m_current points into m_pages, so it is cleared first. The pages go after the top bar, so a
    // page that uses the bar must be able to tell that it is gone, as SoundLibraryPage does with
    // its SafePointer.
    m_current = nullptr;
    m_pages.clear();
    m_manager.reset();
}

bool TemporaryViewsHost::isOpenedPageShown() const
{
    return m_samplesTab != nullptr && m_samplesTab->isVisible();
}

void TemporaryViewsHost::prepareOpening (MediaType category)
{
    makeOpenedPage();
    m_openedCategory = category;
    m_packView->m_openingCategory = (int)category;

    // An item opened from another opened item keeps the root: a pack opened from "Packs" and then
    // a folder opened inside it still lead back to "Packs".
    if (isOpenedPageShown())
        return;

    // A new opening from a page: the breadcrumb starts at that page, whose entry leads back to it.
    m_topBar->hideDetailNavigation();
    m_topBar->clearNavigationCategories();
    // The old root is detached here because the assignment below deletes it.
    m_topBar->setRootNavigationCategory (nullptr);
    m_rootCategory = std::make_unique<NavigationCategory> (getCurrentPageName(), [this] { closeOpenedPage(); });
    m_topBar->setRootNavigationCategory (m_rootCategory.get());
}

void TemporaryViewsHost::openPackPage (const SoundPackId& id, MediaType category)
{
    // Checked before anything changes, so a missing manager or an unknown pack leaves the current
    // view and breadcrumb as they were.
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    if (packs == nullptr || packs->getPackById (id) == nullptr)
        return;

    prepareOpening (category);
    m_packView->openPackClicked (id);
    // The view is given its pack before it is shown. toFront raises the tab above the pages, and
    // false keeps it from taking the keyboard focus.
    m_samplesTab->setVisible (true);
    m_samplesTab->toFront (false);
    m_packView->setVisible (true);
    resized();
}

void TemporaryViewsHost::openFolderPage (VTMediaLibFile* folder, MediaType category)
{
    if (folder == nullptr)
        return;

    prepareOpening (category);
    m_packView->openFolderClicked (folder);
    m_samplesTab->setVisible (true);
    m_samplesTab->toFront (false);
    m_packView->setVisible (true);
    resized();
}

void TemporaryViewsHost::closeOpenedPage()
{
    // showPage calls this on every switch, so having nothing open is normal. Closing only hides
    // the tab and pack view, and the next opening uses them again.
    if (!isOpenedPageShown())
        return;

    m_packView->setVisible (false);
    m_samplesTab->setVisible (false);
    m_topBar->setTitle (getCurrentPageName());
    repaint();
}

void TemporaryViewsHost::updateVisibilityForPlayerBar (bool visible)
{
    if (m_playerBar->isVisible() == visible)
        return;

    m_playerBar->setVisible (visible);
    resized();
}

void TemporaryViewsHost::playerVolumeLevelChanged (double level)
{
    if (m_settings == nullptr)
        return;

    // Each change is written to the settings file at once, not left until exit.
    m_settings->setValue (LAST_PLAYER_VOLUME_LEVEL_TAG, level);
    m_settings->saveIfNeeded();
}

void TemporaryViewsHost::addPage (const juce::String& name, PageFactory factory)
{
    auto* page = findPage (name);

    if (page == nullptr)
    {
        // Pages are held by pointer so that a Page*, such as m_current, stays valid when the
        // vector grows.
        m_pages.push_back (std::make_unique<Page>());
        page = m_pages.back().get();
        page->name = name;
        page->button = std::make_unique<juce::TextButton> (name);
        page->button->setClickingTogglesState (false);
        page->button->onClick = [this, name] { showPage (name); };
        addAndMakeVisible (*page->button);
    }
    else if (page->component != nullptr)
    {
        removeChildComponent (page->component.get());
        // Clearing m_current makes the check at the end show the replacement at once. Replacing a
        // page that is not current only stores the new factory; in both cases the button keeps its
        // place.
        if (m_current == page)
            m_current = nullptr;
        page->component.reset();
    }

    page->factory = std::move (factory);

    if (m_current == nullptr)
        showPage (name);
    else
        resized();
}

void TemporaryViewsHost::addPage (const juce::String& name, std::unique_ptr<juce::Component> component)
{
    // std::function needs a callable that can be copied and a unique_ptr cannot be, so the
    // component sits behind a shared_ptr. The first call moves it out; a later call would give
    // null, which makePage turns into an empty page.
    auto shared = std::make_shared<std::unique_ptr<juce::Component>> (std::move (component));
    addPage (name, PageFactory ([shared] { return std::move (*shared); }));
}

TemporaryViewsHost::Page* TemporaryViewsHost::findPage (const juce::String& name) const
{
    for (const auto& page : m_pages)
        if (page->name == name)
            return page.get();

    return nullptr;
}

void TemporaryViewsHost::makePage (Page& page)
{
    if (page.component != nullptr)
        return;

    if (page.factory != nullptr)
        page.component = page.factory();

    // A factory that gives nothing (or has already given its page away) leaves an empty page.
    if (page.component == nullptr)
        page.component = std::make_unique<juce::Component>();

    addChildComponent (*page.component);
}

bool TemporaryViewsHost::showPage (const juce::String& name)
{
    auto* page = findPage (name);

    if (page == nullptr)
        return false;

    makePage (*page);
    closeOpenedPage();
    // closeOpenedPage titles the bar with the page still current, which is the old one, so the new
    // name has to be set after it.
    m_topBar->setTitle (name);

    // Showing the current page again, for instance to leave an opened item, must not hide it.
    if (m_current != nullptr && m_current != page)
        m_current->component->setVisible (false);

    m_current = page;

    // A click does not toggle these buttons by itself; their state is set here without
    // notification, so it matches the current page however that was chosen.
    for (const auto& each : m_pages)
        each->button->setToggleState (each.get() == page, juce::dontSendNotification);

    // The page gets its bounds before it becomes visible.
    resized();
    page->component->setVisible (true);
    repaint();
    return true;
}

juce::Component* TemporaryViewsHost::getPage (const juce::String& name)
{
    auto* page = findPage (name);

    if (page == nullptr)
        return nullptr;

    makePage (*page);
    // Gives a newly made page its bounds even though it stays hidden.
    resized();
    return page->component.get();
}

juce::Component* TemporaryViewsHost::getCurrentPage() const
{
    return m_current != nullptr ? m_current->component.get() : nullptr;
}

juce::String TemporaryViewsHost::getCurrentPageName() const
{
    return m_current != nullptr ? m_current->name : juce::String();
}

juce::StringArray TemporaryViewsHost::getPageNames() const
{
    juce::StringArray names;

    for (const auto& page : m_pages)
        names.add (page->name);

    return names;
}

juce::Button* TemporaryViewsHost::getPageButton (const juce::String& name) const
{
    auto* page = findPage (name);
    return page != nullptr ? page->button.get() : nullptr;
}

AudioPlayManager* TemporaryViewsHost::getManager()
{
    return m_manager.get();
}

void TemporaryViewsHost::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    g.fillAll (theme->getMainAreaBackgroundColour());
    g.setColour (theme->getMainTopBarBackgroundColour());
    g.fillRect (getLocalBounds().removeFromTop (buttonRowHeight));
}

void TemporaryViewsHost::resized()
{
    auto area = getLocalBounds();
    auto row = area.removeFromTop (buttonRowHeight).reduced (4);
    // In a host 600 high the buttons take 34 and the bar 60, leaving 506. At a height of 80 only
    // 46 remain, so the bar takes them all and the pages get none.
    m_topBar->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), topBarHeight)));

    for (const auto& page : m_pages)
    {
        // A best width of 70 gives 86, while 50 gives 66 and is raised to 80.
        const auto width = juce::jmax (80, page->button->getBestWidthForHeight (row.getHeight()) + 16);
        page->button->setBounds (row.removeFromLeft (width));
        row.removeFromLeft (4);
    }

    // While visible the bar takes its height from the pages; while hidden it waits at full size
    // just below the bottom edge and takes nothing.
    if (m_playerBar->isVisible())
        m_playerBar->setBounds (area.removeFromBottom (VTSoundLibraryPlayerBar::preferredHeight));
    else
        m_playerBar->setBounds (area.getX(), area.getBottom(), area.getWidth(), VTSoundLibraryPlayerBar::preferredHeight);

    for (const auto& page : m_pages)
        if (page->component != nullptr)
            page->component->setBounds (area);

    // The same area as the pages, so the opened item covers them exactly and leaves the player bar
    // free.
    if (m_samplesTab != nullptr)
        m_samplesTab->setBounds (area);
}
