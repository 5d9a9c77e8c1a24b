#include "core/UserSettings.h"
#include "core/FoldersManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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
