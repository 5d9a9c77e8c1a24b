#include "core/DeletionGate.h"

#include "core/FileStatus.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"

#include <filesystem>

namespace
{
/** The folders that no deletion removes: the guard's folder, the library's fixed folders below it, and the
    user's folder and fixed folders as the folders manager names them now. */
juce::Array<juce::File> fixedFolders (const juce::File& folder)
{
    juce::Array<juce::File> fixed { folder };

    for (const auto& [type, relative] : FoldersManager::RELATIVE_PATH)
        fixed.add (folder.getChildFile (relative.toString()));

    // Asked only of a folders manager that exists: the gate makes none.
    if (FoldersManager::getInstanceWithoutCreating() != nullptr)
        for (int type = (int)FoldersManager::FolderType::CURRENT_USER; type <= (int)FoldersManager::FolderType::USER_SOURCES;
             ++type)
            if (const auto named = FoldersManager::getFolder ((FoldersManager::FolderType)type, false); named != juce::File())
                fixed.add (named);

    return fixed;
}

bool isOrHolds (const juce::File& entry, const juce::File& other)
{
    return other == entry || other.isAChildOf (entry);
}

/** True when the entry (its folder resolved, its own name kept) is a fixed folder or lies above one: judged
    against each fixed folder as an entry of its own (a link named like it) and as the place it leads to. */
bool isFixedOrAbove (const juce::File& entry, const juce::File& folder)
{
    for (const auto& fixed : fixedFolders (folder))
    {
        const auto asEntry = PathGuard::resolve (fixed.getParentDirectory()).getChildFile (fixed.getFileName());

        if (isOrHolds (entry, asEntry) || isOrHolds (entry, PathGuard::resolve (fixed)))
            return true;
    }

    return false;
}
} // namespace

bool DeletionGate::deleteInside (const juce::File& file, const juce::File& folder, bool recursively)
{
    if (!PathGuard::isEntryInside (file, folder))
        return false;

    // The entry as the guard judged it: its folder resolved, its own name kept, so a link is removed itself.
    const auto parent = PathGuard::resolve (file.getParentDirectory());
    const auto resolved = parent.getChildFile (file.getFileName());

    // The library's own folders stay whatever an item names: never one of them, never a folder holding one.
    if (isFixedOrAbove (resolved, folder))
        return false;

    const std::filesystem::path entry ((parent.getFullPathName() + "/" + file.getFileName()).toStdString());
    std::error_code error;

    if (recursively)
        std::filesystem::remove_all (entry, error);
    else
        std::filesystem::remove (entry, error);

    bool isLink = false;
    return !FileStatus::ofLink (juce::File (juce::String (entry.string())), &isLink).exists;
}
