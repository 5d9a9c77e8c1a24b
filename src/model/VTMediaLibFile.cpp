/*
 * Holds the state of one media library item and converts it to and from JSON records and sound
 * source rows. makeData turns JSON into a Data value; setData writes that to the members, while
 * refreshData, off the message thread, parks it in m_pending and posts it there. snapshot and
 * placeFields lay the parked values over the members, so readers see them at once. m_dataLock
 * guards these fields and m_contentLock the children and components. Tag changes, and the making
 * and deletion of items, go into a journal shared by all items, from which itemsChangedSince tells
 * what has changed.
 */
#include "model/VTMediaLibFile.h"

#include "model/PlacePath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "core/FoldersManager.h"
#include "core/JsonLineWriter.h"
#include "core/VTJson.h"
#include "core/VTStringUtils.h"
#include "model/TagLookup.h"
#include "model/VTUser.h"

namespace
{
/** The name written with a held tag: the tag list's, else the one it was given with. */
juce::String nameOf (const std::shared_ptr<VTMediaLibTag>& held)
{
    // Asked by id first, so a tag renamed since it was attached is written with its present name.
    // held must not be null.
    if (auto current = TagLookup::find (held->getLookupId()))
        return current->value;

    return held->value;
}
} // namespace

// Works as a pair with api_fileTypes: a type has a text in at most one of the two. Loops is
// written as soundtype "loop" with an empty filetype, Instruments the other way round. makeData
// therefore reads soundtype first and turns to filetype when that is empty.
const std::unordered_map<MediaMainType, juce::String> VTMediaLibFile::api_soundType {
    { MediaMainType::None, {} },        { MediaMainType::Loops, "loop" },   { MediaMainType::OneShots, "one_shot" },
    { MediaMainType::Instruments, {} }, { MediaMainType::SoundSource, {} },
};

const std::unordered_map<MediaMainType, juce::String> VTMediaLibFile::api_fileTypes {
    { MediaMainType::None, {} },
    { MediaMainType::Loops, {} },
    { MediaMainType::OneShots, {} },
    { MediaMainType::Instruments, "instruments" },
    { MediaMainType::SoundSource, "sound_source" },
};

namespace
{
/** The keys that only this machine knows; never taken from the service's JSON. */
const juce::Identifier localOnlyKeys[] = { "localPath",         "fullPath", "relativePath", "localHash",    "localSize",
                                           "localModifiedTime", "localId",  "local",        "isParentLocal" };

/** Reads a JSON object's keys; the local-only ones count as absent in the service's JSON. */
class JsonReader
{
public:
    // When data is not an object the pointer is null and each key counts as absent. Only the bare
    // pointer is kept, so the var has to outlive the reader.
    JsonReader (const juce::var& data, bool fromService) : object (data.getDynamicObject()), service (fromService) { }

    bool has (const juce::Identifier& key) const
    {
        if (object == nullptr || !object->hasProperty (key))
            return false;

        if (service)
            for (const auto& localKey : localOnlyKeys)
                if (key == localKey)
                    return false;

        return true;
    }

    juce::var get (const juce::Identifier& key) const { return has (key) ? object->getProperty (key) : juce::var(); }

    // The fallback serves absent keys only. A key that is present with a void value gives that
    // value, which then converts to 0, false or an empty text.
    juce::var get (const juce::Identifier& key, const juce::var& whenAbsent) const
    {
        return has (key) ? object->getProperty (key) : whenAbsent;
    }

    // Keys named by literals: each literal's identifier is made once per thread (making one looks its text up
    // in the framework's string pool, under the pool's lock), as items are made by the thousand.
    template <size_t N> bool has (const char (&name)[N]) const { return has (keyOf (name)); }
    template <size_t N> juce::var get (const char (&name)[N]) const { return get (keyOf (name)); }

    template <size_t N> juce::var get (const char (&name)[N], const juce::var& whenAbsent) const
    {
        return get (keyOf (name), whenAbsent);
    }

    static const juce::Identifier& keyOf (const char* literal)
    {
        // Keyed by the literal's address, not by its text, so the pointer passed must stay valid
        // and unchanged for as long as the thread runs; the same text at two addresses merely
        // makes two entries. References into an unordered_map survive its growth, so a returned
        // identifier stays usable while other keys are added.
        thread_local std::unordered_map<const char*, juce::Identifier> made;
        auto found = made.find (literal);

        if (found == made.end())
            found = made.emplace (literal, juce::Identifier (literal)).first;

        return found->second;
    }

private:
    juce::DynamicObject* object;
    bool service;
};

juce::String textOf (const juce::var& value)
{
    return value.toString();
}

// Goes by the start of the text, so "loop" and "loops" both give Loops. The comparison is
// case-sensitive, and an empty or unknown text gives None.
MediaMainType mainTypeFromText (const juce::String& text)
{
    if (text.startsWith ("sound_source"))
        return MediaMainType::SoundSource;
    if (text.startsWith ("ins"))
        return MediaMainType::Instruments;
    if (text.startsWith ("one"))
        return MediaMainType::OneShots;
    if (text.startsWith ("loo"))
        return MediaMainType::Loops;
    return MediaMainType::None;
}

// Looked up with find because a const map has no operator[]; a type without a row, such as one
// cast from an unexpected number, gives an empty text.
juce::String tableText (const std::unordered_map<MediaMainType, juce::String>& table, MediaMainType type)
{
    const auto row = table.find (type);
    return row != table.end() ? row->second : juce::String();
}

RelativePath folderPath (FoldersManager::FolderType type)
{
    const auto row = FoldersManager::RELATIVE_PATH.find (type);
    return row != FoldersManager::RELATIVE_PATH.end() ? row->second : RelativePath();
}
} // namespace

//==============================================================================
std::atomic<juce::uint64> VTMediaLibFile::s_tagsRevision { 0 };

namespace
{
/** The latest tag changes, each with its revision: the item, or none for a change noted without its item. */
struct TagChangeJournal
{
    // Revision r is kept in slot r % 4096, so revision 4097 overwrites revision 1 in slot 1.
    static constexpr juce::uint64 size = 4096;

    struct Entry
    {
        // 0 marks a slot that was never written, since the first recorded change gets revision 1.
        juce::uint64 revision = 0;
        // Good only as an address to compare: the destructor journals its item too, so the object
        // may be gone by the time the entry is read.
        const VTMediaLibFile* item = nullptr;
        // False means that the change cannot be tied to one item, so a range containing this entry
        // cannot be answered item by item.
        bool known = false;
    };

    std::mutex lock;
    std::array<Entry, size> entries;

    static TagChangeJournal& get()
    {
        // Made on first use, which the language makes thread-safe, so items built during static
        // initialisation can already be journalled.
        static TagChangeJournal journal;
        return journal;
    }
};

void journalTagChange (std::atomic<juce::uint64>& revision, const VTMediaLibFile* item, bool known)
{
    auto& journal = TagChangeJournal::get();
    const std::lock_guard<std::mutex> guard (journal.lock);
    // The load and the store below are two steps, but both happen under the journal's lock, so two
    // threads cannot take the same number.
    const auto now = revision.load (std::memory_order_relaxed) + 1;
    journal.entries[now % TagChangeJournal::size] = { now, item, known };
    // Published after the entry is in place; the other order would announce a revision whose slot
    // still holds an older change.
    revision.store (now, std::memory_order_release);
}
} // namespace

// For a change that concerns an unknown set of items, such as one to the tags themselves. As long
// as it lies in the asked range, itemsChangedSince answers false.
void VTMediaLibFile::noteTagsChanged() noexcept
{
    journalTagChange (s_tagsRevision, nullptr, false);
}

void VTMediaLibFile::noteOwnTagsChanged() noexcept
{
    journalTagChange (s_tagsRevision, this, true);
}

// Appends the item of each change after revision, oldest first, and sets now to the revision
// reached. With revision 10 and a counter of 13, the entries 11, 12 and 13 are read. An item that
// changed twice appears twice. On false, items may already hold part of the answer and is not to
// be used, but now is set in either case.
bool VTMediaLibFile::itemsChangedSince (juce::uint64 revision, std::vector<const VTMediaLibFile*>& items, juce::uint64& now)
{
    auto& journal = TagChangeJournal::get();
    const std::lock_guard<std::mutex> guard (journal.lock);
    now = s_tagsRevision.load (std::memory_order_relaxed);

    // The first test also keeps the unsigned subtraction from wrapping when revision is ahead of
    // the counter.
    if (revision > now || now - revision >= TagChangeJournal::size)
        return false;

    for (auto r = revision + 1; r <= now; ++r)
    {
        const auto& entry = journal.entries[r % TagChangeJournal::size];

        // A slot with another number no longer holds, or never held, the change looked for, so the
        // chain has a gap.
        if (entry.revision != r || !entry.known)
            return false;

        items.push_back (entry.item);
    }

    return true;
}

VTMediaLibFile::VTMediaLibFile()
{
    // Journalled even though there are no tags yet, so that readers of the journal learn of this
    // address, which a deleted item may have had before.
    noteOwnTagsChanged();
}

VTMediaLibFile::VTMediaLibFile (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin)
{
    // Needed besides setData, because setTagsData notes nothing when the data brings no tags.
    noteOwnTagsChanged();
    setData (data, parent, origin);
}

// Copies a chosen set of members and is no full duplicate: the main type, the extension, the
// preview data and the children, for example, are not taken over. A null other gives a default
// item.
VTMediaLibFile::VTMediaLibFile (VTMediaLibFile* other)
{
    if (other == nullptr)
    {
        noteOwnTagsChanged();
        return;
    }

    m_tempo = other->m_tempo;
    m_hash = other->m_hash;
    m_size = other->m_size;
    // The array is copied but the tag objects are shared, so a new value given to a tag shows on
    // both items.
    m_tags = other->m_tags;
    // Takes the other's lookup id, the number that records use to name it as a parent, and not its
    // m_id.
    m_id = other->getLookupId();
    m_type = other->m_type;
    m_rating = other->m_rating;
    m_favourite = other->m_favourite;
    m_title = other->m_title;
    m_fileName = other->m_fileName;
    m_owner = other->m_owner;
    m_shared = other->m_shared;
    m_parent = other->m_parent.load();
    m_localFile = other->m_localFile;
    m_isFolder = other->m_isFolder;
    m_relativePath = other->m_relativePath;
    m_factory = other->m_factory.load();
    m_plugins = other->m_plugins;
    noteOwnTagsChanged(); // after the tags are copied: an index that catches up with this change reads them
}

VTMediaLibFile::~VTMediaLibFile()
{
    // Noted while the address still belongs to this item, so the entry comes before that of an
    // item later made in the same place.
    noteOwnTagsChanged();
}

//==============================================================================
void VTMediaLibFile::notifyListeners (void (Listener::*callback) (VTMediaLibFile*), juce::NotificationType how)
{
    VTMediaLibFile* self = this;

    // Any other kind, sendNotificationSync included, reaches no listener: the callers then change
    // the state silently.
    if (how == juce::sendNotification)
        m_listeners.call (callback, self);
    else if (how == juce::sendNotificationAsync)
        m_listeners.callAsync (callback, self);
}

void VTMediaLibFile::played (AudioPlayManager*)
{
    setPlayerState (SoundsPlayerState::Playing, juce::sendNotification);
}

void VTMediaLibFile::stopped (AudioPlayManager* manager)
{
    // Done before the state is reported, so that listeners are called with the link to the manager
    // already undone.
    removeFromManager (manager, this);
    setPlayerState (SoundsPlayerState::Stopped, juce::sendNotification);
}

void VTMediaLibFile::paused (AudioPlayManager*)
{
    setPlayerState (SoundsPlayerState::Paused, juce::sendNotification);
}

// Listeners are handed the item and not the value, so with asynchronous delivery several quick
// updates may all show the newest progress.
void VTMediaLibFile::setProgress (float value, juce::NotificationType how)
{
    m_progress = value;
    notifyListeners (&Listener::VTMediaLibFileProgressChanged, how);
}

void VTMediaLibFile::setPlayerState (SoundsPlayerState state, juce::NotificationType how)
{
    m_playerState = state;
    notifyListeners (&Listener::VTMediaLibFilePlayerStateChanged, how);
}

// With recursive, only the direct children of a folder follow, as they are called with false.
// clearFileState passes true and goes down the whole tree.
void VTMediaLibFile::setFileState (MediaFileState state, bool recursive)
{
    m_fileState = state;
    notifyListeners (&Listener::VTMediaLibFileStateChanged, juce::sendNotificationAsync);

    if (!recursive || !m_isFolder)
        return;

    // Copied under the lock and walked without it, so that the children's notifications do not run
    // while m_contentLock is held. The child objects have to stay alive during the walk.
    juce::Array<VTMediaLibFile*> children;
    {
        const juce::ScopedLock sl (m_contentLock);
        children = m_content;
    }

    for (auto* child : children)
        child->setFileState (state, false);
}

// Falls back to what m_local says, Local or Remote, whatever state was set before.
void VTMediaLibFile::clearFileState (bool recursive)
{
    m_fileState = m_local ? MediaFileState::Local : MediaFileState::Remote;
    notifyListeners (&Listener::VTMediaLibFileStateChanged, juce::sendNotificationAsync);

    if (!recursive || !m_isFolder)
        return;

    juce::Array<VTMediaLibFile*> children;
    {
        const juce::ScopedLock sl (m_contentLock);
        children = m_content;
    }

    for (auto* child : children)
        child->clearFileState (true);
}

// Listeners are called on the calling thread before this returns. Only the member is written; a
// waiting refresh that does not change the rating leaves it alone.
void VTMediaLibFile::updateRating (int rating)
{
    m_rating = (float)rating;
    notifyListeners (&Listener::VTMediaLibFileRatingChanged, juce::sendNotification);
}

void VTMediaLibFile::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void VTMediaLibFile::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

// Made on first use. makeData asks for it on each run, so an item filled from JSON has one
// already.
std::shared_ptr<VTThumbnail> VTMediaLibFile::getThumbnail()
{
    if (m_thumbnail == nullptr)
        m_thumbnail = std::make_shared<VTThumbnail> (ThumbnailType::Image);

    return m_thumbnail;
}

//==============================================================================
// Every field of Data with its member: what a refresh compares, writes and copies.
#define VT_MEDIA_LIB_FILE_FIELDS(X)                                                                                              \
    X (parent, m_parent)                                                                                                         \
    X (title, m_title)                                                                                                           \
    X (fileName, m_fileName)                                                                                                     \
    X (hash, m_hash)                                                                                                             \
    X (localHash, m_localHash)                                                                                                   \
    X (type, m_type)                                                                                                             \
    X (key, m_key)                                                                                                               \
    X (extension, m_extension)                                                                                                   \
    X (plugins, m_plugins)                                                                                                       \
    X (previewHash, m_previewHash)                                                                                               \
    X (localPreviewHash, m_localPreviewHash)                                                                                     \
    X (previewUrl, m_previewUrl)                                                                                                 \
    X (created, m_created)                                                                                                       \
    X (modified, m_modified)                                                                                                     \
    X (localModifiedTime, m_localModifiedTime)                                                                                   \
    X (localFile, m_localFile)                                                                                                   \
    X (relativePath, m_relativePath)                                                                                             \
    X (version, m_version)                                                                                                       \
    X (parentId, m_parentId)                                                                                                     \
    X (owner, m_owner)                                                                                                           \
    X (size, m_size)                                                                                                             \
    X (localSize, m_localSize)                                                                                                   \
    X (packId, m_packId)                                                                                                         \
    X (rootPackId, m_rootPackId)                                                                                                 \
    X (collectionId, m_collectionId)                                                                                             \
    X (totalSize, m_totalSize)                                                                                                   \
    X (componentsSize, m_componentsSize)                                                                                         \
    X (collectionIds, m_collectionIds)                                                                                           \
    X (tempo, m_tempo)                                                                                                           \
    X (rating, m_rating)                                                                                                         \
    X (popularity, m_popularity)                                                                                                 \
    X (relativePopularity, m_relativePopularity)                                                                                 \
    X (isFolder, m_isFolder)                                                                                                     \
    X (favourite, m_favourite)                                                                                                   \
    X (shared, m_shared)                                                                                                         \
    X (viewable, m_viewable)                                                                                                     \
    X (free, m_free)                                                                                                             \
    X (synced, m_synced)                                                                                                         \
    X (parentIsLocal, m_parentIsLocal)                                                                                           \
    X (mainType, m_mainType)                                                                                                     \
    X (soundSourceType, m_soundSourceType)

namespace
{
/** Exact equality: a path or text that changes only in case is a change. */
template <typename T> bool sameValue (const T& a, const T& b)
{
    return a == b;
}

bool sameValue (const RelativePath& a, const RelativePath& b)
{
    return a.toString() == b.toString();
}

bool sameValue (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName() == b.getFullPathName();
}

// Two NaNs count as equal. With plain equality a NaN rating would differ from itself, and each
// refresh would look like a change and be posted.
bool sameValue (float a, float b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

// Expands to one test for each row of VT_MEDIA_LIB_FILE_FIELDS. A field added to Data but not to
// that list is neither compared, copied nor written by the functions built on it.
bool sameData (const VTMediaLibFile::Data& a, const VTMediaLibFile::Data& b)
{
#define VT_SAME_FIELD(name, member)                                                                                              \
    if (!sameValue (a.name, b.name))                                                                                             \
        return false;
    VT_MEDIA_LIB_FILE_FIELDS (VT_SAME_FIELD)
#undef VT_SAME_FIELD
    return true;
}

/** `into` with the values of `next` where they differ from `base`. */
void overlay (VTMediaLibFile::Data& into, const VTMediaLibFile::Data& base, const VTMediaLibFile::Data& next)
{
// With a tempo of 120 in base, 124 in next and 90 in into, into gets 124. If next still had 120,
// into would stay at 90.
#define VT_OVERLAY_FIELD(name, member)                                                                                           \
    if (!sameValue (base.name, next.name))                                                                                       \
        into.name = next.name;
    VT_MEDIA_LIB_FILE_FIELDS (VT_OVERLAY_FIELD)
#undef VT_OVERLAY_FIELD
}
} // namespace

// The caller holds m_dataLock. Gives the members as they stand, without the values waiting in
// m_pending; snapshot adds those.
VTMediaLibFile::Data VTMediaLibFile::fieldsLocked() const
{
    Data data;
#define VT_READ_FIELD(name, member) data.name = member;
    VT_MEDIA_LIB_FILE_FIELDS (VT_READ_FIELD)
#undef VT_READ_FIELD
    return data;
}

// The caller holds m_dataLock. The test compares base with next and not the member with next, so a
// member that someone else has written since base was read is replaced only where next changes
// that same field.
void VTMediaLibFile::assignLocked (const Data& base, const Data& next)
{
#define VT_ASSIGN_FIELD(name, member)                                                                                            \
    if (!sameValue (base.name, next.name))                                                                                       \
        member = next.name;
    VT_MEDIA_LIB_FILE_FIELDS (VT_ASSIGN_FIELD)
#undef VT_ASSIGN_FIELD
}

// Shows the item as it will be once a waiting refresh has been applied, so a thread that has just
// called refreshData reads back its own values.
VTMediaLibFile::Data VTMediaLibFile::snapshot() const
{
    const juce::ScopedLock sl (m_dataLock);
    auto data = fieldsLocked();

    if (m_pending != nullptr)
        overlay (data, m_pending->base, m_pending->next);

    return data;
}

// The same view as snapshot for the two fields that name the item's place, which spares a copy of
// the whole record for each path lookup.
std::pair<juce::File, RelativePath> VTMediaLibFile::placeFields() const
{
    const juce::ScopedLock sl (m_dataLock);
    auto place = std::make_pair (m_localFile, m_relativePath);

    if (m_pending != nullptr)
    {
        const auto& [base, next] = *m_pending;

        if (!sameValue (base.localFile, next.localFile))
            place.first = next.localFile;

        if (!sameValue (base.relativePath, next.relativePath))
            place.second = next.relativePath;
    }

    return place;
}

// Returns the values for the Data fields without storing them. The tags, the ids, the local and
// factory flags, the thumbnail address and, for a local item, the file state are set on the item
// right here, even if the caller parks the rest for the message thread. Keys read with a default
// reset their field when absent; those tested with has keep the earlier value.
VTMediaLibFile::Data VTMediaLibFile::makeData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin)
{
    const JsonReader json (data, origin == DataOrigin::Service);
    auto d = snapshot(); // what absent keys keep

    d.version = (int)json.get ("version", 1);
    // Set from the argument whatever the JSON says; with a null parent only parentId names it.
    d.parent = parent;
    d.tempo = (int)json.get ("tempo", 0);
    d.hash = textOf (json.get ("hash"));

    // Counts as absent in the service's JSON, so a refresh from there keeps the hash recorded on
    // this machine.
    if (json.has ("localHash"))
        d.localHash = textOf (json.get ("localHash"));

    auto mainTypeText = textOf (json.get ("soundtype"));

    if (mainTypeText.isEmpty())
        mainTypeText = textOf (json.get ("filetype"));

    d.mainType = mainTypeFromText (mainTypeText);

    if (json.has ("soundSourceType"))
        d.soundSourceType = static_cast<SoundSourceType> ((int)json.get ("soundSourceType"));

    // An absent style reads as an empty list and takes the item's tags away.
    setTagsData (json.get ("style"));

    m_id = (juce::int64)json.get ("id", 0);
    // The file's identity on this machine is never the service's to name: its answer keeps the one recorded, or
    // the walk for a folder's new entries would take the file for a new one.
    if (origin != DataOrigin::Service)
        m_localId = (juce::int64)json.get ("localId", 0);
    d.parentId = (juce::int64)json.get ("parent", 0);
    d.parentIsLocal = (bool)json.get ("isParentLocal", false);
    d.type = textOf (json.get ("type"));
    d.key = textOf (json.get ("key"));
    d.rating = (float)(double)json.get ("rating", 0.0);
    d.popularity = (float)(double)json.get ("popularity", 0.0);
    d.relativePopularity = (float)(double)json.get ("relative_popularity", 0.0);
    d.favourite = (bool)json.get ("favourite", false);

    // A file name is one element below its folder: one that would reach elsewhere is not taken.
    const auto fileName = textOf (json.get ("filename"));
    d.fileName = isPlainFileName (fileName) ? fileName : juce::String();

    d.title = textOf (json.get ("title"));

    // An item without a title goes by its file name. Both are empty when the name was refused as
    // well.
    if (d.title.isEmpty())
        d.title = d.fileName;

    d.owner = (juce::int64)json.get ("owner", 0);
    d.shared = (bool)json.get ("shared", false);
    const bool factory = (bool)json.get ("factory", false);
    // A local-only key: with the service's JSON this is false whatever the text holds, and m_local
    // becomes false with it.
    const bool local = (bool)json.get ("local", false);
    m_factory = factory;
    m_local = local;
    d.size = (juce::int64)json.get ("size", 0);

    if (json.has ("localSize"))
        d.localSize = (juce::int64)json.get ("localSize");

    d.totalSize = (juce::int64)json.get ("total_size", 0);
    d.componentsSize = (juce::int64)json.get ("components_size", 0);
    d.created = VTTime (textOf (json.get ("created")));
    d.modified = VTTime (textOf (json.get ("modified")));
    // The kept time passes through its text form because VTTime is built from text here; getData
    // writes the form with milliseconds too.
    d.localModifiedTime = VTTime (textOf (json.get ("localModifiedTime", d.localModifiedTime.toStringWithMilliseconds())));
    // Kept as text on one line. An absent key gives "null", a form that writeData recognises.
    d.plugins = juce::JSON::toString (json.get ("plugins"), true);
    d.isFolder = textOf (json.get ("type")) == "folder";

    if (json.has ("pack_id"))
        d.packId = (juce::int64)json.get ("pack_id");

    if (json.has ("root_pack_id"))
        d.rootPackId = (juce::int64)json.get ("root_pack_id");

    d.free = (bool)json.get ("free", false);

    if (json.has ("collection_id"))
        d.collectionId = (juce::int64)json.get ("collection_id");

    if (json.has ("synced"))
        d.synced = (bool)json.get ("synced");

    if (json.has ("is_viewable"))
        d.viewable = (bool)json.get ("is_viewable");

    // Added to the ids that the snapshot already holds, so a record naming fewer collections
    // removes none. removeCollection and setCollectionIds are the ways to drop one.
    if (const auto* ids = json.get ("collections_id").getArray())
        for (const auto& id : *ids)
            d.collectionIds.addIfNotAlreadyThere ((juce::int64)id);

    const auto preview = json.get ("preview");

    if (preview.isObject())
    {
        d.previewUrl = preview.getProperty (JsonReader::keyOf ("url"), juce::String()).toString();
        d.previewHash = preview.getProperty (JsonReader::keyOf ("hash"), juce::String()).toString();

        // The reader's filter covers only the keys of the outer object, so the origin is tested
        // here for this nested local-only value.
        if (origin == DataOrigin::Application && preview.hasProperty (JsonReader::keyOf ("localPreviewHash")))
            d.localPreviewHash = preview.getProperty (JsonReader::keyOf ("localPreviewHash"), juce::String()).toString();
    }

    getThumbnail()->setThumbnailURL (textOf (json.get ("image")));

    // Moves the state to Local only; an item that is not local keeps the state it had.
    if (local)
        m_fileState = MediaFileState::Local;

    // Only an absolute path recorded by the application names the local file.
    auto localPath = textOf (json.get ("localPath"));

    if (localPath.isEmpty())
        localPath = textOf (json.get ("fullPath"));

    // juce::File expects an absolute path, so any other text gives an empty File. The service's
    // JSON yields neither key and ends here with an empty File too.
    d.localFile = localPath.startsWithChar ('/') ? juce::File (localPath) : juce::File();

    const auto relativePath = textOf (json.get ("relativePath"));
    // A refused path counts as missing and is derived from the file name below.
    d.relativePath = isContainedRelativePath (relativePath) ? RelativePath (relativePath) : RelativePath();

    // Without a usable file name the item has no place of its own: joining an empty name would name its folder
    // (the user's "User" or "Factory" folder, or the parent's folder), which is no file of the item.
    if (d.relativePath.isEmpty() && d.fileName.isNotEmpty())
    {
        RelativePath base;

        if (d.mainType == MediaMainType::SoundSource)
        {
            base = folderPath (FoldersManager::FolderType::FACTORY_SOURCES);
        }
        else if (d.mainType == MediaMainType::Instruments)
        {
            base = folderPath (factory ? FoldersManager::FolderType::FACTORY_PRESETS_INSTRUMENTS
                                       : FoldersManager::FolderType::USER_PRESETS_INSTRUMENTS);
        }
        else if (parent != nullptr)
        {
            // The item is placed beside its parent and not below it. A parent at "User/Kits/a.kit"
            // gives the base "User/Kits", so "kick.wav" becomes "User/Kits/kick.wav". One trailing
            // slash is dropped first, and a parent path without a slash is used whole.
            auto parentPath = parent->placeFields().second.toString();

            if (parentPath.endsWithChar ('/'))
                parentPath = parentPath.dropLastCharacters (1);

            base = parentPath.containsChar ('/') ? RelativePath (parentPath.upToLastOccurrenceOf ("/", false, false))
                                                 : RelativePath (parentPath);
        }
        else
        {
            base = folderPath (factory ? FoldersManager::FolderType::FACTORY : FoldersManager::FolderType::USER);
        }

        d.relativePath = base.getChildFile (d.fileName);
    }

    // The recorded file is preferred to the relative path, which may just have been derived. The
    // extension includes its dot and is lower-cased: "Kick.WAV" gives ".wav".
    const auto extensionSource = d.localFile != juce::File() ? d.localFile : d.relativePath.getFakeFile();
    d.extension = extensionSource.getFileExtension().toLowerCase();
    return d;
}

// Stores the record at once on the calling thread. adjust may alter the values before they are
// written; it runs without m_dataLock, and an empty function is skipped.
void VTMediaLibFile::setData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin,
                              const std::function<void (Data&)>& adjust)
{
    // makeData starts from snapshot, so a refresh still on its way is taken in (where this keeps a value) and
    // is not applied again after this.
    auto next = makeData (data, parent, origin);

    if (adjust)
        adjust (next);

    const juce::ScopedLock sl (m_dataLock);
    // Dropped under the same lock as the write, so the message already posted for it finds another
    // pointer in applyPending and does nothing.
    m_pending.reset();
    // With the present members as base, each field that differs from next is written.
    assignLocked (fieldsLocked(), next);
}

// Answers whether the Data fields, as readers see them, have changed; tags, ids and flags outside
// Data are not compared. On the message thread, or without a message manager, the record is stored
// at once. From another thread it is parked and posted.
bool VTMediaLibFile::refreshData (const juce::var& data, VTMediaLibFile* parent, DataOrigin origin)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        const auto before = snapshot();
        setData (data, parent, origin);
        return !sameData (before, snapshot());
    }

    // Made before the lock is taken, since it also asks the parent, the tag lookup and the
    // thumbnail.
    auto next = makeData (data, parent, origin);
    std::shared_ptr<const PendingData> pending;

    {
        const juce::ScopedLock sl (m_dataLock);
        pending = makePendingLocked (std::move (next));
    }

    // Readers already see these values, either in the members or in a refresh on its way, so no
    // further message is posted.
    if (pending == nullptr)
        return false;

    postPending (std::move (pending));
    return true;
}

// The caller holds m_dataLock. Compares next with the item as readers see it; if they differ,
// stores base and next as the new m_pending and returns it for posting, otherwise returns null and
// leaves m_pending alone.
std::shared_ptr<const VTMediaLibFile::PendingData> VTMediaLibFile::makePendingLocked (Data next)
{
    auto current = fieldsLocked();

    if (m_pending != nullptr)
        overlay (current, m_pending->base, m_pending->next);

    if (sameData (current, next))
        return {};

    // A refresh still waiting is taken in: its changes and this one's together, from the base it was made
    // from (a field that only the earlier refresh changes is written too, and one that others changed since
    // and neither refresh changes keeps their value).
    auto base = m_pending != nullptr ? m_pending->base : fieldsLocked();
    // A new object each time and never a changed one: applyPending tells by the pointer whether
    // its message is still the latest.
    m_pending = std::make_shared<const PendingData> (PendingData { std::move (base), std::move (next) });
    return m_pending;
}

void VTMediaLibFile::postPending (std::shared_ptr<const PendingData> pending)
{
    // The token expires with the item, so a message that arrives after its deletion leaves the
    // object alone. The item must not be deleted on another thread while the callback runs,
    // because the token does not keep it alive.
    juce::MessageManager::callAsync (
        [this, token = std::weak_ptr<int> (m_lifeToken), pending = std::move (pending)]
        {
            if (token.lock() != nullptr)
                applyPending (pending);
        });
}

void VTMediaLibFile::applyPending (const std::shared_ptr<const PendingData>& pending)
{
    const juce::ScopedLock sl (m_dataLock);

    // A later refresh or setData has taken this one in.
    if (m_pending != pending)
        return;

    // Only what the refresh changed: a field another change wrote in between keeps that change.
    m_pending.reset();
    // If a refresh was made while the rating was 3 and did not change it, base and next both hold
    // 3. A 5 set by updateRating in the meantime therefore stays.
    assignLocked (pending->base, pending->next);
}

// Makes a change on the calling thread and answers whether it altered a Data field. change works
// on a copy that includes the waiting values, so it sees what snapshot shows.
bool VTMediaLibFile::updateFields (const std::function<void (Data&)>& change)
{
    // The change is made on a copy, outside the lock (nothing is called while it is held).
    const auto before = snapshot();
    auto after = before;
    change (after);

    if (sameData (before, after))
        return false;

    std::shared_ptr<const PendingData> repost;

    {
        const juce::ScopedLock sl (m_dataLock);
        // Only the fields the change changed: others written since the copy keep their values.
        assignLocked (before, after);

        if (m_pending != nullptr)
        {
            // The refresh on its way carries the change too, so that it does not write an older value back.
            auto pending = *m_pending;
            // base is left as it was. If the refresh takes a title from A to B and the change sets
            // it back to A, next becomes A again and equals base, so the message no longer touches
            // the title.
            overlay (pending.next, before, after);
            m_pending = std::make_shared<const PendingData> (std::move (pending));
            repost = m_pending;
        }
    }

    // The message already queued carries the replaced object and will be ignored, so the new one
    // needs a message of its own.
    if (repost != nullptr)
        postPending (std::move (repost));

    return true;
}

// The posting counterpart of updateFields: off the message thread, the change is parked like a
// refresh, and the members are written when the message arrives.
bool VTMediaLibFile::refreshFields (const std::function<void (Data&)>& change)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return updateFields (change);

    const auto before = snapshot();
    auto after = before;
    change (after);

    if (sameData (before, after))
        return false;

    std::shared_ptr<const PendingData> pending;

    {
        const juce::ScopedLock sl (m_dataLock);
        // The item as copies see it now, with only this change made to it.
        auto next = fieldsLocked();

        if (m_pending != nullptr)
            overlay (next, m_pending->base, m_pending->next);

        // before was read outside the lock, so a field that another thread has written since is
        // replaced only if change altered it too.
        overlay (next, before, after);
        pending = makePendingLocked (std::move (next));
    }

    if (pending == nullptr)
        return false;

    postPending (std::move (pending));
    return true;
}

// Builds the record as a tree of values. The Data fields come from one snapshot, while the tags,
// ids, flags and components are read from the item itself. writeData makes the same record as
// text, so a member added, moved or renamed here has to be changed there as well.
juce::var VTMediaLibFile::getData()
{
    const auto d = snapshot();
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", d.version);
    object->setProperty ("tempo", d.tempo);
    object->setProperty ("hash", d.hash);
    object->setProperty ("localHash", d.localHash);
    object->setProperty ("soundtype", tableText (api_soundType, d.mainType));
    object->setProperty ("filetype", tableText (api_fileTypes, d.mainType));
    object->setProperty ("soundSourceType", (int)d.soundSourceType);
    object->setProperty ("style", getTagsData());
    object->setProperty ("id", m_id.load());
    object->setProperty ("localId", m_localId.load());
    // The parent object comes before the stored number, so a parent whose id has changed since
    // this item was read is written with its present one.
    object->setProperty ("parent", d.parent != nullptr ? d.parent->getLookupId() : d.parentId);
    object->setProperty ("key", d.key);
    object->setProperty ("rating", d.rating);
    object->setProperty ("popularity", d.popularity);
    object->setProperty ("relative_popularity", d.relativePopularity);
    object->setProperty ("favourite", d.favourite);
    object->setProperty ("title", d.title);
    object->setProperty ("filename", d.fileName);
    object->setProperty ("owner", d.owner);
    object->setProperty ("shared", d.shared);
    object->setProperty ("factory", m_factory.load());
    object->setProperty ("local", m_local.load());
    object->setProperty ("size", d.size);
    object->setProperty ("localSize", d.localSize);
    object->setProperty ("total_size", d.totalSize);
    object->setProperty ("components_size", d.componentsSize);
    object->setProperty ("created", d.created.toString());
    object->setProperty ("modified", d.modified.toString());
    object->setProperty ("localModifiedTime", d.localModifiedTime.toStringWithMilliseconds());
    // Held as text, so it is parsed to become a nested value and not a quoted string.
    object->setProperty ("plugins", VTJson::parse (d.plugins));
    object->setProperty ("type", d.isFolder ? "folder" : "");
    object->setProperty ("pack_id", d.packId);
    object->setProperty ("root_pack_id", d.rootPackId);
    object->setProperty ("free", d.free);
    object->setProperty ("collection_id", d.collectionId);
    // makeData reads this key when "localPath" is missing or empty, which is how the recorded file
    // comes back.
    object->setProperty ("fullPath", d.localFile != juce::File() ? d.localFile.getFullPathName() : juce::String());
    object->setProperty ("relativePath", d.relativePath.toString());
    object->setProperty ("is_viewable", d.viewable);
    object->setProperty ("isSoundSource", d.mainType == MediaMainType::SoundSource);
    object->setProperty ("synced", d.synced);

    // append turns a void value into an array, so without ids this stays void and is written as
    // null rather than as an empty array.
    juce::var collectionIds;

    for (auto id : d.collectionIds)
        collectionIds.append (id);

    object->setProperty ("collections_id", collectionIds);

    auto* preview = new juce::DynamicObject();
    preview->setProperty ("url", d.previewUrl);
    preview->setProperty ("hash", d.previewHash);
    preview->setProperty ("localPreviewHash", d.localPreviewHash);
    preview->setProperty ("name", juce::String());
    object->setProperty ("preview", juce::var (preview));

    object->setProperty ("image", getThumbnail()->getURL());

    juce::var components;
    {
        // Held while the components build their own records, each taking its own content lock
        // inside this one: the locks are taken from the owner downwards.
        const juce::ScopedLock sl (m_contentLock);

        for (auto* component : m_components)
            if (component != nullptr)
                components.append (component->getData());
    }

    object->setProperty ("components", components);
    return juce::var (object);
}

std::string VTMediaLibFile::getDataText()
{
    return getDataText (snapshot());
}

// Lets a caller that already has a snapshot reuse it. Only the Data fields come from it; tags,
// ids, flags and components are still read from the item.
std::string VTMediaLibFile::getDataText (const Data& data)
{
    JsonLineWriter out;
    out.reserve (1536);
    writeData (out, data);
    return out.take();
}

void VTMediaLibFile::writeData (JsonLineWriter& out)
{
    writeData (out, snapshot());
}

// Member for member what getData builds, in the same order, so that the text is the same.
void VTMediaLibFile::writeData (JsonLineWriter& out, const Data& d)
{
    out.beginObject();
    out.key ("version").integer (d.version);
    out.key ("tempo").integer (d.tempo);
    out.key ("hash").string (d.hash);
    out.key ("localHash").string (d.localHash);
    out.key ("soundtype").string (tableText (api_soundType, d.mainType));
    out.key ("filetype").string (tableText (api_fileTypes, d.mainType));
    out.key ("soundSourceType").integer ((int)d.soundSourceType);
    out.key ("style");

    // The array is opened at the first tag really written, so a list with nothing but null
    // pointers gives null, just as getTagsData gives a void value.
    bool anyTag = false;

    for (const auto& tag : m_tags)
    {
        if (tag == nullptr)
            continue;

        if (!anyTag)
            out.beginArray();

        anyTag = true;
        out.beginObject().key ("name").string (nameOf (tag)).key ("style_id").integer (tag->getLookupId()).endObject();
    }

    if (anyTag)
        out.endArray();
    else
        out.null();

    out.key ("id").integer (m_id);
    out.key ("localId").integer (m_localId);
    out.key ("parent").integer (d.parent != nullptr ? d.parent->getLookupId() : d.parentId);
    out.key ("key").string (d.key);
    out.key ("rating").number (d.rating);
    out.key ("popularity").number (d.popularity);
    out.key ("relative_popularity").number (d.relativePopularity);
    out.key ("favourite").boolean (d.favourite);
    out.key ("title").string (d.title);
    out.key ("filename").string (d.fileName);
    out.key ("owner").integer (d.owner);
    out.key ("shared").boolean (d.shared);
    out.key ("factory").boolean (m_factory);
    out.key ("local").boolean (m_local);
    out.key ("size").integer (d.size);
    out.key ("localSize").integer (d.localSize);
    out.key ("total_size").integer (d.totalSize);
    out.key ("components_size").integer (d.componentsSize);
    out.key ("created").string (d.created.toString());
    out.key ("modified").string (d.modified.toString());
    out.key ("localModifiedTime").string (d.localModifiedTime.toStringWithMilliseconds());
    out.key ("plugins");

    // Most items have none: the text "null" (or nothing) reads as no object, without asking the parser.
    if (d.plugins.isEmpty() || d.plugins == "null")
        out.null();
    else
        out.value (VTJson::parse (d.plugins));

    out.key ("type").string (d.isFolder ? "folder" : "");
    out.key ("pack_id").integer (d.packId);
    out.key ("root_pack_id").integer (d.rootPackId);
    out.key ("free").boolean (d.free);
    out.key ("collection_id").integer (d.collectionId);
    out.key ("fullPath").string (d.localFile != juce::File() ? d.localFile.getFullPathName() : juce::String());
    out.key ("relativePath").string (d.relativePath.toString());
    out.key ("is_viewable").boolean (d.viewable);
    out.key ("isSoundSource").boolean (d.mainType == MediaMainType::SoundSource);
    out.key ("synced").boolean (d.synced);
    out.key ("collections_id");

    if (d.collectionIds.isEmpty())
    {
        out.null();
    }
    else
    {
        out.beginArray();

        for (auto id : d.collectionIds)
            out.integer (id);

        out.endArray();
    }

    out.key ("preview").beginObject();
    out.key ("url").string (d.previewUrl);
    out.key ("hash").string (d.previewHash);
    out.key ("localPreviewHash").string (d.localPreviewHash);
    out.key ("name").string ({});
    out.endObject();

    out.key ("image").string (getThumbnail()->getURL());
    out.key ("components");

    {
        const juce::ScopedLock sl (m_contentLock);
        bool anyComponent = false;

        for (auto* component : m_components)
        {
            if (component == nullptr)
                continue;

            if (!anyComponent)
                out.beginArray();

            anyComponent = true;
            // The component takes a snapshot of its own; the data passed in belongs to this item
            // only.
            component->writeData (out);
        }

        if (anyComponent)
            out.endArray();
        else
            out.null();
    }

    out.endObject();
}

// Makes the tags match the array and answers whether the set changed. Elements whose id reads as 0
// and repeated ids are skipped, and anything but an array counts as an empty list.
bool VTMediaLibFile::setTagsData (const juce::var& tags)
{
    // The lookup ids given, each once, with the name the record gave (written back while no list holds the id).
    std::vector<std::pair<int, juce::String>> given;

    if (const auto* elements = tags.getArray())
    {
        given.reserve ((size_t)elements->size());

        for (const auto& element : *elements)
        {
            const auto key = VTMediaLibTag::lookupIdOf (element.getProperty ("style_id", juce::var()));

            if (key == 0 || std::any_of (given.begin(), given.end(), [key] (const auto& g) { return g.first == key; }))
                continue;

            given.emplace_back (key, element.getProperty ("name", juce::var()).toString());
        }
    }

    // given holds no id twice, so equal counts and each id carried mean the same set in whatever
    // order: 7, 4 given against 4, 7 held changes nothing. A name that differs is not taken over
    // in that case.
    if (given.size() == (size_t)m_tags.size()
        && std::all_of (given.begin(), given.end(), [this] (const auto& g) { return carriesTag (g.first); }))
        return false;

    m_tags.clear();
    // Needed apart from the notes made by addTag, which is not called at all when the new list is
    // empty.
    noteOwnTagsChanged();

    for (const auto& [key, name] : given)
    {
        // An id that the lookup does not know is held by a key-only object. It keeps the id and
        // the name for writing back, and addTag replaces it once the tag itself is given.
        auto tag = TagLookup::find (key);
        addTag (tag != nullptr ? std::move (tag) : VTMediaLibTag::keyOnly (key, name));
    }

    return true;
}

// Prefers the lookup's object for the id to the held one. If there is none, a real tag is still
// returned, while a key-only object gives an empty pointer.
std::shared_ptr<VTMediaLibTag> VTMediaLibFile::currentTag (const std::shared_ptr<VTMediaLibTag>& held)
{
    if (held == nullptr)
        return {};

    if (auto current = TagLookup::find (held->getLookupId()))
        return current;

    return held->isKeyOnly() ? std::shared_ptr<VTMediaLibTag>() : held;
}

// Tags that currentTag does not resolve are left out, so the result may be shorter than held and
// positions in the two need not match.
juce::Array<std::shared_ptr<VTMediaLibTag>> VTMediaLibFile::currentTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& held)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    tags.ensureStorageAllocated (held.size());

    for (const auto& tag : held)
        if (auto current = currentTag (tag))
            tags.add (std::move (current));

    return tags;
}

// Key-only tags are written too, so an id that no list knows survives being saved and read again.
juce::var VTMediaLibFile::getTagsData() const
{
    juce::var tags;

    for (const auto& tag : m_tags)
    {
        if (tag == nullptr)
            continue;

        auto* object = new juce::DynamicObject();
        object->setProperty ("name", nameOf (tag));
        object->setProperty ("style_id", tag->getLookupId());
        tags.append (juce::var (object));
    }

    return tags;
}

// Goes by the lookup id and not by the object, so a key-only entry counts as carrying the tag.
bool VTMediaLibFile::carriesTag (int lookupId) const
{
    for (const auto& tag : m_tags)
        if (tag != nullptr && tag->getLookupId() == lookupId)
            return true;

    return false;
}

// Keeps at most one entry for a lookup id. Answers true when the list changed, which includes a
// real tag taking over from a key-only one.
bool VTMediaLibFile::addTag (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag == nullptr)
        return false;

    // A sound source without a type takes it from the tag's name when the table has that name.
    // Otherwise the type stays None and a later tag may still settle it. Key-only objects have no
    // say in this.
    if (m_mainType == MediaMainType::SoundSource && m_soundSourceType == SoundSourceType::None && !tag->isKeyOnly())
    {
        const auto row = SOUND_SOURCE_TYPE_FORM_STRING.find (tag->value);
        m_soundSourceType = row != SOUND_SOURCE_TYPE_FORM_STRING.end() ? row->second : SoundSourceType::None;
    }

    const auto key = tag->getLookupId();

    for (auto& held : m_tags)
    {
        if (held == nullptr || held->getLookupId() != key)
            continue;

        // The key is carried already; the tag itself takes the place of an object that only stood for it.
        if (!held->isKeyOnly() || tag->isKeyOnly())
            return false;

        held = std::move (tag);
        noteOwnTagsChanged();
        return true;
    }

    m_tags.add (std::move (tag));
    noteOwnTagsChanged();
    return true;
}

// Matches by lookup id, so another object for the same tag serves as well as the held one. The
// change is noted even when nothing was removed.
void VTMediaLibFile::removeTag (const std::shared_ptr<VTMediaLibTag>& tag)
{
    if (tag == nullptr)
        return;

    const auto key = tag->getLookupId();
    m_tags.removeIf ([key] (const std::shared_ptr<VTMediaLibTag>& held)
                     { return held != nullptr && held->getLookupId() == key; });
    noteOwnTagsChanged();
}

//==============================================================================
bool VTMediaLibFile::isPlainFileName (const juce::String& name)
{
    return VTThumbnail::isPlainFileName (name);
}

namespace
{
// substr shortens the length to what is there, so a text shorter than start simply compares
// unequal.
bool startsWith (std::string_view text, std::string_view start)
{
    return text.substr (0, start.size()) == start;
}

// The length is tested first: for a shorter text the subtraction would wrap and substr would
// throw.
bool endsWith (std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr (text.size() - end.size()) == end;
}

bool contains (std::string_view text, std::string_view part)
{
    return text.find (part) != std::string_view::npos;
}
} // namespace

// Looks at the text alone and asks no file system. "loops/a..b.wav" is accepted, because its dots
// are part of a name; "loops/../x.wav" is not. An empty path is accepted too, so a caller that
// needs a name has to test for that itself.
bool VTMediaLibFile::isContainedRelativePath (const juce::String& path)
{
    // On the UTF-8 bytes (this runs for every item of a library scan and of a drag): every character looked for is
    // ASCII, which no byte of a longer character's sequence can be. The text ends at its first NUL.
    const std::string_view text (path.toRawUTF8());
    if (startsWith (text, "/") || startsWith (text, "~") || contains (text, "\\"))
        return false;

    // No element ".." (checked without splitting).
    return text != ".." && !startsWith (text, "../") && !endsWith (text, "/..") && !contains (text, "/../");
}

namespace
{
juce::File currentUserFolder()
{
    return FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
}
} // namespace

namespace
{
/** True for a contained relative path that is already in its normal form: no empty element, no "." element,
    no separator at either end. Joined to a folder's path as text, it gives what File::getChildFile gives, and
    a place inside that folder. */
bool isNormalRelativePath (const juce::String& path)
{
    // On the UTF-8 bytes, as isContainedRelativePath.
    const std::string_view text (path.toRawUTF8());
    // "loops/a.wav" is normal, while "./a.wav" and "loops//a.wav" are not and take the longer way.
    // Elements ".." are not looked for here; the callers test isContainedRelativePath first.
    if (text.empty() || text == "." || startsWith (text, "./") || endsWith (text, "/") || endsWith (text, "/."))
        return false;

    return !contains (text, "//") && !contains (text, "/./");
}
} // namespace

// Gives an empty File for a path that cannot be placed below userFolder. With "/u/me" and
// "User/a.wav" the result is "/u/me/User/a.wav"; whether it exists is not checked.
juce::File VTMediaLibFile::resolveIn (const RelativePath& relativePath, const juce::File& userFolder)
{
    const auto& relative = relativePath.toString();

    // A path ending in "/" has no name of its own: it names a folder (a record written before a missing name
    // was refused may hold "User/").
    if (userFolder == juce::File() || !isContainedRelativePath (relative) || relative.endsWithChar ('/'))
        return {};

    // The common case as text: a library scan resolves every item this way.
    if (isNormalRelativePath (relative))
    {
        // Both parts are already in normal form, so File's own parsing is skipped. No slash is
        // added to a folder that ends in one, as the root does.
        const auto& folder = userFolder.getFullPathName();
        return juce::File::createFileWithoutCheckingPath (folder.endsWithChar ('/') ? folder + relative
                                                                                    : folder + "/" + relative);
    }

    // The other forms are cleaned up by getChildFile. The test after it refuses the folder itself,
    // which is what "." leads to.
    const auto file = userFolder.getChildFile (relative);
    return file.isAChildOf (userFolder) ? file : juce::File();
}

// A recorded file comes before the place given by the relative path, even if nothing exists there.
// The user's folder is asked for only when it is needed.
juce::File VTMediaLibFile::getItemAsFile() const
{
    const auto [localFile, relativePath] = placeFields();

    if (localFile.getFullPathName().isNotEmpty())
        return localFile;

    return resolveIn (relativePath, currentUserFolder());
}

// Takes the folder from the caller, so that a loop over many items need not ask FoldersManager for
// each of them.
juce::File VTMediaLibFile::getItemAsFile (const juce::File& userFolder) const
{
    return fileAt (placeFields(), userFolder);
}

// Works on copied values alone and so needs no lock and no item.
juce::File VTMediaLibFile::fileAt (const Place& place, const juce::File& userFolder)
{
    const auto& [localFile, relativePath] = place;

    if (localFile.getFullPathName().isNotEmpty())
        return localFile;

    return resolveIn (relativePath, userFolder);
}

// Appends, as UTF-8, the path that fileAt would name, and nothing when that is empty. The test for
// the short way has to stay in step with the one in resolveIn, or the two would give different
// paths for one item.
void appendPathOfPlace (const VTMediaLibFile::Place& place, const juce::File& userFolder, std::string& text)
{
    const auto& [localFile, relativePath] = place;
    const auto& relative = relativePath.toString();

    // The common case of resolveIn, without the file it makes; every other case through fileAt itself.
    if (localFile.getFullPathName().isEmpty() && userFolder != juce::File() && VTMediaLibFile::isContainedRelativePath (relative)
        && isNormalRelativePath (relative))
    {
        const auto& folder = userFolder.getFullPathName();
        text.append (folder.toRawUTF8(), folder.getNumBytesAsUTF8());
        if (!folder.endsWithChar ('/'))
            text.push_back ('/');
        text.append (relative.toRawUTF8(), relative.getNumBytesAsUTF8());
        return;
    }

    const auto file = VTMediaLibFile::fileAt (place, userFolder);
    const auto& path = file.getFullPathName();
    text.append (path.toRawUTF8(), path.getNumBytesAsUTF8());
}

// Leaves the recorded file out of account: this is the item's place below the user's folder,
// wherever its file really lies.
juce::File VTMediaLibFile::getDefaultPath() const
{
    return resolveIn (placeFields().second, currentUserFolder());
}

// Empty when no file was recorded; unlike getItemAsFile it does not turn to the relative path.
juce::File VTMediaLibFile::getRecordedFile() const
{
    return placeFields().first;
}

// Taken from the path with its case kept, whereas the extension field that makeData fills is
// lower-cased.
juce::String VTMediaLibFile::getFileExtension() const
{
    const auto [localFile, relativePath] = placeFields();

    if (localFile.getFullPathName().isNotEmpty())
        return localFile.getFileExtension();

    return relativePath.getFakeFile().getFileExtension();
}

// The preview lies beside the item under the same name: "kick.wav" has "kick.ogg". An item without
// a place has no preview file either.
juce::File VTMediaLibFile::getPreviewFile() const
{
    const auto file = getItemAsFile();
    return file == juce::File() ? juce::File() : file.withFileExtension (".ogg");
}

bool VTMediaLibFile::isPlayable() const
{
    // The address is looked at as snapshot would show it, without copying the record. The file
    // system is asked only when there is no address, and after this lock has been released.
    bool hasUrl;
    {
        const juce::ScopedLock sl (m_dataLock);
        const bool refreshed = m_pending != nullptr && !sameValue (m_pending->base.previewUrl, m_pending->next.previewUrl);
        hasUrl = refreshed ? m_pending->next.previewUrl.isNotEmpty() : m_previewUrl.isNotEmpty();
    }

    return hasUrl || getPreviewFile().existsAsFile();
}

//==============================================================================
void VTMediaLibFile::addContentFile (VTMediaLibFile* child, bool notify)
{
    if (child == nullptr)
        return;

    const juce::ScopedLock sl (m_contentLock);

    // Only local children enter m_content. A child that is not local is passed just to the model,
    // and one already listed returns early, so the model is not given it twice.
    if (child->m_local)
    {
        if (m_content.contains (child))
            return;

        m_content.add (child);
    }

    // Does not make a model: as long as nobody has asked for one, there are no rows to keep up to
    // date.
    if (auto model = existingContentModel())
    {
        // Taken inside m_contentLock. Code that needs both locks has to take them in this order,
        // or two threads could wait for each other.
        const juce::ScopedLock ml (model->getLock());
        model->add (child, notify);
    }
}

// The child leaves m_content in any case. Its row stays in the model only when stillBelow is set
// and the model holds a search.
void VTMediaLibFile::removeChild (VTMediaLibFile* child, bool notify, bool stillBelow)
{
    const juce::ScopedLock sl (m_contentLock);
    m_content.removeFirstMatchingValue (child);

    if (auto model = existingContentModel(); model != nullptr && !(stillBelow && model->heldSearch().isNotEmpty()))
        model->remove (child, notify);
}

// Unlike removeChild, leaves the model's rows as they are and only sets its resetPages flag.
void VTMediaLibFile::removeOfflineChild (VTMediaLibFile* child)
{
    const juce::ScopedLock sl (m_contentLock);
    m_content.removeFirstMatchingValue (child);

    if (auto model = existingContentModel())
        model->resetPages = true;
}

std::shared_ptr<MediaLibListModel> VTMediaLibFile::getContentModel()
{
    // A lock of its own, so that no other lock is taken in an order the callers could not foresee.
    const juce::SpinLock::ScopedLockType sl (m_contentModelLock);

    // Tested and made under the lock, so two threads that ask first at the same moment share one
    // model. The returned pointer keeps the model alive even beyond the item.
    if (m_contentModel == nullptr)
        m_contentModel = std::make_shared<MediaLibListModel>();

    return m_contentModel;
}

std::shared_ptr<MediaLibListModel> VTMediaLibFile::existingContentModel() const
{
    const juce::SpinLock::ScopedLockType sl (m_contentModelLock);
    return m_contentModel;
}

void VTMediaLibFile::setComponents (const juce::Array<VTMediaLibFile*>& components)
{
    {
        const juce::ScopedLock sl (m_contentLock);
        m_components = components;
    }

    // The cached size and count belong to the previous components, so they are taken anew at once.
    sizeAndNumOfLocalComponents (true);
}

// Goes depth first and puts the parts of a component before the component itself. out is added to
// and not cleared.
void VTMediaLibFile::flattenComponents (juce::Array<VTMediaLibFile*>& out)
{
    for (auto* component : m_components)
    {
        if (component == nullptr)
            continue;

        if (!component->m_components.isEmpty())
            component->flattenComponents (out);

        out.add (component);
    }
}

// Puts a folder before its content, the reverse of flattenComponents. An item that is no folder
// ends the descent, whatever m_content holds.
void VTMediaLibFile::flattenOfflineContent (juce::Array<VTMediaLibFile*>& out, bool includeSelf)
{
    if (includeSelf)
        out.add (this);

    if (!m_isFolder)
        return;

    const juce::ScopedLock sl (m_contentLock);

    for (auto* child : m_content)
        if (child != nullptr)
            child->flattenOfflineContent (out, true);
}

// Collects the topmost synced items: a synced folder is added as a whole and not entered, and
// another folder is entered only if something below it is synced.
void VTMediaLibFile::getSyncedSubFiles (juce::Array<VTMediaLibFile*>& out)
{
    const juce::ScopedLock sl (m_contentLock);

    for (auto* child : m_content)
    {
        if (child == nullptr)
            continue;

        if (child->m_synced)
            out.add (child);
        else if (child->m_isFolder && child->isParentOfSynced())
            child->getSyncedSubFiles (out);
    }
}

// Stops at the first synced item found at any depth. The item's own flag is not looked at.
bool VTMediaLibFile::isParentOfSynced()
{
    const juce::ScopedLock sl (m_contentLock);

    for (auto* child : m_content)
        if (child != nullptr && (child->m_synced || (child->m_isFolder && child->isParentOfSynced())))
            return true;

    return false;
}

//==============================================================================
std::pair<juce::int64, int> VTMediaLibFile::sizeAndNumOfLocalComponents (bool recount)
{
    const juce::ScopedLock sl (m_contentLock);

    // A negative value means not counted yet, while 0 is a valid answer that is kept. Files that
    // appear or vanish later are therefore noticed only with recount.
    if (!recount && m_localComponentsSize >= 0 && m_localComponentsCount >= 0)
        return { m_localComponentsSize, m_localComponentsCount };

    m_localComponentsSize = 0;
    m_localComponentsCount = 0;

    for (auto* component : m_components)
    {
        if (component == nullptr)
            continue;

        const auto file = component->getItemAsFile();

        // exists is true for directories as well, so a component that is a folder counts too.
        if (file != juce::File() && file.exists())
        {
            ++m_localComponentsCount;
            // The recorded total is added, not the size found on the disk.
            m_localComponentsSize += component->m_totalSize;
        }
    }

    return { m_localComponentsSize, m_localComponentsCount };
}

// Adds to total, so the caller sets it beforehand. A folder among the children counts only through
// what it contains. A component adds its own parts and then itself: one of 10 bytes with parts of
// 3 and 4 adds 17.
void VTMediaLibFile::getContentFilesSize (juce::int64& total, bool localOnly)
{
    const juce::ScopedLock sl (m_contentLock);

    for (auto* child : m_content)
    {
        if (child == nullptr)
            continue;

        if (child->m_isFolder)
            child->getContentFilesSize (total, localOnly);
        else if (!localOnly || child->m_local)
            total += child->m_size;
    }

    for (auto* component : m_components)
    {
        if (component == nullptr)
            continue;

        bool hasComponents = false;
        {
            // Needed just for the test; the call below takes the component's lock again for
            // itself.
            const juce::ScopedLock cl (component->m_contentLock);
            hasComponents = !component->m_components.isEmpty();
        }

        if (hasComponents)
            component->getContentFilesSize (total, localOnly);

        if (!localOnly || component->m_local)
            total += component->m_size;
    }
}

juce::String VTMediaLibFile::formatFileSize (juce::uint64 bytes, int decimals)
{
    static const juce::StringArray units { "B", "KB", "MB", "GB", "TB", "PB", "EB" };

    double value = (double)bytes;
    int unit = 0;

    if (bytes >= 1024)
    {
        // Whole-number division keeps large sizes exact where a double would lose digits. 1536
        // bytes give a quotient of 1 and a remainder of 512, so the value is 1.5 in KB.
        auto quotient = bytes / 1024;
        auto remainder = bytes % 1024;
        unit = 1;

        // Further steps while the value would otherwise reach 1024 of its unit.
        while (quotient >= 1024 && unit < units.size() - 1)
        {
            // Only the remainder of the last division is kept; what earlier ones left over is
            // dropped. For 1572864 bytes the quotient goes from 1536 to 1 and the remainder
            // becomes 512, which is 1.5 in MB.
            remainder = quotient % 1024;
            quotient /= 1024;
            ++unit;
        }

        value = (double)quotient + (double)remainder / 1024.0;
    }

    // With 2 decimals the scale is 100, and 1.2345 is rounded to 1.23. A negative count is treated
    // as 0.
    const auto scale = std::pow (10.0, (double)juce::jmax (0, decimals));
    value = std::round (value * scale) / scale;

    return juce::String (value) + " " + units[unit];
}

//==============================================================================
void VTMediaLibFile::setCollectionId (juce::int64 id)
{
    const juce::ScopedLock sl (m_dataLock);
    m_collectionId = id;

    // An id of 0 or below changes the current collection alone and is not listed as a membership.
    if (id > 0)
        m_collectionIds.addIfNotAlreadyThere (id);
}

// The first remaining id becomes the current collection, whichever one was current before.
// Removing 5 from 5, 8, 9 gives 8, and an empty list gives 0.
void VTMediaLibFile::removeCollection (juce::int64 id)
{
    const juce::ScopedLock sl (m_dataLock);
    m_collectionIds.removeAllInstancesOf (id);
    m_collectionId = m_collectionIds.isEmpty() ? 0 : m_collectionIds.getFirst();
}

// Replaces the memberships only; the current collection in m_collectionId is left as it is.
void VTMediaLibFile::setCollectionIds (const juce::Array<juce::int64>& ids)
{
    const juce::ScopedLock sl (m_dataLock);

    if (m_collectionIds != ids)
        m_collectionIds = ids;
}

bool VTMediaLibFile::isInCollection (juce::int64 id) const
{
    const juce::ScopedLock sl (m_dataLock);
    return m_collectionIds.contains (id);
}

//==============================================================================
void VTMediaLibFile::setSoundSource (const SoundFile& row, VTMediaLibFile* parent)
{
    // The fields come first, because addTag consults m_mainType and m_soundSourceType when it
    // decides whether a tag's name may settle the type.
    setSoundSourceFields (row, parent);
    setTagsData (VTJson::parse (juce::String::fromUTF8 (row.tags.c_str())));
}

// Copies a row's columns to the members under one lock; setSoundSource adds the tags. A waiting
// refresh is dropped, so its message cannot write older values over the row's.
void VTMediaLibFile::setSoundSourceFields (const SoundFile& row, VTMediaLibFile* parent)
{
    const juce::ScopedLock sl (m_dataLock);
    m_pending.reset();
    m_parent = parent;
    m_mainType = MediaMainType::SoundSource;
    m_soundSourceType = (SoundSourceType)row.soundSourceType;
    // Depends on the cloud id alone; m_local is taken separately from the row's isOffline.
    m_fileState = row.cloudId.has_value() ? MediaFileState::Remote : MediaFileState::Local;

    // The cloud id is used where there is one, else the row's own id. The row's id is also kept
    // apart, so that getSoundSource can give it back in either case.
    m_id = row.cloudId.has_value() ? *row.cloudId : row.offlineId;
    m_soundSourceRowId = row.offlineId;

    m_owner = row.ownerId;
    m_size = row.size;
    m_totalSize = row.totalSize;
    m_componentsSize = row.componentsSize;

    m_local = row.isOffline;
    m_favourite = row.isFavorite;

    m_title = juce::String::fromUTF8 (row.name.c_str());
    m_hash = juce::String::fromUTF8 (row.fileHash.c_str());

    // The row comes from our own database, but it is still only taken when it stays below the user's folder.
    const auto relativePath = juce::String::fromUTF8 (row.relativePath.c_str());
    m_relativePath = isContainedRelativePath (relativePath) ? RelativePath (relativePath) : RelativePath();
    // fromLastOccurrenceOf gives the whole text when there is no slash, so "a.wav" names itself. A
    // refused path leaves the name empty as well.
    const auto fileName = m_relativePath.toString().fromLastOccurrenceOf ("/", false, false);
    m_fileName = isPlainFileName (fileName) ? fileName : juce::String();

    m_previewHash = juce::String::fromUTF8 (row.previewFileHash.c_str());
    m_localPreviewHash = juce::String::fromUTF8 (row.localPreviewHash.c_str());

    m_created = VTTime (row.createdTime);
    m_modified = VTTime (row.modifiedTime);

    m_factory = row.isFactory;
}

// The way back from setSoundSourceFields, with the tags added as JSON text. The columns come from
// a snapshot, so a waiting refresh is included.
SoundFile VTMediaLibFile::getSoundSource() const
{
    const auto d = snapshot();
    SoundFile row;
    row.offlineId = m_soundSourceRowId;

    // In a local item m_id may be the row's own number, so it is not passed on as a cloud id and
    // the column stays unset.
    if (!m_local)
        row.cloudId = m_id;

    row.fileName = d.relativePath.toString().fromLastOccurrenceOf ("/", false, false).toStdString();
    row.ownerId = d.owner;
    row.size = d.size;
    row.totalSize = d.totalSize;
    row.componentsSize = d.componentsSize;
    row.isOffline = m_local;
    row.isFavorite = d.favourite;
    row.isFactory = m_factory;
    row.name = d.title.toStdString();
    row.fileHash = d.hash.toStdString();
    row.previewFileHash = d.previewHash.toStdString();
    row.localPreviewHash = d.localPreviewHash.toStdString();
    row.relativePath = d.relativePath.toString().toStdString();
    row.tags = juce::JSON::toString (getTagsData(), true).toStdString();
    row.createdTime = d.created.time;
    row.modifiedTime = d.modified.time;
    row.soundSourceType = (int)d.soundSourceType;
    return row;
}

//==============================================================================
juce::String VTMediaLibFile::getMainTypeName (MediaMainType type)
{
    // Written without a default case, so that a compiler can warn when a type is added to the
    // enum. The types listed last give an empty text.
    switch (type)
    {
    case MediaMainType::Loops:
        return "Loops";
    case MediaMainType::OneShots:
        return "One Shots";
    case MediaMainType::Instruments:
        return "Instruments";
    case MediaMainType::None:
    case MediaMainType::SoundSource:
        break;
    }

    return {};
}

// Chooses one tag to stand for all. A genre "house" followed by a mood "dark" gives the mood,
// because the group decides before the position in the list; within a group the first tag counts.
juce::String VTMediaLibFile::formatTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    // The first value of each group, in the order: instrument type, mood, genre, any other kind.
    juce::String firsts[4];

    auto groupOf = [] (TagType type)
    {
        switch (type)
        {
        case TagType::Type:
            return 0;
        case TagType::Mood:
            return 1;
        case TagType::Genre:
            return 2;
        // No group, so a tag of this kind never supplies the text.
        case TagType::MainType:
            return -1;
        default:
            return 3;
        }
    };

    // Kept apart from the texts, because a tag with an empty value still claims its group; the
    // last loop then passes over that group.
    bool taken[4] = { false, false, false, false };

    for (auto& held : tags)
    {
        // Asked anew so that a renamed tag shows its present value, and so that key-only objects
        // are left out.
        const auto tag = currentTag (held);

        if (tag == nullptr)
            continue;

        const int group = groupOf (tag->type);

        if (group >= 0 && !taken[group])
        {
            taken[group] = true;
            firsts[group] = tag->value;
        }
    }

    for (auto& text : firsts)
        if (text.isNotEmpty())
            return VTStringUtils::capitalizeWords (text);

    return {};
}

//==============================================================================
namespace
{
// Ignores case and compares runs of digits by their value, so "Loop 2" comes before "Loop 10".
int naturalOrder (VTMediaLibFile* first, VTMediaLibFile* second)
{
    return first->m_title.compareNatural (second->m_title, false);
}

// Reduces a comparison result to -1, 0 or 1: for 7 it is 1 - 0, for -3 it is 0 - 1.
int sign (int value) noexcept
{
    return (value > 0) - (value < 0);
}
} // namespace

int VTMediaLibFile::SorterByName::compareElements (VTMediaLibFile* first, VTMediaLibFile* second)
{
    return sign (naturalOrder (first, second));
}

// Largest first; items of equal size follow in the order of their titles.
int VTMediaLibFile::SorterBySize::compareElements (VTMediaLibFile* first, VTMediaLibFile* second)
{
    if (first->m_totalSize != second->m_totalSize)
        return first->m_totalSize > second->m_totalSize ? -1 : 1;

    return sign (naturalOrder (first, second));
}

// Newest first. Items with the same time go by the higher id, and the title decides only when the
// ids are equal too.
int VTMediaLibFile::SorterByLastUpdated::compareElements (VTMediaLibFile* first, VTMediaLibFile* second)
{
    if (first->m_modified != second->m_modified)
        return first->m_modified > second->m_modified ? -1 : 1;

    if (first->m_id != second->m_id)
        return first->m_id > second->m_id ? -1 : 1;

    return sign (naturalOrder (first, second));
}

// Highest first, so 0.8 comes before 0.5; ties fall back to the title.
int VTMediaLibFile::SorterByPopularity::compareElements (VTMediaLibFile* first, VTMediaLibFile* second)
{
    // Popularities that are not ordered (a NaN) count as a tie.
    if (first->m_popularity > second->m_popularity)
        return -1;

    if (first->m_popularity < second->m_popularity)
        return 1;

    return sign (naturalOrder (first, second));
}
