/*
 * Drives grouped error alerts through their whole life: records are grouped by kind, a release
 * turns them into one alert per kind, and a window follows on the message thread. A release
 * returns its alerts at once, but the windows need a running message loop, so the tests check the
 * returned data first and then wait for the window. Tests that open a window swap in a recording
 * factory, which hands out plain components. Open alerts are dismissed before a test ends, because
 * modal components are global to the process.
 */
#include "library/GroupedAlerts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Type = GroupedAlerts::ErrorMessage::Type;

/** Alerts as data: the window factory of a test makes plain components and records what it was asked. */
struct RecordingFactory
{
    struct Made
    {
        juce::String title, message;
    };
    juce::Array<Made> made;

    RecordingFactory() = default;
    explicit RecordingFactory (GroupedAlerts& alerts) { install (alerts); }

    // The stored callback keeps a pointer to this object, so the recorder must live until the last
    // posted alert has been built.
    void install (GroupedAlerts& alerts)
    {
        alerts.setWindowFactory (
            [this] (const juce::String& title, const juce::String& text)
            {
                // Checked in each build, whichever thread asked for the alert, because JUCE
                // components belong to the message thread.
                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                made.add ({ title, text });
                return std::make_unique<juce::Component> ("alert");
            });
    }
};

struct Notifications
{
    // Title and text are joined with " / ", so one string comparison covers both and their order.
    juce::StringArray heard;
    GroupedAlerts::Notifier notifier()
    {
        return [this] (const juce::String& title, const juce::String& text) { heard.add (title + " / " + text); };
    }
};

/** Dismisses whatever alert is still open so that no window outlives its test. */
void closeOpenAlerts()
{
    // JUCE stops counting a component as modal as soon as exitModalState is called, so each turn
    // finds the next open alert and the loop ends.
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);
    // Modal callbacks and the deletion of windows run asynchronously; without these 20 ms they
    // would spill into the next test.
    vt::test::runMessageLoopFor (20);
}
} // namespace

TEST (GroupedAlerts, TwoFailedDownloadsOfOneRequestGiveOneAlert)
{
    GroupedAlerts alerts;
    RecordingFactory factory (alerts);
    alerts.group ("Download error", "kick.wav", "100001,100002", Type::Download);
    alerts.group ("Download error", "snare.wav", "100001,100002", Type::Download);

    // The argument stands for work still running: 0 lets the alerts out, while the tests that pass
    // 1 get nothing.
    const auto shown = alerts.release (0);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0].title, "The following files couldn't be downloaded");
    EXPECT_EQ (shown[0].text, "kick.wav\nsnare.wav\n");

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return alerts.getOpenAlertWindow() != nullptr; }));
    ASSERT_EQ (factory.made.size(), 1);
    EXPECT_EQ (factory.made[0].title, "The following files couldn't be downloaded");
    EXPECT_EQ (factory.made[0].message, "kick.wav\nsnare.wav\n");
    EXPECT_TRUE (alerts.getOpenAlertWindow()->isCurrentlyModal());
    // The id text is kept whole, not split at its comma, and the second record's equal text adds
    // no second entry.
    EXPECT_EQ (alerts.getOpenAlertCancelIds(), juce::StringArray ("100001,100002"));

    // Shown once: a later release has nothing left.
    EXPECT_TRUE (alerts.release (0).isEmpty());
    closeOpenAlerts();
    EXPECT_EQ (alerts.getOpenAlertWindow(), nullptr);
    EXPECT_TRUE (alerts.getOpenAlertCancelIds().isEmpty());
}

TEST (GroupedAlerts, HeldWhileAnImportOrUploadRunsThenOneAlertPerKindInKindOrder)
{
    GroupedAlerts alerts;
    RecordingFactory factory (alerts);
    // Grouped as download, upload, unrecorded, import, so the order expected below can't come from
    // the order of arrival.
    alerts.group ("Download error", "pad.wav", "d1", Type::Download);
    alerts.group ("Server error", "loop.wav: upload refused", {}, Type::Upload);
    alerts.group ("Failed to record downloaded file", "kick.wav", "d2", Type::Unrecorded);
    alerts.group ("Couldn't import", "bass.wav: not a sound", {}, Type::Import);

    EXPECT_TRUE (alerts.release (1).isEmpty());
    // Gives a window posted by mistake the time to appear; checking at once would pass even if one
    // was on its way.
    vt::test::runMessageLoopFor (50);
    EXPECT_TRUE (factory.made.isEmpty());

    const auto shown = alerts.release (0);
    ASSERT_EQ (shown.size(), 4);
    EXPECT_EQ (shown[0].title, "The following files couldn't be uploaded");
    EXPECT_EQ (shown[1].title, "The following files couldn't be imported");
    EXPECT_EQ (shown[2].title, "The following files couldn't be downloaded");
    EXPECT_EQ (shown[3].title, "The following files were downloaded, but the library couldn't save their records");
    EXPECT_EQ (shown[0].text, "loop.wav: upload refused\n");
    EXPECT_EQ (shown[3].text, "kick.wav\n");

    // All four windows are built without the earlier ones being dismissed.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return factory.made.size() == 4; }));
    EXPECT_EQ (factory.made[0].title, shown[0].title);
    EXPECT_EQ (factory.made[2].title, shown[2].title);
    EXPECT_EQ (factory.made[3].title, shown[3].title);
    // The entries stay, emptied.
    EXPECT_EQ (alerts.m_alertMessages.size(), 5u);
    for (const auto& entry : alerts.m_alertMessages)
        EXPECT_TRUE (entry.second.isEmpty());
    closeOpenAlerts();
}

TEST (GroupedAlerts, RecordsWithoutALineAreNeverStored)
{
    GroupedAlerts alerts;
    alerts.group ("Download error", {}, "c", Type::Download);
    // A ready record takes the kind third and the cancel id last, while the overload with separate
    // texts takes the id third and the kind last.
    alerts.group ({ "Server error", {}, Type::Upload, {} });
    alerts.group ({ "Never", "hidden.wav", Type::Hidden, {} }); // a ready record of the hidden kind
    EXPECT_TRUE (alerts.m_alertMessages.empty());

    // The text overload does not check the kind, but a hidden record is never shown.
    alerts.group ("Never", "hidden.wav", {}, Type::Hidden);
    // Looking a kind up with [] may itself create an empty entry, so the size of 1 is what proves
    // that the record was stored.
    EXPECT_EQ (alerts.m_alertMessages[Type::Hidden].size(), 1);
    EXPECT_TRUE (alerts.release (0).isEmpty());
    vt::test::runMessageLoopFor (30);
    EXPECT_EQ (alerts.getOpenAlertWindow(), nullptr);
}

TEST (GroupedAlerts, AlertTextAndCancelIds)
{
    juce::Array<GroupedAlerts::ErrorMessage> records;
    // Ten records share one id, which must appear once in the alert's cancel ids.
    for (int i = 0; i < 10; ++i)
        records.add ({ "Download error", "file" + juce::String (i) + ".wav", Type::Download, "same-id" });
    // This record and the hidden one add neither a line nor their cancel id.
    records.add ({ "Download error", {}, Type::Download, "no-line" });
    records.add ({ "Never", "hidden.wav", Type::Hidden, "hidden-id" });
    // A record of kind None does count, and its id differs from the others by case only, so it is
    // kept as a second id.
    records.add ({ "Download error", "other.wav", Type::None, "Same-Id" });

    const auto alert = GroupedAlerts::makeAlert ("Title", records);
    EXPECT_EQ (alert.cancelIds, juce::StringArray ("same-id", "Same-Id"));
    EXPECT_TRUE (alert.text.endsWith ("file9.wav\nother.wav\n"));
    // Ten files plus other.wav make 11 lines; the two skipped records leave no blank line behind.
    EXPECT_EQ (juce::StringArray::fromLines (alert.text.trimEnd()).size(), 11);

    EXPECT_TRUE (GroupedAlerts::makeAlert ("Title", {}).text.isEmpty());
}

TEST (GroupedAlerts, EachRecordIsOneLineWithControlCharactersAsBlanks)
{
    struct Case
    {
        const char* fileName;
        const char* line;
    };
    // Each control character becomes one blank and runs aren't merged: the two between "bell" and
    // "[31m" give two blanks. When adding a case, mind that a C++ hex escape swallows all hex
    // digits that follow it, so a letter from a to f right after one changes the character.
    const Case cases[] = {
        { "Two\nlines.wav", "Two lines.wav" },
        { "tab\there\r.wav: refused (HTTP 400)", "tab here .wav: refused (HTTP 400)" },
        { "bell\x07\x1b[31mred\x7f.wav", "bell  [31mred .wav" },
        { "back\\slash.wav", "back\\slash.wav" },
        { "caf\xc3\xa9 \xc2\x85next.wav", "caf\xc3\xa9  next.wav" }, // a C1 line break (U+0085) too
    };

    for (auto type : { Type::Upload, Type::Import, Type::Download })
    {
        for (const auto& c : cases)
        {
            // The names go through fromUTF8 because the plain char constructor of juce::String is
            // meant for ASCII, and the last case has bytes above 127.
            const auto alert = GroupedAlerts::makeAlert ("Title", { { "Error", juce::String::fromUTF8 (c.fileName), type, {} } });
            EXPECT_EQ (alert.text, juce::String::fromUTF8 (c.line) + "\n") << c.fileName;
        }
    }
}

TEST (GroupedAlerts, OneDesktopNotificationPerKindFromItsFirstRecord)
{
    GroupedAlerts alerts;
    Notifications notifications;
    alerts.setNotifier (notifications.notifier());
    // Three records of one kind, numbered 0 to 2; only number 0 may be heard.
    for (int i = 0; i < 3; ++i)
        alerts.queueNotification (
            { "Files import", "New files have been imported to your sound Library " + juce::String (i), Type::Upload, {} });
    alerts.queueNotification ({ "Downloads", "Done", Type::Download, {} });

    alerts.release (1);
    EXPECT_TRUE (notifications.heard.isEmpty());

    alerts.release (0);
    // Read straight after the release without running the message loop, so the notifier has to be
    // called within release itself.
    EXPECT_EQ (notifications.heard,
               juce::StringArray ("Files import / New files have been imported to your sound Library 0", "Downloads / Done"));
    // Numbers 1 and 2 were dropped with the first release, not kept for a later one.
    alerts.release (0);
    EXPECT_EQ (notifications.heard.size(), 2);
}

TEST (GroupedAlerts, APluginRequestClosesTheAlertThatListsItsId)
{
    GroupedAlerts alerts;
    RecordingFactory factory (alerts);
    alerts.group ("Download error", "kick.wav", "req-1", Type::Download);
    // Both files share one alert that lists two ids; naming just req-2 below is enough to close
    // all of it.
    alerts.group ("Download error", "hat.wav", "req-2", Type::Download);
    alerts.release (0);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return alerts.getOpenAlertWindow() != nullptr; }));

    alerts.closeAlertsFor ({ "req-9", "REQ-1" }); // nothing matches (case counts)
    vt::test::runMessageLoopFor (50);
    ASSERT_NE (alerts.getOpenAlertWindow(), nullptr);

    // From a connection thread: the window itself is only touched on the message thread.
    std::thread ([&] { alerts.closeAlertsFor ({ "req-9", "req-2" }); }).join();
    // The thread has already been joined, yet the window closes only once the message loop runs
    // here.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return alerts.getOpenAlertWindow() == nullptr; }));
    EXPECT_TRUE (alerts.getOpenAlertCancelIds().isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (GroupedAlerts, AnAlertOutlivesItsOwner)
{
    RecordingFactory factory; // outlives the owner: the posted alert still uses it
    {
        GroupedAlerts alerts;
        factory.install (alerts);
        alerts.group ("Download error", "kick.wav", "req-1", Type::Download);
        // No message loop runs before the owner is destroyed, so the window is built when the
        // owner is already gone.
        alerts.release (0);
    }
    // With the owner gone, the window can be found only through JUCE's own list of modal
    // components.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    EXPECT_EQ (factory.made.size(), 1);
    closeOpenAlerts(); // dismissing it touches nothing of the deleted owner
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
