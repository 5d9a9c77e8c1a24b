// The files of selected items that may leave the application in a drag (MediaLibHelper::filesForDragOut) against
// a plain loop over the same paths by the same method (each folder resolved once, each entry lstat'ed), in one
// process, the way bench/run-drag-out compares them.
//
//   vt_drag_out_bench [items] [runs]     defaults 10000 and 31
//
// Makes a user folder of `items` downloaded sounds in 100 folders, one library item per file, then times both
// over all items, interleaved run by run (which goes first alternating). Prints one JSON line with the medians
// and 95th percentiles in milliseconds and the number of files each kept.
#include "BenchFigures.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "model/VTMediaLibFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <sys/stat.h>
#include <vector>

namespace
{
/** The reference, by the same method as ours: each distinct folder resolved once by realpath and judged inside
    the user's folder, then each entry lstat'ed; a regular file is kept when its folder lies inside, a link when
    what it leads to in the end is a regular file inside. */
size_t sameMethodLoop (const std::vector<std::string>& paths, const std::string& prefix)
{
    size_t kept = 0;
    char resolved[PATH_MAX + 1];
    std::unordered_map<std::string, bool> folderInside;
    const auto isInside = [&prefix] (const char* text)
    { return std::strlen (text) > prefix.size() && std::strncmp (text, prefix.c_str(), prefix.size()) == 0; };

    for (const auto& path : paths)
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
                ++kept;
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
            ++kept;
    }
    return kept;
}
} // namespace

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
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
    {
        const auto relative = "User/Folder " + juce::String (i % 100) + "/Sound " + juce::String (i) + ".aif";
        const auto file = user.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("RIFF");
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_relativePath = RelativePath (relative);
        items.add (owned.back().get());
        paths.push_back (file.getFullPathName().toStdString());
    }

    char resolvedUser[PATH_MAX + 1];
    const std::string prefix = std::string (::realpath (user.getFullPathName().toRawUTF8(), resolvedUser)) + "/";

    std::vector<double> ours, reference;
    size_t oursKept = 0, referenceKept = 0;
    for (int run = 0; run < runs; ++run)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto start = bench::nowMs();
            if ((turn == 0) == (run % 2 == 0))
            {
                oursKept = (size_t)MediaLibHelper::filesForDragOut (items).size();
                ours.push_back (bench::nowMs() - start);
            }
            else
            {
                referenceKept = sameMethodLoop (paths, prefix);
                reference.push_back (bench::nowMs() - start);
            }
        }
    }

    const auto a = bench::figuresOf (ours), b = bench::figuresOf (reference);
    std::printf ("{\"items\": %d, \"runs\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f], "
                 "\"ours_kept\": %zu, \"reference_kept\": %zu}\n",
                 count, runs, a.p50, a.p95, a.max, b.p50, b.p95, b.max, oursKept, referenceKept);

    owned.clear();
    root.deleteRecursively();
    return oursKept == (size_t)count && referenceKept == (size_t)count ? 0 : 1;
}
