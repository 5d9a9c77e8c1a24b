#pragma once

#include "core/FoldersManager.h"
#include "core/INativeFileSystemWatcher.h"
#include "core/VTMap.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Watches the library's content folders and the folders of the user's offline content, and asks the
    media library for a scan shortly after anything changes there, except for the changes that the
    application's own downloads make (their temporary ".vtdown" files and the targets they become).

    One instance, made on first use after sign-in and deleted at sign-out. */
class FileSystemWatcher : public FoldersManager::Listener,
                          public INativeFileSystemWatcher::Listener,
                          public juce::DeletedAtShutdown
{
public:
    /** What the watcher needs of the media library, which lives in a higher layer and registers itself
        through setLibraryAccess. */
    class Library
    {
    public:
        virtual ~Library() = default;

        /** The folders to watch, in this order: the folders that hold offline files, the local paths of
            items kept outside the library (each once), the folders of downloaded items marked synced.
            Callable from any thread. */
        virtual juce::StringArray getFoldersToWatch() = 0;

        /** (Re)arms the library-scan timer for 500 ms, so that a burst of changes leads to one scan after
            the last of them. Message thread. */
        virtual void requestLibraryScan() = 0;
    };

    /** Reaches the media library: with false only when it exists (null otherwise), with true creating it
        when needed. */
    using LibraryAccess = std::function<Library*(bool createIfNeeded)>;

    /** Sets how the media library is reached; an empty function stands for no library. */
    static void setLibraryAccess (LibraryAccess access);

    ~FileSystemWatcher() override;

    /** Rebuilds the list of watched folders and has the native watcher restart on it (on the message
        thread, later). Callable from any thread; does nothing on a thread asked to stop, or while no media
        library exists (it never creates one). */
    void update();

    /** A folder of the library moved: the watched folders are rebuilt. */
    void folderChanged (FoldersManager::FolderType type) override;

    /** One change in a watched folder (message thread): a scan is requested unless the change belongs to
        one of the application's own downloads. */
    void FileChanged (const juce::String& path, const juce::String& oldPath, FileEvent event) override;

    /** Full paths of files whose download is under way, each mapped to true. */
    VTMap<juce::String, bool> downloadingFiles;

    /** Held by update for its whole run. */
    juce::CriticalSection lock;

    /** Starts dragging the files out of the application from where the mouse is pressed; nothing happens
        for an empty list or when no mouse button is down. The files are always copied, never moved, so
        the second argument is not used. Call on the message thread during a mouse drag. */
    static void performExternalDragDropOfFiles (const juce::StringArray& files, bool canMoveFiles);

    /** The files as the escaped file URIs a drag hands over (a path that is not absolute left out); any thread. */
    static juce::StringArray fileUrisOf (const juce::StringArray& files);
    /** As performExternalDragDropOfFiles, with the files' URIs made already (fileUrisOf). */
    static void performExternalDragDropOfUris (const juce::StringArray& uris);

    /** The file name ending of a download in progress. */
    static const juce::String DOWNLOAD_SUFFIX;

    JUCE_DECLARE_SINGLETON (FileSystemWatcher, false)
    JUCE_DECLARE_NON_COPYABLE (FileSystemWatcher)

private:
    FileSystemWatcher();

    static Library* reachLibrary (bool createIfNeeded);
    static void requestScan();
};
