#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

/** The way into the audio output: the preview engine hands its player to it. */
class AbstractAudioSourcePlayer
{
public:
    virtual ~AbstractAudioSourcePlayer() = default;

    /** Makes the source the one that the output plays (null: none). */
    virtual void setSource (juce::AudioSource* source) = 0;
};

/** The output's own player seen through AbstractAudioSourcePlayer. */
class ClientAudioSourcePlayer : public AbstractAudioSourcePlayer
{
public:
    explicit ClientAudioSourcePlayer (juce::AudioSourcePlayer* player) : m_player (player) { }

    /** Prepares a new source when the device runs, swaps it in and releases the previous one; the same
        source again does nothing. */
    void setSource (juce::AudioSource* source) override;

private:
    juce::AudioSourcePlayer* m_player;
};

/** The application's audio output: the device manager, the player that feeds the device and the client
    player through which previews reach it. One per process, made on first use and deleted at sign-out.

    The device is the system's (ALSA) default output with no inputs and up to 24 outputs. Where no sound card
    answers (a server, a build machine) the output runs on the "Null" device type: a device that pulls the
    audio at its real pace on a thread of its own and sends it nowhere, so previews play, end and report
    their progress as they would with a sound card. */
class PrelistenManager : public juce::DeletedAtShutdown
{
public:
    /** The device types to try in order; empty means the system's, followed by the null device. */
    using DeviceTypes = std::vector<std::unique_ptr<juce::AudioIODeviceType>>;

    PrelistenManager();
    explicit PrelistenManager (DeviceTypes types);
    ~PrelistenManager() override;

    juce::AudioDeviceManager& getAudioDeviceManager() noexcept { return *m_deviceManager; }

    /** The output for the preview engine's player. */
    AbstractAudioSourcePlayer* getClientPlayer() noexcept { return m_clientPlayer.get(); }

    /** Whether the message thread made this output (and so waited for the device list and the device). */
    bool wasMadeOnMessageThread() const noexcept { return m_madeOnMessageThread; }

    /** The player registered as the device's callback. */
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return *m_sourcePlayer; }

    /** The name of the null device type. */
    static const juce::String nullDeviceTypeName;

    /** A device type whose one device plays into nothing at its real pace (see BlockPuller). */
    static std::unique_ptr<juce::AudioIODeviceType> createNullDeviceType();

    /** Where the instance is kept: `singletonHolder.get()` makes it on first use. */
    static juce::SingletonHolder<PrelistenManager, juce::CriticalSection, false> singletonHolder;

    static PrelistenManager* getInstanceWithoutCreating() noexcept { return singletonHolder.instance.load(); }
    static void deleteInstance() { singletonHolder.deleteInstance(); }

private:
    void openDevice (bool systemTypes);

    std::unique_ptr<juce::AudioDeviceManager> m_deviceManager;
    std::unique_ptr<juce::AudioSourcePlayer> m_sourcePlayer;
    std::unique_ptr<AbstractAudioSourcePlayer> m_clientPlayer;
    bool m_madeOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    JUCE_DECLARE_NON_COPYABLE (PrelistenManager)
};
