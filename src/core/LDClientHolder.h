#pragma once

#include "core/Feature.h"
#include "core/FlagClient.h"

#include <memory>

/** The feature manager's hold on the flag client: the client, the user key and the user's custom attributes. */
class LDClientHolder
{
public:
    /** A holder without a client, for the user with that key (the e-mail) and attributes. */
    LDClientHolder (const juce::String& userKey, juce::DynamicObject::Ptr attributes);

    /** Clears the status callback, unregisters the flag listener of every key and closes the client. */
    ~LDClientHolder();

    /** A new client user for the current key (anonymous when empty) with the attributes as custom attributes. */
    FlagClient::User createUser() const;

    /** The state the client gives the flag; the fallback when there is no client or the flag has no usable value. */
    FeatureState getFeatureState (Feature feature, FeatureState fallback) const;

    /** Handed to the client: status 1 (ready) tells the feature manager's listeners; other statuses are ignored. */
    static void clientStatusCallback (int status);

    /** Handed to the client for every key: tells the feature manager's listeners that the flag changed. */
    static void clientFeatureFlagListener (const char* key, int status);

private:
    friend class FeatureManager;

    std::unique_ptr<FlagClient> m_client;
    juce::String m_userKey;
    juce::DynamicObject::Ptr m_attributes;

    JUCE_DECLARE_NON_COPYABLE (LDClientHolder)
};
