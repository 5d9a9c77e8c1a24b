// The operations of DBWrapper on library items: offline items and their ancestors, offline tags, untracked
// files and the removal of sound sources. Items are read through their JSON form (getData), which carries
// every field these operations store or select on.
#include "core/JsonLineWriter.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBRawBatch.h"
#include "database/DBWrapper.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"

#include <set>

using namespace orm;

namespace
{
std::string text (const juce::var& value)
{
    return value.toString().toStdString();
}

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

bool isLocal (const juce::var& data)
{
    return static_cast<bool> (data["local"]);
}

/** How the tables outside the local store know an item: -100 - id for a local item, else its id. */
long long wireIdOf (const juce::var& data)
{
    return isLocal (data) ? -100 - idOf (data) : idOf (data);
}

/** The stored path of an item: its full path, or its relative path when it has none. */
std::string storedPathOf (const juce::var& data)
{
    const auto full = data["fullPath"].toString();
    return (full.isNotEmpty() ? full : data["relativePath"].toString()).toStdString();
}

/** storedPathOf for an item's fields as snapshot() gives them, rather than its JSON object. The item's members
    are not read: a move the scan has just followed reaches them only later, on the message thread, while the copy
    has it at once, and the path is stored with the data text made from that same copy. */
std::string storedPathOf (const VTMediaLibFile::Data& data)
{
    const auto& full = data.localFile.getFullPathName();
    return (full.isNotEmpty() ? full : data.relativePath.toString()).toStdString();
}

/** A statement's integer parameters, each made in place as a long long. Written in braces, the list would copy each
    value out of a temporary array, and an optimised build warns that the copy's branch for a text reads a text that
    was never made (a branch never taken: the values hold no text). */
template <typename... Integers> std::vector<SqlValue> integerParameters (Integers... values)
{
    static_assert ((std::is_same_v<Integers, long long> && ...));
    std::vector<SqlValue> parameters;
    parameters.reserve (sizeof...(values));
    (parameters.emplace_back (std::in_place_type<long long>, values), ...);
    return parameters;
}

/** An item's (id, local flag), from its lookup id: -100 - id for a local item, the id otherwise. */
std::pair<long long, bool> idAndLocalOf (const VTMediaLibFile& item)
{
    const auto lookupId = static_cast<long long> (item.getLookupId());
    const bool local = lookupId <= -100;
    return { local ? -100 - lookupId : lookupId, local };
}

/** The item's parent, the parent's parent, and so on: (id, local flag) nearest first. */
std::vector<std::pair<long long, bool>> ancestorsOf (VTMediaLibFile* item)
{
    std::vector<std::pair<long long, bool>> chain;

    for (auto* ancestor = item->getParent(); ancestor != nullptr; ancestor = ancestor->getParent())
    {
        chain.push_back (idAndLocalOf (*ancestor));

        if (chain.size() > 10000) // a cycle of parents would never end
            break;
    }

    return chain;
}

void logError (const std::system_error& error)
{
    VTLogger::writeToLog (juce::String::fromUTF8 (error.what()), LogLevel::Error);
}
} // namespace

//==============================================================================
long long DBWrapper::addOfflineTag (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag == nullptr)
        return 0;

    return rawInsert ("INSERT OR REPLACE INTO TAGS_OFFLINE VALUES (?1, ?2);", { nullptr, oneLineJson (tag->getData()) });
}

void DBWrapper::removeOfflineTag (std::shared_ptr<VTMediaLibTag> tag)
{
    if (tag != nullptr)
        rawExecute ("DELETE FROM TAGS_OFFLINE WHERE id = ?1",
                    { static_cast<long long> (static_cast<int> (tag->getData()["id"])) });
}

void DBWrapper::addUntrackedFile (VTMediaLibFile* item)
{
    if (item == nullptr)
        return;

    const auto data = item->getData();
    rawExecute ("INSERT OR REPLACE INTO UNTRACKED_FILES VALUES (?1, ?2);",
                { static_cast<long long> (static_cast<juce::int64> (data["localId"])), storedPathOf (data) });
}

//==============================================================================
void DBWrapper::deleteSoundSources (const juce::Array<VTMediaLibFile*>& items)
{
    if (items.isEmpty())
        return;

    const juce::ScopedLock sl (ormLock());

    try
    {
        auto& storage = getOrmStorage();
        storage.transaction (
            [&]
            {
                try
                {
                    for (auto* item : items)
                    {
                        const auto data = item->getData();
                        const auto id = idOf (data);

                        if (isLocal (data) || id <= 0)
                            storage.remove<SoundFile> (id);
                        else
                            storage.remove_all<SoundFile> (where (c (&SoundFile::cloudId) == id));

                        storage.remove_all<SoundFileMapping> (
                            where (c (&SoundFileMapping::soundFileUuid) == text (data["filename"])));
                    }

                    return true;
                }
                catch (const std::system_error& error)
                {
                    VTLogger::writeToLog ("deleteSoundSources" + juce::String::fromUTF8 (error.what()), LogLevel::Error);
                    return false;
                }
            });
    }
    catch (const std::system_error& error)
    {
        VTLogger::writeToLog ("deleteSoundSources" + juce::String::fromUTF8 (error.what()), LogLevel::Error);
    }
}

//==============================================================================
bool DBWrapper::writeAncestors (long long id, const std::vector<std::pair<long long, bool>>& ancestors, bool rowWritten)
{
    if (!rawExecute ("DELETE FROM SOUNDS_OFFLINE_PARENTS WHERE id = ?1", { id }))
        return false;

    try
    {
        // Nothing for an item without a row; a repeated ancestor (a cycle of parents) once.
        auto insert = m_connection->statement (rowWritten ? "INSERT OR IGNORE INTO SOUNDS_OFFLINE_PARENTS VALUES (?1, ?2, ?3);"
                                                          : "INSERT OR IGNORE INTO SOUNDS_OFFLINE_PARENTS SELECT ?1, ?2, ?3 "
                                                            "WHERE EXISTS (SELECT 1 FROM SOUNDS_OFFLINE WHERE id = ?1);");

        for (const auto& [ancestorId, local] : ancestors)
        {
            insert.bindAll ({ id, ancestorId, static_cast<long long> (local ? 1 : 0) });
            insert.step();
            insert.reset();
        }

        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

bool DBWrapper::writeComponentLinks (const std::string& fileName, const juce::Array<juce::String>& componentUuids,
                                     bool removeInstead)
{
    const juce::ScopedLock sl (ormLock());

    try
    {
        auto& storage = getOrmStorage();
        return storage.transaction (
            [&]
            {
                if (removeInstead)
                    storage.remove_all<SoundFileMapping> (where (c (&SoundFileMapping::soundFileUuid) == fileName));
                else
                    for (const auto& uuid : componentUuids)
                        storage.insert (SoundFileMapping { fileName, uuid.toStdString() });

                return true;
            });
    }
    catch (const std::system_error& error)
    {
        logError (error);
        return false;
    }
}

long long DBWrapper::addOfflineFile (VTMediaLibFile* item, VTMediaLibFile* parent,
                                     const juce::Array<juce::String>& componentUuids)
{
    if (m_handle == nullptr || item == nullptr || parent == nullptr)
        return 0;

    const auto [parentId, parentLocal] = idAndLocalOf (*parent);
    const auto data = item->snapshot();
    const std::vector<SqlValue> columns { parentId, static_cast<long long> (parentLocal ? 1 : 0), storedPathOf (data),
                                          static_cast<long long> (item->m_isFolder ? 1 : 0), item->getDataText (data) };

    RawBatch batch (*this);

    if (!batch.isBegun())
        return 0;

    // An item stored again under its path keeps its id, so that its children and every row naming it stay valid.
    long long id = 0;

    try
    {
        auto upsert = m_connection->statement (
            "INSERT INTO SOUNDS_OFFLINE (parentId, localParent, path, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT (path) DO UPDATE SET parentId = excluded.parentId, localParent = excluded.localParent, "
            "type = excluded.type, data = excluded.data RETURNING id;");
        upsert.bindAll (columns);

        if (upsert.step())
            id = upsert.getInt64 (0);

        while (upsert.step())
        {
        }
    }
    catch (const std::system_error&)
    {
        return 0;
    }

    if (id == 0)
        return 0;

    if (!writeAncestors (id, ancestorsOf (item), true))
        return 0;

    if (!componentUuids.isEmpty() && !writeComponentLinks (item->m_fileName.toStdString(), componentUuids, false))
        return 0;

    return batch.commit() ? id : 0;
}

void DBWrapper::updateOfflineFile (VTMediaLibFile* item)
{
    if (item == nullptr)
        return;

    const auto data = item->snapshot();
    rawExecute ("UPDATE SOUNDS_OFFLINE SET data = ?1, path = ?2 WHERE id = ?3",
                { item->getDataText (data), storedPathOf (data), static_cast<long long> (item->m_id) });
}

void DBWrapper::updateOfflineFiles (const juce::Array<VTMediaLibFile*>& items)
{
    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto data = item->snapshot();

        if (!rawExecute ("UPDATE SOUNDS_OFFLINE SET data = ?1, path = ?2 WHERE id = ?3",
                         { item->getDataText (data), storedPathOf (data), static_cast<long long> (item->m_id) }))
            return;
    }

    batch.commit();
}

void DBWrapper::moveOfflineFile (VTMediaLibFile* item, VTMediaLibFile* newParent)
{
    if (item == nullptr || newParent == nullptr)
        return;

    const auto [parentId, parentLocal] = idAndLocalOf (*newParent);
    rawExecute ("UPDATE SOUNDS_OFFLINE SET parentId = ?1, localParent = ?2 WHERE id = ?3;",
                integerParameters (parentId, static_cast<long long> (parentLocal ? 1 : 0), idAndLocalOf (*item).first));
}

void DBWrapper::updateParentsForOfflineFiles (const juce::Array<VTMediaLibFile*>& items)
{
    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    for (auto* item : items)
        if (item != nullptr && !writeAncestors (item->m_id, ancestorsOf (item)))
            return;

    batch.commit();
}

void DBWrapper::updateParentOfflineId (long long oldParentId, long long newParentId)
{
    RawBatch batch (*this);

    // Only rows whose parent is the local item: a cloud parent may carry the same number.
    if (batch.isBegun()
        && rawExecute ("UPDATE SOUNDS_OFFLINE SET parentId = ?1, localParent = 0 WHERE parentId = ?2 AND localParent = 1;",
                       { newParentId, oldParentId })
        && rawExecute (
            "UPDATE SOUNDS_OFFLINE_PARENTS SET parentId = ?1, localParent = 0 WHERE parentId = ?2 AND localParent = 1;",
            { newParentId, oldParentId }))
        batch.commit();
}

void DBWrapper::deleteOfflineFile (long long id)
{
    rawExecute ("DELETE FROM SOUNDS_OFFLINE WHERE id = ?1;", { id });
}

void DBWrapper::deleteOfflineFiles (const juce::Array<VTMediaLibFile*>& items)
{
    if (items.isEmpty())
        return;

    RawBatch batch (*this);

    if (!batch.isBegun())
        return;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        const auto data = item->getData();

        if (!rawExecute ("DELETE FROM SOUNDS_OFFLINE WHERE id = ?1", { idOf (data) })
            || !rawExecute ("DELETE FROM PACK_CONTENT_OFFLINE WHERE mediaId = ?1", { wireIdOf (data) })
            || !writeComponentLinks (text (data["filename"]), {}, true))
            return;
    }

    batch.commit();
}

//==============================================================================
juce::var DBWrapper::readItemRow (const DBRow& row)
{
    auto item = VTJson::fromString (row.at ("data").toString());

    if (auto* object = item.getDynamicObject())
    {
        object->setProperty ("id", row.at ("id"));
        object->setProperty ("local", true);
        object->setProperty ("parent", row.at ("parentId"));
        object->setProperty ("isParentLocal", row.at ("localParent"));
    }

    return item;
}

void DBWrapper::getOfflineFiles (juce::Array<juce::var>& items)
{
    const auto rows = rawQuery ("SELECT * FROM SOUNDS_OFFLINE;");
    items.ensureStorageAllocated (items.size() + static_cast<int> (rows.size()));

    for (const auto& row : rows)
        items.add (readItemRow (row));
}

juce::var DBWrapper::getOfflineFileByPath (const juce::String& path)
{
    const auto rows = rawQuery ("SELECT * FROM SOUNDS_OFFLINE WHERE path = ?1", { path.toStdString() });
    return rows.empty() ? juce::var() : readItemRow (rows.front());
}

juce::Array<juce::var> DBWrapper::getOfflineContent (const juce::Array<long long>& ids)
{
    juce::Array<juce::var> items;
    constexpr int chunk = 500;

    for (int start = 0; start < ids.size(); start += chunk)
    {
        std::string marks;
        std::vector<SqlValue> values;

        for (int i = start; i < juce::jmin (ids.size(), start + chunk); ++i)
        {
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back (std::in_place_type<long long>, static_cast<long long> (ids[i]));
        }

        for (const auto& row : rawQuery (("SELECT * FROM SOUNDS_OFFLINE WHERE id IN (" + marks + ")").c_str(), values))
            items.add (readItemRow (row));
    }

    return items;
}

void DBWrapper::getOfflineIdsByParent (long long parentWireId, juce::Array<long long>& ids)
{
    const bool local = parentWireId <= -100;
    const auto parentId = local ? -100 - parentWireId : parentWireId;
    const auto rows = rawQuery ("SELECT id FROM SOUNDS_OFFLINE_PARENTS WHERE parentId = ?1 AND localParent = ?2;",
                                integerParameters (parentId, static_cast<long long> (local ? 1 : 0)));
    ids.ensureStorageAllocated (ids.size() + static_cast<int> (rows.size()));

    for (const auto& row : rows)
        ids.add (row.at ("id").toString().getLargeIntValue());
}

juce::StringArray DBWrapper::getOfflineDirs()
{
    std::set<juce::String> folders;

    for (const auto& row : rawQuery ("SELECT path FROM SOUNDS_OFFLINE;"))
    {
        const auto path = row.at ("path").toString();
        // A relative path resolves against the working folder, as a file made from it would.
        const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                            : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        folders.insert (file.getParentDirectory().getFullPathName());
    }

    juce::StringArray result;

    for (const auto& folder : folders)
        result.add (folder);

    return result;
}
