/*
 * Searches folders for a device and inode pair and remembers every entry it passes. findMoved
 * derives the device and a nearby folder from the old path, then find asks the index, puts nearby
 * folders ahead of the queued walks and reads one folder at a time until the index has a hit. The
 * walks, the index, the visited set and the entry count last as long as the finder, so a later
 * search continues from the queues an earlier one left.
 */
#include "core/MovedFileFinder.h"

#include "core/VTStringUtils.h"

#include <dirent.h>
#include <sys/stat.h>

namespace
{
// Counts the near folder itself, so 3 means that folder and two parents.
constexpr int nearLevels = 3;
} // namespace

MovedFileFinder::MovedFileFinder (const juce::Array<juce::File>& searchRoots) : MovedFileFinder (searchRoots, Limits())
{
}

MovedFileFinder::MovedFileFinder (const juce::Array<juce::File>& searchRoots, Limits limits) : m_limits (limits)
{
    for (auto& root : searchRoots)
        addRoot (root, false);
}

// The last test recognises the file system's root, which is its own parent; it also ends the
// upward climb in find.
bool MovedFileFinder::isTooBroad (const juce::File& folder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder == home || home.isAChildOf (folder) || folder.getParentDirectory() == folder;
}

bool MovedFileFinder::addRoot (const juce::File& root, bool first)
{
    struct stat info;

    if (root.getFullPathName().isEmpty() || ::stat (root.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return false;

    // stat follows links, so a root given through a link gets the identity of its target and is
    // queued once under either path.
    const Key key { (juce::uint64)info.st_dev, (juce::uint64)info.st_ino };

    if (!m_visitedFolders.insert (key).second)
        return false;

    Walk walk;
    walk.device = key.device;
    walk.queue.push_back ({ root.getFullPathName().toStdString(), 0 });

    if (first)
        m_walks.insert (m_walks.begin(), std::move (walk));
    else
        m_walks.push_back (std::move (walk));

    return true;
}

juce::File MovedFileFinder::lookUp (const Key& key)
{
    const auto found = m_index.find (key);

    if (found == m_index.end())
        return {};

    // The index may be older than the file's last move: the hit must still be that very file.
    struct stat info;

    // A path that is not well-formed UTF-8 cannot be held by a text of the program: it is followed nowhere.
    if (::lstat (found->second.c_str(), &info) == 0 && (juce::uint64)info.st_dev == key.device
        && (juce::uint64)info.st_ino == key.inode && VTStringUtils::isValidUTF8 (found->second.data(), found->second.size()))
        return juce::File (juce::String::fromUTF8 (found->second.c_str()));

    // readFolder's emplace keeps an existing entry, so a stale path has to go before a newly read
    // one can take its place.
    m_index.erase (found);
    return {};
}

void MovedFileFinder::readFolder (Walk& walk, const Pending& folder)
{
    auto* directory = ::opendir (folder.path.c_str());

    if (directory == nullptr)
        return;

    while (auto* entry = ::readdir (directory))
    {
        const char* name = entry->d_name;

        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;

        // The entry that passes the bound is counted but not indexed: with maxEntries 200000 the
        // count ends at 200001, and find reads no further folder.
        if (++m_entriesRead > m_limits.maxEntries)
            break;

        auto path = folder.path;

        if (path.empty() || path.back() != '/')
            path += '/';

        path += name;

        auto type = entry->d_type;
        Key key { walk.device, (juce::uint64)entry->d_ino };

        if (type == DT_UNKNOWN || type == DT_DIR)
        {
            // A folder's own status tells its device (a mount point reports another one) and its identity.
            struct stat info;

            if (::lstat (path.c_str(), &info) != 0)
                continue;

            key = { (juce::uint64)info.st_dev, (juce::uint64)info.st_ino };
            type = S_ISDIR (info.st_mode) ? DT_DIR : S_ISLNK (info.st_mode) ? DT_LNK : DT_REG;
        }

        m_index.emplace (key, path);

        // The insert stands last because it marks the folder as visited. Done earlier, it would
        // mark a folder that is too deep here and bar a later root from walking it.
        if (type == DT_DIR && key.device == walk.device && folder.depth < m_limits.maxDepth
            && m_visitedFolders.insert (key).second)
            walk.queue.push_back ({ path, folder.depth + 1 });
    }

    ::closedir (directory);
}

juce::File MovedFileFinder::find (juce::uint64 device, juce::int64 inode, const juce::File& near)
{
    if (inode == 0)
        return {};

    const Key key { device, (juce::uint64)inode };

    if (auto hit = lookUp (key); hit != juce::File())
        return hit;

    // The folder near the old place and up to two folders above it, the nearest walked first; a folder
    // already walked as part of a wider one is not read again.
    if (near != juce::File())
    {
        juce::Array<juce::File> nearFolders;

        // With the home folder /home/u, a near of /home/u/Music/A/B gives B, A and Music, while
        // /home/u/Music gives just itself.
        for (auto folder = near; nearFolders.size() < nearLevels && !isTooBroad (folder); folder = folder.getParentDirectory())
            nearFolders.add (folder);

        // Each one is put at the front, so going from the widest to the nearest leaves the nearest
        // first.
        for (int i = nearFolders.size(); --i >= 0;)
            addRoot (nearFolders.getReference (i), true);
    }

    for (auto& walk : m_walks)
    {
        if (walk.device != device)
            continue;

        while (!walk.queue.empty() && m_entriesRead < m_limits.maxEntries)
        {
            // A copy, because pop_front destroys the element and readFolder appends to the same
            // queue.
            const auto folder = walk.queue.front();
            walk.queue.pop_front();
            readFolder (walk, folder);

            if (auto hit = lookUp (key); hit != juce::File())
                return hit;
        }
    }

    return {};
}

juce::File MovedFileFinder::findMoved (const juce::File& oldFile, juce::int64 inode)
{
    if (inode == 0 || oldFile.getFullPathName().isEmpty())
        return {};

    auto existing = oldFile;

    // For /m/A/B/x.wav with B gone, the climb passes B and stops at /m/A, whose device is then
    // searched.
    for (int step = 0; step < 5 && !existing.exists(); ++step)
        existing = existing.getParentDirectory();

    struct stat info;

    if (::stat (existing.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    // When something still exists at the old path and is no folder, the search starts from the
    // folder that holds it.
    const auto near = S_ISDIR (info.st_mode) ? existing : existing.getParentDirectory();
    return find ((juce::uint64)info.st_dev, inode, near);
}
