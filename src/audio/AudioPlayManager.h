#pragma once

#include "audio/AudioFilePlayer.h"
#include "audio/PlayerCache.h"
#include "audio/VTAudioFormatManager.h"
#include "audio/VTPrelistenEntity.h"
#include "core/VTMap.h"
#include "model/AudioPlayManagerListener.h"

#include <atomic>
#include <functional>
#include <memory>

class AbstractAudioSourcePlayer;
class AudioPlayThread;

/** The one object through which the user interface previews sounds and packs. play() stops whatever plays,
    keeps a copy of the description and starts an AudioPlayThread that finds the audio and drives the shared
    file player; views pause, resume and seek through the manager, follow the state through its listeners,
    and step through the play list that came with the preview.

    Held through juce::SharedResourcePointer<AudioPlayManager> by the main window's content, which connects
    the player to the audio output with setOutput. Everything but notifyProgressChanged and the notify*
    calls of the playback threads runs on the message thread. */
class AudioPlayManager
{
public:
    using Listener = AudioPlayManagerListener;
    /** Shows an alert: title and message. */
    using AlertHandler = std::function<void (const juce::String&, const juce::String&)>;

    AudioPlayManager();
    /** Tells the listeners `stopped`, ends every playback thread (waiting for each) and disconnects the output. */
    ~AudioPlayManager();

    /** The output that plays the player (not owned); connects the player to it. Until it is set, play does
        nothing. */
    void setOutput (AbstractAudioSourcePlayer* output);
    AbstractAudioSourcePlayer* getOutput() const noexcept { return m_output; }

    /** Starts a preview: the same address or the same existing file as the current preview reuses its thread
        (which plays on, or plays again from the start when it had ended); anything else replaces it. */
    void play (VTPrelistenEntity& entity);

    /** Pauses the current preview; posts `paused` (also when there is none). */
    void pause();
    /** Continues a paused preview, or plays the current one again when it had ended; posts `played`. Nothing
        without a current preview. */
    void resume();
    /** Moves the player to the position and, when the current preview had ended, plays it again from there. */
    void seek (double seconds);
    /** Plays the current preview from its start. */
    void restart();

    /** Appends a listener (null and listeners already present are ignored). */
    void addListener (Listener* listener);
    /** The listener list; listeners leave with its remove(). */
    AsyncListenerList<Listener>& getListeners() noexcept { return m_listeners; }

    /** Posts progressChanged(position, length, loaded) to the listeners: seconds, and the downloaded share. */
    void notifyProgressChanged (double position, double length, double loaded);
    /** Posted notifications of the playback threads. */
    void notifyPlayed();
    void notifyStopped();

    /** Shows the alert through the handler (by default an alert box on the message thread, not waited for). */
    void showAlert (const juce::String& title, const juce::String& message);
    void setAlertHandler (AlertHandler handler);

    AudioFilePlayer& getPlayer() noexcept { return *m_player; }
    /** What the output plays. */
    juce::AudioSource* getAudioSource() noexcept { return m_player.get(); }
    PlayerCache& getCache() noexcept { return *m_cache; }
    VTAudioFormatManager& getFormatManager() noexcept { return *m_formats; }

    AudioPlayThread* getCurrentThread() const noexcept { return m_currentThread.get(); }
    bool isCurrentThreadRunning() const;
    /** The play list of the current preview, or null. */
    AudioPlayList* getCurrentPlayList() const noexcept { return m_currentEntity.playList; }
    const VTPrelistenEntity& getCurrentEntity() const noexcept { return m_currentEntity; }
    bool isPlaying() const noexcept { return m_playing; }
    bool isPaused() const noexcept { return m_paused; }
    /** Replaced threads not deleted yet. */
    int getNumStoppingThreads() const noexcept { return m_stoppingThreads.size(); }

    /** Every file extension (with the dot, lower case) the preview player reads; each manager adds its
        formats' extensions. */
    static juce::StringArray extensions;

private:
    void retireCurrentThread();
    void stopPlayer();
    void deleteEndedThreads();

    AbstractAudioSourcePlayer* m_output = nullptr;
    std::unique_ptr<AudioPlayThread> m_currentThread;
    juce::OwnedArray<AudioPlayThread> m_stoppingThreads;
    std::unique_ptr<AudioFilePlayer> m_player;
    std::unique_ptr<VTAudioFormatManager> m_formats;
    juce::SharedResourcePointer<PlayerCache> m_cache;
    VTPrelistenEntity m_currentEntity;
    AsyncListenerList<Listener> m_listeners;
    AlertHandler m_alertHandler;
    std::atomic<bool> m_playing { false };
    std::atomic<bool> m_paused { false };

    JUCE_DECLARE_NON_COPYABLE (AudioPlayManager)
};
