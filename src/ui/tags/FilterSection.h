#pragma once

#include "app/VTUIModel.h"
#include "ui/tags/SectionScrollbarLookAndFeel.h"
#include "ui/tags/VTTagsPanelModels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The views of the tag filters. */
namespace VTTagsPanelComponents
{
/** A list section of a tag filter panel: a title over a list box of a tag model's rows, with thin rounded
    scroll bars. The model is not owned and must outlive the section. */
class FilterSection : public juce::Component,
                      public VTTagsPanelModels::TagsListboxModel::Listener,
                      public UIModel::VTUIModelDefaultListener
{
public:
    /** Told when the section's list content is about to change (the search field shows a short spinner). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void showLoaderOnContentUpdate() = 0;
    };

    static constexpr int rowHeight = 30;
    static constexpr float titleHeight = 17.0f;
    static constexpr int listTop = 42;

    FilterSection (const juce::String& title, VTTagsPanelModels::TagsListboxModel* model, juce::PropertiesFile* settings);
    ~FilterSection() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Fills the section with the colour (rounded corners) from now on. */
    void setBackgroundColour (juce::Colour colour);

    juce::Label& getTitle() { return *m_title; }
    juce::ListBox& getListBox() { return *m_listBox; }
    VTTagsPanelModels::TagsListboxModel* getModel() const { return m_model; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;
    void selectedTagsChanged() override;
    void modelChanged() override;

private:
    void applyColours();
    void updateScrollBar();

    bool m_backgroundShown = false;
    juce::Colour m_backgroundColour;
    std::unique_ptr<SectionScrollbarLookAndFeel> m_scrollbarLookAndFeel;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<juce::ListBox> m_listBox;
    VTTagsPanelModels::TagsListboxModel* m_model;
    juce::PropertiesFile* m_settings;
    juce::Array<Listener*> m_listeners;

    JUCE_DECLARE_NON_COPYABLE (FilterSection)
};
} // namespace VTTagsPanelComponents
