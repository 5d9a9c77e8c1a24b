#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading of files that come from outside the program (a user's folder, a download, an import), such that no
    special file can stall it: a named pipe, a device or a socket is never read, and nothing waits for a peer
    to open or fill it. Every file is opened without blocking and judged by the status of what was opened. */
class RegularFile
{
public:
    RegularFile() = delete;

    /** True when the path leads to a regular file (links followed). */
    static bool isRegular (const juce::File& file);

    /** A read-only descriptor of the file when it is a regular file (links followed), -1 otherwise or when it
        cannot be opened. The descriptor reads as a blocking one (a regular file never makes a reader wait);
        the caller closes it. `size`, when given, receives the file's size. With `keepAccessTime` the reads leave
        the file's access time as it was where the system allows it (the user's own files): reading a file only
        to compare it then writes nothing to the file system. */
    static int openForReading (const juce::File& file, juce::int64* size = nullptr, bool keepAccessTime = false);

    /** The whole content of a regular file of at most `maxBytes` bytes. A larger file is not read; it, a special
        file and a failed read give false with the reason in `error`, when given. */
    static bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String* error = nullptr);

    /** An input stream over the file when it is a regular file (links followed), opened as openForReading
        does; null otherwise. */
    static std::unique_ptr<juce::InputStream> openStream (const juce::File& file);
};
