/*
 * Supplies a panel's plugin entry: a tab bar and one content component that serves whichever tab
 * is active. The active tab is not stored but read from the buttons' toggle states. setActiveTab
 * switches a button on, and buttonClicked then announces the tab and has the panel refresh.
 */
#include "ui/mainwindow/VTPluginsItem.h"

#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/widgets/VTDetailNavigationPanel.h"

VTPluginsItem::VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar*) : VTLaunchWindowTabbedPanelItem (tabbedPanel)
{
    m_rootCategory = std::make_unique<NavigationCategory> (juce::String(), [] {});
    m_tabBar = std::make_unique<VTLWTabButtonsBar> ("Plugin", static_cast<VTIcomoonIcons::ICON> (0xE9D9), this);
    m_content = std::make_unique<VTLaunchWindowTabContentComponent> (juce::String());
}

VTPluginsItem::~VTPluginsItem()
{
    // The tab bar was given a pointer to this item, so it goes while the item still exists.
    m_tabBar.reset();
    m_content.reset();
}

VTLaunchWindowTabContentComponent* VTPluginsItem::getContent (int tab)
{
    return juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()) ? m_content.get() : nullptr;
}

int VTPluginsItem::getActiveTab() const
{
    for (int i = 0; i < m_tabBar->getNumTabButtons(); ++i)
        if (m_tabBar->getTabButton (i)->getToggleState())
            return i;
    // Also the answer when no button is on, so 0 does not prove that a tab exists.
    return 0;
}

void VTPluginsItem::setActiveTab (int tab)
{
    if (juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()))
    {
        auto* button = m_tabBar->getTabButton (tab);
        // Setting a toggle state that already holds notifies nobody, so the handler is called
        // directly.
        if (button->getToggleState())
            buttonClicked (button);
        else
            button->setToggleState (true, juce::sendNotification);
        return;
    }
    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->showContentOf (this);
}

void VTPluginsItem::buttonClicked (juce::Button* button)
{
    if (button == nullptr || !button->getToggleState())
        return;
    notifyActiveTabChanged (getActiveTab());
    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->activeTabContentChanged();
}
