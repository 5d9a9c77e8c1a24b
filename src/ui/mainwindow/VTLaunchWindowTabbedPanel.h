#pragma once

#include "app/VTUIModel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelInterface.h"
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"
#include "ui/packs/VTSoundPackViewFilterBar.h"
#include "ui/widgets/VTLandingPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

class AudioPlayManager;
class VTActiveTabListener;
class VTLaunchWindowSidePanel;
class VTLaunchWindowTabbedPanelItem;
class VTLaunchWindowTabContentComponent;
class VTLWTabbedPanelContentComponent;
class VTMainTopBar;
class VTSoundLibraryItem;
class VTSoundPack;

/** The right part of the main window: one layer per side-menu item, each the top bar over the holder of the
    item's active tab content, with the preview player bar sliding in at the bottom. The first two layers have a
    landing page that covers the whole panel until the user closes it; whether it shows, and the player's
    volume, are kept in the settings file. */
class VTLaunchWindowTabbedPanel : public juce::Component,
                                  public VTLaunchWindowTabbedPanelInterface,
                                  public juce::Button::Listener,
                                  public juce::ComponentListener,
                                  public UIModel::VTUIModelDefaultListener,
                                  public VTSoundLibraryPlayerBar::Listener,
                                  public VTLandingPage::Listener,
                                  public VTSoundPackViewFilterBar::Listener
{
public:
    /** The settings may be null (no landing page, nothing stored, volume 15); neither they nor the side panel
        nor the player are owned. */
    VTLaunchWindowTabbedPanel (VTLaunchWindowSidePanel* sidePanel, juce::PropertiesFile* settings, AudioPlayManager* player);
    ~VTLaunchWindowTabbedPanel() override;

    /** Appends the item as the next layer (null or already there: nothing). */
    void addLayer (VTLaunchWindowTabbedPanelItem* item);
    int getNumLayers() const { return m_layers.size(); }
    int getActiveLayer() const { return m_activeLayer; }
    VTLaunchWindowTabbedPanelItem* getLayer (int layer) const { return m_layers[layer]; }
    /** Shows the item's current content when the item's layer is the active one and another content shows. */
    void showContentOf (VTLaunchWindowTabbedPanelItem* item);
    /** Shows the layer (with its landing page when that is to show) and activates its tab. An index out of
        range, or the active layer again, changes nothing. */
    void setActiveLayer (int layer, int tab);
    /** Shows the active layer's current content (the items call it after a tab change). */
    void activeTabContentChanged();
    /** Stores the plugins landing page's state (nothing without settings). */
    void savePluginsLandingPageState (int state);
    /** Keeps the callback that opens a pack in the samples tab. */
    void associateSamplesTabCallback (std::function<void (const std::shared_ptr<VTSoundPack>&)> callback);
    const std::function<void (const std::shared_ptr<VTSoundPack>&)>& getSamplesTabCallback() const
    {
        return m_samplesTabCallback;
    }

    void setActiveTab (int layer, int tab, bool) override;
    void setNumEventsForTab (int layer, int tab, int count) override;
    juce::Component* getPlayerComponent() override;
    void setProgressBarBounds() override;

    void updateVisibilityForPlayerBar (bool visible) override;
    void playerVolumeLevelChanged (double level) override;
    void closeButtonClicked() override;
    void backButtonClicked() override { }
    void searchTextChanged (const juce::String&) override { }
    void buttonClicked (juce::Button*) override { }
    void componentVisibilityChanged (juce::Component& component) override;
    void componentParentHierarchyChanged (juce::Component& component) override;
    void appColourThemeChanged() override { repaint(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The bounds of the top bar, the content holder and the player bar for a panel of the size. */
    struct Layout
    {
        juce::Rectangle<int> topBar, content, playerBar;
    };
    static Layout computeLayout (int width, int height, bool topBarVisible, bool playerBarShown);

    VTMainTopBar& getTopBar() const { return *m_topBar; }
    VTLWTabbedPanelContentComponent& getContentHolder() const { return *m_content; }
    VTSoundLibraryPlayerBar& getPlayerBar() const { return *m_playerBar; }
    VTLandingPage* getLandingPage (const juce::String& key) const;
    VTLaunchWindowTabContentComponent* getCurrentContent() const { return m_currentContent; }
    juce::String getLandingPageKey() const { return m_landingPageKey; }

    /** The active layer's landing page (read by the sound library item). */
    VTLandingPage* m_currentLandingPage = nullptr;
    /** Set by the main window's content; its Home tab is pressed when a landing page closes. */
    VTSoundLibraryItem* m_soundLibraryItem = nullptr;

    /** The height of the player bar where it shows, and of the top bar. */
    static constexpr int playerBarHeight = 55, topBarHeight = 50;

private:
    Layout currentLayout (bool playerBarShown) const;

    int m_activeLayer = -1;
    juce::String m_landingPageKey;
    std::function<void (const std::shared_ptr<VTSoundPack>&)> m_samplesTabCallback;
    std::unique_ptr<VTMainTopBar> m_topBar;
    std::unique_ptr<VTLWTabbedPanelContentComponent> m_content;
    std::unique_ptr<VTSoundLibraryPlayerBar> m_playerBar;
    /** The dark shadow the player bar casts over the content, besides the bar's own in the theme's colour. */
    std::unique_ptr<juce::DropShadower> m_shadower;
    std::map<juce::String, std::unique_ptr<VTLandingPage>> m_landingPages;
    juce::PropertiesFile* m_properties;
    juce::Array<VTLaunchWindowTabbedPanelItem*> m_layers;
    VTLaunchWindowTabContentComponent* m_currentContent = nullptr;
    VTLaunchWindowTabContentComponent* m_previousContent = nullptr;
    juce::ListenerList<VTActiveTabListener> m_activeTabListeners;

    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindowTabbedPanel)
};
