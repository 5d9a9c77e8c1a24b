/*
 * Asks the kernel once per call, by path, by descriptor or for a link itself, and passes each
 * successful answer through one conversion, so the three results compare field by field. An empty
 * path, a negative descriptor or a failed query gives a default status.
 */
#include "core/FileStatus.h"

#include <sys/stat.h>

namespace
{
FileStatus fromStat (const struct stat& info)
{
    FileStatus status;
    status.exists = true;
    status.isDirectory = S_ISDIR (info.st_mode);
    status.isRegularFile = S_ISREG (info.st_mode);
    status.device = (juce::uint64)info.st_dev;
    status.inode = (juce::int64)info.st_ino;
    status.size = (juce::int64)info.st_size;
    // 12 s and 345,678,901 ns give 12,000 + 345 = 12,345.
    status.modifiedMs = (juce::int64)info.st_mtim.tv_sec * 1000 + (juce::int64)info.st_mtim.tv_nsec / 1000000;
    return status;
}
} // namespace

FileStatus FileStatus::of (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return {};

    return fromStat (info);
}

FileStatus FileStatus::ofDescriptor (int descriptor)
{
    struct stat info;

    if (descriptor < 0 || ::fstat (descriptor, &info) != 0)
        return {};

    return fromStat (info);
}

// A link whose target is gone still exists here, while of reports it as missing.
FileStatus FileStatus::ofLink (const juce::File& file, bool* isSymbolicLink)
{
    const auto path = file.getFullPathName();
    struct stat info;

    if (isSymbolicLink != nullptr)
        *isSymbolicLink = false;

    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return {};

    if (isSymbolicLink != nullptr)
        *isSymbolicLink = S_ISLNK (info.st_mode);

    return fromStat (info);
}
