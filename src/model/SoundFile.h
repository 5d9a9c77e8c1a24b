#pragma once

#include <optional>
#include <string>

/** A sound source known to the local library: one row of the "Sounds" table of the mapped database file.
    Texts are UTF-8; times are milliseconds since 1970-01-01 UTC. */
struct SoundFile
{
    /** The row's local id, given by the table when the row is inserted. */
    long long offlineId = 0;
    /** The sound source's id on the service; none while it exists only locally. */
    std::optional<long long> cloudId;
    /** The content file's name with its extension. */
    std::string fileName;
    long long ownerId = 0;
    long long size = 0;
    long long totalSize = 0;
    long long componentsSize = 0;
    bool isOffline = false;
    bool isFavorite = false;
    bool isFactory = false;
    std::string name;
    std::string fileHash;
    std::string previewFileHash;
    std::string localPreviewHash;
    /** The content file's path relative to the signed-in user's folder. */
    std::string relativePath;
    /** The tags as one-line JSON. */
    std::string tags;
    long long modifiedTime = 0;
    long long createdTime = 0;
    /** The SoundSourceType: 0 none, 1 attack, 2 release. */
    int soundSourceType = 0;
};
