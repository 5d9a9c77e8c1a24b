#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class NavigationCategory;
class VTLaunchWindowTabbedPanel;
class VTLaunchWindowTabContentComponent;
class VTLWTabButtonsBar;

/** One entry of the main window's side menu: its bar of tab buttons (shown under the entry's header), the
    contents of those tabs (shown one at a time in the tabbed panel), its root breadcrumb entry and an optional
    panel that the side panel shows under the menu while the entry is active. */
class VTLaunchWindowTabbedPanelItem : public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    /** Told when the user picked a tab of the item. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activeTabChanged (VTLaunchWindowTabbedPanelItem* item, int tab) = 0;
    };

    /** The tabbed panel is not owned. */
    explicit VTLaunchWindowTabbedPanelItem (VTLaunchWindowTabbedPanel* tabbedPanel);
    ~VTLaunchWindowTabbedPanelItem() override;

    /** The bar of tab buttons: the side menu takes its name as the entry's title and its glyph as the icon. */
    virtual VTLWTabButtonsBar* getTabBar() const = 0;
    /** The active tab's content; never null while the item's layer is active. */
    virtual VTLaunchWindowTabContentComponent* getContent() = 0;
    /** A tab's content, null for an index out of range. */
    virtual VTLaunchWindowTabContentComponent* getContent (int tab) = 0;
    virtual int getActiveTab() const = 0;
    virtual void setActiveTab (int tab) = 0;
    virtual int getTabsCount() const = 0;
    virtual void setNumEventsForTab (int tab, int count) = 0;
    virtual int getNumEventsForTab (int tab) const = 0;

    /** Re-colours the root breadcrumb entry when there is one. */
    void appColourThemeChanged() override;

    /** Adds at the end; null or a listener already there is ignored. */
    void addListener (Listener* listener);
    /** Removes the first occurrence; an absent listener is ignored. */
    void removeListener (Listener* listener);
    int getNumListeners() const;
    /** Tells every listener, the last added first; a listener may remove itself (or another) meanwhile. */
    void notifyActiveTabChanged (int tab);

    VTLaunchWindowTabbedPanel* m_tabbedPanel;
    /** The item's root entry of the top bar's breadcrumb (made by the derived item). */
    std::unique_ptr<NavigationCategory> m_rootCategory;
    /** The panel under the menu while the item is active (may stay null). */
    std::unique_ptr<juce::Component> m_additionalPanel;

private:
    juce::Array<Listener*, juce::CriticalSection> m_listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLaunchWindowTabbedPanelItem)
    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowTabbedPanelItem)
};
