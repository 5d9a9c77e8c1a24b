#pragma once

namespace juce
{
class Component;
}

/** What the side-menu items and tab contents ask of the main window's tabbed panel. */
class VTLaunchWindowTabbedPanelInterface
{
public:
    virtual ~VTLaunchWindowTabbedPanelInterface() = default;

    /** Activates a tab of an item (layer); an index out of range does nothing. */
    virtual void setActiveTab (int item, int tab, bool) = 0;
    /** Sets the number of pending events shown on a tab of an item. */
    virtual void setNumEventsForTab (int item, int tab, int count) = 0;
    /** The preview player bar. */
    virtual juce::Component* getPlayerComponent() = 0;
    /** Asks the shown content where the progress bar goes. */
    virtual void setProgressBarBounds() = 0;
};
