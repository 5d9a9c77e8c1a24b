// The side panel's preferences buttons: their layout with and without the notifications toggle, the toggle's
// feature states, its callback, and the refresh button against the emulator (the spinner follows the user task).
#include "ui/mainwindow/VTPreferencesComponent.h"

#include "core/FeatureManager.h"
#include "core/UserSettings.h"
#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/support/FlagStates.h"
#include "ui/support/Screens.h"
#include "ui/support/WindowedComponent.h"

#include "ui/support/DrawingTest.h"
#include "ui/widgets/TaskPanel.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using vt::test::runMessageLoopUntil;

/** Records whether the spinner was ever shown. */
struct ShownWatcher : public juce::ComponentListener
{
    // The flag only goes up: a spinner shown and hidden again between two looks of the test still
    // leaves true. A test that reuses the watcher lowers it itself before the next click.
    void componentVisibilityChanged (juce::Component& c) override { shown = shown || c.isVisible(); }
    bool shown = false;
};

// Paths are compared whole. The user path is the beginning of the storage path, so a comparison by
// prefix would count a storage request as a user request too.
int countRequests (vt::test::DevService& service, const juce::String& path)
{
    int n = 0;
    for (const auto& request : service.recentRequests())
        n += request["path"].toString() == path ? 1 : 0;
    return n;
}

// One rule for the emulator, with the kind as the property's name: fault (user, "status", 401)
// gives an object with "path" set to the user path and "status" set to 401. The value's type
// follows the kind: a number, a bool or a text.
juce::var fault (const juce::String& path, const juce::String& kind, const juce::var& value)
{
    // Reference counted: the var returned below takes the object over, so nothing here deletes it.
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", path);
    rule->setProperty (juce::Identifier (kind), value);
    return juce::var (rule);
}

/** The theme model, the font table and the task panel that the views make are gone after each test. */
struct VTPreferencesComponentTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        TaskPanel::deleteInstance();
        // The override replaces the base's teardown, so it has to be called by hand, after the
        // panel is gone.
        vt::test::DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (VTPreferencesComponentTest, LaysTheButtonsOutByFeatureState)
{
    vt::test::FlagStates flags;
    struct Case
    {
        FeatureState state;
        int width;
        juce::Rectangle<int> notifications, preferences, refresh;
        bool visible, enabled;
    };
    // At width 150 the three buttons take 24 + 24 + 30 = 78, and the remaining 72 make two gaps of
    // 36: x is 0, 60 and 120. The hidden toggle gives up its place but not its gap, so the others
    // move to 0 and 60. At width 60 the gap is (60 - 78) / 2 = -9. The y of 8 is (40 - 24) / 2.
    const Case cases[] = {
        { FeatureState::enabled, 150, { 0, 8, 24, 24 }, { 60, 8, 24, 24 }, { 120, 8, 30, 24 }, true, true },
        { FeatureState::blocked, 150, { 0, 8, 24, 24 }, { 60, 8, 24, 24 }, { 120, 8, 30, 24 }, true, false },
        { FeatureState::disabled, 150, {}, { 0, 8, 24, 24 }, { 60, 8, 30, 24 }, false, false },
        // A gap of -9 makes the buttons overlap.
        { FeatureState::enabled, 60, { 0, 8, 24, 24 }, { 15, 8, 24, 24 }, { 30, 8, 30, 24 }, true, true },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (flags.set ({ { Feature::notificationsPanel, c.state } }));
        VTPreferencesComponent component;
        component.setSize (c.width, 40);
        // The result is not checked here: after a timeout the expectations below fail with the
        // state in their message.
        runMessageLoopUntil ([&] { return component.getNotificationsButton().isVisible() == c.visible; }, 2000);
        // Laid out once more by hand, since the layout made by setSize() may date from before the
        // flag's state reached the toggle.
        component.resized();
        auto& bell = component.getNotificationsButton();
        EXPECT_EQ (bell.isVisible(), c.visible) << (int)c.state;
        // For a hidden toggle neither the place nor the enabling counts; the disabled row's empty
        // rectangle and its last false are mere fillers.
        if (c.visible)
        {
            EXPECT_EQ (bell.getBounds(), c.notifications) << c.width;
            EXPECT_EQ (bell.isEnabled(), c.enabled);
        }
        EXPECT_EQ (component.getPreferencesButton().getBounds(), c.preferences) << (int)c.state << " " << c.width;
        EXPECT_EQ (component.getRefreshButton().getBounds(), c.refresh);
        // Spinner and refresh button share one place, because one stands in for the other while a
        // refresh runs.
        EXPECT_EQ (component.getRefreshSpinner().getBounds(), c.refresh);
        EXPECT_FALSE (component.getRefreshSpinner().isVisible());
    }
}

TEST_F (VTPreferencesComponentTest, BlockedToggleIgnoresClicksAndEnabledOneCallsBack)
{
    vt::test::FlagStates flags;
    for (auto state : { FeatureState::blocked, FeatureState::enabled })
    {
        ASSERT_TRUE (flags.set ({ { Feature::notificationsPanel, state } }));
        VTPreferencesComponent component;
        juce::Array<bool> told;
        component.m_onNotificationsToggled = [&] (bool on) { told.add (on); };
        vt::test::WindowedComponent host (component, 150, 40);
        // The component may hear of the state through the message loop, so the click has to wait
        // until the toggle is enabled or greyed out as the case wants.
        runMessageLoopUntil ([&] { return component.getNotificationsButton().isEnabled() == (state == FeatureState::enabled); },
                             2000);
        host.click (component.getNotificationsButton());
        if (state == FeatureState::blocked)
        {
            EXPECT_TRUE (told.isEmpty());
            EXPECT_FALSE (component.getNotificationsButton().getToggleState());
            continue;
        }
        // The whole history is compared, not the last entry, so a callback made twice for one
        // click would fail as well.
        EXPECT_EQ (told, juce::Array<bool> ({ true }));
        host.click (component.getNotificationsButton());
        EXPECT_EQ (told, juce::Array<bool> ({ true, false }));

        // From outside: no click, no state notice, but the callback hears the state even when unchanged.
        component.toggleNotificationsButton (true);
        component.toggleNotificationsButton (true);
        EXPECT_TRUE (component.getNotificationsButton().getToggleState());
        EXPECT_EQ (told, juce::Array<bool> ({ true, false, true, true }));
    }
}

TEST_F (VTPreferencesComponentTest, SpinnerCallPendingForADeletedComponentIsDropped)
{
    // The task is never started: it only serves as the argument of the two notices below.
    auto task = std::make_shared<VTServerTask> ([] (VTServerTask*) { return true; }, "updateUserInfoAsync");
    // Posted as a task's thread would, then the component goes before the message loop runs them. The next
    // component of the same kind is mostly made at the very address of the first: the calls must not reach it.
    auto first = std::make_unique<VTPreferencesComponent>();
    first->taskStarted (task);
    first->taskFinished (task);
    first.reset();
    auto second = std::make_unique<VTPreferencesComponent>();
    ShownWatcher watcher;
    second->getRefreshSpinner().addComponentListener (&watcher);

    // Posted calls run in their order. When this one signals, whatever the first component posted
    // has already had its turn, so the checks below do not come too early.
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { done.signal(); });
    // wait (0) only looks at the event. A blocking wait would hold up the message thread, which is
    // the one that has to run the posted call.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.wait (0); }, 2000));
    EXPECT_FALSE (watcher.shown);
    EXPECT_FALSE (second->getRefreshSpinner().isVisible());
    // The watcher is declared after the component and so is destroyed before it; left registered,
    // it would be called by the dying spinner when it no longer exists.
    second->getRefreshSpinner().removeComponentListener (&watcher);
}

TEST_F (VTPreferencesComponentTest, RefreshReloadsTheUserAndTheStorageWhileTheSpinnerTurns)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    VTPreferencesComponent component;
    component.setSize (150, 40);
    ShownWatcher watcher;
    component.getRefreshSpinner().addComponentListener (&watcher);
    // A reference to the manager's own member, so the wait at the end of each row looks at the
    // task the manager holds at that time.
    auto& storageTask = demo.manager().m_storageInfoTask;
    ASSERT_NE (storageTask, nullptr);

    const juce::String user ("/api/v3/users/auth/me"), storage ("/api/v3/users/auth/me/space");
    const juce::String figures (R"({"maxAvailableStorage": 7000, "uploadSpaceUsed": 300, "mediaLibrarySpaceUsed": 1234})");
    // The rows build on each other: the "body" row brings in the 1234, and the four storage
    // failures after it expect to find it still there. An empty path injects no fault.
    struct Case
    {
        juce::String path, kind;
        juce::var value;
        juce::uint64 spaceUsed; // the user's figure after the refresh; 0: not checked
    };
    // A sound answer, then the failures of either request: the spinner stops and the button returns each time.
    // While the user answer fails, the storage answer alone sets the figures, and a bad one leaves them be.
    for (const auto& c :
         { Case { "", "", {}, 0 }, Case { user, "status", 401, 0 }, Case { user, "status", 500, 0 },
           Case { user, "not_json", true, 0 }, Case { user, "reset", true, 0 }, Case { storage, "body", figures, 1234 },
           Case { storage, "status", 401, 1234 }, Case { storage, "status", 500, 1234 }, Case { storage, "not_json", true, 1234 },
           Case { storage, "reset", true, 1234 } })
    {
        const auto label = c.path + " " + c.kind;
        demo.service().clearFaults();
        if (c.path.isNotEmpty())
            demo.service().injectFault (fault (c.path, c.kind, c.value));
        // Storage rows carry two faults at once. With the user request failing, the figures
        // checked below can come from nowhere but the storage answer.
        if (c.path == storage)
            demo.service().injectFault (fault (user, "status", 500));
        // Requests and watcher start afresh before the click; otherwise the waits below could be
        // met by what the previous row left behind.
        demo.service().forgetRequests();
        watcher.shown = false;

        component.buttonClicked (&component.getRefreshButton());
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return countRequests (demo.service(), user) >= 1 && countRequests (demo.service(), storage) >= 1; }, 10000))
            << label;
        // The shown flag is essential: before the spinner starts, the button is visible and the
        // spinner hidden too, so those two conditions alone would hold at once. The component is
        // in no window here; isVisible() reads the component's own flag, so that does not matter.
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            { return watcher.shown && component.getRefreshButton().isVisible() && !component.getRefreshSpinner().isVisible(); },
            10000))
            << label;
        // The figures are read, and the next row's faults set, only when the storage thread is
        // done. A thread still running would make the later rows meaningless, hence an assertion.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !storageTask->isThreadRunning(); }, 10000)) << label;
        if (c.spaceUsed != 0)
        {
            // Looked up after the refresh, so that the check reads the user who is signed in now.
            auto signedIn = VTUser::getSignedInUser();
            ASSERT_NE (signedIn, nullptr) << label;
            EXPECT_EQ (signedIn->mediaLibrarySpaceUsed.load(), c.spaceUsed) << label;
            EXPECT_EQ (signedIn->maxAvailableStorage.load(), 7000u) << label;
        }
    }

    // Offline, the storage is not asked for.
    demo.service().clearFaults();
    demo.service().forgetRequests();
    // The checker is shared by the whole process, so its state is noted here and put back at the
    // end.
    auto* checker = OnlineChecker::getInstance();
    const bool wasOnline = checker->isOnline();
    checker->setOnlineWithoutNotifying (false);
    component.buttonClicked (&component.getRefreshButton());
    // A request that must not come gives nothing to wait for, so the loop runs for a fixed time
    // before the count is taken.
    vt::test::runMessageLoopFor (300);
    EXPECT_EQ (countRequests (demo.service(), storage), 0);
    checker->setOnlineWithoutNotifying (wasOnline);
    component.getRefreshSpinner().removeComponentListener (&watcher);
}

TEST_F (VTPreferencesComponentTest, TheToggleFollowsTheServiceFlagSwitch)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    // Puts one flag into the emulator, for "blocked" as {"flags": {"<name>": "blocked"}}, and
    // tells whether the service answered 200. The client learns of it with its next poll.
    const auto switchFlag = [&] (const juce::String& state)
    {
        const auto body = R"({"flags": {"harbex-notifications_panel": ")" + state + R"("}})";
        return demo.service().send ("PUT", "_test/flags", body, { "Content-Type: application/json" }).status == 200;
    };
    ASSERT_TRUE (switchFlag ("enabled"));

    // The feature manager's own client polls the emulator's flag source, as it would the service.
    const auto defaults = juce::JSON::parse (
        juce::String::fromUTF8 (BinaryData::DeploymentDefaults_json, BinaryData::DeploymentDefaults_jsonSize));
    auto* config = new juce::DynamicObject();
    config->setProperty ("mobileKey", defaults[juce::Identifier (UserSettings::FEATURE_FLAGS_MOBILE_KEY)]);
    config->setProperty ("flagsURL", demo.service().baseUrl() + "flags");
    config->setProperty ("flagsPollIntervalMs", 50);
    // All holders of a SharedResourcePointer share one instance, so the manager started here is
    // the one that other holders in the process see.
    juce::SharedResourcePointer<FeatureManager> features;
    features->init (juce::var (config), nullptr);
    // The first poll has to be in before the component is made, so that the first row's "blocked"
    // is a real change from "enabled".
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return features->getFeatureState (Feature::notificationsPanel) == FeatureState::enabled; }, 10000));

    VTPreferencesComponent component;
    juce::Array<bool> told;
    component.m_onNotificationsToggled = [&] (bool on) { told.add (on); };
    vt::test::WindowedComponent host (component, 150, 40);
    auto& bell = component.getNotificationsButton();

    struct Case
    {
        const char* state;
        bool visible, enabled;
        juce::Rectangle<int> preferences, refresh;
    };
    // Each row differs from the state before it, so each needs a switch to get through. The
    // disabled row expects the hidden toggle to be enabled: the grey of the blocked row must not
    // stay on it.
    for (const auto& c : { Case { "blocked", true, false, { 60, 8, 24, 24 }, { 120, 8, 30, 24 } },
                           Case { "disabled", false, true, { 0, 8, 24, 24 }, { 60, 8, 30, 24 } },
                           Case { "enabled", true, true, { 60, 8, 24, 24 }, { 120, 8, 30, 24 } } })
    {
        ASSERT_TRUE (switchFlag (c.state)) << c.state;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return bell.isVisible() == c.visible && bell.isEnabled() == c.enabled; }, 10000))
            << c.state;
        // No resized() by hand this time: the change of the flag alone has to lay the buttons out
        // again.
        EXPECT_EQ (component.getPreferencesButton().getBounds(), c.preferences) << c.state;
        EXPECT_EQ (component.getRefreshButton().getBounds(), c.refresh) << c.state;

        // Emptied before the click, since turning the toggle off at the end of a row calls back as
        // well.
        told.clearQuick();
        if (c.visible)
        {
            EXPECT_EQ (bell.getBounds(), juce::Rectangle<int> (0, 8, 24, 24)) << c.state;
            host.click (bell);
        }
        // Only the shown, enabled toggle answers a click (and is turned off again for the next case).
        EXPECT_EQ (told, c.visible && c.enabled ? juce::Array<bool> ({ true }) : juce::Array<bool>()) << c.state;
        if (bell.getToggleState())
            host.click (bell);
        EXPECT_FALSE (bell.getToggleState()) << c.state;
    }
}
