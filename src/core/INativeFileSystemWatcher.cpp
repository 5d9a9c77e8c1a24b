/*
 * Keeps a list of listeners and passes each change on to them; the lock covers access to the list,
 * never the call to a listener.
 */
#include "core/INativeFileSystemWatcher.h"

void INativeFileSystemWatcher::addListener (Listener* listener)
{
    const juce::ScopedLock sl (listenersLock);

    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void INativeFileSystemWatcher::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (listenersLock);
    listeners.removeAllInstancesOf (listener);
}

void INativeFileSystemWatcher::callListeners (const juce::String& path, const juce::String& oldPath, FileEvent event)
{
    int position = [this]
    {
        const juce::ScopedLock sl (listenersLock);
        return listeners.size();
    }();

    while (position > 0)
    {
        Listener* listener = nullptr;
        {
            const juce::ScopedLock sl (listenersLock);
            // Listeners may have left during the last call: with three, if the last one removes
            // itself and another, position 2 is cut to 1 and index 0 comes next.
            position = juce::jmin (position, listeners.size());

            if (position == 0)
                return;

            listener = listeners.getUnchecked (position - 1);
        }

        listener->FileChanged (path, oldPath, event);
        --position;
    }
}
