#pragma once

#include "core/FeatureManager.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"

namespace vt::test
{
/** Keeps the process's feature manager alive for its own life and switches one of its flags through the
    manager's client, as the service would. */
class FeatureFlagSwitch
{
public:
    /** The feature, and the flag's key in the flag set. */
    FeatureFlagSwitch (Feature f, juce::String flagKey) : feature (f), key (std::move (flagKey)) { }

    /** Starts the manager's client (first call only) and waits until the flag reads the given state. */
    bool set (bool enabled)
    {
        auto* flags = new juce::DynamicObject();
        flags->setProperty (juce::Identifier (key), enabled ? "enabled" : "disabled");
        source->setFlags (juce::JSON::toString (juce::var (flags), true));

        if (!started)
        {
            auto* config = new juce::DynamicObject();
            config->setProperty ("mobileKey", "key-test");
            config->setProperty ("flagsPollIntervalMs", 20);
            config->setProperty ("flagSource", juce::var (source.get()));
            manager->init (juce::var (config), nullptr);
            started = true;
        }

        const auto wanted = enabled ? FeatureState::enabled : FeatureState::disabled;
        return waitUntil ([&] { return manager->getFeatureState (feature) == wanted; });
    }

private:
    juce::SharedResourcePointer<FeatureManager> manager;
    FakeFlagSource::Ptr source { new FakeFlagSource() };
    Feature feature;
    juce::String key;
    bool started = false;
};
} // namespace vt::test
