#pragma once

#include <functional>

/** The process-wide services (the singletons of every layer) as one group. */
namespace ProcessServices
{
/** Deletes the services of the signed-in user that exist, in the order of sign-out: first the tasks of the
    packs manager, then those of the media library manager end (neither manager starts another), then go user
    information, folder watcher, image cache, task panel (through the given function, the user interface's),
    media library manager, preview manager, packs manager, database connector, and last the pictures that
    only the framework's image cache still holds. All of it is freed with the heaps handing the space back
    (AllocatorPolicy::handBackWhile). None is created. */
void deleteUserRelated (const std::function<void()>& deleteTaskPanel = {});

/** Deletes every service that exists, in a fixed order: first those that belong to the signed-in user, in
    the order of sign-out, then the folder manager, then the rest, each before the services it uses. A
    service that does not exist is skipped and none is created. Called from the application's shutdown(),
    on the message thread, once the windows are gone; whatever JUCE deletes at shutdown after that finds
    nothing of these left. */
void deleteAll (const std::function<void()>& deleteTaskPanel = {});
} // namespace ProcessServices
