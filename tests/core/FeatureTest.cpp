/*
 * Pins down the two text mappings that the flags rest on, key to feature number and text to state,
 * together with the contents of the embedded flag configuration. Unknown input never fails in
 * either mapping: a strange key gives Feature::unknown and a strange text gives disabled.
 */
#include "core/Feature.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

TEST (Feature, KeysMapToTheirNumbers)
{
    // With 47 flags numbered from 0, the number 47 is the first free one and stands for unknown.
    ASSERT_EQ (LD_FLAGS.size(), 47u);

    const std::pair<const char*, int> cases[] = {
        { "harbex-cloud_storage", 0 },
        { "harbex-backend_switcher", 11 },
        { "harbex-notifications_panel", 18 },
        { "zorbel-edit_screen", 19 },
        { "zorbel-import_dnd", 29 },
        { "zorbel-global_transpose", 46 },
        { "harbex-unheard_of", 47 },
        { "", 47 },
        { "HARBEX-SHARING", 47 },
    };

    for (const auto& [key, value] : cases)
        EXPECT_EQ (static_cast<int> (featureForKey (key)), value) << key;

    // Every number from 0 to 46 has exactly one key, and the key leads back to it.
    for (int value = 0; value < 47; ++value)
    {
        // The round trip also proves the keys distinct: if two numbers shared a key, one of them
        // would come back as the other.
        const auto key = keyForFeature (static_cast<Feature> (value));
        EXPECT_TRUE (key.startsWith ("harbex-") || key.startsWith ("zorbel-")) << value;
        EXPECT_EQ (static_cast<int> (featureForKey (key)), value);
    }

    EXPECT_EQ (keyForFeature (Feature::unknown), "");
}

TEST (Feature, StateTexts)
{
    // The match is exact, with no trimming and no change of case, so " enabled" and "BLOCKED" both
    // end as disabled.
    const std::pair<const char*, FeatureState> cases[] = {
        { "enabled", FeatureState::enabled }, { "blocked", FeatureState::blocked },   { "disabled", FeatureState::disabled },
        { "", FeatureState::disabled },       { "Enabled", FeatureState::disabled },  { "BLOCKED", FeatureState::disabled },
        { "on", FeatureState::disabled },     { " enabled", FeatureState::disabled },
    };

    for (const auto& [text, state] : cases)
        EXPECT_EQ (stateForText (text), state) << text;

    // The numbers are fixed here too, so reordering the enum makes this test fail.
    EXPECT_EQ (static_cast<int> (FeatureState::enabled), 0);
    EXPECT_EQ (static_cast<int> (FeatureState::blocked), 1);
    EXPECT_EQ (static_cast<int> (FeatureState::disabled), 2);
    EXPECT_EQ (textForState (FeatureState::blocked), "blocked");
}

TEST (Feature, EmbeddedConfigurationHoldsNoKey)
{
    const auto config
        = juce::JSON::parse (juce::String::fromUTF8 (BinaryData::FeatureFlags_json, BinaryData::FeatureFlags_jsonSize));

    // These null checks must come first, because the lines after them dereference the same
    // pointers.
    ASSERT_NE (config["defaultFlags"].getDynamicObject(), nullptr);
    ASSERT_NE (config["overrideFlags"].getDynamicObject(), nullptr);
    EXPECT_TRUE (config["defaultFlags"].getDynamicObject()->getProperties().isEmpty());
    EXPECT_TRUE (config["overrideFlags"].getDynamicObject()->getProperties().isEmpty());
    EXPECT_FALSE (config.hasProperty ("mobileKey"));
}
