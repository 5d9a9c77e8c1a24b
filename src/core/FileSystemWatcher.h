#pragma once

#include <juce_core/juce_core.h>

/** Watches the library's folders for changes made outside the application. */
class FileSystemWatcher
{
public:
    /** Starts dragging the files out of the application from where the mouse is pressed; nothing happens
        for an empty list or when no mouse button is down. The files are always copied, never moved, so
        the second argument is not used. Call on the message thread during a mouse drag. */
    static void performExternalDragDropOfFiles (const juce::StringArray& files, bool canMoveFiles);
};
