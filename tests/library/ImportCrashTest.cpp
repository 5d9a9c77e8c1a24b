// An offline import killed at random moments leaves a library that the next import of the same folder and
// the library scan complete: at the end it holds what a clean import makes.
#include "core/FoldersManager.h"
#include "database/DBConnector.h"
#include "database/DBWrapper.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <map>

using vt::test::DevService;

namespace
{
constexpr int folders = 6, subFolders = 4, filesEach = 25; // 600 files in 31 folders
constexpr int items = 1 + folders + folders * subFolders + folders * subFolders * filesEach;

juce::File makeTree()
{
    const auto tree = vt::test::makeTempFolder ("tree").getChildFile ("Takes");

    for (int f = 0; f < folders; ++f)
        for (int s = 0; s < subFolders; ++s)
            for (int n = 0; n < filesEach; ++n)
            {
                const auto file = tree.getChildFile ("Set " + juce::String (f)).getChildFile ("Part " + juce::String (s))
                                      .getChildFile ("Take_" + juce::String (n) + ".wav");
                file.getParentDirectory().createDirectory();
                file.replaceWithText ("take " + juce::String (n));
            }

    return tree;
}

juce::StringArray helperArguments (const DevService& service, const juce::File& root, const juce::File& tree,
                                   const juce::String& mode)
{
    return { VT_IMPORT_HELPER,        service.environmentFile().getFullPathName(),
             DevService::demoEmail,   DevService::demoPassword,
             root.getFullPathName(),  tree.getFullPathName(),
             mode };
}

/** The rows of the library's local items in its database, as the application reads them at start. */
juce::Array<juce::var> offlineRows (const juce::File& root)
{
    FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
    juce::Array<juce::var> rows;
    {
        DBWrapper db;
        db.getOfflineFiles (rows);
    }
    DBConnector::deleteInstance();
    FoldersManager::deleteInstance();
    return rows;
}

/** The library's local items as the application reads them at start: each item's path with its parent's. */
std::map<juce::String, juce::String> library (const juce::File& root)
{
    const auto rows = offlineRows (root);

    std::map<juce::int64, juce::String> pathById;

    for (const auto& row : rows)
        pathById[(juce::int64)row["id"]] = row["fullPath"].toString();

    std::map<juce::String, juce::String> items;

    for (const auto& row : rows)
    {
        const bool localParent = (bool)row["isParentLocal"];
        const auto parent = pathById.find ((juce::int64)row["parent"]);
        items[row["fullPath"].toString()] = localParent ? (parent != pathById.end() ? parent->second : "(lost)") : "(library)";
    }

    return items;
}

/** The first few entries that differ between two libraries, for a readable failure. */
juce::String differences (const std::map<juce::String, juce::String>& a, const std::map<juce::String, juce::String>& b)
{
    juce::StringArray lines;

    for (const auto& [path, parent] : b)
        if (auto found = a.find (path); found == a.end() || found->second != parent)
            lines.add ("missing or moved: " + path);

    for (const auto& [path, parent] : a)
        if (b.count (path) == 0)
            lines.add ("extra: " + path);

    const auto total = lines.size();
    lines.removeRange (5, total);
    return total == 0 ? juce::String() : juce::String (total) + " differences, first: " + lines.joinIntoString ("; ");
}

int progressOf (const juce::File& root)
{
    return root.getChildFile ("import-progress").loadFileAsString().getIntValue();
}

bool runToTheEnd (const juce::StringArray& arguments)
{
    juce::ChildProcess helper;

    if (!helper.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const auto output = helper.readAllProcessOutput();
    EXPECT_TRUE (helper.waitForProcessToFinish (180000));
    EXPECT_EQ (helper.getExitCode(), 0u) << output;
    return helper.getExitCode() == 0;
}
} // namespace

TEST (ImportCrash, AnImportKilledAtRandomMomentsIsCompletedByTheNextImportAndTheScan)
{
    DevService service;
    const auto tree = makeTree();

    const auto cleanRoot = vt::test::makeTempFolder ("clean");
    ASSERT_TRUE (runToTheEnd (helperArguments (service, cleanRoot, tree, "import")));
    const auto clean = library (cleanRoot);
    ASSERT_EQ ((int)clean.size(), items);

    // Killed three times, each time once it has made a random number of further items.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    const auto root = vt::test::makeTempFolder ("killed");
    int made = 0;

    for (int round = 0; round < 3; ++round)
    {
        const int target = juce::jmin (items - 100, made + 1 + random.nextInt (items / 5));
        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (helperArguments (service, root, tree, "import"), 0));
        const bool reached = vt::test::waitUntil ([&] { return progressOf (root) >= target || !helper.isRunning(); }, 120000);
        helper.kill(); // SIGKILL
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));
        ASSERT_TRUE (reached) << "round " << round << ": " << progressOf (root) << " of " << target;
        made = juce::jmax (made, progressOf (root));
    }

    EXPECT_LT ((int)library (root).size(), items) << "the kills came before the import ended";

    // Run again, import then scan: the library is the clean one.
    ASSERT_TRUE (runToTheEnd (helperArguments (service, root, tree, "scan")));
    const auto completed = library (root);
    EXPECT_EQ (completed.size(), clean.size());
    EXPECT_EQ (differences (completed, clean), "") << "items and their parents, completed vs clean";
}

namespace
{
/** "<files made> <local files not kept for upload> <files sent>" as the helper's upload mode writes it. */
juce::Array<int> uploadProgressOf (const juce::File& root)
{
    juce::Array<int> numbers;

    for (const auto& token : juce::StringArray::fromTokens (root.getChildFile ("upload-progress").loadFileAsString(), false))
        numbers.add (token.getIntValue());

    return numbers.size() == 3 ? numbers : juce::Array<int> { 0, 0, 0 };
}
} // namespace

// An upload the user asked for in the import dialog, killed part-way: the files left are kept for upload with
// the library, and the offline synchronisation of the next start sends them.
TEST (ImportCrash, AnUploadAskedForAndKilledPartWayIsTakenUpAtTheNextStart)
{
    DevService service;
    constexpr int files = 150;
    const auto tree = vt::test::makeTempFolder ("upload").getChildFile ("Dropped takes");
    juce::StringArray digests;
    juce::Random random (files);

    for (int n = 0; n < files; ++n)
    {
        juce::MemoryBlock bytes (32 * 1024);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        const auto file = tree.getChildFile ("Take " + juce::String (n) + ".aif");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        digests.add (juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString());
    }

    // Killed once every file is made and kept for upload and a few are sent; a run that sent everything before
    // its kill is tried again with a fresh library.
    juce::File root;
    bool cut = false;

    for (int attempt = 0; attempt < 3 && !cut; ++attempt)
    {
        root = vt::test::makeTempFolder ("asked");
        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (helperArguments (service, root, tree, "upload"), 0));
        const bool reached = vt::test::waitUntil (
            [&]
            {
                const auto p = uploadProgressOf (root);
                return !helper.isRunning() || (p[0] == files && p[1] == 0 && p[2] >= 3);
            },
            120000);
        helper.kill(); // SIGKILL
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));
        const auto p = uploadProgressOf (root);
        ASSERT_TRUE (reached) << "made " << p[0] << ", not kept " << p[1] << ", sent " << p[2];
        cut = p[2] < files;
    }

    ASSERT_TRUE (cut) << "every upload ended before its kill";

    // What the killed run left, for a readable failure below.
    juce::String before;
    {
        const auto rows = offlineRows (root);
        juce::int64 last = 0;

        for (const auto& row : rows)
            last = juce::jmax (last, (juce::int64)row["id"]);

        before = juce::String (rows.size()) + " local rows up to id " + juce::String (last) + " before the next start";
    }

    // The next start sends the rest, and the service holds every file.
    ASSERT_TRUE (runToTheEnd (helperArguments (service, root, tree, "resume")));
    int held = 0;

    for (const auto& digest : digests)
        held += service.dataFolder().getChildFile ("uploads").getChildFile (digest).existsAsFile() ? 1 : 0;

    EXPECT_EQ (held, files) << "local files left: " << root.getChildFile ("upload-progress").loadFileAsString();

    // And the library holds each file once, as a cloud item: no local row is left, none was made again.
    FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
    juce::Array<juce::var> rows, cloudRows;
    {
        DBWrapper db;
        db.getOfflineFiles (rows);
        db.getDownloadedSounds (cloudRows);
    }
    DBConnector::deleteInstance();
    FoldersManager::deleteInstance();
    juce::StringArray left;

    for (const auto& row : rows)
        left.add (row["id"].toString() + (row["synced"] ? " kept " : " ") + row["fullPath"].toString());

    EXPECT_TRUE (left.isEmpty()) << left.joinIntoString ("; ") << "; " << before;
    EXPECT_EQ (cloudRows.size(), files + 1);
}
