// Moving the library as the application does: the new root is stored before anything of the old one goes, so
// that a move killed at random moments leaves the library complete at the root the settings name; a move whose
// new root cannot be stored leaves the library where it was; a partial copy left by a killed move does not
// block later moves to that place.
#include "app/VantrelleClientApplication.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace
{
constexpr int folders = 10, filesEach = 150;
constexpr int files = folders * filesEach + 1; // and the database

using Listing = std::map<juce::String, juce::String>;

/** Every file under the root (hidden ones too) with its content, by its path from the root; the marker of an
    unfinished move is not part of the library. */
Listing listing (const juce::File& root)
{
    Listing found;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        if (entry.getFile().getFileName() != FoldersManager::MOVE_MARKER_NAME)
            found[entry.getFile().getRelativePathFrom (root)] = entry.getFile().loadFileAsString();

    return found;
}

int countFiles (const juce::File& root)
{
    int n = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        n += entry.isHidden() ? 0 : 1; // the marker and the database are hidden

    return n;
}

Listing makeLibrary (const juce::File& root, int setsOf150 = folders)
{
    const auto user = root.getChildFile ("jo_doe_a_b");
    user.getChildFile (".misc").createDirectory();
    user.getChildFile (".misc/vantrelle.sqlite").replaceWithText ("the library's database");

    for (int f = 0; f < setsOf150; ++f)
    {
        const auto folder = user.getChildFile ("Factory/Set " + juce::String (f));
        folder.createDirectory();

        for (int n = 0; n < filesEach; ++n)
            folder.getChildFile ("Take " + juce::String (n) + ".wav")
                .replaceWithText ("take " + juce::String (f) + "." + juce::String (n));
    }

    return listing (root);
}

/** The folders beside the root whose names are those a move gives an old root on its way out: the root's name
    after a dot, "-removed-" or "-moving-", and the move's random part in hexadecimal. */
juce::StringArray leftoversBeside (const juce::File& root)
{
    const std::regex leftover ("\\." + root.getFileName().toStdString() + "-(removed|moving)-[0-9a-f]{1,16}");
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (root.getParentDirectory(), false, "*", juce::File::findDirectories))
        if (const auto name = entry.getFile().getFileName(); std::regex_match (name.toStdString(), leftover))
            names.add (name);

    return names;
}

juce::String storedRoot()
{
    return juce::PropertiesFile (UserSettings::getSettingsFile(), UserSettings::getOptions())
        .getValue (UserSettings::SOUND_LIB_ROOT_PATH);
}

void storeRoot (const juce::File& root)
{
    juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
    settings.setValue (UserSettings::SOUND_LIB_ROOT_PATH, root.getFullPathName());
    ASSERT_TRUE (settings.save());
}

class LibraryMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FoldersManager::getPropertiesFolder().createDirectory();
        UserSettings::getSettingsFile().deleteFile();
        base = vt::test::makeTempFolder ("move");
    }

    void TearDown() override
    {
        FoldersManager::deleteInstance();
        UserSettings::getSettingsFile().deleteRecursively();
        base.deleteRecursively();
    }

    juce::File base;
};
} // namespace

TEST_F (LibraryMoveTest, AMoveKilledAtRandomMomentsLeavesTheLibraryCompleteWhereTheSettingsPoint)
{
    const auto a = base.getChildFile ("A/Velkora");
    const auto b = base.getChildFile ("B/Velkora");
    const auto expected = makeLibrary (a);
    ASSERT_EQ ((int)expected.size(), files);
    storeRoot (a);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    int cutOff = 0;

    // Killed six times, while copying or while the old root goes; each time the library goes on from where the
    // settings say it is, towards the other place.
    for (int round = 0; round < 6; ++round)
    {
        const juce::File current (storedRoot());
        ASSERT_TRUE (current == a || current == b) << current.getFullPathName();
        const auto other = current == a ? b : a;
        const bool whileCopying = round % 2 == 0;
        const int copied = 1 + random.nextInt (files - 2);

        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (juce::StringArray { VT_LIBRARY_MOVE_HELPER, other.getFullPathName() }, 0));
        vt::test::waitUntil (
            [&]
            {
                if (!helper.isRunning())
                    return true;
                return whileCopying ? countFiles (other) >= copied : countFiles (current) < files - 1;
            },
            60000);
        cutOff += helper.isRunning() ? 1 : 0;
        helper.kill(); // SIGKILL
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));

        // The next start signs in at the stored root: the whole library is there.
        const juce::File root (storedRoot());
        FoldersManager::getInstance()->setUserFolders ("jo.doe@a.b", "DefaultEnvironment", root.getFullPathName());
        FoldersManager::deleteInstance();
        EXPECT_TRUE (root == a || root == b) << "round " << round << ": " << root.getFullPathName();
        EXPECT_TRUE (listing (root) == expected) << "round " << round << (whileCopying ? " (copying)" : " (old root going)") << ": "
                                                 << listing (root).size() << " files at " << root.getFullPathName();
    }

    EXPECT_GT (cutOff, 0) << "every move ended before its kill";

    // Run to its end, the move reaches the other place whatever the killed ones left there.
    const juce::File current (storedRoot());
    const auto other = current == a ? b : a;
    juce::ChildProcess helper;
    ASSERT_TRUE (helper.start (juce::StringArray { VT_LIBRARY_MOVE_HELPER, other.getFullPathName() },
                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = helper.readAllProcessOutput();
    ASSERT_TRUE (helper.waitForProcessToFinish (60000));
    EXPECT_EQ (helper.getExitCode(), 0u) << output;
    EXPECT_EQ (juce::File (storedRoot()), other);
    EXPECT_TRUE (listing (other) == expected);
    EXPECT_FALSE (other.getChildFile (FoldersManager::MOVE_MARKER_NAME).exists());
    EXPECT_FALSE (current.exists());
}

TEST_F (LibraryMoveTest, AMoveWhoseNewRootCannotBeStoredLeavesTheLibraryAndTheSettingAsTheyWere)
{
    const auto a = base.getChildFile ("A/Velkora");
    const auto b = base.getChildFile ("B/Velkora");
    const auto expected = makeLibrary (a);
    storeRoot (a);

    UserSettings::SettingsFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
    FoldersManager::getInstance()->setUserFolders ("jo.doe@a.b", "DefaultEnvironment",
                                                   settings.getValue (UserSettings::SOUND_LIB_ROOT_PATH));

    // The settings file can no longer be replaced (as on a full disk, the finished save cannot take its place).
    ASSERT_TRUE (UserSettings::getSettingsFile().deleteFile());
    ASSERT_TRUE (UserSettings::getSettingsFile().getChildFile ("blocked").create().wasOk());

    EXPECT_FALSE (VantrelleClientApplication::moveLibraryRoot (&settings, b.getParentDirectory()));

    EXPECT_EQ (settings.getValue (UserSettings::SOUND_LIB_ROOT_PATH), a.getFullPathName());
    EXPECT_EQ (FoldersManager::getFolder (FoldersManager::FolderType::ROOT, false), a);
    EXPECT_TRUE (listing (a) == expected);
    EXPECT_EQ (countFiles (b), 0);
    EXPECT_FALSE (b.getChildFile (FoldersManager::MOVE_MARKER_NAME).exists());

    // Once the settings can be saved, the same move goes through.
    ASSERT_TRUE (UserSettings::getSettingsFile().deleteRecursively());
    EXPECT_TRUE (VantrelleClientApplication::moveLibraryRoot (&settings, b.getParentDirectory()));
    EXPECT_EQ (storedRoot(), b.getFullPathName());
    EXPECT_TRUE (listing (b) == expected);
    EXPECT_FALSE (a.exists());
}

TEST_F (LibraryMoveTest, AMoveKilledWhileTheOldRootGoesLeavesNothingOfItAfterTheNextStart)
{
    const auto a = base.getChildFile ("A/Velkora");
    const auto b = base.getChildFile ("B/Velkora");
    const auto expected = makeLibrary (a, 20); // 3,000 files: their removal takes a while
    storeRoot (a);

    // Beside the roots, folders that are not an old root of ours: they stay, whatever the moves do.
    const juce::File others[] = { base.getChildFile ("A/.Velkora-removed-keep"), base.getChildFile ("A/.Velkora-removed-"),
                                  base.getChildFile ("B/.Velkora-moving-12ab34ef56ab78cd90"),
                                  base.getChildFile ("B/.Other-removed-12ab"), base.getChildFile ("A/Velkora-removed-12ab") };
    for (const auto& other : others)
        ASSERT_TRUE (other.getChildFile ("mine.txt").create().wasOk());

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    int cutOff = 0;

    // Killed once the old root has stepped aside (or somewhat later, while its files go), a few times over.
    for (int round = 0; round < 12 && cutOff < 3; ++round)
    {
        const juce::File current (storedRoot());
        ASSERT_TRUE (current == a || current == b) << current.getFullPathName();
        const auto other = current == a ? b : a;
        const int delayMs = random.nextInt (4);

        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (juce::StringArray { VT_LIBRARY_MOVE_HELPER, other.getFullPathName() }, 0));
        vt::test::waitUntil ([&] { return !helper.isRunning() || !leftoversBeside (current).isEmpty(); }, 60000);
        juce::Thread::sleep (delayMs);
        helper.kill(); // SIGKILL
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));
        const auto left = leftoversBeside (current);
        cutOff += left.isEmpty() ? 0 : 1;

        // The next start: the library is whole where the settings point, and nothing of the old root is left.
        const juce::File root (storedRoot());
        FoldersManager::getInstance()->setUserFolders ("jo.doe@a.b", "DefaultEnvironment", root.getFullPathName());
        FoldersManager::deleteInstance();
        EXPECT_TRUE (listing (root) == expected) << "round " << round << ": " << listing (root).size() << " files";
        EXPECT_EQ (leftoversBeside (a), juce::StringArray()) << "round " << round << ", left before: " << left.joinIntoString (", ");
        EXPECT_EQ (leftoversBeside (b), juce::StringArray()) << "round " << round << ", left before: " << left.joinIntoString (", ");
        EXPECT_FALSE (root.getChildFile (FoldersManager::REMOVAL_NOTE_NAME).exists()) << "round " << round;
    }

    EXPECT_GT (cutOff, 0) << "every move ended before its kill";

    for (const auto& other : others)
        EXPECT_TRUE (other.getChildFile ("mine.txt").existsAsFile()) << other.getFullPathName();
}
