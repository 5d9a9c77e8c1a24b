#pragma once

#include "core/RelativePath.h"
#include "model/SoundSourceType.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>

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

    //==============================================================================
    // Readers of the instrument's content files (XML). They keep no state and may run on any thread.

    /** The display name ("PresetName") and kind ("sourceType") from the "fileHeader" of a sound source
        (".zbs", extension case ignored); an empty name and None for any other file or one that cannot be read. */
    static std::pair<juce::String, SoundSourceType> parseSoundSourceNameAndType (const juce::File& file);

    /** Appends the sample files (".zbw", in the table's folder) that the dispatch table names; false when the
        file cannot be read as XML. Uuids that are no plain file name name no sample. */
    static bool parseDispatchFile (const juce::File& dispatchFile, juce::Array<juce::File>& samples);

    /** Appends the sound sources that the preset's slots play and the release sources of its sample slots,
        each path once (case ignored); false, with the error text "Invalid xml file", when the file cannot be
        read as XML. The arrays are only appended to and the error text is set only on failure. */
    static bool parsePresetFile (const juce::File& presetFile, juce::Array<RelativePath>& sources,
                                 juce::Array<RelativePath>& releaseSources, juce::String& error);
};
