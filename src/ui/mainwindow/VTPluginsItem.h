#pragma once

#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <memory>

class VTMainTopBar;

/** The side menu's "Plugin" entry: a header without tab buttons, and a layer with an empty content over which
    the tabbed panel shows the plugins landing page. */
class VTPluginsItem : public VTLaunchWindowTabbedPanelItem
{
public:
    VTPluginsItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar);
    ~VTPluginsItem() override;

    VTLWTabButtonsBar* getTabBar() const override { return m_tabBar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override;
    /** The content for a tab the bar has a button for; the bar has none, so always null. */
    VTLaunchWindowTabContentComponent* getContent (int tab) override;
    int getActiveTab() const override;
    void setActiveTab (int tab) override;
    int getTabsCount() const override { return 1; }
    void setNumEventsForTab (int, int) override { }
    int getNumEventsForTab (int) const override { return 0; }

    void buttonClicked (juce::Button* button) override;

    static constexpr juce::juce_wchar entryGlyph = 0xE9D9;

private:
    std::unique_ptr<VTLaunchWindowTabContentComponent> m_content;
    std::unique_ptr<VTLWTabButtonsBar> m_tabBar;

    JUCE_DECLARE_NON_COPYABLE (VTPluginsItem)
};
