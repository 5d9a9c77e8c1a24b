#pragma once

#include <juce_core/juce_core.h>

/** What the file system says about one path, read with a single status query that follows symbolic
    links. Every number is 0 when the path is empty or its status cannot be read. */
struct FileStatus
{
    bool exists = false;
    bool isDirectory = false;
    /** A regular file: neither a folder nor a named pipe, device or socket. */
    bool isRegularFile = false;
    /** The device that holds the file (st_dev): inode numbers are unique per device only. */
    juce::uint64 device = 0;
    /** The inode number: the identity by which a moved file is followed. */
    juce::int64 inode = 0;
    juce::int64 size = 0;
    /** The last modification: seconds × 1000 + nanoseconds / 1,000,000 (integer division). */
    juce::int64 modifiedMs = 0;

    /** The status of the file (following links). */
    static FileStatus of (const juce::File& file);

    /** The status of what the open descriptor refers to. */
    static FileStatus ofDescriptor (int descriptor);

    /** The status of the path itself, a symbolic link being reported as such (not followed). */
    static FileStatus ofLink (const juce::File& file, bool* isSymbolicLink = nullptr);
};
