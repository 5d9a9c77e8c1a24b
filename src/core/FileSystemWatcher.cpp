#include "core/FileSystemWatcher.h"

#include "core/NativeFileSystemWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <glib.h>

const juce::String FileSystemWatcher::DOWNLOAD_SUFFIX { ".vtdown" };

namespace
{
// Drop targets read a URI list, so every path is turned into a properly escaped file URI.
juce::String toFileUri (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return {};

    auto* uri = g_filename_to_uri (juce::File (path).getFullPathName().toRawUTF8(), nullptr, nullptr);

    if (uri == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (uri);
    g_free (uri);
    return result;
}
} // namespace

void FileSystemWatcher::performExternalDragDropOfFiles (const juce::StringArray& files, bool)
{
    performExternalDragDropOfUris (fileUrisOf (files));
}

juce::StringArray FileSystemWatcher::fileUrisOf (const juce::StringArray& files)
{
    juce::StringArray uris;
    uris.ensureStorageAllocated (files.size());

    for (const auto& file : files)
        if (const auto uri = toFileUri (file); uri.isNotEmpty())
            uris.add (uri);

    return uris;
}

void FileSystemWatcher::performExternalDragDropOfUris (const juce::StringArray& uris)
{
    if (uris.isEmpty())
        return;

    juce::Component* source = nullptr;

    for (const auto& mouse : juce::Desktop::getInstance().getMouseSources())
    {
        if (mouse.isDragging())
        {
            source = mouse.getComponentUnderMouse();
            break;
        }
    }

    if (source == nullptr || source->getPeer() == nullptr)
        return;

    juce::DragAndDropContainer::performExternalDragDropOfFiles (uris, false, source);
}

//==============================================================================
namespace
{
juce::CriticalSection libraryAccessLock;
FileSystemWatcher::LibraryAccess libraryAccess;
} // namespace

JUCE_IMPLEMENT_SINGLETON (FileSystemWatcher)

FileSystemWatcher::FileSystemWatcher()
{
    FoldersManager::getInstance()->addListener (this);
    NativeFileSystemWatcher::getInstance()->addListener (this);
}

FileSystemWatcher::~FileSystemWatcher()
{
    // The native watcher's stream goes on, with no one listening, until the next update.
    if (auto* native = NativeFileSystemWatcher::getInstanceWithoutCreating())
        native->removeListener (this);

    FoldersManager::removeListenerWithoutCreating (this);
    clearSingletonInstance();
}

void FileSystemWatcher::setLibraryAccess (LibraryAccess access)
{
    const juce::ScopedLock sl (libraryAccessLock);
    libraryAccess = std::move (access);
}

FileSystemWatcher::Library* FileSystemWatcher::reachLibrary (bool createIfNeeded)
{
    LibraryAccess access;
    {
        const juce::ScopedLock sl (libraryAccessLock);
        access = libraryAccess;
    }

    return access ? access (createIfNeeded) : nullptr;
}

void FileSystemWatcher::update()
{
    const juce::ScopedLock sl (lock);

    if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
        return;

    auto* library = reachLibrary (false);

    if (library == nullptr)
        return;

    auto paths = library->getFoldersToWatch();
    paths.add (FoldersManager::getFolder (FoldersManager::FolderType::FACTORY, false).getFullPathName());
    paths.add (FoldersManager::getFolder (FoldersManager::FolderType::USER, false).getFullPathName());

    // Exact texts: the first of equal paths stays.
    paths.removeDuplicates (false);

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return;

    juce::MessageManager::callAsync (
        [paths]
        {
            auto* native = NativeFileSystemWatcher::getInstance();
            const juce::ScopedLock nativeLock (native->lock);
            native->stopWatching();
            native->startWatchingForDirectory (paths);
        });
}

void FileSystemWatcher::folderChanged (FoldersManager::FolderType)
{
    update();
}

void FileSystemWatcher::requestScan()
{
    if (auto* library = reachLibrary (true))
        library->requestLibraryScan();
}

void FileSystemWatcher::FileChanged (const juce::String& path, const juce::String& oldPath, FileEvent event)
{
    if (path.endsWith (DOWNLOAD_SUFFIX))
    {
        // The temporary file of a download in progress: its target is the path without the last extension.
        if (oldPath != path)
            return;

        const int dot = path.lastIndexOfChar ('.');
        const auto target = dot > 0 ? path.substring (0, dot) : juce::String();

        // A download that failed removes its temporary file without ever making the target: the target's
        // entry must not outlive it, or the next change the user makes to that file would go unnoticed.
        if (event == FileEvent::REMOVED)
            downloadingFiles.remove (target);
        else
            downloadingFiles.set (target, true);

        return;
    }

    bool downloading = false;
    {
        const juce::ScopedReadLock sl (downloadingFiles.getLock());
        downloading = downloadingFiles.getMap().count (path) != 0;
    }

    if (downloading)
    {
        // The download's own writes to its target: one more scan. Anything else ends the download's entry.
        if (event == FileEvent::MODIFIED)
            requestScan();
        else
            downloadingFiles.remove (path);

        return;
    }

    if (event != FileEvent::OTHER)
        requestScan();
}
