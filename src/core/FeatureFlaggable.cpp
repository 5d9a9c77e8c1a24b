/*
 * Turns flag notifications from any thread into a later updateFeaturesState() call on the message
 * thread, with the updater as go-between.
 */
#include "core/FeatureFlaggable.h"

FeatureFlaggable::LocalAsyncUpdater::LocalAsyncUpdater (FeatureFlaggable& owner) : m_owner (owner)
{
}

FeatureFlaggable::LocalAsyncUpdater::~LocalAsyncUpdater()
{
    // A message still queued would otherwise call into an owner that is gone.
    cancelPendingUpdate();
}

void FeatureFlaggable::LocalAsyncUpdater::handleAsyncUpdate()
{
    m_owner.updateFeaturesState();
}

void FeatureFlaggable::LocalAsyncUpdater::sourceStateChanged()
{
    triggerAsyncUpdate();
}

void FeatureFlaggable::LocalAsyncUpdater::featureStateChanged (Feature)
{
    triggerAsyncUpdate();
}

//==============================================================================
FeatureFlaggable::FeatureFlaggable() : m_updater (std::make_unique<LocalAsyncUpdater> (*this))
{
    // Registering alone requests no update, so a derived class reads its flags itself for its
    // first state.
    m_featureManager->addListener (m_updater.get());
}

FeatureFlaggable::~FeatureFlaggable()
{
    // Once removeListener returns no callback reaches the updater, so it can go safely after it.
    m_featureManager->removeListener (m_updater.get());
}

void FeatureFlaggable::sourceStateChanged()
{
    m_updater->sourceStateChanged();
}

void FeatureFlaggable::featureStateChanged (Feature feature)
{
    m_updater->featureStateChanged (feature);
}
