#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** The preview engine's one player: a positionable audio source over a transport (gain, position, start
    and stop) that plays a reader. The player owns the reader it plays, so a reader lives exactly as long as
    the player may read from it, whichever playback thread opened it.

    A local file is read on the audio callback directly; a reader that may wait for its bytes (a preview
    that still downloads) is read ahead on the player's "Shared Buffering Thread", so the audio callback
    never waits for the network: what has not arrived in time plays as silence, and the playback thread
    holds the transport until it has.

    The player lock (recursive) serialises the threads that drive the player; listeners hear when it starts
    and when it stops. The reader source's position is not safe between threads: a seek, a position read and
    the audio callback that moves it take the position lock (never held while waiting for anything). */
class AudioFilePlayer : public juce::PositionableAudioSource, private juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The player started (true) or stopped (false); called on the thread that started or stopped it. */
        virtual void playerStateChanged (AudioFilePlayer* player, bool playing) = 0;
    };

    AudioFilePlayer();
    ~AudioFilePlayer() override;

    /** Makes the reader the player's source (replacing and deleting the previous one) and sets the position to
        0; null unloads. With buffered true the reader is read ahead on the buffering thread. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> reader, bool buffered);

    /** Unloads the source. */
    void unload() { setReader (nullptr, false); }

    bool hasSource() const;

    /** Starts the transport (nothing without a source or when playing) and tells the listeners. */
    void start();
    /** Stops the transport (waiting until the audio callback has noticed) and tells the listeners. */
    void stop();
    bool isPlaying() const noexcept { return m_transport.isPlaying(); }

    /** Position and length in seconds; 0 without a source. None takes the player lock (a playback thread holds
        it while its preview plays); the position is read and set under the position lock. */
    void setPosition (double seconds, bool notify = false);
    double getPosition() const;
    double getLengthInSeconds() const;
    /** The sample rate of the source, 0 without one. */
    double getSourceSampleRate() const;

    /** The player's volume (the transport's gain), set and read under the position lock, which the audio
        callback holds while it reads the gain. */
    void setGain (float gain);
    float getGain() const;

    /** The transport; its gain goes through setGain. */
    juce::AudioTransportSource& getTransportSource() noexcept { return m_transport; }

    /** The player lock. */
    const juce::CriticalSection& getLock() const noexcept { return m_lock; }

    /** The thread that reads streamed previews ahead. */
    juce::TimeSliceThread& getBufferingThread() noexcept { return m_bufferingThread; }

    /** The player's own format manager (with the engine's formats). */
    juce::AudioFormatManager& getFormatManager() noexcept;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // juce::PositionableAudioSource
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { }
    void tellListeners (bool playing);

    juce::CriticalSection m_lock;
    // Guards the source against a seek while another thread replaces it.
    juce::CriticalSection m_sourceLock;
    // Serialises the source's read position between a seek, a position read and the audio callback; taken
    // inside m_sourceLock, never while the transport waits for the callback.
    juce::CriticalSection m_positionLock;
    juce::TimeSliceThread m_bufferingThread { "Shared Buffering Thread" };
    std::unique_ptr<juce::AudioFormatManager> m_formats;
    std::unique_ptr<juce::AudioFormatReaderSource> m_readerSource;
    juce::AudioTransportSource m_transport;
    std::atomic<double> m_sourceRate { 0.0 };
    juce::ListenerList<Listener> m_listeners;
    juce::CriticalSection m_listenerLock;

    JUCE_DECLARE_NON_COPYABLE (AudioFilePlayer)
};
