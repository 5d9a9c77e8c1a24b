// A downloader killed in the middle of a batch leaves only complete files under their real names: each
// transfer goes to "<target>.vtdown" and is renamed into place when it has succeeded.
#include "GeneratedContent.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vt::test::DevService;
using vt::test::generatedContent;
using vt::test::waitUntil;

namespace
{
constexpr int fileCount = 24;
constexpr int fileSize = 512 * 1024;

/** The helper's command line: file i is /files/gen/<fileSize>/file<i>, at a signed address, throttled to
    rate × (1 + i % 4) bytes/s (rate 0: not throttled), stored as <folder>/file<i>.bin. */
juce::StringArray startHelper (const juce::File& folder, const DevService& service, int rate)
{
    juce::StringArray lines;

    for (int i = 0; i < fileCount; ++i)
    {
        const auto name = "file" + juce::String (i);
        lines.add (name + " " + service.signedUrl ("files/gen/" + juce::String (fileSize) + "/" + name)
                   + "&rate=" + juce::String (rate * (1 + i % 4)));
    }

    const auto list = vt::test::makeTempFolder ("list").getChildFile ("urls.txt");
    list.replaceWithText (lines.joinIntoString ("\n"));
    return { VT_DOWNLOAD_BATCH_HELPER, folder.getFullPathName(), list.getFullPathName() };
}

int countFiles (const juce::File& folder, const juce::String& pattern)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, pattern);
}

/** Every target present has the full size and the served bytes. */
void expectCompleteTargets (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.bin"))
    {
        const auto file = entry.getFile();
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        EXPECT_EQ (data.getSize(), (size_t)fileSize) << file.getFileName();
        EXPECT_TRUE (std::string (static_cast<const char*> (data.getData()), data.getSize())
                     == generatedContent (file.getFileNameWithoutExtension(), fileSize))
            << file.getFileName();
    }
}
} // namespace

TEST (DownloadCrash, KilledMidBatchLeavesOnlyCompleteTargets)
{
    DevService service;
    const auto folder = vt::test::makeTempFolder ("batch");

    // Throttled to 128 to 512 KiB/s, the transfers end at different times: kill once some are in place
    // and others are half-way.
    juce::ChildProcess helper;
    ASSERT_TRUE (helper.start (startHelper (folder, service, 128 * 1024), 0));

    const bool midBatch
        = waitUntil ([&] { return countFiles (folder, "*.bin") >= 3 && countFiles (folder, "*.vtdown") >= 3; }, 30000);
    helper.kill(); // SIGKILL
    ASSERT_TRUE (helper.waitForProcessToFinish (10000));
    ASSERT_TRUE (midBatch);

    const int complete = countFiles (folder, "*.bin");
    EXPECT_LT (complete, fileCount);
    expectCompleteTargets (folder);

    int partial = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vtdown"))
    {
        EXPECT_TRUE (entry.getFile().getFileName().endsWith (".bin.vtdown"));
        partial += entry.getFile().getSize() < fileSize ? 1 : 0;
    }
    EXPECT_GT (partial, 0);

    // A second run keeps the finished targets, fetches the rest over the leftovers, and takes none of them
    // for a finished file.
    juce::ChildProcess rerun;
    ASSERT_TRUE (rerun.start (startHelper (folder, service, 0), 0));
    ASSERT_TRUE (rerun.waitForProcessToFinish (60000));
    EXPECT_EQ (rerun.getExitCode(), 0u);

    EXPECT_EQ (countFiles (folder, "*.bin"), fileCount);
    EXPECT_EQ (countFiles (folder, "*.vtdown"), 0);
    expectCompleteTargets (folder);
}
