/*
 * Maps four record types to their SQLite tables and prepares a database file for that mapping.
 * Each tableOf specialisation builds its table on first use and returns the same object
 * afterwards; OrmStorage's templates take column names, key order and field accessors from it.
 * ormTables reduces these declarations to plain schema data, which initOrmStorage gives to a
 * storage that aligns the file before the caller receives it.
 */
#include "database/OrmSchema.h"

namespace orm
{
// Changing a declared type class, nullability, default or key makes the next sync_schema drop the
// table with its rows. The defaults of totalSize and componentsSize let a file that lacks only
// these two gain them and keep its rows.
template <> const Table<SoundFile>& tableOf<SoundFile>()
{
    // Columns in the order of the file, which differs from the record's.
    static const Table<SoundFile> table (
        "Sounds",
        { make_column ("offlineId", &SoundFile::offlineId, PrimaryKey(), Autoincrement()),
          make_column ("cloudId", &SoundFile::cloudId, Unique()), make_column ("ownerId", &SoundFile::ownerId),
          make_column ("fileName", &SoundFile::fileName), make_column ("size", &SoundFile::size),
          make_column ("totalSize", &SoundFile::totalSize, Default { "0" }),
          make_column ("componentsSize", &SoundFile::componentsSize, Default { "0" }),
          make_column ("isOffline", &SoundFile::isOffline), make_column ("isFavorite", &SoundFile::isFavorite),
          make_column ("isFactory", &SoundFile::isFactory), make_column ("name", &SoundFile::name),
          make_column ("fileHash", &SoundFile::fileHash), make_column ("tags", &SoundFile::tags),
          make_column ("previewFileHash", &SoundFile::previewFileHash),
          make_column ("localPreviewHash", &SoundFile::localPreviewHash), make_column ("createdTime", &SoundFile::createdTime),
          make_column ("modifiedTime", &SoundFile::modifiedTime), make_column ("soundSourceType", &SoundFile::soundSourceType),
          make_column ("relativePath", &SoundFile::relativePath, Unique()) });
    return table;
}

// With no key and no unique column, replace stores a repeated pair as a second row, and rows must
// be selected by clauses because keyCondition would be empty.
template <> const Table<SoundFileMapping>& tableOf<SoundFileMapping>()
{
    static const Table<SoundFileMapping> table ("SoundFileMapping",
                                                { make_column ("soundFileUuid", &SoundFileMapping::soundFileUuid),
                                                  make_column ("componentFileUuid", &SoundFileMapping::componentFileUuid) });
    return table;
}

template <> const Table<PackSoundMapping>& tableOf<PackSoundMapping>()
{
    // The key is (fileId, packId), in that order, although packId is the first column.
    static const Table<PackSoundMapping> table
        = Table<PackSoundMapping> (
              "PackSoundMapping",
              { make_column ("packId", &PackSoundMapping::packId), make_column ("fileId", &PackSoundMapping::fileId),
                make_column ("relativePath", &PackSoundMapping::relativePath),
                make_column ("fileSize", &PackSoundMapping::fileSize), make_column ("level", &PackSoundMapping::level) })
              .primaryKey ({ "fileId", "packId" });
    return table;
}

// As value is unique too, replace removes a row holding the same value under another key: with (a,
// 1) stored, replacing (b, 1) leaves only (b, 1).
template <> const Table<UserData>& tableOf<UserData>()
{
    static const Table<UserData> table (
        "UserData", { make_column ("key", &UserData::key, PrimaryKey()), make_column ("value", &UserData::value, Unique()) });
    return table;
}
} // namespace orm

std::vector<orm::TableInfo> ormTables()
{
    return { orm::tableOf<SoundFile>().info(), orm::tableOf<SoundFileMapping>().info(), orm::tableOf<PackSoundMapping>().info(),
             orm::tableOf<UserData>().info() };
}

OrmStorage initOrmStorage (const std::string& path)
{
    OrmStorage storage (path, ormTables(), ormBusyTimeoutMs);

    // No transaction spans the tables, so a failure leaves earlier ones already changed.
    storage.sync_schema();
    // Setting the version commits, with the journal's disk syncs, even when it does not change.
    if (storage.user_version() != 0)
        storage.set_user_version (0);
    return storage;
}
