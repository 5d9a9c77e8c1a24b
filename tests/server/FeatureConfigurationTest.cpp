// The configuration the feature manager starts with at sign-in: the embedded flag states, the mobile key
// from the settings and the flag source of the current API environment.
#include "ServerTestSupport.h"

#include "core/UserSettings.h"
#include "server/FeatureConfiguration.h"
#include "server/VTAPI.h"

#include <gtest/gtest.h>

using vt::test::DevService;

namespace
{
juce::var embeddedFlagConfiguration()
{
    return juce::JSON::parse (juce::String::fromUTF8 (BinaryData::FeatureFlags_json, BinaryData::FeatureFlags_jsonSize));
}
} // namespace

class FeatureConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VTAPI::deleteInstance();
        settings = std::make_unique<juce::PropertiesFile> (vt::test::makeTempFolder ("settings").getChildFile ("test.settings"),
                                                           UserSettings::getOptions());
    }

    void TearDown() override
    {
        vt::test::resetRequestLayer();
        vt::test::environmentsFolder().deleteRecursively();
    }

    DevService service;
    std::unique_ptr<juce::PropertiesFile> settings;
};

TEST_F (FeatureConfigurationTest, HoldsTheEmbeddedStatesTheKeyOfTheSettingsAndTheEnvironmentsFlagSource)
{
    service.installEnvironment (*settings);
    settings->setValue (UserSettings::FEATURE_FLAGS_MOBILE_KEY, "key-from-the-settings");
    VTAPI::getInstance()->setUserSettings (settings.get());

    const auto config = FeatureConfiguration::build();
    EXPECT_EQ (config["mobileKey"].toString(), "key-from-the-settings");
    EXPECT_EQ (config["flagsURL"].toString(), service.baseUrl() + "flags");

    const auto embedded = embeddedFlagConfiguration();
    for (const auto* key : { "defaultFlags", "overrideFlags" })
        EXPECT_EQ (juce::JSON::toString (config[key], true), juce::JSON::toString (embedded[key], true)) << key;
}

TEST_F (FeatureConfigurationTest, WithoutAttachedSettingsTheDeploymentKeyAndTheDefaultEnvironment)
{
    const auto config = FeatureConfiguration::build();
    EXPECT_EQ (config["mobileKey"].toString(), UserSettings::readValue (UserSettings::FEATURE_FLAGS_MOBILE_KEY));
    EXPECT_TRUE (config["mobileKey"].toString().startsWith ("key-"));
    EXPECT_EQ (config["flagsURL"].toString(), VTAPI::getInstance()->getFlagsURL());
}

TEST_F (FeatureConfigurationTest, StartsTheFeatureManagerAgainstTheEnvironmentsFlagSource)
{
    // A fresh installation: the seeded deployment key is the one the flag source expects.
    service.installEnvironment (*settings);
    UserSettings::seedDeploymentDefaults (*settings);
    VTAPI::getInstance()->setUserSettings (settings.get());
    ASSERT_EQ (
        service.send ("PUT", "_test/flags", R"({"flags": {"harbex-sharing": "blocked"}})", { "Content-Type: application/json" })
            .status,
        200);

    juce::SharedResourcePointer<FeatureManager> manager;
    manager->init (FeatureConfiguration::build(), std::make_shared<vt::test::MemoryFeatureStorage>());

    EXPECT_TRUE (vt::test::waitUntil ([&] { return manager->getFeatureState (Feature::sharing) == FeatureState::blocked; }));
}
