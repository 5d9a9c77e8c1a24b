#include "audio/AudioFilePlayer.h"

#include "audio/ReadAheadAudioReader.h"
#include "audio/VTAudioFormatManager.h"

AudioFilePlayer::AudioFilePlayer()
{
    auto formats = std::make_unique<VTAudioFormatManager>();
    formats->registerBasicFormats();
    m_formats = std::move (formats);
    m_bufferingThread.startThread (juce::Thread::Priority::low);
    m_transport.addChangeListener (this);
}

AudioFilePlayer::~AudioFilePlayer()
{
    m_transport.removeChangeListener (this);
    m_transport.setSource (nullptr);
    m_readerSource.reset();
    m_bufferingThread.stopThread (2000);
}

juce::AudioFormatManager& AudioFilePlayer::getFormatManager() noexcept
{
    return *m_formats;
}

void AudioFilePlayer::setReader (std::unique_ptr<juce::AudioFormatReader> reader, bool buffered)
{
    const juce::ScopedLock sl (m_lock);
    const double rate = reader != nullptr ? reader->sampleRate : 0.0;
    juce::AudioFormatReader* source = reader.release();

    if (source != nullptr && buffered)
    {
        // Up to four seconds read ahead in small blocks; a block that is not there within 10 ms plays as
        // silence instead of holding up the audio callback. The first block is read here, on the thread that
        // starts the preview (before the seek lock), so that the first audio callback finds it.
        auto* buffering = new ReadAheadAudioReader (source, m_bufferingThread, (int)juce::jmax (4096.0, rate * 4));
        buffering->setReadTimeout (10);
        buffering->prime();
        source = buffering;
    }

    const juce::ScopedLock sourceLock (m_sourceLock);
    m_transport.stop();
    // The transport lets go of the old source before it is deleted.
    m_transport.setSource (nullptr);
    m_sourceRate = 0.0;
    m_readerSource.reset();

    if (source == nullptr)
        return;

    m_readerSource = std::make_unique<juce::AudioFormatReaderSource> (source, true);
    m_transport.setSource (m_readerSource.get(), 0, nullptr, rate);
    {
        const juce::ScopedLock pl (m_positionLock);
        m_transport.setPosition (0);
    }
    m_sourceRate = rate;
}

bool AudioFilePlayer::hasSource() const
{
    return m_sourceRate > 0;
}

void AudioFilePlayer::start()
{
    const juce::ScopedLock sl (m_lock);

    if (m_readerSource == nullptr)
        return;

    m_transport.start();
    tellListeners (true);
}

void AudioFilePlayer::stop()
{
    const juce::ScopedLock sl (m_lock);
    m_transport.stop();
    tellListeners (false);
}

void AudioFilePlayer::setPosition (double seconds, bool)
{
    // Not the player lock, which a playback thread holds while its preview plays: seeking is for the user.
    const juce::ScopedLock sl (m_sourceLock);

    if (m_readerSource != nullptr)
    {
        // The transport moves the reader source without its own callback lock.
        const juce::ScopedLock pl (m_positionLock);
        m_transport.setPosition (juce::jmax (0.0, seconds));
    }
}

double AudioFilePlayer::getPosition() const
{
    if (getSourceSampleRate() <= 0)
        return 0.0;

    const juce::ScopedLock pl (m_positionLock);
    return m_transport.getCurrentPosition();
}

double AudioFilePlayer::getLengthInSeconds() const
{
    return getSourceSampleRate() > 0 ? m_transport.getLengthInSeconds() : 0.0;
}

double AudioFilePlayer::getSourceSampleRate() const
{
    // Read without the player lock: a playback thread holds that lock for as long as its preview plays.
    return m_sourceRate;
}

void AudioFilePlayer::addListener (Listener* listener)
{
    const juce::ScopedLock sl (m_listenerLock);
    m_listeners.add (listener);
}

void AudioFilePlayer::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (m_listenerLock);
    m_listeners.remove (listener);
}

void AudioFilePlayer::tellListeners (bool playing)
{
    const juce::ScopedLock sl (m_listenerLock);
    m_listeners.call ([this, playing] (Listener& l) { l.playerStateChanged (this, playing); });
}

void AudioFilePlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    m_transport.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AudioFilePlayer::releaseResources()
{
    m_transport.releaseResources();
}

void AudioFilePlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock pl (m_positionLock);
    m_transport.getNextAudioBlock (info);
}

void AudioFilePlayer::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock pl (m_positionLock);
    m_transport.setNextReadPosition (newPosition);
}

void AudioFilePlayer::setGain (float gain)
{
    const juce::ScopedLock pl (m_positionLock);
    m_transport.setGain (gain);
}

float AudioFilePlayer::getGain() const
{
    const juce::ScopedLock pl (m_positionLock);
    return m_transport.getGain();
}

juce::int64 AudioFilePlayer::getNextReadPosition() const
{
    const juce::ScopedLock pl (m_positionLock);
    return m_transport.getNextReadPosition();
}

juce::int64 AudioFilePlayer::getTotalLength() const
{
    return m_transport.getTotalLength();
}
