// A process killed in the middle of a pack download leaves only complete files recorded as downloaded; run
// again, it fetches the rest.
#include "core/FoldersManager.h"
#include "database/DBConnector.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using vt::test::DevService;

namespace
{
constexpr int packSize = 40;

juce::var rule (const juce::String& path, const juce::String& kind, const juce::var& value, int times = 0)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    object->setProperty (juce::Identifier (kind), value);

    if (times > 0)
        object->setProperty ("times", times);

    return juce::var (object);
}

juce::StringArray helperArguments (const DevService& service, const juce::File& root, int packId)
{
    return { VT_PACK_DOWNLOAD_HELPER, service.environmentFile().getFullPathName(),
             DevService::demoEmail,   DevService::demoPassword,
             root.getFullPathName(),  juce::String (packId) };
}

/** The recorded downloads of the library (id -> hash as recorded), read as the application would at start. */
std::map<juce::int64, juce::var> recordedDownloads (const juce::File& root)
{
    FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
    std::map<juce::int64, juce::var> recorded;
    {
        DBWrapper db;
        juce::Array<juce::var> rows;
        db.getDownloadedSounds (rows);

        for (const auto& row : rows)
            recorded[(juce::int64)row["id"]] = row;
    }
    DBConnector::deleteInstance();
    FoldersManager::deleteInstance();
    return recorded;
}

int countFiles (const juce::File& root, const juce::String& pattern)
{
    int n = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, pattern, juce::File::findFiles))
        n += entry.getFile().existsAsFile() ? 1 : 0;

    return n;
}
} // namespace

TEST (PackDownloadCrash, AKilledDownloadLeavesOnlyCompleteFilesRecordedAndTheRestComesNextTime)
{
    DevService service;
    const auto created = juce::JSON::parse (
        service.send ("POST", "/_test/library/pack", "{\"sounds\": " + juce::String (packSize) + ", \"ms\": 400}").body);
    const int packId = created["pack"];
    ASSERT_GT (packId, 0);

    // The service's fingerprint of every sound of the pack.
    std::map<juce::int64, juce::String> serviceHashes;
    {
        const auto token = service.signIn();
        const auto answer
            = service.send ("POST", "api/v3/sounds/pack/content/" + juce::String (packId), "page=1&num_per_page=100&all=1",
                            { "Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded" });

        const auto parsed = juce::JSON::parse (answer.body);
        const auto* sounds = parsed["results"].getArray();
        ASSERT_NE (sounds, nullptr) << answer.status << " " << answer.body;

        for (const auto& sound : *sounds)
            serviceHashes[(juce::int64)sound["id"]] = sound["hash"].toString();
    }
    ASSERT_EQ ((int)serviceHashes.size(), packSize) << created.toString();

    // The files arrive slowly, a few at a time, so that the process dies with some in place and others on the way.
    service.injectFault (rule ("/files/content/*", "delay_ms", 400));

    // The helpers' output is kept: a sanitizer's report in a helper fails the test with it.
    constexpr int outputStreams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;
    const auto root = vt::test::makeTempFolder ("killed");
    juce::ChildProcess helper;
    ASSERT_TRUE (helper.start (helperArguments (service, root, packId), outputStreams));

    const bool midPack
        = vt::test::waitUntil ([&] { return countFiles (root, "*.wav") >= 8 && countFiles (root, "*.vtdown") >= 1; }, 60000);
    helper.kill(); // SIGKILL
    const auto killedOutput = helper.readAllProcessOutput();
    ASSERT_TRUE (helper.waitForProcessToFinish (10000)) << killedOutput;
    ASSERT_TRUE (midPack) << killedOutput;
    service.clearFaults();

    // What is recorded is complete: the file is there with the service's bytes. What is not complete is not
    // recorded.
    auto recorded = recordedDownloads (root);
    EXPECT_LT ((int)recorded.size(), packSize);
    EXPECT_GT ((int)recorded.size(), 0);

    FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    for (const auto& [id, row] : recorded)
    {
        ASSERT_EQ (serviceHashes.count (id), 1u) << id;
        const auto file = userFolder.getChildFile (row["relativePath"].toString());
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (LibraryFiles::sha256Of (file), serviceHashes[id]) << file.getFullPathName();
        EXPECT_EQ (row["localHash"].toString(), serviceHashes[id]);
    }

    FoldersManager::deleteInstance();

    // Run again: the rest arrives and everything is recorded, complete.
    juce::ChildProcess rerun;
    ASSERT_TRUE (rerun.start (helperArguments (service, root, packId), outputStreams));
    // Until the helper's end (it gives up on its own after a bounded wait).
    const auto output = rerun.readAllProcessOutput();
    ASSERT_TRUE (rerun.waitForProcessToFinish (120000)) << output;
    EXPECT_EQ (rerun.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("WARNING: ThreadSanitizer") || output.contains ("ERROR: AddressSanitizer")
                  || output.contains ("ERROR: LeakSanitizer"))
        << output;

    recorded = recordedDownloads (root);
    EXPECT_EQ ((int)recorded.size(), packSize);

    FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());

    for (const auto& [id, row] : recorded)
        EXPECT_EQ (LibraryFiles::sha256Of (userFolder.getChildFile (row["relativePath"].toString())), serviceHashes[id]) << id;

    FoldersManager::deleteInstance();
}
