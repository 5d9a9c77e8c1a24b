#pragma once

// Feature flags set to any state (enabled, blocked, disabled) through the feature manager's own client, as the
// flag service would, for views that show, grey out or hide their controls by flag.
#include "core/FeatureManager.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"

#include <map>

namespace vt::test
{
class FlagStates
{
public:
    /** Sets every given flag (the others read disabled) and waits until the manager reports them. */
    bool set (const std::map<Feature, FeatureState>& states)
    {
        auto* flags = new juce::DynamicObject();
        for (const auto& [feature, state] : states)
            flags->setProperty (juce::Identifier (keyForFeature (feature)), textForState (state));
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

        return waitUntil (
            [&]
            {
                for (const auto& [feature, state] : states)
                    if (manager->getFeatureState (feature) != state)
                        return false;
                return true;
            });
    }

private:
    static juce::String textForState (FeatureState state)
    {
        switch (state)
        {
        case FeatureState::enabled:
            return "enabled";
        case FeatureState::blocked:
            return "blocked";
        case FeatureState::disabled:
            break;
        }
        return "disabled";
    }

    juce::SharedResourcePointer<FeatureManager> manager;
    FakeFlagSource::Ptr source { new FakeFlagSource() };
    bool started = false;
};
} // namespace vt::test
