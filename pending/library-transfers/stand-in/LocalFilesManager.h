/*
 * Holds media items and tags in memory, with several lists and maps over the same items. The items
 * belong to m_files, an OwnedArray, while the other containers and the three folder fields keep
 * bare pointers, so an item must leave those before it is deleted from m_files. Tags, the tags
 * model and the database wrapper are held by shared pointers instead. A subclass learns of imports
 * and deletions by overriding the two virtual hooks.
 */
#pragma once
// Stand-in of the local-files base, with the members the transfer code uses: it built and ran these files
// before the base existed. Not part of any build; it goes when the base is in the tree.
#include "core/VTMap.h"
#include "database/DBWrapper.h"
#include "model/SoundFile.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include "library/MediaFileAnalyzer.h"
#include <memory>
#include <string>
#include <map>
class LocalFilesManager
{
public:
    LocalFilesManager();
    virtual ~LocalFilesManager();
    // The base does nothing on an import or a deletion, so a subclass overrides only the hooks it
    // needs.
    virtual void filesImported (const juce::Array<VTMediaLibFile*>&) { }
    virtual void filesDeleted (const juce::Array<VTMediaLibFile*>&) { }
    // Callers that leave out the origin get Application.
    VTMediaLibFile* createMediaFile (const juce::var& data, VTMediaLibFile* parent,
                                     VTMediaLibFile::DataOrigin origin = VTMediaLibFile::DataOrigin::Application);
    VTMediaLibFile* createMediaFile (const SoundFile& row);
    void loadOfflineContent (const juce::Array<juce::var>& rows, juce::Array<VTMediaLibFile*>& items);
    void getOfflineFilesByParent (long long id, juce::Array<VTMediaLibFile*>& items);
    juce::String getLocalPath (long long id);
    juce::Array<VTMediaLibFile*> setComponentsToSound (VTMediaLibFile* item, juce::Array<juce::var>* components);
    void loadOfflineComponents (VTMediaLibFile* item, juce::String& error);
    void editSoundOffline (VTMediaLibFile* item);
    std::shared_ptr<DBWrapper> getDB();
    void addNewTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);
    void addTagId (std::shared_ptr<VTMediaLibTag> tag);
    void removeTagId (std::shared_ptr<VTMediaLibTag> tag);
    static void loadTagsFromFile (juce::var& out);
    juce::CriticalSection m_downloadedLock;
    juce::CriticalSection m_offlineContentLock;
    juce::CriticalSection m_editedLock;
    juce::Array<VTMediaLibFile*> m_editedFiles;
    juce::Array<VTMediaLibFile*> m_deletedFiles;
    VTMediaLibFile* m_userFolder = nullptr;
    VTMediaLibFile* m_factoryFolder = nullptr;
    VTMediaLibFile* m_soundSourcesFolder = nullptr;
    VTMap<long long, VTMediaLibFile*> m_filesById;
    VTMap<long long, VTMediaLibFile*> m_offlineFilesById;
    VTUnorderedMap<std::string, VTMediaLibFile*> m_filesByName;
    VTUnorderedMap<long long, juce::String> m_localPaths;
    juce::Array<VTMediaLibFile*> m_downloadedFiles;
    // The array's own lock covers one call at a time; a check followed by an add, or a loop over
    // the items, must hold getLock() throughout.
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_offlineRoots;
    juce::Array<std::shared_ptr<VTMediaLibTag>, juce::CriticalSection> m_tags;
    VTUnorderedMap<int, std::shared_ptr<VTMediaLibTag>> m_tagsById;
    std::shared_ptr<TagsListModel> m_tagsModel;
    std::shared_ptr<DBWrapper> m_db;
    juce::OwnedArray<VTMediaLibFile, juce::CriticalSection> m_files;
    VTMap<VTMediaLibFile*, juce::Array<VTMediaLibFile*>> m_soundsByComponent;
};
