#pragma once

#include <juce_core/juce_core.h>

/** What the feature manager is started with at sign-in. */
namespace FeatureConfiguration
{
/** The complete configuration for FeatureManager::init: the embedded flag configuration (its default and
    override states), the mobile key from the settings attached to the REST client (the deployment default
    when none are attached or they lack the key), and the flag source's address from the current API
    environment. */
juce::var build();
} // namespace FeatureConfiguration
