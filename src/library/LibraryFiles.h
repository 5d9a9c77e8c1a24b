#pragma once

#include <juce_core/juce_core.h>

/** File helpers of the local library: where the signed-in user's folder is, whether a file lies inside a
    folder once links are resolved, and the identifiers and digests that the library records for files. */
class LibraryFiles
{
public:
    LibraryFiles() = delete;

    /** The signed-in user's folder (created when missing); an empty file before sign-in. */
    static juce::File getUserFolder();

    /** True when the file lies strictly inside the folder, judged on both paths with "." and ".." steps
        and symbolic links resolved (as far as the file exists). False for an empty file or folder. */
    static bool liesInside (const juce::File& file, const juce::File& folder);

    /** liesInside the signed-in user's folder. */
    static bool liesInsideUserFolder (const juce::File& file);

    /** The file's path relative to the signed-in user's folder, with "/" between its parts. */
    static juce::String getPathInUserFolder (const juce::File& file);

    /** The file's identifier in its file system (its inode number); 0 when its status cannot be read. */
    static juce::int64 getFileIdentifier (const juce::File& file);

    /** The SHA-256 of the file's whole content as 64 lower-case hexadecimal digits, read in blocks; 64 "0"
        digits when the file cannot be opened for reading. */
    static juce::String sha256Of (const juce::File& file);
};
