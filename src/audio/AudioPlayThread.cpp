#include "audio/AudioPlayThread.h"

#include "audio/AudioFilePlayer.h"
#include "audio/AudioPlayManager.h"
#include "audio/OggVorbisStreamReader.h"
#include "audio/PlayerCache.h"
#include "audio/VTAudioFormatManager.h"
#include "core/RegularFile.h"
#include "core/VTLogger.h"

namespace
{
/** A WAV preview starts once this much of it is there (or its transfer has ended). */
constexpr juce::int64 wavStartBytes = 100000;
constexpr int loopStepMs = 25;
/** How long the destructor waits for the thread, whose every wait wakes when it is told to exit. */
constexpr int exitWaitMs = 5000;
} // namespace

bool AudioStreamWrapper::setPosition (juce::int64 position)
{
    // Within the announced length a position is only early: wait until its bytes are there or will never come.
    if (position > m_stream->getBytesWritten() && position <= m_stream->getKnownTotalLength())
        while (position > m_stream->getBytesWritten() && !m_stream->isReaderStopped() && !m_stream->isFinished())
            m_stream->waitForNews();

    return m_stream->setPosition (position);
}

AudioPlayThread::AudioPlayThread (AudioFilePlayer& player, AudioPlayManager& manager, PlayerCache& cache,
                                  VTAudioFormatManager& formats, Preview preview)
    : juce::Thread ("AudioPlayThread")
    , m_player (player)
    , m_manager (manager)
    , m_cache (cache)
    , m_formats (formats)
    , m_preview (std::move (preview))
    , m_lengthHint (m_preview.lengthHint)
{
}

AudioPlayThread::~AudioPlayThread()
{
    signalThreadShouldExit();
    notify();
    exitStep();

    // Every wait of the thread ends when it is told to exit, so this one ends too; should a future wait not,
    // the framework stops the thread rather than leave quit or sign-out hanging.
    if (!waitForThreadToExit (exitWaitMs))
    {
        VTLogger::writeToLog ("AudioPlayThread: the preview thread did not end within " + juce::String (exitWaitMs) + " ms",
                              LogLevel::Error);
        stopThread (1000);
    }

    setStream (nullptr);
}

std::shared_ptr<AudioStream> AudioPlayThread::getStream() const
{
    const juce::ScopedLock sl (m_streamLock);
    return m_stream;
}

void AudioPlayThread::setStream (std::shared_ptr<AudioStream> stream)
{
    const juce::ScopedLock sl (m_streamLock);
    m_stream = std::move (stream);
}

void AudioPlayThread::exitStep()
{
    if (m_exitDone.exchange (true))
        return;

    if (auto stream = getStream())
        stream->setReaderStopped (true);

    const double length = m_player.getLengthInSeconds();
    m_manager.notifyProgressChanged (length, length, 1.0);
}

bool AudioPlayThread::prepareLocal (const juce::File& file)
{
    // A named pipe or a device in the preview's place is never opened: nothing would ever end the wait.
    std::unique_ptr<juce::InputStream> input = RegularFile::openStream (file);

    // A cache file has no extension: the preview's own says what it is.
    const auto extension = file.getFileExtension().isNotEmpty() ? file.getFileExtension() : m_preview.extension;
    std::unique_ptr<juce::AudioFormatReader> reader (m_formats.createReaderFor (input, extension, -1));

    const juce::ScopedLock sl (m_player.getLock());

    if (threadShouldExit())
        return false;

    m_player.setReader (std::move (reader), false);
    m_player.start();
    return true;
}

bool AudioPlayThread::prepareStream (bool& exited)
{
    exited = false;
    // The manager may have queued it already (see AudioPlayManager::play).
    auto stream = m_cache.streamFor (m_preview.url, m_preview.hash);
    setStream (stream);

    if (threadShouldExit())
        return !(exited = true);

    if (stream->isPaused())
        stream->setPaused (false);

    stream->setPosition (0);
    stream->waitForLength();
    stream->setReaderStopped (false);

    if (m_preview.extension.equalsIgnoreCase (".wav"))
    {
        while (stream->getBytesWritten() < wavStartBytes && !stream->isFinished())
        {
            if (threadShouldExit())
                return !(exited = true);

            stream->waitForNews();
        }
    }

    if (stream->isFinished())
        m_lengthHint = -1; // the reader measures the whole stream; a restart keeps that

    if (threadShouldExit())
        return !(exited = true);

    std::unique_ptr<juce::InputStream> input = std::make_unique<AudioStreamWrapper> (stream);
    std::unique_ptr<juce::AudioFormatReader> reader (m_formats.createReaderFor (input, m_preview.extension, m_lengthHint));

    if (reader == nullptr)
        return false;

    const juce::ScopedLock sl (m_player.getLock());

    if (threadShouldExit())
        return !(exited = true);

    // A stream still downloading is read ahead off the audio callback.
    m_oggReader = dynamic_cast<OggVorbisStreamReader*> (reader.get());
    m_player.setReader (std::move (reader), !stream->isFinished());
    m_player.setPosition (0.0);
    m_player.start();
    return true;
}

void AudioPlayThread::run()
{
    m_exitDone = false;
    setStream (nullptr);

    auto file = m_preview.file;
    m_local = file.existsAsFile();

    if (!m_local && m_preview.hash.isNotEmpty())
    {
        const auto candidate = PlayerCache::fileForKey (m_preview.hash);

        if (candidate.existsAsFile())
        {
            file = candidate;
            m_local = true;
        }
    }

    bool haveReader = false;

    if (m_local)
    {
        if (!prepareLocal (file))
        {
            exitStep();
            return;
        }
        haveReader = true;
    }
    else
    {
        bool exited = false;
        haveReader = prepareStream (exited);

        if (exited)
        {
            exitStep();
            return;
        }
    }

    if (threadShouldExit())
    {
        exitStep();
        return;
    }

    if (!m_local && !haveReader)
    {
        m_manager.showAlert ("Error!", "Can't connet to server!");
        endHandling();
        return;
    }

    {
        const juce::ScopedLock sl (m_player.getLock());
        m_manager.notifyPlayed();

        if (threadShouldExit())
        {
            exitStep();
            return;
        }

        auto stream = getStream();

        if (stream != nullptr)
            m_cache.limitLiveStreams (stream);

        // The reader the player now owns stays alive while this thread holds the player lock.
        OggVorbisStreamReader* oggReader = m_local ? nullptr : m_oggReader;
        playLoop (oggReader);

        if (threadShouldExit())
        {
            exitStep();
            return;
        }
    }

    endHandling();
}

void AudioPlayThread::playLoop (OggVorbisStreamReader* oggReader)
{
    const double length = m_player.getLengthInSeconds();
    const double sampleRate = m_player.getSourceSampleRate();
    const auto stream = getStream();
    double lastReported = 0.0;
    bool heldForBuffering = false;

    // The share of the preview that has arrived: 1 for a file.
    auto loadedShare = [&stream]
    {
        if (stream == nullptr)
            return 1.0;

        stream->waitForLength();
        const auto total = stream->getKnownTotalLength();
        return total > 0 ? (double)stream->getBytesWritten() / (double)total : 0.0;
    };

    for (;;)
    {
        if (threadShouldExit())
            return;

        const double position = m_player.getPosition();

        if (position >= length)
            break;

        if (m_pauseRequested)
        {
            if (m_player.isPlaying())
                m_player.stop();
        }
        else if (m_resumeRequested)
        {
            m_resumeRequested = false;
            m_player.start();
        }

        if (stream != nullptr)
        {
            if (stream->isPaused())
                stream->setPaused (false);

            // A stream played without its length in frames ends where its audio ended.
            if (oggReader != nullptr && oggReader->getEndFrame() >= 0 && sampleRate > 0
                && position * sampleRate >= (double)oggReader->getEndFrame())
            {
                if (m_player.isPlaying())
                    m_player.stop();
                break;
            }

            // What a failed or short transfer did not bring will never come: the preview ends here.
            if (stream->hasFailedWhilePlaying())
            {
                m_player.stop();
                break;
            }
        }

        const double loaded = loadedShare();

        if (length > 0)
        {
            if (threadShouldExit())
                return;

            if (position != lastReported)
            {
                m_manager.notifyProgressChanged (position, length, loaded);
                lastReported = position;
            }
        }

        if (position > loaded * length)
        {
            if (m_player.isPlaying())
            {
                m_player.stop();
                heldForBuffering = true;
            }
        }
        else if (heldForBuffering && !m_player.isPlaying() && !m_pauseRequested)
        {
            m_player.start();
            heldForBuffering = false;
        }

        pause (loopStepMs);
    }
}

void AudioPlayThread::endHandling()
{
    if (!threadShouldExit())
    {
        // The preview ended or failed by itself.
        m_manager.notifyStopped();
        signalThreadShouldExit();
    }

    exitStep();
}
