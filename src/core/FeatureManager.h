#pragma once

#include "core/Feature.h"
#include "core/FeatureManagerListener.h"
#include "core/FeatureStorage.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class LDClientHolder;

/** Answers which state applies to each feature now, from the flag service, the configuration's defaults and
    overrides, and a cache of the last flag set that the storage keeps between runs.

    One per process, shared through juce::SharedResourcePointer<FeatureManager>. Reads (getFeatureState,
    checkFeature, isBetaMode) take no lock and may come from any thread; init, setUser, setBetaMode and the
    asynchronous update run on the message thread. */
class FeatureManager : public juce::AsyncUpdater
{
public:
    /** Cache key: the whole flag set as the client saves it. */
    static const juce::String SAVED_FLAGS;
    /** Cache key: the beta switch. */
    static const juce::String BETA_MODE;
    /** Cache key: the e-mail given to setUser. */
    static const juce::String USER_EMAIL;
    /** The user attribute that carries the beta switch ("1" or "0"). */
    static const juce::String BETA_ATTRIBUTE;

    /** How long init waits for the flag client to become ready, in milliseconds. Set it before init; tests
        shorten it. */
    int m_clientStartWaitMs = 3000;

    FeatureManager();
    ~FeatureManager() override;

    /** Loads the cache, reads the configuration and starts the flag client. A later call (the next sign-in)
        only replaces the storage that the cache is written to.

        The configuration holds "mobileKey", "flagsURL", "defaultFlags" and "overrideFlags" (flag key to state
        text), and optionally "flagsPollIntervalMs" and "flagSource" (a FlagClient::Source object answering in
        place of the HTTP source). */
    void init (const juce::var& config, std::shared_ptr<FeatureStorage> storage);

    /** Sets the user whose flags are read. */
    void setUser (const juce::String& email);

    /** Sets the beta switch. */
    void setBetaMode (bool enabled);

    /** The beta switch. */
    bool isBetaMode() const;

    /** The state that applies to the feature now; disabled before init. */
    FeatureState getFeatureState (Feature feature) const;

    /** Whether the feature's current state is the given one. */
    bool checkFeature (Feature feature, FeatureState state) const;

    /** Appends a listener; null and listeners already present are ignored. */
    void addListener (FeatureManagerListener* listener);

    /** Removes the listener; once this returns it is not called again. */
    void removeListener (FeatureManagerListener* listener);

    /** Saves a changed flag set of the client into the cache (message thread). */
    void handleAsyncUpdate() override;

private:
    friend class LDClientHolder;

    /** Calls every listener of the manager that runs the flag client, last to first, and triggers its
        asynchronous update; does nothing once that manager is being destroyed. */
    template <typename... Args> static void notifyListeners (void (FeatureManagerListener::*member) (Args...), Args... args);

    void writeCache();
    void identifyCurrentUser();

    std::unique_ptr<LDClientHolder> m_client;
    std::map<Feature, FeatureState> m_defaultStates;
    std::map<Feature, FeatureState> m_overrideStates;
    juce::Array<FeatureManagerListener*> m_listeners;
    juce::CriticalSection m_lock;
    juce::DynamicObject::Ptr m_cache;
    std::atomic<bool> m_initialised { false };
    std::atomic<bool> m_betaMode { false };
    juce::String m_userEmail;
    juce::String m_savedFlags;
    std::shared_ptr<FeatureStorage> m_storage;

    // Guards m_listeners: flaggable objects come and go on the message thread while the client's callbacks
    // walk the list on its thread. A walk holds it throughout, so a removed listener is never called again.
    juce::CriticalSection m_listenersLock;

    // The manager whose client's callbacks are delivered, cleared first thing in its destructor. Callbacks
    // hold the lock while they deliver, so the destructor waits for one in progress.
    static std::mutex s_callbackTargetLock;
    static FeatureManager* s_callbackTarget;

    JUCE_DECLARE_NON_COPYABLE (FeatureManager)
};

template <typename... Args> void FeatureManager::notifyListeners (void (FeatureManagerListener::*member) (Args...), Args... args)
{
    const std::scoped_lock target (s_callbackTargetLock);

    if (s_callbackTarget == nullptr)
        return;

    auto& manager = *s_callbackTarget;
    manager.triggerAsyncUpdate();

    const juce::ScopedLock sl (manager.m_listenersLock);
    auto& listeners = manager.m_listeners;

    // A listener may remove itself (or others) during its call: step back from the new end.
    for (int i = listeners.size() - 1; i >= 0; i = juce::jmin (i, listeners.size()) - 1)
        (listeners.getUnchecked (i)->*member) (args...);
}
