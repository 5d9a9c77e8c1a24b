/*
 * Builds a page with a list of the signed-in user's saved sounds on the left and three stacked
 * empty-screen layouts on the right, plus a spinner and a seek bar under the list. Sounds arrive
 * asynchronously: the constructor hands a model to the library manager, and each model change
 * makes the page copy the titles into its own array, from which the list counts and paints its
 * rows. The status line is shared by loading, the total count and the selection, so the latest
 * event decides what it says. Colours come from the current app theme and are applied again when
 * it changes.
 */
#include "ui/pages/CollectionsPage.h"

#include "library/MediaLibManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
// The left column takes 16 more than this, so the separator line stands at x = 356; paint and
// resized must agree on that sum.
constexpr int listWidth = 340;
constexpr int rowHeight = 47;
/** Glyphs of the empty screens: a search glass, a cloud, a folder. */
constexpr int loadingGlyph = 0xE943;
constexpr int emptyGlyph = 0xE944;
constexpr int noResultGlyph = 0xE984;

// Looked up on each call rather than cached, so painting after a theme change picks up the new
// colours. The pointer is dereferenced unchecked, so a theme must exist before the page is built.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

CollectionsPage::CollectionsPage()
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    m_listTitle.setText ("Your sounds", juce::dontSendNotification);
    m_listTitle.setFont (font.withHeight (20.0f));
    m_status.setFont (font.withHeight (14.0f));
    m_seekLabel.setFont (font.withHeight (14.0f));

    m_list.setRowHeight (rowHeight);
    m_list.setScrollStep (rowHeight);
    m_list.setMultipleSelectionEnabled (true);
    m_list.setModel (this);

    // The three layouts side by side: loading, a main text alone, and a search that found nothing.
    for (auto& screen : m_emptyScreens)
        screen = std::make_unique<VTViewForEmptyScreenComponent>();

    auto& loading = *m_emptyScreens[loadingLayout];
    loading.m_isLoading = true;
    loading.m_mainLabel->setText ("Loading sounds...", juce::dontSendNotification);
    loading.setFilterText ({});
    loading.m_button->setVisible (false);
    loading.m_loadingAnimation->setVisible (true);
    loading.setCentredIcon ((VTIcomoonIcons::ICON)loadingGlyph, false);

    auto& mainText = *m_emptyScreens[mainTextLayout];
    mainText.m_mainTextOnly = true;
    mainText.m_mainLabel->setText ("This collection is empty", juce::dontSendNotification);
    mainText.m_button->setVisible (false);
    mainText.setCentredIcon ((VTIcomoonIcons::ICON)emptyGlyph, false);

    auto& full = *m_emptyScreens[fullLayout];
    full.m_mainLabel->setText ("No results found for", juce::dontSendNotification);
    full.setFilterText ("granular pads");
    full.m_subLabel->setVisible (true);
    full.m_infoLabel->setVisible (true);
    full.m_button->setVisible (false);
    full.setCentredIcon ((VTIcomoonIcons::ICON)noResultGlyph, false);

    m_seekBar.setName ("PB");
    // Values are fractions of the bar's maximum. They are written straight to the fields before
    // the page starts listening, which is why the constructor calls progressHasChanged itself to
    // fill the label.
    m_seekBar.m_value = 0.4;
    m_seekBar.m_bufferedValue = 0.7;
    m_seekBar.addListener (this);

    for (auto* child :
         std::initializer_list<juce::Component*> { &m_listTitle, &m_status, &m_list, &m_spinner, &m_seekBar, &m_seekLabel })
        addAndMakeVisible (child);

    for (auto& screen : m_emptyScreens)
        addAndMakeVisible (*screen);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();
    progressHasChanged (&m_seekBar);

    // The user's own sounds, as the library manager loads them (made here as the library views make it, once
    // a user is signed in); without a signed-in user, none.
    const auto user = VTUser::getSignedInUser();

    // An empty email counts as not signed in. The model then stays null, which readTitles and the
    // destructor both check for.
    if (user != nullptr && juce::String (user->email).isNotEmpty())
    {
        auto* manager = MediaLibManager::getInstance();
        m_model = std::make_shared<MediaLibListModel>();
        // Listening starts before the load is requested, so no change made by the load is missed.
        m_model->addListener (this);
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        filter->page = 1;
        manager->loadSoundsAsync (m_model, filter);
    }

    // Gives the list and status line their first state, whether or not a load was started.
    readTitles();
}

CollectionsPage::~CollectionsPage()
{
    // The model is a shared pointer also handed to the library manager, so it may outlive the page
    // and must not keep a pointer to it.
    if (m_model != nullptr)
        m_model->removeListener (this);

    m_seekBar.removeListener (this);
    m_list.setModel (nullptr);
}

void CollectionsPage::modelChanged()
{
    readTitles();
}

void CollectionsPage::readTitles()
{
    juce::StringArray titles;
    bool loading = false;

    if (m_model != nullptr)
    {
        loading = m_model->isLoadingMediaItems;
        // Held only while the titles are copied; painting and counting rows then use the copy and
        // need no lock.
        const juce::ScopedLock sl (m_model->getLock());

        for (auto* item : m_model->m_items)
            if (item != nullptr)
                titles.add (item->m_title);
    }

    // The new titles must be in place before updateContent, which asks getNumRows for the count.
    // The status text comes last because updateContent can drop selected rows that no longer exist
    // and so call selectedRowsChanged, which writes the same label.
    m_titles = titles;
    m_list.updateContent();
    m_list.repaint();

    if (m_model == nullptr)
        m_status.setText ("Not signed in", juce::dontSendNotification);
    else if (loading && m_titles.isEmpty())
        m_status.setText ("Loading...", juce::dontSendNotification);
    else
        m_status.setText (juce::String (m_titles.size()) + (m_titles.size() == 1 ? " sound" : " sounds"),
                          juce::dontSendNotification);
}

int CollectionsPage::getNumRows()
{
    return m_titles.size();
}

void CollectionsPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Leaves rows past the last title unpainted.
    if (!juce::isPositiveAndBelow (row, m_titles.size()))
        return;

    const auto& colours = theme();
    g.fillAll (rowIsSelected ? colours.getSoundItemHighlightedBackgroundColour() : colours.getSoundItemBackgroundColour());
    g.setColour (colours.getDefaultHeaderBarOrItemLineSeparatorColour());
    g.fillRect (0, height - 1, width, 1);
    g.setColour (rowIsSelected ? colours.getSoundItemFontColourOn() : colours.getSoundItemFontColourOff());
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f));
    g.drawFittedText (m_titles[row], juce::Rectangle<int> (16, 0, width - 32, height), juce::Justification::centredLeft, 1);
}

void CollectionsPage::selectedRowsChanged (int lastRowSelected)
{
    // With nothing selected the label goes back to the total. Otherwise it names the last row, and
    // an index outside the array yields an empty title.
    const auto count = m_list.getNumSelectedRows();
    m_status.setText (count == 0 ? juce::String (m_titles.size()) + " sounds"
                                 : juce::String (count) + " selected, last: " + m_titles[lastRowSelected],
                      juce::dontSendNotification);
}

void CollectionsPage::progressHasChanged (VTButtonedProgressBar* bar)
{
    // With a maximum of 200, for example, a value of 0.4 reads "Seek: 80 of 200".
    m_seekLabel.setText ("Seek: " + juce::String (juce::roundToInt (bar->m_value * bar->m_maximum)) + " of "
                             + juce::String (juce::roundToInt (bar->m_maximum)),
                         juce::dontSendNotification);
}

void CollectionsPage::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void CollectionsPage::applyColours()
{
    const auto& colours = theme();
    m_listTitle.setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_status.setColour (juce::Label::textColourId, colours.getFilterFontColourOff());
    m_seekLabel.setColour (juce::Label::textColourId, colours.getFilterFontColourOff());
    m_list.setColour (juce::ListBox::backgroundColourId, colours.getSoundItemBackgroundColour());
}

void CollectionsPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
    g.setColour (theme().getLineSeparatorColour());
    g.fillRect (listWidth + 16, 0, 1, getHeight());
}

void CollectionsPage::resized()
{
    auto area = getLocalBounds();
    // The column is 356 wide and loses 16 on each side, leaving 324 for its contents.
    auto left = area.removeFromLeft (listWidth + 16).reduced (16, 12);
    m_listTitle.setBounds (left.removeFromTop (28));
    m_status.setBounds (left.removeFromTop (22));
    left.removeFromTop (6);

    auto foot = left.removeFromBottom (40);
    m_spinner.setTopLeftPosition (foot.getX(), foot.getY() + (foot.getHeight() - m_spinner.getHeight()) / 2);
    foot.removeFromLeft (m_spinner.getWidth() + 12);
    m_seekLabel.setBounds (foot.removeFromRight (110));
    m_seekBar.setBounds (foot.withSizeKeepingCentre (foot.getWidth() - 8, 9));
    m_list.setBounds (left.withTrimmedBottom (8));

    // Skips the one-pixel separator so that no empty screen covers it.
    area.removeFromLeft (1);
    // Integer division drops the remainder, so the last screen takes whatever is left: a height of
    // 800 gives 266, 266 and 268.
    const auto third = area.getHeight() / 3;
    m_emptyScreens[loadingLayout]->setBounds (area.removeFromTop (third));
    m_emptyScreens[mainTextLayout]->setBounds (area.removeFromTop (third));
    m_emptyScreens[fullLayout]->setBounds (area);
}
