#pragma once

#include "core/RelativePath.h"
#include "core/VTMap.h"
#include "model/AudioPlayManagerListener.h"
#include "model/MediaLibListModel.h"
#include "model/SoundFile.h"
#include "model/SoundSourceType.h"
#include "model/VTMediaLibTag.h"
#include "model/VTThumbnail.h"
#include "model/VTTime.h"
#include "server/VTProgressItem.h"
#include "server/VTServerTask.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class JsonLineWriter;
class VTUser;

/** What a sound is. JSON names 1 to 4 "loop", "one_shot", "instruments", "sound_source". */
enum class MediaMainType : int
{
    None = 0,
    Loops = 1,
    OneShots = 2,
    Instruments = 3,
    SoundSource = 4
};

/** Where an item stands between the service and the local library. */
enum class MediaFileState : int
{
    Uploading = 1,
    Local = 2,
    /** In the cloud only: the default. */
    Remote = 3,
    /** Being synchronised with the service. */
    Syncing = 4
};

/** The preview state of an item or a pack. */
enum class SoundsPlayerState : int
{
    Playing = 0,
    Paused = 1,
    Loading = 2,
    Stopped = 3
};

/** One item of the media library: a sound, a sound source, an instrument preset, a component file of one,
    a folder, or one of the three main folders (-7 the user's, -6 factory content, -8 sound sources).

    Made from JSON (the service's results, the database's stored form, objects the application builds), owned
    by the media library manager's maps under its lookup id (getLookupId) and passed everywhere else as a
    plain pointer. Its listeners hear of data, favourite, preview-state, file-state, progress and rating
    changes.

    The plain fields that setData fills (Data) are written under the data lock, and only where a value
    changes. Once an item is listed and shown, a refresh from another thread (refreshData) changes them on the
    message thread, where views read them without a lock; code on other threads that copies an item (getData,
    getDataText, getSoundSource, snapshot, the file places) copies under the data lock and sees a refresh at
    once. The preview state, file state, progress and cancel id, which tasks and views change while others
    read them, are read and replaced whole. */
class VTMediaLibFile : public AudioPlayManagerListener, public VTProgressItem
{
public:
    /** Hears of an item's changes; every callback has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void VTMediaLibFileChanged (VTMediaLibFile*) { }
        virtual void VTMediaLibFileFavedChanged (VTMediaLibFile*) { }
        virtual void VTMediaLibFilePlayerStateChanged (VTMediaLibFile*) { }
        virtual void VTMediaLibFileStateChanged (VTMediaLibFile*) { }
        virtual void VTMediaLibFileProgressChanged (VTMediaLibFile*) { }
        virtual void VTMediaLibFileRatingChanged (VTMediaLibFile*) { }
    };

    /** Who wrote the JSON that setData reads.

        The keys that only this machine knows ("localPath", "fullPath", "relativePath", "localHash",
        "localSize", "localModifiedTime", "localId", "local", "isParentLocal" and the preview's
        "localPreviewHash") are taken only from JSON that the application wrote itself (the database's
        stored form, objects it builds); in the service's JSON they read as absent. */
    enum class DataOrigin
    {
        Service,
        Application
    };

    /** The main-type texts that getData writes under "soundtype" and "filetype". */
    static const std::unordered_map<MediaMainType, juce::String> api_soundType;
    static const std::unordered_map<MediaMainType, juce::String> api_fileTypes;

    /** Every member at its default. */
    VTMediaLibFile();

    /** The defaults, then setData. */
    VTMediaLibFile (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin = DataOrigin::Service);

    /** Stands in for another item: copies tempo, hash, size, tags (the same objects), id (the other's lookup
        id), type text, rating, favourite, title, file name, owner, shared, parent pointer, local file, folder
        flag, relative path, factory and plugins. The copy is not local and has main type 0. */
    explicit VTMediaLibFile (VTMediaLibFile* other);

    /** Releases the item's own members only: parent, content and components are not touched. */
    ~VTMediaLibFile() override;

    //==============================================================================
    /** Preview started: Playing, told to the listeners at once. */
    void played (AudioPlayManager*) override;
    /** Preview stopped: leaves the manager's listeners, then Stopped, told at once. */
    void stopped (AudioPlayManager* manager) override;
    /** Preview paused: Paused, told at once. */
    void paused (AudioPlayManager*) override;
    /** True: the preview engine drops the item when another preview starts. */
    bool autoRemoveListener() override { return true; }

    /** Stores the transfer progress (0..1, -1 none) and tells VTMediaLibFileProgressChanged as `how` says. */
    void setProgress (float value, juce::NotificationType how) override;
    float getProgress() const override { return m_progress; }

    //==============================================================================
    /** Stores the preview state and tells VTMediaLibFilePlayerStateChanged as `how` says. */
    void setPlayerState (SoundsPlayerState state, juce::NotificationType how);

    /** Stores the file state and posts VTMediaLibFileStateChanged; with recursive, a folder's direct content
        children do the same (their own children are not visited). */
    void setFileState (MediaFileState state, bool recursive);

    /** File state Local for a local item, else Remote, posted; with recursive, the whole content subtree. */
    void clearFileState (bool recursive);

    /** Stores the rating and tells VTMediaLibFileRatingChanged at once. */
    void updateRating (int rating);

    /** Adds a listener under the list's lock unless it is null or already there. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    VTMediaLibFile* getParent() const noexcept { return m_parent; }

    /** The item's picture, made as an empty picture thumbnail on first use. */
    std::shared_ptr<VTThumbnail> getThumbnail();

    /** The id under which the managers keep the item: its id, or -100 - id for a local item. */
    juce::int64 getLookupId() const noexcept
    {
        const juce::int64 id = m_id;
        return m_local ? -100 - id : id;
    }

    //==============================================================================
    /** The fields that setData fills, as one value: what a refresh builds before it touches the item, and the
        copy that code on other threads takes of it (snapshot). */
    struct Data
    {
        VTMediaLibFile* parent = nullptr;
        juce::String title, fileName, hash, localHash, type, key, extension, plugins;
        juce::String previewHash, localPreviewHash, previewUrl;
        VTTime created, modified, localModifiedTime;
        juce::File localFile;
        RelativePath relativePath;
        int version = 1;
        juce::int64 parentId = 0, owner = 0, size = 0, localSize = 0, packId = 0, rootPackId = 0, collectionId = 0;
        juce::int64 totalSize = 0, componentsSize = 0;
        juce::Array<juce::int64> collectionIds;
        int tempo = 0;
        float rating = 0.0f, popularity = 0.0f, relativePopularity = 0.0f;
        bool isFolder = false, favourite = false, shared = false, viewable = true, free = false, synced = false;
        bool parentIsLocal = false;
        MediaMainType mainType = MediaMainType::None;
        SoundSourceType soundSourceType = SoundSourceType::None;
    };

    /** The item's Data, copied under the data lock, with a refresh that is still on its way to the message
        thread already in it. For code off the message thread that reads several fields together. */
    Data snapshot() const;

    /** Fills the item from a JSON object (a value that is not one reads like an empty object). Absent keys
        reset their fields, except those that keep their value ("localHash", "soundSourceType", "localSize",
        "localModifiedTime", "pack_id", "root_pack_id", "collection_id", "synced", "is_viewable", the preview's
        "localPreviewHash", and "collections_id", which only grows). File names with a separator and relative
        paths that could leave the user's folder are not taken. `adjust`, when given, edits the new values before
        they are written: what this computer adds to an answer (the place of its file) is written with it, in one
        change, so that no reader meets the item without it meanwhile. */
    void setData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin = DataOrigin::Service,
                  const std::function<void (Data&)>& adjust = {});

    /** setData for an item that others may be reading (a listed item a list load meets again). On the message
        thread, or without one, it is setData. On another thread the new values are made there and nothing is
        written when they are the item's; otherwise id, local and factory flags, tags and picture address
        change at once (as setData changes them), snapshot and the copies below give the new values at once,
        and the other fields change on the message thread by a posted call, dropped if the item is gone by
        then (items go on the message thread). Fields changed by others in between keep their values unless
        the refresh changes them too. True when a value changed. */
    bool refreshData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin);

    /** Changes fields that views do not show (digests, local sizes and times, the local file) from any thread:
        `change` edits a copy of the item's Data (as snapshot gives it), and the fields it changed are written at
        once under the data lock, so a copy never meets half of the change; a refresh still on its way no longer
        changes them. `change` only edits the Data it is given (it runs with no lock held). True when a value
        changed. */
    bool updateFields (const std::function<void (Data&)>& change);

    /** The same for fields that views show (title, file name, main type): on the message thread, or without
        one, it is updateFields; from another thread the changed fields are written as refreshData writes them
        (on the message thread by a posted call, copies seeing them at once). True when a value changed. */
    bool refreshFields (const std::function<void (Data&)>& change);

    /** The item as a new JSON object with every key of its stored form. */
    juce::var getData();

    /** The stored form as one-line JSON text, written directly: the same text as
        juce::JSON::toString (getData(), true), without the object tree. */
    std::string getDataText();

    /** The same text with the fields of `data`, a snapshot() of this item the caller has just taken (the
        members outside Data are read as getDataText reads them). */
    std::string getDataText (const Data& data);

    /** Replaces the tags from an array of {"style_id"} objects: every lookup id given once, in the order given, as
        the registered tag lookup holds it, or held by VTMediaLibTag::keyOnly when it holds none (the tag list may
        not have it yet: the item keeps it, shows it once the list has it, and writes it back with its record).
        False, and nothing changed, when the ids are those of the current tags. */
    bool setTagsData (const juce::var& tags);

    /** The tags as an array of {"name", "style_id"} objects, one for each lookup id held, the name as the tag list
        holds it now; void without tags. */
    juce::var getTagsData() const;

    /** Adds a tag unless it is null or the item carries its lookup id already; a tag takes the place of the
        VTMediaLibTag::keyOnly object held for its id (a sound source without a sound-source type first takes one
        from the tag's value). True when the item holds the tag now and did not before. */
    bool addTag (std::shared_ptr<VTMediaLibTag> tag);

    /** Removes the tag's lookup id, whichever object the item holds for it. */
    void removeTag (const std::shared_ptr<VTMediaLibTag>& tag);

    /** Whether the item carries the lookup id. */
    bool carriesTag (int lookupId) const;

    /** A tag an item holds as the tag list holds it now: the registered lookup's object for its lookup id; when
        the lookup has none, `held` itself, or null when that only stands for its id (VTMediaLibTag::keyOnly). An
        item keeps the objects it was given; what a load changes in a tag (its name) is read through this. */
    static std::shared_ptr<VTMediaLibTag> currentTag (const std::shared_ptr<VTMediaLibTag>& held);

    /** The held tags through currentTag, in their order, those it gives none for left out. */
    static juce::Array<std::shared_ptr<VTMediaLibTag>> currentTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& held);

    /** The item's tags to show, compare or match by what they hold: currentTags of m_tags. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getCurrentTags() const { return currentTags (m_tags); }

    /** A number that changes whenever any item's tags may have changed (through the members above or
        setData) and whenever an item is made or destroyed: what lists index by tag stays valid while it
        holds. Code that changes m_tags directly calls noteTagsChanged() after. */
    static juce::uint64 tagsRevision() noexcept { return s_tagsRevision.load (std::memory_order_acquire); }

    /** Moves tagsRevision on without saying which item changed: whatever was indexed by tag is made afresh. */
    static void noteTagsChanged() noexcept;

    /** The items whose tags changed, or that were made or destroyed, after `revision`, up to `now` (the
        revision when asked; an item may be listed more than once, and a destroyed item's address may already
        belong to another). False when that is not known: a change noted without its item, or more changes
        than are remembered (a few thousand). The addresses are only to be compared, never followed. */
    static bool itemsChangedSince (juce::uint64 revision, std::vector<const VTMediaLibFile*>& items, juce::uint64& now);

    //==============================================================================
    /** The item's file on disk: the local file when one is set, else the signed-in user's folder joined with
        the relative path. Never a place outside the user's folder unless it is a local file that the
        application recorded itself; an empty file when there is none: nobody signed in, or the item has no usable
        file name (the service gave none, or one that is refused) and so no place of its own. */
    juce::File getItemAsFile() const;

    /** The same with the signed-in user's folder given, for callers that resolve many items at once. */
    juce::File getItemAsFile (const juce::File& userFolder) const;

    /** Where the item's file lies as recorded: the local file (empty when none) and the relative path. */
    using Place = std::pair<juce::File, RelativePath>;

    /** The item's place, read where the item lives; fileAt turns it into getItemAsFile's file on any thread. */
    Place getPlace() const { return placeFields(); }

    /** The file of a place in the given user's folder, as getItemAsFile (userFolder) gives it. */
    static juce::File fileAt (const Place& place, const juce::File& userFolder);

    /** The user's folder joined with the relative path, the local file ignored; empty when there is none. */
    juce::File getDefaultPath() const;

    /** The local file alone: the path this machine recorded for the item itself (a file imported where the user
        keeps it, a copy found on disk), never one the service named; empty when the item has none. */
    juce::File getRecordedFile() const;

    /** The extension with its dot of the local file, else of the relative path's file name (not lower-cased). */
    juce::String getFileExtension() const;

    /** The item's file with the extension ".ogg". */
    juce::File getPreviewFile() const;

    /** True with a preview URL; else when the preview file exists as a file. */
    bool isPlayable() const;

    /** True when the name is a plain file name: not empty, no "/" or "\", not "." or "..". */
    static bool isPlainFileName (const juce::String& name);

    /** True when the text is a relative path that stays below its folder: not absolute, no ".." element. */
    static bool isContainedRelativePath (const juce::String& path);

    //==============================================================================
    // The content tree: a folder's local children (its content) and the model of everything shown inside
    // it; a sound source's or preset's components. The tree owns nothing and never re-parents.

    /** Adds a child to a folder: a local child joins the content once; every child goes to the content
        model when there is one, which holds each item once. */
    void addContentFile (VTMediaLibFile* child, bool notify);

    /** Removes the child from the content (if there) and from the content model. With stillBelow (the child
        moves to a place inside this folder's tree), a content model that holds a search of the tree keeps it:
        the search matches at any depth. */
    void removeChild (VTMediaLibFile* child, bool notify, bool stillBelow = false);

    /** Removes the child from the content (if there) and marks the content model for a reload of its pages. */
    void removeOfflineChild (VTMediaLibFile* child);

    /** The folder's list model, made empty on first request. */
    std::shared_ptr<MediaLibListModel> getContentModel();

    /** Replaces the components, then recounts those on disk. */
    void setComponents (const juce::Array<VTMediaLibFile*>& components);

    /** Appends all components depth first, each after its own components. */
    void flattenComponents (juce::Array<VTMediaLibFile*>& out);

    /** Appends the item (when includeSelf) and, for a folder, its whole content subtree in pre-order. */
    void flattenOfflineContent (juce::Array<VTMediaLibFile*>& out, bool includeSelf);

    /** Appends the synced items below a folder (not descending into a synced item). */
    void getSyncedSubFiles (juce::Array<VTMediaLibFile*>& out);

    /** True when the folder holds a synced item at any depth. */
    bool isParentOfSynced();

    //==============================================================================
    /** Total size and count of the components whose file exists; cached until recount or new components. */
    std::pair<juce::int64, int> sizeAndNumOfLocalComponents (bool recount);

    /** Adds the sizes of the content (folders recursively) and of the components (recursively) to total;
        with localOnly, only items that are local. */
    void getContentFilesSize (juce::int64& total, bool localOnly);

    /** The size as text with its unit, for example "3 MB". */
    static juce::String formatFileSize (juce::uint64 bytes, int decimals = 0);

    //==============================================================================
    /** The collection id; a positive id also joins the collection ids once. */
    void setCollectionId (juce::int64 id);

    /** Removes every occurrence of the id from the collection ids; the collection id becomes the first
        remaining one, or 0. */
    void removeCollection (juce::int64 id);

    /** Replaces the collection ids (written under the data lock, only when they differ). */
    void setCollectionIds (const juce::Array<juce::int64>& ids);

    /** Whether the item is in the collection; reads under the data lock, so it is safe on any thread. */
    bool isInCollection (juce::int64 id) const;

    //==============================================================================
    /** Fills the item from a row of the "Sounds" table; every other member keeps its value. */
    void setSoundSource (const SoundFile& row, VTMediaLibFile* parent);

    /** The item as a row of the "Sounds" table. */
    SoundFile getSoundSource() const;

    //==============================================================================
    /** "Loops", "One Shots", "Instruments"; empty for any other main type. */
    static juce::String getMainTypeName (MediaMainType type);

    /** One tag value for display: the first instrument type, else mood, else genre, else other kind (main
        types skipped), with every word capitalised; empty when none. Each tag is read as currentTag gives it. */
    static juce::String formatTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags);

    //==============================================================================
    // Sort orders for lists (juce::Array::sort convention: negative when the first goes first).

    /** Titles in natural order, ignoring case. */
    struct SorterByName
    {
        static int compareElements (VTMediaLibFile* first, VTMediaLibFile* second);
    };

    /** Larger total size first; then by title. */
    struct SorterBySize
    {
        static int compareElements (VTMediaLibFile* first, VTMediaLibFile* second);
    };

    /** Later modification first; then larger id first; then by title. */
    struct SorterByLastUpdated
    {
        static int compareElements (VTMediaLibFile* first, VTMediaLibFile* second);
    };

    /** Higher popularity first; then by title. */
    struct SorterByPopularity
    {
        static int compareElements (VTMediaLibFile* first, VTMediaLibFile* second);
    };

    //==============================================================================
    /** Written where the library moves or takes in the item (tasks' threads among them) and read by the views. */
    std::atomic<VTMediaLibFile*> m_parent { nullptr };
    /** A folder's local children; guarded by m_contentLock; not owned. */
    juce::Array<VTMediaLibFile*> m_content;
    /** The files a sound source or preset is made of; guarded by m_contentLock; not owned. */
    juce::Array<VTMediaLibFile*> m_components;
    /** A folder's list model, made on first request. */
    std::shared_ptr<MediaLibListModel> m_contentModel;
    /** The tags the item carries, each lookup id at most once: a tag is its lookup id here. The objects are those the
        item was given (or made by VTMediaLibTag::keyOnly); a load that changes a tag replaces the tag list's object
        and leaves these, so what a tag holds is read through currentTag. Changed through addTag, removeTag and
        setTagsData (see tagsRevision). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> m_tags;
    std::shared_ptr<VTThumbnail> m_thumbnail;
    /** The creator's profile, when known. */
    std::shared_ptr<VTUser> m_creator;

    juce::String m_title;
    juce::String m_fileName;
    juce::String m_hash;
    juce::String m_localHash;
    /** The "type" text as received. */
    juce::String m_type;
    juce::String m_key;
    /** Lower-case extension of the local file, else of the relative path, with its dot. */
    juce::String m_extension;
    /** The "plugins" value as one-line JSON text. */
    juce::String m_plugins;
    juce::String m_previewHash;
    juce::String m_localPreviewHash;
    juce::String m_previewUrl;
    VTTime m_created;
    VTTime m_modified;
    VTTime m_localModifiedTime;
    /** Where the item lies on disk, when known. */
    juce::File m_localFile;
    /** The item's path below the user's folder. */
    RelativePath m_relativePath;
    int m_version = 1;
    /** The service's id, or the local row id of a local item. An upload switches a live item from its local id to
        the service's on the upload's thread while others read it: m_id, m_local and m_factory are atomic. */
    std::atomic<juce::int64> m_id { 0 };
    /** The item's row in the "Sounds" table, for a sound source; -1 for none. */
    juce::int64 m_soundSourceRowId = -1;
    /** The file-system identifier (inode number) of the local copy; 0 for none. Atomic: a library scan reads and
        fills it while downloads and list loads record the item. */
    std::atomic<juce::int64> m_localId { 0 };
    /** The parent's lookup id as received. Atomic, as the parent is: a move writes it on a task's thread while
        views read it. */
    std::atomic<juce::int64> m_parentId { 0 };
    juce::int64 m_owner = 0;
    juce::int64 m_size = 0;
    juce::int64 m_localSize = 0;
    /** The length of the preview stream handed to the preview engine. */
    juce::int64 m_previewLength = -1;
    juce::int64 m_packId = 0;
    juce::int64 m_rootPackId = 0;
    juce::int64 m_collectionId = 0;
    juce::int64 m_totalSize = 0;
    juce::int64 m_componentsSize = 0;
    juce::Array<juce::int64> m_collectionIds;
    /** Cached size and count of the components on disk; -1 = not computed. Guarded by m_contentLock. */
    juce::int64 m_localComponentsSize = -1;
    int m_localComponentsCount = -1;
    int m_tempo = 0;
    float m_rating = 0.0f;
    float m_popularity = 0.0f;
    float m_relativePopularity = 0.0f;
    bool m_isFolder = false;
    std::atomic<bool> m_factory { false };
    bool m_favourite = false;
    bool m_shared = false;
    std::atomic<bool> m_local { false };
    bool m_viewable = true;
    bool m_free = false;
    bool m_synced = false;
    /** Atomic for the same reason as m_parentId. */
    std::atomic<bool> m_parentIsLocal { false };
    MediaMainType m_mainType = MediaMainType::None;
    SoundSourceType m_soundSourceType = SoundSourceType::None;
    std::atomic<SoundsPlayerState> m_playerState { SoundsPlayerState::Stopped };
    std::atomic<MediaFileState> m_fileState { MediaFileState::Remote };
    std::atomic<float> m_progress { -1.0f };
    /** The id of the download request that fetches the item; empty when none. */
    VTAtomicString m_cancelId;

    AsyncListenerList<Listener> m_listeners;
    /** Guards the content, the components and the cached component figures. */
    juce::CriticalSection m_contentLock;

private:
    /** A refresh made off the message thread: the values it was made from, and its own. */
    struct PendingData
    {
        Data base, next;
    };

    void writeData (JsonLineWriter& out);
    void writeData (JsonLineWriter& out, const Data& d);
    /** The new values from JSON; writes only the atomics, tags and picture address (see refreshData). */
    Data makeData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin);
    /** The fields as Data; the caller holds the data lock. */
    Data fieldsLocked() const;
    /** Writes the fields where `next` differs from `base`; the caller holds the data lock. */
    void assignLocked (const Data& base, const Data& next);
    /** Applies a posted refresh unless a later change has replaced it; message thread. */
    void applyPending (const std::shared_ptr<const PendingData>& pending);
    /** Makes `next` the pending refresh unless it holds the fields as they are (or as the pending refresh
        leaves them); the caller holds the data lock. Null when nothing is to change. */
    std::shared_ptr<const PendingData> makePendingLocked (Data next);
    /** Posts the application of a pending refresh to the message thread. */
    void postPending (std::shared_ptr<const PendingData> pending);
    /** The local file and relative path, copied like snapshot. */
    std::pair<juce::File, RelativePath> placeFields() const;
    void notifyListeners (void (Listener::*callback) (VTMediaLibFile*), juce::NotificationType how);
    void setSoundSourceFields (const SoundFile& row, VTMediaLibFile* parent);
    static juce::File resolveIn (const RelativePath& relativePath, const juce::File& userFolder);
    std::shared_ptr<MediaLibListModel> existingContentModel() const;

    /** Moves tagsRevision on and remembers that this item's tags changed. */
    void noteOwnTagsChanged() noexcept;

    static std::atomic<juce::uint64> s_tagsRevision;

    /** Guards the writing of the fields that setData fills, and m_pending. A leaf: nothing else is locked
        and nothing is called while it is held. */
    mutable juce::CriticalSection m_dataLock;
    /** The refresh on its way to the message thread, if any. */
    std::shared_ptr<const PendingData> m_pending;
    /** Lives as long as the item: a posted refresh finds the item gone when it has expired. */
    const std::shared_ptr<int> m_lifeToken = std::make_shared<int> (0);

    /** Guards the making and reading of m_contentModel. */
    mutable juce::SpinLock m_contentModelLock;

    /** Tests reach the data lock through it, to hold it while a writer runs and see the writer wait. */
    friend struct VTMediaLibFileLockProbe;

    // Views that show an item hold it weakly: an item deleted while shown (the user deleted the sound) is
    // never called again through them. Cleared when the item is destroyed; message thread.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VTMediaLibFile)
    JUCE_DECLARE_NON_COPYABLE (VTMediaLibFile)
};
