#pragma once

#include "core/FeatureManager.h"

#include <juce_events/juce_events.h>

#include <memory>

/** The base of every object whose parts depend on feature flags: after any flag change it gets one call of
    updateFeaturesState() on the message thread, however many changes arrived before the message thread got
    to it. Create and destroy flaggable objects on the message thread. */
class FeatureFlaggable : public FeatureManagerListener
{
public:
    /** Registers (through its updater) with the shared feature manager, creating it if this is the first holder. */
    FeatureFlaggable();

    /** Unregisters, releases the manager (deleting it if this was the last holder) and cancels a pending update. */
    ~FeatureFlaggable() override;

    /** Triggers the update. */
    void sourceStateChanged() final;

    /** Triggers the update; which flag changed is not looked at. */
    void featureStateChanged (Feature feature) final;

    /** Re-reads the flags this object depends on and shows, hides, enables or disables its parts (message thread). */
    virtual void updateFeaturesState() { }

    /** The state that applies to the feature now, as the shared feature manager answers it (disabled
        before the manager is initialised). Takes no lock. */
    FeatureState getFeatureState (Feature feature) const { return m_featureManager->getFeatureState (feature); }

    /** The asynchronous updater that calls its owner's updateFeaturesState(). It is also what the manager
        calls: it is complete before it is registered and stays complete until after it is removed, whereas the
        flaggable object itself is still being built (or already being taken apart) while registered, and a call
        through it from the flag client's thread would race with its construction or destruction. */
    class LocalAsyncUpdater final : public juce::AsyncUpdater, public FeatureManagerListener
    {
    public:
        explicit LocalAsyncUpdater (FeatureFlaggable& owner);
        ~LocalAsyncUpdater() override;

        void handleAsyncUpdate() override;
        void sourceStateChanged() override;
        void featureStateChanged (Feature feature) override;

    private:
        FeatureFlaggable& m_owner;
    };

protected:
    std::unique_ptr<LocalAsyncUpdater> m_updater;
    juce::SharedResourcePointer<FeatureManager> m_featureManager;

private:
    JUCE_DECLARE_NON_COPYABLE (FeatureFlaggable)
};
