#pragma once

#include "core/UserData.h"
#include "database/OrmStorage.h"
#include "database/PackSoundMapping.h"
#include "database/SoundFileMapping.h"
#include "model/SoundFile.h"

/** The busy time-out of every connection to the mapped file: 10 minutes. */
constexpr int ormBusyTimeoutMs = 600000;

namespace orm
{
template <> const Table<SoundFile>& tableOf<SoundFile>();
template <> const Table<SoundFileMapping>& tableOf<SoundFileMapping>();
template <> const Table<PackSoundMapping>& tableOf<PackSoundMapping>();
template <> const Table<UserData>& tableOf<UserData>();
} // namespace orm

/** The four mapped tables: "Sounds", "SoundFileMapping", "PackSoundMapping" and "UserData". */
std::vector<orm::TableInfo> ormTables();

/** Declares the storage over the file, brings its tables to the declared layout on one connection and sets
    its user version to 0. Throws std::system_error (SQLite's code) when the file cannot be opened or a
    statement fails. */
OrmStorage initOrmStorage (const std::string& path);
