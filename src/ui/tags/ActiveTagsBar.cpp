/*
 * Keeps the chips of an ActiveTagsSection in step with the selections of several list-box models,
 * and lays out and paints the bar around them. A change in a model reaches the event handler,
 * which joins the selections of the living models and writes them to the section with setTags. In
 * the other direction a removed chip deselects its tag in the models, and a full reset clears them
 * all before one notification is asked for. The handler holds a reference to the section, so it is
 * made after the section and destroyed before it.
 */
#include "ui/tags/ActiveTagsBar.h"

#include "ui/lookandfeel/VTFonts.h"

namespace VTTagsPanelComponents
{
namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

//==============================================================================
ActiveTagsBar::EventHandler::EventHandler (const juce::Array<VTTagsPanelModels::TagsListboxModel*>& models,
                                           ActiveTagsSection& section)
    : m_section (section)
{
    for (auto* model : models)
    {
        if (model == nullptr)
            continue;

        m_models.add (model);
        model->addListener (this);
    }

    m_section.addListener (this);
}

ActiveTagsBar::EventHandler::~EventHandler()
{
    for (auto& model : m_models)
        if (auto* alive = model.get())
            alive->removeListener (this);

    m_section.removeListener (this);
}

// The order of the models and of their selections gives the order of the chips. A tag selected in
// two models is listed twice here, and setTags of the section makes one chip of it.
juce::Array<std::shared_ptr<VTMediaLibTag>> ActiveTagsBar::EventHandler::joinedSelection() const
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    for (auto& model : m_models)
        if (auto* alive = model.get())
            tags.addArray (alive->getSelectedTags());

    return tags;
}

void ActiveTagsBar::EventHandler::selectedTagsChanged()
{
    m_section.setTags (joinedSelection());
}

void ActiveTagsBar::EventHandler::modelChanged()
{
    const auto selection = joinedSelection();

    // setTags tells the section's listeners tagAdded even when nothing changed, so an unchanged
    // selection is filtered out here. The comparison covers order and tag objects, not their text.
    if (selection != m_section.getTags())
        m_section.setTags (selection);
}

void ActiveTagsBar::EventHandler::tagRemoved (std::shared_ptr<VTMediaLibTag> tag)
{
    // The models are read again each time: a listener of a model may delete the bar during the call.
    const juce::Component::SafePointer<ActiveTagsSection> section (&m_section);
    // A copy, because this handler and its m_models go with the bar. The section goes with the bar
    // too, so a null section pointer tells the loop to leave without touching a member.
    const auto models = m_models;

    for (auto& model : models)
    {
        if (auto* alive = model.get())
            alive->deselect (tag);

        if (section == nullptr)
            return;
    }
}

void ActiveTagsBar::EventHandler::allFiltersRemoved()
{
    for (auto& model : m_models)
        if (auto* alive = model.get())
            alive->clearSelection (false);

    if (!m_models.isEmpty())
        if (auto* first = m_models.getReference (0).get())
            first->notifySelectedTagsChanged();
}

//==============================================================================
ActiveTagsBar::ActiveTagsBar (const juce::Array<VTTagsPanelModels::TagsListboxModel*>& models)
    : m_label (std::make_unique<juce::Label> ("label", "Active filters")), m_section (std::make_unique<ActiveTagsSection>())
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_label->setJustificationType (juce::Justification::centredLeft);
    m_label->setBorderSize (juce::BorderSize<int> (0));
    m_label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f));
    addAndMakeVisible (*m_label);

    auto* view = m_section->getTagsView();
    view->setItemWidth (86);
    view->setItemHeight (21);
    m_section->setContentBorder (juce::BorderSize<int> (0));
    view->setColumnGap (5);
    view->setRowGap (3);
    view->setMargins (juce::BorderSize<int> (5));
    m_section->setTitleVisible (false);
    view->addClearAllButton();
    view->setTempoChipEnabled (true);
    view->setItemInset (true);
    // Replaces the fixed-width layout the view starts with. This runs the layout at once, so the
    // sizes, gaps and inset are set before.
    view->setLayout (std::make_unique<ActiveTagsSection::DynamicWidthItemsLayout> (*view));
    addAndMakeVisible (*m_section);

    m_eventHandler = std::make_unique<EventHandler> (models, *m_section);
    updateColours();
}

ActiveTagsBar::~ActiveTagsBar()
{
    // The handler's destructor takes itself off the section's listener list, so it has to go while
    // the section exists.
    m_eventHandler.reset();
    m_section.reset();
    m_label.reset();
}

// The label has no height before the first resized(). With the default border, a label of 30 and a
// section of 55 this gives 0 + 10 + 55 = 65.
int ActiveTagsBar::getRequiredHeight() const
{
    return m_border.getTop() + m_border.getBottom() + juce::jmax (m_label->getHeight(), m_section->getRequiredHeight());
}

void ActiveTagsBar::updateColours()
{
    const auto& colours = theme();
    m_label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    m_label->setColour (juce::Label::textColourId, colours.getFilterFontColourOff());

    auto* view = m_section->getTagsView();
    view->setItemTextColours (colours.getActiveTagsBarItemFontColourOn(), colours.getActiveTagsBarItemFontColourOff());
    view->setItemIconColours (colours.getActiveTagsBarItemFontColourOn(), colours.getActiveTagsBarItemFontColourOff());
    view->setItemBackgroundColours (colours.getActiveTagsBarItemHighlightedBackgroundColour(),
                                    colours.getActiveTagsBarItemBackgroundColour());
}

void ActiveTagsBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}

// Example for 600 x 60 with the default border: the label gets (24, 10, 106, 30) and the section
// (130, 5, 450, 55), which runs down to the bar's lower edge.
void ActiveTagsBar::resized()
{
    auto area = m_border.subtractedFrom (getLocalBounds());
    auto column = area.removeFromLeft (juce::jmin (106, area.getWidth()));
    column.removeFromTop (juce::jmin (10, column.getHeight()));
    m_label->setBounds (column.withHeight (juce::jmin (30, column.getHeight())));

    const auto top = m_border.getTop() + juce::jmin (5, getHeight());
    m_section->setBounds (area.getX(), top, area.getWidth(), juce::jmax (0, getHeight() - top));
}

void ActiveTagsBar::paint (juce::Graphics& g)
{
    const auto& colours = theme();
    g.fillAll (colours.getActiveTagsBarBackgroundColour());
    g.setColour (colours.getDefaultHeaderBarOrItemLineSeparatorColour());

    if (getHeight() > 0)
        g.fillRect (m_label->getRight(), 0, 1, getHeight());

    g.drawRect (0, getHeight() - 1, getWidth(), 1, 1);
}
} // namespace VTTagsPanelComponents
