#pragma once

#include "core/VTMap.h"
#include "model/AudioPlayManagerListener.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "model/VTThumbnail.h"
#include "model/VTTime.h"
#include "server/VTProgressItem.h"

#include <atomic>
#include <memory>

class MediaLibListModel;

/** The kind of a pack. The service names them by a text beginning with "p" (Pack) or "f" (FactoryCollection). */
enum class PackType : int
{
    /** A user's collection. */
    Collection = 0,
    /** A pack of the service. */
    Pack = 1,
    /** A collection published by the service. */
    FactoryCollection = 2
};

/** Names a pack across subsystems: its key (the pack's id, or -5 - id for a pack created offline, see
    keyOf) and its kind. The type -1 names no pack. */
struct SoundPackId
{
    juce::int64 id = 0;
    PackType type = (PackType)-1;

    /** The key of a pack: its id, or -5 - id when it was created offline. */
    static juce::int64 keyOf (int id, bool offline) noexcept { return offline ? -5 - (juce::int64)id : (juce::int64)id; }

    bool operator== (const SoundPackId& other) const noexcept { return id == other.id && type == other.type; }
    bool operator!= (const SoundPackId& other) const noexcept { return !operator== (other); }
    bool operator<(const SoundPackId& other) const noexcept
    {
        return id != other.id ? id < other.id : (int)type < (int)other.type;
    }
};

//==============================================================================
/** One pack or collection: a pack of the service, a collection it publishes, or a user's own collection
    (also one created offline), with its texts, dates, counters, thumbnails, preview, the sounds of it that
    are on disk, its download progress and its preview state.

    Always held by std::shared_ptr. Later JSON for the same pack is applied to the same object with setData,
    so views keep their pointers. Views read the plain fields on the message thread without a lock. setData
    writes only the fields whose value changes, under the data lock; once a pack is listed and shown, a
    refresh from another thread (refreshData) changes them on the message thread. Code on other threads reads
    a copy (snapshot, getData), taken under the data lock, which sees a refresh at once. downloadedItems has
    its own lock; favourite may be written by a task and is atomic. */
class VTSoundPack : public VTProgressItem, public AudioPlayManagerListener
{
public:
    /** A sound of the pack that was downloaded or imported. */
    struct DownloadedItem
    {
        /** The media item's lookup id (its id, or -100 - id for an item that exists only locally). */
        juce::int64 id = 0;
        /** The file's path below the signed-in user's folder. */
        juce::String relativePath;
        juce::int64 totalSize = 0;
    };

    /** One style of the pack as setData reads it. */
    struct StyleInfo
    {
        int id = 0;
        TagType type = TagType::None;
        juce::String name;
    };

    /** Hears of a pack's changes; every operation does nothing by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The pack's data changed (posted by the managers). */
        virtual void soundPackChanged (VTSoundPack*) { }

        /** The preview state changed. */
        virtual void updatePlayerState (VTSoundPack*) { }

        /** The download progress changed. */
        virtual void downloadPackProgressChanged (VTSoundPack*) { }
    };

    /** Every field at its default, then setData(object). */
    explicit VTSoundPack (const juce::var& object = {});
    ~VTSoundPack() override;

    //==============================================================================
    /** The fields that setData fills, as one value: the copy that code on other threads takes (snapshot). */
    struct Data
    {
        int version = 2;
        int id = 0;
        int downloadSizeInt = 0;
        int userId = 0;
        juce::String name, description, subtitle;
        VTTime created, updatedAt, publishedAt, firstPublishedAt, contentUpdatedAt;
        juce::String styles;
        juce::String previewHash, previewUrl, previewFile;
        juce::String userName, userUrl;
        PackType type = PackType::Collection;
        bool visible = false;
        juce::Array<int> styleIds;
        juce::StringArray styleNames;
        bool offline = false;
        bool favourite = false;
        bool free = true;
        bool synced = false;
        float popularity = 0.0f;
        int instruments = 0, loops = 0, oneShots = 0;
        juce::int64 downloadSize = 0;
        int items = 0;
        int offlineItems = 0;
        juce::int64 creationSentAt = 0;
        juce::String creationSentName, creationSentForm;
        int creationMadeId = 0;
        bool creationWithdrawn = false;
    };

    /** Applies a JSON object (a value that is not one reads as all keys absent). Writes only the fields whose
        value changes, and drops a refresh that has not reached the fields yet. */
    void setData (const juce::var& object);

    /** setData for a pack that views may show. On the message thread (or with no message manager) it is
        setData. On another thread the thumbnails and the downloaded sounds change at once, as with setData;
        the plain fields change on the message thread, and only those the refresh changes (a change made
        meanwhile to another field is kept); snapshot and getData give the new values at once. A refresh of a
        pack that is gone before the message thread runs is dropped. Returns whether a field changes. */
    bool refreshData (const juce::var& object);

    /** A copy of the fields, taken under the data lock, with a pending refresh laid over: safe on any thread. */
    Data snapshot() const;

    /** The pack as a new JSON object. May make missing thumbnail objects. */
    juce::var getData();

    /** The group's names sorted in code-point order, each followed by ", ", of the entries with an id above
        0; appends their ids to styleIds in the same order. */
    juce::String getSortedStyles (const juce::Array<StyleInfo>& group);

    //==============================================================================
    /** The square image, made empty on first use; never replaced afterwards. */
    std::shared_ptr<VTThumbnail> getThumbnail();
    std::shared_ptr<VTThumbnail> getVerticalThumbnail();
    std::shared_ptr<VTThumbnail> getRectangularThumbnail();

    /** The plugin's user-interface description, made empty on first use. */
    std::shared_ptr<VTThumbnail> getUiModel();

    /** Starts loading the wide header image and returns it as it is now (null until loaded). */
    juce::Image getHeaderBackground();

    /** The pack's sounds as a list model, made empty on first use. */
    std::shared_ptr<MediaLibListModel> getModel();

    /** The locally kept preview in the offline-files folder; empty when there is none, or when the stored
        name is not a plain file name. */
    juce::File getPreviewFile() const;

    /** 0 none, 1 new, 2 updated, 3 draft. */
    int getPackStatus() const;

    //==============================================================================
    /** Records the item as downloaded (replacing an earlier record of the same item). */
    void addDownloadedItem (VTMediaLibFile* file);

    /** Erases the records of the ids. */
    void removeDownloadedItems (const juce::Array<long long>& ids);

    /** Whether every sound of the pack is on disk; the count of files found is kept until a record changes
        or recount is asked for. */
    bool isAllMediaFilesLocal (bool recount);

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Stores the download progress (-1 none) and tells downloadPackProgressChanged as the type says. */
    void setProgress (float value, juce::NotificationType notification) override;
    float getProgress() const override { return progress; }

    /** Preview started: playing, told at once. */
    void played (AudioPlayManager*) override;
    /** Preview stopped: leaves the engine's listeners, then stopped, told at once. */
    void stopped (AudioPlayManager* manager) override;
    /** Preview paused: paused, told at once. */
    void paused (AudioPlayManager*) override;
    /** True: the engine drops the pack when another preview starts. */
    bool autoRemoveListener() override { return true; }

    //==============================================================================
    // Sort orders for pack lists (negative when the first goes first).

    /** Names in natural order, ignoring case. */
    struct SorterByName
    {
        static int compareElements (VTSoundPack* first, VTSoundPack* second);
    };

    /** Higher popularity first; then by name. */
    struct SorterByPopularity
    {
        static int compareElements (VTSoundPack* first, VTSoundPack* second);
    };

    /** More sounds first; then by name. */
    struct SorterBySize
    {
        static int compareElements (VTSoundPack* first, VTSoundPack* second);
    };

    /** New packs first; then the later content update, the later publication, the name. */
    struct SorterByRecent
    {
        static int compareElements (VTSoundPack* first, VTSoundPack* second);
        /** The same order at a given time: a sort reads the clock and the last library update once, so that
            every comparison of it sees the same packs as new. */
        static int compareAt (const VTSoundPack& first, const VTSoundPack& second, juce::int64 now, juce::int64 lastUpdate);
    };

    /** The order of style kinds: type, genre, mood, main type, further type, key. */
    static const juce::Array<TagType> stylesSequence;

    //==============================================================================
    int version = 2;
    int id = 0;
    /** The download size read as a 32-bit number. */
    int downloadSizeInt = 0;
    int userId = 0;
    juce::String name, description, subtitle;
    VTTime created, updatedAt, publishedAt, firstPublishedAt, contentUpdatedAt;
    /** The style names joined with ", ": type names, then mood, genre and the rest, each group by name. */
    juce::String styles;
    juce::String previewHash, previewUrl, previewFile;
    juce::String userName, userUrl;
    PackType type = PackType::Collection;
    /** False for a draft. */
    bool visible = false;
    std::shared_ptr<MediaLibListModel> model;
    /** The style ids, in the order of the names in styles. */
    juce::Array<int> styleIds;
    /** The pack's sounds on disk, by media lookup id. */
    VTMap<long long, DownloadedItem> downloadedItems;
    /** Created while offline; exists only locally. */
    bool offline = false;
    std::atomic<bool> favourite { false };
    bool free = true;
    bool synced = false;
    /** Download progress 0..1; -1 none. */
    std::atomic<float> progress { -1.0f };
    float popularity = 0.0f;
    /** Files of downloadedItems found on disk at the last count; -1 unknown. */
    std::atomic<int> localFilesCount { -1 };
    std::atomic<SoundsPlayerState> playerState { SoundsPlayerState::Stopped };
    std::shared_ptr<VTThumbnail> thumbnail, verticalThumbnail, rectThumbnail, rectangularThumbnail, pluginThumbnail;
    /** The plugin's user-interface description file. */
    std::shared_ptr<VTThumbnail> uiModel;
    AsyncListenerList<Listener> listeners;
    int instruments = 0, loops = 0, oneShots = 0;
    juce::int64 downloadSize = 0;
    /** Sounds of the pack on the service. */
    int items = 0;
    /** Sounds added while offline and not yet sent. */
    int offlineItems = 0;
    /** When the creation of this pack was last sent to the service (milliseconds since 1970), until its answer
        has come; 0 when never. Kept with an offline pack ("creation_sent_at"), so that a creation whose answer
        was lost is looked for on the service before it is sent again. */
    juce::int64 creationSentAt = 0;
    /** The name and the form (SoundPacksManager's digest of its fields and files) that the creation sent; kept
        with creationSentAt ("creation_sent_name", "creation_sent_form"), so that the pack made is found under
        the name it was made with and the changes made since are sent to it. */
    juce::String creationSentName, creationSentForm;
    /** The service's id of the pack that the creation made, once known, while the pack still waits offline for
        the changes made since to reach it ("creation_made_id"); 0 when not known. */
    int creationMadeId = 0;
    /** The user deleted the pack while it waited offline after its creation was sent: the record that creation
        may have made is to be deleted, and the pack leaves the offline table only then ("creation_withdrawn"). */
    bool creationWithdrawn = false;

private:
    std::shared_ptr<VTThumbnail> makeIfMissing (std::shared_ptr<VTThumbnail>& slot, ThumbnailType thumbnailType);
    static juce::var stylesData (const Data& d);
    static juce::String sortedStyles (const juce::Array<StyleInfo>& group, juce::Array<int>& ids, juce::StringArray& names);
    /** The fields after the JSON, starting from base (keys that are absent keep base's value where setData
        keeps the field's). */
    static Data readData (const juce::var& object, Data base);
    void applyThumbnails (const juce::var& object);
    void applyDownloadedItems (const juce::var& object);
    /** The fields as they are (the caller holds m_dataLock). */
    Data fieldsLocked() const;
    /** Writes every field of next that differs; only those that base and next differ in, when onlyChanged. */
    void assignLocked (const Data& base, const Data& next, bool onlyChanged);

    struct PendingData
    {
        Data base, next;
    };

    void applyPending (const std::shared_ptr<const PendingData>& pending);

    /** The names behind styleIds as setData read them, so that getData pairs each id with its own name. */
    juce::StringArray m_styleNames;

    mutable juce::SpinLock m_makeLock;

    /** Guards the writing of the fields that setData fills and m_pending. A leaf: nothing else is locked or
        called while it is held. */
    mutable juce::CriticalSection m_dataLock;
    /** A refresh posted to the message thread that has not reached the fields yet. */
    std::shared_ptr<const PendingData> m_pending;
    /** Lives as long as the pack: a posted refresh holds it weakly. */
    std::shared_ptr<int> m_lifeToken = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (VTSoundPack)
};
