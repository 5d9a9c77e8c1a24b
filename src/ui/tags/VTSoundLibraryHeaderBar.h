#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "model/MediaType.h"
#include "model/VTMediaLibFile.h"
#include "server/OnlineChecker.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/widgets/VTSearchBar.h"

#include <map>
#include <memory>

class LoadingAnimating;
class VTCallOutBox;
class VTSamplesTab;
class VTSplittedTagsPanel;
class VTTagsPanelEditor;
class VTIconWithTextToggleButton;
class VTIconWithTextButton;

/** The strip across the top of the samples tab: the category title with the logo (or a spinner while items
    load), a search field per view (list or grid), the list and grid buttons, the Local and Cloud toggles, the
    sort box (or a compact Sort button), and the Type, Mood, Genre and Tempo & Key buttons that open their
    filter panels in a call-out box. It owns the tab's tag filter state and the tag editor for files (built when
    first opened).

    Roads out: search keystrokes go at once to its listeners; sort picks reach the sort box's listeners one
    message-loop turn later, Local and Cloud clicks synchronously; a new main type is saved and passed on to the
    filters listener after a one-shot 50 ms timer. Message thread only. */
class VTSoundLibraryHeaderBar : public juce::Component,
                                public juce::Button::Listener,
                                public VTMulticheckedComboBox::Listener,
                                public juce::Timer,
                                public juce::TextEditor::Listener,
                                public UIModel::VTUIModelDefaultListener,
                                public OnlineChecker::Listener,
                                public FeatureFlaggable
{
public:
    /** Receives every keystroke of the search fields. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void searchTextChanged (const juce::String& text) = 0;
    };

    /** The sort box's ids (bit values: the selected list item is their OR). */
    enum SortIds : int
    {
        sortName = 1,
        sortRecent = 2,
        localOnly = 4,
        cloudOnly = 8,
        liked = 128,
        sortSize = 256,
        sortPopular = 512,
        freeOnly = 1024,
        collection = 2048,
        folders = 4096
    };

    /** The settings (may be null: nothing is read or saved), the owning samples tab (may be null) and the bar's
        nominal height, which the sort box takes. */
    explicit VTSoundLibraryHeaderBar (juce::PropertiesFile* settings = nullptr, VTSamplesTab* samplesTab = nullptr,
                                      int barHeight = 46);
    ~VTSoundLibraryHeaderBar() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The receiver of tagsAndOptionsChanged() after a main-type change; also a listener of the filters manager. */
    void setFiltersListener (VTTagsFiltersManager::Listener* listener);
    VTTagsFiltersManager::Listener* getFiltersListener() const { return m_filtersListener; }
    /** A second listener of the sort box (the library panel). */
    void setSortByListener (VTMulticheckedComboBox::Listener* listener);
    VTMulticheckedComboBox::Listener* getSortByListener() const { return m_sortByListener; }
    /** Added to the list and grid view buttons. */
    void setViewModeListener (juce::Button::Listener* listener);

    /** Logo mode: the logo and the title shown, the controls laid out from the right. */
    void setShowLogoAndTitle (bool show);
    bool isShowingLogoAndTitle() const { return m_showLogoAndTitle; }
    /** Shows the grid view's search field (or the list view's) and sets the view buttons, silently. */
    void setGridView (bool grid);
    /** While the title shows: the spinner in the logo's place while loading. */
    void setLoading (bool loading);
    void setTitle (const juce::String& title);

    /** The search field of the current view; the header bar owns both for their whole life, also while the top
        bar shows one of them. */
    VTSearchBar* getSearchBar() const { return m_activeSearchBar; }
    VTSearchBar* getListSearchBar() const { return m_listSearchBar.get(); }
    VTSearchBar* getGridSearchBar() const { return m_gridSearchBar.get(); }
    juce::String getActiveSearchText() const;

    VTTagsFiltersManager* getTagsFiltersManager() const { return m_tagsFiltersManager.get(); }
    /** The tag editor for files, built (with its five sorted tag lists) at the first call. */
    VTTagsPanelEditor* getTagsPanelEditor();
    /** False until the editor is first asked for: the bar builds none before that. */
    bool hasTagsPanelEditor() const { return m_tagsPanelEditor != nullptr; }
    VTSamplesTab* getSamplesTab() const { return m_samplesTab; }
    juce::PropertiesFile* getProperties() const { return m_properties; }

    /** Adapts the sort box to the category shown. No notification, no save. */
    void setMediaType (MediaType type);
    MediaType getMediaType() const { return m_mediaType; }

    /** Sets the main-type filter (the current one again resets it to none), saves it and tells the filters
        listener 50 ms after the last call. */
    void setMainType (MediaMainType type);
    MediaMainType getMainType() const { return m_mainType; }

    /** The OR of the checked ids, with Local only (4) added while offline. */
    int getSelectedListItem() const;
    /** 2 for Recent, 1 for Size, 3 for Popular, else 0 (by name). */
    int getSelectedSort() const;
    /** The tag of the main type ("loop" or "one-shot"), or nothing. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getSelectedSubTags() const;
    /** Checks the sort of the name ("Recent", "Popular", anything else Name; "Collection/Name" also checks
        Collection), silently. */
    void setSortingOption (const juce::String& option);

    /** Removes ("Folders" hidden) or re-adds the sort entry "Folders"; the checked entries are remembered per
        category across the change. No notification. */
    void hideFoldersFilter (bool hide);
    bool isFoldersFilterHidden() const { return m_foldersFilterHidden; }

    /** The sort box, whether it is the bar's child or lent. */
    VTMulticheckedComboBox* getSortByComboBox() const { return m_sortByComboBox.get(); }
    /** True while another parent holds the sort box (the bar then saves no sorting option). */
    bool isSortByLent() const { return m_sortByLent; }
    /** Takes the sort box out of the bar's children and marks it lent; the borrower adds it to itself. */
    VTMulticheckedComboBox* lendSortByComboBox();
    /** Takes the sort box back: the bar's visible child again, no longer lent. */
    void attachOwnedSortByComboBox();

    /** Opens the tag editor for the files in the nearest dialog holder. */
    void showTagsPanelDialog (const juce::Array<VTMediaLibFile*>& files);

    void updateColours();

    /** 0 neither, 2 local only, 3 cloud only. */
    int getLocalCloudState() const { return m_localCloudState; }

    juce::Label& getTitleLabel() const { return *m_titleLabel; }
    juce::DrawableButton& getLogoButton() const { return *m_logoButton; }
    LoadingAnimating& getSpinner() const { return *m_loadingAnimation; }
    VTIconWithTextToggleButton& getListViewButton() const { return *m_listViewButton; }
    VTIconWithTextToggleButton& getGridViewButton() const { return *m_gridViewButton; }
    VTIconWithTextToggleButton& getLocalButton() const { return *m_localButton; }
    VTIconWithTextToggleButton& getCloudButton() const { return *m_cloudButton; }
    VTIconWithTextButton& getSortButton() const { return *m_sortButton; }
    VTIconWithTextToggleButton& getTypeTagsButton() const { return *m_typeTagsButton; }
    VTIconWithTextToggleButton& getMoodTagsButton() const { return *m_moodTagsButton; }
    VTIconWithTextToggleButton& getGenreTagsButton() const { return *m_genreTagsButton; }
    VTIconWithTextToggleButton& getTempoKeyButton() const { return *m_tempoKeyButton; }
    juce::Rectangle<int> getLogoArea() const { return m_logoArea; }
    /** The open call-out box of a filter button, or null. */
    VTCallOutBox* getCallOutBox() const { return m_callOutBox.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void comboBoxChanged (VTMulticheckedComboBox* box) override;
    void updateFeaturesState() override;
    void appColourThemeChanged() override;
    void onlineStateChanged (bool online) override;

private:
    void updateLocalCloudFilters();
    void saveSortingOption();
    void restoreSortingOption();
    void showSplittedTagsPanel (VTTagsFiltersManager::Category category, juce::Button* button, bool closeOnPick);
    void displayPanel (std::unique_ptr<juce::Component> content, juce::Button* button);
    void uncheckAll();
    /** Flips the item's check without notifying (when it exists and, if asked, is enabled); a group -1 item
        becomes the label. False when nothing was flipped. */
    bool toggleSilently (int id, bool onlyEnabled);
    /** Checks "Recent" when no sort (group -1) is checked, so the label never names a sort not applied. */
    void ensureOneSortChecked (const juce::String& preferred = {});
    static juce::String mainTypeName (MediaMainType type);

    std::unique_ptr<juce::DrawableButton> m_logoButton;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<LoadingAnimating> m_loadingAnimation;
    std::unique_ptr<VTSearchBar> m_listSearchBar;
    std::unique_ptr<VTSearchBar> m_gridSearchBar;
    VTSearchBar* m_activeSearchBar = nullptr;
    std::unique_ptr<VTIconWithTextToggleButton> m_localButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_cloudButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_listViewButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_gridViewButton;
    std::unique_ptr<VTIconWithTextButton> m_sortButton;
    std::unique_ptr<VTMulticheckedComboBox> m_sortByComboBox;
    std::unique_ptr<VTTagsFiltersManager> m_tagsFiltersManager;
    std::unique_ptr<VTTagsPanelEditor> m_tagsPanelEditor;
    std::unique_ptr<VTIconWithTextToggleButton> m_typeTagsButton, m_moodTagsButton, m_genreTagsButton, m_tempoKeyButton;
    std::unique_ptr<VTSplittedTagsPanel> m_typePanel, m_moodPanel, m_genrePanel;
    VTSamplesTab* m_samplesTab;
    juce::PropertiesFile* m_properties;
    juce::Button::Listener* m_viewModeListener = nullptr;
    VTMulticheckedComboBox::Listener* m_sortByListener = nullptr;
    VTTagsFiltersManager::Listener* m_filtersListener = nullptr;
    VTSoundLibHeaderBarLookAndFeel m_lookAndFeel;
    MediaMainType m_mainType = MediaMainType::None;
    MediaType m_mediaType = MediaType::Factory;
    std::map<int, juce::Array<int>> m_savedSortIds;
    int m_barHeight;
    int m_sectionGap = 15;
    std::map<juce::Component*, float>
        m_nominalFontHeights; ///< each glyph-and-text button's text size before a narrow bar steps it down
    juce::Rectangle<int> m_logoArea;
    bool m_showLogoAndTitle = false;
    bool m_sortByLent = false;
    bool m_foldersFilterHidden = false;
    int m_localCloudState = 0;
    bool m_offline = false; ///< as the last connectivity change said: Local only is then forced, not chosen
    juce::ListenerList<Listener> m_listeners;
    static constexpr int mainTypeDelayMs = 50;
    double m_mainTypeChangedAt = 0.0;

    // The call-out box of the filter buttons is the bar's own: a new one replaces it, and it goes before the
    // filters manager whose models its panel shows.
    std::unique_ptr<juce::LookAndFeel> m_callOutLookAndFeel;
    std::unique_ptr<VTCallOutBox> m_callOutBox;

    JUCE_DECLARE_NON_COPYABLE (VTSoundLibraryHeaderBar)
};
