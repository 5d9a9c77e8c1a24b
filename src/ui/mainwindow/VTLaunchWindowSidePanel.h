#pragma once

#include "app/VTAccordionMenu.h"
#include "app/VTMaskComponent.h"
#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class ProgressBarPanel;
class VTDownloadsTab;
class VTLaunchWindowInterface;
class VTLaunchWindowTabbedPanelItem;
class VTNotificationsTab;
class VTPreferencesComponent;
class VTUserInfoPanel;

/** The left column of the main window: the preferences buttons, the side menu with one entry per tabbed-panel
    item (its tab buttons under its header), the active item's additional panel, the background-task progress
    panel and the signed-in user's panel. The notifications and downloads overlays slide in from the left over
    the menu area, with the dark mask over the tabbed panel. Narrow ("reduced"), the menu shows only glyphs. */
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

    /** Slides the overlay in (raising the tabbed panel's mask) or out; nothing when already so. */
    void setShowNotificationsPanel (bool show);
    void setShowDownloadPanel (bool show);

    void activePanelChanged (int index) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void buttonClicked (juce::Button*) override { }
    void topMaskChanged (bool visible) override;
    void sideBarColourThemeChanged() override { repaint(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    ProgressBarPanel& getProgressBarPanel() const { return *m_progressBarPanel; }
    VTUserInfoPanel& getUserInfoPanel() const { return *m_userInfoPanel; }
    VTPreferencesComponent& getPreferences() const { return *m_preferences; }
    /** The preferences row's buttons by name: "Preferences", "Refresh" and "Notifications" (null otherwise). */
    juce::Button* getButton (const juce::String& name) const;
    VTNotificationsTab& getNotificationsPanel() const { return *m_notificationsPanel; }
    VTDownloadsTab& getDownloadsPanel() const { return *m_downloadsPanel; }
    /** Where an overlay goes when shown (x 0) or hidden (x -W). */
    juce::Rectangle<int> getOverlayBounds (bool shown) const;

    juce::Array<VTLaunchWindowTabbedPanelItem*> m_items;
    std::unique_ptr<VTAccordionMenu> m_sideMenu;
    bool m_showNotificationsPanel = false, m_showDownloadPanel = false;
    /** The narrow layout (set by the main window's content before it lays the column out). */
    bool m_reduced = false;

    static constexpr int fullWidth = 196, reducedWidth = 68;
    static constexpr int slideMs = 150;
    /** The header badge's text (the badge stays hidden: no entry is a new one). */
    static const juce::String badgeText;

private:
    void updateHover();
    void showOverlay (juce::Component& panel, bool& flag, bool show);

    std::map<VTLaunchWindowTabbedPanelItem*, juce::Component*> m_additionalPanels;
    std::unique_ptr<ProgressBarPanel> m_progressBarPanel;
    std::unique_ptr<VTPreferencesComponent> m_preferences;
    std::unique_ptr<VTNotificationsTab> m_notificationsPanel;
    std::unique_ptr<VTDownloadsTab> m_downloadsPanel;
    std::unique_ptr<VTUserInfoPanel> m_userInfoPanel;
    VTLaunchWindowInterface* m_interface;
    /** The mask this panel listens to while an overlay is open (the main window may delete it first). */
    juce::Component::SafePointer<VTMaskComponent> m_listenedMask;

    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowSidePanel)
};
