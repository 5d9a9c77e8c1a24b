/*
 * Parses the embedded flag JSON afresh on each call, then sets two run-time values on it,
 * replacing any embedded ones of the same name.
 */
#include "server/FeatureConfiguration.h"

#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "server/VTAPI.h"

#include <BinaryData.h>

namespace FeatureConfiguration
{
juce::var build()
{
    auto config = VTJson::parse (juce::String::fromUTF8 (BinaryData::FeatureFlags_json, BinaryData::FeatureFlags_jsonSize));

    // Anything but a JSON object gives way to an empty one, so getDynamicObject() below is never
    // null.
    if (config.getDynamicObject() == nullptr)
        config = juce::var (new juce::DynamicObject());

    auto* api = VTAPI::getInstance();
    const auto* settings = api->m_userSettings;
    // containsKey alone decides: an empty stored value would not fall back to readValue.
    const auto mobileKey = settings != nullptr && settings->containsKey (UserSettings::FEATURE_FLAGS_MOBILE_KEY)
        ? settings->getValue (UserSettings::FEATURE_FLAGS_MOBILE_KEY)
        : UserSettings::readValue (UserSettings::FEATURE_FLAGS_MOBILE_KEY);

    config.getDynamicObject()->setProperty ("mobileKey", mobileKey);
    config.getDynamicObject()->setProperty ("flagsURL", api->getFlagsURL());
    return config;
}
} // namespace FeatureConfiguration
