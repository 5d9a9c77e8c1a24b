#pragma once

#include "core/FileStatus.h"
#include "core/MovedFileFinder.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>

/** The parts of the library scan that stand on their own: following a missing file, the change check of an
    existing one, and the new entries of a folder. */
namespace MediaLibScanRules
{
/** Where a missing file has gone: its current path when it was found by its inode number and is neither in
    a trash nor gone again; an empty file when it counts as gone (no inode number, not found, in a trash). */
juce::File followMissingFile (const juce::File& oldFile, juce::int64 localId, MovedFileFinder& finder);

/** The outcome of the change check of an existing file against what was recorded for it. */
struct ChangeCheck
{
    /** The time or the size differs from the recorded values: the file was hashed. */
    bool changed = false;
    juce::int64 modifiedMs = 0;
    juce::int64 size = 0;
    /** The file's inode number (0 when unreadable). */
    juce::int64 inode = 0;
    /** The fingerprint of the content (when changed). */
    juce::String fingerprint;
    /** The fingerprint differs from the service's hash: it becomes the local hash. */
    bool differsFromHash = false;
};

/** Reads the file's time and size (0 each when unreadable); when either differs from the recorded values,
    fingerprints the content (the all-zero digest when it cannot be read) and compares it with hash. */
ChangeCheck checkForChange (const juce::File& file, juce::int64 recordedModifiedMs, juce::int64 recordedSize,
                            const juce::String& hash);

/** A file the user deleted from the library that stayed on disk, by the identity of its volume. */
struct UntrackedFile
{
    juce::File file;
    /** The device of the file, or of its nearest existing folder; 0 when unknown. */
    juce::uint64 device = 0;

    static UntrackedFile of (const juce::File& file);
};

/** The folder's direct entries (without hidden ones) that the library does not know yet: an entry is known
    when its inode number is among knownIds, or when an untracked file of that inode number lies on the
    entry's device (inode numbers are unique per device only). Stops, returning nothing, when shouldStop
    returns true between two entries. */
juce::Array<juce::File> newEntries (const juce::File& folder, const std::unordered_set<unsigned long long>& knownIds,
                                    const std::unordered_map<long long, UntrackedFile>& untracked,
                                    const std::function<bool()>& shouldStop);
} // namespace MediaLibScanRules
