// The flag client and the feature manager against the local service emulator's flag source.
#include "core/FeatureManager.h"
#include "core/HttpFlagSource.h"
#include "core/UserSettings.h"
#include "core/VTLogger.h"
#include "support/DevService.h"
#include "support/FeatureFlagFakes.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using vt::test::DevService;
using vt::test::MemoryFeatureStorage;
using vt::test::runMessageLoopUntil;
using vt::test::waitUntil;

namespace
{
// The embedded JSON is a byte array with a separate length, so both go to fromUTF8. An absent
// property parses to a void var, which makes the result an empty string.
juce::String deploymentMobileKey()
{
    const auto defaults = juce::JSON::parse (
        juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
    return defaults[juce::Identifier (UserSettings::FEATURE_FLAGS_MOBILE_KEY)].toString();
}

// Port 0 lets the system pick a free port. The number is read while the socket is still open, and
// the destructor then closes it, so a later connection there is refused rather than left hanging.
int unusedLoopbackPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort(); // closed on return: nothing listens there now
}

// The counters are atomic because the callbacks can come on the flag client's thread while the
// test thread reads them. Only changes to the sharing flag are counted, so other flags in the same
// answer don't disturb the waits.
struct ChangeListener : FeatureManagerListener
{
    void sourceStateChanged() override { ++readyCalls; }

    void featureStateChanged (Feature feature) override
    {
        if (feature == Feature::sharing)
            ++sharingChanges;
    }

    std::atomic<int> readyCalls { 0 }, sharingChanges { 0 };
};

struct FeatureFlagServiceTest : ::testing::Test
{
    // Each call replaces the service's whole flag set, so a flag left out of the new JSON no
    // longer has a service value. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void setServiceFlags (const juce::String& json) const
    {
        ASSERT_EQ (service.send ("PUT", "_test/flags", json, { "Content-Type: application/json" }).status, 200);
    }

    // An empty flagsURL means the emulator's own endpoint. The 100 ms poll lets a changed flag
    // arrive soon after it is set. The "blocked" default for edit_tags can be told apart both from
    // a service value of "enabled" and from "disabled", which a flag without any value reads as.
    juce::var makeConfig (const juce::String& mobileKey, const juce::String& flagsURL = {}) const
    {
        auto config = juce::DynamicObject::Ptr (new juce::DynamicObject());
        config->setProperty ("mobileKey", mobileKey);
        config->setProperty ("flagsURL", flagsURL.isNotEmpty() ? flagsURL : service.baseUrl() + "flags");
        config->setProperty ("flagsPollIntervalMs", 100);
        config->setProperty ("defaultFlags", juce::JSON::parse (R"({"harbex-edit_tags": "blocked"})"));
        config->setProperty ("overrideFlags", juce::JSON::parse ("{}"));
        // The var takes its own reference to the object, so the config outlives the local pointer.
        return juce::var (config.get());
    }

    DevService service;
    std::shared_ptr<MemoryFeatureStorage> storage = std::make_shared<MemoryFeatureStorage>();
};
} // namespace

TEST (HttpFlagSource, SpeaksHttpsOrPlainHttpToThisMachineOnly)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://flags.velkora.example/sdk", true },
        { "http://127.0.0.1:8080/flags", true },
        { "http://127.4.5.6/flags", true },
        { "http://localhost/flags", true },
        { "http://[::1]:9/flags", true },
        { "http://flags.velkora.example/sdk", false },
        { "http://10.0.0.1/flags", false },
        { "http://127.0.0.1.velkora.example/flags", false },
        { "ftp://127.0.0.1/flags", false },
        { "file:///etc/passwd", false },
        { "", false },
    };

    for (const auto& [url, allowed] : cases)
        EXPECT_EQ (HttpFlagSource::isAllowedAddress (url), allowed) << url;
}

TEST_F (FeatureFlagServiceTest, SourceSendsKeyUserAndBetaAndKeepsThemOutOfTheLog)
{
    // The plain value and the beta value differ, so reading "enabled" below proves that the beta
    // attribute reached the service; without it the answer would be "blocked".
    setServiceFlags (R"({"flags": {"harbex-sharing": "blocked"}, "beta": {"harbex-sharing": "enabled"}})");
    FlagClient::User user ("a+b@velkora.example");
    // The plus sign is deliberate: unescaped in a query it would decode to a space, so the request
    // check below also covers the escaping.
    user.setCustomAttributesJSON (R"({"beta": "1"})");

    HttpFlagSource source (service.baseUrl() + "flags");
    const auto answer = source.fetch (deploymentMobileKey(), user, {});
    ASSERT_EQ (answer.outcome, FlagClient::Source::Outcome::received) << answer.error;
    EXPECT_EQ (answer.flags["harbex-sharing"].toString(), "enabled");

    // The loop runs to the end, so the last matching entry is the one examined. Without a match
    // the var stays void and the isObject check stops the test.
    juce::var request;
    for (const auto& recent : service.recentRequests())
        if (recent["path"].toString() == "/flags")
            request = recent;

    ASSERT_TRUE (request.isObject());
    EXPECT_EQ (request["query"]["user"][0].toString(), "a+b@velkora.example");
    EXPECT_EQ (request["query"]["beta"][0].toString(), "1");
    // The emulator answers only the right key; its request log keeps no credentials.
    EXPECT_EQ (request["headers"]["Authorization"].toString(), "[redacted]");

    // A refused key: the client gives up at once, and neither the key nor the user reaches the log.
    const juce::String wrongKey = "key-00000000-1111-2222-3333-444444444444";
    // Level and capture are in place before the client is made, and as locals they are destroyed
    // after it, so everything it logs from construction to close is caught.
    vt::test::ScopedLogLevel level (LogLevel::TracePlus);
    vt::test::CapturingLogger log;
    FlagClient::Config config;
    config.mobileKey = wrongKey;
    config.flagsURL = service.baseUrl() + "flags";
    FlagClient client (config);

    // The allowed wait is 3000 ms, so returning false in under 2500 ms shows that the refusal
    // ended the wait, not the timeout.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (client.start (user, 3000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0);
    // Closing first means that anything logged while closing is searched too. The user's address
    // is looked for both plain and percent-encoded, since a logged URL would hold the second form.
    client.close();

    EXPECT_TRUE (log.allText().contains ("refused the mobile key"));
    for (const auto& secret : { wrongKey, juce::String ("velkora.example/"), juce::String ("a+b@"), juce::String ("a%2Bb") })
        EXPECT_FALSE (log.allText().contains (secret)) << secret;
}

TEST_F (FeatureFlagServiceTest, WrongMobileKeyLeavesTheDefaults)
{
    FeatureManager manager;
    ChangeListener listener;
    manager.addListener (&listener);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    manager.init (makeConfig ("key-wrong"), storage);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0);

    // edit_tags has a configured default and sharing has none, so the one falls back to "blocked"
    // and the other to "disabled".
    EXPECT_EQ (manager.getFeatureState (Feature::editTags), FeatureState::blocked);
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::disabled);
    // Running the message loop gives a queued cache write the chance to happen; otherwise zero
    // writes would prove nothing.
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (listener.readyCalls, 0);
    EXPECT_EQ (storage->writes, 0);
    // The listener is declared after the manager and so destroyed before it. Removing it here
    // keeps the manager from holding a dangling pointer.
    manager.removeListener (&listener);
}

TEST_F (FeatureFlagServiceTest, ChangesArriveThroughTheCallbacksAndReachTheCache)
{
    setServiceFlags (R"({"flags": {"harbex-sharing": "enabled", "harbex-edit_tags": "enabled"}})");
    FeatureManager manager;
    ChangeListener listener;
    manager.addListener (&listener);

    manager.setUser ("demo@velkora.example");
    manager.init (makeConfig (deploymentMobileKey()), storage);
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::enabled);
    EXPECT_EQ (manager.getFeatureState (Feature::editTags), FeatureState::enabled);

    // This set leaves out edit_tags, and its beta part has no effect until the beta switch is
    // turned on further down.
    setServiceFlags (R"({"flags": {"harbex-sharing": "blocked"}, "beta": {"harbex-sharing": "enabled"}})");
    ASSERT_TRUE (waitUntil ([&] { return listener.sharingChanges > 0; }));
    EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::blocked);
    EXPECT_EQ (manager.getFeatureState (Feature::editTags), FeatureState::blocked); // back to its default

    // The saved flags are JSON text inside one storage property, so each poll fetches and parses
    // them again.
    const auto cachedSharing = [&]
    {
        const auto saved = juce::JSON::parse (storage->get (FeatureManager::SAVED_FLAGS).toString());
        return saved["harbex-sharing"].toString();
    };
    // The cache is written by the manager's asynchronous update on the message thread, so this
    // wait has to run the message loop.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cachedSharing() == "blocked"; }));
    EXPECT_EQ (storage->get (FeatureManager::USER_EMAIL).toString(), "demo@velkora.example");

    // The beta switch identifies the user again with beta=1, whose values differ.
    manager.setBetaMode (true);
    ASSERT_TRUE (waitUntil ([&] { return manager.getFeatureState (Feature::sharing) == FeatureState::enabled; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cachedSharing() == "enabled"; }));
    EXPECT_TRUE (static_cast<bool> (storage->get (FeatureManager::BETA_MODE)));
    manager.removeListener (&listener);
}

TEST_F (FeatureFlagServiceTest, StartWaitIsBoundedWhenTheSourceDoesNotAnswer)
{
    setServiceFlags (R"({"flags": {"harbex-sharing": "enabled"}})");
    // The delay outlasts the start wait by far. The service's value is "enabled" and the cached
    // one "blocked", so the state read at the end shows which of the two was used.
    service.injectFault (juce::JSON::parse (R"({"path": "/flags", "delay_ms": 3000, "times": 1})"));

    const juce::String unanswered[]
        = { service.baseUrl() + "flags", "http://127.0.0.1:" + juce::String (unusedLoopbackPort()) + "/flags" };

    for (const auto& url : unanswered)
    {
        // The saved flags are a string holding JSON, hence the escaped inner quotes.
        auto store = std::make_shared<MemoryFeatureStorage> (
            juce::JSON::parse (R"({"SavedFeaturesFlags": "{\"harbex-sharing\": \"blocked\"}"})"));
        FeatureManager manager;
        // This has to be set before init, which does the waiting.
        manager.m_clientStartWaitMs = 300;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        manager.init (makeConfig (deploymentMobileKey(), url), store);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
        // The lower bound shows that a refused connection, unlike a refused key, does not end the
        // wait early. The upper bound stays below the 3000 ms delay, so sitting out the slow
        // answer would fail.
        EXPECT_GE (waited, 290.0) << url;
        EXPECT_LT (waited, 2300.0) << url;
        EXPECT_EQ (manager.getFeatureState (Feature::sharing), FeatureState::blocked) << url;
    }
}
