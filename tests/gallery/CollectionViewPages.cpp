// Gallery pages of the collection views and feedback widgets: the list box with a selection, the empty screen in
// its three layouts, and the seek bar at a few values.
#include "GalleryPages.h"

#include "app/VTUIModel.h"
#include "ui/collections/VTButtonedProgressBar.h"
#include "ui/collections/VTListBox.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
using gallery::Sheet;

/** A list box that is its own model: numbered titles, two rows selected. */
class TitlesList : public VTListBox, public VTListBoxModel
{
public:
    TitlesList() : VTListBox ("titles")
    {
        setRowHeight (47);
        setScrollStep (47);
        setMultipleSelectionEnabled (true);
        // The model supplies the row count, so it is set before any row is selected.
        setModel (this);
        selectRow (1);
        // Added to the selection of row 1, which needs the multiple selection enabled above. Rows
        // count from 0 while titles count from 1, so the selected ones read "Sound 2" and "Sound
        // 4".
        selectRow (3, false, false);
    }

    // Bases are destroyed in reverse order, the model before the list box, so the list box must
    // let go of its model here or it would be left pointing at a destroyed one.
    ~TitlesList() override { setModel (nullptr); }

    int getNumRows() override { return 1000; }

    // Painted back to front: the background fills the whole row, the separator covers its bottom
    // pixel, and the text goes on top with 16 px kept free on each side.
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        g.fillAll (selected ? theme->getSoundItemHighlightedBackgroundColour() : theme->getSoundItemBackgroundColour());
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, height - 1, width, 1);
        g.setColour (selected ? theme->getSoundItemFontColourOn() : theme->getSoundItemFontColourOff());
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f));
        g.drawText ("Sound " + juce::String (row + 1), 16, 0, width - 32, height, juce::Justification::centredLeft, true);
    }
};

std::unique_ptr<juce::Component> listBoxPage()
{
    auto sheet = std::make_unique<Sheet> (400);
    sheet->heading ("List box: 1,000 rows, two selected");
    sheet->add (std::make_unique<TitlesList>(), "47-px rows", 360, 330);
    return sheet;
}

// Builds one layout from two flags: the sub and info labels show only when both are false, the
// search without results. Loading brings in the animation and clears the filter text; the button
// stays hidden in each layout.
std::unique_ptr<VTViewForEmptyScreenComponent> emptyScreen (bool loading, bool mainTextOnly, const juce::String& text)
{
    auto view = std::make_unique<VTViewForEmptyScreenComponent>();
    view->m_isLoading = loading;
    view->m_mainTextOnly = mainTextOnly;
    view->m_subLabel->setVisible (!loading && !mainTextOnly);
    view->m_infoLabel->setVisible (!loading && !mainTextOnly);
    view->m_mainLabel->setText (text, juce::dontSendNotification);
    view->setFilterText (loading ? juce::String() : juce::String ("granular pads"));
    view->m_button->setVisible (false);
    view->m_loadingAnimation->setVisible (loading);
    view->setCentredIcon ((VTIcomoonIcons::ICON)0xE944, loading);
    return view;
}

std::unique_ptr<juce::Component> emptyScreenPage()
{
    auto sheet = std::make_unique<Sheet> (760);
    sheet->heading ("Empty screen");
    sheet->add (emptyScreen (true, false, "Loading sounds..."), "loading (glyph button, spinner)", 700, 210);
    sheet->add (emptyScreen (false, true, "This collection is empty"), "main text only", 700, 150);
    sheet->add (emptyScreen (false, false, "No results found for"), "search without results", 700, 230);
    return sheet;
}

std::unique_ptr<juce::Component> seekBarPage()
{
    auto sheet = std::make_unique<Sheet> (600);
    sheet->heading ("Seek bar: played, buffered, empty");

    struct Values
    {
        double value, buffered;
        const char* caption;
    };

    // Values are fractions of the whole, so 0.25 and 0.6 stand for 25 % and 60 %. The last case
    // puts only the played value beyond 1, keeping a valid buffered one, to show that the track is
    // then drawn empty.
    for (const auto& v : { Values { 0.0, 0.0, "empty" }, Values { 0.25, 0.6, "a quarter played, 60 % buffered" },
                           Values { 1.0, 1.0, "all played" }, Values { 1.5, 0.6, "a value out of range: the empty track" } })
    {
        // Each case gets a bar of its own, with its values set before the move, after which the
        // pointer here is null.
        auto bar = std::make_unique<VTButtonedProgressBar>();
        bar->m_value = v.value;
        bar->m_bufferedValue = v.buffered;
        sheet->add (std::move (bar), v.caption, 400, 9);
    }

    return sheet;
}

// These constants are constructed during static initialisation, and nothing else here refers to
// them. Each passes the page function itself, not a built page, so a new page needs its function
// above and a line here.
const gallery::PageRegistration listBox ("list-box", listBoxPage);
const gallery::PageRegistration emptyScreens ("empty-screen", emptyScreenPage);
const gallery::PageRegistration seekBar ("seek-bar", seekBarPage);
} // namespace
