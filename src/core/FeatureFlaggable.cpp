#include "core/FeatureFlaggable.h"

FeatureFlaggable::LocalAsyncUpdater::LocalAsyncUpdater (FeatureFlaggable& owner) : m_owner (owner)
{
}

FeatureFlaggable::LocalAsyncUpdater::~LocalAsyncUpdater()
{
    cancelPendingUpdate();
}

void FeatureFlaggable::LocalAsyncUpdater::handleAsyncUpdate()
{
    m_owner.updateFeaturesState();
}

//==============================================================================
FeatureFlaggable::FeatureFlaggable() : m_updater (std::make_unique<LocalAsyncUpdater> (*this))
{
    m_featureManager->addListener (this);
}

FeatureFlaggable::~FeatureFlaggable()
{
    // Once removeListener returns no callback reaches this object, so the updater can go safely after it.
    m_featureManager->removeListener (this);
}

void FeatureFlaggable::sourceStateChanged()
{
    m_updater->triggerAsyncUpdate();
}

void FeatureFlaggable::featureStateChanged (Feature)
{
    m_updater->triggerAsyncUpdate();
}
