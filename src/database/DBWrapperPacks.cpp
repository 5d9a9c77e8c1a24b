// The operations of DBWrapper on offline packs and their contents, offline edits and downloads.
#include "core/JsonLineWriter.h"
#include "core/VTJson.h"
#include "database/DBRawBatch.h"
#include "database/DBWrapper.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"

#include <sys/stat.h>

namespace
{
/** The value as juce::JSON::toString (value, true, 15) writes it, made without the framework's stream (a pack's
    record lists every sound downloaded from it). */
std::string oneLineJson (const juce::var& value)
{
    JsonLineWriter writer;
    writer.value (value);
    return writer.take();
}

long long idOf (const juce::var& data)
{
    return static_cast<juce::int64> (data["id"]);
}

long long wireIdOf (const juce::var& data)
{
    return static_cast<bool> (data["local"]) ? -100 - idOf (data) : idOf (data);
}

/** A pack's key in the pack tables: -5 - id for a pack created offline, else its id. */
long long packKeyOf (const VTSoundPack& pack)
{
    return pack.offline ? -5 - static_cast<long long> (pack.id) : static_cast<long long> (pack.id);
}

long long typeOf (const VTSoundPack& pack)
{
    return static_cast<int> (pack.type);
}

/** The "type" of a pack's JSON as an integer; 0 when there is none. */
long long typeOf (const juce::var& data)
{
    return static_cast<int> (data["type"]);
}

/** The kind column of PACK_CONTENT_OFFLINE: 1 for a pack, 0 for every kind of collection. Writers and
    readers map the same way, so that content stored under one collection kind is found under the other:
    an addition to a factory collection is stored as kind 0 and the collection's list reads kind 0, so a
    count or a removal that asked for kind 2 would see nothing (a count of 0 beside a list of items, a row
    that no removal ever deletes). */
long long contentKind (PackType type)
{
    return static_cast<int> (type) == 1 ? 1 : 0;
}

/** The file system's identifier of the file, 0 when there is none. */
long long inodeOf (const juce::File& file)
{
    struct stat status
    {
    };

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return 0;

    return static_cast<long long> (status.st_ino);
}

juce::Array<juce::var> parseData (const std::vector<DBRow>& rows)
{
    juce::Array<juce::var> result;
    result.ensureStorageAllocated (static_cast<int> (rows.size()));

    for (const auto& row : rows)
        result.add (VTJson::fromString (row.at ("data").toString()));

    return result;
}
} // namespace

//==============================================================================
long long DBWrapper::addOfflinePack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return 0;

    // Past every id given before, those of the packs that have gone included: a view, a queued task or a row that
    // still names a pack by its offline key must never name the next pack made offline.
    return rawInsert ("INSERT INTO PACKS_OFFLINE VALUES ((SELECT COALESCE (MAX (id), 0) + 1 FROM "
                      "(SELECT id FROM PACKS_OFFLINE UNION ALL SELECT id FROM PACKS_OFFLINE_DONE)), ?1, ?2);",
                      { typeOf (*pack), oneLineJson (pack->getData()) });
}

void DBWrapper::updateOfflinePack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    rawExecute ("UPDATE PACKS_OFFLINE SET data = ?1 WHERE id = ?2",
                { oneLineJson (pack->getData()), static_cast<long long> (pack->id) });
}

void DBWrapper::removeOfflinePack (long long offlinePackId, long long newId)
{
    const auto key = -5 - offlinePackId;
    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    // Only the rows of the pack's own kind are its contents: a collection and a pack are never one another's.
    const auto kind = rawQuery ("SELECT type FROM PACKS_OFFLINE WHERE id = ?1;", { offlinePackId });

    if (kind.empty())
        return;

    const auto contentKindOf = kind.front().at ("type").toString().getIntValue() == 1 ? 1LL : 0LL;
    const bool contentDone = newId != 0
        ? rawExecute ("UPDATE PACK_CONTENT_OFFLINE SET packId = ?1 WHERE packId = ?2 AND type = ?3;",
                      { newId, key, contentKindOf })
        : rawExecute ("DELETE FROM PACK_CONTENT_OFFLINE WHERE packId = ?1 AND type = ?2;", { key, contentKindOf });

    if (contentDone
        && rawExecute ("INSERT OR REPLACE INTO PACKS_OFFLINE_DONE SELECT id, type, ?2 FROM PACKS_OFFLINE WHERE id = ?1;",
                       { offlinePackId, newId })
        && rawExecute ("DELETE FROM PACKS_OFFLINE WHERE id = ?1;", { offlinePackId }))
        batch.commit();
}

long long DBWrapper::offlinePackFate (long long offlinePackId)
{
    const auto rows = rawQuery ("SELECT newId FROM PACKS_OFFLINE_DONE WHERE id = ?1;", { offlinePackId });
    return rows.empty() ? -1 : rows.front().at ("newId").toString().getLargeIntValue();
}

juce::Array<juce::var> DBWrapper::getOfflinePacks()
{
    juce::Array<juce::var> packs;

    for (const auto& row : rawQuery ("SELECT * FROM PACKS_OFFLINE"))
    {
        auto pack = VTJson::fromString (row.at ("data").toString());

        if (auto* object = pack.getDynamicObject())
        {
            object->setProperty ("id", row.at ("id"));
            object->setProperty ("offline", 1);
            packs.add (pack);
        }
    }

    return packs;
}

void DBWrapper::addMediaToPackOffline (long long packKey, PackType type, long long mediaId)
{
    rawExecute ("INSERT OR REPLACE INTO PACK_CONTENT_OFFLINE VALUES (?1, ?2, ?3);", { packKey, contentKind (type), mediaId });
}

void DBWrapper::removeMediaFromPackOffline (long long packKey, PackType type, long long mediaId)
{
    rawExecute ("DELETE FROM PACK_CONTENT_OFFLINE WHERE packId = ?1 AND mediaId = ?2 AND type = ?3;",
                { packKey, mediaId, contentKind (type) });
}

void DBWrapper::updateMediaPackOffline (long long oldWireId, long long newId)
{
    rawExecute ("UPDATE PACK_CONTENT_OFFLINE SET mediaId = ?1 WHERE mediaId = ?2;", { newId, oldWireId });
}

std::map<long long, juce::Array<long long>> DBWrapper::getOfflinePacksContent (PackType type)
{
    std::map<long long, juce::Array<long long>> contents;

    for (const auto& row : rawQuery ("SELECT * FROM PACK_CONTENT_OFFLINE WHERE type = ?1;", { contentKind (type) }))
        contents[row.at ("packId").toString().getLargeIntValue()].add (row.at ("mediaId").toString().getLargeIntValue());

    return contents;
}

void DBWrapper::addMediaRemovalOffline (long long packKey, PackType type, long long mediaId)
{
    removeMediaRemovalOffline (packKey, type, mediaId);
    rawExecute ("INSERT INTO PACK_CONTENT_REMOVED_OFFLINE VALUES (?1, ?2, ?3);", { packKey, contentKind (type), mediaId });
}

void DBWrapper::removeMediaRemovalOffline (long long packKey, PackType type, long long mediaId)
{
    rawExecute ("DELETE FROM PACK_CONTENT_REMOVED_OFFLINE WHERE packId = ?1 AND mediaId = ?2 AND type = ?3;",
                { packKey, mediaId, contentKind (type) });
}

std::map<long long, juce::Array<long long>> DBWrapper::getOfflinePacksRemovals (PackType type)
{
    std::map<long long, juce::Array<long long>> removals;

    for (const auto& row : rawQuery ("SELECT * FROM PACK_CONTENT_REMOVED_OFFLINE WHERE type = ?1;", { contentKind (type) }))
        removals[row.at ("packId").toString().getLargeIntValue()].add (row.at ("mediaId").toString().getLargeIntValue());

    return removals;
}

juce::Array<long long> DBWrapper::getOfflinePackContent (long long packKey, PackType type)
{
    juce::Array<long long> ids;

    for (const auto& row :
         rawQuery ("SELECT * FROM PACK_CONTENT_OFFLINE WHERE type = ?1 and packId = ?2;", { contentKind (type), packKey }))
        ids.add (row.at ("mediaId").toString().getLargeIntValue());

    return ids;
}

int DBWrapper::getNumOfOfflinePackContent (long long packKey, PackType type)
{
    int count = 0;

    for (const auto& row : rawQuery ("SELECT count(*) as numOfItems FROM PACK_CONTENT_OFFLINE WHERE type = ?1 and packId = ?2;",
                                     { contentKind (type), packKey }))
        count += row.at ("numOfItems").toString().getIntValue();

    return count;
}

//==============================================================================
void DBWrapper::editSound (VTMediaLibFile* item)
{
    if (item == nullptr || m_handle == nullptr)
        return;

    const juce::ScopedLock sl (rawLock());
    setItemModifiedTime (item, juce::Time::currentTimeMillis());

    if (item->getItemAsFile().exists())
        addDownloadedSounds ({ item });

    const auto data = item->getData();
    rawExecute ("INSERT OR REPLACE INTO EDITED_SOUNDS VALUES (?1, ?2);", { wireIdOf (data), oneLineJson (data) });
}

void DBWrapper::removeEditedSound (VTMediaLibFile* item)
{
    if (item != nullptr)
        rawExecute ("DELETE FROM EDITED_SOUNDS WHERE id = ?1;", { wireIdOf (item->getData()) });
}

juce::Array<juce::var> DBWrapper::getEditedSounds()
{
    return parseData (rawQuery ("SELECT * FROM EDITED_SOUNDS;"));
}

void DBWrapper::editPack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    rawExecute ("INSERT OR REPLACE INTO EDITED_PACKS VALUES (?1, ?2, ?3);",
                { static_cast<long long> (static_cast<int> (packKeyOf (*pack))), typeOf (*pack), oneLineJson (pack->getData()) });
}

void DBWrapper::removeEditedPack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    rawExecute ("DELETE FROM EDITED_PACKS WHERE id = ?1 AND type = ?2 ;", { packKeyOf (*pack), typeOf (*pack) });
}

juce::Array<juce::var> DBWrapper::getEditedPacks()
{
    return parseData (rawQuery ("SELECT * FROM EDITED_PACKS"));
}

//==============================================================================
bool DBWrapper::addDownloadedSounds (const juce::Array<VTMediaLibFile*>& items, bool readLocalIds)
{
    std::vector<DownloadedRow> rows;
    rows.reserve ((size_t)items.size());

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        // Sound sources are never recorded here: their identifiers are left as they are too.
        if (readLocalIds && item->snapshot().mainType != MediaMainType::SoundSource)
            setItemLocalId (item, inodeOf (item->getItemAsFile()));

        if (auto row = downloadedRowOf (item))
            rows.push_back (std::move (*row));
    }

    return addDownloadedRows (rows);
}

std::optional<DBWrapper::DownloadedRow> DBWrapper::downloadedRowOf (VTMediaLibFile* item)
{
    if (item == nullptr)
        return std::nullopt;

    // A copy: a list load may be refreshing the item on the message thread meanwhile.
    const auto data = item->snapshot();

    if (data.mainType == MediaMainType::SoundSource)
        return std::nullopt;

    return DownloadedRow { static_cast<long long> (item->getLookupId()),
                           static_cast<long long> (data.parent != nullptr ? data.parent->getLookupId() : data.parentId),
                           data.isFolder, item->getDataText (data) };
}

bool DBWrapper::addDownloadedRows (const std::vector<DownloadedRow>& rows)
{
    RawBatch batch (*this);

    if (!batch.isBegun())
        return false;

    try
    {
        auto insert = m_connection->statement ("INSERT OR REPLACE INTO DOWNLOADED_SOUNDS VALUES (?1, ?2, ?3, ?4);");

        for (const auto& row : rows)
        {
            insert.bindAll ({ row.id, row.parentId, static_cast<long long> (row.isFolder ? 1 : 0), row.data });
            insert.step();
            insert.reset();
        }
    }
    catch (const std::system_error&)
    {
        return false; // rolled back: all or nothing
    }

    return batch.commit();
}

void DBWrapper::removeDownloadedSounds (const juce::Array<VTMediaLibFile*>& items)
{
    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto data = item->getData();

        if (!rawExecute ("DELETE FROM DOWNLOADED_SOUNDS WHERE id = ?1", { wireIdOf (data) })
            || !writeComponentLinks (data["filename"].toString().toStdString(), {}, true))
            return;
    }

    batch.commit();
}

std::optional<std::unordered_set<long long>> DBWrapper::recordedDownloadIds (const std::vector<long long>& ids)
{
    std::unordered_set<long long> recorded;

    if (ids.empty())
        return recorded;

    if (m_handle == nullptr)
        return std::nullopt;

    const juce::ScopedLock sl (rawLock());

    try
    {
        auto find = m_connection->statement ("SELECT 1 FROM DOWNLOADED_SOUNDS WHERE id = ?1;");

        for (const auto id : ids)
        {
            find.bindAll ({ id });

            if (find.step())
                recorded.insert (id);

            find.reset();
        }
    }
    catch (const std::system_error&)
    {
        return std::nullopt;
    }

    return recorded;
}

void DBWrapper::getDownloadedSounds (juce::Array<juce::var>& items)
{
    items.addArray (parseData (rawQuery ("SELECT * FROM DOWNLOADED_SOUNDS;")));
}

void DBWrapper::addDownloadedPacks (const std::map<int, juce::var>& packs)
{
    if (packs.empty() || m_handle == nullptr)
        return;

    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    try
    {
        auto insert = m_connection->statement ("INSERT OR REPLACE INTO DOWNLOADED_PACKS VALUES (?1, ?2, ?3);");

        for (const auto& [id, data] : packs)
        {
            insert.bindAll ({ static_cast<long long> (id), typeOf (data), oneLineJson (data) });
            insert.step();
            insert.reset();
        }
    }
    catch (const std::system_error&)
    {
        return;
    }

    batch.commit();
}

void DBWrapper::updatePack (long long id, const juce::var& data)
{
    // The key is (id, type): a pack and a collection may share an id.
    rawExecute ("UPDATE DOWNLOADED_PACKS SET data = ?3 WHERE id = ?1 AND type = ?2;",
                { static_cast<long long> (static_cast<int> (id)), typeOf (data), oneLineJson (data) });
}

juce::Array<juce::var> DBWrapper::getDownloadedPacks()
{
    return parseData (rawQuery ("SELECT * FROM DOWNLOADED_PACKS ORDER BY type DESC, id ASC;"));
}

void DBWrapper::setItemLocalId (VTMediaLibFile* item, long long localId)
{
    item->m_localId = localId;
}

void DBWrapper::setItemModifiedTime (VTMediaLibFile* item, juce::int64 millisecondsSince1970)
{
    // The list's rows show the time (their "updated" badge): from a task it changes as every shown field does,
    // on the message thread, while the record written below already carries it.
    item->refreshFields ([millisecondsSince1970] (VTMediaLibFile::Data& data)
                         { data.modified = VTTime (millisecondsSince1970); });
}
