// The side panel's preferences buttons: their layout with and without the notifications toggle, the toggle's
// feature states, its callback, and the refresh button against the emulator (the spinner follows the user task).
#include "ui/mainwindow/VTPreferencesComponent.h"

#include "library/MediaLibManager.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/support/FlagStates.h"
#include "ui/support/Screens.h"
#include "ui/support/WindowedComponent.h"

#include "ui/support/DrawingTest.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

namespace
{
using vt::test::runMessageLoopUntil;

/** Records whether the spinner was ever shown. */
struct ShownWatcher : public juce::ComponentListener
{
    void componentVisibilityChanged (juce::Component& c) override { shown = shown || c.isVisible(); }
    bool shown = false;
};

int countRequests (vt::test::DevService& service, const juce::String& path)
{
    int n = 0;
    for (const auto& request : service.recentRequests())
        n += request["path"].toString() == path ? 1 : 0;
    return n;
}

juce::var fault (const juce::String& path, const juce::String& kind, const juce::var& value)
{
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
        runMessageLoopUntil ([&] { return component.getNotificationsButton().isVisible() == c.visible; }, 2000);
        component.resized();
        auto& bell = component.getNotificationsButton();
        EXPECT_EQ (bell.isVisible(), c.visible) << (int)c.state;
        if (c.visible)
        {
            EXPECT_EQ (bell.getBounds(), c.notifications) << c.width;
            EXPECT_EQ (bell.isEnabled(), c.enabled);
        }
        EXPECT_EQ (component.getPreferencesButton().getBounds(), c.preferences) << (int)c.state << " " << c.width;
        EXPECT_EQ (component.getRefreshButton().getBounds(), c.refresh);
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
        runMessageLoopUntil ([&] { return component.getNotificationsButton().isEnabled() == (state == FeatureState::enabled); },
                             2000);
        host.click (component.getNotificationsButton());
        if (state == FeatureState::blocked)
        {
            EXPECT_TRUE (told.isEmpty());
            EXPECT_FALSE (component.getNotificationsButton().getToggleState());
            continue;
        }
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
    auto component = std::make_unique<VTPreferencesComponent>();
    auto task = std::make_shared<VTServerTask> ([] (VTServerTask*) { return true; }, "updateUserInfoAsync");
    // Posted as a task's thread would, then the component goes before the message loop runs them.
    component->taskStarted (task);
    component->taskFinished (task);
    component.reset();
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { done.signal(); });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.wait (0); }, 2000));
}

TEST_F (VTPreferencesComponentTest, RefreshReloadsTheUserWhileTheSpinnerTurns)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    VTPreferencesComponent component;
    component.setSize (150, 40);
    ShownWatcher watcher;
    component.getRefreshSpinner().addComponentListener (&watcher);

    const juce::String user ("/api/v3/users/auth/me");
    struct Case
    {
        juce::String kind;
        juce::var value;
    };
    // A sound answer, then the failures: the spinner stops and the button returns each time.
    for (const auto& c :
         { Case { "", {} }, Case { "status", 401 }, Case { "status", 500 }, Case { "not_json", true }, Case { "reset", true } })
    {
        demo.service().clearFaults();
        if (c.kind.isNotEmpty())
            demo.service().injectFault (fault (user, c.kind, c.value));
        demo.service().forgetRequests();
        watcher.shown = false;

        component.buttonClicked (&component.getRefreshButton());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return countRequests (demo.service(), user) >= 1; }, 10000)) << c.kind;
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            { return watcher.shown && component.getRefreshButton().isVisible() && !component.getRefreshSpinner().isVisible(); },
            10000))
            << c.kind;
    }
    demo.service().clearFaults();
    component.getRefreshSpinner().removeComponentListener (&watcher);
}
