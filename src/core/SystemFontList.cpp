/*
 * Runs the framework's typeface listing once on a background thread, under one mutex that also
 * guards the thread and its id.
 */
#include "core/SystemFontList.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

namespace
{
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

std::thread& maker()
{
    static std::thread thread;
    return thread;
}

// Kept apart from the thread because join() resets the thread's own id; a non-default value here
// therefore still blocks a second start after the wait.
std::thread::id& makerId()
{
    static std::thread::id id;
    return id;
}
} // namespace

void SystemFontList::makeInBackground()
{
    const std::lock_guard<std::mutex> guard (lock());
    if (maker().joinable() || makerId() != std::thread::id())
        return;

    // Asking for the family names makes the framework's list; nothing else is asked of it here.
    maker() = std::thread ([] { juce::Font::findAllTypefaceNames(); });
    makerId() = maker().get_id();
}

void SystemFontList::waitUntilMade()
{
    const std::lock_guard<std::mutex> guard (lock());
    if (maker().joinable())
        maker().join();
}

std::thread::id SystemFontList::madeOn()
{
    const std::lock_guard<std::mutex> guard (lock());
    return makerId();
}
