#pragma once

#include "app/VTMaskComponent.h"
#include "audio/PlayerManagerHolder.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

class AudioPlayManager;
class VTLaunchWindowSidePanel;
class VTLaunchWindowTabbedPanel;
class VTPluginsItem;
class VTSoundLibraryItem;

/** The single component that fills the main window: the side panel on the left, the tabbed panel on the right,
    the two side-menu items, the mask over the tabbed panel and the top mask behind in-window dialogs. It owns
    the window's preview player (the views inside find it as their PlayerManagerHolder), is the container of
    every drag and drop in the window, keeps the side-menu entry and tab last shown, and lets the user move the
    window by its empty areas. */
class VTLaunchWindowInterface : public VTDialogHost,
                                public juce::DragAndDropContainer,
                                public juce::Button::Listener,
                                public VTViewForEmptyScreenComponent::Listener,
                                public VTLaunchWindowTabbedPanelItem::Listener,
                                public PlayerManagerHolder
{
public:
    /** The settings may be null (nothing is restored or stored); not owned. */
    explicit VTLaunchWindowInterface (juce::PropertiesFile* settings);
    ~VTLaunchWindowInterface() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    AudioPlayManager* getManager() override;
    VTMaskComponent* getMaskComponent() override { return VTDialogHost::getMaskComponent(); }
    juce::Component* getMainWindow() override { return this; }
    void buttonClicked (juce::Button*) override { }
    void emptyScreenButtonClicked (juce::Button* button) override;
    void activeTabChanged (VTLaunchWindowTabbedPanelItem* item, int tab) override;

    /** Stores the side-menu entry and its tab last shown. */
    void saveLastViewedTab (int parentTab, int activeTab);
    /** Shows or hides the mask over the tabbed panel; a listener given with true hears when it goes. */
    void setTabbedPanelMaskVisible (bool visible, VTMaskComponent::Listener* listener);
    /** The side panel's entry changed: the item's layer and tab show in the tabbed panel. */
    void activeMenuItemChanged (int item, int tab);

    VTLaunchWindowSidePanel& getSidePanel() const { return *m_sidePanel; }
    VTLaunchWindowTabbedPanel& getTabbedPanel() const { return *m_tabbedPanel; }
    VTSoundLibraryItem& getSoundLibraryItem() const { return *m_soundLibraryItem; }
    VTPluginsItem& getPluginsItem() const { return *m_pluginsItem; }
    VTMaskComponent& getTabbedPanelMask() const { return *m_tabbedPanelMask; }

    /** Whether the content's width makes the side panel narrow (when the mouse is not over it). */
    static bool isCompactWidth (int width) { return width <= compactWidth; }

    /** Written by the side panel's mouse enter and exit (the mouse over it or a child). */
    bool m_mouseOverSidePanel = false;
    /** True from a press that may move the window until its release. */
    bool m_isDragging = false;

    static constexpr int compactWidth = 850;

private:
    /** Whether the event began on a text editor (those never move the window). */
    static bool startedOnTextEditor (const juce::MouseEvent& e);
    void restoreLastView();

    std::unique_ptr<AudioPlayManager> m_player;
    /** Opens the audio output (reading the system's device list and opening its device) off the message
        thread; joined as the content goes. */
    std::thread m_outputOpener;
    juce::PropertiesFile* m_settings;
    std::unique_ptr<VTLaunchWindowSidePanel> m_sidePanel;
    std::unique_ptr<VTLaunchWindowTabbedPanel> m_tabbedPanel;
    std::unique_ptr<VTSoundLibraryItem> m_soundLibraryItem;
    std::unique_ptr<VTPluginsItem> m_pluginsItem;
    std::unique_ptr<VTMaskComponent> m_tabbedPanelMask;
    std::unique_ptr<juce::DropShadower> m_shadower;
    juce::ComponentDragger m_dragger;

    /** The component a window drag began on, and how it intercepted clicks before the drag. */
    juce::Component::SafePointer<juce::Component> m_pressed;
    bool m_pressedInterceptedSelf = true, m_pressedInterceptedChildren = true, m_interceptionChanged = false;

    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowInterface)
};
