#include "core/HiddenFiles.h"

#include "core/PathGuard.h"
#include "core/RegularFile.h"
#include "core/VTLogger.h"
#include "core/VTStringUtils.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace
{
// A ".hidden" file is a short list; a larger one is not read, so a huge file cannot stall a listing.
constexpr juce::int64 maxListSize = 1 << 20;
} // namespace

HiddenFiles::Folder::Folder (const juce::File& folder)
{
    // Read only when it is a regular file: a named pipe of that name would never end the listing.
    juce::MemoryBlock content;

    if (!RegularFile::read (folder.getChildFile (".hidden"), (size_t)maxListSize, content))
        return;

    juce::StringArray lines;
    lines.addLines (VTStringUtils::fromUTF8Lossy (static_cast<const char*> (content.getData()), content.getSize()));

    for (auto& line : lines)
        if (line.isNotEmpty())
            m_listed.insert (line);
}

bool HiddenFiles::Folder::isHidden (const juce::String& name) const
{
    return name.startsWithChar ('.') || m_listed.count (name) > 0;
}

bool HiddenFiles::isHidden (const juce::File& file)
{
    const auto name = file.getFileName();

    if (name.startsWithChar ('.'))
        return true;

    return name.isNotEmpty() && Folder (file.getParentDirectory()).isHidden (name);
}

juce::Array<juce::File> HiddenFiles::listVisible (const juce::File& folder, bool files, bool folders)
{
    juce::Array<juce::File> entries;
    const auto path = folder.getFullPathName();
    auto* directory = ::opendir (path.toRawUTF8());

    if (directory == nullptr)
        return entries;

    const Folder hidden (folder);

    while (auto* entry = ::readdir (directory))
    {
        // A name that is not well-formed UTF-8 cannot be held by a text of the program without damage: the
        // entry is left out, and the log says so.
        if (!VTStringUtils::isValidUTF8 (entry->d_name, std::strlen (entry->d_name)))
        {
            VTLogger::writeToLog ("Left out \"" + VTStringUtils::escapedBytes (entry->d_name, std::strlen (entry->d_name))
                                      + "\" in " + path + ": the name is not valid UTF-8",
                                  LogLevel::Error);
            continue;
        }

        const auto name = juce::String::fromUTF8 (entry->d_name);

        if (name == "." || name == ".." || hidden.isHidden (name))
            continue;

        const auto child = PathGuard::listedChild (folder, name);
        bool isFolder = entry->d_type == DT_DIR;
        bool isSpecial = entry->d_type == DT_FIFO || entry->d_type == DT_CHR || entry->d_type == DT_BLK || entry->d_type == DT_SOCK;

        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info;
            const bool known = ::stat (child.getFullPathName().toRawUTF8(), &info) == 0;
            isFolder = known && S_ISDIR (info.st_mode);
            isSpecial = known && !isFolder && !S_ISREG (info.st_mode);
        }

        // Named pipes, devices and sockets are no content: reading one would wait for ever or never end.
        if (isSpecial)
            continue;

        if (isFolder ? folders : files)
            entries.add (child);
    }

    ::closedir (directory);
    return entries;
}
