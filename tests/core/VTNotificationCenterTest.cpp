#include "core/VTNotificationCenter.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool hasSessionBus()
{
    return juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty();
}
} // namespace

TEST (VTNotificationCenter, DeliversTitleAndTextToTheNotificationServer)
{
    if (!hasSessionBus())
        GTEST_SKIP() << "needs the private session bus of scripts/support/test-session";

    vt::test::FakeNotificationServer server;
    ASSERT_TRUE (server.isRunning());

    // Titles of their own, as other test processes may notify too.
    const auto title = "Moved " + juce::Uuid().toString();
    const auto text = juce::String::fromUTF8 (u8"Caf\u00e9 \u2713 \"quoted\" & <tagged>");
    const auto secondTitle = "Second " + juce::Uuid().toString();

    // From a worker thread as well as from the message thread.
    std::thread worker ([&] { VTNotificationCenter::displayMessage (title, text, {}, 0); });
    worker.join();
    VTNotificationCenter::displayMessage (secondTitle, "From the message thread", {}, 42);

    EXPECT_TRUE (vt::test::waitUntil ([&] { return server.hasReceived (title, text); }));
    EXPECT_TRUE (vt::test::waitUntil ([&] { return server.hasReceived (secondTitle, "From the message thread"); }));
}

TEST (VTNotificationCenter, WithoutAServerReturnsAtOnce)
{
    if (!hasSessionBus())
        GTEST_SKIP() << "needs the private session bus of scripts/support/test-session";

    {
        // The name is held once and given back, so that nobody owns it now (unless another test process
        // takes it meanwhile, which changes nothing here).
        vt::test::FakeNotificationServer server;
        ASSERT_TRUE (server.isRunning());
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    VTNotificationCenter::displayMessage ("Nobody listens", "Nothing is shown", {}, 0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
}
