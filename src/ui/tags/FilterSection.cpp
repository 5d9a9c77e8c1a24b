/*
 * Shows a tag model's rows in a titled list box and keeps that list in step with the model. Row
 * changes arrive through modelChanged(), which refreshes the list and decides again whether a
 * scroll bar is needed. Selection changes arrive through selectedTagsChanged(), which tells the
 * section's own listeners before it repaints the list. Colours come from the application theme, at
 * construction and again after each theme change.
 */
#include "ui/tags/FilterSection.h"

#include "ui/lookandfeel/VTFonts.h"

namespace VTTagsPanelComponents
{
FilterSection::FilterSection (const juce::String& title, VTTagsPanelModels::TagsListboxModel* model,
                              juce::PropertiesFile* settings)
    : juce::Component ("FilterSection"), m_model (model), m_settings (settings)
{
    juce::ignoreUnused (m_settings);
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_title = std::make_unique<juce::Label> ("sectionTitle", title);
    m_title->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (titleHeight));
    m_title->setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (*m_title);

    m_scrollbarLookAndFeel = std::make_unique<SectionScrollbarLookAndFeel>();

    m_listBox = std::make_unique<juce::ListBox> ("listbox", nullptr);
    m_listBox->setRowHeight (rowHeight);
    m_listBox->setMultipleSelectionEnabled (true);
    // A plain click adds or removes one row, so several tags can be chosen without a modifier key.
    m_listBox->setClickingTogglesRowSelection (true);
    m_listBox->getViewport()->setScrollBarsShown (true, false, false, false);
    m_listBox->getVerticalScrollBar().setLookAndFeel (m_scrollbarLookAndFeel.get());
    m_listBox->setModel (m_model);
    addAndMakeVisible (*m_listBox);

    if (m_model != nullptr)
        m_model->addListener (this);

    applyColours();
}

// The model is detached first, so none of its callbacks can reach a half-destroyed section. The
// scroll bar's look-and-feel must outlast the bar, so it is taken off and the list box deleted
// before it goes.
FilterSection::~FilterSection()
{
    if (m_model != nullptr)
        m_model->removeListener (this);

    m_listeners.clear();
    m_listBox->setModel (nullptr);
    m_listBox->getVerticalScrollBar().setLookAndFeel (nullptr);
    m_listBox.reset();
    m_title.reset();
    m_scrollbarLookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void FilterSection::addListener (Listener* listener)
{
    // A listener added twice still gets one call per change. Null is refused because the pointers
    // are called unchecked.
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void FilterSection::removeListener (Listener* listener)
{
    m_listeners.removeAllInstancesOf (listener);
}

void FilterSection::setBackgroundColour (juce::Colour colour)
{
    m_backgroundShown = true;
    m_backgroundColour = colour;
    repaint();
}

void FilterSection::applyColours()
{
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_title->setColour (juce::Label::textColourId, theme.getFilterPanelFontColourOff());
    m_listBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentWhite);
    m_listBox->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme.getFilterSectionScrollbarThumbColour());
    m_listBox->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, theme.getFilterSectionScrollbarTrackColour());
}

void FilterSection::appColourThemeChanged()
{
    applyColours();
    m_listBox->getVerticalScrollBar().repaint();
    repaint();
}

void FilterSection::selectedTagsChanged()
{
    // Last added first; a listener may leave or delete this section during its call.
    const juce::Component::SafePointer<FilterSection> self (this);

    for (int i = m_listeners.size(); --i >= 0;)
    {
        // One call may remove several listeners: with three, if the call at index 2 removes two of
        // them, index 1 is past the end and is skipped, and index 0 is still called.
        if (i >= m_listeners.size())
            continue;

        m_listeners.getUnchecked (i)->showLoaderOnContentUpdate();

        if (self == nullptr)
            return;
    }

    m_listBox->repaint();
}

void FilterSection::modelChanged()
{
    m_listBox->updateContent();
    updateScrollBar();
    m_listBox->repaint();
}

void FilterSection::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto titleH = (int)titleHeight;
    m_title->setBounds (15, 10, juce::jmax (0, w - 25), titleH);
    m_listBox->setBounds (10, listTop, juce::jmax (0, w - 20), juce::jmax (0, h - 52));
    updateScrollBar();
}

void FilterSection::updateScrollBar()
{
    // The list area is a pixel shorter than its whole rows: the bar (and scrolling) only when rows are hidden.
    const auto rows = m_model != nullptr ? m_model->getNumRows() : 0;
    // At a section height of 352 the list is 300 high: ten rows of 30 fit without a bar, eleven
    // need 330 and get one.
    const auto needed = rows * m_listBox->getRowHeight() > m_listBox->getHeight() + 1;
    m_listBox->getViewport()->setScrollBarsShown (needed, false, false, false);
}

void FilterSection::paint (juce::Graphics& g)
{
    if (!m_backgroundShown)
        return;

    g.setColour (m_backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
}
} // namespace VTTagsPanelComponents
