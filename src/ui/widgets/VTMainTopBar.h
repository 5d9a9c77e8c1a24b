#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTTypeFilters.h"

#include <map>
#include <memory>
#include <string>

class VTLaunchWindowTabContentComponent;
class VTLaunchWindowTabbedPanel;
class VTSoundLibraryHeaderBar;
class VTSearchBar;
class HomePageSoundLibraryOpener;

/** Told which tab content of the main window has just become active. */
class VTActiveTabListener
{
public:
    virtual ~VTActiveTabListener() = default;
    virtual void activeTabContentChanged (VTLaunchWindowTabContentComponent* content) = 0;
};

/** The strip above the active tab's content: the category title (or, on the home page, the library's search
    field, borrowed from the samples tab's header bar), the type filters and the logo; inside a pack,
    collection or folder the breadcrumb, over the page's header image at night. */
class VTMainTopBar : public juce::Component,
                     public juce::Button::Listener,
                     public juce::TextEditor::Listener,
                     public VTActiveTabListener,
                     public UIModel::VTUIModelDefaultListener,
                     public FeatureFlaggable
{
public:
    /** The maker's website, which the logo opens. */
    static const juce::String websiteUrl;

    VTMainTopBar();
    ~VTMainTopBar() override;

    void setSearchBarOwner (VTSoundLibraryHeaderBar* headerBar) { m_searchBarOwner = headerBar; }
    VTSoundLibraryHeaderBar* getSearchBarOwner() const { return m_searchBarOwner; }
    void setSoundLibraryOpener (HomePageSoundLibraryOpener* opener) { m_soundLibraryOpener = opener; }
    void associateTypeFilters (VTLaunchWindowTabContentComponent* content, VTTypeFiltersListener* listener);
    /** Associates the plugins filters with a tab content (none by default: they never show). */
    void associatePluginsFilters (VTLaunchWindowTabContentComponent* content) { m_pluginsTabContent = content; }
    void registerSideButton (juce::Button* button);

    VTTypeFilters* getTypeFilters() const { return m_typeFilters.get(); }
    VTReducedTypeFilters* getReducedTypeFilters() const { return m_reducedTypeFilters.get(); }
    VTPluginsFilters* getPluginsFilters() const { return m_pluginsFilters.get(); }
    VTDetailNavigationPanel* getDetailNavigationPanel() const { return m_detailNavigationPanel.get(); }
    juce::Label* getTitleLabel() const { return m_titleLabel.get(); }
    juce::Button* getLogoButton() const { return m_logoButton.get(); }
    LoadingAnimating* getSpinner() const { return m_spinner.get(); }
    VTSearchBar* getBorrowedSearchBar() const { return m_borrowedSearchBar; }

    /** The main window's tabbed panel that holds the bar. */
    void setTabbedPanel (VTLaunchWindowTabbedPanel* panel) { m_tabbedPanel = panel; }
    VTLaunchWindowTabbedPanel* getTabbedPanel() const { return m_tabbedPanel; }

    void setTitle (const juce::String& title);
    void showSearchBarForHomePage();

    void showDetailNavigation();
    void hideDetailNavigation();
    bool isDetailNavigationShown() const { return m_detailNavigationShown; }
    void setRootNavigationCategory (NavigationCategory* category);
    void addNavigationCategory (NavigationCategory* category);
    void clearNavigationCategories();
    void removeNavigationCategories (int index);
    void showPreviousCategory();
    /** The breadcrumb's names (root first), in order. */
    juce::StringArray getNavigationCategoryNames() const { return m_detailNavigationPanel->getCategoryNames(); }

    void setBackgroundImage (const juce::Image& image, bool drawGradient);
    const juce::Image& getBackgroundImage() const { return m_backgroundImage; }
    void setLoadingVisible (bool loading);

    void firstCategoryClicked();
    void secondCategoryClicked (const juce::String& name);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void activeTabContentChanged (VTLaunchWindowTabContentComponent* content) override;
    void appColourThemeChanged() override;
    void updateFeaturesState() override;

private:
    void applyTypeFilterVisibility();
    void giveBackSearchBar();

    VTLaunchWindowTabContentComponent* m_activeTabContent = nullptr;
    std::unique_ptr<RobotoBoldLabel> m_titleLabel;
    std::unique_ptr<VTTypeFilters> m_typeFilters;
    std::unique_ptr<VTReducedTypeFilters> m_reducedTypeFilters;
    std::unique_ptr<VTPluginsFilters> m_pluginsFilters;
    std::unique_ptr<VTDetailNavigationPanel> m_detailNavigationPanel;
    std::unique_ptr<juce::DrawableButton> m_logoButton;
    std::unique_ptr<LoadingAnimating> m_spinner;
    bool m_detailNavigationShown = false;
    bool m_typeFiltersNarrow = false;
    VTLaunchWindowTabContentComponent* m_typeFiltersTabContent = nullptr;
    VTLaunchWindowTabContentComponent* m_pluginsTabContent = nullptr;
    /** Side buttons by name, held weakly: a rebuilt button of a name whose button is gone replaces it. */
    std::map<std::string, juce::Component::SafePointer<juce::Button>> m_sideButtons;
    VTSoundLibraryHeaderBar* m_searchBarOwner = nullptr;
    HomePageSoundLibraryOpener* m_soundLibraryOpener = nullptr;
    VTSearchBar* m_borrowedSearchBar = nullptr;
    juce::Image m_backgroundImage;
    bool m_drawBackgroundGradient = false;
    VTLaunchWindowTabbedPanel* m_tabbedPanel = nullptr;
};
