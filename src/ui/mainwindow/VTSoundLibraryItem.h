#pragma once

#include "core/FeatureFlaggable.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/mainwindow/PersonalPacksListView.h"
#include "ui/mainwindow/VTAdditionalPanel.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <memory>

class IVTDialog;
class VTMainTopBar;
class VTMediaLibFile;
class VTSamplesTab;

/** The viewport of the favourites list: it gives the list its own width and scrolls it vertically. */
class SoundLibraryPacksViewport : public VTAutoShowHideScrollbarViewport
{
public:
    SoundLibraryPacksViewport();

    void resized() override;
    void viewedComponentChanged (juce::Component* component) override;
    void appColourThemeChanged() override;
};

/** The sound library's panel under the side menu: the "Create new" button and, under it, the scrolling list of
    the user's favourites. */
class SoundLibraryAdditionalPanel : public VTAdditionalPanel
{
public:
    /** The list reads (and later writes) its entries in the settings, which may be null. */
    explicit SoundLibraryAdditionalPanel (juce::PropertiesFile* properties);
    ~SoundLibraryAdditionalPanel() override;

    void resized() override;

    SoundLibraryPacksViewport& getViewport() { return *m_viewport; }
    PersonalPacksListView& getList() { return *m_list; }

private:
    std::unique_ptr<SoundLibraryPacksViewport> m_viewport;
    std::unique_ptr<PersonalPacksListView> m_list;

    JUCE_DECLARE_NON_COPYABLE (SoundLibraryAdditionalPanel)
};

/** The side menu's "Browse" entry: the sound library. Its tab buttons are the library's categories in an order
    the user sets by dragging (kept in the settings); every one shows the samples tab, on its home page ("Home")
    or on the category. Its additional panel holds the "Create new" button with the create menu and the list of
    the user's favourites. */
class VTSoundLibraryItem : public VTLaunchWindowTabbedPanelItem,
                           public VTLWTabButtonsBar::Listener,
                           public PersonalPacksListView::Listener,
                           public VTAdditionalPanel::Listener,
                           public FeatureFlaggable
{
public:
    /** The settings may be null; none of the arguments is owned. */
    VTSoundLibraryItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar, juce::PropertiesFile* properties);
    ~VTSoundLibraryItem() override;

    void buttonClicked (juce::Button* button) override;
    VTLWTabButtonsBar* getTabBar() const override { return m_tabBar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override;
    VTLaunchWindowTabContentComponent* getContent (int tab) override;
    int getActiveTab() const override;
    void setActiveTab (int tab) override;
    /** One content for all the category buttons. */
    int getTabsCount() const override { return 1; }
    void setNumEventsForTab (int tab, int count) override;
    int getNumEventsForTab (int tab) const override;

    void soundPackClicked (const SoundPackId& id) override;
    void folderClicked (long long id) override;
    void createButtonClicked() override;
    void buttonsOrderChanged() override;
    void updateFeaturesState() override;

    /** Inserts the category buttons that are missing, in the stored order, as the feature flags allow. */
    void updateTabs();
    /** Stores the buttons' order under "SoundLibraryCategoryOrder" and saves the settings. */
    void saveButtonsBarOrder();

    /** The stored order (an XML text, or empty) read into category names: the known names it holds, in its
        order, then the known names it lacks; the default order for a text that is no XML. */
    static juce::StringArray readCategoryOrder (const juce::String& storedText);

    /** The ids of the create menu's entries. */
    enum CreateMenuChoice
    {
        newFolder = 1,
        newPack = 2,
        newCollection = 3,
        newTags = 4
    };
    /** Fills the create menu for the flags "harbex-folder_create" and "harbex-edit_tags" and the signed-in
        user's permissions value. */
    static void fillCreateMenu (VTPopupMenu& menu, FeatureState folderCreate, FeatureState editTags, int permissions);
    /** The screen area the create menu is placed against: the create button's glyph box, or the whole button
        in the reduced form. */
    juce::Rectangle<int> getCreateMenuTargetArea() const;
    /** Opens the dialog of a create-menu entry (0: nothing). */
    void performCreateMenuChoice (int choice);
    /** The folder and pack that "New folder" would create in, from what the samples tab shows. */
    std::pair<VTMediaLibFile*, std::shared_ptr<VTSoundPack>> getNewFolderTarget() const;

    VTSamplesTab* getSamplesTab() const { return m_samplesTab.get(); }
    SoundLibraryAdditionalPanel* getAdditionalPanel() const
    {
        return dynamic_cast<SoundLibraryAdditionalPanel*> (m_additionalPanel.get());
    }
    PersonalPacksListView* getPersonalPacksList() const;

    /** The "Home" button (owned by the bar), null until updateTabs() made it. */
    juce::Button* m_homeButton = nullptr;

private:
    void showDialog (IVTDialog* dialog);

    std::unique_ptr<VTLWTabButtonsBar> m_tabBar;
    std::unique_ptr<VTSamplesTab> m_samplesTab;
    /** The create menu's look: a rounded panel in the theme's colours with its entries as plain text. */
    std::unique_ptr<VTPopupMenu::SubMenuLookAndFeel> m_createMenuLookAndFeel;
    VTMainTopBar* m_topBar;
    juce::PropertiesFile* m_properties;

    JUCE_DECLARE_NON_COPYABLE (VTSoundLibraryItem)
};
