/*
 * Combines the flag client's answers with configured overrides and defaults, and keeps the user,
 * the beta switch and the last flag set in one cache object that goes to the storage. init() loads
 * the cache, starts the client and publishes it by setting m_initialised, which getFeatureState()
 * tests before it touches m_client. Client callbacks go through the static callback target to the
 * listeners and trigger handleAsyncUpdate(), which saves a changed flag set. That set is restored
 * when the client is not ready after a start or a change of user.
 */
#include "core/FeatureManager.h"

#include "core/LDClientHolder.h"

const juce::String FeatureManager::SAVED_FLAGS { "SavedFeaturesFlags" };
const juce::String FeatureManager::BETA_MODE { "EnableBetaFeatures" };
const juce::String FeatureManager::USER_EMAIL { "UserEmail" };
const juce::String FeatureManager::BETA_ATTRIBUTE { "beta" };

// std::mutex is not re-entrant and the destructor takes it too, so a listener must not release the
// last hold on the manager from inside its callback.
std::mutex FeatureManager::s_callbackTargetLock;
FeatureManager* FeatureManager::s_callbackTarget = nullptr;

namespace
{
juce::var betaText (bool enabled)
{
    return enabled ? "1" : "0";
}
} // namespace

FeatureManager::FeatureManager() : m_cache (new juce::DynamicObject())
{
}

FeatureManager::~FeatureManager()
{
    {
        // Clearing the target first turns later callbacks into no-ops. The lock is released before
        // the client goes, so a callback waiting for it can finish.
        const std::scoped_lock target (s_callbackTargetLock);
        if (s_callbackTarget == this)
            s_callbackTarget = nullptr;
    }

    {
        const juce::ScopedLock sl (m_listenersLock);
        m_listeners.clear();
    }

    m_storage.reset();
    m_cache = nullptr;
    m_client.reset();
    cancelPendingUpdate();
}

void FeatureManager::init (const juce::var& config, std::shared_ptr<FeatureStorage> storage)
{
    const juce::ScopedLock sl (m_lock);

    // A later init comes with the next user's storage (each sign-in builds one): the cache goes there from
    // now on, not into the first user's database. Flags and client stay as the first init made them.
    if (m_initialised.load (std::memory_order_acquire))
    {
        m_storage = std::move (storage);
        return;
    }

    m_storage = std::move (storage);
    const auto stored = m_storage != nullptr ? m_storage->getFeatureFlagData() : juce::var();

    if (auto* object = stored.getDynamicObject())
    {
        // The stored object is adopted, not copied, so properties that this class does not use
        // survive the next write.
        m_cache = juce::DynamicObject::Ptr (object);
        m_savedFlags = object->getProperty (SAVED_FLAGS).toString();
        m_betaMode = static_cast<bool> (object->getProperty (BETA_MODE));

        if (const auto email = object->getProperty (USER_EMAIL).toString(); email.isNotEmpty())
            m_userEmail = email;
    }
    else
    {
        m_cache = juce::DynamicObject::Ptr (new juce::DynamicObject());
    }

    // A cache without an e-mail keeps the one given before init, so that the service user is not anonymous;
    // it joins the cache and is stored with the next write.
    if (m_userEmail.isNotEmpty() && m_cache->getProperty (USER_EMAIL).toString().isEmpty())
        m_cache->setProperty (USER_EMAIL, m_userEmail);

    for (const auto& [key, feature] : LD_FLAGS)
    {
        // A missing section or key reads as empty text and adds no entry. Text that is present but
        // unrecognised does count: an override of "on" becomes disabled and hides the feature
        // whatever the service answers.
        if (const auto text = config["defaultFlags"][juce::Identifier (key)].toString(); text.isNotEmpty())
            m_defaultStates[feature] = stateForText (text);

        if (const auto text = config["overrideFlags"][juce::Identifier (key)].toString(); text.isNotEmpty())
            m_overrideStates[feature] = stateForText (text);
    }

    FlagClient::Config clientConfig;
    clientConfig.mobileKey = config["mobileKey"].toString();
    clientConfig.flagsURL = config["flagsURL"].toString();

    if (const auto interval = static_cast<int> (config["flagsPollIntervalMs"]); interval > 0)
        clientConfig.pollIntervalMs = interval;

    if (auto* source = dynamic_cast<FlagClient::Source*> (config["flagSource"].getObject()))
        clientConfig.source = source;

    auto attributes = juce::DynamicObject::Ptr (new juce::DynamicObject());
    attributes->setProperty (BETA_ATTRIBUTE, betaText (m_betaMode));
    auto holder = std::make_unique<LDClientHolder> (m_userEmail, attributes);

    {
        // Set before the client starts, so that changes reported during the start reach the
        // listeners. Flaggable objects merely queue an update then, and it runs after init() has
        // freed the message thread.
        const std::scoped_lock target (s_callbackTargetLock);
        s_callbackTarget = this;
    }

    holder->m_client = std::make_unique<FlagClient> (clientConfig);
    holder->m_client->setStatusCallback (&LDClientHolder::clientStatusCallback);

    if (!holder->m_client->start (holder->createUser(), m_clientStartWaitMs) && m_savedFlags.isNotEmpty())
        holder->m_client->restoreFlags (m_savedFlags);

    for (const auto& [key, feature] : LD_FLAGS)
        holder->m_client->registerFlagListener (key, &LDClientHolder::clientFeatureFlagListener);

    m_client = std::move (holder);
    // The release store comes last and pairs with the acquire load in getFeatureState(): a reader
    // that sees true also sees the finished client pointer and state maps, which a later init()
    // leaves alone.
    m_initialised.store (true, std::memory_order_release);
}

void FeatureManager::setUser (const juce::String& email)
{
    const juce::ScopedLock sl (m_lock);

    if (email == m_userEmail)
        return;

    m_userEmail = email;
    m_cache->setProperty (USER_EMAIL, email);

    if (m_initialised.load (std::memory_order_acquire))
    {
        m_client->m_userKey = email;
        identifyCurrentUser();
    }

    writeCache();
}

void FeatureManager::setBetaMode (bool enabled)
{
    const juce::ScopedLock sl (m_lock);

    if (enabled == m_betaMode)
        return;

    m_betaMode = enabled;
    m_cache->setProperty (BETA_MODE, enabled);
    writeCache();

    if (m_initialised.load (std::memory_order_acquire))
    {
        m_client->m_attributes->setProperty (BETA_ATTRIBUTE, betaText (enabled));
        identifyCurrentUser();
    }
}

bool FeatureManager::isBetaMode() const
{
    return m_betaMode;
}

FeatureState FeatureManager::getFeatureState (Feature feature) const
{
    if (!m_initialised.load (std::memory_order_acquire))
        return FeatureState::disabled;

    // An override beats the service: with override blocked and service enabled, the answer is
    // blocked. Without one, the default is just the fallback handed to the client.
    if (const auto it = m_overrideStates.find (feature); it != m_overrideStates.end())
        return it->second;

    const auto it = m_defaultStates.find (feature);
    const auto fallback = it != m_defaultStates.end() ? it->second : FeatureState::disabled;
    return m_client->getFeatureState (feature, fallback);
}

bool FeatureManager::checkFeature (Feature feature, FeatureState state) const
{
    return getFeatureState (feature) == state;
}

void FeatureManager::addListener (FeatureManagerListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (m_listenersLock);
    m_listeners.addIfNotAlreadyThere (listener);
}

void FeatureManager::removeListener (FeatureManagerListener* listener)
{
    const juce::ScopedLock sl (m_listenersLock);
    m_listeners.removeFirstMatchingValue (listener);
}

void FeatureManager::handleAsyncUpdate()
{
    if (!m_initialised.load (std::memory_order_acquire) || m_client->m_client == nullptr)
        return;

    auto flags = m_client->m_client->saveFlags();

    // An empty set counts as nothing to save, so it cannot replace the last useful one in the
    // cache.
    if (flags == "{}")
        flags.clear();

    if (flags.isNotEmpty() && flags != m_savedFlags)
    {
        m_savedFlags = flags;
        m_cache->setProperty (SAVED_FLAGS, flags);
        writeCache();
    }
}

void FeatureManager::writeCache()
{
    if (m_storage != nullptr)
        m_storage->setFeatureFlagData (juce::var (m_cache.get()));
}

void FeatureManager::identifyCurrentUser()
{
    // Callers check m_initialised first, since m_client is null before init().
    auto& client = *m_client->m_client;
    client.identify (m_client->createUser());

    // An initialised client keeps its own answers; the saved set fills in just for one that is
    // not.
    if (!client.isInitialized() && m_savedFlags.isNotEmpty())
        client.restoreFlags (m_savedFlags);
}
