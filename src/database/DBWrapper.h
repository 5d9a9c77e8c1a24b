#pragma once

#include "core/FeatureStorage.h"
#include "core/VTMap.h"
#include "database/DBConnection.h"
#include "database/DBUserSetting.h"
#include "database/OrmSchema.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class VTMediaLibFile;
class VTMediaLibTag;

/** The mapped file of one DBWrapper: its own copy of the cached storage and its own lock. */
struct OrmConnection
{
    explicit OrmConnection (const OrmStorage& cached) : storage (cached) { }

    OrmStorage storage;
    juce::CriticalSection lock;
};

/** The facade through which the rest of the system reaches the signed-in user's local database: the
    hand-written file "vantrelle.sqlite" through raw SQL on one shared connection, and the mapped file
    "orm.sqlite" through the typed storage. Cheap to build after the first one for a user.

    Raw-side operations report failures only through their results and log nothing; mapped-side operations
    log the mapping layer's error at Error and return their default. Every value is bound to a parameter.

    Locks: the raw file's lock belongs to its shared connection (one per file for every wrapper); the mapped
    storage's lock to this wrapper. Where both are held, the raw lock is taken first. */
class DBWrapper : public FeatureStorage
{
public:
    /** Binds the wrapper to the signed-in user's files in the ".misc" folder, opening them (and bringing
        their schemas up to date) through the connection cache the first time. Before sign-in there is no
        user folder: the wrapper then opens nothing, logs it, and every operation gives its default.
        A file that cannot serve (not a database, a folder in its place, or a file in the place of the ".misc"
        folder) is renamed beside where it was and a new one is made, as at a first start; the connector notes it
        for the user (DBConnector::takeSetAside). A database that can be read stays in use even when it takes no
        changes (write-protected, in a write-protected folder, on a read-only or full disk): it is opened for
        reading only where need be, and the connector notes it for the user (DBConnector::takeUnwritable); every
        failed change is reported (WriteFailures). A mapped file that still cannot be opened is logged and left
        closed: the mapped-side operations then give their defaults. The first opening on the message thread waits
        for files that another program holds through the connector's waiter; when that wait ends without them, the
        wrapper opens nothing. */
    DBWrapper();
    ~DBWrapper() override;

    /** True when both files are open. */
    bool isOpen() const noexcept;

    /** The raw handle of "vantrelle.sqlite" (not owned), null when it could not be opened. */
    sqlite3* getHandle() const noexcept { return m_handle; }

    /** This wrapper's mapped storage, for reads of its own; throws std::system_error when not open. */
    OrmStorage& getOrmStorage() const;

    /** Runs the function as one transaction of the raw file, holding its connection's lock throughout: COMMIT
        when it returns true, ROLLBACK when it returns false or throws (the exception passes on), or when a batch
        operation called inside failed. True when the transaction was committed. */
    bool transaction (const std::function<bool()>& body);

    //==============================================================================
    // Encrypted user data records

    /** Stores the flag cache encrypted as the UserData row "featureFlag". */
    void setFeatureFlagData (const juce::var& data) override;

    /** The flag cache from the "featureFlag" row; void when there is none or it cannot be read. */
    juce::var getFeatureFlagData() const override;

    /** Stores the user object encrypted as the UserData row "userInfo". */
    void setUserInfo (const juce::var& user);

    /** The user object from the "userInfo" row; void when there is none or it cannot be read. */
    juce::var getUserInfo() const;

    //==============================================================================
    // Sound-source records

    /** Inserts the row and one component link per name in one transaction; writes the new offlineId into the row.
        True when stored; false (the failure logged, the row unchanged) when not. */
    bool insertSoundSource (SoundFile& row, const juce::Array<juce::String>& componentNames);

    /** Removes the items' rows and component links in one transaction. */
    void deleteSoundSources (const juce::Array<VTMediaLibFile*>& items);

    /** Rewrites every column of the row with the same offlineId. */
    void updateSoundSource (const SoundFile& row);

    /** True when a "Sounds" row has exactly this file name. */
    bool isSoundSourceExistByUuid (const std::string& fileName);

    /** The row with this file name (none or one). */
    std::vector<SoundFile> getSoundSourcesByUuid (const std::string& fileName);

    /** Every "Sounds" row. */
    std::vector<SoundFile> getSoundSources() const;

    /** The component links of the sound whose component is linked to it once and to no other sound. */
    std::vector<SoundFileMapping> getUnusedSoundComponentUuids (const juce::String& fileName) const;

    /** Stores the pack-file rows in one transaction, replacing rows with the same fileId and packId. */
    void addPackSoundMapping (const juce::Array<PackSoundMapping>& rows);

    /** Calls the function with each pack-file row of the pack key (its id, or -5 - id for an offline pack), one
        at a time, the key bound as a parameter. False, with the error logged at Error, when the read failed;
        the rows read before the failure have been handed over. */
    bool forEachPackSoundMapping (juce::int64 packKey, const std::function<void (const PackSoundMapping&)>& function) const;

    /** The same over the mappings of every pack. */
    bool forEachPackSoundMapping (const std::function<void (const PackSoundMapping&)>& function) const;

    /** The number of pack-file rows. */
    long long numOfDownloadedSounds();

    //==============================================================================
    // Settings, local paths, offline tags and untracked files

    /** sqlite3_exec's row callback: appends one row to the std::vector<DBRow> at rows. Returns 0. */
    static int select_callback (void* rows, int columnCount, char** values, char** names);

    /** Stores the value's text form under the setting's name; true when written. */
    bool setSetting (DBUserSetting setting, const juce::var& value);

    /** The stored text of the setting as a string var, or a copy of the default. */
    juce::var getSetting (DBUserSetting setting, const juce::var& defaultValue);

    /** Sets every stored local path in the map (item id to full path); other entries stay. */
    void getLocalPaths (VTUnorderedMap<long long, juce::String>& paths);

    /** Stores where the item's file lies, replacing an older path of the id. */
    void addLocalPath (long long id, juce::String path);

    void deleteLocalPath (long long id);

    /** Stores a tag created offline; returns its new id, or 0. */
    long long addOfflineTag (std::shared_ptr<VTMediaLibTag> tag);

    void removeOfflineTag (std::shared_ptr<VTMediaLibTag> tag);

    /** The stored offline tags as objects with "id" (the row id as text) and "offline" 1. */
    juce::Array<juce::var> getOfflineTags();

    /** Records the file of a deleted local item that stays on disk. */
    void addUntrackedFile (VTMediaLibFile* item);

    /** Sets the map's entry of each recorded file identifier to its file. */
    void getUntrackedFiles (std::unordered_map<long long, juce::File>& files);

    //==============================================================================
    // Offline items and their ancestors

    /** Stores a local item under the parent, with its component links and ancestor rows; returns its new id,
        or 0 when nothing was stored. An item whose path is already stored keeps that row's id. */
    long long addOfflineFile (VTMediaLibFile* item, VTMediaLibFile* parent, const juce::Array<juce::String>& componentUuids);

    /** Rewrites the item's JSON and path. */
    void updateOfflineFile (VTMediaLibFile* item);

    /** Rewrites the JSON and path of each item, in one transaction. */
    void updateOfflineFiles (const juce::Array<VTMediaLibFile*>& items);

    /** Gives the item's row the new parent's id and local flag; its ancestor rows are the caller's. */
    void moveOfflineFile (VTMediaLibFile* item, VTMediaLibFile* newParent);

    /** Rewrites the ancestor rows of each item from its current parent chain, in one transaction. */
    void updateParentsForOfflineFiles (const juce::Array<VTMediaLibFile*>& items);

    /** A local folder got a cloud id: the rows whose local parent was the old id now name the cloud parent. */
    void updateParentOfflineId (long long oldParentId, long long newParentId);

    void deleteOfflineFile (long long id);

    /** Deletes the items' rows, ancestor rows, offline pack contents and component links, in one transaction. */
    void deleteOfflineFiles (const juce::Array<VTMediaLibFile*>& items);

    /** Appends every stored local item. */
    void getOfflineFiles (juce::Array<juce::var>& items);

    /** The stored local item with exactly this path, or void. */
    juce::var getOfflineFileByPath (const juce::String& path);

    /** The stored local items with these ids. */
    juce::Array<juce::var> getOfflineContent (const juce::Array<long long>& ids);

    /** Appends the ids of every stored descendant of the item with this wire id (a local folder's is
        -100 - its id; any other item's is its id). */
    void getOfflineIdsByParent (long long parentWireId, juce::Array<long long>& ids);

    /** The distinct folders of the stored paths, ascending. */
    juce::StringArray getOfflineDirs();

    //==============================================================================
    // Offline packs, offline edits and downloads. A pack's key is -5 - id for a pack created offline, else
    // its id; an item's wire id is -100 - id for a local item, else its id.

    /** Stores a pack created offline; returns its row id (the pack's new id), or 0. An id is never given twice,
        not even after its pack has gone: a change that still names the pack by it never reaches another. */
    long long addOfflinePack (std::shared_ptr<VTSoundPack> pack);

    /** Rewrites the JSON of the offline pack's row. */
    void updateOfflinePack (std::shared_ptr<VTSoundPack> pack);

    /** The offline pack's contents of its own kind move to the new id (or go with newId 0), then its row goes,
        all or nothing; what became of the id is kept for offlinePackFate. */
    void removeOfflinePack (long long offlinePackId, long long newId);

    /** What became of an offline pack that is no longer stored: its id on the service, or 0 when it was deleted;
        -1 while it is stored or when the id was never given. */
    long long offlinePackFate (long long offlinePackId);

    /** The offline packs as objects with "id" (the row id as text) and "offline" 1. */
    juce::Array<juce::var> getOfflinePacks();

    void addMediaToPackOffline (long long packKey, PackType type, long long mediaId);
    void removeMediaFromPackOffline (long long packKey, PackType type, long long mediaId);

    /** Every offline pack content that names the old wire id names the new id. */
    void updateMediaPackOffline (long long oldWireId, long long newId);

    /** The offline contents of the kind: pack key to wire ids, in table order. Collections and factory
        collections are one kind here; packs the other. */
    std::map<long long, juce::Array<long long>> getOfflinePacksContent (PackType type);
    juce::Array<long long> getOfflinePackContent (long long packKey, PackType type);
    int getNumOfOfflinePackContent (long long packKey, PackType type);

    /** Removals of items from service packs that have not reached the service yet: one row per item, kept until
        the removal is sent (or the item is added again). Kinds as for the offline contents. */
    void addMediaRemovalOffline (long long packKey, PackType type, long long mediaId);
    void removeMediaRemovalOffline (long long packKey, PackType type, long long mediaId);
    std::map<long long, juce::Array<long long>> getOfflinePacksRemovals (PackType type);

    /** Records an offline edit of the item (stamping its modification time), and its download when its file exists. */
    void editSound (VTMediaLibFile* item);
    void removeEditedSound (VTMediaLibFile* item);
    juce::Array<juce::var> getEditedSounds();

    void editPack (std::shared_ptr<VTSoundPack> pack);
    void removeEditedPack (std::shared_ptr<VTSoundPack> pack);
    juce::Array<juce::var> getEditedPacks();

    /** Records the items (not sound sources) as present on this machine, with their files' identifiers, in one
        transaction. True when stored (or nothing to store); false when the transaction failed and nothing was.
        With readLocalIds false the items' identifiers are taken as they are (the caller has just read them from
        the files) instead of being read again. */
    bool addDownloadedSounds (const juce::Array<VTMediaLibFile*>& items, bool readLocalIds = true);

    /** One record of a downloaded item as addDownloadedSounds writes it. */
    struct DownloadedRow
    {
        long long id = 0, parentId = 0;
        bool isFolder = false;
        /** The item's stored form (VTMediaLibFile::getDataText). */
        std::string data;
    };

    /** The item's record as addDownloadedSounds (readLocalIds false) writes it, made now: from any thread, so
        that the text can be made apart from the writing. Nothing for a sound source (never recorded). */
    static std::optional<DownloadedRow> downloadedRowOf (VTMediaLibFile* item);

    /** Writes the records made by downloadedRowOf in one transaction; as addDownloadedSounds. */
    bool addDownloadedRows (const std::vector<DownloadedRow>& rows);

    /** Those of the ids that have a downloaded record; nothing when the records cannot be read. */
    std::optional<std::unordered_set<long long>> recordedDownloadIds (const std::vector<long long>& ids);

    /** Removes the items' records and component links, in one transaction. */
    void removeDownloadedSounds (const juce::Array<VTMediaLibFile*>& items);

    /** Appends every recorded item. */
    void getDownloadedSounds (juce::Array<juce::var>& items);

    /** Records the packs (id to JSON), replacing rows with the same id and kind. */
    void addDownloadedPacks (const std::map<int, juce::var>& packs);

    /** Rewrites the JSON of the recorded pack with this id and the JSON's kind; nothing when there is none. */
    void updatePack (long long id, const juce::var& data);

    /** The recorded packs: factory collections, then packs, then collections, each by ascending id. */
    juce::Array<juce::var> getDownloadedPacks();

private:
    class RawBatch;

    static void setItemLocalId (VTMediaLibFile* item, long long localId);
    static void setItemModifiedTime (VTMediaLibFile* item, juce::int64 millisecondsSince1970);

    /** Runs one statement with bound values on the raw handle; the caller holds the raw lock when it writes.
        False when it could not be prepared or did not complete. */
    bool rawExecute (const char* sql, const std::vector<SqlValue>& values = {});

    /** The rows of one query with bound values; empty when it fails. */
    std::vector<DBRow> rawQuery (const char* sql, const std::vector<SqlValue>& values = {});

    /** The statement's row id when the insert completed, else 0; under the raw lock. */
    long long rawInsert (const char* sql, const std::vector<SqlValue>& values);

    /** Replaces the ancestor rows of the local item; under the raw lock inside a batch. `rowWritten`: the item's
        row was just written in this batch, so its existence need not be checked per ancestor. */
    bool writeAncestors (long long id, const std::vector<std::pair<long long, bool>>& ancestors, bool rowWritten = false);

    /** Adds (or removes every) component link of the sound in one mapped transaction; false after a logged error. */
    bool writeComponentLinks (const std::string& fileName, const juce::Array<juce::String>& componentUuids, bool removeInstead);

    /** Parses a stored item row and puts the row's columns into it. */
    static juce::var readItemRow (const DBRow& row);

    void writeUserData (const std::string& key, const juce::var& value);
    juce::var readUserData (const std::string& key) const;

    /** The raw file's lock (a lock of its own when the file is not open). */
    juce::CriticalSection& rawLock() const noexcept;

    /** This wrapper's lock of the mapped file. */
    juce::CriticalSection& ormLock() const noexcept;

    sqlite3* m_handle = nullptr;
    std::shared_ptr<DBConnection> m_connection;
    std::shared_ptr<OrmConnection> m_orm;
    mutable juce::CriticalSection m_closedLock;

    JUCE_DECLARE_NON_COPYABLE (DBWrapper)
};
