/*
 * Switches and lays out the right part of the main window. setActiveLayer picks an item, reads
 * from the settings whether its landing page covers the panel, then activates the item's tab;
 * activeTabContentChanged swaps that tab's content into the holder and tells the top bar. Both
 * resized and the player bar's animation take their bounds from computeLayout, so the strips
 * agree. The top bar's visibility is shared state: while a landing page is visible,
 * componentVisibilityChanged hides the bar again whoever shows it.
 */
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"

#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTSoundLibraryItem.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTMainTopBar.h"

namespace
{
/** The stored state of a closed landing page (a named int: a literal 0 would be taken for an empty text). */
constexpr int closedLandingPage = 0;
} // namespace

VTLaunchWindowTabbedPanel::VTLaunchWindowTabbedPanel (VTLaunchWindowSidePanel* sidePanel, juce::PropertiesFile* settings,
                                                      AudioPlayManager* player)
    : m_properties (settings)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_shadower = std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0x66000000), 20, { 0, 0 }));

    // The top bar, the content holder and the player bar are added without being shown:
    // setActiveLayer shows the first two when no landing page covers them,
    // updateVisibilityForPlayerBar the third.
    m_topBar = std::make_unique<VTMainTopBar>();
    m_topBar->setName ("topBar");
    m_topBar->setTabbedPanel (this);
    addChildComponent (*m_topBar);
    m_activeTabListeners.add (m_topBar.get());

    // Both pages are made here but join the component tree only when setActiveLayer first needs
    // them, so until then the map alone keeps them.
    m_landingPages[LANDING_PAGE_SOUND_LIBRARY_TAG] = std::make_unique<VTSoundLibraryLandingPage> (sidePanel);
    m_landingPages[LANDING_PAGE_PLUGINS_TAG] = std::make_unique<VTPluginsLandingPage>();

    m_content = std::make_unique<VTLWTabbedPanelContentComponent>();
    m_content->setName ("activeTabContent");
    m_content->setOpaque (true);
    addChildComponent (*m_content);

    // A stored level that is not a number counts as absent.
    const auto level = m_properties != nullptr
        ? VTSoundLibraryPlayerBar::levelFromStoredText (m_properties->getValue (LAST_PLAYER_VOLUME_LEVEL_TAG))
        : VTSoundLibraryPlayerBar::defaultLevel;
    m_playerBar = std::make_unique<VTSoundLibraryPlayerBar> (player, level);
    m_playerBar->setSize (0, playerBarHeight);
    m_playerBar->addListener (this);
    addChildComponent (*m_playerBar);
    m_shadower->setOwner (m_playerBar.get());

    // Registered last on purpose: adding the top bar to the panel or showing it calls back into
    // resized(), which uses the content holder and the player bar without a null check.
    m_topBar->addComponentListener (this);
}

VTLaunchWindowTabbedPanel::~VTLaunchWindowTabbedPanel()
{
    // Taken off first, for the same reason as it was added last: a callback during the teardown
    // would lay out members that are already gone.
    m_topBar->removeComponentListener (this);

    // Every tab content belongs to an item or to the side panel: it is taken out, never deleted here.
    m_content->removeAllChildren();
    m_currentContent = m_previousContent = nullptr;

    m_playerBar->removeListener (this);
    for (auto& [key, page] : m_landingPages)
        page->removeListener (this);
    m_currentLandingPage = nullptr;
    // The shadower watches the player bar, so it goes before the bar does.
    m_shadower.reset();

    m_landingPages.clear();
    m_playerBar.reset();
    m_content.reset();
    // The listener list holds a plain pointer, so the top bar has to leave it before it is
    // deleted.
    m_activeTabListeners.remove (m_topBar.get());
    m_topBar.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindowTabbedPanel::addLayer (VTLaunchWindowTabbedPanelItem* item)
{
    if (item != nullptr)
        m_layers.addIfNotAlreadyThere (item);
}

// Looks the key up without inserting it; an unknown key gives null, which setActiveLayer takes as
// a layer without a landing page.
VTLandingPage* VTLaunchWindowTabbedPanel::getLandingPage (const juce::String& key) const
{
    const auto found = m_landingPages.find (key);
    return found != m_landingPages.end() ? found->second.get() : nullptr;
}

// Runs in a fixed order: the old page is detached, the new one attached and shown or hidden, the
// strips laid out, and only then the tab activated, so that the tab's content meets a holder of
// the right size.
void VTLaunchWindowTabbedPanel::setActiveLayer (int layer, int tab)
{
    if (layer < 0 || layer >= m_layers.size() || layer == m_activeLayer)
        return;

    m_activeLayer = layer;
    if (layer == 0)
        m_landingPageKey = LANDING_PAGE_SOUND_LIBRARY_TAG;
    else if (layer == 1)
        m_landingPageKey = LANDING_PAGE_PLUGINS_TAG;

    // Null when the panel has no parent or the parent is of another kind; the page's top bar then
    // simply gets no mouse listener.
    auto* windowContent = dynamic_cast<VTLaunchWindowInterface*> (getParentComponent());

    if (m_currentLandingPage != nullptr)
    {
        m_currentLandingPage->setVisible (false);
        m_currentLandingPage->removeListener (this);
        if (windowContent != nullptr)
            m_currentLandingPage->getTopBar()->removeMouseListener (windowContent);
    }

    m_currentLandingPage = getLandingPage (m_landingPageKey);
    bool pageShown = false;

    if (m_currentLandingPage != nullptr)
    {
        m_currentLandingPage->removeListener (this);
        m_currentLandingPage->addListener (this);
        if (windowContent != nullptr)
            m_currentLandingPage->getTopBar()->addMouseListener (windowContent, true);
        // A page that is already a child is only sent behind the others; it comes to the front
        // below if it is to show.
        if (m_currentLandingPage->getParentComponent() == this)
            m_currentLandingPage->toBack();
        else
            addChildComponent (*m_currentLandingPage);

        if (m_properties != nullptr && m_landingPageKey.isNotEmpty())
        {
            // A stored value that is no number counts as absent.
            const auto text = m_properties->getValue (m_landingPageKey).trim();
            // An absent or non-numeric value becomes -1, and -1 or 1 shows the page: "" and "abc"
            // show it, "1" shows it, "0" (written by closeButtonClicked) and "2" do not. Without
            // settings pageShown stays false.
            const int value = text.isEmpty() || !text.containsOnly ("-0123456789") ? -1 : text.getIntValue();
            pageShown = value == -1 || value == 1;
        }
        m_currentLandingPage->setBounds (getLocalBounds());
        m_currentLandingPage->setVisible (pageShown);
        if (pageShown)
            m_currentLandingPage->toFront (false);
    }

    // The page's own visibility is already settled here; componentVisibilityChanged depends on it
    // when the top bar is shown.
    m_topBar->setVisible (!pageShown);
    m_content->setVisible (!pageShown);
    resized();

    setActiveTab (m_activeLayer, tab, false);

    // The tab's content may have shown the top bar meanwhile: it stays hidden under a landing page.
    if (pageShown)
        m_topBar->setVisible (false);
}

// Takes the content from the active layer and puts it into the holder as its only child. The top
// bar is told even when the new content is null.
void VTLaunchWindowTabbedPanel::activeTabContentChanged()
{
    if (m_activeLayer < 0 || m_activeLayer >= m_layers.size())
        return;

    // A null content does not overwrite the previous one, so the fade is left out only until a
    // first content has been replaced or shown again.
    if (m_currentContent != nullptr)
        m_previousContent = m_currentContent;

    m_currentContent = m_layers[m_activeLayer]->getContent();

    // Counts down so that each removal leaves the remaining indices valid. Removing does not
    // delete.
    for (int i = m_content->getNumChildComponents(); --i >= 0;)
        m_content->removeChildComponent (i);

    if (m_currentContent != nullptr)
    {
        m_currentContent->setVisible (true);
        m_content->addAndMakeVisible (m_currentContent);
        // Adding a child does not tell it the parent's size, so the content is made to fill the
        // holder by hand.
        m_currentContent->parentSizeChanged();

        if (m_previousContent != nullptr)
        {
            // The animator's fadeIn leaves a visible, fully opaque component alone, so the alpha
            // has to drop to 0 for the 100 ms fade to run.
            m_currentContent->setAlpha (0.0f);
            juce::Desktop::getInstance().getAnimator().fadeIn (m_currentContent, 100);
        }
    }

    m_activeTabListeners.call ([this] (VTActiveTabListener& l) { l.activeTabContentChanged (m_currentContent); });
}

void VTLaunchWindowTabbedPanel::showContentOf (VTLaunchWindowTabbedPanelItem* item)
{
    // Before any layer is active the index is -1, for which the array gives null, so no item
    // matches.
    if (item != nullptr && getLayer (m_activeLayer) == item && item->getContent() != m_currentContent)
        activeTabContentChanged();
}

// The value is read back by setActiveLayer when the plugins layer is next activated: 1 or -1 shows
// the page, another number keeps it closed.
void VTLaunchWindowTabbedPanel::savePluginsLandingPageState (int state)
{
    if (m_properties == nullptr)
        return;
    m_properties->setValue (LANDING_PAGE_PLUGINS_TAG, state);
    m_properties->saveIfNeeded();
}

void VTLaunchWindowTabbedPanel::associateSamplesTabCallback (std::function<void (const std::shared_ptr<VTSoundPack>&)> callback)
{
    m_samplesTabCallback = std::move (callback);
}

void VTLaunchWindowTabbedPanel::setActiveTab (int layer, int tab, bool)
{
    if (layer >= 0 && layer < m_layers.size())
        m_layers[layer]->setActiveTab (tab);
}

void VTLaunchWindowTabbedPanel::setNumEventsForTab (int layer, int tab, int count)
{
    if (layer >= 0 && layer < m_layers.size())
        m_layers[layer]->setNumEventsForTab (tab, count);
}

juce::Component* VTLaunchWindowTabbedPanel::getPlayerComponent()
{
    return m_playerBar.get();
}

void VTLaunchWindowTabbedPanel::setProgressBarBounds()
{
    for (auto* child : m_content->getChildren())
        if (auto* content = dynamic_cast<VTLaunchWindowTabContentComponent*> (child))
        {
            (void)content->getProgressBarY();
            return;
        }
}

// Slides the player bar in, or drops it at once, while the content holder moves to its new height
// in 150 ms.
void VTLaunchWindowTabbedPanel::updateVisibilityForPlayerBar (bool visible)
{
    m_playerBar->setVisible (visible);
    const auto layout = currentLayout (visible);
    // The animation resizes the content many times; the suspension holds until the panel's next
    // resized() lifts it.
    VTHideChildrenOnResizeComponent::setHidingSuspended (true);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    // The hidden bar collapses to zero height at the bottom edge, which is also where the next
    // slide-in starts.
    if (!visible)
        m_playerBar->setBounds (layout.playerBar.withY (getHeight()).withHeight (0));
    else
        animator.animateComponent (m_playerBar.get(), layout.playerBar, 1.0f, 150, false, 0.0, 0.0);
    animator.animateComponent (m_content.get(), layout.content, 1.0f, 150, false, 0.0, 0.0);
}

// Saved at each change, so the constructor finds the level again at the next start.
void VTLaunchWindowTabbedPanel::playerVolumeLevelChanged (double level)
{
    if (m_properties == nullptr)
        return;
    m_properties->setValue (LAST_PLAYER_VOLUME_LEVEL_TAG, level);
    m_properties->saveIfNeeded();
}

// Uncovers the panel, goes to the home tab and remembers the page as closed.
void VTLaunchWindowTabbedPanel::closeButtonClicked()
{
    // The page has to be hidden before the top bar is shown, or componentVisibilityChanged would
    // hide the bar again.
    if (m_currentLandingPage != nullptr)
        m_currentLandingPage->setVisible (false);
    m_topBar->setVisible (true);
    m_content->setVisible (true);
    resized();

    // Closing a landing page leads to the sound library's home page.
    if (m_soundLibraryItem != nullptr)
        if (auto* bar = m_soundLibraryItem->getTabBar())
            if (auto* home = bar->getTabButton ("Home"))
                home->setToggleState (true, juce::sendNotification);

    if (m_properties != nullptr && m_landingPageKey.isNotEmpty())
    {
        // Stored under the key of the page just closed, so the other landing page keeps its own
        // state.
        m_properties->setValue (m_landingPageKey, closedLandingPage);
        m_properties->saveIfNeeded();
    }
}

// Hiding the top bar below calls this method again; that inner call finds it invisible and only
// lays out, so the recursion ends there.
void VTLaunchWindowTabbedPanel::componentVisibilityChanged (juce::Component& component)
{
    if (&component != m_topBar.get())
        return;

    // A content that shows the top bar while a landing page covers the panel does not uncover it.
    if (m_topBar->isVisible() && m_currentLandingPage != nullptr && m_currentLandingPage->isVisible())
        m_topBar->setVisible (false);
    resized();
}

void VTLaunchWindowTabbedPanel::componentParentHierarchyChanged (juce::Component& component)
{
    if (&component == m_topBar.get())
        resized();
}

void VTLaunchWindowTabbedPanel::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

// Stacks the strips: the top bar has first claim on the height, then the player bar, and the
// content gets the rest. At 800 x 600 with both shown the top bar is 50 high, the player bar sits
// at y 545 with 55 and the content at y 50 with 495. At a height of 80 the player bar shrinks to
// 30 and the content to 0; no height goes negative.
VTLaunchWindowTabbedPanel::Layout VTLaunchWindowTabbedPanel::computeLayout (int width, int height, bool topBarVisible,
                                                                            bool playerBarShown)
{
    Layout layout;
    int top = 0;
    if (topBarVisible)
    {
        top = juce::jmin (height, topBarHeight);
        layout.topBar = { 0, 0, width, top };
    }
    const int player = juce::jmax (0, juce::jmin (height - top, playerBarShown ? playerBarHeight : 0));
    layout.playerBar = { 0, height - player, width, player };
    layout.content = { 0, top, width, juce::jmax (0, height - top - player) };
    return layout;
}

// The player bar takes room only while it is a child of this panel; once another component has
// adopted it, the content reaches down to the bottom.
VTLaunchWindowTabbedPanel::Layout VTLaunchWindowTabbedPanel::currentLayout (bool playerBarShown) const
{
    return computeLayout (getWidth(), getHeight(), m_topBar->isVisible(),
                          playerBarShown && m_playerBar->getParentComponent() == this);
}

void VTLaunchWindowTabbedPanel::resized()
{
    // Ends the suspension that updateVisibilityForPlayerBar began.
    VTHideChildrenOnResizeComponent::setHidingSuspended (false);

    // Hidden pages are sized too, so a page already fits when it is shown.
    for (auto& [key, page] : m_landingPages)
        page->setBounds (getLocalBounds());

    const auto layout = currentLayout (m_playerBar->isVisible());
    m_topBar->setBounds (layout.topBar);
    m_content->setBounds (layout.content);
    m_playerBar->setBounds (layout.playerBar);
}
