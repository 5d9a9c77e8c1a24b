/*
 * Lays out a page of three tag lists with a search field, a tempo control and a bar of active
 * filter chips above them. The lists share one source of tags: a proxy per list narrows it by kind
 * and search text, and a list model puts the proxy's rows into the list box. Changes in those
 * models come back to the page, which refreshes the lists and gives the bar the height its chips
 * need. The tempo range travels both ways between the control and the chips.
 */
#include "ui/tags/TagFiltersPage.h"

#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// One index ties together a list's kinds, name, proxy, model and list box, so both arrays must
// keep the same order. The first list shows two kinds.
const std::array<std::set<TagType>, TagFiltersPage::numLists> listKinds { std::set<TagType> { TagType::Type, TagType::ExtraType },
                                                                          std::set<TagType> { TagType::Mood },
                                                                          std::set<TagType> { TagType::Genre } };
const std::array<const char*, TagFiltersPage::numLists> listNames { "Type", "Mood", "Genre" };
constexpr int searchWidth = 200;
constexpr int tempoWidth = 260;
constexpr int tempoHeight = 45;
} // namespace

TagFiltersPage::TagFiltersPage()
{
    // The library's tags once a user is signed in (the manager is made as the library views make it); an
    // empty list of tags otherwise.
    std::shared_ptr<TagsListModel> tags;
    const auto user = VTUser::getSignedInUser();

    if (user != nullptr && juce::String (user->email).isNotEmpty())
        tags = MediaLibManager::getInstance()->m_tagsModel;

    // Also covers a manager whose tags model is null, so the proxies get a real source either way.
    if (tags == nullptr)
        tags = std::make_shared<TagsListModel>();

    juce::Array<VTTagsPanelModels::TagsListboxModel*> models;
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);

    for (size_t i = 0; i < numLists; ++i)
    {
        m_proxies[i] = std::make_unique<VTTagsPanelModels::SortFilterTagsListModel> (listKinds[i], tags);
        m_proxies[i]->setAcceptAllWithoutIds (true);
        // Runs before the page listens to this list's model: modelChanged() uses all three lists,
        // the bar and the search field, which are not all made yet.
        m_proxies[i]->filterChanged();
        m_listModels[i] = std::make_unique<VTTagsPanelModels::TagsListboxModel> (m_proxies[i].get());
        m_listModels[i]->addListener (this);
        m_lists[i] = std::make_unique<juce::ListBox> (juce::String (listNames[i]) + "List", m_listModels[i].get());
        m_lists[i]->setRowHeight (rowHeight);
        m_lists[i]->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        m_lists[i]->getVerticalScrollBar().setLookAndFeel (&m_scrollbarLookAndFeel);
        m_lists[i]->getViewport()->setScrollBarThickness (8);
        addAndMakeVisible (*m_lists[i]);
        m_listTitles[i].setText (listNames[i], juce::dontSendNotification);
        m_listTitles[i].setFont (font.withHeight (17.0f));
        addAndMakeVisible (m_listTitles[i]);
        models.add (m_listModels[i].get());
    }

    m_listModels[0]->setMultipleSelection (true);
    // The bar is given plain pointers to the list models, so it must be destroyed before them.
    m_bar = std::make_unique<VTTagsPanelComponents::ActiveTagsBar> (models);
    m_bar->getActiveTagsSection()->addListener (this);
    addAndMakeVisible (*m_bar);

    m_tempo = std::make_unique<VTIntervalPanel> (false);
    m_tempo->addListener (this);
    addAndMakeVisible (*m_tempo);
    m_tempoLabel.setText ("Tempo", juce::dontSendNotification);
    m_tempoLabel.setFont (font.withHeight (17.0f));
    addAndMakeVisible (m_tempoLabel);

    m_search = std::make_unique<VTTagsPanelComponents::TagsSearchBar> ("tagsSearchBar");
    m_search->addListener (this);
    addAndMakeVisible (*m_search);

    m_status.setFont (font.withHeight (14.0f));
    addAndMakeVisible (m_status);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();
}

// Takes things down from user to used: the bar before the list models it points to, then for each
// list the list box, its model and the proxy under that model.
TagFiltersPage::~TagFiltersPage()
{
    m_search->removeListener (this);
    m_tempo->removeListener (this);
    m_bar->getActiveTagsSection()->removeListener (this);
    m_bar.reset();

    for (size_t i = 0; i < numLists; ++i)
    {
        m_lists[i]->setModel (nullptr);
        m_lists[i]->getVerticalScrollBar().setLookAndFeel (nullptr);
        m_lists[i].reset();
        m_listModels[i]->removeListener (this);
        m_listModels[i].reset();
        m_proxies[i].reset();
    }
}

void TagFiltersPage::showDemoFilters (int count)
{
    for (auto& model : m_listModels)
        for (int row = 0; row < juce::jmin (count, model->getNumRows()); ++row)
            model->setSelected (row, true);

    auto* section = m_bar->getActiveTagsSection();
    section->setMediaMainType (MediaMainType::Loops);
    section->getTagsView()->setKey ("A minor");
    m_tempo->setValues (90, 120, true);
}

void TagFiltersPage::tempoRangeChanged (int from, int to)
{
    // A range that the control already holds is left alone, as when the change began there. With
    // the control at 90 to 120, a change to 40 to 300 from the chips is passed on.
    if (m_tempo->getIntervalBar()->getLeftValue() != from || m_tempo->getIntervalBar()->getRightValue() != to)
        m_tempo->setValues (from, to, false);
}

void TagFiltersPage::intervalPanelChanged (VTIntervalPanel* panel)
{
    auto* bar = panel->getIntervalBar();
    m_bar->getActiveTagsSection()->getTagsView()->setTempoRange (bar->getLeftValue(), bar->getRightValue(), panel->isFixMode());
    layoutBar();
}

void TagFiltersPage::searchTextChanged (const juce::String& text)
{
    // Each proxy gets its own tag ids back with the new text, so searching leaves the id filter as
    // it was.
    for (auto& proxy : m_proxies)
        proxy->filter (text, proxy->getTagIds());
}

void TagFiltersPage::modelChanged()
{
    int total = 0;

    for (size_t i = 0; i < numLists; ++i)
    {
        m_lists[i]->updateContent();
        m_lists[i]->repaint();
        total += m_listModels[i]->getNumRows();
    }

    m_search->showLoaderOnContentUpdate();
    m_status.setText (juce::String (total) + " tags shown", juce::dontSendNotification);
    layoutBar();
}

void TagFiltersPage::selectedTagsChanged()
{
    for (auto& list : m_lists)
        list->repaint();

    layoutBar();
}

void TagFiltersPage::layoutBar()
{
    // The bar takes the height its chips need, at most a third of the page.
    const auto height = juce::jlimit (45, juce::jmax (45, getHeight() / 3), m_bar->getRequiredHeight());

    // The page's own bounds have not changed, so resized() is called directly to move everything
    // below the bar.
    if (m_bar->getHeight() != height)
        resized();
}

void TagFiltersPage::resized()
{
    auto area = getLocalBounds();
    // The bar gets its new width first, because the chips wrap by width and the height they need
    // is measured from it.
    m_bar->setBounds (area.getX(), area.getY(), area.getWidth(), 45);
    // These limits must match those in layoutBar(), or it would see a difference and lay out the
    // page again at every call.
    m_bar->setSize (area.getWidth(), juce::jlimit (45, juce::jmax (45, getHeight() / 3), m_bar->getRequiredHeight()));
    area.removeFromTop (m_bar->getHeight());

    m_panelArea = area.reduced (16, 12);
    area = m_panelArea.reduced (8, 0);
    auto controls = area.removeFromTop (60).reduced (16, 8);
    m_search->setBounds (controls.removeFromLeft (searchWidth).withSizeKeepingCentre (searchWidth, 20));
    controls.removeFromLeft (40);
    m_tempoLabel.setBounds (controls.removeFromLeft (60));
    m_tempo->setBounds (controls.removeFromLeft (tempoWidth).withSizeKeepingCentre (tempoWidth, tempoHeight));
    controls.removeFromLeft (20);
    // The status text takes what is left: the controls before it use 580 px and the margins 80, so
    // at a page width of 1000 it gets 340, and at 660 or less nothing.
    m_status.setBounds (controls);

    area = area.reduced (8, 0).withTrimmedBottom (8);
    // At a page width of 1000 the area is 936 wide, giving columns of 312 and lists of 304 with 8
    // px between them.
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

    for (auto& list : m_lists)
    {
        // Set on the bar itself, since the look-and-feel's drawScrollbar() looks the colours up
        // there.
        list->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colours.getFilterSectionScrollbarThumbColour());
        list->getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, colours.getFilterSectionScrollbarTrackColour());
    }

    m_tempoLabel.setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOn());
    m_status.setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOff());
}

void TagFiltersPage::appColourThemeChanged()
{
    applyColours();
    // paint() reads its two fill colours straight from the theme, so they change only with a
    // repaint.
    repaint();
}

void TagFiltersPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
    g.setColour (theme().getFilterPanelItemBackgroundColour());
    g.fillRoundedRectangle (m_panelArea.toFloat(), 6.0f);
}
