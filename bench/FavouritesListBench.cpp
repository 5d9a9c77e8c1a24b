// The side menu's favourites list with 1,000 entries: the rebuild of every row after one insertion, and one
// reordering step (two rows exchanged and the list laid out), each followed by a paint of a 196 x 600 view of
// it; against the same 1,000 rows as plain juce::Labels in a stock juce::Viewport, rebuilt and painted alike.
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

/** The reference: the same titles as plain labels, 32 px each, in a stock viewport. */
struct PlainList
{
    PlainList()
    {
        viewport.setSize (width, viewHeight);
        viewport.setViewedComponent (&holder, false);
    }

    void rebuild (const juce::StringArray& titles)
    {
        labels.clear();
        for (int i = 0; i < titles.size(); ++i)
        {
            auto* label = labels.add (new juce::Label ({}, titles[i]));
            label->setBounds (0, 32 * i, width, 32);
            holder.addAndMakeVisible (label);
        }
        holder.setSize (width, 32 * titles.size());
    }

    juce::Viewport viewport;
    juce::Component holder;
    juce::OwnedArray<juce::Label> labels;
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

        PlainList plain;
        std::vector<double> plainRebuild;
        for (int r = 0; r < repetitions; ++r)
        {
            titles.insert (r % entries, "Dropped pack");
            const auto start = bench::nowMs();
            plain.rebuild (titles);
            paintInto (plain.viewport);
            plainRebuild.push_back (bench::nowMs() - start);
            titles.remove (r % entries);
        }
        bench::printFigures ("plain labels: rebuild", plainRebuild);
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
