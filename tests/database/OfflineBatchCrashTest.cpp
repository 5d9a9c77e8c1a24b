// A process killed in the middle of a batch of local-item writes leaves each batch whole or absent, and
// both database files intact.
#include "DatabaseTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vt::test::RawFile;

namespace
{
/** One line of the helper's output, without its end; empty at the end of the output. */
juce::String readLine (juce::ChildProcess& process)
{
    juce::String line;
    char character = 0;

    while (process.readProcessOutput (&character, 1) == 1 && character != '\n')
        line += character;

    return line;
}
} // namespace

TEST (OfflineBatchCrash, KilledWriterLeavesWholeBatchesAndIntactFiles)
{
    constexpr int perBatch = 50;
    const auto root = vt::test::makeTempFolder ("crash");

    for (int round = 0; round < 3; ++round)
    {
        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (juce::StringArray { VT_OFFLINE_BATCH_HELPER, root.getFullPathName(), juce::String (perBatch) },
                                   juce::ChildProcess::wantStdOut));

        // Wait for a few committed batches, then kill it at some point of a later one.
        int batches = 0;

        while (batches < 3 && readLine (helper).startsWith ("batch"))
            ++batches;

        juce::Thread::sleep (juce::Random::getSystemRandom().nextInt (20));
        helper.kill(); // SIGKILL
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));
        ASSERT_EQ (batches, 3);
    }

    juce::Array<juce::File> files;
    root.findChildFiles (files, juce::File::findFiles, true, "vantrelle.sqlite");
    ASSERT_EQ (files.size(), 1);
    const auto rawFile = files[0];
    const auto ormFile = rawFile.getSiblingFile ("orm.sqlite");

    RawFile raw (rawFile);
    EXPECT_EQ (raw.value ("PRAGMA integrity_check"), "ok");
    EXPECT_EQ (raw.value ("PRAGMA foreign_key_check"), "");

    const auto items = std::stoi (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE"));
    EXPECT_GT (items, 0);
    EXPECT_EQ (items % perBatch, 0) << items;
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM SOUNDS_OFFLINE_PARENTS"), std::to_string (items));
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM DOWNLOADED_SOUNDS"), std::to_string (items));

    // Every stored batch is complete: as many items per batch folder as a batch has.
    for (const auto& row : raw.rows ("SELECT COUNT(*) FROM SOUNDS_OFFLINE GROUP BY rtrim(path, 'item0123456789.wav')"))
        EXPECT_EQ (row, std::to_string (perBatch));

    RawFile orm (ormFile);
    EXPECT_EQ (orm.value ("PRAGMA integrity_check"), "ok");
    // The links are committed in their own transaction just before the raw batch: at most one batch ahead.
    const auto links = std::stoi (orm.value ("SELECT COUNT(*) FROM SoundFileMapping"));
    EXPECT_GE (links, items);
    EXPECT_LE (links, items + 3 * perBatch);
}
