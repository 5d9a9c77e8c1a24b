/*
 * Holds one process-wide remover function and forwards removal calls to it.
 */
#include "model/AudioPlayManagerListener.h"

#include <atomic>

namespace
{
std::atomic<AudioPlayManagerListener::Remover> installedRemover { nullptr };
} // namespace

void AudioPlayManagerListener::removeFromManager (AudioPlayManager* manager, AudioPlayManagerListener* listener)
{
    if (manager == nullptr)
        return;

    // Loaded once, so that an uninstall after the test cannot turn this into a null call.
    if (auto remover = installedRemover.load())
        remover (manager, listener);
}

void AudioPlayManagerListener::setRemover (Remover remover)
{
    installedRemover = remover;
}
