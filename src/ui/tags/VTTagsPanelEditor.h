#pragma once

#include "app/VTUIModel.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "ui/tags/ActiveTagsSection.h"
#include "ui/tags/FilterSection.h"
#include "ui/tags/TagsSearchBar.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTTagsPanelDialog;

/** The editor of the tags, key and tempo of the library items chosen in a sound list: a search over five tag
    lists ("Type", "Instrument", "Mood", "Genre", "Key"), the two main-type toggles, a one-knob tempo control and
    the chosen tags as removable chips. Built once by its owner and reused: prepareForFiles() loads the items
    before each opening, and the dialog that shows it applies the edits when it closes (bindTagsToFiles()).

    Only what the user changed is written: the tags whose chips were added or removed since the opening, the
    key when the key chip changed, the tempo when the knob moved away from its opening value. */
class VTTagsPanelEditor : public juce::Component,
                          public VTTagsPanelComponents::TagsSearchBar::Listener,
                          public VTTagsPanelComponents::ActiveTagsSection::Listener,
                          public VTTagsPanelModels::TagsListboxModel::Listener,
                          public juce::Button::Listener,
                          public UIModel::VTUIModelDefaultListener,
                          public VTIntervalPanel::Listener
{
public:
    /** The lists, in the order of m_sortFilterModels and m_tagsListboxModels. */
    enum ModelIndex
    {
        typeModel = 0,
        moodModel,
        genreModel,
        instrumentModel,
        keyModel,
        numModels
    };

    /** The twelve keys of the Key list, C to B. */
    static const juce::StringArray keyNames;
    /** The id of the first key tag; the others follow. */
    static constexpr int firstKeyTagId = 1000;

    /** The lists show the tags of the given model; without one, the media library manager's. */
    explicit VTTagsPanelEditor (std::shared_ptr<TagsListModel> tags = {});
    ~VTTagsPanelEditor() override;

    /** Prepares the editor for the items before it is shown: clears the lists, chips, toggles and search; chooses
        the tags every item has, their key when they share one, and sets the knob to their tempo when they share
        one (else to `fallbackTempo`, or where it was when that is below 0); names the number of items in the
        subtitle. The items are not owned; they must belong to the media library manager. */
    void prepareForFiles (const juce::Array<VTMediaLibFile*>& files, int fallbackTempo = -1);

    /** Writes the edits into the items still in the library and sends them (see the class comment). Twice in a
        row writes nothing the second time unless the user changed something in between. */
    void bindTagsToFiles();

    /** Changes the items' tag lists in memory from oldTags to newTags, comparing tags by their lookup id: the
        tags only in newTags go into `added`, those only in oldTags into `removed` (each the media library
        manager's object for that id, else the given one; ascending by id), then every item loses the removed
        tags and gains the added ones (a main-type tag also sets its main type) and is told of the change on the
        message thread. */
    static void bindUnbindTagsLocally (const juce::Array<std::shared_ptr<VTMediaLibTag>>& newTags,
                                       const juce::Array<VTMediaLibFile*>& files,
                                       const juce::Array<std::shared_ptr<VTMediaLibTag>>& oldTags,
                                       juce::Array<std::shared_ptr<VTMediaLibTag>>& added,
                                       juce::Array<std::shared_ptr<VTMediaLibTag>>& removed);

    /** Adds (or, with add false, removes) the chip of the library's first tag of that main type. */
    void addTagByClick (TagMainType type, bool add);
    /** Sets the two toggles from the chips, without notification. */
    void updateMainTypesButtons();
    void updateColours();

    /** The dialog showing the editor (set and cleared by the dialog itself). */
    void setDialog (VTTagsPanelDialog* dialog) { m_dialog = dialog; }
    VTTagsPanelDialog* getDialog() const { return m_dialog; }

    // Listeners.
    void searchTextChanged (const juce::String& text) override;
    void selectedTagsChanged() override;
    void modelChanged() override;
    void tagAdded() override { }
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
    void allFiltersRemoved() override;
    void intervalPanelChanged (VTIntervalPanel* panel) override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Its children, for the owner and the tests.
    juce::Label& getTitleLabel() { return *m_titleLabel; }
    juce::Label& getSubTitleLabel() { return *m_subTitleLabel; }
    VTTagsPanelComponents::TagsSearchBar& getSearchBar() { return *m_searchBar; }
    juce::Label& getSearchBarResult() { return *m_searchBarResult; }
    juce::Button& getLoopsButton() { return *m_loopsButton; }
    juce::Button& getOneShotsButton() { return *m_oneShotsButton; }
    juce::Label& getTempoLabel() { return *m_tempoLabel; }
    VTIntervalPanel& getTempoPanel() { return *m_tempoPanel; }
    juce::Button& getSaveButton() { return *m_saveButton; }
    VTTagsPanelComponents::ActiveTagsSection& getActiveTagsSection() { return *m_activeTagsSection; }
    /** A list's models, by ModelIndex. */
    VTTagsPanelModels::SortFilterTagsListModel& getSortFilterModel (int index) { return *m_sortFilterModels[index]; }
    VTTagsPanelModels::TagsListboxModel& getListboxModel (int index) { return *m_tagsListboxModels[index]; }
    /** A section, in layout order (Type, Instrument, Mood, Genre, Key). */
    VTTagsPanelComponents::FilterSection& getFilterSection (int index) { return *m_filterSections[index]; }
    const juce::Array<VTMediaLibFile*>& getFiles() const { return m_files; }
    const juce::Array<std::shared_ptr<VTMediaLibTag>>& getCommonTags() const { return m_commonTags; }
    const juce::String& getKeyBaseline() const { return m_key; }
    bool isTempoChanged() const { return m_tempoChanged; }

private:
    /** The tempo value of the knob. */
    int getTempoValue() const;
    /** The chips' tags without the key tags. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getChosenTags() const;
    /** The key of the key chip; empty when none. */
    juce::String getChosenKey() const;
    /** The files still held by the library. */
    juce::Array<VTMediaLibFile*> liveFiles() const;
    /** Shows every row of every list again, with the rows in the list boxes now. */
    void resetLists();
    /** True when a row of one of the lists shows the tag now (a search hides the others). */
    bool isShownInAList (const std::shared_ptr<VTMediaLibTag>& tag) const;

    VTTagsPanelDialog* m_dialog = nullptr;
    /** Set while the lists' rows are being chosen again from the chips (their notifications change nothing). */
    bool m_restoringSelection = false;
    juce::BorderSize<int> m_border { 30, 30, 15, 30 };
    std::unique_ptr<RobotoBoldLabel> m_titleLabel;
    std::unique_ptr<RobotoRegularLabel> m_subTitleLabel;
    std::unique_ptr<VTTagsPanelComponents::TagsSearchBar> m_searchBar;
    std::unique_ptr<juce::Label> m_searchBarResult;
    std::unique_ptr<VTIconWithTextToggleButton> m_loopsButton;
    std::unique_ptr<VTIconWithTextToggleButton> m_oneShotsButton;
    std::unique_ptr<juce::Label> m_tempoLabel;
    std::unique_ptr<VTIntervalPanel> m_tempoPanel;
    std::unique_ptr<VTModalWindowsTextButton> m_saveButton;
    juce::Array<VTMediaLibFile*> m_files;
    juce::Array<std::shared_ptr<VTMediaLibTag>> m_commonTags;
    juce::String m_key;
    juce::OwnedArray<VTTagsPanelModels::SortFilterTagsListModel> m_sortFilterModels;
    juce::OwnedArray<VTTagsPanelModels::TagsListboxModel> m_tagsListboxModels;
    juce::OwnedArray<VTTagsPanelComponents::FilterSection> m_filterSections;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsSection> m_activeTagsSection;
    bool m_tempoChanged = false;

    /** The chips' tags (key tags left out) right after the opening: what a close compares with. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> m_openingTags;
    /** The knob's value at the opening. */
    int m_openingTempo = VTIntervalPanel::minimumTempo;
    /** The items' lookup ids at the opening, to find them again when applying. */
    juce::Array<juce::int64> m_fileIds;
    juce::Colour m_chipTextOn, m_chipTextOff, m_chipBackgroundOn, m_chipBackgroundOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsPanelEditor)
};
