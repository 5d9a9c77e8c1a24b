/*
 * Keeps the state of one sound pack, reads it from JSON, writes it back, and orders packs for
 * sorting. Incoming JSON goes through readData into a Data copy. setData assigns that copy at
 * once, while refreshData off the message thread parks it in m_pending and queues applyPending.
 * Until that call runs, snapshot and getData already give the waiting values, but code that reads
 * the members directly still sees the old ones. One field macro drives the copying, comparing,
 * overlaying and assigning, so a new Data field must be added to it or these four steps miss it.
 * m_dataLock guards the fields and m_pending, m_makeLock the objects made on first use, and
 * downloadedItems has its own lock.
 */
#include "model/VTSoundPack.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "model/LibraryUpdateDate.h"
#include "model/MediaLibListModel.h"

#include <algorithm>

// Milliseconds on the same scale as VTTime::time, compared in isRecent. While it is still 0, a
// time above 0 counts as recent whatever its age.
std::atomic<juce::int64> LibraryUpdateDate::value { 0 };

// This is not the order in which readData groups a pack's styles: there Mood comes before Genre,
// and the last three kinds share one group.
const juce::Array<TagType> VTSoundPack::stylesSequence { TagType::Type,     TagType::Genre,     TagType::Mood,
                                                         TagType::MainType, TagType::ExtraType, TagType::Key };

namespace
{
// Gives a reference into the object itself, so it may be used only while the object keeps that
// property. A value that is not an object gives the empty var, which lets lookups be chained:
// reading "items" from a missing "info" simply ends in 0.
const juce::var& property (const juce::var& object, const char* key)
{
    // Static, because a reference to it leaves the function.
    static const juce::var none;

    if (auto* dynamicObject = object.getDynamicObject())
        if (auto* value = dynamicObject->getProperties().getVarPointer (juce::Identifier (key)))
            return *value;

    return none;
}

// Tells an absent key from one that is present with 0 or false. readData needs the difference for
// the fields that keep their earlier value when the key is absent.
bool hasProperty (const juce::var& object, const char* key)
{
    auto* dynamicObject = object.getDynamicObject();
    return dynamicObject != nullptr && dynamicObject->hasProperty (juce::Identifier (key));
}

// An absent key and a JSON null both arrive as a void var and become the empty string.
juce::String textOf (const juce::var& value)
{
    return value.isVoid() ? juce::String() : value.toString();
}

VTTime timeOf (const juce::var& value)
{
    return VTTime (textOf (value));
}

/** Hours since the time, in double precision; negative for a time in the future. */
double ageInHours (const VTTime& time, juce::int64 now)
{
    return (double)(now - time.time) * 0.001 / 3600.0;
}

// Two ways to be recent: later than the last library update, or less than 72 hours (259,200,000
// ms) old. A time 71 hours back passes in any case; one exactly 72 hours back passes only if it is
// later than lastUpdate. A time in the future has a negative age and passes.
bool isRecent (const VTTime& time, juce::int64 now, juce::int64 lastUpdate)
{
    return time.time > lastUpdate || ageInHours (time, now) < 72.0;
}

// The date that decides whether a pack is new: a collection goes by its creation, the other types
// by their first publication.
VTTime publishDate (const VTSoundPack& pack)
{
    return pack.type == PackType::Collection ? pack.created : pack.firstPublishedAt;
}

// Ignores case and compares digit runs as numbers, so "Pack 2" comes before "Pack 10". The result
// is reduced to -1, 0 or 1.
int nameOrder (const VTSoundPack* first, const VTSoundPack* second)
{
    const auto order = first->name.compareNatural (second->name, false);
    return (order > 0) - (order < 0);
}

/** The text split into tokens at commas (not inside double quotes), each trimmed. */
juce::StringArray splitStyleNames (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "\"");
    tokens.trim();
    return tokens;
}
} // namespace

//==============================================================================
VTSoundPack::VTSoundPack (const juce::var& object)
{
    setData (object);
}

VTSoundPack::~VTSoundPack() = default;

// The slot must be one that is reached only under m_makeLock, otherwise two threads could each
// make an object. The type counts only for the call that makes it. The spin lock is not
// re-entrant, so nothing run in here may come back to this method or to getModel.
std::shared_ptr<VTThumbnail> VTSoundPack::makeIfMissing (std::shared_ptr<VTThumbnail>& slot, ThumbnailType thumbnailType)
{
    // Made once and never replaced: views that hold a thumbnail see later URLs on the same object.
    const juce::SpinLock::ScopedLockType sl (m_makeLock);

    if (slot == nullptr)
        slot = std::make_shared<VTThumbnail> (thumbnailType);

    return slot;
}

//==============================================================================
#define VT_SOUND_PACK_FIELDS(X)                                                                                                  \
    X (version, version)                                                                                                         \
    X (id, id)                                                                                                                   \
    X (downloadSizeInt, downloadSizeInt)                                                                                         \
    X (userId, userId)                                                                                                           \
    X (name, name)                                                                                                               \
    X (description, description)                                                                                                 \
    X (subtitle, subtitle)                                                                                                       \
    X (created, created)                                                                                                         \
    X (updatedAt, updatedAt)                                                                                                     \
    X (publishedAt, publishedAt)                                                                                                 \
    X (firstPublishedAt, firstPublishedAt)                                                                                       \
    X (contentUpdatedAt, contentUpdatedAt)                                                                                       \
    X (styles, styles)                                                                                                           \
    X (previewHash, previewHash)                                                                                                 \
    X (previewUrl, previewUrl)                                                                                                   \
    X (previewFile, previewFile)                                                                                                 \
    X (userName, userName)                                                                                                       \
    X (userUrl, userUrl)                                                                                                         \
    X (type, type)                                                                                                               \
    X (visible, visible)                                                                                                         \
    X (styleIds, styleIds)                                                                                                       \
    X (styleNames, m_styleNames)                                                                                                 \
    X (offline, offline)                                                                                                         \
    X (favourite, favourite)                                                                                                     \
    X (free, free)                                                                                                               \
    X (synced, synced)                                                                                                           \
    X (popularity, popularity)                                                                                                   \
    X (instruments, instruments)                                                                                                 \
    X (loops, loops)                                                                                                             \
    X (oneShots, oneShots)                                                                                                       \
    X (downloadSize, downloadSize)                                                                                               \
    X (items, items)                                                                                                             \
    X (offlineItems, offlineItems)                                                                                               \
    X (creationSentAt, creationSentAt)                                                                                           \
    X (creationSentName, creationSentName)                                                                                       \
    X (creationSentForm, creationSentForm)                                                                                       \
    X (creationMadeId, creationMadeId)                                                                                           \
    X (creationWithdrawn, creationWithdrawn)

namespace
{
// The two types may differ because assignLocked compares a member of the pack with a field of
// Data. The comparison is exact, also for the float popularity.
template <typename A, typename B> bool same (const A& a, const B& b)
{
    return std::equal_to<>() (a, b);
}

/** Every field of next laid over the current ones where base and next differ. */
void overlay (VTSoundPack::Data& current, const VTSoundPack::Data& base, const VTSoundPack::Data& next)
{
// A field that is equal in base and next is left alone even if current differs from both. With
// base 3, next 3 and current 5, the 5 stays; with base 3 and next 4, current becomes 4.
#define VT_OVERLAY(field, member)                                                                                                \
    if (!same (base.field, next.field))                                                                                          \
        current.field = next.field;
    VT_SOUND_PACK_FIELDS (VT_OVERLAY)
#undef VT_OVERLAY
}

// Covers the fields of the macro list only. Thumbnail URLs and downloaded items are not in it, so
// a change in those alone counts as no change.
bool sameData (const VTSoundPack::Data& a, const VTSoundPack::Data& b)
{
#define VT_SAME(field, member)                                                                                                   \
    if (!same (a.field, b.field))                                                                                                \
        return false;
    VT_SOUND_PACK_FIELDS (VT_SAME)
#undef VT_SAME
    return true;
}
} // namespace

// The caller holds m_dataLock. The result is what the members hold now, without a refresh that
// still waits; snapshot adds that.
VTSoundPack::Data VTSoundPack::fieldsLocked() const
{
    Data d;
#define VT_COPY(field, member) d.field = member;
    VT_SOUND_PACK_FIELDS (VT_COPY)
#undef VT_COPY
    return d;
}

// The caller holds m_dataLock. With onlyChanged false, base is ignored and the members end up
// equal to next. With onlyChanged true, a field is touched only if base and next differ, so a
// member that other code set in the meantime keeps its value unless the refresh changed that same
// field.
void VTSoundPack::assignLocked (const Data& base, const Data& next, bool onlyChanged)
{
    // Only a value that changes is written: a view that copies a text on the message thread never meets a
    // replaced one unless the text really changed.
#define VT_ASSIGN(field, member)                                                                                                 \
    if ((!onlyChanged || !same (base.field, next.field)) && !same (member, next.field))                                          \
        member = next.field;
    VT_SOUND_PACK_FIELDS (VT_ASSIGN)
#undef VT_ASSIGN
}

// The values as they will stand once the waiting refresh is applied. The members are not touched;
// the overlay works on the local copy.
VTSoundPack::Data VTSoundPack::snapshot() const
{
    const juce::ScopedLock sl (m_dataLock);
    auto d = fieldsLocked();

    if (m_pending != nullptr)
        overlay (d, m_pending->base, m_pending->next);

    return d;
}

// "image_rect" and "image" are set even to an empty URL, so an object without them clears the two.
// The other pictures are set only from a non-empty text, so an object that lacks them leaves the
// earlier URLs in place.
void VTSoundPack::applyThumbnails (const juce::var& object)
{
    makeIfMissing (rectThumbnail, ThumbnailType::Image)->setThumbnailURL (textOf (property (object, "image_rect")));
    makeIfMissing (thumbnail, ThumbnailType::Image)->setThumbnailURL (textOf (property (object, "image")));

    if (const auto url = textOf (property (object, "image_rectangular")); url.isNotEmpty())
        makeIfMissing (rectangularThumbnail, ThumbnailType::Image)->setThumbnailURL (url);

    if (const auto url = textOf (property (object, "image_vertical")); url.isNotEmpty())
        makeIfMissing (verticalThumbnail, ThumbnailType::Image)->setThumbnailURL (url);

    const auto pluginImage = textOf (property (object, "image_plugin"));

    if (pluginImage.isNotEmpty())
        makeIfMissing (pluginThumbnail, ThumbnailType::Image)->setThumbnailURL (pluginImage);

    // The plug-in picture becomes a component of the UI model only when the same object brings
    // both "xml" and "image_plugin"; a picture set by an earlier object is not looked up.
    if (const auto xml = textOf (property (object, "xml")); xml.isNotEmpty())
    {
        auto ui = makeIfMissing (uiModel, ThumbnailType::PluginUi);
        ui->setThumbnailURL (xml);

        if (pluginImage.isNotEmpty())
            ui->setComponents ({ pluginImage });
    }
}

// Merges by id: records already held and not named in the array stay. Anything but an array, such
// as the void value getData writes for an empty list, changes nothing.
void VTSoundPack::applyDownloadedItems (const juce::var& object)
{
    if (const auto& downloaded = property (object, "downloadedItems"); downloaded.isArray())
    {
        for (const auto& element : *downloaded.getArray())
        {
            DownloadedItem record;
            record.id = (juce::int64)property (element, "id");
            record.relativePath = textOf (property (element, "relativePath"));
            record.totalSize = (juce::int64)property (element, "totalSize");
            downloadedItems.set (record.id, record);
        }
    }
}

// Works on the copy d, which comes in with the current values. Most fields are overwritten even
// when their key is absent, so a missing "name" empties the name. Those behind a hasProperty or
// isObject test keep what d brought. A caller that passes a fresh Data would therefore lose
// "synced" and the creation fields whenever the object lacks them.
VTSoundPack::Data VTSoundPack::readData (const juce::var& object, Data d)
{
    // An object without a version counts as version 2, not 0.
    d.version = hasProperty (object, "version") ? (int)property (object, "version") : 2;

    const auto& typeValue = property (object, "type");

    if (typeValue.isString())
    {
        // Only the start of the text counts, and case matters: "factory" gives FactoryCollection
        // and "pack" gives Pack, while "Pack" or an empty text gives Collection.
        const auto text = typeValue.toString();
        d.type = text.startsWith ("f") ? PackType::FactoryCollection
            : text.startsWith ("p")    ? PackType::Pack
                                       : PackType::Collection;
    }
    else
    {
        // The form getData writes. An absent type also lands here and gives the value 0; the
        // number is not checked against the enum.
        d.type = (PackType)(int)typeValue;
    }

    d.id = (int)property (object, "id");
    d.name = textOf (property (object, "name"));
    d.description = textOf (property (object, "description"));
    d.subtitle = textOf (property (object, "subtitle"));
    d.created = timeOf (property (object, "created"));
    d.updatedAt = timeOf (property (object, "updated_at"));
    d.publishedAt = timeOf (property (object, "published_at"));
    d.firstPublishedAt = timeOf (property (object, "first_published_at"));
    d.contentUpdatedAt = timeOf (property (object, "content_updated_at"));
    d.visible = (bool)property (object, "visible");

    const auto& info = property (object, "info");
    // Read without asking whether "info" is an object, so it falls to 0 when "info" is missing,
    // whereas the counts further down keep their values. The 64-bit size goes into downloadSize.
    d.downloadSizeInt = (int)property (info, "download_size");

    d.favourite = (bool)property (object, "favourite");
    d.userName = textOf (property (object, "user_name"));
    d.popularity = (float)(double)property (object, "popularity");
    d.free = (bool)property (object, "free");
    d.userUrl = textOf (property (object, "user_url"));
    d.offline = (bool)property (object, "offline");
    d.userId = (int)property (object, "user_id");

    // From here to "creation_withdrawn" an absent key means keep, not reset. An object that does
    // not carry these keys can be read without wiping them.
    if (hasProperty (object, "synced"))
        d.synced = (bool)property (object, "synced");

    if (hasProperty (object, "creation_sent_at"))
        d.creationSentAt = (juce::int64)property (object, "creation_sent_at");

    if (hasProperty (object, "creation_sent_name"))
        d.creationSentName = textOf (property (object, "creation_sent_name"));

    if (hasProperty (object, "creation_sent_form"))
        d.creationSentForm = textOf (property (object, "creation_sent_form"));

    if (hasProperty (object, "creation_made_id"))
        d.creationMadeId = (int)property (object, "creation_made_id");

    if (hasProperty (object, "creation_withdrawn"))
        d.creationWithdrawn = (bool)property (object, "creation_withdrawn");

    // Without a "preview_files" object the three preview fields keep their values together.
    if (const auto& preview = property (object, "preview_files"); preview.isObject())
    {
        d.previewFile = textOf (property (preview, "file"));
        d.previewUrl = textOf (property (preview, "OGG-128"));
        d.previewHash = textOf (property (preview, "hash"));

        // Falls back to the last part of the URL with its escapes undone: "x/a%20b.ogg" gives "a
        // b.ogg". A URL without a slash is used whole.
        if (d.previewHash.isEmpty())
            d.previewHash = juce::URL::removeEscapeChars (d.previewUrl.fromLastOccurrenceOf ("/", false, false));
    }

    // Styles: grouped by kind (type, mood, genre, the rest), each group by name; entries without an id
    // are left out. The array of the caller's object is read, not reordered.
    if (const auto& stylesValue = property (object, "styles"); stylesValue.isArray())
    {
        juce::Array<StyleInfo> groups[4];

        for (const auto& element : *stylesValue.getArray())
        {
            StyleInfo style;
            // The -1 for a missing id makes sortedStyles leave the entry out; the -1 for a missing
            // type below puts the entry in the last group.
            style.id = hasProperty (element, "style_id") ? (int)property (element, "style_id") : -1;
            style.type = hasProperty (element, "type") ? (TagType)(int)property (element, "type") : (TagType)-1;
            style.name = textOf (property (element, "name"));

            // A Mood style goes to group 1 and a Genre style to group 2; MainType, ExtraType, Key
            // and unknown kinds share group 3.
            const int group = style.type == TagType::Type ? 0
                : style.type == TagType::Mood             ? 1
                : style.type == TagType::Genre            ? 2
                                                          : 3;
            groups[group].add (style);
        }

        // d arrives with the current ids and names, and sortedStyles only appends. Without
        // clearing, each read would add the styles once more.
        d.styleIds.clearQuick();
        d.styleNames.clearQuick();
        juce::String text;

        for (auto& group : groups)
            text << sortedStyles (group, d.styleIds, d.styleNames);

        // Each group's text ends with a separator so that the groups can be joined directly; the
        // last one is cut here: "Synth, Dark, " becomes "Synth, Dark".
        d.styles = text.trimCharactersAtEnd (", ");
    }
    else
    {
        d.styles = {};
    }

    if (info.isObject())
    {
        d.items = (int)property (info, "items");

        // Kept when absent even though the other counts are reset to 0 by an "info" object that
        // lacks them.
        if (hasProperty (info, "offline_items"))
            d.offlineItems = (int)property (info, "offline_items");

        d.instruments = (int)property (info, "instruments");
        d.loops = (int)property (info, "loops");
        d.oneShots = (int)property (info, "one_shot");
        d.downloadSize = (juce::int64)property (info, "download_size");
    }

    return d;
}

// Takes effect before it returns, on whatever thread calls it. refreshData comes here only on the
// message thread or when there is no message manager.
void VTSoundPack::setData (const juce::var& object)
{
    applyThumbnails (object);

    {
        const juce::ScopedLock sl (m_dataLock);
        // Drops a refresh that still waits. Its queued applyPending then finds that m_pending is
        // no longer its own and does nothing, so older values cannot overwrite these.
        m_pending.reset();
        const auto current = fieldsLocked();
        assignLocked (current, readData (object, current), false);
    }

    applyDownloadedItems (object);
}

// Returns whether a field of the macro list changed. Off the message thread, true means that the
// change is queued: the members follow later, while snapshot shows it at once.
bool VTSoundPack::refreshData (const juce::var& object)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no queue to post to, so the data is applied directly.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // Taken with the waiting refresh laid over, so a change that an earlier call already
        // reported is not reported again.
        const auto before = snapshot();
        setData (object);
        return !sameData (before, snapshot());
    }

    applyThumbnails (object);
    std::shared_ptr<const PendingData> pending;

    {
        const juce::ScopedLock sl (m_dataLock);
        auto current = fieldsLocked();

        // The new object is read on top of the waiting values, so the fields that readData keeps
        // are taken from the newest state and not from members that lag behind.
        if (m_pending != nullptr)
            overlay (current, m_pending->base, m_pending->next);

        auto next = readData (object, current);

        if (sameData (current, next))
        {
            // m_pending stays as it is here: an earlier refresh that still waits goes on to be
            // applied by its own queued call.
            applyDownloadedItems (object);
            return false;
        }

        // A refresh still waiting is taken in: its fields and this one's change together, from the same base.
        auto base = m_pending != nullptr ? m_pending->base : fieldsLocked();
        // With name "A" in the member, a refresh to "B" and then one to "C" leave base "A" and
        // next "C". The first queued call finds another object in m_pending and returns; the
        // second writes "C". The object is const because the queued call and m_pending share it,
        // and its address is what tells one refresh from another.
        pending = std::make_shared<const PendingData> (PendingData { std::move (base), std::move (next) });
        m_pending = pending;
    }

    applyDownloadedItems (object);

    // Posted after m_dataLock is released. The queued call can outlive the pack, so it holds only
    // a weak token and touches the pack only if the token still locks.
    juce::MessageManager::callAsync (
        [this, token = std::weak_ptr<int> (m_lifeToken), pending]
        {
            if (token.lock() != nullptr)
                applyPending (pending);
        });
    return true;
}

void VTSoundPack::applyPending (const std::shared_ptr<const PendingData>& pending)
{
    const juce::ScopedLock sl (m_dataLock);

    // A later refresh or setData has taken this one in.
    if (m_pending != pending)
        return;

    // The caller's own pointer keeps the data alive for the next line.
    m_pending.reset();
    // Only fields that the refresh changed are written, so a value set directly on a member while
    // the call waited survives if the refresh left that field alone.
    assignLocked (pending->base, pending->next, true);
}

// Appends to the pack's own ids and names without clearing them, so calling it twice with one
// group lists its ids twice. The text is returned, not stored in styles.
juce::String VTSoundPack::getSortedStyles (const juce::Array<StyleInfo>& group)
{
    const juce::ScopedLock sl (m_dataLock);
    return sortedStyles (group, styleIds, m_styleNames);
}

// Appends ids and names in step, so the same index in both belongs to one style. The text keeps a
// trailing ", ", which readData trims after joining the groups.
juce::String VTSoundPack::sortedStyles (const juce::Array<StyleInfo>& group, juce::Array<int>& ids, juce::StringArray& names)
{
    auto sorted = group;
    // Sorts a copy, so the caller's group keeps its order. The comparison is case-sensitive, which
    // puts "Zen" before "ambient"; equal names stay in the order they came.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const StyleInfo& a, const StyleInfo& b) { return a.name.compare (b.name) < 0; });

    juce::String text;

    for (auto& style : sorted)
    {
        // Entries without a usable id are left out of all three results, which keeps the text, ids
        // and names in agreement.
        if (style.id <= 0)
            continue;

        ids.add (style.id);
        names.add (style.name);
        text << style.name << ", ";
    }

    return text;
}

juce::var VTSoundPack::stylesData (const Data& d)
{
    // Gives a void value rather than an empty array when there is no styles text.
    if (d.styles.isEmpty())
        return {};

    // Each id goes back with the name it was read with. Splitting the text at commas would shift the ids
    // after a name that holds a comma; the split is only the fallback for styles set by other means.
    const bool namesAsRead = d.styleNames.size() == d.styleIds.size() && d.styleNames.joinIntoString (", ") == d.styles;
    const auto names = namesAsRead ? d.styleNames : splitStyleNames (d.styles);

    juce::Array<juce::var> array;

    for (int i = 0; i < names.size(); ++i)
    {
        auto* style = new juce::DynamicObject();
        style->setProperty ("name", names[i]);
        // When the split gives more names than there are ids, the surplus names get id 0: with
        // three names and two ids, the third is written with 0. readData drops such an entry when
        // it reads it back.
        style->setProperty ("style_id", i < d.styleIds.size() ? d.styleIds.getUnchecked (i) : 0);
        array.add (juce::var (style));
    }

    return array;
}

// Built from one snapshot, so the fields belong together and include a refresh that still waits.
// The keys are those that readData, applyThumbnails and applyDownloadedItems read.
juce::var VTSoundPack::getData()
{
    const auto d = snapshot();
    auto* object = new juce::DynamicObject();
    // Takes ownership at once; the raw pointer stays valid as long as result lives.
    juce::var result (object);

    object->setProperty ("version", d.version);
    // Asking for a URL makes the thumbnail if there is none yet, so writing a pack also creates
    // these five objects.
    object->setProperty ("image_rect", makeIfMissing (rectThumbnail, ThumbnailType::Image)->getURL());
    object->setProperty ("image", makeIfMissing (thumbnail, ThumbnailType::Image)->getURL());
    object->setProperty ("image_rectangular", makeIfMissing (rectangularThumbnail, ThumbnailType::Image)->getURL());
    object->setProperty ("image_plugin", makeIfMissing (pluginThumbnail, ThumbnailType::Image)->getURL());
    object->setProperty ("xml", makeIfMissing (uiModel, ThumbnailType::PluginUi)->getURL());
    object->setProperty ("type", (int)d.type);
    object->setProperty ("id", d.id);
    object->setProperty ("name", d.name);
    object->setProperty ("description", d.description);
    object->setProperty ("subtitle", d.subtitle);
    object->setProperty ("created", d.created.toString());
    object->setProperty ("updated_at", d.updatedAt.toString());
    object->setProperty ("published_at", d.publishedAt.toString());
    object->setProperty ("first_published_at", d.firstPublishedAt.toString());
    object->setProperty ("content_updated_at", d.contentUpdatedAt.toString());
    object->setProperty ("visible", d.visible);
    object->setProperty ("favourite", d.favourite);
    object->setProperty ("user_name", d.userName);
    object->setProperty ("popularity", (double)d.popularity);
    object->setProperty ("free", d.free);
    object->setProperty ("user_url", d.userUrl);
    object->setProperty ("user_id", d.userId);
    object->setProperty ("synced", d.synced);

    // The creation values are written only when set. readData takes an absent key as keep, so
    // reading this object into a pack that already has such a value does not clear it.
    if (d.creationSentAt > 0)
        object->setProperty ("creation_sent_at", d.creationSentAt);

    if (d.creationSentName.isNotEmpty())
        object->setProperty ("creation_sent_name", d.creationSentName);

    if (d.creationSentForm.isNotEmpty())
        object->setProperty ("creation_sent_form", d.creationSentForm);

    if (d.creationMadeId > 0)
        object->setProperty ("creation_made_id", d.creationMadeId);

    if (d.creationWithdrawn)
        object->setProperty ("creation_withdrawn", true);

    auto* preview = new juce::DynamicObject();
    preview->setProperty ("file", d.previewFile);
    preview->setProperty ("hash", d.previewHash);
    preview->setProperty ("OGG-128", d.previewUrl);
    object->setProperty ("preview_files", juce::var (preview));

    object->setProperty ("styles", stylesData (d));

    auto* info = new juce::DynamicObject();
    info->setProperty ("items", d.items);
    info->setProperty ("offline_items", d.offlineItems);
    info->setProperty ("instruments", d.instruments);
    info->setProperty ("loops", d.loops);
    info->setProperty ("one_shot", d.oneShots);
    info->setProperty ("download_size", d.downloadSize);
    object->setProperty ("info", juce::var (info));

    juce::Array<juce::var> downloaded;
    {
        // Held for the whole loop, since a record added or removed by another thread would break
        // the iteration.
        const juce::ScopedReadLock sl (downloadedItems.getLock());

        for (auto& [key, record] : downloadedItems.getMap())
        {
            auto* element = new juce::DynamicObject();
            element->setProperty ("id", record.id);
            element->setProperty ("relativePath", record.relativePath);
            element->setProperty ("totalSize", record.totalSize);
            downloaded.add (juce::var (element));
        }
    }

    object->setProperty ("downloadedItems", downloaded.isEmpty() ? juce::var() : juce::var (downloaded));
    return result;
}

//==============================================================================
std::shared_ptr<VTThumbnail> VTSoundPack::getThumbnail()
{
    return makeIfMissing (thumbnail, ThumbnailType::Image);
}

std::shared_ptr<VTThumbnail> VTSoundPack::getVerticalThumbnail()
{
    return makeIfMissing (verticalThumbnail, ThumbnailType::Image);
}

std::shared_ptr<VTThumbnail> VTSoundPack::getRectangularThumbnail()
{
    return makeIfMissing (rectangularThumbnail, ThumbnailType::Image);
}

std::shared_ptr<VTThumbnail> VTSoundPack::getUiModel()
{
    return makeIfMissing (uiModel, ThumbnailType::PluginUi);
}

// Returns the image that the thumbnail holds right after the load call; a caller must be ready for
// an invalid image if none is there.
juce::Image VTSoundPack::getHeaderBackground()
{
    auto header = getRectangularThumbnail();
    header->load (false);
    return header->getImage();
}

std::shared_ptr<MediaLibListModel> VTSoundPack::getModel()
{
    // Two threads asking at the same time get the same model. It is built while the spin lock is
    // held, so its constructor must not ask this pack for a thumbnail or for the model.
    const juce::SpinLock::ScopedLockType sl (m_makeLock);

    if (model == nullptr)
        model = std::make_shared<MediaLibListModel>();

    return model;
}

juce::File VTSoundPack::getPreviewFile() const
{
    // The name comes from the service or the database: only a plain name inside the folder becomes a file.
    if (previewFile.isEmpty() || !VTMediaLibFile::isPlainFileName (previewFile))
        return {};

    // Built from the member, not from a snapshot: a preview name in a refresh that still waits
    // shows up only after applyPending.
    return PathGuard::plainChild (FoldersManager::getFolder (FoldersManager::FolderType::OFFLINE_FILES, true), previewFile);
}

// Gives 3 for a hidden pack, 1 for a new one, 2 for one with recently updated content and 0
// otherwise. The first match wins: a pack published 10 hours ago and updated 1 hour ago gives 1,
// not 2.
int VTSoundPack::getPackStatus() const
{
    if (!visible)
        return 3;

    const auto now = VTTime::now().time;
    const auto lastUpdate = LibraryUpdateDate::value.load();

    if (isRecent (publishDate (*this), now, lastUpdate))
        return 1;

    if (isRecent (contentUpdatedAt, now, lastUpdate))
        return 2;

    return 0;
}

//==============================================================================
void VTSoundPack::addDownloadedItem (VTMediaLibFile* file)
{
    if (file == nullptr)
        return;

    DownloadedItem record;
    record.id = file->getLookupId();
    record.relativePath = file->m_relativePath.toString();
    record.totalSize = file->m_totalSize;
    downloadedItems.set (record.id, record);
    // -1 means not counted: the next isAllMediaFilesLocal that gets past its record check looks at
    // the disk again.
    localFilesCount = -1;
}

void VTSoundPack::removeDownloadedItems (const juce::Array<long long>& ids)
{
    for (auto itemId : ids)
        downloadedItems.remove (itemId);

    localFilesCount = -1;
}

// Goes from cheap to costly: first the number of records, then the stored count, and only then the
// disk. With 10 items and 9 records the answer is false without a file being touched. The stored
// count does not notice files deleted from the disk by other means; pass recount to look again.
bool VTSoundPack::isAllMediaFilesLocal (bool recount)
{
    if (recount)
        localFilesCount = -1;

    {
        // The block ends the read lock before the write lock below is asked for. Two threads that
        // each kept a read lock while waiting to write would wait for each other forever.
        const juce::ScopedReadLock sl (downloadedItems.getLock());

        if ((int)downloadedItems.getMap().size() < items)
            return false;
    }

    // Copied once, so that the test and the comparison use the same number even if another thread
    // resets the count in between.
    if (const int known = localFilesCount; known >= 0)
        return known >= items;

    // Held during the disk checks, so the set of records cannot change while it is counted; other
    // users of the map wait that long.
    const juce::ScopedWriteLock sl (downloadedItems.getLock());
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    int found = 0;

    for (auto& [key, record] : downloadedItems.getMap())
    {
        // A stored path that would leave the user's folder never counts.
        if (userFolder == juce::File() || !VTMediaLibFile::isContainedRelativePath (record.relativePath))
            continue;

        const auto file = userFolder.getChildFile (record.relativePath);

        // A folder that stands at the stored path does not count as a downloaded file.
        if (file.exists() && !file.isDirectory())
            ++found;
    }

    localFilesCount = found;
    return found >= items;
}

//==============================================================================
void VTSoundPack::addListener (Listener* listener)
{
    listeners.add (listener);
}

void VTSoundPack::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

// sendNotification calls the listeners before returning and sendNotificationAsync queues the call.
// With other values the progress is stored and nobody is told.
void VTSoundPack::setProgress (float value, juce::NotificationType notification)
{
    progress = value;

    if (notification == juce::sendNotification)
        listeners.call (&Listener::downloadPackProgressChanged, this);
    else if (notification == juce::sendNotificationAsync)
        listeners.callAsync (&Listener::downloadPackProgressChanged, this);
}

void VTSoundPack::played (AudioPlayManager*)
{
    // Set before the listeners are called, so that they read the new state from the pack; paused
    // and stopped keep the same order.
    playerState = SoundsPlayerState::Playing;
    listeners.call (&Listener::updatePlayerState, this);
}

void VTSoundPack::paused (AudioPlayManager*)
{
    playerState = SoundsPlayerState::Paused;
    listeners.call (&Listener::updatePlayerState, this);
}

void VTSoundPack::stopped (AudioPlayManager* manager)
{
    // Unlike played and paused, stopping also ends the pack's registration with the manager, so
    // the pack must be registered again to follow a later playback.
    AudioPlayManagerListener::removeFromManager (manager, this);
    playerState = SoundsPlayerState::Stopped;
    listeners.call (&Listener::updatePlayerState, this);
}

//==============================================================================
int VTSoundPack::SorterByName::compareElements (VTSoundPack* first, VTSoundPack* second)
{
    return nameOrder (first, second);
}

// The more popular pack comes first; equal popularity falls back to the name.
int VTSoundPack::SorterByPopularity::compareElements (VTSoundPack* first, VTSoundPack* second)
{
    if (first->popularity > second->popularity)
        return -1;

    if (first->popularity < second->popularity)
        return 1;

    return nameOrder (first, second);
}

int VTSoundPack::SorterBySize::compareElements (VTSoundPack* first, VTSoundPack* second)
{
    // Size here is the number of items, not bytes; the pack with more items comes first.
    if (first->items != second->items)
        return first->items > second->items ? -1 : 1;

    return nameOrder (first, second);
}

int VTSoundPack::SorterByRecent::compareElements (VTSoundPack* first, VTSoundPack* second)
{
    // Reads the clock for each comparison. A pack that passes the 72-hour limit in the middle of a
    // sort would change sides; a caller that needs one consistent order takes the two times once
    // and uses compareAt.
    return compareAt (*first, *second, VTTime::now().time, LibraryUpdateDate::value.load());
}

// Compares in steps: new packs before the rest, then later content update, then later publication,
// then name. Both packs are judged by the same now and lastUpdate, so the result depends only on
// the arguments.
int VTSoundPack::SorterByRecent::compareAt (const VTSoundPack& first, const VTSoundPack& second, juce::int64 now,
                                            juce::int64 lastUpdate)
{
    const bool firstNew = isRecent (publishDate (first), now, lastUpdate);
    const bool secondNew = isRecent (publishDate (second), now, lastUpdate);

    if (firstNew != secondNew)
        return firstNew ? -1 : 1;

    // Reached with both packs new or both not new. Between two new packs the content date is
    // skipped and the publication date decides, so a later content update does not lift one new
    // pack above another.
    if (!firstNew && first.contentUpdatedAt != second.contentUpdatedAt)
        return first.contentUpdatedAt > second.contentUpdatedAt ? -1 : 1;

    if (first.publishedAt != second.publishedAt)
        return first.publishedAt > second.publishedAt ? -1 : 1;

    return nameOrder (&first, &second);
}
