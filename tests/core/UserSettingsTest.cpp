/*
 * Checks where the settings live, how a single value is read, when a change reaches the disk, and
 * what becomes of leftover or unreadable files. The fixture makes the properties folder and
 * deletes the settings file after each test; tests that create other files there remove those
 * themselves. Delayed saving needs a running message loop, so the tests that wait for it drive the
 * loop rather than sleep.
 */
#include "core/UserSettings.h"
#include "core/FoldersManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct UserSettingsTest : ::testing::Test
{
    void SetUp() override { FoldersManager::getPropertiesFolder().createDirectory(); }
    void TearDown() override { UserSettings::getSettingsFile().deleteFile(); }
};
} // namespace

TEST_F (UserSettingsTest, EveryWayOfOpeningTheSettingsReachesTheOneFileInThePropertiesFolder)
{
    const auto file = UserSettings::getSettingsFile();
    EXPECT_EQ (file, FoldersManager::getPropertiesFolder().getChildFile ("Velkora Harbex.settings"));
    EXPECT_EQ (UserSettings::getOptions().getDefaultFile(), file);

    juce::ApplicationProperties properties;
    properties.setStorageParameters (UserSettings::getOptions());
    ASSERT_NE (properties.getUserSettings(), nullptr);
    EXPECT_EQ (properties.getUserSettings()->getFile(), file);

    properties.getUserSettings()->setValue (UserSettings::LAST_LOGGED_USER, "demo@velkora.example");
    properties.saveIfNeeded();

    // A second object loads the file from disk, so the value found here must have been written and
    // not just held in memory.
    const juce::PropertiesFile reread (file, UserSettings::getOptions());
    EXPECT_EQ (reread.getValue (UserSettings::LAST_LOGGED_USER), "demo@velkora.example");
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Vantrelle").exists());
}

TEST_F (UserSettingsTest, ReadingOneValueTakesTheStoredOneElseTheDeploymentDefault)
{
    // Read while no settings file exists, so this can only be the built-in default.
    const auto builtin = UserSettings::readValue (UserSettings::UPDATE_HOST);
    EXPECT_EQ (builtin, "https://updates.velkora.example/");
    EXPECT_TRUE (UserSettings::readValue (UserSettings::ERROR_REPORTING_DSN).startsWith ("https://"));
    EXPECT_EQ (UserSettings::readValue ("NoSuchKey"), "");

    {
        // The block ends the object's life before the value is read again through UserSettings.
        juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
        settings.setValue (UserSettings::UPDATE_HOST, "http://127.0.0.1:9/");
        settings.saveIfNeeded();
    }

    EXPECT_EQ (UserSettings::readValue (UserSettings::UPDATE_HOST), "http://127.0.0.1:9/");
    // Reading writes nothing back.
    EXPECT_FALSE (UserSettings::getSettingsFile().loadFileAsString().contains (UserSettings::ERROR_REPORTING_DSN));
}

TEST_F (UserSettingsTest, AChangeIsSavedThreeSecondsLaterAndWhenTheFileGoes)
{
    const auto file = UserSettings::getSettingsFile();
    // Opens the file anew on each call, so it sees what is on disk and never the pending change in
    // the settings object.
    const auto stored = [&] { return juce::PropertiesFile (file, UserSettings::getOptions()).getValue (UserSettings::IPC_HOST); };

    {
        UserSettings::SettingsFile settings (file, UserSettings::getOptions());
        // Taken before the change, so the time measured later cannot come out shorter than the
        // real delay.
        const auto changed = juce::Time::getMillisecondCounter();
        settings.setValue (UserSettings::IPC_HOST, "127.0.0.2");
        EXPECT_EQ (stored(), "");

        // Not before the delay (with a margin for a slow machine), then soon after it.
        vt::test::runMessageLoopFor (2500);
        // On a stalled machine the save may already be due by now, so the check is made only while
        // less than 2900 ms have passed.
        if (juce::Time::getMillisecondCounter() - changed < 2900)
        {
            EXPECT_EQ (stored(), "");
        }
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return stored() == "127.0.0.2"; }, 5000));
        // Unsigned subtraction stays right even if the millisecond counter wraps between the two
        // readings.
        EXPECT_GE (juce::Time::getMillisecondCounter() - changed, (juce::uint32)UserSettings::saveDelayMs);

        // A change that the delay never reaches is saved when the file goes.
        settings.setValue (UserSettings::IPC_HOST, "127.0.0.3");
    }

    // The object was destroyed right after its second change, well within the delay, so only its
    // destruction can have saved this value.
    EXPECT_EQ (stored(), "127.0.0.3");
}

TEST_F (UserSettingsTest, AFailedSaveIsLoggedAtError)
{
    // A folder where the file should be: the finished save cannot replace it.
    const auto file = FoldersManager::getPropertiesFolder().getChildFile ("blocked.settings");
    // create() makes the missing parent, so "blocked.settings" becomes a folder, and one with
    // content, which a finished file cannot be moved over.
    ASSERT_TRUE (file.getChildFile ("inside").create().wasOk());

    vt::test::ScopedLogLevel level (LogLevel::Error);
    vt::test::CapturingLogger log;
    {
        UserSettings::SettingsFile settings (file, UserSettings::getOptions());
        settings.setValue (UserSettings::IPC_HOST, "127.0.0.2");
        // The limit of 8000 ms leaves room for the save delay before the failure can be logged.
        EXPECT_TRUE (
            vt::test::runMessageLoopUntil ([&] { return log.recordsContaining ("could not be saved").size() > 0; }, 8000));
    }

    EXPECT_TRUE (log.allText().contains (file.getFullPathName()));
    file.deleteRecursively();
}

TEST_F (UserSettingsTest, TemporaryFilesOfAnInterruptedSaveAreRemovedAndNothingElse)
{
    const auto folder = FoldersManager::getPropertiesFolder();
    // Leftovers carry the settings file's name, "_temp", hex digits and the same extension. Each
    // kept name breaks that pattern somewhere: no "_temp" part, another base name or another
    // extension.
    const juce::StringArray left { "Velkora Harbex_temp1a2b3c4d.settings", "Velkora Harbex_tempffffffff.settings" };
    const juce::StringArray kept { "Velkora Harbex.settings", "harbex_log.txt", "Other_temp12.settings",
                                   "Velkora Harbex_temp1.txt" };

    for (const auto& name : left)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<?xml"));
    for (const auto& name : kept)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("kept"));

    EXPECT_EQ (UserSettings::removeStaleTemporaryFiles(), 2);

    for (const auto& name : left)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto& name : kept)
    {
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
        // The settings file itself is left for the fixture to delete.
        if (name != "Velkora Harbex.settings")
            folder.getChildFile (name).deleteFile();
    }
}

TEST_F (UserSettingsTest, ASettingsFileThatCannotBeReadSafelyGivesWayToTheDefaults)
{
    const auto file = UserSettings::getSettingsFile();
    // The unreadable file is expected to be moved to this name beside the original.
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    const auto builtin = UserSettings::readValue (UserSettings::UPDATE_HOST);

    // make runs twice per row, once before a single value is read and once before the settings are
    // opened, so it must find the path free each time.
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    // The rows differ in what goes wrong. Opening a named pipe for reading would block until a
    // writer came, so that row also shows that the file's kind is looked at before its content.
    const Case cases[] = {
        { "nested deeply", [&] { file.replaceWithText (juce::String::repeatedString ("<a>", 200000)); } },
        { "a named pipe", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "too large",
          [&]
          {
              // truncate extends the file to one byte past the limit without that much data being
              // written.
              file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES/>");
              ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t)UserSettings::maxSettingsBytes + 1), 0);
          } },
        { "entity-heavy",
          [&] {
              file.replaceWithText ("<PROPERTIES><VALUE name=\"" + juce::String::repeatedString ("&amp;", 200000)
                                    + "\"/></PROPERTIES>");
          } },
        { "no XML", [&] { file.replaceWithText ("<PROPERTIES><VALUE"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both files are cleared first: mkfifo fails on an existing path, and a copy left by the
        // previous row would satisfy the check on the moved file.
        file.deleteFile();
        aside.deleteFile();
        c.make();

        vt::test::CapturingLogger log;
        EXPECT_EQ (UserSettings::readValue (UserSettings::UPDATE_HOST), builtin);
        // Exactly one record: setting a file aside is reported, and reported once.
        EXPECT_EQ (log.recordsContaining ("Settings:").size(), 1);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (aside.exists());

        // The application's settings then start empty and are saved afresh.
        c.make();
        // The moved copy from the first round is still there, so setting a file aside must also
        // work when that name is taken.
        auto settings = UserSettings::open();
        EXPECT_FALSE (settings->containsKey (UserSettings::UPDATE_HOST));
        settings->setValue (UserSettings::LAST_LOGGED_USER, "demo@velkora.example");
        // Saving directly avoids waiting for the delay, and success shows that nothing blocks the
        // path any more.
        EXPECT_TRUE (settings->saveIfNeeded());
        EXPECT_EQ (UserSettings::readValue (UserSettings::LAST_LOGGED_USER), "demo@velkora.example");
    }

    file.deleteFile();
    aside.deleteFile();

    // A sound file is read as it stands, and an empty one is no reason to move it.
    file.replaceWithText ("");
    EXPECT_TRUE (UserSettings::checkSettingsFile());
    EXPECT_TRUE (file.existsAsFile());
}
