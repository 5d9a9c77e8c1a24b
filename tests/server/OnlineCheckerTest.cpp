// The connectivity checker against the emulator's probe route and its faults.
#include "ServerTestSupport.h"

#include "server/OnlineChecker.h"
#include "server/VTHttp.h"

#include <gtest/gtest.h>

#include <memory>

using vt::test::DevService;

namespace
{
struct RecordingListener : OnlineChecker::Listener
{
    void onlineStateChanged (bool online) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        states.push_back (online);
    }

    std::vector<bool> states;
};

juce::var probeFault (const juce::String& kind, const juce::var& value)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/probe");
    rule->setProperty (juce::Identifier (kind), value);
    return juce::var (rule);
}

int countProbes (const DevService& service)
{
    int probes = 0;
    for (const auto& request : service.recentRequests())
        if (request["path"].toString() == "/probe" && request["method"].toString() == "HEAD")
            ++probes;
    return probes;
}
} // namespace

class OnlineCheckerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override
    {
        OnlineChecker::deleteInstance();
        OnlineChecker::setProbeAddress (service->baseUrl() + "probe");
        service->clearFaults();
        service->forgetRequests();
    }

    void TearDown() override
    {
        OnlineChecker::removeListenerWithoutCreating (&listener);
        vt::test::resetRequestLayer();
        service->clearFaults();
    }

    /** Runs one probe now and waits for it to end. */
    static void probeNow (OnlineChecker& checker)
    {
        const auto before = countProbes (*service);
        checker.startThread();
        ASSERT_TRUE (vt::test::waitUntil ([&] { return countProbes (*service) > before && !checker.isThreadRunning(); }));
    }

    static std::unique_ptr<DevService> service;
    RecordingListener listener;
};

std::unique_ptr<DevService> OnlineCheckerTest::service;

TEST_F (OnlineCheckerTest, RemovingAListenerNeverCreatesTheChecker)
{
    OnlineChecker::removeListenerWithoutCreating (&listener);
    EXPECT_EQ (OnlineChecker::getInstanceWithoutCreating(), nullptr);
}

TEST_F (OnlineCheckerTest, ReachableProbeChangesNothing)
{
    auto* checker = OnlineChecker::getInstance();
    checker->addListener (&listener);
    EXPECT_TRUE (checker->isOnline());
    EXPECT_EQ (checker->getThreadName(), "OnlineCheckThread");

    probeNow (*checker);
    vt::test::runMessageLoopFor (200);

    EXPECT_TRUE (checker->isOnline());
    EXPECT_TRUE (listener.states.empty());
    EXPECT_FALSE (checker->isTimerRunning());
}

TEST_F (OnlineCheckerTest, GoesOfflineAndBackWithTheTimerPeriods)
{
    auto* checker = OnlineChecker::getInstance();
    checker->addListener (&listener);
    checker->startTimer (OnlineChecker::onlinePeriodMs);

    // A reset connection reads as offline; the timer then probes every 3 s.
    service->injectFault (probeFault ("reset", true));
    probeNow (*checker);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.states.size() == 1; }));
    EXPECT_EQ (listener.states, std::vector<bool> { false });
    EXPECT_FALSE (checker->isOnline());
    EXPECT_EQ (checker->getTimerInterval(), OnlineChecker::offlinePeriodMs);

    // The next tick finds the network back: online again, every 5 s.
    service->clearFaults();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.states.size() == 2; }, 8000));
    EXPECT_EQ (listener.states, (std::vector<bool> { false, true }));
    EXPECT_TRUE (checker->isOnline());
    EXPECT_EQ (checker->getTimerInterval(), OnlineChecker::onlinePeriodMs);
}

TEST_F (OnlineCheckerTest, AnyHttpAnswerCountsAsOnline)
{
    auto* checker = OnlineChecker::getInstance();
    checker->addListener (&listener);

    for (const int status : { 404, 500 })
    {
        service->injectFault (probeFault ("status", status));
        probeNow (*checker);
        service->clearFaults();
    }

    vt::test::runMessageLoopFor (200);
    EXPECT_TRUE (checker->isOnline());
    EXPECT_TRUE (listener.states.empty());
}

TEST_F (OnlineCheckerTest, RefusedAndUnreachableAddressesReadAsOffline)
{
    for (const juce::String address : { "http://127.0.0.1:1/probe", "http://connectivity-check.example/" })
    {
        OnlineChecker::deleteInstance();
        OnlineChecker::setProbeAddress (address);
        auto* checker = OnlineChecker::getInstance();
        checker->startThread();
        EXPECT_TRUE (vt::test::waitUntil ([&] { return !checker->isOnline(); })) << address;
    }
}

TEST_F (OnlineCheckerTest, AFailedRequestProbesAtOnce)
{
    auto* checker = OnlineChecker::getInstance();
    VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };

    EXPECT_THROW (VTHttp::request ("GET", "http://127.0.0.1:1/api/v3/users/auth/me", {}, {}, nullptr), VTHttp::HttpException);
    EXPECT_TRUE (vt::test::waitUntil ([&] { return countProbes (*service) == 1 && !checker->isThreadRunning(); }));
}

TEST_F (OnlineCheckerTest, SilentlyOfflineAfterAFailedSignInThenTheTimerFindsTheNetwork)
{
    auto* checker = OnlineChecker::getInstance();
    checker->addListener (&listener);

    // What the application does when a sign-in request fails: offline without a word, a probe in 3 s.
    checker->setOnlineWithoutNotifying (false);
    checker->startTimer (OnlineChecker::offlinePeriodMs);
    vt::test::runMessageLoopFor (200);
    EXPECT_FALSE (checker->isOnline());
    EXPECT_TRUE (listener.states.empty());

    // The probe reaches the emulator: the change back to online is told as usual.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !listener.states.empty(); }, 8000));
    EXPECT_EQ (listener.states, std::vector<bool> { true });
    EXPECT_TRUE (checker->isOnline());
    EXPECT_EQ (checker->getTimerInterval(), OnlineChecker::onlinePeriodMs);
    EXPECT_EQ (countProbes (*service), 1);
}

TEST_F (OnlineCheckerTest, PostingTheCurrentStateTellsEveryListenerLaterWithoutProbing)
{
    auto* checker = OnlineChecker::getInstance();
    RecordingListener other;
    checker->addListener (&listener);
    checker->addListener (&other);

    checker->postCurrentState();
    checker->setOnlineWithoutNotifying (false);
    checker->postCurrentState();

    // Nothing arrives on the calling turn of the loop; then both posts, each with the state of its moment.
    EXPECT_TRUE (listener.states.empty());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.states.size() == 2 && other.states.size() == 2; }));
    EXPECT_EQ (listener.states, (std::vector<bool> { true, false }));
    EXPECT_EQ (other.states, (std::vector<bool> { true, false }));
    EXPECT_EQ (countProbes (*service), 0);

    // A post still queued when the checker goes is dropped.
    checker->postCurrentState();
    OnlineChecker::removeListenerWithoutCreating (&other);
    OnlineChecker::deleteInstance();
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (listener.states.size(), 2u);
}
