#pragma once

#include "ui/tags/ActiveTagsBar.h"
#include "ui/tags/SectionScrollbarLookAndFeel.h"
#include "ui/tags/TagsSearchBar.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/VTCallOutBox.h"

#include <array>
#include <memory>

/** The tag filters as the samples tab will hold them: a tag filters manager over the library's tags, the
    active filters bar over its three tag lists (Type, Mood, Genre), its tempo bar and a search field that
    filters the lists. Ticking a tag shows its chip; pressing a chip or "Clear all" clears it; the tempo bar and
    the tempo chip follow each other. The buttons "Type", "Mood", "Genre" and "Tempo & Key" open the filter
    panels in call-out boxes the page owns (one at a time). */
class TagFiltersPage : public juce::Component,
                       public UIModel::VTUIModelDefaultListener,
                       public VTTagsPanelComponents::ActiveTagsSection::Listener,
                       public VTTagsPanelComponents::TagsSearchBar::Listener,
                       public VTTagsPanelModels::TagsListboxModel::Listener,
                       public VTIntervalPanel::Listener,
                       public VTTagsFiltersManager::Listener,
                       public juce::Button::Listener,
                       public juce::ComponentListener
{
public:
    static constexpr int numLists = 3;
    static constexpr int rowHeight = 30;

    /** The settings file (may be null) keeps the selections and the tempo mode; it must outlive the page. */
    explicit TagFiltersPage (juce::PropertiesFile* settings = nullptr);
    ~TagFiltersPage() override;

    VTTagsPanelComponents::ActiveTagsBar& getBar() { return *m_bar; }
    VTIntervalPanel& getTempoPanel() { return *m_manager->getIntervalPanel(); }
    VTTagsFiltersManager& getManager() { return *m_manager; }
    VTTagsPanelComponents::TagsSearchBar& getSearchBar() { return *m_search; }
    /** The manager's models and proxies: 0 Type, 1 Mood, 2 Genre. */
    VTTagsPanelModels::TagsListboxModel& getListModel (int index)
    {
        return *m_manager->getTagsListboxModel (static_cast<VTTagsFiltersManager::Category> (index));
    }
    VTTagsPanelModels::SortFilterTagsListModel& getProxy (int index) { return *m_manager->getSortFilterModels()[index]; }

    /** The panel buttons: 0 Type, 1 Mood, 2 Genre, 3 Tempo & Key. */
    juce::TextButton& getPanelButton (int index) { return *m_panelButtons[(size_t)index]; }
    /** Opens the panel of the button (as its click does); the box is shown at once. */
    void openPanel (int index);
    /** The box now shown (null when none). */
    VTCallOutBox* getOpenBox() const { return m_box.get(); }
    /** Deletes the open box (its panel with it) and gives the tempo bar back to the page. */
    void closePanel();
    juce::ListBox& getList (int index) { return *m_lists[(size_t)index]; }

    /** Ticks the first `count` tags of each list and sets a main type, a key and a tempo range, as a filter
        restored from the settings would. */
    void showDemoFilters (int count);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

    void tagAdded() override { }
    void tagRemoved (std::shared_ptr<VTMediaLibTag>) override { }
    void allFiltersRemoved() override { }
    void tempoRangeChanged (int from, int to) override;
    void searchTextChanged (const juce::String& text) override;
    void modelChanged() override;
    void selectedTagsChanged() override;
    void intervalPanelChanged (VTIntervalPanel* panel) override;
    void tagsAndOptionsChanged() override;
    void buttonClicked (juce::Button* button) override;
    void componentVisibilityChanged (juce::Component& component) override;

private:
    void layoutBar();
    void applyColours();

    /** The panel's area (search, tempo and lists), painted as the filter panels' boxes are. */
    juce::Rectangle<int> m_panelArea;
    VTTagsPanelComponents::SectionScrollbarLookAndFeel m_scrollbarLookAndFeel;
    std::unique_ptr<VTTagsFiltersManager> m_manager;
    juce::PropertiesFile* m_settings;
    std::array<std::unique_ptr<juce::ListBox>, numLists> m_lists;
    std::array<juce::Label, numLists> m_listTitles;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsBar> m_bar;
    std::array<std::unique_ptr<juce::TextButton>, numLists + 1> m_panelButtons;
    std::unique_ptr<VTTagsPanelComponents::TagsSearchBar> m_search;
    juce::Label m_tempoLabel;
    juce::Label m_status;
    /** Declared last: deleted before the manager its panel points into. */
    std::unique_ptr<VTCallOutBox> m_box;
};
