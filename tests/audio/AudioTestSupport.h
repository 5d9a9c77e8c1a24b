#pragma once

#include "audio/AudioPlayManager.h"
#include "audio/BlockPuller.h"
#include "audio/PrelistenManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <memory>

namespace vt::test
{
/** Writes a sine tone of the length with the JUCE format ("wav", "aiff", "flac", "ogg"); true on success. */
bool writeTone (const juce::File& file, const juce::String& format, double seconds, double sampleRate = 44100.0,
                int channels = 2);

/** Encodes a sine tone with FFmpeg's libraries: `container` is a muxer name ("ipod", "caf", "mp3", "adts"),
    `codec` an encoder name ("aac", "alac", "libmp3lame", "pcm_s16le"); false when the encoder is missing. */
bool encodeTone (const juce::File& file, const char* container, const char* codec, double seconds, int sampleRate = 44100);

/** An output that pulls the player through a BlockPuller, faster than real time by `speed`, and counts what
    it received: what a sound card does, without one. */
class PullOutput : public AbstractAudioSourcePlayer
{
public:
    explicit PullOutput (double speed = 4.0, int blockSize = 512, double sampleRate = 44100.0);
    ~PullOutput() override;

    void setSource (juce::AudioSource* source) override;

    /** Blocks pulled so far, silent or not (counted when the block is done). */
    juce::int64 getBlocksPulled() const noexcept { return m_puller.getBlocksPulled(); }
    /** Blocks with a sample other than zero. */
    juce::int64 getAudibleBlocks() const noexcept { return m_audible; }
    /** Milliseconds counter of the first audible block, 0 before. */
    double getFirstAudibleAt() const noexcept { return m_firstAudibleAt; }
    void resetCounts()
    {
        m_audible = 0;
        m_firstAudibleAt = 0;
    }

private:
    void pull (juce::AudioBuffer<float>& buffer);

    juce::CriticalSection m_lock;
    juce::AudioSource* m_source = nullptr;
    BlockPuller m_puller;
    int m_blockSize;
    double m_sampleRate;
    std::atomic<juce::int64> m_audible { 0 };
    std::atomic<double> m_firstAudibleAt { 0 };
};

/** Records the manager's notifications in order, as words ("goToPlay:<name>", "played", "paused",
    "stopped", "progress"); received on the message thread (or synchronously inside play). */
class RecordingListener : public AudioPlayManager::Listener
{
public:
    explicit RecordingListener (bool autoRemove = false) : m_autoRemove (autoRemove) { }

    void played (AudioPlayManager*) override { events.add ("played"); }
    void stopped (AudioPlayManager*) override { events.add ("stopped"); }
    void paused (AudioPlayManager*) override { events.add ("paused"); }
    void goToPlay (const juce::String& name, std::shared_ptr<VTThumbnail>, std::function<void()>) override
    {
        events.add ("goToPlay:" + name);
    }
    void progressChanged (double position, double length, double loaded) override
    {
        ++progressCount;
        lastPosition = position;
        lastLength = length;
        lastLoaded = loaded;
    }
    bool autoRemoveListener() override { return m_autoRemove; }

    /** The events without progress. */
    juce::StringArray events;
    int progressCount = 0;
    double lastPosition = -1, lastLength = -1, lastLoaded = -1;

    int count (const juce::String& event) const
    {
        int n = 0;
        for (auto& e : events)
            n += e == event ? 1 : 0;
        return n;
    }

private:
    bool m_autoRemove;
};

/** Signs a user's folder tree in under a fresh root for the test, so that the preview cache has its folder;
    the folder manager goes again at the end. */
class ScopedUserFolders
{
public:
    ScopedUserFolders();
    ~ScopedUserFolders();

    juce::File cacheFolder() const;
};

/** A local description of a file preview. */
VTPrelistenEntity entityForFile (const juce::File& file, const juce::String& name = {});
/** A streamed description. */
VTPrelistenEntity entityForUrl (const juce::String& url, const juce::String& extension, const juce::String& hash = {},
                                juce::int64 lengthHint = -1);
} // namespace vt::test
