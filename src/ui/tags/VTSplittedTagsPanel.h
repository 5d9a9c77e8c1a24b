#pragma once

#include "app/VTUIModel.h"
#include "ui/tags/ActiveTagsSection.h"
#include "ui/tags/FilterSection.h"
#include "ui/tags/TagsSearchBar.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <memory>

/** The filter panel of one tag category: a search field with a close button, the category's tag list and the
    chips of the ticked tags. Shown in a call-out box, which owns it; the model belongs to the tag filters
    manager and must outlive the panel. */
class VTSplittedTagsPanel : public juce::Component,
                            public juce::Button::Listener,
                            public VTTagsPanelComponents::ActiveTagsSection::Listener,
                            public VTTagsPanelModels::TagsListboxModel::Listener,
                            public UIModel::VTUIModelDefaultListener
{
public:
    static constexpr int panelWidth = 210;
    static constexpr int rowHeight = 30;
    static constexpr int visibleRows = 5;
    static constexpr int sectionFixedHeight = 51;
    static constexpr int panelFixedHeight = 76;
    static constexpr int maxActiveTagsHeight = 126;

    /** Links the list, the chips and the search field. */
    class EventHandler : public VTTagsPanelComponents::ActiveTagsSection::Listener,
                         public VTTagsPanelModels::TagsListboxModel::Listener,
                         public VTTagsPanelComponents::TagsSearchBar::Listener
    {
    public:
        EventHandler (VTTagsPanelModels::TagsListboxModel* model, VTTagsPanelComponents::ActiveTagsSection* section);
        ~EventHandler() override;

        void tagAdded() override { }
        void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
        void allFiltersRemoved() override;
        void selectedTagsChanged() override;
        void searchTextChanged (const juce::String& text) override;

    private:
        VTTagsPanelModels::TagsListboxModel* m_model;
        VTTagsPanelComponents::ActiveTagsSection* m_section;
    };

    VTSplittedTagsPanel (const juce::String& title, VTTagsPanelModels::TagsListboxModel* model, bool closeOnPick,
                         juce::PropertiesFile* settings);
    ~VTSplittedTagsPanel() override;

    /** Sizes the panel for its rows and chips (the call-out box holding it follows). */
    void calculateAndSetSize();
    void updateColours();

    VTTagsPanelComponents::FilterSection& getFilterSection() { return *m_filterSection; }
    VTTagsPanelComponents::ActiveTagsSection& getActiveTags() { return *m_activeTags; }
    VTTagsPanelComponents::TagsSearchBar& getSearchBar() { return *m_searchBar; }
    juce::Button& getCloseButton() { return *m_closeButton; }
    bool isActiveTagsShown() const { return m_activeTagsShown; }
    int getFilterSectionHeight() const { return m_filterSectionHeight; }
    int getActiveTagsHeight() const { return m_activeTagsHeight; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void modelChanged() override;
    void tagAdded() override;
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
    void allFiltersRemoved() override;
    void appColourThemeChanged() override;

private:
    bool hasChips() const;

    VTTagsPanelModels::TagsListboxModel* m_model;
    std::unique_ptr<VTTagsPanelComponents::ActiveTagsSection> m_activeTags;
    std::unique_ptr<VTTagsPanelComponents::FilterSection> m_filterSection;
    std::unique_ptr<VTTagsPanelComponents::TagsSearchBar> m_searchBar;
    std::unique_ptr<EventHandler> m_eventHandler;
    std::unique_ptr<VTIconWithTextButton> m_closeButton;
    bool m_activeTagsShown = false;
    bool m_closeOnPick;
    int m_filterSectionHeight = 0;
    int m_activeTagsHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (VTSplittedTagsPanel)
};
