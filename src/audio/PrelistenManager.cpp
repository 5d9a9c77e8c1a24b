/*
 * Opens the application's audio output and supplies a null device for machines where no other
 * opens. The constructor gathers the device types, opens a device and then registers the source
 * player, which the client player feeds with sources. On the null device, a BlockPuller asks for
 * blocks and each request becomes a call of the registered callback, under a lock that keeps
 * playing and stopping apart. Teardown goes the other way: callback off, device closed, then the
 * players and the manager.
 */
#include "audio/PrelistenManager.h"

#include "audio/BlockPuller.h"

// The false lets the holder make a new instance after the previous one was deleted.
juce::SingletonHolder<PrelistenManager, juce::CriticalSection, false> PrelistenManager::singletonHolder;

const juce::String PrelistenManager::nullDeviceTypeName ("Null");

namespace
{
/** Plays into nothing at the pace of its sample rate. */
class NullAudioIODevice : public juce::AudioIODevice
{
public:
    NullAudioIODevice() : juce::AudioIODevice ("Null output", PrelistenManager::nullDeviceTypeName), m_puller ("Null audio output", [this] (auto& b) { pull (b); }) { }

    // m_puller is declared first and so destroyed last: unless it is stopped here, it could still
    // call pull() when the lock and the callback pointer are gone.
    ~NullAudioIODevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Output 1", "Output 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512, 1024 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double sampleRate, int bufferSize) override
    {
        close();
        m_outputs = outputChannels;
        // Keeps the first two channels at most. A request for 24 sets bits 0 to 23, so 23 + 1 - 2
        // = 22 bits are cleared from bit 2 on; an empty set has highest bit -1, and jmax turns the
        // resulting -2 into 0.
        m_outputs.setRange (2, juce::jmax (0, m_outputs.getHighestBit() + 1 - 2), false);
        m_sampleRate = sampleRate > 0 ? sampleRate : 44100.0;
        m_bufferSize = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
        m_open = true;
        return {};
    }

    void close() override
    {
        stop();
        m_open = false;
    }

    bool isOpen() override { return m_open; }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        // A refused start returns before stop(), so a callback that is already playing carries on.
        if (!m_open || callback == nullptr)
            return;

        // The previous callback hears that it stopped before the new one is prepared.
        stop();
        // The callback is prepared before pull() can see it, so its first block never comes ahead
        // of its preparation.
        callback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock sl (m_callbackLock);
            m_callback = callback;
        }
        // An empty channel set still pulls one channel, so the callback keeps being called and
        // playback moves on.
        m_puller.start (juce::jmax (1, m_outputs.countNumberOfSetBits()), m_bufferSize, m_sampleRate);
    }

    void stop() override
    {
        m_puller.stop();
        juce::AudioIODeviceCallback* callback = nullptr;
        {
            const juce::ScopedLock sl (m_callbackLock);
            // Taking the lock waits for a block in progress; later pulls find null. The callback
            // is therefore told of the stop after its last block, outside the lock, and a second
            // stop() tells nobody.
            std::swap (callback, m_callback);
        }

        if (callback != nullptr)
            callback->audioDeviceStopped();
    }

    bool isPlaying() override { return m_puller.isPulling(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return m_bufferSize; }
    double getCurrentSampleRate() override { return m_sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return m_outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void pull (juce::AudioBuffer<float>& buffer)
    {
        // Held for the whole block, so that stop() cannot take the callback away while it is
        // rendering.
        const juce::ScopedLock sl (m_callbackLock);

        if (m_callback != nullptr)
            m_callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                                         buffer.getNumSamples(), {});
    }

    BlockPuller m_puller;
    juce::CriticalSection m_callbackLock;
    juce::AudioIODeviceCallback* m_callback = nullptr;
    juce::BigInteger m_outputs;
    double m_sampleRate = 44100.0;
    int m_bufferSize = 512;
    bool m_open = false;
};

class NullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    NullAudioIODeviceType() : juce::AudioIODeviceType (PrelistenManager::nullDeviceTypeName) { }

    void scanForDevices() override { }
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Null output");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String&) override
    {
        // An empty name means the default device; an unknown name gives null rather than a device
        // the caller did not ask for.
        return outputDeviceName.isEmpty() || outputDeviceName == "Null output" ? new NullAudioIODevice() : nullptr;
    }
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> PrelistenManager::createNullDeviceType()
{
    return std::make_unique<NullAudioIODeviceType>();
}

void ClientAudioSourcePlayer::setSource (juce::AudioSource* source)
{
    // juce::AudioSourcePlayer does exactly what this output promises: nothing for the current source, a
    // new one prepared when the device runs, swapped in under its lock, the old one released.
    m_player->setSource (source);
}

PrelistenManager::PrelistenManager() : PrelistenManager (DeviceTypes())
{
}

PrelistenManager::PrelistenManager (DeviceTypes types)
    : m_deviceManager (std::make_unique<juce::AudioDeviceManager>()), m_sourcePlayer (std::make_unique<juce::AudioSourcePlayer>())
{
    const bool systemTypes = types.empty();

    for (auto& type : types)
        m_deviceManager->addAudioDeviceType (std::move (type));

    // The device opens before the callback is added: the manager prepares a callback for the
    // current device as it is added.
    openDevice (systemTypes);

    m_sourcePlayer->setGain (1.0f);
    m_deviceManager->addAudioCallback (m_sourcePlayer.get());
    m_clientPlayer = std::make_unique<ClientAudioSourcePlayer> (m_sourcePlayer.get());
}

void PrelistenManager::openDevice (bool systemTypes)
{
    if (systemTypes)
    {
        // The system's types first (made by the first scan), then the stand-in for a machine without sound.
        m_deviceManager->getAvailableDeviceTypes();
        // The manager makes the system's types only while its list is empty, so adding the null
        // type before that scan would leave the system's out.
        m_deviceManager->addAudioDeviceType (createNullDeviceType());
    }

    // What the initialisation says is of no use to anyone here: with no device there is simply no sound.
    m_deviceManager->initialise (0, 24, nullptr, true, {}, nullptr);

    // Success is judged by whether a device exists, which also covers a machine that has none to
    // open.
    if (m_deviceManager->getCurrentAudioDevice() != nullptr)
        return;

    // The default device would not open (no sound card, a busy or broken device): play into nothing.
    for (auto* type : m_deviceManager->getAvailableDeviceTypes())
    {
        // Types passed to the constructor need not include the null one; without it the loop ends
        // and the output has no device.
        if (type->getTypeName() != nullDeviceTypeName)
            continue;

        m_deviceManager->setCurrentAudioDeviceType (nullDeviceTypeName, true);

        // Switching type does nothing when that type is already current, so the null device is
        // then asked for by name.
        if (m_deviceManager->getCurrentAudioDevice() == nullptr)
        {
            auto setup = m_deviceManager->getAudioDeviceSetup();
            setup.outputDeviceName = "Null output";
            setup.inputDeviceName = {};
            setup.useDefaultOutputChannels = true;
            m_deviceManager->setAudioDeviceSetup (setup, true);
        }
        return;
    }
}

PrelistenManager::~PrelistenManager()
{
    // Taken off the device first, which then tells it that the device stopped: told while the device still
    // called it, the player could be in the middle of a block.
    m_deviceManager->removeAudioCallback (m_sourcePlayer.get());
    m_deviceManager->closeAudioDevice();
    // Empties the holder only if it holds this very object; an output constructed directly leaves
    // the shared one in place.
    singletonHolder.clear (this);
    // The client player keeps a plain pointer to the source player, so it goes first.
    m_clientPlayer.reset();
    m_sourcePlayer.reset();
    m_deviceManager.reset();
}
