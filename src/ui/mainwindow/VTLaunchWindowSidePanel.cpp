/*
 * Lays out the window's left column and relays what happens in it to the main window's content.
 * Entering or leaving the column updates the hover flag there and asks for a new layout, which
 * sets m_reduced and calls resized here. Menu choices pass through activePanelChanged to the
 * content, and the chosen item's additional panel is shown. Opening an overlay raises the mask
 * over the tabbed panel with this panel as its listener; when the mask goes, topMaskChanged slides
 * the overlay out. The items, their tab bars and their additional panels are held by pointer and
 * belong to the items' owner.
 */
#include "ui/mainwindow/VTLaunchWindowSidePanel.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTDownloadsTab.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/mainwindow/VTNotificationsTab.h"
#include "ui/mainwindow/VTPreferencesComponent.h"
#include "ui/mainwindow/VTUserInfoPanel.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/ProgressBarPanel.h"

#include <cmath>

const juce::String VTLaunchWindowSidePanel::badgeText { "V1.2" };

namespace
{
/** An entry's header: the item's glyph, and its title unless reduced. */
class SideMenuHeader : public VTAccordionMenu::Header
{
public:
    // An icon of 0 becomes an empty string, so no glyph is drawn, but its space stays reserved.
    SideMenuHeader (const juce::String& title, juce::juce_wchar icon)
        : Header ("SideMenuHeader"), m_title (title), m_icon (icon == 0 ? juce::String() : juce::String::charToString (icon))
    {
        m_badge = std::make_unique<ItemStatusLabel>();
        m_badge->setText (VTLaunchWindowSidePanel::badgeText);
        // No entry is new in this build: the badge is kept but never shown.
        addChildComponent (*m_badge);
        setSize (0, 32);
    }

    void paint (juce::Graphics& g) override
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
        const int w = getWidth(), h = getHeight();
        // At a width of 196 the content runs from x 20 to 189: the glyph takes 21 pixels, a gap
        // takes 11, and the title starts at x 52. Reduced to 68, the glyph alone is centred,
        // starting at x 23.
        auto area = isReduced() ? getLocalBounds() : juce::Rectangle<int> (20, 7, w - 27, h - 14);
        g.setColour (isActive() ? theme->getMainMenuIconAndFontColourOn() : theme->getMainMenuIconAndFontColourOff());

        g.setFont (VTIcomoonIcons::getFont().withHeight (21.0f));
        const int iconX = isReduced() ? area.getX() + (area.getWidth() - 21) / 2 : area.getX();
        g.drawText (m_icon, juce::Rectangle<int> (iconX, area.getY(), 21, area.getHeight()), juce::Justification::centred, true);
        if (isReduced())
            return;

        area.removeFromLeft (juce::jmin (21, area.getWidth()));
        area.removeFromLeft (juce::jmin (11, area.getWidth()));
        const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f);
        g.setFont (font);
        // The measured width is rounded up so that a fraction of a pixel does not shorten the
        // title, then capped at the space left.
        const auto titleBox = area.withWidth (juce::jmin ((int)std::ceil (font.getStringWidthFloat (m_title)), area.getWidth()));
        g.drawText (m_title, titleBox, juce::Justification::centredLeft, true);

        // The badge's place is 25 pixels after the title, or less when space runs out. A title 130
        // wide ends at 182, so the badge's left edge goes to 189, the end of the content area.
        const int after = area.getRight() - titleBox.getRight();
        m_badge->setTopLeftPosition (titleBox.getRight() + juce::jmin (25, after), area.getY());
    }

    ItemStatusLabel& getBadge() const { return *m_badge; }

private:
    juce::String m_title;
    juce::String m_icon;
    std::unique_ptr<ItemStatusLabel> m_badge;
};
} // namespace

VTLaunchWindowSidePanel::VTLaunchWindowSidePanel (const juce::String& name, VTLaunchWindowInterface* windowInterface)
    : juce::Component (name), m_interface (windowInterface)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    // Enter and exit of the whole column, children included.
    addMouseListener (this, true);

    m_progressBarPanel = std::make_unique<ProgressBarPanel>();
    // Listened to because showing or hiding this panel changes the space left for the rest; see
    // componentVisibilityChanged.
    m_progressBarPanel->addComponentListener (this);
    addChildComponent (*m_progressBarPanel);

    m_preferences = std::make_unique<VTPreferencesComponent>();
    addAndMakeVisible (*m_preferences);

    m_sideMenu = std::make_unique<VTAccordionMenu> ("SideMenu");
    // Sized before it becomes a child: afterwards a change of its bounds calls childBoundsChanged
    // and so resized(), which uses the user panel that does not exist yet.
    m_sideMenu->setSize (fullWidth, 0);
    m_sideMenu->setPanelWidth (fullWidth);
    m_sideMenu->setAllExpanded (true);
    m_sideMenu->addListener (this);
    addAndMakeVisible (*m_sideMenu);

    m_notificationsPanel = std::make_unique<VTNotificationsTab>();
    addAndMakeVisible (*m_notificationsPanel);
    // Additional panels are added later by addItem and would otherwise end up in front of the
    // overlays.
    m_notificationsPanel->setAlwaysOnTop (true);

    m_downloadsPanel = std::make_unique<VTDownloadsTab>();
    addAndMakeVisible (*m_downloadsPanel);
    m_downloadsPanel->setAlwaysOnTop (true);

    // The callbacks below use m_interface without a check, so they are set only when there is one.
    if (m_interface != nullptr)
    {
        for (VTLaunchWindowTabContentComponent* overlay : { (VTLaunchWindowTabContentComponent*)m_notificationsPanel.get(),
                                                            (VTLaunchWindowTabContentComponent*)m_downloadsPanel.get() })
        {
            // The interface makes its tabbed panel after this panel: it gives the overlays their pointer then.
            overlay->m_itemIndex = -1;
            overlay->m_tabIndex = -1;
        }

        // Turning an overlay off takes the mask down; the mask then reports topMaskChanged (false) here once: it
        // changes its visibility first and forgets its listeners after telling them.
        m_preferences->m_onNotificationsToggled = [this] (bool on)
        {
            if (on)
                setShowNotificationsPanel (true);
            else
                m_interface->getTabbedPanelMask().setEnabled (false);
        };
        m_progressBarPanel->onClick = [this] (bool on)
        {
            if (on)
                setShowDownloadPanel (true);
            else
                m_interface->getTabbedPanelMask().setEnabled (false);
        };
    }

    m_userInfoPanel = std::make_unique<VTUserInfoPanel>();
    addAndMakeVisible (*m_userInfoPanel);

    sideBarColourThemeChanged();
}

VTLaunchWindowSidePanel::~VTLaunchWindowSidePanel()
{
    // The mask is often gone already, because the main window's content deletes it before this
    // panel; the SafePointer is then null.
    if (m_listenedMask != nullptr)
        m_listenedMask->removeListener (this);
    m_progressBarPanel->removeComponentListener (this);
    removeMouseListener (this);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Cancelled without a jump to the end position, before the animated panels are deleted.
    animator.cancelAnimation (m_notificationsPanel.get(), false);
    animator.cancelAnimation (m_downloadsPanel.get(), false);

    m_userInfoPanel.reset();
    m_downloadsPanel.reset();
    m_notificationsPanel.reset();
    m_preferences.reset();
    m_progressBarPanel.reset();
    m_sideMenu->removeListener (this);
    m_sideMenu.reset();
    // These two hold plain pointers, so clearing them deletes nothing.
    m_additionalPanels.clear();
    m_items.clear();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindowSidePanel::addItem (VTLaunchWindowTabbedPanelItem* item)
{
    if (item == nullptr)
        return;

    // The index given by the menu is used in m_items, so both lists must grow together: an item
    // added here needs a tab bar to keep the two in step.
    m_items.add (item);
    if (auto* bar = item->getTabBar())
    {
        // The menu's viewport deletes the bar only if it still exists when the menu goes; the item owns it.
        m_sideMenu->addPanel (new SideMenuHeader (bar->getName(), (juce::juce_wchar)bar->m_icon), bar);
        m_sideMenu->applyLayout (m_sideMenu->computeLayout(), false);
    }

    if (m_additionalPanels.find (item) == m_additionalPanels.end())
    {
        // An item without an additional panel is recorded with null, which the loops over this map
        // skip.
        m_additionalPanels[item] = item->m_additionalPanel.get();
        if (item->m_additionalPanel != nullptr)
            addAndMakeVisible (*item->m_additionalPanel);
    }
    resized();
}

juce::Button* VTLaunchWindowSidePanel::getButton (const juce::String& name) const
{
    if (name == "Preferences")
        return &m_preferences->getPreferencesButton();
    if (name == "Refresh")
        return &m_preferences->getRefreshButton();
    if (name == "Notifications")
        return &m_preferences->getNotificationsButton();
    return nullptr;
}

// Reads the places of the menu, the progress panel and the user panel, so resized() must have set
// them first. At a height of 600 the overlay runs from 60 to 522, or to 502 when the progress
// panel is visible. Hidden, it keeps the same height and sits one column width to the left.
juce::Rectangle<int> VTLaunchWindowSidePanel::getOverlayBounds (bool shown) const
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin (m_sideMenu->getY(), h);
    const int bottom = m_progressBarPanel->isVisible() ? m_progressBarPanel->getY() : m_userInfoPanel->getY() - 10;
    return { shown ? 0 : -w, top, w, juce::jmax (0, bottom - top) };
}

void VTLaunchWindowSidePanel::showOverlay (juce::Component& panel, bool& flag, bool show)
{
    // Makes repeated requests harmless: a second one neither restarts the slide nor adds this
    // panel to the mask again.
    if (flag == show)
        return;
    flag = show;

    if (show && m_interface != nullptr)
    {
        m_interface->setTabbedPanelMaskVisible (true, this);
        // Remembered so that the destructor can stop listening if the mask is still there.
        m_listenedMask = &m_interface->getTabbedPanelMask();
    }

    juce::Desktop::getInstance().getAnimator().animateComponent (&panel, getOverlayBounds (show), 1.0f, slideMs, false, 0.0, 0.0);
}

void VTLaunchWindowSidePanel::setShowNotificationsPanel (bool show)
{
    showOverlay (*m_notificationsPanel, m_showNotificationsPanel, show);
}

void VTLaunchWindowSidePanel::setShowDownloadPanel (bool show)
{
    showOverlay (*m_downloadsPanel, m_showDownloadPanel, show);
}

// Called by the mask, and directly by the main window's content when the column turns narrow. With
// false it asks both overlays to close; showOverlay ignores the one that is not open.
void VTLaunchWindowSidePanel::topMaskChanged (bool visible)
{
    m_preferences->toggleNotificationsButton (visible);
    setShowNotificationsPanel (visible);
    setShowDownloadPanel (visible);
}

void VTLaunchWindowSidePanel::activePanelChanged (int index)
{
    // Without an interface, or with an index such as -1, nothing changes, and the additional
    // panels keep their visibility.
    if (m_interface == nullptr || !juce::isPositiveAndBelow (index, m_items.size()))
        return;

    auto* item = m_items[index];
    // The item's own active tab is passed on, so returning to an entry shows the tab it was left
    // at.
    m_interface->activeMenuItemChanged (index, item->getActiveTab());

    for (auto& [owner, panel] : m_additionalPanels)
        if (panel != nullptr)
            panel->setVisible (owner == item);
}

void VTLaunchWindowSidePanel::componentVisibilityChanged (juce::Component& component)
{
    if (&component == m_progressBarPanel.get())
        resized();
}

// Asks for the real mouse state instead of trusting the kind of event: moving from the column onto
// one of its children is an exit too, yet the mouse is still over the column. The interface must
// have its panels by then, since its resized() uses them.
void VTLaunchWindowSidePanel::updateHover()
{
    if (m_interface == nullptr)
        return;
    m_interface->m_mouseOverSidePanel = isMouseOver (true);
    m_interface->resized();
}

void VTLaunchWindowSidePanel::mouseEnter (const juce::MouseEvent&)
{
    updateHover();
}

void VTLaunchWindowSidePanel::mouseExit (const juce::MouseEvent&)
{
    updateHover();
}

void VTLaunchWindowSidePanel::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
    g.fillAll (theme->getBackgroundColour());
    g.setColour (theme->getLineSeparatorColour());
    g.fillRect (juce::Rectangle<float> ((float)getWidth() - 1.0f, 0.0f, (float)juce::jmin (getWidth(), 1), (float)getHeight()));
}

// The space below the menu depends on its height. resized() itself moves and sizes the menu and so
// can come back here; the nesting ends once the bounds stay the same, as JUCE then reports no
// change.
void VTLaunchWindowSidePanel::childBoundsChanged (juce::Component* child)
{
    if (child == m_sideMenu.get())
        resized();
}

void VTLaunchWindowSidePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The child panels get the mode before their bounds, so a layout triggered by setBounds
    // already sees the right one.
    m_progressBarPanel->getProgressBarPanelLookAndFeel().m_reduced = m_reduced;
    m_userInfoPanel->m_reduced = m_reduced;

    int y;
    if (!m_reduced)
    {
        // The row is 52 high with 8 below it, so the menu starts at 60, the same as in the narrow
        // layout, and does not jump when the mode changes. The narrow layout leaves the row alone:
        // from x 80 it lies outside a column 68 wide.
        const int t0 = juce::jmin (h, 52);
        const int left = juce::jmin (w, 80);
        m_preferences->setBounds (left, 0, juce::jmax (0, w - left - 14), t0);
        y = t0 + juce::jmin (h - t0, 8);
    }
    else
    {
        y = juce::jmin (h, 60);
    }

    // Space is given out from the bottom up, with 20 kept free below. At a height of 600, rest is
    // 520, the user panel takes 532 to 580, and 462 remain above a gap of 10. The jmin and jmax
    // calls bring sizes down to 0 in a very low window instead of below it.
    int rest = juce::jmax (0, h - y - 20);
    const int user = juce::jmin (rest, 48);
    m_userInfoPanel->setBounds (0, y + rest - user, w, user);
    rest -= user;
    int available = juce::jmax (0, rest - 10);
    if (m_progressBarPanel->isVisible())
    {
        const int p = juce::jmin (available, 20);
        const int left = juce::jmin (w, 15);
        m_progressBarPanel->setBounds (left, y + available - p, juce::jmax (0, w - left - 20), p);
        available -= p;
    }

    // The final width of the mode is used instead of w, which passes through values in between
    // while the column is animated.
    const int menuWidth = m_reduced ? reducedWidth : fullWidth;
    m_sideMenu->setTopLeftPosition (0, y);
    m_sideMenu->setPanelWidth (menuWidth);
    for (int i = 0; i < m_sideMenu->getNumPanels(); ++i)
        if (auto* header = m_sideMenu->getHeader (i))
            header->setReduced (m_reduced);
    for (auto* item : m_items)
        if (auto* bar = item->getTabBar())
            bar->setReduced (m_reduced);
    m_sideMenu->setSize (menuWidth, m_sideMenu->getHeight());
    // Computed after the headers and tab bars have been switched to the current mode, so the
    // layout works with their new state.
    m_sideMenu->applyLayout (m_sideMenu->computeLayout(), false);

    // Read after the layout has been applied. With 462 available and a menu 200 high, the
    // additional panel starts at 60 + 200 + 22 = 282 and is 240 high; a menu that fills the space
    // leaves it 0.
    const int menu = juce::jmin (m_sideMenu->getHeight(), available);
    available -= menu;
    const int gap = juce::jmin (available, 22);
    for (auto& [owner, panel] : m_additionalPanels)
        if (panel != nullptr)
            panel->setBounds (0, y + menu + gap, w, available - gap);

    // In the wide layout the overlays jump to their places, ending any slide that was aimed at the
    // old size. In the narrow one they are left alone, so a closing slide started by the main
    // window's content can finish.
    if (!m_reduced)
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        animator.cancelAnimation (m_notificationsPanel.get(), false);
        animator.cancelAnimation (m_downloadsPanel.get(), false);
        m_notificationsPanel->setBounds (getOverlayBounds (m_showNotificationsPanel));
        m_downloadsPanel->setBounds (getOverlayBounds (m_showDownloadPanel));
    }
}
