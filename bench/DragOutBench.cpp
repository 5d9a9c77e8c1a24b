// The files of selected items that may leave the application in a drag (MediaLibHelper::filesForDragOut) against
// a plain loop by the same method from the same records (each item's path made from the user's folder and its
// relative path, each folder resolved once, each entry lstat'ed, the kept paths handed back), in one process, the
// way bench/run-drag-out compares them.
//
//   vt_drag_out_bench [items] [runs]     defaults 10000 and 31
//
// Makes a user folder of `items` downloaded sounds in 100 folders, one library item per file, then times both
// over all items, interleaved run by run (which goes first alternating), on this thread. Prints one JSON line with
// the medians and 95th percentiles in milliseconds, the number of files each kept and the pages each call touched
// for the first time. A second line gives the same as the media list runs it: the places read on this thread, the
// files judged on a new thread per call, started as the list starts its search (DetachedJob::start), the result
// back here; the reference runs on a new thread per call as well.
//
// Then the gesture as the media list sees it, under a display: all items selected in a list on the desktop, a
// press on the first row's title, a drag past the threshold and at once out of the window (before the files can
// be known), driven through the window's peer from the message loop. A third JSON line gives the message
// thread's longest hold from the press to the drag's start (the longest gap between the ticks of a 1 ms timer,
// the events' own handling included) and the time from the press to the drag's start, per run (a first gesture
// not counted). The same gesture with one item selected follows as its reference.
#include "BenchFigures.h"
#include "app/DragOutFiles.h"
#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "core/DetachedJob.h"
#include "core/FoldersManager.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTMediaItemsListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace
{
/** The reference, by the same method as ours and from the same records: each item's path made by joining its
    relative path to the user's folder, then each distinct folder resolved once by realpath and judged inside the
    user's folder, and each entry lstat'ed; a regular file is kept when its folder lies inside, a link when what it
    leads to in the end is a regular file inside. Gives the kept paths, as ours does. */
std::vector<std::string> sameMethodLoop (const std::string& userFolder, const std::vector<std::string>& relativePaths,
                                         const std::string& prefix)
{
    std::vector<std::string> paths;
    paths.reserve (relativePaths.size());
    for (const auto& relative : relativePaths)
    {
        std::string path;
        path.reserve (userFolder.size() + 1 + relative.size());
        paths.push_back (std::move (path.append (userFolder).append (1, '/').append (relative)));
    }

    std::vector<std::string> kept;
    kept.reserve (paths.size());
    char resolved[PATH_MAX + 1];
    std::unordered_map<std::string, bool> folderInside;
    const auto isInside = [&prefix] (const char* text)
    { return std::strlen (text) > prefix.size() && std::strncmp (text, prefix.c_str(), prefix.size()) == 0; };

    for (auto& path : paths)
    {
        struct stat entry
        {
        };
        if (::lstat (path.c_str(), &entry) != 0)
            continue;

        if (S_ISLNK (entry.st_mode))
        {
            struct stat status
            {
            };
            if (::realpath (path.c_str(), resolved) != nullptr && isInside (resolved) && ::stat (resolved, &status) == 0
                && S_ISREG (status.st_mode))
                kept.push_back (std::move (path));
            continue;
        }

        if (!S_ISREG (entry.st_mode))
            continue;

        auto folder = path.substr (0, path.rfind ('/'));
        auto known = folderInside.find (folder);
        if (known == folderInside.end())
        {
            bool inside = false;
            if (::realpath (folder.c_str(), resolved) != nullptr)
            {
                const std::string withSlash = std::string (resolved) + "/";
                inside = withSlash == prefix || isInside (withSlash.c_str());
            }
            known = folderInside.emplace (std::move (folder), inside).first;
        }
        if (known->second)
            kept.push_back (std::move (path));
    }
    return kept;
}
/** Runs `work` on a thread of its own started as the media list starts its drag search (DetachedJob::start), one
    thread per call, and waits for its result here. */
template <typename Work> auto onNewThread (Work work) -> decltype (work())
{
    auto done = std::make_shared<std::promise<decltype (work())>>();
    auto result = done->get_future();
    if (!DetachedJob::start ([done, work] { done->set_value (work()); }))
        return work();
    return result.get();
}

/** The list as the main window holds it, driven through its peer. */
struct ListWindow : juce::Component, juce::DragAndDropContainer
{
    ListWindow()
    {
        list.setBounds (0, 0, 900, VTMediaItemsListBox::rowHeight * 10);
        addAndMakeVisible (list);
        setBounds (40, 40, 900, VTMediaItemsListBox::rowHeight * 10 + 60);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
    }

    void send (juce::Point<int> inWindow, juce::ModifierKeys mods)
    {
        juce::Desktop::setMousePosition (localPointToGlobal (inWindow));
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     time += 30);
    }

    VTMediaItemsListBox list { nullptr };
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** The longest gap between the ticks of a 1 ms timer, from start() to the last tick or now. */
struct HoldMeter : juce::Timer
{
    void timerCallback() override
    {
        const auto now = bench::nowMs();
        longest = std::max (longest, now - last);
        last = now;
    }
    void start()
    {
        longest = 0;
        last = bench::nowMs();
        startTimer (1);
    }
    double stop()
    {
        stopTimer();
        return std::max (longest, bench::nowMs() - last);
    }
    double last = 0, longest = 0;
};

/** Drags the first `selected` items out of a list of all of them `runs` times; prints the hold and the time to
    the drag's start. */
bool measureGesture (const juce::Array<VTMediaLibFile*>& items, int selected, int runs)
{
    const auto pump = [] (int ms)
    {
        const auto end = bench::nowMs() + ms;
        while (bench::nowMs() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };

    ListWindow window;
    auto& list = window.list;
    auto model = std::make_shared<MediaLibListModel>();
    model->m_items.addArray (items);
    list.setMediaItemsModel (model, nullptr);
    pump (200);

    // What the default does on the message thread before the system takes the drag over: the framework looks at
    // each URI (made on the worker with the files) and joins them into the list it offers.
    int handed = -1;
    double startedAt = 0;
    list.m_dragFilesOut = [&] (const juce::StringArray& files, const juce::StringArray& uris)
    {
        juce::StringArray offered;
        offered.ensureStorageAllocated (uris.size());
        for (const auto& uri : uris)
            offered.add (uri.matchesWildcard ("?*://*", false) ? uri : "file://" + uri);
        handed = offered.joinIntoString ("\r\n").isNotEmpty() && uris.size() == files.size() ? files.size() : 0;
        startedAt = bench::nowMs();
    };

    std::vector<double> holds, starts;
    HoldMeter meter;
    // The first gesture, not counted, makes what a process makes once (cursors, the drag images' fonts).
    for (int run = -1; run < runs; ++run)
    {
        // The drag below the list scrolled it: the next press is on the first row again.
        list.getViewport()->setViewPosition (0, 0);
        list.selectRangeOfRows (0, selected - 1, true);
        pump (30);
        for (const auto end = bench::nowMs() + 5000; list.getComponentForRowNumber (0) == nullptr && bench::nowMs() < end;)
            pump (10);
        auto* row = dynamic_cast<VTMediaItemComponent*> (list.getComponentForRowNumber (0));
        const juce::Point<int> from { (row != nullptr ? row->getTitleRightX() : 200) - 30, 23 };
        const juce::Point<int> outside { 300, window.getHeight() + 40 };

        handed = -1;
        meter.start();
        const auto pressedAt = bench::nowMs();
        // Each event in a turn of its own, as the system delivers them.
        juce::MessageManager::callAsync ([&] { window.send (from, juce::ModifierKeys::leftButtonModifier); });
        juce::MessageManager::callAsync (
            [&] { window.send (from + juce::Point<int> (0, 8), juce::ModifierKeys::leftButtonModifier); });
        juce::MessageManager::callAsync ([&] { window.send (outside, juce::ModifierKeys::leftButtonModifier); });
        const auto deadline = bench::nowMs() + 10000;
        while (handed < 0 && bench::nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto hold = meter.stop();
        if (run >= 0)
        {
            holds.push_back (hold);
            starts.push_back (startedAt - pressedAt);
        }
        window.send (outside, {});
        window.time += 1000;
        pump (30);
        if (run >= 0 && handed != selected)
        {
            std::fprintf (stderr, "run %d: %d files handed over\n", run, handed);
            return false;
        }
    }

    const auto h = bench::figuresOf (holds), t = bench::figuresOf (starts);
    std::printf ("{\"gesture_items\": %d, \"runs\": %d, \"hold\": [%.3f, %.3f, %.3f], \"start\": [%.3f, %.3f, %.3f]}\n", selected,
                 runs, h.p50, h.p95, h.max, t.p50, t.p95, t.max);
    std::fflush (stdout);
    list.setMediaItemsModel (nullptr, nullptr);
    window.removeFromDesktop();
    return true;
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi (argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi (argv[2]) : 31;
    juce::ScopedJuceInitialiser_GUI juce;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vt-drag-out", "");
    FoldersManager::getInstance()->setUserFolders ("bench@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);

    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    juce::Array<VTMediaLibFile*> items;
    std::vector<std::string> relativePaths;
    for (int i = 0; i < count; ++i)
    {
        const auto relative = "User/Folder " + juce::String (i % 100) + "/Sound " + juce::String (i) + ".aif";
        const auto file = user.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("RIFF");
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_relativePath = RelativePath (relative);
        items.add (owned.back().get());
        relativePaths.push_back (relative.toStdString());
    }

    // Both sides make their paths inside their timing, from the same user folder and relative paths.
    const auto userFolder = user.getFullPathName().toStdString();
    char resolvedUser[PATH_MAX + 1];
    const std::string prefix = std::string (::realpath (user.getFullPathName().toRawUTF8(), resolvedUser)) + "/";

    // The pages each call touched for the first time (the process's minor faults over the call): on this kind of
    // machine each costs tens of microseconds, so memory given back and taken again shows in the times.
    const auto minorFaults = []
    {
        struct rusage usage
        {
        };
        ::getrusage (RUSAGE_SELF, &usage);
        return (double)usage.ru_minflt;
    };
    std::vector<double> ours, reference, oursFaults, referenceFaults;
    size_t oursKept = 0, referenceKept = 0;
    for (int run = 0; run < runs; ++run)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto faults = minorFaults();
            const auto start = bench::nowMs();
            if ((turn == 0) == (run % 2 == 0))
            {
                oursKept = (size_t)MediaLibHelper::filesForDragOut (items).size();
                ours.push_back (bench::nowMs() - start);
                oursFaults.push_back (minorFaults() - faults);
            }
            else
            {
                referenceKept = sameMethodLoop (userFolder, relativePaths, prefix).size();
                reference.push_back (bench::nowMs() - start);
                referenceFaults.push_back (minorFaults() - faults);
            }
        }
    }

    const auto a = bench::figuresOf (ours), b = bench::figuresOf (reference);
    const auto af = bench::figuresOf (oursFaults), bf = bench::figuresOf (referenceFaults);
    std::printf (
        "{\"items\": %d, \"runs\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f], "
        "\"ours_kept\": %zu, \"reference_kept\": %zu, \"ours_faults\": [%.0f, %.0f], \"reference_faults\": [%.0f, %.0f]}\n",
        count, runs, a.p50, a.p95, a.max, b.p50, b.p95, b.max, oursKept, referenceKept, af.p50, af.max, bf.p50, bf.max);
    std::fflush (stdout);

    // The same, as the media list searches a drag's files: the places read on this thread, then judged on a new
    // thread per drag (started as the list starts it), the kept paths back here. The reference runs the same way.
    ours.clear(), reference.clear(), oursFaults.clear(), referenceFaults.clear();
    size_t oursKeptThreaded = 0, referenceKeptThreaded = 0;
    for (int run = 0; run < runs; ++run)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto faults = minorFaults();
            const auto start = bench::nowMs();
            if ((turn == 0) == (run % 2 == 0))
            {
                auto places = DragOutFiles::placesOf (items);
                oursKeptThreaded = (size_t)onNewThread ([&places] { return DragOutFiles::keptOf (places); }).size();
                ours.push_back (bench::nowMs() - start);
                oursFaults.push_back (minorFaults() - faults);
            }
            else
            {
                referenceKeptThreaded = onNewThread ([&] { return sameMethodLoop (userFolder, relativePaths, prefix); }).size();
                reference.push_back (bench::nowMs() - start);
                referenceFaults.push_back (minorFaults() - faults);
            }
        }
    }
    oursKept = std::min (oursKept, oursKeptThreaded);
    referenceKept = std::min (referenceKept, referenceKeptThreaded);

    const auto c = bench::figuresOf (ours), d = bench::figuresOf (reference);
    const auto cf = bench::figuresOf (oursFaults), df = bench::figuresOf (referenceFaults);
    std::printf ("{\"threaded_items\": %d, \"runs\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f], "
                 "\"ours_kept\": %zu, \"reference_kept\": %zu, \"ours_faults\": [%.0f, %.0f], "
                 "\"reference_faults\": [%.0f, %.0f]}\n",
                 count, runs, c.p50, c.p95, c.max, d.p50, d.p95, d.max, oursKeptThreaded, referenceKeptThreaded, cf.p50, cf.max,
                 df.p50, df.max);
    std::fflush (stdout);

    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    // All the items, then one of them: the same gesture's own cost on this machine at this load, in the same run.
    const bool gestureDone
        = measureGesture (items, items.size(), std::max (1, runs / 3)) && measureGesture (items, 1, std::max (1, runs / 3));

    if (oursKept != (size_t)count || referenceKept != (size_t)count)
        std::fprintf (stderr, "of %d files, filesForDragOut kept %zu and the reference %zu\n", count, oursKept, referenceKept);

    owned.clear();
    root.deleteRecursively();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return gestureDone && oursKept == (size_t)count && referenceKept == (size_t)count ? 0 : 1;
}
