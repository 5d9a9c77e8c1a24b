/*
 * Builds the main window's content and connects its parts: the side panel, the tabbed panel and
 * the two items that fill them. A choice in the side menu travels through the side panel's
 * activePanelChanged to activeMenuItemChanged here, which switches the tabbed panel's layer; a tab
 * change arrives in activeTabChanged, is stored and is mirrored back to the menu. The stored pair
 * is read again by restoreLastView at the end of construction. Width and the hover flag written by
 * the side panel together decide in resized whether the column is narrow. Parts hold raw pointers
 * to one another, so the order of construction and destruction matters.
 */
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTDownloadsTab.h"
#include "ui/mainwindow/VTNotificationsTab.h"

#include "audio/AudioPlayManager.h"
#include "audio/PrelistenManager.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowSidePanel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTPluginsItem.h"
#include "ui/mainwindow/VTSoundLibraryItem.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTMainTopBar.h"

namespace
{
/** A stored integer; a value that is no number counts as absent. */
int readStoredInt (juce::PropertiesFile* settings, const juce::String& key, int fallback)
{
    if (settings == nullptr)
        return fallback;
    // Accepts digits with at most a leading minus: " 3 " gives 3 and "-1" gives -1, while "1-2"
    // and "12abc" give the fallback. The range is left to the caller to check.
    const auto text = settings->getValue (key).trim();
    if (text.isEmpty() || !text.containsOnly ("-0123456789") || text.lastIndexOfChar ('-') > 0)
        return fallback;
    return text.getIntValue();
}
} // namespace

VTLaunchWindowInterface::VTLaunchWindowInterface (juce::PropertiesFile* settings)
    : m_player (std::make_unique<AudioPlayManager>()), m_settings (settings)
{
    // The audio output is made after the window has shown, on a thread of its own: reading the sound system's
    // device list and opening the device would hold the message thread while the first views come in.
    juce::MessageManager::callAsync (
        [target = juce::Component::SafePointer<VTLaunchWindowInterface> (this)]
        {
            // The window may have closed before this message runs. The joinable() test also
            // matters because assigning to a std::thread that is still joinable ends the process.
            if (target == nullptr || target->m_player->getOutput() != nullptr || target->m_outputOpener.joinable())
                return;
            target->m_outputOpener = std::thread (
                [target]
                {
                    // The worker does not touch the window: it obtains the output and posts it
                    // back, so setOutput runs on the message thread.
                    auto* output = PrelistenManager::singletonHolder.get()->getClientPlayer();
                    juce::MessageManager::callAsync (
                        [target, output]
                        {
                            // An output given meanwhile stays.
                            if (target != nullptr && target->m_player->getOutput() == nullptr)
                                target->m_player->setOutput (output);
                        });
                });
        });

    m_sidePanel = std::make_unique<VTLaunchWindowSidePanel> ("sidePanel", this);
    // Without nested children, a press on the column's own empty area moves the window, but one on
    // its buttons or menu does not reach this listener. The top bar below is listened to with its
    // children, which is why the mouse handlers must exclude text editors.
    m_sidePanel->addMouseListener (this, false);
    m_shadower = std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0x66000000), 20, { 0, 0 }));
    m_shadower->setOwner (m_sidePanel.get());

    // The tabbed panel is handed raw pointers to the side panel and the player, so both must exist
    // before it and outlive it.
    m_tabbedPanel = std::make_unique<VTLaunchWindowTabbedPanel> (m_sidePanel.get(), settings, m_player.get());
    m_tabbedPanel->setName ("tabbedPanel");
    // The side panel was made first (the tabbed panel keeps a pointer to it): its overlays learn the panel now.
    m_sidePanel->getNotificationsPanel().m_tabbedPanelInterface = m_tabbedPanel.get();
    m_sidePanel->getDownloadsPanel().m_tabbedPanelInterface = m_tabbedPanel.get();
    auto& topBar = m_tabbedPanel->getTopBar();
    topBar.addMouseListener (this, true);

    m_tabbedPanelMask = std::make_unique<VTMaskComponent>();

    m_soundLibraryItem = std::make_unique<VTSoundLibraryItem> (m_tabbedPanel.get(), &topBar, settings);
    m_soundLibraryItem->addListener (this);
    auto* samplesTab = m_soundLibraryItem->getSamplesTab();
    // The library panel and its pack view share the window's one player; they get plain pointers,
    // and ownership stays here.
    if (auto* panel = samplesTab->getLibraryPanel())
    {
        panel->m_audioPlayManager = m_player.get();
        panel->m_sidePanel = m_sidePanel.get();
        panel->getSoundPackView().m_audioPlayManager = m_player.get();
        panel->getSoundPackView().getFilterBar().addListener (m_tabbedPanel.get());
    }
    if (auto* headerBar = samplesTab->getHeaderBar())
        headerBar->addMouseListener (this, true);

    m_tabbedPanel->associateSamplesTabCallback (
        [this] (const std::shared_ptr<VTSoundPack>& pack)
        {
            // The menu is told not to notify, so the direct activePanelChanged call below is what
            // switches the layer. Entry 0, the sound library, is brought to the front before the
            // pack is opened in it.
            m_sidePanel->m_sideMenu->setActivePanel (0, juce::dontSendNotification, false);
            m_sidePanel->activePanelChanged (0);
            if (auto* tab = m_soundLibraryItem->getSamplesTab())
                tab->openSoundPack (pack);
        });
    m_tabbedPanel->m_soundLibraryItem = m_soundLibraryItem.get();

    m_pluginsItem = std::make_unique<VTPluginsItem> (m_tabbedPanel.get(), &topBar);
    m_pluginsItem->addListener (this);

    // Layers and side-panel items are added in the same order because activeMenuItemChanged uses
    // one index for both. The sound library must stay first: the callback above and the item == 0
    // test count on it being entry 0.
    m_tabbedPanel->addLayer (m_soundLibraryItem.get());
    m_sidePanel->addItem (m_soundLibraryItem.get());
    m_tabbedPanel->addLayer (m_pluginsItem.get());
    m_sidePanel->addItem (m_pluginsItem.get());

    // The order sets the depth: the mask covers the tabbed panel but not the side panel, which is
    // added later and so can also widen over both while the mouse is on it.
    addAndMakeVisible (*m_tabbedPanel);
    addChildComponent (*m_tabbedPanelMask);
    addAndMakeVisible (*m_sidePanel);
    // The top mask stays the last child: dialogs are placed in front of it.
    getMaskComponent()->toFront (false);

    // Runs last because it needs the items in the side panel and their layers in the tabbed panel.
    restoreLastView();
}

// Joining first means that the worker has ended before any member goes. A message it has already
// posted may still be waiting; its SafePointer is null by the time that runs.
VTLaunchWindowInterface::~VTLaunchWindowInterface()
{
    // The output's owner deletes it after the window; it is whole by then.
    if (m_outputOpener.joinable())
        m_outputOpener.join();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (m_sidePanel.get(), false);
    // Listeners are taken off while both ends still exist, so these calls must stay ahead of the
    // resets below.
    m_tabbedPanel->getTopBar().removeMouseListener (this);
    m_sidePanel->removeMouseListener (this);
    if (auto* headerBar = m_soundLibraryItem->getSamplesTab()->getHeaderBar())
        headerBar->removeMouseListener (this);
    if (auto* panel = m_soundLibraryItem->getSamplesTab()->getLibraryPanel())
        panel->getSoundPackView().getFilterBar().removeListener (m_tabbedPanel.get());
    m_soundLibraryItem->removeListener (this);
    m_pluginsItem->removeListener (this);
    m_shadower.reset();

    // The open dialogs go while everything they may refer to is whole.
    deleteAllDialogs();

    // The side panel may still be listening to this mask. It holds the mask by SafePointer, so its
    // own destructor finds null and skips the removal.
    m_tabbedPanelMask.reset();
    // The top bar's category pointer comes from an item's m_rootCategory, so it is cleared before
    // the items are deleted.
    m_tabbedPanel->getTopBar().setRootNavigationCategory (nullptr);
    // The items (with their tab contents and tab bars) go before the panels that show them.
    m_pluginsItem.reset();
    m_soundLibraryItem.reset();
    m_tabbedPanel.reset();
    m_sidePanel.reset();
    // The player goes last of these, since the panels and views were given raw pointers to it.
    m_player.reset();
}

// With two items, a stored parent 1 and tab 2 reopen item 1 at tab 2, while a stored parent 5
// falls back to item 0 at tab 0, because tab 2 belonged to another item. At least one item must
// have been added, since the chosen one is used without a null check.
void VTLaunchWindowInterface::restoreLastView()
{
    const int parent = readStoredInt (m_settings, LAST_VIEWED_PARENT_TAB, 0);
    const int tab = readStoredInt (m_settings, LAST_VIEWED_ACTIVE_TAB, 0);
    auto& items = m_sidePanel->m_items;

    // A stored entry that names no item shows the first one at its first tab: picking the tab is what puts the
    // item's content in the tabbed panel.
    const int shown = juce::isPositiveAndBelow (parent, items.size()) ? parent : 0;
    items[shown]->setActiveTab (shown == parent ? tab : 0);
    m_sidePanel->m_sideMenu->setActivePanel (shown, juce::dontSendNotification, false);
    m_sidePanel->activePanelChanged (shown);
}

AudioPlayManager* VTLaunchWindowInterface::getManager()
{
    return m_player.get();
}

void VTLaunchWindowInterface::emptyScreenButtonClicked (juce::Button*)
{
    m_tabbedPanel->setActiveTab (0, 0, false);
}

void VTLaunchWindowInterface::activeTabChanged (VTLaunchWindowTabbedPanelItem* item, int)
{
    if (item == nullptr)
        return;
    // The tab is read from the item itself; the tab argument is not used.
    const int tab = item->getActiveTab();
    // An item the side panel does not hold gives -1. activePanelChanged ignores that index, and a
    // stored -1 is read back by restoreLastView as the first item.
    const int index = m_sidePanel->m_items.indexOf (item);
    saveLastViewedTab (index, tab);
    m_sidePanel->m_sideMenu->setActivePanel (index, juce::dontSendNotification, false);
    m_sidePanel->activePanelChanged (index);
}

void VTLaunchWindowInterface::saveLastViewedTab (int parentTab, int activeTab)
{
    if (m_settings == nullptr)
        return;
    m_settings->setValue (LAST_VIEWED_PARENT_TAB, parentTab);
    m_settings->setValue (LAST_VIEWED_ACTIVE_TAB, activeTab);
    // Written at once, so the choice does not depend on an orderly exit; saveIfNeeded skips the
    // file when neither value has changed.
    m_settings->saveIfNeeded();
}

// The mask drops its listeners after telling them it has gone, so the listener has to be passed
// again on each showing. With false the listener argument is ignored.
void VTLaunchWindowInterface::setTabbedPanelMaskVisible (bool visible, VTMaskComponent::Listener* listener)
{
    m_tabbedPanelMask->setEnabled (visible);
    if (visible && listener != nullptr)
        m_tabbedPanelMask->addListener (listener);
}

void VTLaunchWindowInterface::activeMenuItemChanged (int item, int tab)
{
    auto& items = m_sidePanel->m_items;
    // juce::Array gives null for an index out of range, and the uses of chosen below allow for
    // that.
    auto* chosen = items[item];

    m_tabbedPanel->getTopBar().setRootNavigationCategory (chosen != nullptr ? chosen->m_rootCategory.get() : nullptr);
    m_tabbedPanel->setActiveLayer (item, tab);

    // The active layer's bar keeps the chosen entry's name as its title (it shows no title label).
    if (auto* active = m_tabbedPanel->getLayer (m_tabbedPanel->getActiveLayer()))
        if (auto* bar = active->getTabBar())
            bar->m_title = chosen != nullptr && chosen->getTabBar() != nullptr ? chosen->getTabBar()->getName() : juce::String();

    if (item == 0)
        m_tabbedPanel->savePluginsLandingPageState (1);
}

// originalComponent is the component first pressed, even when the event arrives here through a
// listener on one of its parents.
bool VTLaunchWindowInterface::startedOnTextEditor (const juce::MouseEvent& e)
{
    return dynamic_cast<juce::TextEditor*> (e.originalComponent) != nullptr;
}

// The press only prepares a move: it notes the component and the mouse's place in the window.
// Nothing shifts until mouseDrag, so a plain click still reaches its button.
void VTLaunchWindowInterface::mouseDown (const juce::MouseEvent& e)
{
    if (startedOnTextEditor (e))
        return;
    m_isDragging = true;
    m_pressed = e.originalComponent;
    m_interceptionChanged = false;
    // Events come from the top bar's children, the side panel or this component, so positions are
    // converted to the window's own coordinates, as in mouseDrag.
    if (auto* window = getTopLevelComponent())
        m_dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void VTLaunchWindowInterface::mouseDrag (const juce::MouseEvent& e)
{
    if (startedOnTextEditor (e))
        return;

    // A button released after the drag must not click: the pressed component stops intercepting for the drag,
    // and gets back exactly what it had afterwards.
    if (m_pressed != nullptr && !m_interceptionChanged)
    {
        // Done once per press. A second pass would read back the false, false set here, and
        // mouseUp would then leave the component deaf to clicks.
        m_pressed->getInterceptsMouseClicks (m_pressedInterceptedSelf, m_pressedInterceptedChildren);
        m_pressed->setInterceptsMouseClicks (false, false);
        m_interceptionChanged = true;
    }
    if (auto* window = getTopLevelComponent())
        m_dragger.dragComponent (window, e.getEventRelativeTo (window), nullptr);
}

void VTLaunchWindowInterface::mouseUp (const juce::MouseEvent& e)
{
    if (startedOnTextEditor (e))
        return;
    m_isDragging = false;
    if (m_pressed != nullptr && m_interceptionChanged)
    {
        // Restored after the release has been handled by the component itself.
        juce::MessageManager::callAsync (
            [pressed = m_pressed, self = m_pressedInterceptedSelf, children = m_pressedInterceptedChildren]
            {
                // The release may have deleted the component, for instance by closing the view
                // that held it.
                if (pressed != nullptr)
                    pressed->setInterceptsMouseClicks (self, children);
            });
    }
    m_pressed = nullptr;
    m_interceptionChanged = false;
}

void VTLaunchWindowInterface::resized()
{
    VTDialogHost::resized();

    const int w = getWidth(), h = getHeight();
    // At a width of 850 the column is narrow and at 851 it is wide; the mouse over it makes it
    // wide in either case.
    const bool compact = isCompactWidth (w) && !m_mouseOverSidePanel;

    // Open overlays are closed on the change from wide to narrow, before m_reduced is set, since
    // the narrow layout has no place for them.
    if (m_sidePanel->m_reduced != compact && compact
        && (m_sidePanel->m_showNotificationsPanel || m_sidePanel->m_showDownloadPanel))
        m_sidePanel->topMaskChanged (false);
    m_sidePanel->m_reduced = compact;

    if (auto* additional = m_soundLibraryItem->getAdditionalPanel())
    {
        additional->m_reduced = compact;
        additional->getCreateButtonLookAndFeel().m_reduced = compact;
        additional->resized();
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int x;
    if (w > compactWidth)
    {
        // A slide still running from the narrow layout would overwrite the bounds set next.
        animator.cancelAnimation (m_sidePanel.get(), false);
        m_sidePanel->setBounds (0, 0, VTLaunchWindowSidePanel::fullWidth, h);
        x = VTLaunchWindowSidePanel::fullWidth;
    }
    else
    {
        // x is the space kept free for the column, not its present width. In a window 800 wide the
        // tabbed panel starts at 68 and is 732 wide; hovering widens the column to 196 over it
        // without moving the content.
        x = juce::jmin (w, (int)VTLaunchWindowSidePanel::reducedWidth);
        const auto target = m_mouseOverSidePanel ? juce::Rectangle<int> (0, 0, VTLaunchWindowSidePanel::fullWidth, h)
                                                 : juce::Rectangle<int> (0, 0, x, h);
        if (m_sidePanel->getBounds() != target)
        {
            // The first layout, or one made while hidden, jumps straight to the target; there is
            // nothing on screen to animate.
            if (m_sidePanel->getWidth() == 0 || !isShowing())
                m_sidePanel->setBounds (target);
            else
                animator.animateComponent (m_sidePanel.get(), target, 1.0f, 100, false, 1.0, 1.0);
        }
    }
    // Called directly because m_reduced can change while the size does not, or not yet when the
    // animation has only begun, and setBounds alone would then trigger no layout.
    m_sidePanel->resized();

    m_tabbedPanel->setBounds (x, 0, w - x, h);
    m_tabbedPanelMask->setBounds (x, 0, w - x, h);
}
