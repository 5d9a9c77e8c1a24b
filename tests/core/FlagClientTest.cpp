/*
 * Tests the feature flag client against a fake source that plays the service. The client fetches
 * on a thread of its own and reports through plain function pointers, which write to one global
 * record under a lock; the tests wait on that record's counts and then compare its content. The
 * record is shared by all tests here, so the fixture empties it before each one. A client is given
 * its source and status callback first and is started afterwards, so that the first status is not
 * missed.
 */
#include "core/FlagClient.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using vt::test::FakeFlagSource;
using vt::test::waitUntil;

namespace
{
// The client takes plain function pointers, as its callers hand it static functions; they report here.
struct Calls
{
    // The callbacks write on the client's thread while a test polls the counts on its own.
    std::mutex lock;
    std::vector<int> statuses;
    std::vector<std::pair<juce::String, int>> changes;
    // Turns false as soon as one callback runs on the message thread. It also stays true when no
    // callback came at all, so tests check the counts first.
    bool offMessageThread = true;

    void reset()
    {
        const std::scoped_lock sl (lock);
        statuses.clear();
        changes.clear();
        offMessageThread = true;
    }

    // Takes the lock for each look, so it can be polled while callbacks are still arriving.
    size_t changeCount()
    {
        const std::scoped_lock sl (lock);
        return changes.size();
    }

    size_t statusCount()
    {
        const std::scoped_lock sl (lock);
        return statuses.size();
    }
};

Calls calls;

// Changes the shared record without locking, so the caller has to hold the lock already, as both
// callbacks do.
void noteThread()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        calls.offMessageThread = false;
}

void onStatus (int status)
{
    const std::scoped_lock sl (calls.lock);
    noteThread();
    calls.statuses.push_back (status);
}

void onFlag (const char* key, int status)
{
    const std::scoped_lock sl (calls.lock);
    noteThread();
    // The key is copied into a string here, so the pointer is not needed after the callback
    // returns.
    calls.changes.emplace_back (key, status);
}

struct FlagClientTest : ::testing::Test
{
    void SetUp() override { calls.reset(); }

    // The default interval is one hour, so no second poll happens within a test. Tests that need
    // changes noticed pass 20 or 1 ms.
    std::unique_ptr<FlagClient> makeClient (int pollIntervalMs = 3600000)
    {
        FlagClient::Config config;
        config.mobileKey = "key-test";
        config.pollIntervalMs = pollIntervalMs;
        config.source = source;
        auto client = std::make_unique<FlagClient> (config);
        client->setStatusCallback (onStatus);
        return client;
    }

    juce::String variation (const FlagClient& client, const char* key, const char* fallback = "fallback", size_t size = 256)
    {
        // Filled with x and not with zeros, so the end of the text has to be written by
        // stringVariation(). The size includes that terminator.
        std::vector<char> buffer (size, 'x');
        client.stringVariation (key, fallback, buffer.data(), buffer.size());
        return juce::String::fromUTF8 (buffer.data());
    }

    FakeFlagSource::Ptr source { new FakeFlagSource() };
};
} // namespace

TEST_F (FlagClientTest, StartReturnsOnceReadyAndReportsOnItsOwnThread)
{
    source->setFlags (R"({"harbex-sharing": "enabled"})");
    auto client = makeClient();

    EXPECT_TRUE (client->start (FlagClient::User ("a@velkora.example"), 3000));
    EXPECT_TRUE (client->isInitialized());
    EXPECT_EQ (variation (*client, "harbex-sharing"), "enabled");
    EXPECT_EQ (source->lastMobileKey(), "key-test");

    // A saved set restored late does not replace what the service sent.
    EXPECT_FALSE (client->restoreFlags (R"({"harbex-sharing": "blocked"})"));
    EXPECT_EQ (variation (*client, "harbex-sharing"), "enabled");

    // The status comes on another thread and may arrive after start() has returned, so it is
    // waited for.
    ASSERT_TRUE (waitUntil ([] { return calls.statusCount() == 1; }));
    EXPECT_EQ (calls.statuses[0], FlagClient::ready);
    EXPECT_TRUE (calls.offMessageThread);
}

TEST_F (FlagClientTest, StartWaitIsBoundedAndCloseAbortsAWaitingRequest)
{
    // The source now keeps requests unanswered, so start() can end only through its own time
    // limit.
    source->setHolding (true);
    auto client = makeClient();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (client->start (FlagClient::User(), 300));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    // 10 ms below the limit of 300, to allow for timer inaccuracy.
    EXPECT_GE (waited, 290.0);
    EXPECT_LT (waited, 2000.0);

    client->close();
    // Measured from before start(), so the 300 ms of waiting are included. close() must not wait
    // for an answer that does not come.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    // An aborted request counts neither as ready nor as failed.
    EXPECT_EQ (calls.statusCount(), 0u);
}

TEST_F (FlagClientTest, RefusedClientStopsWaitingAndReportsFailure)
{
    source->setOutcome (FlagClient::Source::Outcome::rejected);
    auto client = makeClient();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (client->start (FlagClient::User(), 3000));
    // Below the limit of 3000 ms, which shows that the refusal ended the wait and not the timeout.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0);

    ASSERT_TRUE (waitUntil ([] { return calls.statusCount() == 1; }));
    EXPECT_EQ (calls.statuses[0], FlagClient::failed);
    EXPECT_EQ (variation (*client, "harbex-sharing", "blocked"), "blocked");
}

TEST_F (FlagClientTest, ListenersHearOnlyTheirChangedFlags)
{
    source->setFlags (R"({"a": "1", "b": "x", "c": "same"})");
    auto client = makeClient (20);
    for (const auto* key : { "a", "b", "c" })
        client->registerFlagListener (key, onFlag);

    ASSERT_TRUE (client->start (FlagClient::User(), 3000));
    // To a new client all flags of the first set are changes, so the three listeners give three
    // calls.
    ASSERT_TRUE (waitUntil ([] { return calls.changeCount() == 3; }));

    calls.reset();
    client->unregisterFlagListener ("a", onFlag);
    // Four things happen in this set and one is reported: a has lost its listener, b has changed,
    // c is the same and d has no listener.
    source->setFlags (R"({"a": "2", "b": "y", "c": "same", "d": "new"})");
    ASSERT_TRUE (waitUntil ([] { return calls.changeCount() >= 1; }));

    // Sent only after the change of b was seen. Otherwise a poll could miss the middle set and
    // report just the deletion.
    source->setFlags (R"({"a": "2", "c": "same", "d": "new"})");
    ASSERT_TRUE (waitUntil ([] { return calls.changeCount() >= 2; }));
    // Closing first ends the callbacks, so the list can be read below without the lock.
    client->close();

    const std::vector<std::pair<juce::String, int>> expected { { "b", FlagClient::changed }, { "b", FlagClient::deleted } };
    EXPECT_EQ (calls.changes, expected);
    EXPECT_TRUE (calls.offMessageThread);
}

TEST_F (FlagClientTest, StringVariationTakesOnlyStringsAndFitsTheBuffer)
{
    const auto longValue = juce::String::repeatedString ("v", 300);
    // 254 ASCII bytes then a three-byte character: the character does not fit in 255 bytes.
    const auto euroAtEnd = juce::String::repeatedString ("e", 254) + juce::String::fromUTF8 ("\xe2\x82\xac");

    // Built as an object, so the number, the boolean and the nested object keep their types in the
    // JSON and are not sent as text.
    auto flags = juce::DynamicObject::Ptr (new juce::DynamicObject());
    flags->setProperty ("text", "blocked");
    flags->setProperty ("number", 7);
    flags->setProperty ("flag", true);
    flags->setProperty ("object", juce::JSON::parse (R"({"x": "enabled"})"));
    flags->setProperty ("long", longValue);
    flags->setProperty ("euro", euroAtEnd);
    source->setFlags (juce::JSON::toString (juce::var (flags.get())));

    auto client = makeClient();
    ASSERT_TRUE (client->start (FlagClient::User(), 3000));

    EXPECT_EQ (variation (*client, "text"), "blocked");
    for (const auto* key : { "number", "flag", "object", "missing" })
        EXPECT_EQ (variation (*client, key), "fallback") << key;

    EXPECT_EQ (variation (*client, nullptr), "fallback");
    // The buffer holds 256 bytes, one of them for the terminator, so 255 of the 300 characters
    // remain.
    EXPECT_EQ (variation (*client, "long"), longValue.substring (0, 255));
    // The last character would need bytes 255 to 257. It is dropped whole, since cutting it would
    // leave invalid UTF-8.
    EXPECT_EQ (variation (*client, "euro"), juce::String::repeatedString ("e", 254));
    // Four bytes hold three characters and the terminator.
    EXPECT_EQ (variation (*client, "text", "", 4), "blo");
}

TEST_F (FlagClientTest, SaveAndRestoreFlagSets)
{
    auto client = makeClient();
    EXPECT_EQ (client->saveFlags(), "{}");

    EXPECT_FALSE (client->restoreFlags ("not a flag set"));
    // Valid JSON is not enough: a flag set has to be an object, so an array is refused.
    EXPECT_FALSE (client->restoreFlags ("[1, 2]"));
    EXPECT_TRUE (client->restoreFlags (R"({"b": "blocked", "a": "enabled"})"));

    EXPECT_EQ (variation (*client, "b"), "blocked");
    EXPECT_FALSE (client->isInitialized());
    // The names come out in alphabetical order, although b was restored before a.
    EXPECT_EQ (client->saveFlags(), R"({"a": "enabled", "b": "blocked"})");
    EXPECT_EQ (calls.changeCount(), 0u);
}

TEST_F (FlagClientTest, UsersAndIdentify)
{
    FlagClient::User named ("a+b@velkora.example");
    EXPECT_FALSE (named.anonymous);
    EXPECT_TRUE (named.setCustomAttributesJSON (R"({"beta": "0"})"));
    EXPECT_FALSE (named.setCustomAttributesJSON ("beta"));
    // The refused text before this has left the earlier attributes in place.
    EXPECT_EQ (named.customAttributes["beta"].toString(), "0");

    auto client = makeClient();
    ASSERT_TRUE (client->start (FlagClient::User(), 3000));

    // An anonymous user gets the client's own key, the same for every anonymous identify.
    const auto anonymousKey = source->lastUser().key;
    EXPECT_TRUE (source->lastUser().anonymous);
    // Parsing the key and writing it out again changes nothing, so it already is a UUID in dashed
    // form.
    EXPECT_TRUE (juce::Uuid (anonymousKey).toDashedString() == anonymousKey && anonymousKey.isNotEmpty());

    client->identify (named);
    // The first fetch was the one by start(). The second comes from identify() itself, as the next
    // poll is an hour away.
    ASSERT_TRUE (waitUntil ([this] { return source->fetchCount() == 2; }));
    EXPECT_EQ (source->lastUser().key, "a+b@velkora.example");
    EXPECT_EQ (source->lastUser().customAttributes["beta"].toString(), "0");

    client->identify (FlagClient::User());
    ASSERT_TRUE (waitUntil ([this] { return source->fetchCount() == 3; }));
    EXPECT_EQ (source->lastUser().key, anonymousKey);
}

TEST_F (FlagClientTest, NoCallbackAfterClose)
{
    auto client = makeClient (1);
    client->registerFlagListener ("n", onFlag);
    int counter = 0;
    source->setFlags (R"({"n": "0"})");
    ASSERT_TRUE (client->start (FlagClient::User(), 3000));

    // Keep the flag changing so that callbacks are in flight when the client closes.
    ASSERT_TRUE (waitUntil (
        [&]
        {
            // The value differs on each look, so almost any poll, 1 ms apart, finds a change to
            // report.
            source->setFlags ("{\"n\": \"" + juce::String (++counter) + "\"}");
            return calls.changeCount() >= 20;
        }));

    client->close();
    // Read straight after close(), so a callback still running at that moment would raise the
    // count later and fail the test.
    const auto afterClose = calls.changeCount();
    source->setFlags (R"({"n": "last"})");
    // Success here is the timeout: for 100 ms the count must not move, although the flag has a new
    // value.
    EXPECT_FALSE (waitUntil ([&] { return calls.changeCount() != afterClose; }, 100));
}
