#pragma once

#include "app/VTAccordionMenu.h"
#include "app/VTMaskComponent.h"
#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class ProgressBarPanel;
class VTLaunchWindowInterface;
class VTLaunchWindowTabbedPanelItem;
class VTUserInfoPanel;

/** The left column of the main window: the buttons that open the preferences, the create dialog and the tag
    manager, the night-mode switch, the side menu with one entry per tabbed-panel item (its tab buttons under
    its header), the active item's additional panel, the background-task progress strip and the signed-in
    user's panel. Narrow ("reduced"), it shows only the entries' glyphs. */
class VTLaunchWindowSidePanel : public juce::Component,
                                public juce::Button::Listener,
                                public UIModel::VTUIModelDefaultListener,
                                public VTAccordionMenu::Listener,
                                public juce::ComponentListener,
                                public VTMaskComponent::Listener
{
public:
    /** The interface (the main window's content) may be null: then nothing reports to it. */
    VTLaunchWindowSidePanel (const juce::String& name, VTLaunchWindowInterface* windowInterface);
    ~VTLaunchWindowSidePanel() override;

    /** Adds the item's entry (its tab bar under a header) and records its additional panel. */
    void addItem (VTLaunchWindowTabbedPanelItem* item);

    void activePanelChanged (int index) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void buttonClicked (juce::Button* button) override;
    void topMaskChanged (bool visible) override;
    void sideBarColourThemeChanged() override { repaint(); }
    void appColourThemeChanged() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    ProgressBarPanel& getProgressBarPanel() const { return *m_progressBarPanel; }
    VTUserInfoPanel& getUserInfoPanel() const { return *m_userInfoPanel; }
    juce::ToggleButton& getNightModeSwitch() const { return *m_nightMode; }
    /** The buttons "Preferences", "Create" and "Manage tags". */
    juce::Button* getButton (const juce::String& name) const;

    juce::Array<VTLaunchWindowTabbedPanelItem*> m_items;
    std::unique_ptr<VTAccordionMenu> m_sideMenu;
    bool m_showNotificationsPanel = false, m_showDownloadPanel = false;
    /** The narrow layout (set by the main window's content before it lays the column out). */
    bool m_reduced = false;

    static constexpr int fullWidth = 196, reducedWidth = 68;

private:
    void updateHover();

    std::map<VTLaunchWindowTabbedPanelItem*, juce::Component*> m_additionalPanels;
    std::unique_ptr<ProgressBarPanel> m_progressBarPanel;
    std::unique_ptr<juce::ToggleButton> m_nightMode;
    juce::OwnedArray<juce::TextButton> m_buttons;
    std::unique_ptr<VTUserInfoPanel> m_userInfoPanel;
    VTLaunchWindowInterface* m_interface;

    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowSidePanel)
};
