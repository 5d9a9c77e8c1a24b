#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class VTCallOutBox;
class VTCircleIconButton;
class VTDarkCallOutBoxLookAndFeel;
class VTMulticheckedComboBox;
class VTSearchBar;
class VTSoundLibraryHeaderBar;

/** The 50-pixel bar below the header of an opened pack, collection or folder: a back button, a search field,
    the main-type filter, the tag filters "Type", "Mood" and "Genre", "Tempo & Key" and, while the page shows,
    the header bar's sort box (or, when narrow, a small button that opens its menu). The filters act on the
    header bar's filter state; the back button and the search text go to the bar's listeners. Message
    thread. */
class VTSoundPackViewFilterBar : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public UIModel::VTUIModelDefaultListener,
                                 public FeatureFlaggable
{
public:
    /** Hears the back button and the search text. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void backButtonClicked() = 0;
        virtual void searchTextChanged (const juce::String& text) = 0;
    };

    static const juce::String MAIN_TYPE_FILTER_ORIGINAL_TEXT;
    static constexpr int barHeight = 50;
    static constexpr int mainTypeGlyph = 0xE995;

    /** The header bar may be null (the filters then act on nothing). */
    explicit VTSoundPackViewFilterBar (VTSoundLibraryHeaderBar* headerBar);
    ~VTSoundPackViewFilterBar() override;

    /** Adds a listener once (null ignored); listeners are told last added first. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const { return m_listeners.size(); }

    /** Shows a tag panel (0 Type, 1 Mood, 2 Genre; another value gives the panel no model) below the button. */
    void showSplittedTagsPanel (int category, juce::Button* button, bool closeOnPick);
    /** No main type chosen: the list of types in use emptied, the header bar's main type reset, the button back
        to "All sounds". */
    void resetMainTypeFilter();

    /** The main types the page's items use; offered by the main-type panel. */
    void setMainTypesInUse (const juce::Array<MediaMainType>& types) { m_mainTypesInUse = types; }
    const juce::Array<MediaMainType>& getMainTypesInUse() const { return m_mainTypesInUse; }

    /** Takes the header bar's sort box as a visible child (null gives nothing back). */
    void setLentSortByComboBox (VTMulticheckedComboBox* box);
    VTMulticheckedComboBox* getLentSortByComboBox() const { return m_sortByComboBox; }

    /** Whether the page wants the "Genre" button (a folder page does); the feature flag may still hide it. */
    void setGenreButtonWanted (bool wanted);

    VTCircleIconButton& getBackButton() const { return *m_backButton; }
    VTSearchBar& getSearchBar() const { return *m_searchBar; }
    VTIconWithTextButton& getMainTypeButton() const { return *m_mainTypeButton; }
    VTIconWithTextToggleButton& getTypeButton() const { return *m_typeButton; }
    VTIconWithTextToggleButton& getMoodButton() const { return *m_moodButton; }
    VTIconWithTextToggleButton& getGenreButton() const { return *m_genreButton; }
    VTIconWithTextToggleButton& getTempoKeyButton() const { return *m_tempoKeyButton; }
    VTIconWithTextButton& getSortButton() const { return *m_sortButton; }
    /** The open filter call-out, or null. */
    VTCallOutBox* getCallOutBox() const { return m_callOutBox.get(); }
    /** Closes and deletes the open call-out. */
    void closeCallOutBox();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void appColourThemeChanged() override;
    void updateFeaturesState() override;

private:
    void updateColours();
    void displayPanel (std::unique_ptr<juce::Component> panel, juce::Button* button);
    template <typename Call> void callListeners (Call&& call);

    std::unique_ptr<VTCircleIconButton> m_backButton;
    std::unique_ptr<VTSearchBar> m_searchBar;
    std::unique_ptr<VTIconWithTextButton> m_mainTypeButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_typeButton, m_moodButton, m_genreButton, m_tempoKeyButton;
    VTMulticheckedComboBox* m_sortByComboBox = nullptr;
    std::unique_ptr<VTIconWithTextButton> m_sortButton;
    std::map<juce::Component*, float> m_nominalFontHeights; ///< each filter button's text size before a narrow bar steps it down
    VTSoundLibraryHeaderBar* m_headerBar;
    juce::Array<MediaMainType> m_mainTypesInUse;
    juce::Array<Listener*> m_listeners;
    bool m_genreWanted = false;

    // The call-out outlives neither the bar nor its look: a new one deletes the previous one.
    std::unique_ptr<VTDarkCallOutBoxLookAndFeel> m_callOutLookAndFeel;
    std::unique_ptr<VTCallOutBox> m_callOutBox;

    JUCE_DECLARE_NON_COPYABLE (VTSoundPackViewFilterBar)
};
