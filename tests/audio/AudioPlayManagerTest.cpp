/*
 * Plays short generated audio files through a preview manager and checks what its listeners hear,
 * in which order, and what reaches the output. A fixture supplies the folders, an output that
 * pulls blocks, recording listeners and the manager. Starting a preview calls the listeners at
 * once with "stopped" and "goToPlay", while "played" and the final "stopped" arrive only as the
 * message loop runs, so tests start a preview and then run the loop until an event count is
 * reached. The first "stopped" belongs to the start itself, which is why the end of a first
 * preview is awaited as the second one.
 */
#include "AudioTestSupport.h"

#include "audio/AudioPlayThread.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using vt::test::RecordingListener;
using vt::test::runMessageLoopUntil;

// Member order matters: the output and both listeners are declared before the manager, so they are
// still there when it is destroyed. The alert list is declared after it and would go first, which
// is one reason TearDown destroys the manager explicitly.
struct AudioPlayManagerTest : ::testing::Test
{
    vt::test::ScopedUserFolders folders;
    juce::File dir = vt::test::makeTempFolder ("previews");
    // Pulls audio at four times real time, so a 20-second tone lasts about five seconds.
    vt::test::PullOutput output { 4.0 };
    // Outlive the manager, which tells its listeners when it goes.
    RecordingListener bar;
    // Unlike the other listener, this one is dropped by the manager when a different preview
    // replaces the one it was added for.
    RecordingListener item { true };
    std::unique_ptr<AudioPlayManager> manager = std::make_unique<AudioPlayManager>();
    juce::StringArray alerts;

    void SetUp() override
    {
        manager->setOutput (&output);
        // Collects alerts as text instead of showing them, so that a test can require that none
        // was raised.
        manager->setAlertHandler ([this] (const juce::String& title, const juce::String& message)
                                  { alerts.add (title + " " + message); });
    }

    void TearDown() override
    {
        manager.reset();
        // Lets messages still posted by the manager or its threads be handled while the listeners
        // exist, so none leaks into the next test.
        vt::test::runMessageLoopFor (20);
    }

    juce::File tone (const juce::String& name, double seconds)
    {
        auto file = dir.getChildFile (name);
        // The writer takes the format without its dot, so "kick.wav" gives "wav". EXPECT is used
        // because ASSERT returns without a value, which a function returning a file cannot do.
        EXPECT_TRUE (vt::test::writeTone (file, file.getFileExtension().substring (1), seconds));
        return file;
    }
};
} // namespace

TEST_F (AudioPlayManagerTest, APreviewIsAnnouncedPlaysAndStops)
{
    manager->addListener (&bar);
    auto entity = vt::test::entityForFile (tone ("kick.wav", 0.3));

    manager->play (entity);
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:kick.wav"); // both synchronous
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }));

    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:kick.wav,played,stopped");
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_GT (bar.progressCount, 0);
    EXPECT_NEAR (bar.lastLength, 0.3, 0.01);
    EXPECT_FALSE (manager->isPlaying());
}

TEST_F (AudioPlayManagerTest, PauseAndResumeAreReportedInOrder)
{
    manager->addListener (&bar);
    // Long enough (five seconds at the output's pace) that a loaded machine pauses it well before its end.
    auto entity = vt::test::entityForFile (tone ("loop.wav", 20.0));
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("played") == 1; }));

    manager->pause();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("paused") == 1; }));
    // The announcement and the player's own state are awaited separately, as one does not prove
    // the other.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return !manager->getPlayer().isPlaying(); }));
    // The transport fades out over one more block after it has stopped; a block the output begins after the
    // stop has seen it, so two more finished blocks hold the position whatever the output's pace.
    const auto afterStop = output.getBlocksPulled() + 2;
    ASSERT_TRUE (vt::test::waitUntil ([&] { return output.getBlocksPulled() >= afterStop; }));
    const double heldAt = manager->getPlayer().getPosition();
    ASSERT_LT (heldAt, 20.0);
    // Ten more blocks must pass with the position unchanged: the output keeps pulling during a
    // pause, so a position that merely moved slowly would show here.
    const auto later = output.getBlocksPulled() + 10;
    ASSERT_TRUE (vt::test::waitUntil ([&] { return output.getBlocksPulled() >= later; }));
    vt::test::runMessageLoopFor (100);
    EXPECT_DOUBLE_EQ (manager->getPlayer().getPosition(), heldAt);
    EXPECT_TRUE (manager->isPaused());

    manager->resume();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("played") == 2; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->getPlayer().getPosition() > heldAt; }));

    // A pause is not an end: no "stopped" appears between "played" and "paused", and resuming does
    // not announce "goToPlay" again.
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:loop.wav,played,paused,played");
}

TEST_F (AudioPlayManagerTest, PauseWithoutAPreviewStillPostsPausedAndResumeDoesNothing)
{
    manager->addListener (&bar);
    // Resuming comes first, so that any event it caused would stand before "paused" in the list.
    manager->resume();
    manager->pause();
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (bar.events.joinIntoString (","), "paused");
}

TEST_F (AudioPlayManagerTest, ANewPreviewStopsTheOldOneAndDropsItsOwnListeners)
{
    manager->addListener (&bar);
    auto first = vt::test::entityForFile (tone ("first.wav", 4.0));
    manager->play (first);
    // Added after the start, so it misses that start's synchronous "stopped" and "goToPlay" and
    // its list begins with "played".
    manager->addListener (&item);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item.count ("played") == 1; }));

    auto second = vt::test::entityForFile (tone ("second.wav", 4.0));
    manager->play (second);

    EXPECT_EQ (manager->getCurrentThread()->getPreview().file.getFileName(), "second.wav");
    // Checked before the message loop runs again, which proves that the "stopped" came from inside
    // the second start.
    EXPECT_EQ (item.events.joinIntoString (","), "played,stopped"); // told synchronously, then dropped
    EXPECT_FALSE (manager->getListeners().contains (&item));
    EXPECT_TRUE (manager->getListeners().contains (&bar));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("played") == 2; }));
    EXPECT_EQ (item.count ("played"), 1);
}

TEST_F (AudioPlayManagerTest, TheSameAddressOrFileReusesTheCurrentThread)
{
    manager->addListener (&bar);
    const auto file = tone ("same.wav", 0.2);
    auto entity = vt::test::entityForFile (file);
    manager->play (entity);
    auto* thread = manager->getCurrentThread();
    // The "stopped" message may be handled before the thread has really ended, so both are
    // awaited; the replay below is meant to find an ended thread.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2 && !manager->isCurrentThreadRunning(); }));

    // Same file, another address: the ended thread plays again, with no `stopped` first.
    auto again = entity;
    // Only the file still matches, so reuse of the thread cannot be due to the address.
    again.url = "http://127.0.0.1:1/other";
    bar.events.clear();
    manager->play (again);
    EXPECT_EQ (manager->getCurrentThread(), thread);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 1; }));
    EXPECT_EQ (bar.events.joinIntoString (","), "played,stopped");
}

TEST_F (AudioPlayManagerTest, AnEntityWithNothingToPlayOnlyStopsThePreviousPreview)
{
    manager->addListener (&bar);
    auto entity = vt::test::entityForFile (tone ("long.wav", 4.0));
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("played") == 1; }));

    // The address is only blanks and the file does not exist, so neither source can be played.
    auto nothing = vt::test::entityForUrl ("   ", ".ogg");
    nothing.file = dir.getChildFile ("missing.wav");
    manager->play (nothing);

    EXPECT_EQ (manager->getCurrentThread(), nullptr);
    EXPECT_EQ (bar.events[bar.events.size() - 1], "stopped");
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (bar.count ("goToPlay:missing.wav"), 0);
}

TEST_F (AudioPlayManagerTest, NothingHappensBeforeTheOutputIsSet)
{
    // Declared before the local manager so that it outlives it, since a manager notifies its
    // listeners on destruction.
    RecordingListener other;
    AudioPlayManager unconnected;
    unconnected.addListener (&other);
    auto entity = vt::test::entityForFile (tone ("kick.wav", 0.2));
    unconnected.play (entity);
    EXPECT_EQ (unconnected.getCurrentThread(), nullptr);
    EXPECT_TRUE (other.events.isEmpty());
}

TEST_F (AudioPlayManagerTest, TheThreadGetsTheCacheKeyAndALengthForEveryPreview)
{
    auto entity = vt::test::entityForUrl ("http://127.0.0.1:1/previews/kick", {}, {}, -1);
    // The extension is passed empty, so the ".wav" expected next has to come from the name
    // "Kick.wav".
    entity.setData ("Kick.wav", entity.url, {}, {}, {}, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ (entity.extension, ".wav");
    manager->play (entity);

    ASSERT_NE (manager->getCurrentThread(), nullptr);
    const auto& preview = manager->getCurrentThread()->getPreview();
    // With no hash supplied, the key is the MD5 of the address in hexadecimal.
    EXPECT_EQ (preview.hash, juce::MD5 (juce::String ("http://127.0.0.1:1/previews/kick").toUTF8()).toHexString());
    EXPECT_EQ (preview.hash, PlayerCache::keyFor ({}, entity.url)); // the key that fetching ahead uses
    // The unknown length of -1 reaches the thread as the largest 32-bit signed integer.
    EXPECT_EQ (preview.lengthHint, 2147483647);
    EXPECT_EQ (preview.extension, ".wav");
}

TEST_F (AudioPlayManagerTest, AnUnreadableFileIsPlayedAndStoppedWithoutAnAlert)
{
    manager->addListener (&bar);
    const auto junk = dir.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio at all");
    auto entity = vt::test::entityForFile (junk);
    manager->play (entity);

    // Unreadable content gives the same four events as a good file, so a listener always sees the
    // preview end.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }));
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:junk.wav,played,stopped");
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (AudioPlayManagerTest, ACachedCopyPlaysWhenTheLocalFileIsMissing)
{
    // Gives 32 hexadecimal characters, the length of an MD5 key. The cached file is named by the
    // key alone, so the format is handed over separately as ".wav".
    const auto key = juce::String::repeatedString ("ab", 16);
    ASSERT_TRUE (vt::test::writeTone (folders.cacheFolder().getChildFile (key), "wav", 0.2));
    manager->addListener (&bar);

    VTPrelistenEntity entity;
    entity.setData ("cached", "http://127.0.0.1:1/never-asked", dir.getChildFile ("gone.ogg"), key, ".wav", nullptr, nullptr,
                    nullptr, -1);
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }));
    EXPECT_EQ (bar.count ("played"), 1);
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (AudioPlayManagerTest, DestroyingTheManagerStopsSynchronouslyAndWaitsForItsThreads)
{
    manager->addListener (&bar);
    auto first = vt::test::entityForFile (tone ("one.wav", 4.0));
    auto second = vt::test::entityForFile (tone ("two.wav", 4.0));
    manager->play (first);
    manager->play (second);
    // At least one, because the first preview is replaced at once and may or may not have reported
    // "played" by then.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("played") >= 1; }));
    bar.events.clear();

    manager.reset();
    // No message loop has run since the reset, so this "stopped" was delivered by the destructor
    // itself.
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped");
    vt::test::runMessageLoopFor (60);
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped"); // nothing posted arrives afterwards
}

TEST_F (AudioPlayManagerTest, SeekingAnEndedPreviewPlaysItAgain)
{
    manager->addListener (&bar);
    auto entity = vt::test::entityForFile (tone ("short.wav", 0.2));
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2 && !manager->isCurrentThreadRunning(); }));

    manager->seek (0.0);
    // The third "stopped" is the end of the replay: one came from the start, one from the first
    // end, and seeking adds none of its own.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 3; }));
    EXPECT_EQ (bar.count ("played"), 2);
}

TEST_F (AudioPlayManagerTest, EveryManagerListsItsExtensions)
{
    for (auto extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".caf" })
        EXPECT_TRUE (AudioPlayManager::extensions.contains (extension)) << extension;
}

TEST_F (AudioPlayManagerTest, AHeaderClaimingThousandsOfChannelsIsRefusedLikeAnUnreadableFile)
{
    // A 4 KB WAV whose header claims 32768 channels: played, it would write past the player's buffers.
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // The RIFF size excludes its own 8-byte preamble: 36 header bytes plus 4000 of data, in a file
    // of 4044 bytes.
    header.writeInt (36 + 4000);
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    // The cast keeps the bits 0x8000, which a reader taking the field as unsigned sees as 32768.
    // One 16-bit frame would then need 65536 bytes, far more than the 4000 present.
    header.writeShort ((short)32768);
    header.writeInt (44100);
    header.writeInt (0);
    header.writeShort (0);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (4000);
    // Non-zero data, so the absence of audible blocks checked below cannot come from silent
    // samples.
    header.writeRepeatedByte (0x55, 4000);

    manager->addListener (&bar);
    const auto hostile = dir.getChildFile ("hostile.wav");
    ASSERT_TRUE (hostile.replaceWithData (header.getData(), header.getDataSize()));
    auto entity = vt::test::entityForFile (hostile);
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }));
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:hostile.wav,played,stopped");
    EXPECT_EQ (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (AudioPlayManagerTest, ANamedPipeInThePreviewsPlaceEndsThePreviewAndHoldsNothingUp)
{
    const auto pipe = dir.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Whatever the outcome, a reader left waiting on the pipe is released at the end.
    struct Release
    {
        juce::File pipe;
        // Opening a pipe for writing without blocking succeeds only if a reader has it open, and
        // that wakes a reader blocked in its own open; otherwise it fails at once. This runs when
        // the test body is left, even by a failed ASSERT, and so before TearDown destroys the
        // manager.
        ~Release()
        {
            const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        }
    } release { pipe };

    manager->addListener (&bar);
    auto entity = vt::test::entityForFile (pipe);
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 5000));
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:pipe.wav,played,stopped");
    EXPECT_TRUE (alerts.isEmpty());

    // A second start while nothing writes to the pipe is let go as quickly.
    manager->play (entity);
    const auto started = juce::Time::getMillisecondCounter();
    manager.reset();
    // The unsigned difference stays right even if the millisecond counter wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
}
