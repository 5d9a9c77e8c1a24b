/*
 * Feeds the flag client's answers and events to the feature manager: createUser describes the
 * user, getFeatureState asks for a flag's state, and the two static callbacks turn the client's
 * signals into FeatureManager notifications.
 */
#include "core/LDClientHolder.h"

#include "core/FeatureManager.h"

LDClientHolder::LDClientHolder (const juce::String& userKey, juce::DynamicObject::Ptr attributes)
    : m_userKey (userKey), m_attributes (std::move (attributes))
{
}

LDClientHolder::~LDClientHolder()
{
    if (m_client == nullptr)
        return;

    // Status callback and flag listeners are detached before close, so the client holds no
    // callback of this class when it shuts down.
    m_client->setStatusCallback (nullptr);

    for (const auto& [key, feature] : LD_FLAGS)
        m_client->unregisterFlagListener (key, &LDClientHolder::clientFeatureFlagListener);

    m_client->close();
}

FlagClient::User LDClientHolder::createUser() const
{
    FlagClient::User user (m_userKey);
    user.setCustomAttributesJSON (juce::JSON::toString (juce::var (m_attributes.get()), true));
    return user;
}

FeatureState LDClientHolder::getFeatureState (Feature feature, FeatureState fallback) const
{
    if (m_client == nullptr)
        return fallback;

    // The fallback goes in as text and the answer comes back in this buffer, so both directions
    // pass through textForState and stateForText.
    char value[256];
    m_client->stringVariation (keyForFeature (feature).toRawUTF8(), textForState (fallback).toRawUTF8(), value, sizeof (value));
    return stateForText (juce::String::fromUTF8 (value));
}

void LDClientHolder::clientStatusCallback (int status)
{
    if (status != FlagClient::ready)
        return;

    FeatureManager::notifyListeners (&FeatureManagerListener::sourceStateChanged);
}

void LDClientHolder::clientFeatureFlagListener (const char* key, int)
{
    const auto feature = featureForKey (juce::String::fromUTF8 (key != nullptr ? key : ""));
    FeatureManager::notifyListeners (&FeatureManagerListener::featureStateChanged, feature);
}
