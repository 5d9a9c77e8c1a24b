#pragma once

#include "server/DownloadManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

class PlayerCache;

/** A preview that plays while it downloads: a download job of the preview cache's engine that fills an
    in-memory copy, and an input stream from which an audio reader reads that copy, waiting for bytes that
    have not arrived yet. A completed download is handed to the cache to be kept on disk.

    The engine's thread calls the job's callbacks; readers read from the playback thread and the player's
    buffering thread. The counters and flags are atomic: each is written by one side and polled by the
    other, and the bytes below the written count never change again. */
class AudioStream : public juce::InputStream, public DownloadFileTask, private juce::Timer
{
public:
    /** The largest announced length that a stream accepts: a longer preview is no preview, and its
        download is cancelled before any memory is set aside for it. */
    static constexpr juce::int64 maxLength = 128 * 1024 * 1024;

    /** Made by PlayerCache::makeStream only. */
    AudioStream (PlayerCache* cache, const juce::String& url, const juce::String& key);
    ~AudioStream() override;

    // juce::InputStream
    /** Waits (1 ms at a time) until the length is known or the transfer has ended; -1 when unknown. */
    juce::int64 getTotalLength() override;
    /** True at the announced end, when readers are told to stop, and where the arrived bytes end once the
        transfer has ended; bytes still to come are not the end. */
    bool isExhausted() override;
    /** Waits for the bytes that have not arrived yet; returns 0 at the end (without telling the other readers
        anything), when readers are told to stop, and when the transfer ended without them (see
        hasFailedWhilePlaying). */
    int read (void* destination, int count) override;
    juce::int64 getPosition() override { return m_readPosition; }
    /** Only within the bytes that have arrived. */
    bool setPosition (juce::int64 position) override;

    // DownloadFileTask
    bool writeCallback (void* bytes, size_t count) override;
    bool cancelCallback() override { return m_cancelled; }
    void progressCallback (double total, double now) override;
    void startCallback() override { }
    void finishCallback() override;
    void headerCallback (char* line, size_t size) override;

    const juce::String& getKey() const noexcept { return m_key; }

    /** The engine has finished with the transfer (success or failure). */
    bool isFinished() const noexcept { return m_finished; }
    /** The transfer has ended as failed (including a cancelled one). */
    bool hasFailed() const noexcept { return m_finished && m_transferFailed; }
    /** The transfer ended, failed or short, after its length was known: what is missing will never come. */
    bool hasFailedWhilePlaying() const noexcept { return m_finished && m_totalLength >= 0 && m_bytesWritten < m_totalLength; }
    bool isCancelled() const noexcept { return m_cancelled; }
    /** The announced length was larger than maxLength. */
    bool wasTooLarge() const noexcept { return m_tooLarge; }

    /** Aborts the transfer at its next progress report; nothing is stored. */
    void cancel() noexcept { m_cancelled = true; }

    bool isReaderStopped() const noexcept { return m_readerStop; }
    /** Readers waiting for bytes give up (set) or may wait again (clear). */
    void setReaderStopped (bool stopped)
    {
        m_readerStop = stopped;
        tellWaiters();
    }

    juce::int64 getKnownTotalLength() const noexcept { return m_totalLength; }
    juce::int64 getBytesWritten() const noexcept { return m_bytesWritten; }

    bool isPaused() const noexcept { return m_paused; }
    /** Pauses (true) or resumes the transfer at its next progress report. */
    void setPaused (bool paused) noexcept;
    /** Resumes a paused transfer after the delay (on the message thread). */
    void resumeAfter (int delayMs);

    /** Waits 1 ms at a time while the length is unknown and the transfer runs and readers may wait. */
    void waitForLength() const;

    /** Waits at most 1 ms, or until bytes arrive, the length becomes known, the transfer ends or readers are
        told to stop: the waits of the readers, which wake as soon as there is something new. */
    void waitForNews() const;

private:
    void timerCallback() override;
    void tellWaiters();

    PlayerCache* m_cache;
    const juce::String m_key;
    juce::MemoryBlock m_data;
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_transferFailed { false };
    std::atomic<bool> m_readerStop { false };
    std::atomic<juce::int64> m_totalLength { -1 };
    std::atomic<juce::int64> m_readPosition { 0 };
    std::atomic<juce::int64> m_bytesWritten { 0 };
    std::atomic<bool> m_paused { false };
    std::atomic<bool> m_pauseChange { false };
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_tooLarge { false };
    mutable std::mutex m_newsLock;
    mutable std::condition_variable m_news;

    JUCE_DECLARE_NON_COPYABLE (AudioStream)
};
