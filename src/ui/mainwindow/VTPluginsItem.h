#pragma once

#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <memory>

class VTMainTopBar;

/** The side menu's "Plugin" entry: a header without tab buttons and an empty tab content. What the user sees
    for it is the tabbed panel's plugins landing page. */
class VTPluginsItem : public VTLaunchWindowTabbedPanelItem
{
public:
    /** The top bar is not kept. */
    VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar);
    ~VTPluginsItem() override;

    VTLWTabButtonsBar* getTabBar() const override { return m_tabBar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override { return m_content.get(); }
    /** The content for a tab of the bar: the bar has none, so always null. */
    VTLaunchWindowTabContentComponent* getContent (int tab) override;
    /** The first toggled-on button of the bar, 0 when none. */
    int getActiveTab() const override;
    /** Turns a button of the bar on; for any other index only puts the empty content up while the entry's layer
        is the active one (the panel would otherwise keep the other entry's content under this entry). */
    void setActiveTab (int tab) override;
    int getTabsCount() const override { return 1; }
    void setNumEventsForTab (int, int) override { }
    int getNumEventsForTab (int) const override { return 0; }

    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<VTLaunchWindowTabContentComponent> m_content;
    std::unique_ptr<VTLWTabButtonsBar> m_tabBar;

    JUCE_DECLARE_NON_COPYABLE (VTPluginsItem)
};
