// The updater against the emulator's update feed: it reads the feed, tells the user of a newer version and
// never fetches anything else.
#include "ServerTestSupport.h"

#include "core/VTRLUpdaterDelegate.h"
#include "server/ApplicationUpdater.h"

#include <gtest/gtest.h>

using vt::test::DevService;
using vt::test::runMessageLoopUntil;

namespace
{
// One message to the user, as it was passed to the updater's tellUser callback.
struct Told
{
    juce::String title, text;
};

juce::String item (const juce::String& version, const juce::String& shortVersion)
{
    return R"({"title": "Velkora Harbex )" + shortVersion + R"(", "version": ")" + version + R"(", "shortVersion": ")"
        + shortVersion + R"(", "date": "Tue, 12 Mar 2024 10:00:00 +0000", "url": "http://127.0.0.1:1/installer.tar.gz"})";
}
} // namespace

// One emulated service is shared by all tests of the suite, so each test must first clear the
// faults and requests that the previous one left there.
class ApplicationUpdaterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override
    {
        // The updater is a singleton. Deleting it first gives each test one that remembers no
        // version already told and has no check running.
        ApplicationUpdater::deleteInstance();
        service->clearFaults();
        // feedReads counts over the whole request log, so old entries would make waitForChecks
        // return too early.
        service->forgetRequests();

        updater = ApplicationUpdater::getInstance();
        updater->setDelegate (&VTRLUpdaterDelegate::sharedUpdaterDelegate());
        updater->setFeedURL (ApplicationUpdater::feedURLForHost (service->baseUrl()));
        updater->setHostVersion ("1.8.0+715598789");
        // Collects the messages in place of showing them. The callback captures the fixture, so
        // the updater must not outlive it.
        updater->tellUser = [this] (const juce::String& title, const juce::String& text)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            told.push_back ({ title, text });
        };
    }

    void TearDown() override
    {
        // The updater goes first, before the request layer is reset and while the fixture its
        // callback refers to still exists.
        ApplicationUpdater::deleteInstance();
        vt::test::resetRequestLayer();
        service->clearFaults();
    }

    // Replaces the feed with the given items. A failed ASSERT_EQ leaves only this helper, not the
    // test that called it.
    static void offer (const juce::StringArray& items)
    {
        const auto body = R"({"items": [)" + items.joinIntoString (", ") + "]}";
        ASSERT_EQ (service->send ("PUT", "_test/appcast", body, { "Content-Type: application/json" }).status, 200);
    }

    static int feedReads()
    {
        int reads = 0;
        for (const auto& request : service->recentRequests())
            if (request["path"].toString() == "/" + ApplicationUpdater::FEED_PATH)
                ++reads;
        return reads;
    }

    /** Runs the loop until the updater has read the feed that many times and handed the outcome on. */
    bool waitForChecks (int count) const
    {
        // The service logs a request before the updater has dealt with the answer, hence the
        // second condition. The extra 50 ms let a posted message reach tellUser, and the comma
        // expression turns that void call into true. The count is cumulative, so a test's second
        // check is awaited with 2.
        return runMessageLoopUntil ([&] { return feedReads() >= count && !updater->isChecking(); }, 10000)
            && (vt::test::runMessageLoopFor (50), true);
    }

    static std::unique_ptr<DevService> service;
    ApplicationUpdater* updater = nullptr;
    std::vector<Told> told;
};

std::unique_ptr<DevService> ApplicationUpdaterTest::service;

TEST_F (ApplicationUpdaterTest, FeedAddressIsTheUpdatePathOnTheHost)
{
    // A host with and without a trailing slash gives the same address, with a single slash before
    // the path.
    EXPECT_EQ (ApplicationUpdater::feedURLForHost ("https://updates.velkora.example"),
               "https://updates.velkora.example/update/appcast_harbex_mac.xml");
    EXPECT_EQ (ApplicationUpdater::feedURLForHost ("https://updates.velkora.example/"),
               "https://updates.velkora.example/update/appcast_harbex_mac.xml");
}

TEST_F (ApplicationUpdaterTest, NewerVersionIsToldOnceInTheBackgroundAndNothingButTheFeedIsFetched)
{
    // The newest item stands in the middle, so taking the first or the last would fail. 1.8.5 is
    // also newer than the running 1.8.0, but only 1.9.0 may be told.
    offer ({ item ("1.7.2+1", "1.7.2"), item ("1.9.0+716000000", "1.9.0"), item ("1.8.5", "1.8.5") });
    const vt::test::ScopedLogLevel level (LogLevel::Trace);
    vt::test::CapturingLogger log;

    updater->checkForUpdatesInBackground();
    ASSERT_TRUE (waitForChecks (1));
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].title, "A new version of Velkora Harbex is available");
    EXPECT_EQ (told[0].text, "Velkora Harbex 1.9.0 is available; you have 1.8.0.");

    // The delegate recorded the feed: its count, then each item.
    EXPECT_EQ (log.recordsContaining ("Finished loading appcast. Received 3 items: ").size(), 1);
    EXPECT_EQ (log.recordsContaining ("[Trace]\nTitle: Velkora Harbex").size(), 3);

    // The next background check tells nothing new; a check the user asks for tells it again.
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE (waitForChecks (2));
    EXPECT_EQ (told.size(), 1u);

    updater->checkForUpdates();
    ASSERT_TRUE (waitForChecks (3));
    EXPECT_EQ (told.size(), 2u);

    for (const auto& request : service->recentRequests())
    {
        const auto path = request["path"].toString();
        EXPECT_TRUE (path == "/" + ApplicationUpdater::FEED_PATH || path.startsWith ("/_test/")) << path;
    }
}

TEST_F (ApplicationUpdaterTest, UserHearsThatTheVersionIsTheNewestOnlyWhenAsking)
{
    // None of these is newer: the first equals the running version, a release candidate comes
    // before its release, and 1.7.2 is older.
    offer ({ item ("1.8.0+715598789", "1.8.0"), item ("1.8.0-rc.2", "1.8.0 RC 2"), item ("1.7.2", "1.7.2") });

    updater->checkForUpdatesInBackground();
    ASSERT_TRUE (waitForChecks (1));
    EXPECT_TRUE (told.empty());

    updater->checkForUpdates();
    ASSERT_TRUE (waitForChecks (2));
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].title, "Velkora Harbex is up to date");
    EXPECT_EQ (told[0].text, "No newer version than 1.8.0 is available.");
}

TEST_F (ApplicationUpdaterTest, ItemsWithoutOrWithInvalidVersionsAreNeverNewer)
{
    offer ({ R"({"title": "No version"})", item ("2.0", "2.0"), item ("9.9.9.9", "9.9.9.9") });

    updater->checkForUpdates();
    ASSERT_TRUE (waitForChecks (1));
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].title, "Velkora Harbex is up to date");
}

TEST_F (ApplicationUpdaterTest, UnreadableFeedIsToldOnlyWhenTheUserAsked)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/" + ApplicationUpdater::FEED_PATH);
    rule->setProperty ("not_json", true); // an HTML page instead of the feed
    // The var takes shared ownership of the rule, so the object created with new is freed along
    // with it.
    service->injectFault (juce::var (rule));

    const vt::test::ScopedLogLevel level (LogLevel::Error);
    vt::test::CapturingLogger log;

    updater->checkForUpdatesInBackground();
    ASSERT_TRUE (waitForChecks (1));
    EXPECT_TRUE (told.empty());
    // The background failure is silent for the user but still logged.
    EXPECT_EQ (log.recordsContaining ("Update check failed: ").size(), 1);

    service->clearFaults();
    updater->setFeedURL ("http://127.0.0.1:1/update/appcast_harbex_mac.xml");
    updater->checkForUpdates();
    // This address doesn't lead to the service, so no feed read is counted there and waitForChecks
    // could not succeed. The message itself is awaited.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !told.empty(); }, 10000));
    EXPECT_EQ (told[0].title, "Update check failed");
    EXPECT_EQ (log.recordsContaining ("Update check failed: ").size(), 2);
}

TEST_F (ApplicationUpdaterTest, BackgroundChecksRepeatAtTheInterval)
{
    updater->setUpdateCheckInterval (1);
    updater->checkForUpdatesInBackground();
    // A single call must lead to three reads within the ten seconds that waitForChecks allows.
    EXPECT_TRUE (waitForChecks (3));
}

TEST_F (ApplicationUpdaterTest, DeletedDuringACheckTellsNobody)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/" + ApplicationUpdater::FEED_PATH);
    // The delay is longer than the 2000 ms allowed below, so a deletion that waited for the answer
    // would fail the test.
    rule->setProperty ("delay_ms", 3000);
    service->injectFault (juce::var (rule));

    updater->checkForUpdates();
    // Makes sure the request has arrived, so that the deletion really falls within a running
    // check.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return feedReads() == 1; }));

    const auto started = juce::Time::getMillisecondCounter();
    ApplicationUpdater::deleteInstance();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);

    // Gives any message posted before the deletion the chance to arrive, as otherwise the empty
    // list would prove little.
    vt::test::runMessageLoopFor (100);
    EXPECT_TRUE (told.empty());
}
