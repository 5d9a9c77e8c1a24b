#include "ui/mainwindow/VTPluginsItem.h"

#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

VTPluginsItem::VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar)
    : VTLaunchWindowTabbedPanelItem (tabbedPanel)
{
    m_rootCategory = std::make_unique<NavigationCategory> ("", [] {});
    m_tabBar = std::make_unique<VTLWTabButtonsBar> ("Plugin", static_cast<VTIcomoonIcons::ICON> (entryGlyph), this);
    m_content = std::make_unique<VTLaunchWindowTabContentComponent> ("");
    // The top bar shows the plugins filters over this layer; it keeps no pointer to the item.
    if (topBar != nullptr)
        topBar->associatePluginsFilters (m_content.get());
}

VTPluginsItem::~VTPluginsItem()
{
    m_tabBar.reset();
    m_content.reset();
}

VTLaunchWindowTabContentComponent* VTPluginsItem::getContent()
{
    return m_content.get();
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
    return 0;
}

void VTPluginsItem::setActiveTab (int tab)
{
    auto* button = juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()) ? m_tabBar->getTabButton (tab) : nullptr;
    if (button == nullptr)
        return;
    if (button->getToggleState())
        buttonClicked (button);
    else
        button->setToggleState (true, juce::sendNotification);
}

void VTPluginsItem::buttonClicked (juce::Button* button)
{
    if (button == nullptr || !button->getToggleState())
        return;
    notifyActiveTabChanged (getActiveTab());
    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->activeTabContentChanged();
}
