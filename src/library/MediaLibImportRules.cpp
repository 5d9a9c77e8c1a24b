#include "library/MediaLibImportRules.h"

#include "core/HiddenFiles.h"
#include "core/PathGuard.h"

#include <dirent.h>

#include <cstring>
#include <deque>

namespace MediaLibImportRules
{
namespace
{
struct FolderKey
{
    juce::uint64 device;
    juce::int64 inode;
    bool operator== (const FolderKey& other) const noexcept { return device == other.device && inode == other.inode; }
};

struct FolderKeyHash
{
    size_t operator() (const FolderKey& key) const noexcept
    {
        return std::hash<juce::int64>() (key.inode) ^ (std::hash<juce::uint64>() (key.device) << 1);
    }
};

/** A link is kept only when what it leads to exists and lies inside the tree. A link that leads nowhere is
    left out: there is nothing to import behind it, and where it points cannot be told from what exists. */
bool staysInTree (const juce::File& entry, const juce::File& treeRoot)
{
    bool isLink = false;
    FileStatus::ofLink (entry, &isLink);

    if (!isLink)
        return true;

    if (!FileStatus::of (entry).exists)
        return false;

    return PathGuard::isContentInside (entry, treeRoot) || PathGuard::resolve (entry) == PathGuard::resolve (treeRoot);
}
/** The folder's entries, hidden ones too. Counted on the names' bytes: a name that is not well-formed UTF-8
    is never made into a text (JUCE's listing would read past its end). */
int countEntries (const juce::File& folder)
{
    auto* directory = ::opendir (folder.getFullPathName().toRawUTF8());

    if (directory == nullptr)
        return 0;

    int count = 0;

    while (auto* entry = ::readdir (directory))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            ++count;

    ::closedir (directory);
    return count;
}
} // namespace

int progressTotal (const juce::Array<juce::File>& files)
{
    int total = files.size();

    for (auto& file : files)
        if (file.isDirectory())
            total += countEntries (file);

    return total;
}

juce::String importingMessage (int count)
{
    return "Importing " + juce::String (count) + " file" + (count >= 2 ? "s" : "");
}

juce::Array<juce::File> entriesOf (const juce::File& folder, const juce::File& treeRoot)
{
    juce::Array<juce::File> kept;

    for (auto& entry : HiddenFiles::listVisible (folder, true, true))
        if (staysInTree (entry, treeRoot))
            kept.add (entry);

    return kept;
}

juce::Array<juce::File> filesBelow (const juce::File& folder, const juce::File& treeRoot)
{
    juce::Array<juce::File> files;
    std::unordered_set<FolderKey, FolderKeyHash> visited;
    std::deque<juce::File> pending { folder };

    while (!pending.empty())
    {
        const auto current = pending.front();
        pending.pop_front();

        const auto status = FileStatus::of (current);

        if (!status.isDirectory || !visited.insert ({ status.device, status.inode }).second)
            continue;

        for (auto& entry : entriesOf (current, treeRoot))
        {
            if (entry.isDirectory())
                pending.push_back (entry);
            else
                files.add (entry);
        }
    }

    return files;
}

juce::var offlineRecord (const juce::File& file, int ownerId, const juce::String& key, const juce::Array<int>& styleIds,
                         int tempo, bool parentSynced, VTTime now)
{
    const auto status = FileStatus::of (file);
    auto* record = new juce::DynamicObject();
    juce::var result (record);

    record->setProperty ("id", " ");
    record->setProperty ("local", true);
    record->setProperty ("type", status.isDirectory ? "folder" : "file");
    record->setProperty ("filename", file.getFileName());
    record->setProperty ("owner", ownerId);
    record->setProperty ("size", status.size);
    // What the rows show as the item's size: a file of its own has no components to add.
    record->setProperty ("total_size", status.size);
    record->setProperty ("localSize", status.size);
    record->setProperty ("fullPath", file.getFullPathName());
    record->setProperty ("created", now.toString());
    record->setProperty ("modified", now.toString());
    record->setProperty ("localModifiedTime", VTTime (status.modifiedMs).toStringWithMilliseconds());
    record->setProperty ("factory", false);
    record->setProperty ("localId", status.inode);
    record->setProperty ("key", key);

    if (styleIds.isEmpty())
    {
        record->setProperty ("style", juce::var());
    }
    else
    {
        juce::Array<juce::var> styles;

        for (auto id : styleIds)
        {
            auto* style = new juce::DynamicObject();
            style->setProperty ("style_id", id);
            styles.add (juce::var (style));
        }

        record->setProperty ("style", styles);
    }

    record->setProperty ("tempo", tempo);
    record->setProperty ("synced", parentSynced);
    return result;
}
} // namespace MediaLibImportRules
