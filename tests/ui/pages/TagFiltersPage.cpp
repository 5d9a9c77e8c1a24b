/*
 * Ties three tag lists, a bar of active filter chips, a tempo bar and a search field to one tags
 * filters manager. The manager hands out the list models, the search proxies and the tempo bar,
 * and the page only borrows them, so the manager is made first and deleted last. A change in a
 * model comes back through the listener methods, which refresh the lists and fit the bar to its
 * chips. One filter panel at a time opens in a call-out box, and the tempo bar moves between that
 * box and the page.
 */
#include "ui/pages/TagFiltersPage.h"

#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTempoAndKeyPanel.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// The order has to match the manager's categories, because the same index picks the name here and
// the model in getListModel.
const std::array<const char*, TagFiltersPage::numLists> listNames { "Type", "Mood", "Genre" };
constexpr int searchWidth = 200;
constexpr int tempoWidth = 260;
constexpr int tempoHeight = 45;
} // namespace

TagFiltersPage::TagFiltersPage (juce::PropertiesFile* settings) : m_settings (settings)
{
    // The library's tags once a user is signed in (the manager is made as the library views make it); an
    // empty list of tags otherwise.
    std::shared_ptr<TagsListModel> tags;
    const auto user = VTUser::getSignedInUser();

    if (user != nullptr && juce::String (user->email).isNotEmpty())
        tags = MediaLibManager::getInstance()->m_tagsModel;

    if (tags == nullptr)
        tags = std::make_shared<TagsListModel>();

    // Has to exist before anything below: getListModel and getTempoPanel both dereference it.
    m_manager = std::make_unique<VTTagsFiltersManager> (m_settings, tags);
    m_manager->addListener (this);

    juce::Array<VTTagsPanelModels::TagsListboxModel*> models;
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);

    for (size_t i = 0; i < numLists; ++i)
    {
        auto& model = getListModel ((int)i);
        model.addListener (this);
        // The list box keeps a plain pointer to a model reached through the manager; the
        // destructor therefore detaches it before the manager goes.
        m_lists[i] = std::make_unique<juce::ListBox> (juce::String (listNames[i]) + "List", &model);
        m_lists[i]->setRowHeight (rowHeight);
        m_lists[i]->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        m_lists[i]->getVerticalScrollBar().setLookAndFeel (&m_scrollbarLookAndFeel);
        m_lists[i]->getViewport()->setScrollBarThickness (8);
        addAndMakeVisible (*m_lists[i]);
        m_listTitles[i].setText (listNames[i], juce::dontSendNotification);
        m_listTitles[i].setFont (font.withHeight (17.0f));
        addAndMakeVisible (m_listTitles[i]);
        models.add (&model);
    }

    // Built over the same three models as the lists, so the chips and the ticked rows share one
    // selection.
    m_bar = std::make_unique<VTTagsPanelComponents::ActiveTagsBar> (models);
    m_bar->getActiveTagsSection()->addListener (this);
    addAndMakeVisible (*m_bar);

    // The tempo bar belongs to the manager and is only a guest among the page's children.
    getTempoPanel().addListener (this);
    addAndMakeVisible (getTempoPanel());
    m_tempoLabel.setText ("Tempo", juce::dontSendNotification);
    m_tempoLabel.setFont (font.withHeight (17.0f));
    addAndMakeVisible (m_tempoLabel);

    m_search = std::make_unique<VTTagsPanelComponents::TagsSearchBar> ("tagsSearchBar");
    m_search->addListener (this);
    addAndMakeVisible (*m_search);

    // The first three positions are also category indexes; the last, equal to numLists, stands for
    // the tempo and key panel in openPanel.
    const std::array<const char*, numLists + 1> buttonNames { "Type", "Mood", "Genre", "Tempo & Key" };

    for (size_t i = 0; i < m_panelButtons.size(); ++i)
    {
        m_panelButtons[i] = std::make_unique<juce::TextButton> (buttonNames[i]);
        m_panelButtons[i]->addListener (this);
        addAndMakeVisible (*m_panelButtons[i]);
    }

    m_status.setFont (font.withHeight (14.0f));
    addAndMakeVisible (m_status);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();
}

// Takes things down in the reverse of their dependence: the box, the listeners, the bar and lists
// that use the models, and finally the manager. Everything reached through getTempoPanel or
// getListModel has to be done before m_manager is reset.
TagFiltersPage::~TagFiltersPage()
{
    // The panels point into the manager: their box goes first.
    if (m_box != nullptr)
        m_box->removeComponentListener (this);

    m_box.reset();
    m_search->removeListener (this);
    getTempoPanel().removeListener (this);
    m_manager->removeListener (this);
    m_bar->getActiveTagsSection()->removeListener (this);
    m_bar.reset();

    for (size_t i = 0; i < numLists; ++i)
    {
        m_lists[i]->setModel (nullptr);
        // The scroll bar must let go of the look and feel, which is a member of this page and
        // which JUCE does not expect to be deleted while in use.
        m_lists[i]->getVerticalScrollBar().setLookAndFeel (nullptr);
        m_lists[i].reset();
        getListModel ((int)i).removeListener (this);
    }

    // Takes the tempo bar out of the page before its owner goes. It has no effect if the bar is
    // not a child at this point, as when an open tempo and key panel had taken it.
    removeChildComponent (&getTempoPanel());
    m_manager.reset();
}

void TagFiltersPage::openPanel (int index)
{
    // Done before the index is checked, so an index out of range just closes the open panel. It
    // also brings the tempo bar back before another panel can take it. With four buttons, 0 to 2
    // open a tag panel, 3 opens tempo and key, and 4 or -1 only closes.
    closePanel();

    if (!juce::isPositiveAndBelow (index, (int)m_panelButtons.size()))
        return;

    std::unique_ptr<juce::Component> panel;

    if (index < numLists)
    {
        const auto category = static_cast<VTTagsFiltersManager::Category> (index);
        panel = std::make_unique<VTSplittedTagsPanel> (VTTagsFiltersManager::getCategoryTitle (category),
                                                       m_manager->getTagsListboxModel (category),
                                                       category != VTTagsFiltersManager::Mood, m_settings);
    }
    else
    {
        panel = std::make_unique<VTTempoAndKeyPanel> (m_manager.get(), m_settings);
    }

    // The box takes over the panel. The button's bounds can be passed as they are, because the
    // button is a direct child of the page that is given as the parent.
    m_box = std::make_unique<VTCallOutBox> (std::move (panel), m_panelButtons[(size_t)index]->getBounds(), this,
                                            VTCallOutBox::BELOW);
    // Needed to learn of a dismissal, which only hides the box; componentVisibilityChanged then
    // has it deleted.
    m_box->addComponentListener (this);

    // Modal to the page's window: a click elsewhere or Escape dismisses the box.
    if (isShowing())
        m_box->enterModalState (false);
}

// May be called with no box open. The tempo bar is checked in either case, so the page has it as a
// child again afterwards.
void TagFiltersPage::closePanel()
{
    if (m_box != nullptr)
    {
        // Removed first, so that deleting the box cannot report back to
        // componentVisibilityChanged.
        m_box->removeComponentListener (this);
        m_box.reset();
    }

    // The tempo bar comes back from the tempo and key panel.
    if (getTempoPanel().getParentComponent() != this)
    {
        addAndMakeVisible (getTempoPanel());
        // The layout leaves the tempo bar alone while it sits elsewhere, so its place on the page
        // has to be set again now.
        resized();
    }
}

void TagFiltersPage::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < m_panelButtons.size(); ++i)
        if (button == m_panelButtons[i].get())
            openPanel ((int)i);
}

// Deleting the box here would destroy it while it is still calling its listeners, so the work is
// posted to the message loop.
void TagFiltersPage::componentVisibilityChanged (juce::Component& component)
{
    // A dismissed box is hidden; it is deleted once its own call has returned.
    if (&component == m_box.get() && !component.isVisible())
    {
        // Both pointers turn null if the page or the box is deleted before the posted call runs.
        const juce::Component::SafePointer<TagFiltersPage> self (this);
        const juce::Component::SafePointer<juce::Component> box (&component);
        juce::MessageManager::callAsync (
            [self, box]
            {
                // By then another button may have replaced the box, or the box may be visible
                // again. Only the box that was reported, if it is still the current one and still
                // hidden, is closed.
                if (self != nullptr && box != nullptr && box.getComponent() == self->m_box.get() && !box->isVisible())
                    self->closePanel();
            });
    }
}

void TagFiltersPage::tagsAndOptionsChanged()
{
    auto* view = m_bar->getActiveTagsSection()->getTagsView();

    // An empty key is passed over, and a key the chip already shows is not set again, which spares
    // a needless layout.
    if (m_manager->getKey().isNotEmpty() && view->getKey() != m_manager->getKey())
    {
        view->setKey (m_manager->getKey());
        layoutBar();
    }
}

void TagFiltersPage::showDemoFilters (int count)
{
    // From the last to the first, so a single-choice list ends with its first row.
    for (int i = 0; i < numLists; ++i)
    {
        auto& model = getListModel (i);

        // The count is capped by the rows there are. A count of 3 ticks rows 2, 1 and 0 of a long
        // list, but only 1 and 0 of a list with two rows; zero or less ticks nothing.
        for (int row = juce::jmin (count, model.getNumRows()); --row >= 0;)
            model.setSelected (row, true);
    }

    auto* section = m_bar->getActiveTagsSection();
    section->setMediaMainType (MediaMainType::Loops);
    section->getTagsView()->setKey ("A minor");
    getTempoPanel().setValues (90, 120, true);
}

// Carries a range from the chip to the tempo bar. The comparison stops an echo: with the bar at 90
// to 120, a report of 90 to 120 changes nothing, while 90 to 130 moves it.
void TagFiltersPage::tempoRangeChanged (int from, int to)
{
    auto& tempo = getTempoPanel();

    if (tempo.getIntervalBar()->getLeftValue() != from || tempo.getIntervalBar()->getRightValue() != to)
        tempo.setValues (from, to, false);
}

// The opposite way, from the tempo bar to the chip. The chip's new text can change the height the
// bar needs, hence the layout check.
void TagFiltersPage::intervalPanelChanged (VTIntervalPanel* panel)
{
    auto* bar = panel->getIntervalBar();
    m_bar->getActiveTagsSection()->getTagsView()->setTempoRange (bar->getLeftValue(), bar->getRightValue(), panel->isFixMode());
    layoutBar();
}

void TagFiltersPage::searchTextChanged (const juce::String& text)
{
    // Each proxy gets its own tag ids back, so only the text part of its filter changes.
    for (auto* proxy : m_manager->getSortFilterModels())
        proxy->filter (text, proxy->getTagIds());
}

// The call does not say which model changed, so all three lists are refreshed and their row counts
// added up again for the status text.
void TagFiltersPage::modelChanged()
{
    int total = 0;

    for (size_t i = 0; i < numLists; ++i)
    {
        m_lists[i]->updateContent();
        m_lists[i]->repaint();
        total += getListModel ((int)i).getNumRows();
    }

    m_search->showLoaderOnContentUpdate();
    m_status.setText (juce::String (total) + " tags shown", juce::dontSendNotification);
    layoutBar();
}

// A selection leaves the number of rows alone, so a repaint is enough for the lists; the chips may
// need more or less height.
void TagFiltersPage::selectedTagsChanged()
{
    for (auto& list : m_lists)
        list->repaint();

    layoutBar();
}

// On a page 600 high the limit is 200: a need of 260 gives 200, and a need of 30 gives the minimum
// of 45. The inner jmax keeps the upper limit from dropping below 45 on a page under 135 high. The
// formula must stay equal to the one in resized, or the heights would differ on each call and
// force a layout every time.
void TagFiltersPage::layoutBar()
{
    // The bar takes the height its chips need, at most a third of the page.
    const auto height = juce::jlimit (45, juce::jmax (45, getHeight() / 3), m_bar->getRequiredHeight());

    if (m_bar->getHeight() != height)
        resized();
}

void TagFiltersPage::resized()
{
    auto area = getLocalBounds();
    // The width is set first, with a provisional height, so that the height asked for on the next
    // line is for the new width.
    m_bar->setBounds (area.getX(), area.getY(), area.getWidth(), 45);
    m_bar->setSize (area.getWidth(), juce::jlimit (45, juce::jmax (45, getHeight() / 3), m_bar->getRequiredHeight()));
    area.removeFromTop (m_bar->getHeight());

    // Kept in a member because paint draws the rounded background from it.
    m_panelArea = area.reduced (16, 12);
    area = m_panelArea.reduced (8, 0);
    auto controls = area.removeFromTop (60).reduced (16, 8);
    m_search->setBounds (controls.removeFromLeft (searchWidth).withSizeKeepingCentre (searchWidth, 20));
    controls.removeFromLeft (40);
    m_tempoLabel.setBounds (controls.removeFromLeft (60));
    const auto tempoArea = controls.removeFromLeft (tempoWidth).withSizeKeepingCentre (tempoWidth, tempoHeight);

    // While the tempo and key panel holds the bar, its bounds belong to that panel's layout.
    if (getTempoPanel().getParentComponent() == this)
        getTempoPanel().setBounds (tempoArea);

    controls.removeFromLeft (20);
    m_status.setBounds (controls);

    auto buttons = area.removeFromTop (34).reduced (16, 2);

    for (auto& button : m_panelButtons)
    {
        button->setBounds (buttons.removeFromLeft (110));
        buttons.removeFromLeft (10);
    }

    area = area.reduced (8, 0).withTrimmedBottom (8);
    // Whole pixels only: at a page width of 800 this area is 736 wide, so each column gets 245, or
    // 237 inside its margins, and one pixel stays unused at the right.
    const auto columnWidth = area.getWidth() / numLists;

    for (size_t i = 0; i < numLists; ++i)
    {
        auto column = area.removeFromLeft (columnWidth).reduced (4, 0);
        m_listTitles[i].setBounds (column.removeFromTop (28));
        m_lists[i]->setBounds (column);
    }
}

void TagFiltersPage::applyColours()
{
    const auto& colours = theme();

    for (auto& title : m_listTitles)
        title.setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOn());

    // Every list is dereferenced, so the constructor calls this only after the lists are made.
    for (auto& list : m_lists)
    {
        list->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colours.getFilterSectionScrollbarThumbColour());
        list->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, colours.getFilterSectionScrollbarTrackColour());
    }

    m_tempoLabel.setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOn());
    m_status.setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOff());
}

void TagFiltersPage::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void TagFiltersPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
    g.setColour (theme().getFilterPanelItemBackgroundColour());
    g.fillRoundedRectangle (m_panelArea.toFloat(), 6.0f);
}
