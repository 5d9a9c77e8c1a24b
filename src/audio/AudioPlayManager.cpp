#include "audio/AudioPlayManager.h"

#include "audio/AudioPlayThread.h"
#include "audio/PrelistenManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::StringArray AudioPlayManager::extensions;

namespace
{
void removeListenerFromManager (AudioPlayManager* manager, AudioPlayManagerListener* listener)
{
    manager->getListeners().remove (listener);
}
} // namespace

AudioPlayManager::AudioPlayManager()
    : m_player (std::make_unique<AudioFilePlayer>()), m_formats (std::make_unique<VTAudioFormatManager>())
{
    m_formats->registerBasicFormats();

    for (auto* format : *m_formats)
        for (const auto& extension : format->getFileExtensions())
            extensions.addIfNotAlreadyThere (extension.toLowerCase(), true);

    // Items and packs leave the list in their `stopped`; the model layer reaches the list through this.
    AudioPlayManagerListener::setRemover (&removeListenerFromManager);
}

AudioPlayManager::~AudioPlayManager()
{
    m_listeners.call (&Listener::stopped, this);

    if (m_currentThread != nullptr)
    {
        retireCurrentThread();
        stopPlayer();
        m_player->unload();
        m_player->releaseResources();
    }

    // Each deletion waits until its thread has ended.
    m_stoppingThreads.clear();

    if (m_output != nullptr)
        m_output->setSource (nullptr);
}

void AudioPlayManager::setOutput (AbstractAudioSourcePlayer* output)
{
    if (output == m_output)
        return;

    if (m_output != nullptr)
        m_output->setSource (nullptr);

    m_output = output;

    if (m_output != nullptr)
        m_output->setSource (m_player.get());
}

bool AudioPlayManager::isCurrentThreadRunning() const
{
    return m_currentThread != nullptr && m_currentThread->isThreadRunning();
}

void AudioPlayManager::retireCurrentThread()
{
    m_currentThread->signalThreadShouldExit();
    m_currentThread->notify();
    m_currentThread->exitStep();
    m_stoppingThreads.add (m_currentThread.release());
}

void AudioPlayManager::stopPlayer()
{
    m_player->stop();
}

void AudioPlayManager::deleteEndedThreads()
{
    for (int i = m_stoppingThreads.size(); --i >= 0;)
        if (!m_stoppingThreads.getUnchecked (i)->isThreadRunning())
            m_stoppingThreads.remove (i);
}

void AudioPlayManager::play (VTPrelistenEntity& entity)
{
    if (m_output == nullptr)
        return;

    if (m_currentThread != nullptr)
    {
        const bool sameUrl = m_currentEntity.url.isNotEmpty() && m_currentEntity.url == entity.url;
        const bool sameFile = m_currentEntity.file.getFullPathName().equalsIgnoreCase (entity.file.getFullPathName())
            && entity.file.existsAsFile();

        if (sameUrl || sameFile)
        {
            m_currentThread->startThread();
            return;
        }

        retireCurrentThread();
    }

    // The replaced thread leaves its loop within one step and lets go of the player first.
    const juce::ScopedLock sl (m_player->getLock());
    stopPlayer();
    m_playing = m_paused = false;
    deleteEndedThreads();
    m_listeners.call (&Listener::stopped, this);

    {
        // Listeners that follow only their own preview leave when another one starts.
        const juce::ScopedLock ll (m_listeners.getLock());

        for (auto* listener : m_listeners.getListenersCopy())
            if (listener->autoRemoveListener())
                m_listeners.remove (listener);
    }

    if (entity.url.removeCharacters (" ").isEmpty() && !entity.file.existsAsFile())
        return;

    m_currentEntity = entity;

    AudioPlayThread::Preview preview;
    preview.file = entity.file;
    preview.url = entity.url;
    preview.extension = entity.extension;
    preview.hash = PlayerCache::keyFor (entity.hash, entity.url);
    preview.lengthHint = entity.lengthHint < 0 ? (juce::int64)2147483647 : entity.lengthHint;

    // Tidied first: the stream queued below may have finished before this function returns, and tidying lets
    // go of finished streams.
    m_cache->tidyStreams();

    // A preview known only by its address, which the cache has no file for, is streamed: its transfer is queued
    // here, so that it goes on while the playback thread starts (the thread takes the same stream).
    if (preview.file == juce::File() && preview.url.isNotEmpty() && m_cache->knowsNoFileFor (preview.hash))
        m_cache->streamFor (preview.url, preview.hash);

    m_currentThread = std::make_unique<AudioPlayThread> (*m_player, *this, *m_cache, *m_formats, preview);
    m_currentThread->startThread();

    m_listeners.call (&Listener::goToPlay, m_currentEntity.name, m_currentEntity.thumbnail, m_currentEntity.showCallback);
}

void AudioPlayManager::pause()
{
    if (m_currentThread != nullptr)
        m_currentThread->requestPause();

    m_playing = false;
    m_paused = true;
    m_listeners.callAsync (&Listener::paused, this);
}

void AudioPlayManager::resume()
{
    if (m_currentThread == nullptr)
        return;

    if (!m_currentThread->isThreadRunning())
        m_currentThread->startThread();
    else
        m_currentThread->requestResume();

    m_playing = true;
    m_paused = false;
    m_listeners.callAsync (&Listener::played, this);
}

void AudioPlayManager::seek (double seconds)
{
    m_player->setPosition (seconds, false);

    if (m_currentThread != nullptr && !m_currentThread->isThreadRunning())
        m_currentThread->startThread();
}

void AudioPlayManager::restart()
{
    m_player->setPosition (0.0, false);

    if (m_currentThread != nullptr && !m_currentThread->isThreadRunning())
        m_currentThread->startThread();
}

void AudioPlayManager::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void AudioPlayManager::notifyProgressChanged (double position, double length, double loaded)
{
    m_listeners.callAsync (&Listener::progressChanged, position, length, loaded);
}

void AudioPlayManager::notifyPlayed()
{
    m_playing = true;
    m_paused = false;
    m_listeners.callAsync (&Listener::played, this);
}

void AudioPlayManager::notifyStopped()
{
    m_playing = false;
    m_paused = false;
    m_listeners.callAsync (&Listener::stopped, this);
}

void AudioPlayManager::setAlertHandler (AlertHandler handler)
{
    m_alertHandler = std::move (handler);
}

void AudioPlayManager::showAlert (const juce::String& title, const juce::String& message)
{
    if (m_alertHandler != nullptr)
    {
        m_alertHandler (title, message);
        return;
    }

    // Not waited for: a playback thread that waited for the message thread could hold up the manager's
    // destruction there for ever.
    juce::MessageManager::callAsync (
        [title, message] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); });
}
