#pragma once

#include "ui/tags/ActiveTagsBar.h"
#include "ui/tags/SectionScrollbarLookAndFeel.h"
#include "ui/tags/TagsSearchBar.h"
#include "ui/tags/VTIntervalPanel.h"
#include "ui/tags/VTTagsPanelModels.h"

#include <array>
#include <memory>

/** The tag filters as the samples tab will hold them: the active filters bar over three tag lists of the
    library's tags (Type, Mood, Genre), the tempo bar and the search field that filters the lists. Ticking a
    tag shows its chip; pressing a chip or "Clear all" clears it; the tempo bar and the tempo chip follow each
    other. */
class TagFiltersPage : public juce::Component,
                       public UIModel::VTUIModelDefaultListener,
                       public VTTagsPanelComponents::ActiveTagsSection::Listener,
                       public VTTagsPanelComponents::TagsSearchBar::Listener,
                       public VTTagsPanelModels::TagsListboxModel::Listener,
                       public VTIntervalPanel::Listener
{
public:
    static constexpr int numLists = 3;
    static constexpr int rowHeight = 30;

    TagFiltersPage();
    ~TagFiltersPage() override;

    VTTagsPanelComponents::ActiveTagsBar& getBar() { return *m_bar; }
    VTIntervalPanel& getTempoPanel() { return *m_tempo; }
    VTTagsPanelComponents::TagsSearchBar& getSearchBar() { return *m_search; }
    VTTagsPanelModels::TagsListboxModel& getListModel (int index) { return *m_listModels[(size_t)index]; }
    VTTagsPanelModels::SortFilterTagsListModel& getProxy (int index) { return *m_proxies[(size_t)index]; }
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

private:
    void layoutBar();
    void applyColours();

    /** The panel's area (search, tempo and lists), painted as the filter panels' boxes are. */
    juce::Rectangle<int> m_panelArea;
    VTTagsPanelComponents::SectionScrollbarLookAndFeel m_scrollbarLookAndFeel;
    std::array<std::unique_ptr<VTTagsPanelModels::SortFilterTagsListModel>, numLists> m_proxies;
    std::array<std::unique_ptr<VTTagsPanelModels::TagsListboxModel>, numLists> m_listModels;
    std::array<std::unique_ptr<juce::ListBox>, numLists> m_lists;
    std::array<juce::Label, numLists> m_listTitles;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsBar> m_bar;
    std::unique_ptr<VTIntervalPanel> m_tempo;
    std::unique_ptr<VTTagsPanelComponents::TagsSearchBar> m_search;
    juce::Label m_tempoLabel;
    juce::Label m_status;
};
