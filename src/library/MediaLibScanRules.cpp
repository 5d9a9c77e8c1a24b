/*
 * Supports a library scan with three separate steps: finding where a missing file went, checking
 * whether an existing file changed, and picking out a folder's unknown entries. Files are
 * recognised by inode number rather than by path, since a move within a volume changes the path
 * alone. The change check compares time and size first, so that content is hashed only when one of
 * them differs.
 */
#include "library/MediaLibScanRules.h"

#include "core/FileStatus.h"
#include "core/Fingerprint.h"
#include "core/HiddenFiles.h"
#include "core/RegularFile.h"
#include "core/Trash.h"

#include <unistd.h>

namespace MediaLibScanRules
{
juce::File followMissingFile (const juce::File& oldFile, juce::int64 localId, MovedFileFinder& finder)
{
    if (localId == 0)
        return {};

    const auto found = finder.findMoved (oldFile, localId);

    if (found.getFullPathName().isEmpty() || Trash::isInTrash (found) || !found.exists())
        return {};

    return found;
}

ChangeCheck checkForChange (const juce::File& file, juce::int64 recordedModifiedMs, juce::int64 recordedSize,
                            const juce::String& hash)
{
    // One open serves the status and the reading, so the path is looked up once. What cannot be opened as a
    // regular file (gone, unreadable, a folder, a special file) is judged by its status alone and, when that
    // changed, has the all-zero digest.
    struct Descriptor
    {
        // Closes the file on every return path; a negative value means that nothing was opened.
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int fd;
    } descriptor { RegularFile::openForReading (file, nullptr, true) };

    const auto status = descriptor.fd >= 0 ? FileStatus::ofDescriptor (descriptor.fd) : FileStatus::of (file);
    ChangeCheck check;
    check.modifiedMs = status.modifiedMs;
    check.size = status.size;
    check.inode = status.inode;

    // With equal time and size the content is not read: the fingerprint stays empty and
    // differsFromHash stays false, whatever hash holds.
    if (status.modifiedMs == recordedModifiedMs && status.size == recordedSize)
        return check;

    check.changed = true;
    check.fingerprint = descriptor.fd >= 0 ? Fingerprint::ofDescriptor (descriptor.fd) : Fingerprint::zero();
    check.differsFromHash = check.fingerprint != hash;
    return check;
}

UntrackedFile UntrackedFile::of (const juce::File& file)
{
    auto existing = file;

    // The root is its own parent, so the second test ends the climb when no ancestor exists.
    while (!existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    return { file, FileStatus::of (existing).device };
}

juce::Array<juce::File> newEntries (const juce::File& folder, const std::unordered_set<unsigned long long>& knownIds,
                                    const std::unordered_map<long long, UntrackedFile>& untracked,
                                    const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> found;

    for (auto& entry : HiddenFiles::listVisible (folder, true, true))
    {
        const auto status = FileStatus::of (entry);
        const auto inode = status.inode;
        bool known = knownIds.count ((unsigned long long)inode) > 0;

        if (!known)
        {
            const auto match = untracked.find (inode);
            known = match != untracked.end() && match->second.device == status.device;
        }

        if (!known)
            found.add (entry);

        // Drops what was found so far. An empty result therefore means either nothing new or a
        // stop, which the caller has to tell apart itself.
        if (shouldStop != nullptr && shouldStop())
            return {};
    }

    return found;
}
} // namespace MediaLibScanRules
