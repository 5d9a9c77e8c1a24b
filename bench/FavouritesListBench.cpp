// The side menu's favourites list with 1,000 entries: the rebuild of every row after one insertion, and one
// reordering step (two rows exchanged and the list laid out), each followed by a paint of a 196 x 600 view of
// it; against a stock juce::ListBox over the same 1,000 rows, updated after the same changes and painted alike.
//
//   vt_favourites_list_bench [repetitions]
//
// One line of JSON per measure goes to standard output; bench/run-favourites-list runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "audio/PrelistenManager.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/PersonalPacksListView.h"
#include "ui/widgets/TaskPanel.h"

namespace
{
constexpr int entries = 1000;
constexpr int width = 196, viewHeight = 600;

void paintInto (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, width, viewHeight, true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

/** The reference: a stock juce::ListBox over the same titles, 32 px a row, each row painted as a label paints
    its text; a change of the titles is an updateContent of the list. */
struct StockList : public juce::ListBoxModel
{
    StockList()
    {
        list.setModel (this);
        list.setRowHeight (32);
        list.setSize (width, viewHeight);
    }

    ~StockList() override { list.setModel (nullptr); }

    void update (const juce::StringArray& newTitles)
    {
        titles = newTitles;
        list.updateContent();
        list.repaint();
    }

    int getNumRows() override { return titles.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        if (selected)
            g.fillAll (juce::Colours::darkgrey);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawFittedText (titles[row], juce::Rectangle<int> (w, h).reduced (5, 1), juce::Justification::centredLeft, 1);
    }

    juce::StringArray titles;
    juce::Font font { 15.0f };
    juce::ListBox list;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int repetitions = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 50;

    auto settingsFile = juce::File::createTempFile ("settings");
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile settings (settingsFile, options);
        juce::Array<FavoriteItem> stored;
        juce::StringArray titles;
        for (int i = 0; i < entries; ++i)
        {
            stored.add ({ i + 1, 1 + i % 3, "Favourite pack " + juce::String (i + 1) });
            titles.add ("Favourite pack " + juce::String (i + 1));
        }
        settings.setValue ("SideMenuList", PersonalPacksListView::toStoredList (stored));

        PersonalPacksListView list (&settings);
        juce::Viewport view;
        view.setSize (width, viewHeight);
        view.setViewedComponent (&list, false);
        list.setSize (width, list.getHeight());
        auto model = list.getModel();

        std::vector<double> insertion, reorder;
        for (int r = 0; r < repetitions; ++r)
        {
            const FavoriteItem added { 100000 + r, 1, "Dropped pack" };
            auto start = bench::nowMs();
            model->insertItem (added, r % entries);
            paintInto (view);
            insertion.push_back (bench::nowMs() - start);
            model->removeItem (added);

            const int row = r % (entries - 1);
            start = bench::nowMs();
            list.exchangeRows (list.getRow (row), list.getRow (row + 1));
            list.resized();
            paintInto (view);
            reorder.push_back (bench::nowMs() - start);
        }
        bench::printFigures ("favourites list: insertion rebuild", insertion);
        bench::printFigures ("favourites list: reorder step", reorder);

        StockList stock;
        stock.update (titles);
        std::vector<double> stockInsertion, stockReorder;
        for (int r = 0; r < repetitions; ++r)
        {
            titles.insert (r % entries, "Dropped pack");
            auto start = bench::nowMs();
            stock.update (titles);
            paintInto (stock.list);
            stockInsertion.push_back (bench::nowMs() - start);
            titles.remove (r % entries);
            stock.update (titles);

            const int row = r % (entries - 1);
            start = bench::nowMs();
            titles.getReference (row).swapWith (titles.getReference (row + 1));
            stock.update (titles);
            paintInto (stock.list);
            stockReorder.push_back (bench::nowMs() - start);
        }
        bench::printFigures ("stock list box: insertion", stockInsertion);
        bench::printFigures ("stock list box: reorder step", stockReorder);
    }

    MediaLibManager::deleteInstance();
    TaskPanel::deleteInstance();
    PrelistenManager::deleteInstance();
    FoldersManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    settingsFile.deleteFile();
    return 0;
}
