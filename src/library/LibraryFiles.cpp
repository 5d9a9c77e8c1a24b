#include "library/LibraryFiles.h"

#include "core/FoldersManager.h"

#include <juce_cryptography/juce_cryptography.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
/** The path with "." and ".." steps and every link of its existing part resolved; empty on failure. */
std::filesystem::path resolved (const juce::File& file)
{
    std::error_code error;
    auto path = std::filesystem::weakly_canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    return error ? std::filesystem::path() : path;
}
} // namespace

juce::File LibraryFiles::getUserFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
}

bool LibraryFiles::liesInside (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;

    const auto filePath = resolved (file);
    const auto folderPath = resolved (folder);

    if (filePath.empty() || folderPath.empty())
        return false;

    // Compare whole steps: "/a/bc" is not inside "/a/b".
    auto f = filePath.begin();

    for (auto step = folderPath.begin(); step != folderPath.end(); ++step, ++f)
    {
        // weakly_canonical keeps a trailing empty step for a path ending in a separator.
        if (step->empty() && std::next (step) == folderPath.end())
            break;

        if (f == filePath.end() || *f != *step)
            return false;
    }

    return f != filePath.end() && !f->empty();
}

bool LibraryFiles::liesInsideUserFolder (const juce::File& file)
{
    return liesInside (file, getUserFolder());
}

juce::String LibraryFiles::getPathInUserFolder (const juce::File& file)
{
    return file.getRelativePathFrom (getUserFolder()).replaceCharacter ('\\', '/');
}

juce::int64 LibraryFiles::getFileIdentifier (const juce::File& file)
{
    struct stat status
    {
    };

    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return 0;

    return (juce::int64)status.st_ino;
}

juce::String LibraryFiles::sha256Of (const juce::File& file)
{
    juce::FileInputStream input (file);

    if (!input.openedOk() || file.isDirectory())
        return juce::String::repeatedString ("0", 64);

    return juce::SHA256 (input).toHexString();
}
