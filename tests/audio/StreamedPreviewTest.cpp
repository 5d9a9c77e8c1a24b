/*
 * Plays previews from a local service emulator through the play manager and checks what listeners
 * hear, what the user is told and what ends up in the cache. Each test serves a tone or looks up a
 * demo sound, may inject a fault for its path, starts playback and then runs the message loop
 * until the expected number of "stopped" events has arrived. One service is shared by the whole
 * suite, so its faults and its request log are state that tests must clear where it matters.
 */
#include "AudioTestSupport.h"

#include "audio/AudioPlayThread.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using vt::test::RecordingListener;
using vt::test::runMessageLoopUntil;

class StreamedPreviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<vt::test::DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    // Also called by hand after a test has replaced the manager, to connect the new one to the
    // same output, alert list and listener.
    void SetUp() override
    {
        manager->setOutput (&output);
        manager->setAlertHandler ([this] (const juce::String& title, const juce::String& message) { alerts.add (title + " / " + message); });
        manager->addListener (&bar);
    }

    void TearDown() override
    {
        // The manager goes first: the listener and the alert list are declared after it and would
        // otherwise be destroyed while it could still call them. The faults are cleared because
        // the next test uses the same service.
        manager.reset();
        service->clearFaults();
        vt::test::runMessageLoopFor (20);
    }

    /** A WAV tone in the emulator's static files and its signed address. */
    juce::String serveTone (const juce::String& name, double seconds, const juce::String& query = {})
    {
        const auto file = service->dataFolder().getChildFile ("files").getChildFile (name);
        file.getParentDirectory().createDirectory();
        // The format is the extension without its dot, so "cut.wav" is written as "wav". The query
        // is added after signing, which is why callers start it with "&".
        EXPECT_TRUE (vt::test::writeTone (file, file.getFileExtension().substring (1), seconds));
        return service->signedUrl ("files/static/" + name) + query;
    }

    void fault (const juce::String& path, const juce::String& kind, const juce::var& value)
    {
        // The var made below takes a counted reference to this object and so frees it. For
        // "cut.wav" the rule holds the path and "truncate" set to true.
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        rule->setProperty (juce::Identifier (kind), value);
        service->injectFault (juce::var (rule));
    }

    int requestsFor (const juce::String& path) const
    {
        // Counts exact matches of the path, which carries no host or signature.
        int n = 0;
        for (auto& request : service->recentRequests())
            n += request["path"].toString() == path ? 1 : 0;
        return n;
    }

    static std::unique_ptr<vt::test::DevService> service;
    vt::test::ScopedUserFolders folders;
    vt::test::PullOutput output { 4.0 };
    std::unique_ptr<AudioPlayManager> manager = std::make_unique<AudioPlayManager>();
    RecordingListener bar;
    juce::StringArray alerts;
};

std::unique_ptr<vt::test::DevService> StreamedPreviewTest::service;
} // namespace

TEST_F (StreamedPreviewTest, AStreamedPreviewPlaysIsKeptAndPlaysFromTheCacheNextTime)
{
    const auto url = serveTone ("stream.wav", 0.5);
    auto entity = vt::test::entityForUrl (url, ".wav");
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 10000));
    // play() sends a "stopped" of its own before the new preview is announced, so a complete run
    // has two and every wait here counts with that one.
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:streamed.wav,played,stopped");
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_DOUBLE_EQ (bar.lastLoaded, 1.0);
    // Without a hash the key is the MD5 of the whole address, signature included, so the second
    // playback has to reuse the same entity to find the file.
    const auto kept = folders.cacheFolder().getChildFile (PlayerCache::keyFor ({}, url));
    ASSERT_TRUE (kept.existsAsFile());
    // The manager queues the transfer and the playback thread takes that one: the file is fetched once.
    EXPECT_EQ (requestsFor ("/files/static/stream.wav"), 1);

    // Another manager (a new sign-in) plays the kept copy without asking the service.
    manager.reset();
    // The old manager was reset beforehand, since assignment alone would build the new one while
    // the old one was still alive.
    manager = std::make_unique<AudioPlayManager>();
    SetUp();
    service->forgetRequests();
    // Left in place, the two earlier "stopped" events would end the next wait at once.
    bar.events.clear();
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 10000));
    EXPECT_EQ (bar.count ("played"), 1);
    EXPECT_EQ (requestsFor ("/files/static/stream.wav"), 0);
}

TEST_F (StreamedPreviewTest, AStreamThatFailsMidwayEndsThePreviewAndTellsTheListeners)
{
    const auto url = serveTone ("cut.wav", 3.0);
    // The tone is three seconds long so that playback can begin before the data breaks off:
    // "played" is expected once, and the second "stopped" must still arrive.
    fault ("/files/static/cut.wav", "truncate", true);
    auto entity = vt::test::entityForUrl (url, ".wav");
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 10000));
    EXPECT_EQ (bar.count ("played"), 1);
    // A partial download must not be kept, or the next playback would take the cut file for the
    // whole preview.
    EXPECT_FALSE (folders.cacheFolder().getChildFile (PlayerCache::keyFor ({}, url)).exists());
}

TEST_F (StreamedPreviewTest, AStreamWithoutAnAnswerShowsTheAlertAndStops)
{
    const auto url = serveTone ("refused.wav", 0.5);
    fault ("/files/static/refused.wav", "status", 500);
    auto entity = vt::test::entityForUrl (url, ".wav");
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 10000));
    // The handler in SetUp joins title and message with " / ". A second alert would appear after a
    // "|", so this also checks that there was just one.
    EXPECT_EQ (alerts.joinIntoString ("|"), "Error! / Can't connet to server!");
    EXPECT_EQ (bar.count ("played"), 0);
}

TEST_F (StreamedPreviewTest, AStreamedOggWithoutALengthEndsWhereItsAudioEnds)
{
    const auto url = serveTone ("slow.ogg", 0.6, "&rate=40000");
    auto entity = vt::test::entityForUrl (url, ".ogg"); // no length: 2147483647 frames
    manager->play (entity);

    // At 44.1 kHz the placeholder length would last about 13.5 hours; stopping within the time-out
    // shows that the end was found in the data.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 15000));
    EXPECT_EQ (bar.count ("played"), 1);
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (StreamedPreviewTest, APreviewReplacedWhileItWaitsForItsFirstBytesSaysNothing)
{
    const auto url = serveTone ("late.wav", 0.5);
    fault ("/files/static/late.wav", "delay_ms", 1500);
    auto entity = vt::test::entityForUrl (url, ".wav");
    manager->play (entity);
    // Far shorter than the 1500 ms delay, so the first preview is still waiting when it is
    // replaced.
    vt::test::runMessageLoopFor (100);

    const auto local = vt::test::makeTempFolder ("local").getChildFile ("local.wav");
    ASSERT_TRUE (vt::test::writeTone (local, "wav", 0.2));
    auto next = vt::test::entityForFile (local);
    manager->play (next);

    // Three this time: one from each play() call and one from the end of the local tone.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 3; }, 10000));
    // Runs past the 1500 ms delay, so that the late answer has time to cause a stray event or
    // alert if it were going to.
    vt::test::runMessageLoopFor (1800);
    EXPECT_EQ (bar.count ("played"), 1); // the local preview's only
    EXPECT_EQ (bar.count ("stopped"), 3);
    EXPECT_TRUE (alerts.isEmpty());
}

namespace
{
/** The first sound of the signed-in demo user's own list that has a preview: its title, address and hash. */
juce::var firstDemoSoundWithAPreview (const vt::test::DevService& service)
{
    const auto token = service.signIn();
    EXPECT_TRUE (token.isNotEmpty());
    const auto answer = service.send ("POST", "api/v3/sounds/content/personal", "page=1",
                                      { "Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded" });
    EXPECT_EQ (answer.status, 200) << answer.body;

    const auto list = juce::JSON::parse (answer.body);

    // getArray() gives null when the answer has no such list; the empty var returned then fails
    // the caller's isObject() check instead of crashing here.
    if (auto* results = list["results"].getArray())
        for (const auto& item : *results)
            if (item["type"].toString() == "file" && item["preview"]["url"].toString().isNotEmpty())
                return item;

    return {};
}
} // namespace

TEST_F (StreamedPreviewTest, ADemoSoundsPreviewFromTheServicePlays)
{
    const auto sound = firstDemoSoundWithAPreview (*service);
    ASSERT_TRUE (sound.isObject()) << "the demo user lists no sound with a preview";

    // Described as the lists describe a preview: an Ogg by its name, of no known length in frames, with its hash.
    VTPrelistenEntity entity;
    entity.setData (sound["title"].toString(), sound["preview"]["url"].toString(), {}, sound["preview"]["hash"].toString(),
                    ".ogg", nullptr, nullptr, nullptr, -1);
    manager->play (entity);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 15000));
    EXPECT_EQ (bar.events.joinIntoString (","), "stopped,goToPlay:" + sound["title"].toString() + ",played,stopped");
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("|");
    EXPECT_DOUBLE_EQ (bar.lastLoaded, 1.0);

    // Kept under its hash, it plays from the cache next time (a file without extension, read as the preview's).
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return PlayerCache::fileForKey (PlayerCache::keyFor (entity.hash, entity.url)).existsAsFile(); }, 5000));
    // Reached only after the file was seen in the cache, as the wait above allows for it to appear
    // later than the last "stopped".
    manager.reset();
    manager = std::make_unique<AudioPlayManager>();
    SetUp();
    service->forgetRequests();
    bar.events.clear();
    alerts.clear();
    // Starts the audible count afresh, so that the check below speaks for the cached playback
    // alone.
    output.resetCounts();
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }, 15000));
    EXPECT_EQ (bar.count ("played"), 1);
    EXPECT_GT (output.getAudibleBlocks(), 0);
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("|");
    // Other requests are allowed; only fetching the preview again would show that the cache was
    // passed over.
    for (auto& request : service->recentRequests())
        EXPECT_FALSE (request["path"].toString().startsWith ("/files/preview/")) << request["path"].toString();
}
