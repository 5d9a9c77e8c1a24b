#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** Finds where a file has gone from its identity: the device that holds it and its inode number.

    Linux offers ordinary users no call that turns an inode number back into a path, so the finder searches
    folders for the identity: first the nearest existing folder above the file's old place and up to two
    folders above that (a move usually stays close), none of them the home folder or a folder above it,
    then the search roots given (the library's folders). The walk is breadth-first, reads directory entries only (the inode number
   comes with the entry; only entries of unknown type and the final hit are examined further), does not follow symbolic links,
    does not leave the device of the folder it started from, and visits each folder once, so link cycles and
    overlapping roots cost nothing. It stops at the first hit.

    One finder serves one library scan: everything it has walked stays indexed, so the next missing file is
    first looked up in that index and the walk then resumes where it stopped. The whole walk of one finder
    is bounded by maxEntries directory entries (and maxDepth levels), so a scan costs at most one listing of
    that many entries however many files are missing; a file beyond the bound counts as not found. */
class MovedFileFinder
{
public:
    struct Limits
    {
        /** Directory entries read over the finder's life. */
        int maxEntries = 200000;
        /** Folder levels below a root. */
        int maxDepth = 64;
    };

    explicit MovedFileFinder (const juce::Array<juce::File>& searchRoots);
    MovedFileFinder (const juce::Array<juce::File>& searchRoots, Limits limits);

    /** The current path of the file that lived at oldFile with that inode number: the device is that of the
        nearest existing folder above oldFile (at most five steps up; after the fifth step its status is read
        whether it exists or not). An empty file when the inode is 0, that folder's status cannot be read, or
        the file is not found within the bounds. */
    juce::File findMoved (const juce::File& oldFile, juce::int64 inode);

    /** The path of the file with that identity, searching near (when given and not too broad) and then the
        roots; an empty file when it is not found within the bounds. */
    juce::File find (juce::uint64 device, juce::int64 inode, const juce::File& near = {});

    /** Directory entries read so far (the finder's cost). */
    int getEntriesRead() const noexcept { return m_entriesRead; }

private:
    struct Key
    {
        juce::uint64 device;
        juce::uint64 inode;
        bool operator== (const Key& other) const noexcept { return device == other.device && inode == other.inode; }
    };

    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept
        {
            return std::hash<juce::uint64>() (key.inode * 1000003u ^ key.device);
        }
    };

    struct Pending
    {
        std::string path;
        int depth;
    };

    struct Walk
    {
        juce::uint64 device = 0;
        std::deque<Pending> queue;
    };

    bool addRoot (const juce::File& root, bool first);
    juce::File lookUp (const Key& key);
    void readFolder (Walk& walk, const Pending& folder);
    static bool isTooBroad (const juce::File& folder);

    Limits m_limits;
    std::vector<Walk> m_walks;
    std::unordered_set<Key, KeyHash> m_visitedFolders;
    std::unordered_map<Key, std::string, KeyHash> m_index;
    int m_entriesRead = 0;

    JUCE_DECLARE_NON_COPYABLE (MovedFileFinder)
};
