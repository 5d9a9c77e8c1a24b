/*
 * Keeps one process-wide loader pointer behind a read/write lock and forwards sound and pack
 * requests to it. Requests share the read lock, so several can run at once, while a change of the
 * pointer needs the write lock and waits for them.
 */
#include "model/MediaLibLoader.h"

#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/PackFilterModel.h"

namespace
{
juce::ReadWriteLock registrationLock;
MediaLibLoader* registered = nullptr;
} // namespace

void MediaLibLoader::setInstance (MediaLibLoader* loader)
{
    const juce::ScopedWriteLock sl (registrationLock);
    registered = loader;
}

void MediaLibLoader::clearInstance (MediaLibLoader* loader)
{
    const juce::ScopedWriteLock sl (registrationLock);

    if (registered == loader)
        registered = nullptr;
}

bool MediaLibLoader::loadSounds (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter)
{
    // Held through the call, so that unregistering waits for the requests that run.
    const juce::ScopedReadLock sl (registrationLock);

    if (registered == nullptr)
        return false;

    // Moving both pointers hands the caller's references on to the loader.
    registered->loadSoundsAsync (std::move (model), std::move (filter));
    return true;
}

void MediaLibLoader::loadPacks (MediaType mediaType, std::shared_ptr<PackFilterModel> filter)
{
    const juce::ScopedReadLock sl (registrationLock);

    // Without a loader the request is dropped, and unlike loadSounds the caller is not told.
    if (registered != nullptr)
        registered->loadPacksAsync (mediaType, std::move (filter));
}
