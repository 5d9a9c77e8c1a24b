// The task panel under a large hand-over: 1,000 tasks handed over at once. Measures the take-over tick (the
// rows made and laid out, the jobs queued) and one frame of the 1,000-row list scrolled and painted, against
// the same rows built of stock JUCE labels, progress bar and button in a stock juce::Viewport, and against a
// juce::ListBox over a model of the same 1,000 rows (its row components, the same stock rows, made only for the
// rows on screen and rebound as it scrolls), in the same run.
//
//   vt_task_panel_bench [runs]
//
// One line of JSON per measure goes to standard output; bench/run-task-panel runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTDownloadsTab.h"
#include "ui/widgets/TaskPanel.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int numTasks = 1000;
constexpr int listWidth = 600, listHeight = 800;

using bench::nowMs;

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

/** The reference row: the same children made of stock parts, in the same colours, laid out as the task row
    lays out its own. */
class StockRow : public juce::Component
{
public:
    StockRow() : bar (progress)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &icon, &status, &bar, &file, &cancel })
            addAndMakeVisible (c);
        status.setText ("Queued...", juce::dontSendNotification);
        cancel.setButtonText ("Cancel task");

        // The same theme colours as the task row.
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        bar.setColour (juce::ProgressBar::foregroundColourId, theme->getSliderTrackForegroundColour());
        bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::transparentWhite);
        file.setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
        status.setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
        icon.setColour (juce::Label::textColourId, theme->getDownloadPopupFontColour());
        cancel.setColour (juce::TextButton::textColourOffId, theme->getNotificationPanelActionButtonColourOff());
        cancel.setColour (juce::TextButton::textColourOnId, theme->getNotificationPanelActionButtonColourOn());
    }

    void resized() override
    {
        auto area = getLocalBounds();
        area.removeFromTop (5);
        icon.setBounds (area.removeFromLeft (27).removeFromTop (27));
        area.removeFromLeft (10);
        status.setBounds (area.removeFromTop (14));
        bar.setBounds (area.removeFromTop (40));
        area.removeFromTop (5);
        file.setBounds (area.removeFromTop (14));
        area.removeFromTop (8);
        cancel.setBounds (area.removeFromBottom (20));
    }

    double progress = 0.5;
    juce::Label icon, status, file;
    juce::ProgressBar bar;
    juce::TextButton cancel;
};

/** One take-over and one scroll-and-paint frame of the stock list. */
std::pair<double, double> stockRun()
{
    juce::Viewport viewport;
    viewport.setSize (listWidth, listHeight);
    juce::Component content;
    viewport.setViewedComponent (&content, false);
    juce::OwnedArray<StockRow> rows;

    const double start = nowMs();
    int y = 10;
    for (int i = 0; i < numTasks; ++i)
    {
        auto* row = rows.add (new StockRow());
        content.addAndMakeVisible (row);
        row->setBounds (15, y, listWidth - 15, 106);
        y += 111;
    }
    content.setSize (listWidth, y + 10);
    const double takeOver = nowMs() - start;

    const double frameStart = nowMs();
    viewport.setViewPosition (0, 50000);
    auto image = viewport.createComponentSnapshot (viewport.getLocalBounds(), true, 1.0f);
    const double frame = nowMs() - frameStart;
    return { takeOver, frame };
}

/** The ListBox's model: 1,000 rows, each shown by a stock row bound to its index. */
class StockRowsModel : public juce::ListBoxModel
{
public:
    int getNumRows() override { return numTasks; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override { }

    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override
    {
        auto* stock = dynamic_cast<StockRow*> (existing);

        if (stock == nullptr)
        {
            delete existing;
            stock = new StockRow();
        }

        stock->file.setText ("task " + juce::String (row), juce::dontSendNotification);
        return stock;
    }
};

/** One take-over (the model set and its rows shown) and one scroll-and-paint frame of the ListBox. */
std::pair<double, double> listBoxRun()
{
    StockRowsModel model;
    juce::ListBox list ("tasks");
    list.setSize (listWidth, listHeight);
    list.setRowHeight (111);

    const double start = nowMs();
    list.setModel (&model);
    list.updateContent();
    const double takeOver = nowMs() - start;

    const double frameStart = nowMs();
    list.getViewport()->setViewPosition (0, 50000);
    auto image = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
    const double frame = nowMs() - frameStart;
    list.setModel (nullptr);
    return { takeOver, frame };
}

/** The same with the task panel: 1,000 tasks that wait for a gate, taken over in one tick; in the side panel's
    downloads tab (which follows every tick) when asked, else the bare list. */
std::pair<double, double> panelRun (bool inDownloadsTab = false)
{
    juce::WaitableEvent gate (true);
    std::vector<std::shared_ptr<VTServerTask>> tasks;
    for (int i = 0; i < numTasks; ++i)
    {
        tasks.push_back (std::make_shared<VTServerTask> (
            [&gate] (VTServerTask* self)
            {
                while (!gate.wait (5) && !self->shouldExit())
                {
                }
                return true;
            },
            "task " + juce::String (i)));
        tasks.back()->m_progress = 0.5;
    }

    auto* panel = TaskPanel::getInstance();
    auto* list = panel->getTasksListComponent();
    std::unique_ptr<VTDownloadsTab> tab;
    if (inDownloadsTab)
    {
        tab = std::make_unique<VTDownloadsTab>();
        tab->setSize (listWidth, listHeight);
        tab->setVisible (true);
    }
    list->setSize (listWidth, listHeight);
    for (auto& t : tasks)
        panel->addTask (t);

    const double start = nowMs();
    panel->tick();
    const double takeOver = nowMs() - start;

    const double frameStart = nowMs();
    list->getViewport().setViewPosition (0, 50000);
    juce::Component& shown = tab != nullptr ? static_cast<juce::Component&> (*tab) : *list;
    auto image = shown.createComponentSnapshot (shown.getLocalBounds(), true, 1.0f);
    const double frame = nowMs() - frameStart;

    gate.signal();
    tab.reset();
    TaskPanel::deleteInstance();
    return { takeOver, frame };
}
} // namespace

int main (int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 7;
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<double> panelTakeOver, panelFrame, stockTakeOver, stockFrame, listTakeOver, listFrame, tabTakeOver, tabFrame;

    for (int run = 0; run < runs; ++run)
    {
        // The order turns round from run to run.
        for (int k = 0; k < 4; ++k)
        {
            switch ((k + run) % 4)
            {
            case 3:
            {
                auto [t, f] = panelRun (true);
                tabTakeOver.push_back (t);
                tabFrame.push_back (f);
                break;
            }
            case 0:
            {
                auto [t, f] = panelRun();
                panelTakeOver.push_back (t);
                panelFrame.push_back (f);
                break;
            }
            case 1:
            {
                auto [t, f] = stockRun();
                stockTakeOver.push_back (t);
                stockFrame.push_back (f);
                break;
            }
            default:
            {
                auto [t, f] = listBoxRun();
                listTakeOver.push_back (t);
                listFrame.push_back (f);
                break;
            }
            }
        }
    }

    const auto print = [] (const char* measure, const std::vector<double>& panel, const std::vector<double>& stock,
                           const std::vector<double>& list)
    {
        std::printf ("{\"measure\": \"%s\", \"panel_ms\": %.3f, \"stock_ms\": %.3f, \"listbox_ms\": %.3f, "
                     "\"panel_range\": [%.3f, %.3f], \"listbox_range\": [%.3f, %.3f]}\n",
                     measure, median (panel), median (stock), median (list), *std::min_element (panel.begin(), panel.end()),
                     *std::max_element (panel.begin(), panel.end()), *std::min_element (list.begin(), list.end()),
                     *std::max_element (list.begin(), list.end()));
    };
    print ("take-over tick, 1000 tasks", panelTakeOver, stockTakeOver, listTakeOver);
    print ("scroll and paint, 1000 rows", panelFrame, stockFrame, listFrame);

    // The downloads tab holding the same list, against the bare list of this run.
    const auto printTab = [] (const char* measure, const std::vector<double>& tab, const std::vector<double>& bare)
    {
        std::printf ("{\"measure\": \"%s\", \"tab_ms\": %.3f, \"bare_ms\": %.3f, \"tab_range\": [%.3f, %.3f]}\n", measure,
                     median (tab), median (bare), *std::min_element (tab.begin(), tab.end()),
                     *std::max_element (tab.begin(), tab.end()));
    };
    printTab ("downloads tab: take-over tick", tabTakeOver, panelTakeOver);
    printTab ("downloads tab: scroll, paint", tabFrame, panelFrame);

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
