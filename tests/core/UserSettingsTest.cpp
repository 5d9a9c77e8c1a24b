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

    const juce::PropertiesFile reread (file, UserSettings::getOptions());
    EXPECT_EQ (reread.getValue (UserSettings::LAST_LOGGED_USER), "demo@velkora.example");
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Vantrelle").exists());
}

TEST_F (UserSettingsTest, ReadingOneValueTakesTheStoredOneElseTheDeploymentDefault)
{
    const auto builtin = UserSettings::readValue (UserSettings::UPDATE_HOST);
    EXPECT_EQ (builtin, "https://updates.velkora.example/");
    EXPECT_TRUE (UserSettings::readValue (UserSettings::ERROR_REPORTING_DSN).startsWith ("https://"));
    EXPECT_EQ (UserSettings::readValue ("NoSuchKey"), "");

    {
        juce::PropertiesFile settings (UserSettings::getSettingsFile(), UserSettings::getOptions());
        settings.setValue (UserSettings::UPDATE_HOST, "http://127.0.0.1:9/");
        settings.saveIfNeeded();
    }

    EXPECT_EQ (UserSettings::readValue (UserSettings::UPDATE_HOST), "http://127.0.0.1:9/");
    // Reading writes nothing back.
    EXPECT_FALSE (UserSettings::getSettingsFile().loadFileAsString().contains (UserSettings::ERROR_REPORTING_DSN));
}

TEST_F (UserSettingsTest, ASettingsFileThatCannotBeReadSafelyGivesWayToTheDefaults)
{
    const auto file = UserSettings::getSettingsFile();
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    const auto builtin = UserSettings::readValue (UserSettings::UPDATE_HOST);

    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        { "nested deeply", [&] { file.replaceWithText (juce::String::repeatedString ("<a>", 200000)); } },
        { "a named pipe", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "too large",
          [&]
          {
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
        file.deleteFile();
        aside.deleteFile();
        c.make();

        vt::test::CapturingLogger log;
        EXPECT_EQ (UserSettings::readValue (UserSettings::UPDATE_HOST), builtin);
        EXPECT_EQ (log.recordsContaining ("Settings:").size(), 1);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (aside.exists());

        // The application's settings then start empty and are saved afresh.
        c.make();
        auto settings = UserSettings::open();
        EXPECT_FALSE (settings->containsKey (UserSettings::UPDATE_HOST));
        settings->setValue (UserSettings::LAST_LOGGED_USER, "demo@velkora.example");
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
