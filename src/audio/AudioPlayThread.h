#pragma once

#include "audio/AudioStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

class AudioFilePlayer;
class AudioPlayManager;
class OggVorbisStreamReader;
class PlayerCache;
class VTAudioFormatManager;

/** An input stream over a shared AudioStream, so that a reader can own its input while the stream stays
    shared by the cache, the playback thread and the reader. A position that lies within the announced
    length but has not arrived yet is waited for (the reader reads ahead on the player's buffering thread). */
class AudioStreamWrapper : public juce::InputStream
{
public:
    explicit AudioStreamWrapper (std::shared_ptr<AudioStream> stream) : m_stream (std::move (stream)) { }

    juce::int64 getTotalLength() override { return m_stream->getTotalLength(); }
    bool isExhausted() override { return m_stream->isExhausted(); }
    int read (void* destination, int count) override { return m_stream->read (destination, count); }
    juce::int64 getPosition() override { return m_stream->getPosition(); }
    bool setPosition (juce::int64 position) override;

private:
    std::shared_ptr<AudioStream> m_stream;
};

/** Plays one preview that the manager has accepted: finds the audio (the local file, the preview cache's
    file or a stream from the service), hands a reader to the player, then watches the playback every 25 ms
    (pause and resume requests, progress, holding the player while a stream lags behind, the limit on live
    streams) and reports its end. A finished thread can be started again and plays the preview from the
    start. */
class AudioPlayThread : public juce::Thread
{
public:
    /** Where the preview is: from the manager's current entity. */
    struct Preview
    {
        juce::File file;
        juce::String url;
        juce::String extension;
        /** Never empty (see PlayerCache::keyFor). */
        juce::String hash;
        /** Frames; never negative when the manager starts the thread. */
        juce::int64 lengthHint = 0;
    };

    AudioPlayThread (AudioFilePlayer& player, AudioPlayManager& manager, PlayerCache& cache, VTAudioFormatManager& formats, Preview preview);

    /** Signals the thread to exit, carries out the exit step (once) and waits until the thread has ended. */
    ~AudioPlayThread() override;

    void run() override;

    /** Tells readers of the stream to stop waiting and reports the end (length, length, 1.0); once per run. */
    void exitStep();

    void requestPause() noexcept
    {
        m_pauseRequested = true;
        m_resumeRequested = false;
    }
    void requestResume() noexcept
    {
        m_pauseRequested = false;
        m_resumeRequested = true;
    }
    bool isPauseRequested() const noexcept { return m_pauseRequested; }

    std::shared_ptr<AudioStream> getStream() const;
    /** The preview as the manager described it. */
    const Preview& getPreview() const noexcept { return m_preview; }

private:
    void setStream (std::shared_ptr<AudioStream> stream);
    /** Waits up to ms on the thread's own event (signalling the thread wakes it). */
    void pause (int ms) { wait (ms); }
    bool prepareLocal (const juce::File& file);
    bool prepareStream (bool& exited);
    void playLoop (OggVorbisStreamReader* oggReader);
    void endHandling();

    AudioFilePlayer& m_player;
    AudioPlayManager& m_manager;
    PlayerCache& m_cache;
    VTAudioFormatManager& m_formats;
    // Read by the manager on the message thread; the thread changes only its own copy of the length.
    const Preview m_preview;
    std::atomic<juce::int64> m_lengthHint;
    bool m_local = false;
    // The Ogg reader of a stream, owned by the player; valid while this thread holds the player lock.
    OggVorbisStreamReader* m_oggReader = nullptr;

    mutable juce::CriticalSection m_streamLock;
    std::shared_ptr<AudioStream> m_stream;

    std::atomic<bool> m_pauseRequested { false };
    std::atomic<bool> m_resumeRequested { false };
    std::atomic<bool> m_exitDone { false };

    JUCE_DECLARE_NON_COPYABLE (AudioPlayThread)
};
