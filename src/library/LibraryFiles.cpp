/*
 * Answers path and identity questions about library files without keeping any state; the
 * user-folder helpers ask FoldersManager for the folder on each call.
 */
#include "library/LibraryFiles.h"

#include "core/Fingerprint.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"

#include <sys/stat.h>

juce::File LibraryFiles::getUserFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
}

bool LibraryFiles::liesInside (const juce::File& file, const juce::File& folder)
{
    return PathGuard::isContentInside (file, folder);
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

    // The empty path is sorted out before stat; 0 therefore means "no identifier" and must not be
    // compared as one.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return 0;

    return (juce::int64)status.st_ino;
}

juce::String LibraryFiles::sha256Of (const juce::File& file)
{
    // A folder has no content to digest and gets the zero digest.
    if (file.isDirectory())
        return Fingerprint::zero();

    return Fingerprint::ofFile (file);
}
