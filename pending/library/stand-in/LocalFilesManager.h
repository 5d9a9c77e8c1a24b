/*
 * Keeps media items and tags with their indexes, and opens the database wrapper on demand. Both
 * createMediaFile overloads put the new item in m_files, which owns it; loadOfflineContent then
 * enters items in the two id maps and links them to their parents. New tags pass through
 * addNewTags into m_tags, m_tagsById and the shared model. The other item containers hold bare
 * pointers into m_files.
 */
#pragma once
// A stand-in of the local-files base with its names as the library layer defines them; the manager was
// built and tested against it until the real base is in place. Not part of any build.
#include "core/VTMap.h"
#include "database/DBWrapper.h"
#include "model/SoundFile.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include <memory>
#include <string>

#include "model/SoundSourceType.h"
struct SoundFileReaders { };
// Gives an empty name and the type None whatever the file is.
inline std::pair<juce::String, SoundSourceType> parseSoundSourceNameAndTypeStandIn (const juce::File&) { return { {}, SoundSourceType::None }; }
class LocalFilesManager
{
public:
    LocalFilesManager();
    virtual ~LocalFilesManager();
    virtual void filesImported (const juce::Array<VTMediaLibFile*>&) { }
    virtual void filesDeleted (const juce::Array<VTMediaLibFile*>&) { }

    VTMediaLibFile* createMediaFile (const juce::var& data, VTMediaLibFile* parent);
    VTMediaLibFile* createMediaFile (const SoundFile& row);
    void loadOfflineContent (const juce::Array<juce::var>& rows, juce::Array<VTMediaLibFile*>& items);
    void getOfflineFilesByParent (long long id, juce::Array<VTMediaLibFile*>& items);
    juce::String getLocalPath (long long id);
    juce::Array<VTMediaLibFile*> setComponentsToSound (VTMediaLibFile* item, juce::Array<juce::var>* components);
    void editSoundOffline (VTMediaLibFile* item);
    std::shared_ptr<DBWrapper> getDB();
    void addNewTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);
    void addTagId (std::shared_ptr<VTMediaLibTag> tag);
    void removeTagId (std::shared_ptr<VTMediaLibTag> tag);
    static void loadTagsFromFile (juce::var& out);

    juce::CriticalSection m_downloadedLock;
    juce::CriticalSection m_offlineContentLock;
    juce::CriticalSection m_editedLock;
    // editSoundOffline appends to this under m_editedLock.
    juce::Array<VTMediaLibFile*> m_editedFiles;
    VTMediaLibFile* m_userFolder = nullptr;
    VTMediaLibFile* m_factoryFolder = nullptr;
    VTMediaLibFile* m_soundSourcesFolder = nullptr;
    VTMap<long long, VTMediaLibFile*> m_filesById;
    // Keyed by m_id, whereas loadOfflineContent enters the same items in m_filesById under
    // getLookupId().
    VTMap<long long, VTMediaLibFile*> m_offlineFilesById;
    VTUnorderedMap<std::string, VTMediaLibFile*> m_filesByName;
    VTUnorderedMap<long long, juce::String> m_localPaths;
    juce::Array<VTMediaLibFile*> m_downloadedFiles;
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_offlineRoots;
    juce::Array<VTMediaLibFile*> m_deletedFiles;
    juce::Array<std::shared_ptr<VTMediaLibTag>, juce::CriticalSection> m_tags;
    VTUnorderedMap<int, std::shared_ptr<VTMediaLibTag>> m_tagsById;
    // The constructor leaves this null, and addNewTags dereferences it, so it must be assigned
    // before tags are added.
    std::shared_ptr<TagsListModel> m_tagsModel;
    // Null until the first getDB() call, which makes the wrapper that later calls share.
    std::shared_ptr<DBWrapper> m_db;
    juce::OwnedArray<VTMediaLibFile, juce::CriticalSection> m_files;
};
