#pragma once

#include "core/JsonTextReader.h"
#include "core/RelativePath.h"
#include "core/VTMap.h"
#include "library/MediaFileAnalyzer.h"
#include "model/PackFilterModel.h"
#include "model/SoundFile.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DBWrapper;
class VTUser;

/** Orders files by full path with letter case ignored, so that two spellings of one path are one key. */
struct FileLessIgnoringCase
{
    bool operator() (const juce::File& a, const juce::File& b) const
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    }
};

/** Every library item that exists on this machine for the signed-in user: the three main folders at the top
    of the local tree ("User", "Factory", "SoundSources"), the offline items stored in the user's database,
    the components of sound sources and instrument presets, and the imported sound sources; the known tags
    with the file-name analysis they feed; and the database object that all of its operations share.

    The base of the media library manager, which reads and changes the members directly from its own code,
    taking the lock that each member's comment names. Items that the manager creates are owned by m_files
    and live until it is destroyed: an item removed from the library is only unlisted, so that pointers held
    by models, views and tasks stay valid.

    The operations run on their caller's thread (the media library manager's tasks, the sign-in, the message
    thread); list-model notifications are posted to the message thread. */
class LocalFilesManager
{
public:
    /** Builds the three main folders and the file-name analysis. Opens nothing. */
    LocalFilesManager();

    /** Deletes every item the manager created, the last first, then the analysis. */
    virtual ~LocalFilesManager();

    /** Called after files have been imported; does nothing here. */
    virtual void filesImported (const juce::Array<VTMediaLibFile*>& files);

    /** Called after files have been deleted; does nothing here. */
    virtual void filesDeleted (const juce::Array<VTMediaLibFile*>& files);

    //==============================================================================
    // Items

    /** A new item made from the JSON object under the parent (which may be null), owned by the manager. An
        instrument preset or sound source is also entered in m_filesByName under its file name, replacing
        an earlier item of that name. The item is entered in no id map: callers do that.
        Local-only keys of the object are taken only from JSON that the application wrote itself. */
    VTMediaLibFile* createMediaFile (const juce::var& data, VTMediaLibFile* parent,
                                     VTMediaLibFile::DataOrigin origin = VTMediaLibFile::DataOrigin::Application);

    /** A new sound-source item made from a "Sounds" row, under the SoundSources folder, owned by the manager
        and entered in m_filesByName under the row's file name. */
    VTMediaLibFile* createMediaFile (const SoundFile& row);

    /** Turns stored offline rows (as the database reads them) into items: a row whose id is already known
        gives the known item; any other becomes a new item, entered in m_offlineFilesById and m_filesById.
        Each item joins `items` once. Then every item of `items` (also those that were there before) gets
        its parent pointer from its stored parent. */
    void loadOfflineContent (const juce::Array<juce::var>& rows, juce::Array<VTMediaLibFile*>& items);

    /** Appends the known local items that the database lists below the folder with that wire id. */
    void getOfflineFilesByParent (long long folderId, juce::Array<VTMediaLibFile*>& out);

    /** The local path recorded for the item id, or an empty string. */
    juce::String getLocalPath (long long id);

    /** The component item of the file (paths compared with letter case ignored), made under the parent the
        first time it is asked for. */
    VTMediaLibFile* createOrGetOfflineComponent (const juce::File& file, VTMediaLibFile* parent);

    /** Records an offline edit of the item in the database and lists the item in m_editedFiles. */
    void editSoundOffline (VTMediaLibFile* item);

    /** The sound source or instrument preset entered under exactly that file name, or null. */
    VTMediaLibFile* findFileByName (const juce::String& fileName);

    /** The manager's database object, opened for the signed-in user on first use. Its first call happens
        while the media library manager is being built, before any of its tasks start. */
    std::shared_ptr<DBWrapper> getDB();

    //==============================================================================
    // Tags

    /** Registers the tags whose key is not known yet (and whose object is not listed yet): by key, in the
        analysis (value and aliases), and in the tag list model, which is then told that it changed. */
    void addNewTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);

    /** Puts each pair's second tag in place of its first, a known tag (the first pair of a known tag counts): under
        its key, among the known tags, in the tag list model (at the same row) and in the analysis; then registers
        the added tags whose key is not known yet, as addNewTags does, and tells the model that it changed. The
        first tag of a pair is left as it is for whoever still holds it. The new list and look-up are made off the
        list's lock, in time proportional to the list, and take the old ones' places under it at once, so that a
        reader of the list waits for no more than that and finds the whole old or the whole new list, with the
        look-up by key agreeing. */
    void replaceTags (const std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::shared_ptr<VTMediaLibTag>>>& replacements,
                      const juce::Array<std::shared_ptr<VTMediaLibTag>>& additions = {});

    /** Enters the tag under its key (its id, negated for an offline tag), replacing what was there. */
    void addTagId (std::shared_ptr<VTMediaLibTag> tag);

    /** Removes the entry of the tag's key; the tag stays listed. */
    void removeTagId (std::shared_ptr<VTMediaLibTag> tag);

    /** Parses the tag file "tags" of the user's ".misc" folder into `out`; when it is missing or does not
        parse, the previous file "tags_b", which then becomes "tags". Leaves `out` alone when neither exists.
        shouldStop (if given) is asked all along the reading: once it says to stop, `out` is void and the files stay
        as they are. */
    static void loadTagsFromFile (juce::var& out, const JsonTextReader::StopCheck& shouldStop = {});

    /** Stores a tag-list answer of the service as the new tag file, keeping the previous one as "tags_b".
        Only an object is stored. It is written to a temporary file first, which replaces "tags" only once
        it is complete; false, and the files as they were, when it cannot be written or shouldStop (if given, asked
        while the written text is read back) says to stop. */
    static bool saveTagsToFile (const juce::var& answer, const JsonTextReader::StopCheck& shouldStop = {});

    //==============================================================================
    // Import and removal

    /** Registers sound-source files: copies each with its dispatch table, preview and samples into the factory
        sources folder when it lies elsewhere, stores its "Sounds" row with its component names, and creates
        its item under the SoundSources folder. Returns the items created, in the order of the files. */
    juce::Array<VTMediaLibFile*> addSoundSources (const juce::Array<juce::File>& files, std::shared_ptr<VTUser> user);

    /** Takes sound-source items out of the library and the database and deletes those of their component
        files that no other sound uses. The items stay owned. */
    void removeSoundSources (const juce::Array<VTMediaLibFile*>& items);

    /** Deletes the component files that belong to nothing but the given instrument presets. */
    void removeInstrumentComponents (const juce::Array<VTMediaLibFile*>& items);

    /** Takes local items, with the whole content of local folders, out of the library and the database. */
    void removeOfflineFiles (const juce::Array<VTMediaLibFile*>& items);

    /** Imports an instrument preset with the sound sources it plays into the user's instrument presets
        folder and creates its item under the parent (neither added to the parent's content nor stored).
        Appends the names of the sound sources it uses to componentNames. Null with an error text when it
        cannot be imported. */
    VTMediaLibFile* importAndCreateInstrumentFile (const juce::File& file, VTMediaLibFile* parent, std::shared_ptr<VTUser> user,
                                                   juce::Array<juce::String>& componentNames, juce::String& error);

    /** Attaches to a local instrument preset its preview and sound sources, and to a sound source its
        samples, dispatch table and preview. Sets the error text when a preset's source is unknown. */
    void loadOfflineComponents (VTMediaLibFile* item, juce::String& error);

    /** Sets the components that the service describes for a sound; returns the component items in order.
        A null array changes nothing; an empty one clears the components. */
    juce::Array<VTMediaLibFile*> setComponentsToSound (VTMediaLibFile* sound, juce::Array<juce::var>* components);

    /** Converts each WAV recording whose name matches a downloaded item's title to an Ogg Vorbis preview
        beside the item's file and records the preview's SHA-256. Returns the items whose preview was set;
        appends to `failed` the recordings that were not used. */
    juce::Array<VTMediaLibFile*> addPreviews (const juce::Array<juce::File>& files, juce::Array<juce::File>& failed);

    //==============================================================================
    // Packs

    /** True when downloaded items of the pack (type 1) or collection (any other type) lie on the disk and
        pass the filter; adds their tag keys and keys to the two collections. */
    bool checkPackForDownloadedSounds (int packId, PackType packType, std::shared_ptr<PackFilterModel> filter,
                                       std::set<int>& tagKeys, juce::StringArray& keys);

    //==============================================================================
    /** Guards m_downloadedFiles. */
    juce::CriticalSection m_downloadedLock;
    /** Held by loadOfflineContent for its whole run. */
    juce::CriticalSection m_offlineContentLock;
    /** Items edited while offline and not yet sent to the service; each operation under the array's lock,
        which a caller that reads and then removes holds across both. */
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_editedFiles;

    VTMediaLibFile* m_userFolder = nullptr; // "User", id -7
    VTMediaLibFile* m_factoryFolder = nullptr; // "Factory", id -6
    VTMediaLibFile* m_soundSourcesFolder = nullptr; // "SoundSources", id -8

    /** Every registered item by wire id: a cloud item by its id, a local item by -100 - its local id. */
    VTMap<long long, VTMediaLibFile*> m_filesById;
    /** The local items by local id. */
    VTMap<long long, VTMediaLibFile*> m_offlineFilesById;
    /** Instrument presets and sound sources by file name (UTF-8, with extension, compared exactly). */
    VTUnorderedMap<std::string, VTMediaLibFile*> m_filesByName;
    /** The file-name analysis, fed with every known tag; guarded by its own lock. */
    std::unique_ptr<MediaFileAnalyzer> m_analyzer;
    /** The component items by file. */
    VTLockedMap<std::map<juce::File, VTMediaLibFile*, FileLessIgnoringCase>> m_componentsByFile;
    /** Item id -> local path. */
    VTUnorderedMap<long long, juce::String> m_localPaths;
    /** The downloaded items; guarded by m_downloadedLock. */
    juce::Array<VTMediaLibFile*> m_downloadedFiles;
    /** The local items, flat: the offline items and the sound sources imported since start-up. */
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_localFiles;
    /** The items removed from the library while the manager lives; each operation under the array's lock. */
    juce::Array<VTMediaLibFile*, juce::CriticalSection> m_deletedFiles;
    /** Held by whoever changes the known tags (m_tags, m_tagsById, the tag list model's rows, a known tag's id), over
        its reading of them and its change: the changes are made one at a time and may read these without their
        readers' locks. Taken before any of those locks, never with one held. */
    juce::CriticalSection m_tagWriteLock;
    /** Every known tag object, each once. */
    juce::Array<std::shared_ptr<VTMediaLibTag>, juce::CriticalSection> m_tags;
    /** The known tags by key: the id, negated for an offline tag. */
    VTUnorderedMap<int, std::shared_ptr<VTMediaLibTag>> m_tagsById;
    /** The tag list model; set by the media library manager. Its rows are written under its lock. A push of an
        offline tag gives the tag its service id on a task thread under this lock, and whoever reads the known tags'
        ids off the message thread holds it too (the tag load replaces a changed tag rather than writing it). It
        is never taken with m_tags's lock held. */
    std::shared_ptr<TagsListModel> m_tagsModel;
    /** Called by replaceTags on its thread once the changed list is made, before it is told; empty but in tests, which
        look at the list's lock from another thread at that point. Set before any tag change starts. */
    std::function<void()> m_tagListBuildHook;
    /** Made by getDB. */
    std::shared_ptr<DBWrapper> m_db;
    /** Owns every item the manager creates. */
    juce::OwnedArray<VTMediaLibFile, juce::CriticalSection> m_files;
    /** Component item -> the sound items that use it. */
    VTMap<VTMediaLibFile*, juce::Array<VTMediaLibFile*>> m_soundsByComponent;

private:
    void loadOfflineComponents (VTMediaLibFile* item, juce::String& error, std::set<VTMediaLibFile*>& visited);

    /** True when a listed item other than those leaving still uses the file: a registered sound source
        lies there, or a listed item or one of its components is that file. */
    bool isFileStillUsed (const juce::File& file, const juce::Array<VTMediaLibFile*>& leaving);

    JUCE_DECLARE_NON_COPYABLE (LocalFilesManager)
};
