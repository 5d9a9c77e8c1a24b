#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "library/IMediaLibManager.h"
#include "server/OnlineChecker.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/tags/ActiveTagsSection.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTTypeFilters.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class HomePageComponent;
class VantrelleMediaLibPanel;
class VTAutoShowHideVerticalScrollbarViewport;
class VTMainTopBar;
class VTViewForEmptyScreenComponent;
namespace VTTagsPanelComponents
{
class ActiveTagsBar;
}

/** The content of the sound library's "Samples" tab: the header bar, the bar of active filters and the library
    panel stacked from top to bottom, with the home page (in a viewport) and the offline screen over them. It
    decides which of them show, keeps the list-or-grid choice, restores the saved tag selection, relays the
    search text and the active-filter changes, imports dropped files, and opens categories and packs for the
    home page, the sound page and the library panel. */
class VTSamplesTab : public VTLaunchWindowTabContentComponent,
                     public juce::Button::Listener,
                     public IMediaLibManager::Listener,
                     public VTTypeFiltersListener,
                     public HomePageOpener,
                     public HomePageSoundLibraryOpener,
                     public VTTagsPanelComponents::ActiveTagsSection::Listener,
                     public juce::FileDragAndDropTarget,
                     public UIModel::VTUIModelDefaultListener,
                     public VTSoundLibraryHeaderBar::Listener,
                     public OnlineChecker::Listener,
                     public FeatureFlaggable
{
public:
    enum ViewMode : int
    {
        LibraryView = 0,
        OpenedPackView = 1,
        HomePageView = 2
    };

    /** The settings may be null (nothing is read or saved). */
    VTSamplesTab (juce::PropertiesFile* settings, bool withoutHomePage);
    ~VTSamplesTab() override;

    /** Keeps the owner's category button under its component name (the first of a name stays). */
    void registerSoundLibraryButton (juce::Button* button);
    juce::Button* getSoundLibraryButton (const juce::String& name) const;

    /** Shows the parts of the mode and lays the tab out again. */
    void setView (ViewMode mode);
    ViewMode getViewMode() const { return m_viewMode; }
    bool isWithoutHomePage() const { return m_withoutHomePage; }
    /** Places the header bar, the active filters bar and the library panel (moved over 100 ms with animate). */
    void updateLayout (bool animate);

    /** A component of the owner's that shows an opened item in the library panel's place (not owned; a child
        the owner adds): while it is visible it takes the panel's area and the panel hides. */
    void setContentComponent (juce::Component* content);

    /** The main window's top bar (not owned; may stay null). */
    void setTopBar (VTMainTopBar* topBar);
    VTMainTopBar* getTopBar() const { return m_topBar; }

    VTSoundLibraryHeaderBar* getHeaderBar() const { return m_headerBar.get(); }
    VTTagsPanelComponents::ActiveTagsBar* getActiveFiltersBar() const { return m_activeFiltersBar.get(); }
    VantrelleMediaLibPanel* getLibraryPanel() const { return m_libraryPanel.get(); }
    VTViewForEmptyScreenComponent* getOfflineScreen() const { return m_offlineScreen.get(); }
    VTAutoShowHideVerticalScrollbarViewport* getHomePageViewport() const { return m_homePageViewport.get(); }
    HomePageComponent* getHomePage() const;
    bool areFiltersActive() const { return m_filtersActive; }

    /** The header bar's height in the library view. */
    int getHeaderHeight() const { return m_withoutHomePage ? 96 : 46; }
    /** The active filters bar's height in the library view: 0 without chips, else the bar's need up to 200. */
    int getFiltersHeight() const;

    // HomePageOpener, HomePageSoundLibraryOpener
    void openHomePage() override;
    void openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting) override;
    void openSoundLibraryTabAndFilter (const juce::String& category, bool gridView, const juce::String& tagName) override;
    void openSoundLibraryTabForSoundPackView() override;
    void openSoundPack (const std::shared_ptr<VTSoundPack>& pack) override;
    void openGridOrListView (bool gridView) override;

    // ActiveTagsSection::Listener
    void mainTypeChanged (MediaMainType type) override;
    void tempoRangeChanged (int from, int to) override;
    void keyChanged (juce::String key) override;
    void tagAdded() override;
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
    void allFiltersRemoved() override;

    void searchTextChanged (const juce::String& text) override;
    void buttonClicked (juce::Button* button) override;
    void onlineStateChanged (bool online) override;
    void appColourThemeChanged() override;
    void filterSelected (VTTypeFilters::FILTER_TYPE type, bool isOn) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;
    /** The folder item dropped files go into, by the category shown and the user's permissions; null when the
        library has none. */
    VTMediaLibFile* getDropTargetFolder() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;
    int getProgressBarY() override;

private:
    void switchGridOrList (bool gridView, bool save);
    void recomputeFiltersActive();
    void loadTags();
    void updateOfflineScreen();

    bool m_withoutHomePage;
    bool m_filtersActive = false;
    ViewMode m_viewMode = LibraryView;
    std::unique_ptr<VTSoundLibraryHeaderBar> m_headerBar;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsBar> m_activeFiltersBar;
    std::unique_ptr<VantrelleMediaLibPanel> m_libraryPanel;
    std::vector<juce::Component*> m_layoutComponents;
    VTMainTopBar* m_topBar = nullptr;
    juce::Component::SafePointer<juce::Component> m_content;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_offlineScreen;
    VTSoundLibLookAndFeel m_lookAndFeel;
    juce::StretchableLayoutManager m_layoutManager;
    juce::PropertiesFile* m_settings;
    std::unique_ptr<VTAutoShowHideVerticalScrollbarViewport> m_homePageViewport;
    std::map<std::string, juce::Button*> m_soundLibraryButtons;

    JUCE_DECLARE_NON_COPYABLE (VTSamplesTab)
};
