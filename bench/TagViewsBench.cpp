// What the message thread does around the tag load, as the application meets it, at 50,000 and 200,000 tags: the
// samples tab's tag filters (the three proxies of the filters manager with their list-box models, and the Genre
// panel's list box showing every tag of the list) while a load runs and until they show its result, and a folder
// dialog opened again and again while a load runs (its tag field takes the vocabulary then). For each way a load can
// change the list (nothing changed, two tags far apart, 10 % and every tag renamed, 10 % given other aliases), the
// longest turn of the message loop of each run, against the 16 ms frame; for the dialogs, also the longest time
// from a dialog's construction to its first frame. One JSON line per measure on stdout; on stderr, the start of each
// load and every turn or dialog over the frame with its start and end on the steady clock (CLOCK_MONOTONIC, the clock
// of `perf record -k CLOCK_MONOTONIC`), so that a profile of the run can be matched with them.
//
//   vt_tag_views_bench [runs per case]
#include "BenchFigures.h"
#include "TagLoads.h"
#include "TurnMeter.h"
#include "app/VTUIModel.h"
#include "library/MediaLibManager.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsFiltersManager.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
using bench::nowMs;

void print (const char* measure, int count, const std::vector<double>& times)
{
    const auto f = bench::figuresOf (times);
    std::printf ("{\"measure\":\"%s\",\"size\":%d,\"steps\":%d,\"p50\":%.3f,\"p95\":%.3f,\"max\":%.3f}\n", measure, count,
                 f.steps, f.p50, f.p95, f.max);
    std::fflush (stdout);
}

/** The case's load with the message loop turning meanwhile, then the loop turning until the Genre list shows what
    the load left (its rows read again after a load that changes rows) and 300 ms more. The longest turn, from one call
    of the loop's turn to the next (a turn that has nothing to do waits up to 1 ms). Negative when the load did not
    end. `eachTurn` runs in the turns of the load. */
double longestTurnAround (MediaLibManager& manager, const juce::String& answer, bool changesRows, int& genreChanges,
                          const std::function<void()>& eachTurn = {})
{
    // From the load's first turn: storing the answer in the tag file before it is the bench's own work.
    double longest = 0, last = -1;
    const auto turn = [&]
    {
        const auto now = nowMs();
        if (last >= 0)
            longest = std::max (longest, now - last);
        if (last >= 0 && now - last > 16.0)
            std::fprintf (stderr, "turn over the frame: %.3f to %.3f ms (%.1f ms)\n", last, now, now - last);
        last = now;
    };
    const auto changesBefore = genreChanges;
    const auto took = bench::runTagLoad (manager, answer,
                                         [&]
                                         {
                                             turn();
                                             if (eachTurn)
                                                 eachTurn();
                                             last = nowMs(); // the dialog's own time is measured apart
                                         });
    if (took < 0)
        return -1;

    // Until the list box has taken the proxies' last rows (a load that changes nothing changes no row), then a while.
    const auto deadline = nowMs() + 60000;
    while (changesRows && genreChanges == changesBefore && nowMs() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        turn();
    }
    const auto end = nowMs() + 300;
    while (nowMs() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        turn();
    }
    return longest;
}

struct ChangeCounter : VTTagsPanelModels::TagsListboxModel::Listener
{
    void modelChanged() override { ++changes; }
    int changes = 0;
};

void tagViews (int runs, int count)
{
    using bench::TagLoadCase;
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vt-tag-views", "");
    const TagLoadCase same { "nothing changed", TagLoadCase::Change::none, 1 };
    const auto original = bench::tagListAnswer (count, same, 0);
    auto* manager = bench::makeManagerWithTags (root, original);
    if (manager == nullptr)
    {
        std::fprintf (stderr, "the first tag load at %d tags did not end\n", count);
        return;
    }
    std::fprintf (stderr, "tags listed: %d\n", manager->m_tagsModel->size());

    // The samples tab's tag filters over the library's list, the Genre panel showing its rows.
    VTTagsFiltersManager filters (nullptr, manager->m_tagsModel);
    auto* genre = filters.getTagsListboxModel (VTTagsFiltersManager::Genre);
    ChangeCounter genreChanges;
    genre->addListener (&genreChanges);
    VTSplittedTagsPanel panel ("Genre", genre, false, nullptr);
    panel.setBounds (0, 0, VTSplittedTagsPanel::panelWidth, 400);
    const auto settled = nowMs() + 60000;
    while (genre->getNumRows() < manager->m_tagsModel->size() && nowMs() < settled)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    std::fprintf (stderr, "genre rows: %d\n", genre->getNumRows());

    const auto folderFrame = []
    {
        const auto start = nowMs();
        VTCreateFolderDialog dialog;
        auto frame = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        juce::ignoreUnused (frame);
        const auto end = nowMs();
        if (end - start > 16.0)
            std::fprintf (stderr, "dialog over the frame: %.3f to %.3f ms (%.1f ms)\n", start, end, end - start);
        return end - start;
    };
    folderFrame();

    // Whether the list differs from the original one now: a load back to it waits for the Genre list's change then.
    bool differs = false;
    const char* names[]
        = { "nothing changed", "two tags far apart renamed", "10 % renamed", "every tag renamed", "10 % other aliases" };
    for (const auto* name : names)
    {
        const auto& loadCase = *std::find_if (bench::tagLoadCases().begin(), bench::tagLoadCases().end(),
                                              [name] (const TagLoadCase& c) { return std::strcmp (c.name, name) == 0; });
        const bool changes = loadCase.change != TagLoadCase::Change::none;
        std::vector<double> panels, dialogTurns, dialogs;
        for (int run = 0; run < runs; ++run)
        {
            // Each run after a load that puts the list back, its own change seen by the panels.
            const auto back = [&]
            {
                if (loadCase.change == TagLoadCase::Change::none)
                    return true;
                std::fprintf (stderr, "-- %.3f ms: the load back before %s at %d tags, run %d\n", nowMs(), name, count, run);
                const auto wasDifferent = std::exchange (differs, false);
                return longestTurnAround (*manager, original, wasDifferent, genreChanges.changes) >= 0;
            };
            if (!back())
                return;
            std::fprintf (stderr, "-- %.3f ms: %s at %d tags, run %d, tag filters\n", nowMs(), name, count, run);
            const auto longest = longestTurnAround (*manager, bench::tagListAnswer (count, loadCase, 2 * run + 1), changes,
                                                    genreChanges.changes);
            if (longest < 0)
                return;
            differs = changes;
            panels.push_back (longest);

            if (!back())
                return;
            std::fprintf (stderr, "-- %.3f ms: %s at %d tags, run %d, with dialogs\n", nowMs(), name, count, run);
            int turns = 0;
            double longestDialog = 0;
            const auto withDialogs
                = longestTurnAround (*manager, bench::tagListAnswer (count, loadCase, 2 * run + 2), changes, genreChanges.changes,
                                     [&]
                                     {
                                         if (turns++ % 4 == 0)
                                             longestDialog = std::max (longestDialog, folderFrame());
                                     });
            if (withDialogs < 0)
                return;
            differs = changes;
            dialogTurns.push_back (withDialogs);
            dialogs.push_back (longestDialog);
        }
        print ((juce::String ("tag filters, longest turn: ") + name).toRawUTF8(), count, panels);
        print ((juce::String ("folder dialogs during a load, longest frame: ") + name).toRawUTF8(), count, dialogs);
        print ((juce::String ("folder dialogs during a load, longest other turn: ") + name).toRawUTF8(), count, dialogTurns);
    }
    genre->removeListener (&genreChanges);
    MediaLibManager::deleteInstance();
    root.deleteRecursively();
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char* argv[])
{
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 3;
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::MouseCursor textPointer (juce::MouseCursor::IBeamCursor);

    for (const int count : { 50000, 200000 })
        tagViews (runs, count);

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
