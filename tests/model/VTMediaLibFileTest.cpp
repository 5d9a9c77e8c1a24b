// The media item: defaults and identity, state setters and notifications, the JSON form in both directions
// (reset and kept keys, lookup ids, 64-bit ids, tags), and the paths it resolves.
#include "model/VTMediaLibFile.h"
#include "model/PlacePath.h"

#include "ModelTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;
using Origin = VTMediaLibFile::DataOrigin;

namespace
{
// Reads the literal as UTF-8, so names beyond ASCII survive. The assertion wants an object or an
// array at the top level, because a mistyped literal parses to a void var and the test would then
// run on an empty item. Tests that need a plain string or a void value build the juce::var
// themselves.
juce::var json (const char* text)
{
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text));
    jassert (parsed.isObject() || parsed.isArray());
    return parsed;
}

// The origin defaults to Service, under which keys such as "local", "fullPath", "relativePath" and
// "localHash" are ignored. A test that relies on one of them must pass Origin::Application, or it
// checks the defaults instead. The parent is a raw pointer that the caller keeps alive.
std::unique_ptr<VTMediaLibFile> itemFrom (const char* text, Origin origin = Origin::Service, VTMediaLibFile* parent = nullptr)
{
    return std::make_unique<VTMediaLibFile> (json (text), parent, origin);
}

// Writes each callback down as a word, in the order of arrival, so that one comparison checks both
// which notifications came and how many.
struct RecordingListener : public VTMediaLibFile::Listener
{
    void VTMediaLibFileChanged (VTMediaLibFile*) override { calls.push_back ("changed"); }
    void VTMediaLibFileFavedChanged (VTMediaLibFile*) override { calls.push_back ("faved"); }
    void VTMediaLibFilePlayerStateChanged (VTMediaLibFile* item) override
    {
        // Takes the number from the item at the moment of the call, so the text also shows that
        // the state was stored before the listener heard of it. played gives 0, paused 1, Loading
        // 2 and stopped 3; renumbering the enum breaks the expected strings.
        calls.push_back ("player " + std::to_string ((int)item->m_playerState.load()));
    }
    void VTMediaLibFileStateChanged (VTMediaLibFile* item) override
    {
        // The number is the stored MediaFileState; Syncing shows up as "state 4".
        calls.push_back ("state " + std::to_string ((int)item->m_fileState.load()));
    }
    void VTMediaLibFileProgressChanged (VTMediaLibFile*) override { calls.push_back ("progress"); }
    void VTMediaLibFileRatingChanged (VTMediaLibFile*) override { calls.push_back ("rating"); }

    // Has no lock, so callbacks have to arrive on the thread that runs the test. Posted ones do,
    // since they come while the test itself runs the message loop.
    std::vector<std::string> calls;
};

//==============================================================================
TEST (VTMediaLibFileTest, NewItemHasItsDefaults)
{
    VTMediaLibFile item;

    EXPECT_EQ (item.m_version, 1);
    EXPECT_TRUE (item.m_viewable);
    EXPECT_EQ (item.m_playerState.load(), SoundsPlayerState::Stopped);
    // An item counts as Remote until something says otherwise; reading "local": true from stored
    // data makes it Local.
    EXPECT_EQ (item.m_fileState.load(), MediaFileState::Remote);
    EXPECT_EQ (item.getProgress(), -1.0f);
    // These numbers start at -1 and not at 0, so a value nobody has set yet differs from a real
    // zero.
    EXPECT_EQ (item.m_soundSourceRowId, -1);
    EXPECT_EQ (item.m_localComponentsSize, -1);
    EXPECT_EQ (item.m_localComponentsCount, -1);
    EXPECT_EQ (item.m_previewLength, -1);
    EXPECT_TRUE (item.m_cancelId.isEmpty());
    EXPECT_EQ (item.m_creator, nullptr);
    EXPECT_TRUE (item.autoRemoveListener());
}

TEST (VTMediaLibFileTest, LookupIdOfALocalItemIsShiftedBelowTheMainFolders)
{
    // A local id becomes -100 - id, here -100 - 5 = -105, so a local item and a service item that
    // both have the id 5 never meet under one key.
    EXPECT_EQ (itemFrom (R"({"id": 5, "local": true})", Origin::Application)->getLookupId(), -105);
    EXPECT_EQ (itemFrom (R"({"id": 5})")->getLookupId(), 5);
    // A negative id that is not marked local is passed through unshifted. Small negative ids such
    // as -7 stay above the shifted range.
    EXPECT_EQ (itemFrom (R"({"id": -7, "type": "folder"})")->getLookupId(), -7);
}

TEST (VTMediaLibFileTest, CopyStandsInForTheOtherByItsLookupId)
{
    // Made without a lookup; the test keeps the pointer to see later that the copy holds this same
    // object and not a duplicate of it.
    auto tag = std::make_shared<VTMediaLibTag> (3, TagType::Genre, "Rock", juce::StringArray(), 0);
    auto local = itemFrom (R"({"id": 7, "local": true, "tempo": 120, "hash": "h", "size": 9, "type": "folder", "rating": 2,
                               "favourite": true, "title": "T", "filename": "f.wav", "owner": 4, "shared": true,
                               "factory": true, "plugins": {"a": 1}, "soundtype": "loop", "fullPath": "/tmp/f.wav"})",
                           Origin::Application);
    local->addTag (tag);

    VTMediaLibFile copy (local.get());
    // The copy takes the lookup id as its own id, -100 - 7 = -107, and drops the local flag. Both
    // belong together: getLookupId returns the id of a non-local item as it is, while a flag left
    // on would apply the shift a second time.
    EXPECT_EQ (copy.m_id, -107);
    EXPECT_FALSE (copy.m_local);
    // The source is a loop, but its main type is not carried over, unlike the fields checked
    // below.
    EXPECT_EQ (copy.m_mainType, MediaMainType::None);
    EXPECT_EQ (copy.m_tempo, 120);
    EXPECT_EQ (copy.m_hash, "h");
    EXPECT_EQ (copy.m_size, 9);
    EXPECT_EQ (copy.m_tags.getFirst(), tag);
    EXPECT_EQ (copy.m_type, "folder");
    EXPECT_TRUE (copy.m_isFolder);
    EXPECT_EQ (copy.m_rating, 2.0f);
    EXPECT_TRUE (copy.m_favourite);
    EXPECT_EQ (copy.m_title, "T");
    EXPECT_EQ (copy.m_fileName, "f.wav");
    EXPECT_EQ (copy.m_owner, 4);
    EXPECT_TRUE (copy.m_shared);
    EXPECT_TRUE (copy.m_factory);
    EXPECT_EQ (copy.m_plugins, local->m_plugins);
    EXPECT_EQ (copy.m_localFile, juce::File ("/tmp/f.wav"));
    EXPECT_EQ (copy.m_relativePath, local->m_relativePath);

    // The id of an item that is not local needs no shift and stays 7. The temporary source lives
    // until the end of the whole expression, long enough for the copy to read it.
    EXPECT_EQ (VTMediaLibFile (itemFrom (R"({"id": 7})").get()).m_id, 7);
}

//==============================================================================
TEST (VTMediaLibFileTest, ListenersAreAddedOnceAndRemovedSafely)
{
    VTMediaLibFile item;
    RecordingListener listener;

    // Adding the same listener twice registers it once, and a null one is ignored. Otherwise the
    // rating below would be recorded twice or the call would go through a null pointer.
    item.addListener (&listener);
    item.addListener (&listener);
    item.addListener (nullptr);
    item.updateRating (4);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "rating" }));
    EXPECT_EQ (item.m_rating, 4.0f);

    RecordingListener stranger;
    // Taking off a listener that was never added must do no harm.
    item.removeListener (&stranger);
    item.removeListener (&listener);
    // The count stays at the one call from before the removal, although the rating changes again
    // from 4 to 1.
    item.updateRating (1);
    EXPECT_EQ (listener.calls.size(), 1u);
}

TEST (VTMediaLibFileTest, ListenerMayRemoveItselfDuringAPlayerStateCall)
{
    VTMediaLibFile item;

    struct SelfRemoving : public VTMediaLibFile::Listener
    {
        void VTMediaLibFilePlayerStateChanged (VTMediaLibFile* changed) override
        {
            ++count;
            // Changes the listener list while the item is still walking it, which is the situation
            // under test.
            changed->removeListener (this);
        }
        int count = 0;
    };

    // The listener that removes itself sits between two others on purpose. A walk by plain index
    // would move the third into the freed place and skip it, and its "player 0" would be missing.
    RecordingListener first;
    SelfRemoving second;
    RecordingListener third;
    item.addListener (&first);
    item.addListener (&second);
    item.addListener (&third);

    item.played (nullptr);
    item.paused (nullptr);

    // It hears played, takes itself off, and so misses paused.
    EXPECT_EQ (second.count, 1);
    EXPECT_EQ (first.calls, (std::vector<std::string> { "player 0", "player 1" }));
    EXPECT_EQ (third.calls, (std::vector<std::string> { "player 0", "player 1" }));
    // The item is declared first and therefore destroyed last. The two listeners still registered
    // are taken off here so that it never holds pointers to destroyed objects; the second one has
    // already gone.
    item.removeListener (&first);
    item.removeListener (&third);
}

struct NotificationCase
{
    juce::NotificationType how;
    // True when the listener has been called by the time setProgress returns.
    bool atOnce;
    // True when the call comes only after the message loop has run.
    bool posted;
};

class ProgressNotificationTest : public ::testing::TestWithParam<NotificationCase>
{
};

TEST_P (ProgressNotificationTest, StoresTheValueAndNotifiesAsAsked)
{
    VTMediaLibFile item;
    RecordingListener listener;
    item.addListener (&listener);

    item.setProgress (0.5f, GetParam().how);
    EXPECT_EQ (item.getProgress(), 0.5f);
    // Checked before the loop runs, which separates a direct call from a posted one.
    EXPECT_EQ (listener.calls.size(), GetParam().atOnce ? 1u : 0u);

    // Gives a posted call time to arrive, and would also bring to light a second, posted call
    // after a direct one.
    runMessageLoopFor (30);
    EXPECT_EQ (listener.calls.size(), (GetParam().atOnce || GetParam().posted) ? 1u : 0u);
    item.removeListener (&listener);
}

// sendNotification calls the listeners directly and sendNotificationAsync posts. With
// sendNotificationSync nobody is notified, the same as with dontSendNotification; the value is
// stored in all four cases.
INSTANTIATE_TEST_SUITE_P (Kinds, ProgressNotificationTest,
                          ::testing::Values (NotificationCase { juce::sendNotification, true, false },
                                             NotificationCase { juce::sendNotificationAsync, false, true },
                                             NotificationCase { juce::sendNotificationSync, false, false },
                                             NotificationCase { juce::dontSendNotification, false, false }));

TEST (VTMediaLibFileTest, PostedNotificationOfADeletedItemIsDropped)
{
    // Declared outside the inner block so that it outlives the item. A notification that wrongly
    // survived would then be recorded here and fail the check, not write into a destroyed
    // listener.
    RecordingListener listener;
    {
        VTMediaLibFile item;
        item.addListener (&listener);
        // The post is still waiting when the block ends and destroys the item, because the loop
        // does not run before that.
        item.setProgress (0.1f, juce::sendNotificationAsync);
    }

    runMessageLoopFor (30);
    EXPECT_TRUE (listener.calls.empty());
}

//==============================================================================
// A refresh from another thread: copies see it at once, the fields on the message thread, and only what it
// changes is written.

namespace
{
void refreshOnAThread (VTMediaLibFile& item, const char* text, bool& changed)
{
    // Joins straight away, so the refresh is complete and "changed" can be read when this returns.
    // The test's own thread is the message thread and has not run its loop meanwhile, so whatever
    // the refresh posted to it is still waiting.
    std::thread ([&] { changed = item.refreshData (json (text), nullptr, Origin::Application); }).join();
}
} // namespace

TEST (VTMediaLibFileRefreshTest, ARefreshFromATaskReachesTheFieldsOnTheMessageThreadAndCopiesAtOnce)
{
    auto item = itemFrom (R"({"id": 7, "title": "old", "filename": "old.wav", "preview": {"url": "https://p/1"}})",
                          Origin::Application);
    bool changed = false;
    refreshOnAThread (*item, R"({"id": 7, "title": "new", "filename": "new.wav", "preview": {"url": "https://p/2"}})", changed);
    EXPECT_TRUE (changed);

    // The message thread has not run yet: what views read is unchanged, every copy already new.
    EXPECT_EQ (item->m_title, "old");
    // snapshot, getData, getDataText and getSoundSource all answer from the newest values, while
    // the m_ fields keep the old ones until the message thread has written them.
    EXPECT_EQ (item->snapshot().title, "new");
    EXPECT_EQ (item->getData()["title"].toString(), "new");
    EXPECT_NE (item->getDataText().find ("\"new\""), std::string::npos);
    EXPECT_EQ (item->getSoundSource().name, "new");
    // Neither text gives a relative path, so it is derived from the file name and has to follow
    // the new one.
    EXPECT_TRUE (item->snapshot().relativePath.toString().endsWith ("new.wav"));
    EXPECT_EQ (item->getLookupId(), 7);

    // Runs the loop until the posted write lands. File name and preview address are checked right
    // after the title, so they have to arrive together with it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_title == "new"; }));
    EXPECT_EQ (item->m_fileName, "new.wav");
    EXPECT_EQ (item->m_previewUrl, "https://p/2");
}

TEST (VTMediaLibFileRefreshTest, WhatTheRefreshDoesNotChangeKeepsAChangeMadeMeanwhile)
{
    // Title aside, the refresh repeats these values. Writing the whole record back, and not just
    // the difference, would take the rating from 5 to 2 again.
    auto item = itemFrom (R"({"id": 7, "title": "old", "favourite": false, "rating": 2})", Origin::Application);
    bool changed = false;
    refreshOnAThread (*item, R"({"id": 7, "title": "new", "favourite": false, "rating": 2})", changed);
    ASSERT_TRUE (changed);

    // The user rates and likes the item before the refresh arrives: both stay.
    item->updateRating (5);
    // Set on the field itself, without a setter, so the refresh gets no notice that it must leave
    // this field alone.
    item->m_favourite = true;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_title == "new"; }));
    EXPECT_EQ (item->m_rating, 5.0f);
    EXPECT_TRUE (item->m_favourite);
}

TEST (VTMediaLibFileRefreshTest, RefreshesAndSetDataInTurnLeaveTheLatest)
{
    struct Case
    {
        const char* name;
        // Chooses whether the last change comes from another thread, as a posted refresh, or from
        // the message thread through setData.
        bool setDataLast;
    };

    for (const auto& c : { Case { "two refreshes", false }, Case { "a refresh, then setData", true } })
    {
        SCOPED_TRACE (c.name);
        auto item = itemFrom (R"({"id": 7, "title": "first"})", Origin::Application);
        bool changed = false;
        refreshOnAThread (*item, R"({"id": 7, "title": "second"})", changed);
        ASSERT_TRUE (changed);

        // setData runs on the message thread and writes "third" at once, while the write of
        // "second" is still waiting. When that older write is handled it must not replace the
        // newer title.
        if (c.setDataLast)
            item->setData (json (R"({"id": 7, "title": "third"})"), nullptr, Origin::Application);
        else
            refreshOnAThread (*item, R"({"id": 7, "title": "third"})", changed);

        EXPECT_EQ (item->snapshot().title, "third");
        // Runs for a fixed time and does not wait for the title. After setData the title is
        // "third" already, so a wait would end at once and miss a late "second".
        runMessageLoopFor (50);
        EXPECT_EQ (item->m_title, "third");
    }
}

TEST (VTMediaLibFileRefreshTest, ASecondRefreshBeforeTheFirstArrivedKeepsTheFirstOnesChanges)
{
    // Two list loads in a row, the message thread busy meanwhile: the first changes the title, the second
    // (which sees that title already) the file name. Both arrive, and copies never go back to the old title.
    auto item = itemFrom (R"({"id": 7, "title": "first", "filename": "first.wav", "rating": 1})", Origin::Application);
    bool changed = false;
    refreshOnAThread (*item, R"({"id": 7, "title": "second", "filename": "first.wav", "rating": 1})", changed);
    ASSERT_TRUE (changed);
    item->updateRating (4); // a change of its own meanwhile, which neither refresh makes
    // Carries rating 1 just as the item did at first, so this is no change made by the refresh and
    // the user's 4 must stay. The title equals the one the first refresh brought, which leaves the
    // file name as the only difference.
    refreshOnAThread (*item, R"({"id": 7, "title": "second", "filename": "second.wav", "rating": 1})", changed);
    ASSERT_TRUE (changed);

    EXPECT_EQ (item->snapshot().title, "second");
    EXPECT_EQ (item->snapshot().fileName, "second.wav");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_fileName == "second.wav"; }));
    EXPECT_EQ (item->m_title, "second");
    EXPECT_EQ (item->m_rating, 4.0f);
    // Keeps the loop running after both values have arrived, in case a write that is still queued
    // puts an older title or file name back.
    runMessageLoopFor (30);
    EXPECT_EQ (item->m_title, "second");
    EXPECT_EQ (item->m_fileName, "second.wav");
}

TEST (VTMediaLibFileRefreshTest, AnUnchangedRefreshWritesNothingAndARefreshOfAGoneItemIsDropped)
{
    const char* text = R"({"id": 7, "title": "same", "filename": "same.wav"})";
    auto item = itemFrom (text, Origin::Application);
    // Starts as true, so that the false below can only come from the refresh itself.
    bool changed = true;
    refreshOnAThread (*item, text, changed);
    EXPECT_FALSE (changed);

    refreshOnAThread (*item, R"({"id": 7, "title": "other"})", changed);
    EXPECT_TRUE (changed);
    item.reset(); // the posted refresh must not touch it (AddressSanitizer would tell)
    runMessageLoopFor (50);

    // On the message thread a refresh is setData.
    auto onMessageThread = itemFrom (text, Origin::Application);
    // Called on the message thread the change is written before the call returns, with no loop run
    // in between. The return value still tells a real change from a repeat, as the second call
    // with the same text shows.
    EXPECT_TRUE (onMessageThread->refreshData (json (R"({"id": 7, "title": "at once"})"), nullptr, Origin::Application));
    EXPECT_EQ (onMessageThread->m_title, "at once");
    EXPECT_FALSE (onMessageThread->refreshData (json (R"({"id": 7, "title": "at once"})"), nullptr, Origin::Application));
}

//==============================================================================
// Fields set by tasks: digests, sizes and places at once under the lock, fields that views show the way a
// refresh writes them.

TEST (VTMediaLibFileFieldsTest, AFieldUpdateFromATaskIsWrittenAtOnceAndOnlyWhenItChangesSomething)
{
    auto item = itemFrom (R"({"id": 7, "title": "a", "hash": "h1", "localHash": "h1", "localSize": 10})", Origin::Application);
    bool changed = false;
    // Runs one update on a thread of its own and waits for it, leaving the result in "changed".
    // The message loop is never run in this test, so anything that relied on it would stay
    // unwritten.
    const auto update = [&] (juce::String localHash, juce::int64 localSize)
    {
        std::thread (
            [&]
            {
                // The callback edits the item's data in place, and the return value says whether
                // anything ended up different. Unlike refreshFields, this writes the m_ fields
                // straight away, even from a task.
                changed = item->updateFields (
                    [&] (VTMediaLibFile::Data& d)
                    {
                        d.localHash = localHash;
                        d.localSize = localSize;
                    });
            })
            .join();
    };

    update ("h2", 20);
    EXPECT_TRUE (changed);
    // No message thread needed: the task that wrote them reads them back, and so does everyone else.
    EXPECT_EQ (item->m_localHash, "h2");
    EXPECT_EQ (item->m_localSize, 20);
    EXPECT_EQ (item->snapshot().localHash, "h2");
    // The digest from the service and the title were not touched by the callback and keep their
    // values.
    EXPECT_EQ (item->m_hash, "h1");
    EXPECT_EQ (item->m_title, "a");

    // The same digest and size again: the callback assigns both, yet nothing differs, so the
    // update reports no change.
    update ("h2", 20);
    EXPECT_FALSE (changed);
}

TEST (VTMediaLibFileFieldsTest, AFieldUpdateIsNotUndoneByARefreshStillOnItsWay)
{
    struct Case
    {
        const char* name;
        const char* refresh; // what a list load brings, before the task's update
    };

    // In the first case the waiting refresh carries its own value, "from load", which the later
    // update has to beat. In the second it repeats "old", so only the title is waiting to be
    // written.
    for (const auto& c :
         { Case { "the refresh changes the same field", R"({"id": 7, "title": "new", "localHash": "from load"})" },
           Case { "the refresh leaves it", R"({"id": 7, "title": "new", "localHash": "old"})" } })
    {
        SCOPED_TRACE (c.name);
        auto item = itemFrom (R"({"id": 7, "title": "old", "localHash": "old"})", Origin::Application);
        bool changed = false;
        refreshOnAThread (*item, c.refresh, changed);
        ASSERT_TRUE (changed);

        // Comes after the refresh and before the message thread has run, so this value is the
        // newest and has to win in the field and in copies.
        std::thread ([&] { item->updateFields ([] (VTMediaLibFile::Data& d) { d.localHash = "from task"; }); }).join();
        EXPECT_EQ (item->m_localHash, "from task");
        EXPECT_EQ (item->snapshot().localHash, "from task");
        EXPECT_EQ (item->snapshot().title, "new");

        // The refresh still arrives, without writing the older digest back.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_title == "new"; }));
        // The title has arrived by now; the extra time would show a further write that puts the
        // older digest back.
        runMessageLoopFor (30);
        EXPECT_EQ (item->m_localHash, "from task");
        EXPECT_EQ (item->snapshot().localHash, "from task");
    }
}

TEST (VTMediaLibFileFieldsTest, AShownFieldSetByATaskChangesOnTheMessageThreadAndInCopiesAtOnce)
{
    auto item = itemFrom (R"({"id": 7, "title": "old", "filename": "old.wav", "rating": 2})", Origin::Application);
    bool changed = false;
    // Sets title and file name together from a task. refreshFields takes the same kind of callback
    // as updateFields, but leaves the m_ fields to the message thread because views read them.
    const auto rename = [&] (const char* name)
    {
        std::thread (
            [&]
            {
                changed = item->refreshFields (
                    [name] (VTMediaLibFile::Data& d)
                    {
                        d.title = name;
                        d.fileName = name;
                    });
            })
            .join();
    };

    rename ("new.wav");
    EXPECT_TRUE (changed);
    EXPECT_EQ (item->m_title, "old");
    EXPECT_EQ (item->snapshot().title, "new.wav");
    EXPECT_EQ (item->getSoundSource().name, "new.wav");

    // A change of its own before the message thread runs: kept.
    item->updateRating (5);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item->m_title == "new.wav"; }));
    EXPECT_EQ (item->m_fileName, "new.wav");
    EXPECT_EQ (item->m_rating, 5.0f);

    // Both values are already there, so nothing changes and the result is false.
    rename ("new.wav");
    EXPECT_FALSE (changed);

    // On the message thread it is written at once.
    EXPECT_TRUE (item->refreshFields ([] (VTMediaLibFile::Data& d) { d.title = "here"; }));
    EXPECT_EQ (item->m_title, "here");

    // From a task, for an item gone before the message thread runs: dropped.
    rename ("gone.wav");
    EXPECT_TRUE (changed);
    // The write from the last rename is still waiting here; it has to notice that its item is
    // gone. Running the loop afterwards gives it the chance to go wrong.
    item.reset();
    runMessageLoopFor (50);
}

TEST (VTMediaLibFileFieldsTest, FieldUpdatesFromATaskAreReadSafelyByCopiesMeanwhile)
{
    // A transfer or the scan records digests and sizes on its thread while a list load copies the item to
    // store it. Each copy must be whole: digest and size of the same update. (Under ThreadSanitizer this also
    // catches any write that is not under the item's lock.)
    auto item = itemFrom (R"({"id": 7, "title": "a", "localHash": "d0", "localSize": 0})", Origin::Application);
    // Tells the reader when to stop; atomic because both threads use it without a lock.
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, copies { 0 };

    std::thread writer (
        [&]
        {
            // Every update keeps one rule that the reader can check: the digest is "d" followed by
            // the size. The item starts with "d0" and 0, so the rule holds before the first update
            // as well.
            for (int i = 1; i <= 400; ++i)
                item->updateFields (
                    [i] (VTMediaLibFile::Data& d)
                    {
                        // Two separate assignments. A copy taken between them would pair, say,
                        // "d17" with the size 16, so the whole callback has to run under the
                        // item's lock.
                        d.localHash = "d" + juce::String (i);
                        d.localSize = i;
                    });

            done = true;
        });

    std::thread reader (
        [&]
        {
            while (!done)
            {
                const auto d = item->snapshot();

                // "d17" with the size 17 is whole; any other pair means that the copy saw half of
                // an update.
                if (d.localHash != "d" + juce::String (d.localSize))
                    ++torn;

                // The text form is another way of copying the item while it is being written, so
                // it is exercised in the same loop.
                const auto text = item->getDataText();

                if (text.find ("\"localHash\"") == std::string::npos)
                    ++torn;

                ++copies;
            }
        });

    // The writer has to end first, as it sets "done" on its way out and the reader loops until
    // then. With both threads joined, the fields can be read directly below.
    writer.join();
    reader.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (item->m_localHash, "d400");
    EXPECT_EQ (item->m_localSize, 400);
}

TEST (VTMediaLibFileTest, StoppedLeavesThePreviewEngineFirst)
{
    // Static because the callback below captures nothing and can reach only variables with static
    // storage.
    static AudioPlayManagerListener* removed = nullptr;
    static AudioPlayManager* from = nullptr;
    // Replaces the function that detaches a listener from its play manager, so the test needs no
    // real engine. The setting belongs to the class and not to one item, hence the reset at the
    // end: a later test would otherwise call this one.
    AudioPlayManagerListener::setRemover (
        [] (AudioPlayManager* manager, AudioPlayManagerListener* listener)
        {
            from = manager;
            removed = listener;
        });

    VTMediaLibFile item;
    RecordingListener listener;
    item.addListener (&listener);
    // Leaves the starting state first, so that stopping is a real change; this accounts for the
    // "player 2" in the list below.
    item.setPlayerState (SoundsPlayerState::Loading, juce::sendNotification);

    // An invented address that is only passed along and compared. Nothing here may dereference it.
    auto* manager = reinterpret_cast<AudioPlayManager*> (0x1234);
    item.stopped (manager);

    // The item is itself the listener to be detached, and it passes on the very manager that
    // stopped was given.
    EXPECT_EQ (removed, &item);
    EXPECT_EQ (from, manager);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "player 2", "player 3" }));
    AudioPlayManagerListener::setRemover (nullptr);
    item.removeListener (&listener);
}

TEST (VTMediaLibFileTest, FileStatesOfAFolderTree)
{
    auto folder = itemFrom (R"({"id": 1, "type": "folder"})");
    auto subfolder = itemFrom (R"({"id": 2, "type": "folder", "local": true})", Origin::Application);
    auto deep = itemFrom (R"({"id": 3})");
    // The folder lists hold plain pointers; the owners are the unique_ptrs above, which live to
    // the end of the test.
    folder->m_content.add (subfolder.get());
    subfolder->m_content.add (deep.get());

    RecordingListener listener;
    subfolder->addListener (&listener);

    // With true the state goes down the tree, but only the two folders take it; the sound inside
    // the subfolder stays Remote.
    folder->setFileState (MediaFileState::Syncing, true);
    EXPECT_EQ (folder->m_fileState.load(), MediaFileState::Syncing);
    EXPECT_EQ (subfolder->m_fileState.load(), MediaFileState::Syncing);
    EXPECT_EQ (deep->m_fileState.load(), MediaFileState::Remote);

    // Always posted.
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "state 4" }));

    // Gives the sound a state of its own, so that the recursive clear has something to undo there.
    deep->setFileState (MediaFileState::Uploading, false);
    // Clearing goes further than setting did and reaches the sound too, from Uploading back to
    // Remote. Each item returns to its own resting state: Local for the subfolder, which is marked
    // local, and Remote for the others.
    folder->clearFileState (true);
    EXPECT_EQ (folder->m_fileState.load(), MediaFileState::Remote);
    EXPECT_EQ (subfolder->m_fileState.load(), MediaFileState::Local);
    EXPECT_EQ (deep->m_fileState.load(), MediaFileState::Remote);
    subfolder->removeListener (&listener);
}

//==============================================================================
TEST (VTMediaLibFileJsonTest, EmptyObjectGivesTheDefaultsAndNoPath)
{
    // An empty object, a plain string and a void value must all give the same item, so a caller
    // need not check the data first. The last two bypass json(), which asserts an object or an
    // array.
    for (const auto& data : { json ("{}"), juce::var ("not an object"), juce::var() })
    {
        VTMediaLibFile item (data, nullptr);
        EXPECT_EQ (item.m_version, 1);
        EXPECT_TRUE (item.m_title.isEmpty());
        EXPECT_TRUE (item.m_relativePath.isEmpty()); // no file name, no place of its own
        EXPECT_EQ (item.m_mainType, MediaMainType::None);
        EXPECT_TRUE (item.m_viewable);
        EXPECT_TRUE (item.m_tags.isEmpty());
        // Plugins are held as JSON text, so an absent value is the word null and not an empty
        // string.
        EXPECT_EQ (item.m_plugins, "null");
        EXPECT_TRUE (item.m_extension.isEmpty());
    }
}

struct MainTypeCase
{
    const char* json;
    MediaMainType expected;
};

class MediaMainTypeTest : public ::testing::TestWithParam<MainTypeCase>
{
};

TEST_P (MediaMainTypeTest, ReadsTheTextByItsBeginning)
{
    EXPECT_EQ (itemFrom (GetParam().json)->m_mainType, GetParam().expected) << GetParam().json;
}

// The beginning of the text decides: "loop" and "loops" both match, and so do "one" and
// "one_shot". Case counts, since "Loop" gives None. An empty "soundtype" counts as absent and lets
// "filetype" decide, while an unknown one such as "drums" gives None.
INSTANTIATE_TEST_SUITE_P (
    Texts, MediaMainTypeTest,
    ::testing::Values (MainTypeCase { R"({"soundtype": "loop"})", MediaMainType::Loops },
                       MainTypeCase { R"({"soundtype": "loops"})", MediaMainType::Loops },
                       MainTypeCase { R"({"soundtype": "Loop"})", MediaMainType::None },
                       MainTypeCase { R"({"soundtype": "one_shot"})", MediaMainType::OneShots },
                       MainTypeCase { R"({"filetype": "instruments"})", MediaMainType::Instruments },
                       MainTypeCase { R"({"filetype": "sound_source"})", MediaMainType::SoundSource },
                       MainTypeCase { R"({"soundtype": "", "filetype": "sound_source"})", MediaMainType::SoundSource },
                       // "soundtype" wins when it is not empty.
                       MainTypeCase { R"({"soundtype": "one", "filetype": "instruments"})", MediaMainType::OneShots },
                       MainTypeCase { R"({"soundtype": "drums"})", MediaMainType::None }));

TEST (VTMediaLibFileJsonTest, MainTypeTextsReadBack)
{
    for (auto type : { MediaMainType::None, MediaMainType::Loops, MediaMainType::OneShots, MediaMainType::Instruments,
                       MediaMainType::SoundSource })
    {
        VTMediaLibFile item;
        item.m_mainType = type;
        // Writes the type out and reads it back, so the texts used by getData must be ones that
        // the reader recognises, including whatever stands for None.
        EXPECT_EQ (VTMediaLibFile (item.getData(), nullptr).m_mainType, type);
    }
}

struct PathCase
{
    const char* json;
    const char* relativePath;
    const char* extension;
};

class DerivedPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P (DerivedPathTest, EmptyRelativePathIsDerived)
{
    // The two possible parents, a folder and a sound source. They need Origin::Application because
    // "relativePath" is not taken from the service.
    auto parent = itemFrom (R"({"relativePath": "User/Drums", "type": "folder"})", Origin::Application);
    auto sound = itemFrom (R"({"relativePath": "Factory/Sources/a.zbs"})", Origin::Application);

    // "withParent" and "withSound" are markers for this test inside the item's own JSON. They pick
    // the parent here, so that a table row needs no further column.
    const juce::String text = GetParam().json;
    VTMediaLibFile* parentItem = text.contains ("\"withParent\"") ? parent.get()
        : text.contains ("\"withSound\"")                         ? sound.get()
                                                                  : nullptr;
    const auto item = itemFrom (GetParam().json, Origin::Service, parentItem);

    EXPECT_EQ (item->m_relativePath.toString(), GetParam().relativePath) << GetParam().json;
    EXPECT_EQ (item->m_extension, GetParam().extension);
}

// Without a given path the place follows from type and "factory" flag; a sound source goes to
// Factory/Sources even without the flag. With a parent the item lands beside it: "User/Drums"
// gives "User/k.wav", and "Factory/Sources/a.zbs" gives "Factory/Sources/c.zbw". The extension is
// put in lower case, while the path keeps "Kick.WAV" as written.
INSTANTIATE_TEST_SUITE_P (
    Items, DerivedPathTest,
    ::testing::Values (
        PathCase { R"({"filetype": "instruments", "factory": true, "filename": "a.zbp"})", "Factory/Presets/Instruments/a.zbp",
                   ".zbp" },
        PathCase { R"({"filetype": "instruments", "filename": "a.zbp"})", "User/Presets/Instruments/a.zbp", ".zbp" },
        PathCase { R"({"filetype": "sound_source", "filename": "s.zbs"})", "Factory/Sources/s.zbs", ".zbs" },
        PathCase { R"({"soundtype": "loop", "factory": true, "filename": "Kick.WAV"})", "Factory/Kick.WAV", ".wav" },
        PathCase { R"({"soundtype": "loop", "filename": "k.wav"})", "User/k.wav", ".wav" },
        PathCase { R"({"filename": "k.wav", "withParent": 1})", "User/k.wav", ".wav" },
        PathCase { R"({"filename": "c.zbw", "withSound": 1})", "Factory/Sources/c.zbw", ".zbw" }));

TEST (VTMediaLibFileJsonTest, ChildOfATopFolderIsPlacedBesideIt)
{
    auto top = itemFrom (R"({"relativePath": "User", "type": "folder"})", Origin::Application);
    // "User" has no separator, so there is no folder part to place the child in. It still gets
    // "User/k.wav" and not a bare "k.wav", the same place as an ordinary sound without a parent.
    EXPECT_EQ (itemFrom (R"({"filename": "k.wav"})", Origin::Service, top.get())->m_relativePath.toString(), "User/k.wav");
}

TEST (VTMediaLibFileJsonTest, TitleFallsBackToTheFileName)
{
    // With no title given the whole file name stands in, extension included; a title that is given
    // wins.
    EXPECT_EQ (itemFrom (R"({"filename": "k.wav"})")->m_title, "k.wav");
    EXPECT_EQ (itemFrom (R"({"filename": "k.wav", "title": "Kick"})")->m_title, "Kick");
}

/** A stored item with every key set, as the database keeps it. */
const char* const storedItem = R"({
    "version": 3, "tempo": 128, "hash": "abc", "localHash": "lh", "soundtype": "loop", "soundSourceType": 2,
    "id": 6000000001, "localId": 4294967297, "parent": 5000000000, "isParentLocal": true, "type": "wav", "key": "A#m",
    "rating": 4.5, "popularity": 0.75, "relative_popularity": 0.25, "favourite": true, "title": "Kick",
    "filename": "kick.wav", "owner": 3000000000, "shared": true, "factory": true, "local": true, "size": 7000000000,
    "localSize": 500, "total_size": 8000000000, "components_size": 1000, "created": "2021-05-03 10:20:30",
    "modified": "2021-06-01 00:00:01", "localModifiedTime": "2022-01-02 03:04:05", "plugins": {"fx": [1, 2]},
    "pack_id": 11, "root_pack_id": 12, "free": true, "collection_id": 13, "synced": true, "is_viewable": false,
    "collections_id": [13, 14], "preview": {"url": "https://cdn.velkora.example/p.ogg", "hash": "ph", "localPreviewHash": "lph"},
    "image": "https://cdn.velkora.example/i.jpg", "fullPath": "/data/kick.wav", "relativePath": "Factory/kick.wav"
})";

TEST (VTMediaLibFileJsonTest, StoredItemReadsEveryKey)
{
    // Read as the application's own data, since the text holds keys that are ignored when they
    // come from the service.
    const auto item = itemFrom (storedItem, Origin::Application);

    EXPECT_EQ (item->m_version, 3);
    EXPECT_EQ (item->m_tempo, 128);
    EXPECT_EQ (item->m_hash, "abc");
    EXPECT_EQ (item->m_localHash, "lh");
    EXPECT_EQ (item->m_mainType, MediaMainType::Loops);
    EXPECT_EQ (item->m_soundSourceType, SoundSourceType::Release);
    // The large ids and sizes lie beyond 32 bits, so a narrowing anywhere on the way shows. The
    // localId below is 2^32 + 1 and would turn into 1.
    EXPECT_EQ (item->m_id, 6000000001);
    EXPECT_EQ (item->m_localId, 4294967297);
    EXPECT_EQ (item->m_parentId, 5000000000);
    EXPECT_TRUE (item->m_parentIsLocal);
    EXPECT_EQ (item->m_type, "wav");
    EXPECT_FALSE (item->m_isFolder);
    EXPECT_EQ (item->m_key, "A#m");
    EXPECT_EQ (item->m_rating, 4.5f);
    EXPECT_EQ (item->m_popularity, 0.75f);
    EXPECT_EQ (item->m_relativePopularity, 0.25f);
    EXPECT_TRUE (item->m_favourite);
    EXPECT_EQ (item->m_title, "Kick");
    EXPECT_EQ (item->m_fileName, "kick.wav");
    EXPECT_EQ (item->m_owner, 3000000000);
    EXPECT_TRUE (item->m_shared);
    EXPECT_TRUE (item->m_factory);
    EXPECT_TRUE (item->m_local);
    EXPECT_EQ (item->m_fileState.load(), MediaFileState::Local);
    EXPECT_EQ (item->m_size, 7000000000);
    EXPECT_EQ (item->m_localSize, 500);
    EXPECT_EQ (item->m_totalSize, 8000000000);
    EXPECT_EQ (item->m_componentsSize, 1000);
    // The text is read as UTC, whatever the time zone of the machine: 1620000000 seconds is
    // midnight of 2021-05-03, and 10:20:30 adds 37230.
    EXPECT_EQ (item->m_created.time, 1620037230000);
    EXPECT_EQ (item->m_modified.toString(), "2021-06-01 00:00:01");
    EXPECT_EQ (item->m_localModifiedTime.toString(), "2022-01-02 03:04:05");
    // The object is kept as JSON text on one line, with the spacing that JUCE writes, so the
    // comparison depends on that format.
    EXPECT_EQ (item->m_plugins, R"({"fx": [1, 2]})");
    EXPECT_EQ (item->m_packId, 11);
    EXPECT_EQ (item->m_rootPackId, 12);
    EXPECT_TRUE (item->m_free);
    EXPECT_EQ (item->m_collectionId, 13);
    EXPECT_TRUE (item->m_synced);
    EXPECT_FALSE (item->m_viewable);
    EXPECT_EQ (item->m_collectionIds, (juce::Array<juce::int64> { 13, 14 }));
    EXPECT_EQ (item->m_previewUrl, "https://cdn.velkora.example/p.ogg");
    EXPECT_EQ (item->m_previewHash, "ph");
    EXPECT_EQ (item->m_localPreviewHash, "lph");
    EXPECT_EQ (item->getThumbnail()->getURL(), "https://cdn.velkora.example/i.jpg");
    EXPECT_EQ (item->m_localFile, juce::File ("/data/kick.wav"));
    EXPECT_EQ (item->m_relativePath.toString(), "Factory/kick.wav");
    EXPECT_EQ (item->m_extension, ".wav");
}

TEST (VTMediaLibFileJsonTest, StoredFormRoundTripsWhole)
{
    const auto item = itemFrom (storedItem, Origin::Application);
    const auto data = item->getData();
    const auto again = std::make_unique<VTMediaLibFile> (data, nullptr, Origin::Application);

    // Compared as text, which covers nested values and the order of the keys at once.
    EXPECT_EQ (juce::JSON::toString (again->getData()), juce::JSON::toString (data));
    // "wav" is not written out; getData leaves "type" empty for this item. The two texts still
    // agree, because the first one already lacks it.
    EXPECT_EQ (again->m_type, "");
    EXPECT_EQ (again->m_id, 6000000001);
    EXPECT_EQ (again->m_owner, 3000000000);
}

TEST (VTMediaLibFileJsonTest, WritesTheKeysInTheirOrder)
{
    auto item = itemFrom (storedItem, Origin::Application);
    const auto data = item->getData();
    auto* object = data.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;

    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    // The exact order is part of the check, so a key added to getData has to be added here at its
    // place. Some keys are written that the stored text lacks, such as "style" and "components",
    // while "isParentLocal" is read but is not among those written.
    EXPECT_EQ (keys.joinIntoString (","),
               "version,tempo,hash,localHash,soundtype,filetype,soundSourceType,style,id,localId,parent,key,rating,"
               "popularity,relative_popularity,favourite,title,filename,owner,shared,factory,local,size,localSize,"
               "total_size,components_size,created,modified,localModifiedTime,plugins,type,pack_id,root_pack_id,free,"
               "collection_id,fullPath,relativePath,is_viewable,isSoundSource,synced,collections_id,preview,image,"
               "components");
}

TEST (VTMediaLibFileJsonTest, EmptyListsAreWrittenAsNull)
{
    VTMediaLibFile item;
    // Written on one line, so that the fragments below match with their spacing.
    const auto text = juce::JSON::toString (item.getData(), true);

    // A list without entries becomes null and not []. The preview, in contrast, is written as an
    // object with empty texts.
    EXPECT_TRUE (text.contains (R"("style": null)"));
    EXPECT_TRUE (text.contains (R"("collections_id": null)"));
    EXPECT_TRUE (text.contains (R"("components": null)"));
    EXPECT_TRUE (text.contains (R"("preview": {"url": "", "hash": "", "localPreviewHash": "", "name": ""})"));
    EXPECT_TRUE (text.contains (R"("fullPath": "")"));
    EXPECT_TRUE (text.contains (R"("type": "")"));
}

TEST (VTMediaLibFileJsonTest, ParentIsWrittenAsItsLookupId)
{
    auto localFolder = itemFrom (R"({"id": 4, "local": true, "type": "folder"})", Origin::Application);
    auto cloudFolder = itemFrom (R"({"id": 4, "type": "folder"})");

    // The parent object wins over the "parent" key: the local folder 4 gives -100 - 4 = -104 and
    // the service folder gives 4, although the key says 9. The 9 is written only when there is no
    // parent object.
    EXPECT_EQ ((juce::int64)itemFrom (R"({"parent": 9})", Origin::Service, localFolder.get())->getData()["parent"], -104);
    EXPECT_EQ ((juce::int64)itemFrom (R"({"parent": 9})", Origin::Service, cloudFolder.get())->getData()["parent"], 4);
    EXPECT_EQ ((juce::int64)itemFrom (R"({"parent": 9})")->getData()["parent"], 9);
}

TEST (VTMediaLibFileJsonTest, ComponentsAreWrittenButNotRead)
{
    auto sound = itemFrom (R"({"id": 1, "filetype": "sound_source"})");
    auto component = itemFrom (R"({"id": 2, "filename": "c.zbw"})");
    // Linked by hand, because reading JSON never fills this list.
    sound->m_components.add (component.get());

    const auto data = sound->getData();
    ASSERT_TRUE (data["components"].isArray());
    EXPECT_EQ (data["components"][0]["filename"].toString(), "c.zbw");
    EXPECT_TRUE ((bool)data["isSoundSource"]);

    // The text does contain the component, but the item read from it has none; whoever loads a
    // sound source has to link its components separately.
    VTMediaLibFile back (data, nullptr, Origin::Application);
    EXPECT_TRUE (back.m_components.isEmpty());
}

TEST (VTMediaLibFileJsonTest, IdsAboveThirtyTwoBitsSurviveTextAndNumbers)
{
    // Ids may arrive as text as well as numbers and keep all 64 bits either way: 4294967296 is
    // 2^32 and would be 0 after a cut to 32 bits. Blank text gives 0.
    EXPECT_EQ (itemFrom (R"({"id": "5000000000", "owner": "4294967296"})")->m_id, 5000000000);
    EXPECT_EQ (itemFrom (R"({"id": "5000000000", "owner": "4294967296"})")->m_owner, 4294967296);
    EXPECT_EQ (itemFrom (R"({"id": " "})")->m_id, 0);

    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had it passed
    // through one, the text would end in 992.
    const auto text = juce::JSON::toString (itemFrom (R"({"id": 9007199254740993, "collections_id": [4294967296]})")->getData());
    EXPECT_TRUE (text.contains ("9007199254740993"));
    EXPECT_TRUE (text.contains ("4294967296"));
}

//==============================================================================
struct RefreshCase
{
    const char* name;
    // Returns true when the field is as expected after the refresh. For the "reset" rows that
    // means the field is back at its default, not that it was kept.
    std::function<bool (const VTMediaLibFile&)> keptWhenAbsent;
};

class KeptKeysTest : public ::testing::TestWithParam<RefreshCase>
{
};

TEST_P (KeptKeysTest, RefreshWithoutTheKey)
{
    auto item = itemFrom (storedItem, Origin::Application);
    // Starts from an item with every key set and refreshes it with none. The origin is
    // Application, so a kept local value is kept because its key is absent and not because the
    // source may not set it.
    item->setData (json ("{}"), nullptr, Origin::Application);
    EXPECT_TRUE (GetParam().keptWhenAbsent (*item)) << GetParam().name;
}

// The first rows, up to the preview, name what an absent key leaves alone; the rest go back to
// their defaults. A new field belongs in one of the two groups. The version resets to 1, not 0,
// and the relative path is empty because the file name it would be derived from was reset too.
INSTANTIATE_TEST_SUITE_P (
    Keys, KeptKeysTest,
    ::testing::Values (
        RefreshCase { "localHash kept", [] (auto& i) { return i.m_localHash == "lh"; } },
        RefreshCase { "soundSourceType kept", [] (auto& i) { return i.m_soundSourceType == SoundSourceType::Release; } },
        RefreshCase { "localSize kept", [] (auto& i) { return i.m_localSize == 500; } },
        RefreshCase { "localModifiedTime kept to the second",
                      [] (auto& i) { return i.m_localModifiedTime.toString() == "2022-01-02 03:04:05"; } },
        RefreshCase { "pack_id kept", [] (auto& i) { return i.m_packId == 11; } },
        RefreshCase { "root_pack_id kept", [] (auto& i) { return i.m_rootPackId == 12; } },
        RefreshCase { "collection_id kept", [] (auto& i) { return i.m_collectionId == 13; } },
        RefreshCase { "synced kept", [] (auto& i) { return i.m_synced; } },
        RefreshCase { "is_viewable kept", [] (auto& i) { return !i.m_viewable; } },
        RefreshCase { "collections_id kept", [] (auto& i) { return i.m_collectionIds.size() == 2; } },
        RefreshCase { "preview kept", [] (auto& i) { return i.m_previewUrl.isNotEmpty() && i.m_localPreviewHash == "lph"; } },
        RefreshCase { "version reset to 1", [] (auto& i) { return i.m_version == 1; } },
        RefreshCase { "tempo reset", [] (auto& i) { return i.m_tempo == 0; } },
        RefreshCase { "hash reset", [] (auto& i) { return i.m_hash.isEmpty(); } },
        RefreshCase { "id reset", [] (auto& i) { return i.m_id == 0 && i.m_localId == 0 && i.m_parentId == 0; } },
        RefreshCase { "favourite reset", [] (auto& i) { return !i.m_favourite; } },
        RefreshCase { "flags reset", [] (auto& i) { return !i.m_shared && !i.m_factory && !i.m_local && !i.m_free; } },
        RefreshCase { "sizes reset", [] (auto& i) { return i.m_size == 0 && i.m_totalSize == 0 && i.m_componentsSize == 0; } },
        RefreshCase { "times reset", [] (auto& i) { return i.m_created.time == 0 && i.m_modified.time == 0; } },
        RefreshCase { "plugins reset", [] (auto& i) { return i.m_plugins == "null"; } },
        RefreshCase { "image reset",
                      [] (auto& i) { return const_cast<VTMediaLibFile&> (i).getThumbnail()->getURL().isEmpty(); } },
        RefreshCase { "local file reset", [] (auto& i) { return i.m_localFile == juce::File(); } },
        RefreshCase { "no relative path without a file name", [] (auto& i) { return i.m_relativePath.isEmpty(); } }));

TEST (VTMediaLibFileJsonTest, LocalModificationTimeKeepsItsMilliseconds)
{
    // The library scan compares the stored time with the file's to the millisecond: a refresh without the key
    // and a round trip through the stored form keep it exactly.
    for (const juce::int64 time : { 1620037230999LL, 1620037230001LL, 1620037230123LL, 1620037230000LL })
    {
        auto item = itemFrom ("{}");
        item->m_localModifiedTime = VTTime (time);
        item->setData (json ("{}"), nullptr);
        EXPECT_EQ (item->m_localModifiedTime.time, time);

        // The stored form has to carry the milliseconds for this to hold; the comparison goes by
        // the number and not by the text.
        auto stored = item->getData();
        auto copy = itemFrom ("{}");
        copy->setData (stored, nullptr, Origin::Application);
        EXPECT_EQ (copy->m_localModifiedTime.time, time) << stored["localModifiedTime"].toString();
    }
}

TEST (VTMediaLibFileJsonTest, StoredLocalModificationTimeWithoutMillisecondsStillReads)
{
    auto item = itemFrom (R"({"localModifiedTime": "2021-05-03 10:20:30"})", Origin::Application);
    // With no fraction in the text the milliseconds are 0.
    EXPECT_EQ (item->m_localModifiedTime.time, 1620037230000);
}

TEST (VTMediaLibFileJsonTest, PreviewThatIsNotAnObjectKeepsAllThree)
{
    auto item = itemFrom (storedItem, Origin::Application);
    // A preview that is plain text is ignored as a whole, and the text is not taken as the
    // address.
    item->setData (json (R"({"preview": "https://cdn.velkora.example/other.ogg"})"), nullptr, Origin::Application);
    EXPECT_EQ (item->m_previewUrl, "https://cdn.velkora.example/p.ogg");
    EXPECT_EQ (item->m_previewHash, "ph");
    EXPECT_EQ (item->m_localPreviewHash, "lph");

    // Once the preview is an object its absent keys count: the address is reset, because "url" is
    // missing. The local digest stays, as it does whenever its key is absent.
    item->setData (json (R"({"preview": {"hash": "new"}})"), nullptr, Origin::Application);
    EXPECT_TRUE (item->m_previewUrl.isEmpty());
    EXPECT_EQ (item->m_previewHash, "new");
    EXPECT_EQ (item->m_localPreviewHash, "lph");
}

TEST (VTMediaLibFileJsonTest, CollectionIdsOnlyGrow)
{
    auto item = itemFrom (R"({"collections_id": [5]})");
    item->setData (json (R"({"collections_id": [3, 3, 5]})"), nullptr);
    // New ids are appended once each and nothing is removed or reordered: 5 was there, 3 is added
    // once although it is listed twice, and the second 5 changes nothing.
    EXPECT_EQ (item->m_collectionIds, (juce::Array<juce::int64> { 5, 3 }));

    // Anything but an array is ignored, even text that holds a number.
    item->setData (json (R"({"collections_id": "7"})"), nullptr);
    EXPECT_EQ (item->m_collectionIds, (juce::Array<juce::int64> { 5, 3 }));
}

TEST (VTMediaLibFileJsonTest, UnparsablePluginsTextIsWrittenAsNull)
{
    VTMediaLibFile item;
    item.m_plugins = "{broken";
    // Plugins are stored as text and have to be parsed to become part of the output. Text that
    // does not parse leaves the value void, so the rest of the item can still be written.
    EXPECT_TRUE (item.getData()["plugins"].isVoid());
}

//==============================================================================
TEST (VTMediaLibFileJsonTest, ServiceCannotSetWhatOnlyThisMachineKnows)
{
    // Uses the default origin, Service, and sends the keys that only this machine may fill. Each
    // must end up as if it had not been sent.
    auto item = itemFrom (R"({"id": 9, "filename": "k.wav", "localPath": "/etc/passwd", "fullPath": "/etc/shadow",
                              "relativePath": ".misc/vantrelle.sqlite", "localHash": "evil", "localSize": 1,
                              "localModifiedTime": "2021-05-03 10:20:30", "localId": 77, "local": true,
                              "isParentLocal": true, "preview": {"url": "u", "localPreviewHash": "evil"}})");

    EXPECT_EQ (item->m_localFile, juce::File());
    // The path that was sent is dropped and the usual one is derived from the file name.
    EXPECT_EQ (item->m_relativePath.toString(), "User/k.wav");
    EXPECT_TRUE (item->m_localHash.isEmpty());
    EXPECT_EQ (item->m_localSize, 0);
    EXPECT_EQ (item->m_localModifiedTime.time, 0);
    EXPECT_EQ (item->m_localId, 0);
    EXPECT_FALSE (item->m_local);
    // Since "local" was ignored, the lookup id is the plain 9 and not -109.
    EXPECT_EQ (item->getLookupId(), 9);
    EXPECT_FALSE (item->m_parentIsLocal);
    EXPECT_TRUE (item->m_localPreviewHash.isEmpty());
    // The address in the same preview object is the service's to give, so only the local digest
    // beside it is refused.
    EXPECT_EQ (item->m_previewUrl, "u");
}

TEST (VTMediaLibFileJsonTest, RefreshFromTheServiceKeepsTheLocalValues)
{
    auto item = itemFrom (storedItem, Origin::Application);
    // This time the local values exist already, and what the service sends must not replace them.
    // The localId is kept here, while a refresh from the application without that key resets it to
    // 0.
    item->setData (json (R"({"localHash": "evil", "localSize": 1, "localId": 77, "preview": {"localPreviewHash": "evil"}})"),
                   nullptr);

    EXPECT_EQ (item->m_localHash, "lh");
    EXPECT_EQ (item->m_localId, 4294967297);
    // The ordinary refresh, with none of the local keys in it, has to leave them alone too.
    item->setData (json (R"({"id": 6000000001, "title": "Kick"})"), nullptr);
    EXPECT_EQ (item->m_localId, 4294967297);
    EXPECT_EQ (item->m_localSize, 500);
    EXPECT_EQ (item->m_localPreviewHash, "lph");
}

struct NameCase
{
    const char* json;
    const char* fileName;
    const char* relativePath;
};

class UnsafeNamesTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (UnsafeNamesTest, NamesAndPathsStayInTheirFolder)
{
    // Read as application data, because from the service "relativePath" would be ignored and the
    // rows that give one would prove nothing. Stored values go through the same checks.
    const auto item = itemFrom (GetParam().json, Origin::Application);
    EXPECT_EQ (item->m_fileName, GetParam().fileName) << GetParam().json;
    EXPECT_EQ (item->m_relativePath.toString(), GetParam().relativePath) << GetParam().json;
}

// A name with a slash or backslash, or one that is just "..", is dropped whole and not shortened
// to its last part; without a name there is no path. A path that is absolute, starts with "~" or
// contains a ".." element is replaced by the derived one. Only a whole ".." element counts, so
// "..k.wav" is a valid name.
INSTANTIATE_TEST_SUITE_P (
    Names, UnsafeNamesTest,
    ::testing::Values (NameCase { R"({"filename": "../../.bashrc"})", "", "" }, NameCase { R"({"filename": "a/b.wav"})", "", "" },
                       NameCase { R"({"filename": "a\\b.wav"})", "", "" }, NameCase { R"({"filename": ".."})", "", "" },
                       NameCase { R"({"filename": ""})", "", "" }, NameCase { R"({"filename": "/etc/passwd"})", "", "" },
                       NameCase { R"({"filename": "Drums/Kicks", "type": "folder"})", "", "" },
                       NameCase { R"({"filename": "", "factory": true})", "", "" },
                       NameCase { R"({"filename": "k.wav", "relativePath": "User/../../k.wav"})", "k.wav", "User/k.wav" },
                       NameCase { R"({"filename": "k.wav", "relativePath": "/etc/k.wav"})", "k.wav", "User/k.wav" },
                       NameCase { R"({"filename": "k.wav", "relativePath": "~/k.wav"})", "k.wav", "User/k.wav" },
                       NameCase { R"({"filename": "k.wav", "relativePath": ".."})", "k.wav", "User/k.wav" },
                       NameCase { R"({"filename": "..k.wav", "relativePath": "User/..k.wav"})", "..k.wav", "User/..k.wav" }));

TEST (VTMediaLibFileJsonTest, RelativeLocalPathIsNotTaken)
{
    // A local path has to be absolute; a relative one is ignored and not resolved against some
    // current folder.
    EXPECT_EQ (itemFrom (R"({"localPath": "rel/k.wav"})", Origin::Application)->m_localFile, juce::File());
    // "localPath" wins when both keys are given, and an empty one falls back to "fullPath".
    EXPECT_EQ (itemFrom (R"({"localPath": "", "fullPath": "/data/k.wav"})", Origin::Application)->m_localFile,
               juce::File ("/data/k.wav"));
    EXPECT_EQ (itemFrom (R"({"localPath": "/a/k.wav", "fullPath": "/b/k.wav"})", Origin::Application)->m_localFile,
               juce::File ("/a/k.wav"));
}

//==============================================================================
class MediaItemTagsTest : public ::testing::Test
{
protected:
    // Has to stay the first member: the tags below are created through it, and members are
    // initialised in the order of their declaration.
    vt::test::ScopedTagLookup lookup;
    std::shared_ptr<VTMediaLibTag> rock = lookup.add (1, TagType::Genre, "Rock");
    std::shared_ptr<VTMediaLibTag> dark = lookup.add (2, TagType::Mood, "Dark");
    // The last argument makes this an offline tag, whose lookup id is the negated one: items refer
    // to it as -12.
    std::shared_ptr<VTMediaLibTag> mine = lookup.add (12, TagType::Genre, "Mine", true);
    std::shared_ptr<VTMediaLibTag> release = lookup.add (20, TagType::Type, "Release");
    std::shared_ptr<VTMediaLibTag> attack = lookup.add (21, TagType::Type, "Attack");
};

TEST_F (MediaItemTagsTest, StyleIdsBecomeTheSharedTagsAndUnknownIdsAreKept)
{
    // Seven entries give three tags. 1 and -12 are known, and 999 is unknown but kept. The second
    // 1 is a duplicate, and the id 0 is dropped. 4294967297, which is 2^32 + 1, gets no tag of its
    // own, and the text "2" is not taken as the number 2.
    auto item = itemFrom (R"({"style": [{"style_id": 1}, {"style_id": -12}, {"name": "Later", "style_id": 999},
                                         {"style_id": 1}, {"style_id": 0}, {"style_id": 4294967297}, {"style_id": "2"}]})");

    // Each lookup id once, in the order given; one the list does not hold is kept, shown once the list has it.
    ASSERT_EQ (item->m_tags.size(), 3);
    EXPECT_EQ (item->m_tags[0], rock);
    EXPECT_EQ (item->m_tags[1], mine);
    EXPECT_TRUE (item->m_tags[2]->isKeyOnly());
    EXPECT_TRUE (item->carriesTag (999));
    // A tag held only by its key has nothing to show yet and is left out here, while carriesTag
    // and getTagsData still include it.
    EXPECT_EQ (item->getCurrentTags(), juce::Array<std::shared_ptr<VTMediaLibTag>> ({ rock, mine }));
    EXPECT_EQ (juce::JSON::toString (item->getTagsData(), true),
               R"([{"name": "Rock", "style_id": 1}, {"name": "Mine", "style_id": -12}, {"name": "Later", "style_id": 999}])");

    // The item itself is not touched: the tag shows up because the item asks the lookup each time.
    const auto later = lookup.add (999, TagType::Mood, "Later on");
    EXPECT_EQ (item->getCurrentTags(), juce::Array<std::shared_ptr<VTMediaLibTag>> ({ rock, mine, later }));
    // Rock and Mine are genres and do not appear in this text; only the mood does, with each word
    // capitalised.
    EXPECT_EQ (VTMediaLibFile::formatTags (item->m_tags), "Later On");
}

TEST_F (MediaItemTagsTest, WhatALoadChangesInATagShowsOnTheItem)
{
    auto item = itemFrom (R"({"style": [{"style_id": 2}, {"style_id": 1}]})");
    ASSERT_EQ (VTMediaLibFile::formatTags (item->m_tags), "Dark");

    // A load puts a new object under the key; the item keeps the one it was given, and reads the new one.
    const auto renamed = lookup.add (2, TagType::Mood, "Gloomy");
    EXPECT_EQ (item->m_tags[0], dark);
    EXPECT_EQ (VTMediaLibFile::formatTags (item->m_tags), "Gloomy");
    EXPECT_EQ (item->getCurrentTags()[0], renamed);
    EXPECT_EQ (juce::JSON::toString (item->getTagsData(), true),
               R"([{"name": "Gloomy", "style_id": 2}, {"name": "Rock", "style_id": 1}])");
    // The text form is checked on its own, since it must look up the current name as well.
    EXPECT_TRUE (juce::String (item->getDataText()).contains (R"({"name": "Gloomy", "style_id": 2})")) << item->getDataText();

    // Taken off by key, whichever object is named.
    item->removeTag (renamed);
    EXPECT_FALSE (item->carriesTag (2));
    EXPECT_EQ (item->m_tags.size(), 1);
    // Another object with the key 1 is no new tag, because Rock already holds that key.
    EXPECT_FALSE (item->addTag (std::make_shared<VTMediaLibTag> (1, TagType::Genre, "Rock", juce::StringArray(), 0)));
    EXPECT_EQ (item->m_tags.size(), 1);
}

TEST_F (MediaItemTagsTest, SameIdsInAnotherOrderChangeNothing)
{
    auto item = itemFrom (R"({"style": [{"style_id": 1}, {"style_id": 2}]})");
    const auto before = item->m_tags;

    // The ids are compared without regard to order, so a service that lists them differently does
    // not count as a change, and the item keeps the order it had.
    EXPECT_FALSE (item->setTagsData (json (R"([{"style_id": 2}, {"style_id": 1}])")));
    EXPECT_EQ (item->m_tags, before);

    EXPECT_TRUE (item->setTagsData (json (R"([{"style_id": 2}, {"style_id": 999}])")));
    ASSERT_EQ (item->m_tags.size(), 2);
    // Rock was not in the new list and is gone; Dark stays, and the unknown key joins it.
    EXPECT_EQ (item->m_tags[0], dark);
    EXPECT_TRUE (item->carriesTag (999));
    // The rule about order also holds when one of the tags is known only by its key.
    EXPECT_FALSE (item->setTagsData (json (R"([{"style_id": 999}, {"style_id": 2}])")));
}

TEST_F (MediaItemTagsTest, AbsentStyleRemovesEveryTag)
{
    auto item = itemFrom (R"({"style": [{"style_id": 1}]})");
    // No tags before and none given: nothing changed, so the answer is false.
    EXPECT_FALSE (VTMediaLibFile().setTagsData (juce::var()));

    // An absent "style" empties the list. This differs from "collections_id", where an absent key
    // leaves the ids alone.
    item->setData (json ("{}"), nullptr);
    EXPECT_TRUE (item->m_tags.isEmpty());
    EXPECT_TRUE (item->getTagsData().isVoid());
}

TEST_F (MediaItemTagsTest, AddTagKeepsEachKeyOnce)
{
    VTMediaLibFile item;
    EXPECT_TRUE (item.addTag (rock));
    EXPECT_FALSE (item.addTag (rock));
    EXPECT_FALSE (item.addTag (nullptr));
    EXPECT_FALSE (item.addTag (std::make_shared<VTMediaLibTag> (1, TagType::Genre, "Rock", juce::StringArray(), 0)));
    EXPECT_TRUE (item.addTag (mine));
    EXPECT_TRUE (item.addTag (std::make_shared<VTMediaLibTag> (12, TagType::Genre, "Twelve", juce::StringArray(), 0)))
        << "the service's tag 12 is not the offline tag 12";
    EXPECT_EQ (item.m_tags.size(), 3);

    // A tag given for a key held only as a key takes that object's place.
    auto later = itemFrom (R"({"style": [{"style_id": 999}, {"style_id": 1}]})");
    ASSERT_TRUE (later->m_tags[0]->isKeyOnly());
    // Offering a bare key for a key that is already held adds nothing, so the answer is false.
    EXPECT_FALSE (later->addTag (VTMediaLibTag::keyOnly (999, {})));
    const auto known = std::make_shared<VTMediaLibTag> (999, TagType::Mood, "Known Now", juce::StringArray(), 0);
    // A real tag takes over the place of the bare key, here index 0. The list keeps its length and
    // order, and the call reports a change.
    EXPECT_TRUE (later->addTag (known));
    EXPECT_EQ (later->m_tags, juce::Array<std::shared_ptr<VTMediaLibTag>> ({ known, rock }));
}

TEST_F (MediaItemTagsTest, SoundSourceTakesItsKindFromItsFirstKindTag)
{
    auto source = itemFrom (R"({"filetype": "sound_source"})");
    source->addTag (rock);
    // A genre says nothing about the kind; only tags of TagType::Type do.
    EXPECT_EQ (source->m_soundSourceType, SoundSourceType::None);
    source->addTag (release);
    EXPECT_EQ (source->m_soundSourceType, SoundSourceType::Release);
    source->addTag (attack);
    // The first kind stays, and a second kind tag does not replace it.
    EXPECT_EQ (source->m_soundSourceType, SoundSourceType::Release);

    // A kind read from the data, here 1 for Attack, counts as already set, so the tag added next
    // does not change it.
    auto attackSource = itemFrom (R"({"filetype": "sound_source", "soundSourceType": 1})");
    attackSource->addTag (release);
    EXPECT_EQ (attackSource->m_soundSourceType, SoundSourceType::Attack);

    auto loop = itemFrom (R"({"soundtype": "loop"})");
    loop->addTag (release);
    // Only sound sources have a kind; on a loop the same tag leaves it at None.
    EXPECT_EQ (loop->m_soundSourceType, SoundSourceType::None);
}

TEST_F (MediaItemTagsTest, WithoutALookupTheKeysAreKeptAndNoneShown)
{
    // Takes away the lookup that the fixture installed. The key has to survive this, since
    // otherwise storing the item now would lose its tags; only the name is empty.
    TagLookup::setInstance (nullptr);
    auto item = itemFrom (R"({"style": [{"style_id": 1}]})");
    EXPECT_TRUE (item->carriesTag (1));
    EXPECT_TRUE (item->getCurrentTags().isEmpty());
    EXPECT_EQ (juce::JSON::toString (item->getTagsData(), true), R"([{"name": "", "style_id": 1}])");
}

//==============================================================================
class MediaItemPathsTest : public ::testing::Test
{
protected:
    vt::test::ScopedUserFolders folders;
};

TEST_F (MediaItemPathsTest, ItemFileIsTheLocalFileElseBelowTheUserFolder)
{
    const auto user = folders.userFolder();
    // Without a user folder every path below would resolve to nothing and the comparisons would
    // say little, so the test stops here.
    ASSERT_NE (user, juce::File());

    auto item = itemFrom (R"({"soundtype": "loop", "filename": "k.wav"})");
    EXPECT_EQ (item->getItemAsFile(), user.getChildFile ("User/k.wav"));
    EXPECT_EQ (item->getDefaultPath(), user.getChildFile ("User/k.wav"));
    // The preview lies beside the item's file under the same name with the extension .ogg.
    EXPECT_EQ (item->getPreviewFile(), user.getChildFile ("User/k.ogg"));
    EXPECT_EQ (item->getFileExtension(), ".wav");

    auto local = itemFrom (R"({"filename": "k.WAV", "fullPath": "/data/k.WAV"})", Origin::Application);
    // A recorded local file wins over the place below the user folder, and the preview moves with
    // it. getDefaultPath ignores the local file.
    EXPECT_EQ (local->getItemAsFile(), juce::File ("/data/k.WAV"));
    EXPECT_EQ (local->getDefaultPath(), user.getChildFile ("User/k.WAV"));
    // Keeps the case of the file name, unlike m_extension, which is in lower case.
    EXPECT_EQ (local->getFileExtension(), ".WAV");
    EXPECT_EQ (local->getPreviewFile(), juce::File ("/data/k.ogg"));
}

TEST_F (MediaItemPathsTest, ResolvedFilesStayInsideTheUserFolder)
{
    const auto user = folders.userFolder();

    for (const char* text : { R"({"relativePath": "../x", "filename": "x"})", R"({"relativePath": "/x", "filename": "x"})" })
    {
        // The refused path is replaced by one derived from the name, so there is still a file, and
        // it lies inside the user folder.
        const auto file = itemFrom (text, Origin::Application)->getItemAsFile();
        EXPECT_TRUE (file.isAChildOf (user)) << text << " -> " << file.getFullPathName();
    }

    // A refused or missing name, or a stored path that names a folder by its trailing "/", resolves to no file:
    // never to the folder the name would have been joined to.
    for (const char* text : { R"({"filename": "../../x"})", R"({})", R"({"filename": "", "factory": true})",
                              R"({"filename": "Drums/Kicks", "type": "folder"})", R"({"relativePath": "User/"})",
                              R"({"relativePath": "Factory/", "filename": "x"})" })
    {
        const auto item = itemFrom (text, Origin::Application);
        EXPECT_EQ (item->getItemAsFile(), juce::File()) << text << " -> " << item->getItemAsFile().getFullPathName();
        EXPECT_EQ (item->getDefaultPath(), juce::File()) << text;
    }

    // Set in code past the JSON checks, a path that climbs out resolves to nothing.
    VTMediaLibFile item;
    // Set directly, so none of the checks on reading JSON apply; getItemAsFile has to refuse the
    // path on its own.
    item.m_relativePath = RelativePath ("User/../../../etc/passwd");
    EXPECT_EQ (item.getItemAsFile(), juce::File());
}

TEST (MediaItemPathTextTest, JoinedAsTextAsTheFileWalkJoinsThem)
{
    // What the item resolved to before paths were joined as text: the folder's child, when inside it (a path
    // ending in "/" names no file).
    auto walked = [] (const juce::File& folder, const juce::String& relative)
    {
        // The rule written out with JUCE's file calls, as the yardstick for the text version: a
        // path that is not contained or names a folder gives no file, and the result has to be
        // below the folder.
        if (!VTMediaLibFile::isContainedRelativePath (relative) || relative.endsWithChar ('/'))
            return juce::File();

        const auto file = folder.getChildFile (relative);
        return file.isAChildOf (folder) ? file : juce::File();
    };

    // The root is included because its path already ends in a separator, so joining must not add a
    // second one.
    for (const juce::File& folder : { juce::File ("/home/u/Velkora/demo"), juce::File ("/") })
        for (const char* relative : { "User/k.wav", "a", ".hidden/x.wav", "..x/y", "a..b/c", "a/./b", "./a", "a//b", "a/", "x/.",
                                      ".", "", "/abs", "a/../b", "~/x", "sp ace/\xc3\xa9.wav" })
        {
            VTMediaLibFile item;
            item.m_relativePath = RelativePath (juce::String::fromUTF8 (relative));
            // Both sides use the item's own path text and not the literal, so anything
            // RelativePath does to it affects them alike. The folder is passed in, so no signed-in
            // user is needed.
            EXPECT_EQ (item.getItemAsFile (folder).getFullPathName(),
                       walked (folder, item.m_relativePath.toString()).getFullPathName())
                << folder.getFullPathName() << " + " << relative;
        }
}

TEST_F (MediaItemPathsTest, PlayableWithAPreviewUrlOrAPreviewFile)
{
    auto item = itemFrom (R"({"soundtype": "loop", "filename": "k.wav"})");
    EXPECT_FALSE (item->isPlayable());

    // A folder that happens to have the preview's name does not count as a preview. Creating it
    // also creates the folder above, which the file written afterwards needs; the folder itself
    // has to go first.
    item->getPreviewFile().createDirectory();
    EXPECT_FALSE (item->isPlayable());
    item->getPreviewFile().deleteRecursively();

    item->getPreviewFile().replaceWithText ("ogg");
    EXPECT_TRUE (item->isPlayable());

    // An address alone is enough, even with no file name and nothing on disk.
    EXPECT_TRUE (itemFrom (R"({"preview": {"url": "https://cdn.velkora.example/p.ogg"}})")->isPlayable());
}

TEST (MediaItemNoUserTest, WithoutASignedInUserThereIsNoFile)
{
    // Drops a manager that an earlier test may have left, so that no user folder is known. The
    // call at the end does the same for the tests that follow.
    FoldersManager::deleteInstance();
    EXPECT_EQ (itemFrom (R"({"filename": "k.wav"})")->getItemAsFile(), juce::File());
    FoldersManager::deleteInstance();
}
} // namespace

TEST (VTMediaLibFileTest, APlacesPathTextIsTheFullPathOfItsFile)
{
    const juce::File user ("/home/someone/Velkora/user@velkora.example");
    // Built without JUCE's path checks, so that "/" is taken exactly as written: a folder whose
    // path ends in the separator.
    const juce::File userWithSlash = juce::File::createFileWithoutCheckingPath ("/");
    const juce::File local ("/home/someone/Music/kick.wav");
    struct Case
    {
        const char* what;
        // Holds the recorded local file first and the relative path second; the braces in the
        // table follow this order.
        VTMediaLibFile::Place place;
        juce::File userFolder;
    };
    const Case cases[] = {
        { "a plain relative path", { {}, RelativePath ("User/Kit/kick.wav") }, user },
        { "a name alone", { {}, RelativePath ("kick.wav") }, user },
        { "a recorded local file", { local, RelativePath ("User/kick.wav") }, user },
        { "a recorded local file, no user folder", { local, {} }, {} },
        { "a \".\" element", { {}, RelativePath ("User/./kick.wav") }, user },
        { "an empty element", { {}, RelativePath ("User//kick.wav") }, user },
        { "a trailing separator", { {}, RelativePath ("User/") }, user },
        { "a \"..\" element", { {}, RelativePath ("User/../../kick.wav") }, user },
        { "an absolute path", { {}, RelativePath ("/etc/passwd") }, user },
        { "no path", { {}, {} }, user },
        { "no user folder", { {}, RelativePath ("User/kick.wav") }, {} },
        { "the root as the user folder", { {}, RelativePath ("User/kick.wav") }, userWithSlash },
        { "a name beyond ASCII", { {}, RelativePath (juce::String::fromUTF8 ("User/Caf\xc3\xa9/\xe5\xa3\xb0.wav")) }, user },
    };
    for (const auto& c : cases)
    {
        // Appended after what the text holds already.
        std::string text = "before";
        // Appends and must not clear, so that a caller can build a longer text in one string.
        appendPathOfPlace (c.place, c.userFolder, text);
        // fileAt is the reference, and the two must agree in every row. Where no file results, its
        // path is empty and the text has to stay just "before".
        EXPECT_EQ (text, "before" + VTMediaLibFile::fileAt (c.place, c.userFolder).getFullPathName().toStdString()) << c.what;
    }
}
