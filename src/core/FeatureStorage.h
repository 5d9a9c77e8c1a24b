#pragma once

#include <juce_core/juce_core.h>

/** Where the feature manager keeps its flag cache between runs (the user's local database). */
class FeatureStorage
{
public:
    virtual ~FeatureStorage() = default;

    /** Replaces the stored cache object; a failure is logged by the storage and not reported. */
    virtual void setFeatureFlagData (const juce::var& data) = 0;

    /** The stored cache object; void when nothing usable is stored. */
    virtual juce::var getFeatureFlagData() const = 0;
};
