#pragma once

#include "ui/tags/ActiveTagsSection.h"
#include "ui/tags/VTTagsPanelModels.h"

#include <memory>

namespace VTTagsPanelComponents
{
/** The "Active filters" bar above a sound list: the tags selected in its list-box models as removable chips
    (grouped by model, in the models' order), the main-type, key and tempo chips its owner sets on the section,
    and "Clear all". Removing a chip deselects its tag; the owner, a listener of the section, resets the rest. */
class ActiveTagsBar : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    /** Links the models and the section: the models' selections become the chips, chip presses deselect. */
    class EventHandler : public VTTagsPanelModels::TagsListboxModel::Listener, public ActiveTagsSection::Listener
    {
    public:
        EventHandler (const juce::Array<VTTagsPanelModels::TagsListboxModel*>& models, ActiveTagsSection& section);
        ~EventHandler() override;

        void selectedTagsChanged() override;
        /** Rows of a model went or came: the chips follow when the joined selection changed (a selected tag
            that is no longer shown leaves no chip behind). */
        void modelChanged() override;
        void tagAdded() override { }
        void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override;
        void allFiltersRemoved() override;

    private:
        juce::Array<std::shared_ptr<VTMediaLibTag>> joinedSelection() const;

        /** The models in the order given; a model deleted early counts as none. */
        juce::Array<juce::WeakReference<VTTagsPanelModels::TagsListboxModel>> m_models;
        ActiveTagsSection& m_section;
    };

    /** The models must outlive the bar (the bar leaves their listener lists when it goes). */
    explicit ActiveTagsBar (const juce::Array<VTTagsPanelModels::TagsListboxModel*>& models);
    ~ActiveTagsBar() override;

    ActiveTagsSection* getActiveTagsSection() const { return m_section.get(); }
    /** Border top and bottom plus the larger of the label's height and the section's required height. */
    int getRequiredHeight() const;

    juce::BorderSize<int> getBorder() const { return m_border; }
    juce::Label& getLabel() const { return *m_label; }
    int getLabelHeight() const { return m_label->getHeight(); }

    void updateColours();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

private:
    juce::BorderSize<int> m_border { 0, 24, 10, 20 };
    std::unique_ptr<juce::Label> m_label;
    std::unique_ptr<ActiveTagsSection> m_section;
    std::unique_ptr<EventHandler> m_eventHandler;

    JUCE_DECLARE_NON_COPYABLE (ActiveTagsBar)
};
} // namespace VTTagsPanelComponents
