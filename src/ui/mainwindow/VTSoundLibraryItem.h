#pragma once

#include "ui/mainwindow/VTAdditionalPanel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <memory>

class VTMainTopBar;
class VTSamplesTab;

/** The side menu's "Browse" entry: the sound library. Its tab buttons are the library's categories (Home
    first); every tab shows the samples tab, on its home page or on the category. Its additional panel holds
    the "Create new" button. */
class VTSoundLibraryItem : public VTLaunchWindowTabbedPanelItem, public VTAdditionalPanel::Listener
{
public:
    /** The settings may be null; none of the arguments is owned. */
    VTSoundLibraryItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar, juce::PropertiesFile* settings);
    ~VTSoundLibraryItem() override;

    VTLWTabButtonsBar* getTabBar() const override { return m_tabBar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override;
    VTLaunchWindowTabContentComponent* getContent (int tab) override;
    int getActiveTab() const override { return m_activeTab; }
    void setActiveTab (int tab) override;
    int getTabsCount() const override;
    void setNumEventsForTab (int tab, int count) override;
    int getNumEventsForTab (int tab) const override;

    void buttonClicked (juce::Button* button) override;
    void createButtonClicked() override;

    VTSamplesTab* getSamplesTab() const { return m_samplesTab.get(); }
    VTAdditionalPanel* getAdditionalPanel() const { return dynamic_cast<VTAdditionalPanel*> (m_additionalPanel.get()); }

    /** The categories shown as tabs, in order. */
    static juce::StringArray getTabNames();

private:
    VTMainTopBar* m_topBar;
    std::unique_ptr<VTSamplesTab> m_samplesTab;
    std::unique_ptr<VTLWTabButtonsBar> m_tabBar;
    int m_activeTab = -1;
    juce::Array<int> m_numEvents;

    JUCE_DECLARE_NON_COPYABLE (VTSoundLibraryItem)
};
