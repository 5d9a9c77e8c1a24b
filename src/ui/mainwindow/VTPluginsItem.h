#pragma once

#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <memory>

class VTMainTopBar;

/** The side menu's "Plugin" entry: one tab, the plugins page. */
class VTPluginsItem : public VTLaunchWindowTabbedPanelItem
{
public:
    VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar);
    ~VTPluginsItem() override;

    VTLWTabButtonsBar* getTabBar() const override { return m_tabBar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override;
    VTLaunchWindowTabContentComponent* getContent (int tab) override;
    int getActiveTab() const override { return m_activeTab; }
    void setActiveTab (int tab) override;
    int getTabsCount() const override { return 1; }
    void setNumEventsForTab (int tab, int count) override;
    int getNumEventsForTab (int tab) const override { return tab == 0 ? m_numEvents : 0; }

    void buttonClicked (juce::Button* button) override;

private:
    class PluginsTab;

    VTMainTopBar* m_topBar;
    std::unique_ptr<PluginsTab> m_content;
    std::unique_ptr<VTLWTabButtonsBar> m_tabBar;
    int m_activeTab = 0;
    int m_numEvents = 0;

    JUCE_DECLARE_NON_COPYABLE (VTPluginsItem)
};
