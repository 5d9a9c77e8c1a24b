#include "core/HiddenFiles.h"

#include <dirent.h>
#include <sys/stat.h>

namespace
{
// A ".hidden" file is a short list; a larger one is not read, so a huge file cannot stall a listing.
constexpr juce::int64 maxListSize = 1 << 20;
} // namespace

HiddenFiles::Folder::Folder (const juce::File& folder)
{
    const auto list = folder.getChildFile (".hidden");

    if (!list.existsAsFile() || list.getSize() > maxListSize)
        return;

    juce::StringArray lines;
    list.readLines (lines);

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
        const auto name = juce::String::fromUTF8 (entry->d_name);

        if (name == "." || name == ".." || hidden.isHidden (name))
            continue;

        const auto child = folder.getChildFile (name);
        bool isFolder = entry->d_type == DT_DIR;

        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info;
            isFolder = ::stat (child.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        if (isFolder ? folders : files)
            entries.add (child);
    }

    ::closedir (directory);
    return entries;
}
