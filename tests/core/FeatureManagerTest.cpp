/*
 * Exercises FeatureManager with an in-memory storage and a fake flag source, so that no test needs
 * a service. Configs and stored caches are built as vars and passed to init, which reads the
 * cache, starts the client and waits a limited time for its first answer. From then on flag values
 * and status reports come in through LDClientHolder's callbacks, while fresh flag sets are saved
 * later, when the message loop runs. Many checks therefore count fetches, reads and writes, and
 * depend on whether that loop has run yet.
 */
#include "core/FeatureManager.h"
#include "core/LDClientHolder.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using vt::test::FakeFlagSource;
using vt::test::MemoryFeatureStorage;
using vt::test::runMessageLoopUntil;
using vt::test::waitUntil;

namespace
{
// The fake source travels inside the config as a reference-counted object. With an hour between
// polls, the fetches counted in these tests come from starting or from identifying a user, not
// from polling. Defaults and overrides are given as JSON text and parsed here.
juce::var makeConfig (const FakeFlagSource::Ptr& source, const juce::String& defaults = "{}",
                      const juce::String& overrides = "{}")
{
    auto config = juce::DynamicObject::Ptr (new juce::DynamicObject());
    config->setProperty ("mobileKey", "key-test");
    config->setProperty ("flagsURL", "http://127.0.0.1:9/flags");
    config->setProperty ("flagsPollIntervalMs", 3600000);
    config->setProperty ("flagSource", juce::var (source.get()));
    config->setProperty ("defaultFlags", juce::JSON::parse (defaults));
    config->setProperty ("overrideFlags", juce::JSON::parse (overrides));
    return juce::var (config.get());
}

// Builds the stored cache as an object with just the given properties, so a test can leave one out
// and see how init treats its absence.
juce::var cacheWith (std::initializer_list<std::pair<juce::String, juce::var>> properties)
{
    auto cache = juce::DynamicObject::Ptr (new juce::DynamicObject());
    for (const auto& [name, value] : properties)
        cache->setProperty (name, value);
    return juce::var (cache.get());
}

// Callbacks can arrive on another thread while the test reads, so the vector is guarded by the
// mutex and changed() hands out a copy made under it.
struct RecordingListener : FeatureManagerListener
{
    void sourceStateChanged() override { ++readyCalls; }

    void featureStateChanged (Feature feature) override
    {
        const std::scoped_lock sl (lock);
        changes.push_back (feature);
    }

    std::vector<Feature> changed()
    {
        const std::scoped_lock sl (lock);
        return changes;
    }

    std::atomic<int> readyCalls { 0 };
    std::mutex lock;
    std::vector<Feature> changes;
};

struct FeatureManagerTest : ::testing::Test
{
    FakeFlagSource::Ptr source { new FakeFlagSource() };
    std::shared_ptr<MemoryFeatureStorage> storage = std::make_shared<MemoryFeatureStorage>();
};

// Once the client has asked this many times, no further request follows within a short while.
void expectFetchesToSettleAt (const FakeFlagSource& source, int count)
{
    // Waiting for "at least" lets an overshoot through here; the next line catches it, since a
    // count already above the expected one satisfies its condition at once.
    ASSERT_TRUE (waitUntil ([&] { return source.fetchCount() >= count; }));
    EXPECT_FALSE (waitUntil ([&] { return source.fetchCount() > count; }, 150));
}
} // namespace

TEST_F (FeatureManagerTest, EveryFlagReadsDisabledBeforeInit)
{
    FeatureManager manager;

    // The real features are 0 to 46. The loop goes on to 47, which is Feature::unknown, to show
    // that it reads as disabled too.
    for (int value = 0; value <= 47; ++value)
    {
        const auto feature = static_cast<Feature> (value);
        EXPECT_EQ (manager.getFeatureState (feature), FeatureState::disabled);
        EXPECT_TRUE (manager.checkFeature (feature, FeatureState::disabled));
        EXPECT_FALSE (manager.checkFeature (feature, FeatureState::enabled));
    }
}

TEST_F (FeatureManagerTest, OverridesWinThenServiceValuesThenDefaults)
{
    // The number 42 and the text "Enabled" are both unusable but fare differently. A value that is
    // no string counts as absent, so edit_tags falls back to its default; a string is taken as the
    // service's answer and then reads as disabled.
    source->setFlags (R"({"harbex-sharing": "disabled", "harbex-folder_create": "blocked", "harbex-edit_tags": 42,
                          "harbex-auto_import": "Enabled", "harbex-collection_sync": "enabled", "harbex-type_filter": "enabled"})");
    // The last key belongs to no feature and must do no harm.
    const auto defaults
        = R"({"harbex-cloud_storage": "blocked", "harbex-edit_tags": "blocked", "harbex-collection_sync": "blocked",
                              "harbex-folder_filter": "weird", "harbex-unheard_of": "enabled"})";
    // An override wins even when its text is invalid: "sometimes" hides the service's "enabled"
    // for type_filter and reads as disabled instead of falling through.
    const auto overrides = R"({"harbex-sharing": "enabled", "harbex-type_filter": "sometimes"})";

    FeatureManager manager;
    manager.init (makeConfig (source, defaults, overrides), storage);

    const std::pair<Feature, FeatureState> cases[] = {
        { Feature::sharing, FeatureState::enabled }, // override over the service's "disabled"
        { Feature::typeFilter, FeatureState::disabled }, // an override text outside the three
        { Feature::cloudStorage, FeatureState::blocked }, // default while the service has no value
        { Feature::editTags, FeatureState::blocked }, // default when the service value is no string
        { Feature::collectionSync, FeatureState::enabled }, // the service over the default
        { Feature::folderCreate, FeatureState::blocked }, // the service alone
        { Feature::autoImport, FeatureState::disabled }, // "Enabled" is not a state text
        { Feature::folderFilter, FeatureState::disabled }, // a default text outside the three
        { Feature::notificationsPanel, FeatureState::disabled }, // nothing anywhere
    };

    for (const auto& [feature, state] : cases)
    {
        EXPECT_EQ (manager.getFeatureState (feature), state) << keyForFeature (feature);
        EXPECT_TRUE (manager.checkFeature (feature, state)) << keyForFeature (feature);
    }
}

TEST_F (FeatureManagerTest, SecondInitOnlyTakesTheNewStorage)
{
    source->setFlags (R"({"harbex-sharing": "blocked"})");
    FeatureManager manager;
    manager.init (makeConfig (source), storage);

    FakeFlagSource::Ptr otherSource { new FakeFlagSource() };
    // The stored beta switch is already on. Had the second init read it, setBetaMode (true) below
    // would be no change and would write nothing, so the single write at the end also proves that
    // the cache was ignored.
    auto otherStorage = std::make_shared<MemoryFeatureStorage> (cacheWith ({ { FeatureManager::BETA_MODE, true } }));
    manager.init (makeConfig (otherSource, "{}", R"({"harbex-sharing": "enabled"})"), otherStorage);
    manager.setBetaMode (true);

    // The value still comes from the first source; the second config's override would have given
    // "enabled".
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::blocked);
    EXPECT_EQ (otherStorage->reads, 0);
    EXPECT_EQ (otherSource->fetchCount(), 0);
    // The beta switch went to the storage of the later init (the user signed in now), not to the first one.
    EXPECT_EQ (storage->writes, 0);
    EXPECT_EQ (otherStorage->writes, 1);
}

TEST_F (FeatureManagerTest, SetUserIdentifiesAndWritesOnlyOnAChange)
{
    FeatureManager manager;
    manager.init (makeConfig (source), storage);
    expectFetchesToSettleAt (*source, 1);
    // Without an e-mail the client asks as an anonymous user.
    EXPECT_TRUE (source->lastUser().anonymous);

    manager.setUser ("a@velkora.example");
    EXPECT_EQ (storage->writes, 1);
    EXPECT_EQ (storage->get (FeatureManager::USER_EMAIL).toString(), "a@velkora.example");
    expectFetchesToSettleAt (*source, 2);
    EXPECT_EQ (source->lastUser().key, "a@velkora.example");

    // The same address again is no change, so it causes neither a write nor another request.
    manager.setUser ("a@velkora.example");
    EXPECT_EQ (storage->writes, 1);
    expectFetchesToSettleAt (*source, 2);
}

TEST_F (FeatureManagerTest, SetBetaModeTwiceWritesOnceAndIdentifiesOnce)
{
    FeatureManager manager;
    manager.init (makeConfig (source), storage);
    expectFetchesToSettleAt (*source, 1);
    // The beta switch travels as the text "0" or "1" and is sent even when it is off.
    EXPECT_EQ (source->lastUser().customAttributes[FeatureManager::BETA_ATTRIBUTE.toRawUTF8()].toString(), "0");

    // The second pass finds the switch already on and must leave both counts alone.
    for (int i = 0; i < 2; ++i)
        manager.setBetaMode (true);

    EXPECT_TRUE (manager.isBetaMode());
    EXPECT_EQ (storage->writes, 1);
    EXPECT_TRUE (static_cast<bool> (storage->get (FeatureManager::BETA_MODE)));
    expectFetchesToSettleAt (*source, 2);
    EXPECT_EQ (source->lastUser().customAttributes["beta"].toString(), "1");
}

TEST_F (FeatureManagerTest, EmailGivenBeforeInitIsKeptWhenTheCacheHasNone)
{
    // Each case pairs what the storage holds at init with the beta attribute that the first
    // request should carry.
    struct Case
    {
        juce::var storedCache;
        juce::String expectedBeta;
    };

    // A stored cache sets the beta switch (absent: off); without one the switch given earlier stays.
    const Case cases[] = {
        { cacheWith ({ { FeatureManager::SAVED_FLAGS, R"({"harbex-sharing": "blocked"})" } }), "0" },
        { juce::var(), "1" },
    };

    for (const auto& c : cases)
    {
        FakeFlagSource::Ptr fresh { new FakeFlagSource() };
        fresh->setFlags (R"({"harbex-sharing": "enabled"})");
        auto store = std::make_shared<MemoryFeatureStorage> (c.storedCache);

        FeatureManager manager;
        // There is no storage yet, so the manager can only remember both values until init. In the
        // first case the cache lacks the beta switch as well as the e-mail, yet only the switch is
        // reset, to "0"; the address survives. With no cache at all both stay, giving "1".
        manager.setUser ("early@velkora.example");
        manager.setBetaMode (true);
        EXPECT_TRUE (manager.isBetaMode());

        manager.init (makeConfig (fresh), store);
        // Init itself writes nothing. The one write expected below comes from the update that runs
        // with the message loop.
        EXPECT_EQ (store->writes, 0);
        EXPECT_FALSE (fresh->lastUser().anonymous);
        EXPECT_EQ (fresh->lastUser().key, "early@velkora.example");
        EXPECT_EQ (fresh->lastUser().customAttributes["beta"].toString(), c.expectedBeta);

        // The fresh flag set is saved with the e-mail in the cache.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return store->writes == 1; }));
        EXPECT_EQ (store->get (FeatureManager::USER_EMAIL).toString(), "early@velkora.example");
        EXPECT_EQ (store->get (FeatureManager::SAVED_FLAGS).toString(), R"({"harbex-sharing": "enabled"})");
    }
}

TEST_F (FeatureManagerTest, InitWaitsAtMostTheStartWaitThenReadsTheCache)
{
    storage = std::make_shared<MemoryFeatureStorage> (
        cacheWith ({ { FeatureManager::SAVED_FLAGS, R"({"harbex-sharing": "blocked"})" },
                     { FeatureManager::BETA_MODE, true },
                     { FeatureManager::USER_EMAIL, "s@velkora.example" } }));
    // While the source is holding, the client's first request stays unanswered, so init has to use
    // up its whole wait.
    source->setHolding (true);
    FeatureManager manager;
    EXPECT_EQ (manager.m_clientStartWaitMs, 3000);
    // The default is checked first and then shortened, before init uses it. The bounds below allow
    // 10 ms of timer slack downwards and stay well under the default of 3000 ms.
    manager.m_clientStartWaitMs = 300;
    RecordingListener listener;
    manager.addListener (&listener);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    manager.init (makeConfig (source), storage);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_GE (waited, 290.0);
    EXPECT_LT (waited, 2300.0);

    EXPECT_TRUE (manager.isBetaMode());
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::blocked);
    // The request is still unanswered but already carries the stored e-mail and beta switch, so
    // init must read the cache before it starts the client.
    EXPECT_EQ (source->lastUser().key, "s@velkora.example");
    EXPECT_EQ (source->lastUser().customAttributes["beta"].toString(), "1");

    // The source answers at last: listeners hear it and the fresh set replaces the cached one.
    source->setFlags (R"({"harbex-sharing": "enabled"})");
    // The flags are set before the hold is lifted, so the late answer already contains "enabled".
    source->setHolding (false);
    ASSERT_TRUE (waitUntil ([&] { return listener.readyCalls == 1; }));
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::enabled);
    // Listeners and getFeatureState see the new value first; the cache follows once the message
    // loop runs.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return storage->writes == 1; }));
    EXPECT_EQ (storage->get (FeatureManager::SAVED_FLAGS).toString(), R"({"harbex-sharing": "enabled"})");
    manager.removeListener (&listener);
}

TEST_F (FeatureManagerTest, AsyncUpdateWritesOnlyARealChange)
{
    const juce::String saved = R"({"harbex-sharing": "blocked"})";

    // The first answer equals the saved set, so there is nothing to write. The second is empty and
    // must not wipe the saved flags.
    for (const auto& answer : { saved, juce::String ("{}") })
    {
        auto store = std::make_shared<MemoryFeatureStorage> (cacheWith ({ { FeatureManager::SAVED_FLAGS, saved } }));
        FakeFlagSource::Ptr fresh { new FakeFlagSource() };
        fresh->setFlags (answer);

        FeatureManager manager;
        manager.init (makeConfig (fresh), store);
        // Calling the handler directly makes sure it runs at least once; the loop after it lets an
        // update queued by init run as well.
        manager.handleAsyncUpdate();
        vt::test::runMessageLoopFor (50);
        EXPECT_EQ (store->writes, 0) << answer;
    }
}

TEST_F (FeatureManagerTest, OnlyReadyStatusReachesListeners)
{
    FeatureManager manager;
    manager.init (makeConfig (source), storage);
    RecordingListener listener;
    // Adding the same listener twice must still give one call per report, and a null listener is
    // ignored. The single ready call and the two recorded changes below depend on this.
    manager.addListener (&listener);
    manager.addListener (&listener);
    manager.addListener (nullptr);

    for (int status : { 0, 2, 3, 4 })
        LDClientHolder::clientStatusCallback (status);
    EXPECT_EQ (listener.readyCalls, 0);

    LDClientHolder::clientStatusCallback (1);
    EXPECT_EQ (listener.readyCalls, 1);

    // A key that matches no feature is still reported, as Feature::unknown. Calling the callbacks
    // directly makes the order of the two entries certain.
    LDClientHolder::clientFeatureFlagListener ("harbex-sharing", 0);
    LDClientHolder::clientFeatureFlagListener ("harbex-unheard_of", 1);
    EXPECT_EQ (listener.changed(), (std::vector<Feature> { Feature::sharing, Feature::unknown }));

    manager.removeListener (&listener);
    LDClientHolder::clientStatusCallback (1);
    EXPECT_EQ (listener.readyCalls, 1);
}

TEST_F (FeatureManagerTest, RemovedListenerIsNeverCalledWhileCallbacksRun)
{
    FeatureManager manager;
    manager.init (makeConfig (source), storage);

    // Registered is cleared right after removal, so a callback that still gets in counts as a
    // violation. The counter is a reference because each listener is deleted at the end of its
    // round, long before the count is read.
    struct GuardListener : FeatureManagerListener
    {
        explicit GuardListener (std::atomic<int>& v) : violations (v) { }
        void sourceStateChanged() override { check(); }
        void featureStateChanged (Feature) override { check(); }
        void check()
        {
            if (!registered)
                ++violations;
        }

        std::atomic<int>& violations;
        std::atomic<bool> registered { true };
    };

    std::atomic<int> violations { 0 };
    std::atomic<bool> stop { false };
    // Counts complete rounds of callbacks, so the test can tell that the other thread really was
    // at work.
    std::atomic<int> walks { 0 };

    std::thread client (
        [&]
        {
            while (!stop)
            {
                LDClientHolder::clientFeatureFlagListener ("harbex-sharing", 0);
                LDClientHolder::clientStatusCallback (1);
                ++walks;
            }
        });

    // The rule under test is that once removeListener returns, no call to that listener is running
    // or will follow. Callers rely on it to delete the listener straight away.
    for (int i = 0; i < 2000; ++i)
    {
        auto listener = std::make_unique<GuardListener> (violations);
        manager.addListener (listener.get());
        manager.removeListener (listener.get());
        listener->registered = false; // from here on a call would be a fault; the object is then deleted
    }

    // Without this wait the loop could finish before the thread had made many calls, and zero
    // violations would mean little.
    ASSERT_TRUE (waitUntil ([&] { return walks > 100; }));
    stop = true;
    client.join();
    EXPECT_EQ (violations, 0);
}
