/*
 * Tests AudioStream, whose transfer side appends bytes while a reader side consumes them. The
 * first group plays the transfer itself by calling the header, write and finish callbacks by hand,
 * sometimes from a second thread. The second group fetches from a local service through
 * PlayerCache and also checks what ends up in the cache folder. In both, a length must be known
 * before bytes are accepted, and a read blocks until it has its bytes or the transfer has ended.
 * Single-threaded tests therefore write or finish before they read.
 */
#include "AudioTestSupport.h"

#include "audio/AudioStream.h"
#include "audio/PlayerCache.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Copies the line because the callback is given a writable pointer. The length passed leaves out
// the terminating zero, as it is not part of a header line.
void header (AudioStream& stream, const char* line)
{
    juce::HeapBlock<char> copy (strlen (line) + 1);
    strcpy (copy.get(), line);
    stream.headerCallback (copy.get(), strlen (line));
}

// Feeds the text as one arriving chunk, without its terminating zero, so "abcd" counts as four
// bytes.
void write (AudioStream& stream, const juce::String& text)
{
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    stream.writeCallback (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (AudioStreamHeaders, OnlyTheFirstContentLengthCountsInAnyLetterCase)
{
    struct Case
    {
        // Unused slots are nullptr and skipped below. The first slot is filled in each case
        // because it also labels failures.
        const char* lines[3];
        juce::int64 length;
    };
    // A length of -1 means unknown. The cases cover a status line before the header, a second
    // length that must not replace the first (20 stays, 99 is ignored), a longer header name that
    // merely contains the wanted one, an empty value, and digits followed by letters, where the
    // leading 12 counts.
    const Case cases[] = {
        { { "HTTP/1.1 200 OK\r\n", "Content-Length: 1234\r\n", nullptr }, 1234 },
        { { "content-LENGTH: 20\r\n", "Content-Length: 99\r\n", nullptr }, 20 },
        { { "Content-Type: audio/ogg\r\n", "X-Content-Length: 5\r\n", nullptr }, -1 },
        { { "Content-Length:\r\n", nullptr, nullptr }, -1 },
        { { "Content-Length: 12abc\r\n", nullptr, nullptr }, 12 },
    };

    for (const auto& c : cases)
    {
        AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
        for (auto* line : c.lines)
            if (line != nullptr)
                header (stream, line);

        SCOPED_TRACE (c.lines[0]);
        EXPECT_EQ (stream.getKnownTotalLength(), c.length);
    }
}

TEST (AudioStreamHeaders, AnAnnouncedLengthBeyondTheCapCancelsBeforeAnythingIsSetAside)
{
    AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
    // A refused length is not stored: the stream still reports -1, and the cancel callback returns
    // true to end the transfer.
    header (stream, "Content-Length: 99999999999\r\n");
    EXPECT_TRUE (stream.wasTooLarge());
    EXPECT_TRUE (stream.cancelCallback());
    EXPECT_EQ (stream.getKnownTotalLength(), -1);

    AudioStream atCap (nullptr, "http://127.0.0.1:1/x", "k");
    // The cap itself is still allowed. The temporary string lives until the call returns, so the
    // raw pointer stays valid.
    header (atCap, ("Content-Length: " + juce::String (AudioStream::maxLength) + "\r\n").toRawUTF8());
    EXPECT_FALSE (atCap.wasTooLarge());
    EXPECT_EQ (atCap.getKnownTotalLength(), AudioStream::maxLength);
}

TEST (AudioStreamReads, ReadsSeeksAndOverflowsFollowTheArrivedBytes)
{
    AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
    header (stream, "Content-Length: 10\r\n");
    write (stream, "abcd");

    char buffer[16] = {};
    EXPECT_FALSE (stream.isExhausted()); // six bytes are still to come
    // Asks for fewer than the four bytes present. A larger request would wait for bytes that only
    // this same thread can write.
    EXPECT_EQ (stream.read (buffer, 3), 3);
    EXPECT_EQ (juce::String (buffer, 3), "abc");
    EXPECT_FALSE (stream.setPosition (5)); // not there yet
    EXPECT_FALSE (stream.setPosition (-1));
    // A refused seek leaves the position where the last read ended.
    EXPECT_EQ (stream.getPosition(), 3);
    // A seek may go right up to the end of the arrived bytes, here 4 of 4, but not past it.
    EXPECT_TRUE (stream.setPosition (4));
    EXPECT_TRUE (stream.setPosition (1));

    write (stream, "efghijk"); // 4 + 7 > 10: dropped whole
    EXPECT_EQ (stream.getBytesWritten(), 4);
    // Six bytes on top of four fill the announced ten exactly, so this chunk is taken.
    write (stream, "efghij");
    EXPECT_EQ (stream.getBytesWritten(), 10);

    // The position is 1, so nine of the ten bytes remain. With all of them present the read
    // returns short instead of waiting for sixteen.
    EXPECT_EQ (stream.read (buffer, 16), 9);
    EXPECT_EQ (juce::String (buffer, 9), "bcdefghij");
    EXPECT_EQ (stream.read (buffer, 1), 0);
    EXPECT_TRUE (stream.isExhausted());

    // The end is that of the read position only: a reader that seeks back (the next format tried on the same
    // bytes) reads them again, and no reader was told to stop.
    EXPECT_FALSE (stream.isReaderStopped());
    EXPECT_TRUE (stream.setPosition (0));
    EXPECT_FALSE (stream.isExhausted());
    EXPECT_EQ (stream.read (buffer, 16), 10);
    EXPECT_EQ (juce::String (buffer, 10), "abcdefghij");
    EXPECT_TRUE (stream.isExhausted());

    // Told to stop, every reader is at its end.
    EXPECT_TRUE (stream.setPosition (2));
    // Eight bytes are still unread at position 2, so the end reported here comes from the stop
    // flag alone.
    stream.setReaderStopped (true);
    EXPECT_TRUE (stream.isExhausted());
}

TEST (AudioStreamReads, AReadWaitsForBytesThatAreStillComing)
{
    AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
    // The delays are meant to let the read start before even the length is known, so it has to
    // wait first for the header and then for the data.
    std::thread feeder ([&] {
        juce::Thread::sleep (30);
        header (stream, "Content-Length: 6\r\n");
        juce::Thread::sleep (30);
        write (stream, "abcdef");
    });

    char buffer[6] = {};
    // EXPECT rather than ASSERT, because an early return would destroy a thread that has not been
    // joined and terminate the program.
    EXPECT_EQ (stream.read (buffer, 6), 6);
    EXPECT_EQ (juce::String (buffer, 6), "abcdef");
    feeder.join();
}

TEST (AudioStreamReads, AReadEndsWhenTheTransferEndsWithoutTheBytes)
{
    AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
    header (stream, "Content-Length: 100\r\n");
    write (stream, "abc");
    std::thread engine ([&] {
        juce::Thread::sleep (30);
        // The failure is set before the finish callback, so a reader woken by the end already
        // finds it.
        stream.m_failed = true;
        stream.finishCallback();
    });

    char buffer[100] = {};
    // Three bytes are there and 97 are missing, so this call blocks until the other thread ends
    // the transfer.
    EXPECT_EQ (stream.read (buffer, 100), 3); // what there is, then nothing more
    EXPECT_EQ (stream.read (buffer, 100), 0);
    EXPECT_TRUE (stream.isExhausted()); // nothing more will come
    engine.join();
    EXPECT_TRUE (stream.hasFailedWhilePlaying());
    EXPECT_TRUE (stream.hasFailed());
}

TEST (AudioStreamReads, WithoutALengthReadsReturnNothingOnceTheTransferEnds)
{
    AudioStream stream (nullptr, "http://127.0.0.1:1/x", "k");
    // No length has been announced, so these bytes are not stored and the written count stays 0.
    write (stream, "dropped");
    // Has to come before the read, which would otherwise wait for an end that this thread alone
    // can signal.
    stream.finishCallback();
    char buffer[4];
    EXPECT_EQ (stream.read (buffer, 4), 0);
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (stream.getBytesWritten(), 0);
}

//==============================================================================
namespace
{
// One service runs for the whole suite, while the user folders are set up anew for each test.
// Being a member, the folders outlive the cache pointers that are local to the tests.
class AudioStreamServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<vt::test::DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    // The service is shared, so a fault injected by one test would otherwise still apply in the
    // next.
    void TearDown() override { service->clearFaults(); }

    /** A file of the emulator's static folder and its signed address. */
    juce::String serve (const juce::String& name, const juce::MemoryBlock& bytes, const juce::String& query = {})
    {
        const auto file = service->dataFolder().getChildFile ("files").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        // The query is added after signing and begins with "&", so it relies on the signed address
        // already having a query part.
        return service->signedUrl ("files/static/" + name) + query;
    }

    // Bytes run 3, 10, 17 and so on, and repeat only after 256, so lost or shifted data shows up
    // in a comparison unless the shift is a multiple of 256.
    static juce::MemoryBlock pattern (int size)
    {
        juce::MemoryBlock bytes ((size_t)size);
        for (int i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char)(i * 7 + 3);
        return bytes;
    }

    // Reads to the end of the stream, blocking while data is still arriving. It stops at the first
    // read that returns 0, whether the transfer was complete or broke off.
    static juce::MemoryBlock readAll (AudioStream& stream)
    {
        juce::MemoryBlock out;
        char buffer[4096];
        for (int got; (got = stream.read (buffer, sizeof (buffer))) > 0;)
            out.append (buffer, (size_t)got);
        return out;
    }

    static std::unique_ptr<vt::test::DevService> service;
    vt::test::ScopedUserFolders folders;
};

std::unique_ptr<vt::test::DevService> AudioStreamServiceTest::service;
} // namespace

TEST_F (AudioStreamServiceTest, AStreamedPreviewIsReadWhileItArrivesAndThenKept)
{
    const auto bytes = pattern (300000);
    const auto url = serve ("slow.ogg", bytes, "&rate=600000"); // half a second
    const auto key = PlayerCache::keyFor ({}, url);
    juce::SharedResourcePointer<PlayerCache> cache;
    auto stream = cache->makeStream (url, key);
    cache->addStream (url, stream);

    EXPECT_EQ (stream->getTotalLength(), 300000);
    EXPECT_LT (stream->getBytesWritten(), 300000); // still arriving
    EXPECT_EQ (readAll (*stream), bytes);

    // The last byte can be read before the transfer is marked finished. The file is checked right
    // after this wait, so it has to be stored by the time isFinished is true.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return stream->isFinished(); }));
    EXPECT_FALSE (stream->hasFailed());
    const auto kept = folders.cacheFolder().getChildFile (key);
    ASSERT_TRUE (kept.existsAsFile());
    juce::MemoryBlock stored;
    kept.loadFileAsData (stored);
    EXPECT_EQ (stored, bytes);
    EXPECT_EQ (cache->getCachedFile (key), kept);

    // Tidying takes the finished stream off the cache's list, although this test still holds a
    // pointer to it.
    cache->tidyStreams();
    EXPECT_EQ (cache->findStream (url), nullptr);
}

TEST_F (AudioStreamServiceTest, WithoutContentLengthNothingIsReadOrKept)
{
    const auto url = serve ("unsized.ogg", pattern (5000), "&length=none");
    const auto key = PlayerCache::keyFor ({}, url);
    juce::SharedResourcePointer<PlayerCache> cache;
    auto stream = cache->makeStream (url, key);

    char buffer[16];
    EXPECT_EQ (stream->read (buffer, 16), 0);
    EXPECT_TRUE (stream->isExhausted());
    ASSERT_TRUE (vt::test::waitUntil ([&] { return stream->isFinished(); }));
    // Gives work posted to the message thread a chance to run, so a file stored late would be
    // noticed.
    vt::test::runMessageLoopFor (20);
    EXPECT_FALSE (folders.cacheFolder().getChildFile (key).exists());
}

TEST_F (AudioStreamServiceTest, ATransferFailingMidwayEndsTheReadAndKeepsNothing)
{
    const auto bytes = pattern (400000);
    const auto url = serve ("cut.ogg", bytes);
    // The object is reference counted, and the var made from it below takes over its ownership.
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/files/static/cut.ogg");
    rule->setProperty ("truncate", true);
    // The fault must be in place before makeStream, or the request could get the whole file.
    service->injectFault (juce::var (rule));

    const auto key = PlayerCache::keyFor ({}, url);
    juce::SharedResourcePointer<PlayerCache> cache;
    auto stream = cache->makeStream (url, key);

    const auto got = readAll (*stream);
    EXPECT_LT (got.getSize(), bytes.getSize());
    ASSERT_TRUE (vt::test::waitUntil ([&] { return stream->isFinished(); }));
    EXPECT_TRUE (stream->hasFailedWhilePlaying());
    EXPECT_FALSE (folders.cacheFolder().getChildFile (key).exists());
}

TEST_F (AudioStreamServiceTest, APausedTransferWaitsUntilItsTimerResumesIt)
{
    const auto url = serve ("paused.ogg", pattern (200000), "&rate=400000");
    juce::SharedResourcePointer<PlayerCache> cache;
    auto stream = cache->makeStream (url, PlayerCache::keyFor ({}, url));
    // Pausing only after the first bytes makes sure that a running transfer is held, not one yet
    // to start.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return stream->getBytesWritten() > 0; }));

    stream->setPaused (true);
    ASSERT_TRUE (vt::test::waitUntil ([&] { return !stream->isFinished(); }));
    // Lets bytes already on their way arrive before the count is taken.
    juce::Thread::sleep (200);
    const auto heldAt = stream->getBytesWritten();
    juce::Thread::sleep (300);
    // At 400000 bytes a second, an unpaused transfer would gain about 120000 in 300 ms, which is
    // over this limit.
    EXPECT_LT (stream->getBytesWritten() - heldAt, 100000); // libcurl may hand over what it had buffered
    EXPECT_FALSE (stream->isFinished());

    // The timer needs the message loop, so the wait below runs the loop instead of just sleeping.
    stream->resumeAfter (50);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return stream->isFinished(); }, 10000));
    EXPECT_FALSE (stream->hasFailed());
    EXPECT_EQ (stream->getBytesWritten(), 200000);
}

TEST_F (AudioStreamServiceTest, OnlyFourLiveStreamsStayAndTheOthersArePaused)
{
    juce::SharedResourcePointer<PlayerCache> cache;
    std::vector<std::shared_ptr<AudioStream>> streams;

    for (int i = 0; i < 6; ++i)
    {
        // At this rate each file takes about four seconds, so all six transfers should still be
        // running when the limit is applied.
        const auto url = serve ("live" + juce::String (i) + ".ogg", pattern (400000), "&rate=100000");
        streams.push_back (cache->makeStream (url, PlayerCache::keyFor ({}, url)));
        cache->addStream (url, streams.back());
    }

    const auto playing = streams[0]; // the oldest, and the one being played
    // Two of six have to go. The playing stream is spared despite its age, so the next oldest, 1
    // and 2, are cancelled, and 3 to 5 stay but are paused.
    cache->limitLiveStreams (playing);

    EXPECT_EQ (cache->getNumQueuedStreams(), 4);
    EXPECT_FALSE (playing->isCancelled());
    EXPECT_FALSE (playing->isPaused());
    EXPECT_TRUE (streams[1]->isCancelled());
    EXPECT_TRUE (streams[2]->isCancelled());

    for (size_t i = 3; i < streams.size(); ++i)
    {
        EXPECT_FALSE (streams[i]->isCancelled()) << i;
        EXPECT_TRUE (streams[i]->isPaused()) << i;
    }

    // Cancelling does not end a transfer at once. The second limitLiveStreams call comes after
    // this wait so that it can let go of the ended streams.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return streams[1]->isFinished() && streams[2]->isFinished(); }));
    EXPECT_TRUE (streams[1]->hasFailed());
    cache->limitLiveStreams (playing);
    EXPECT_LE (cache->getNumRetiredStreams(), 1); // only the playing stream may still be there

    cache->tidyStreams();
    // Ends the transfers that are still held or running, so they do not carry on into later tests.
    for (auto& s : streams)
        s->cancel();
}
