// Writes local items through DBWrapper in one transaction and times it; in the same process, the same rows
// written by plain SQLite calls (the fair reference: statements prepared once, one transaction, foreign keys
// on, the JSON texts ready-made) into a copy of the same empty database. Both timings are the inner part:
// from the transaction's start to its commit. Also writes the same rows as SQL text for the sqlite3 tool,
// which bench/run-database runs against another copy of the empty database.
//
//   vt_database_bench <work folder> <count> [<run number>]
//
// Prints "dbwrapper_ms", "prepared_ms" and "json_ms" lines. An odd run number times the reference first.
// Leaves in the work folder: "reference.sqlite" (the empty schema, taken before the writes) and "reference.sql"
// (BEGIN, the same rows, COMMIT).
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "model/VTMediaLibFile.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
std::string quotedText (const juce::String& text)
{
    std::string result = "'";

    for (const auto character : text.toStdString())
    {
        result += character;

        if (character == '\'')
            result += '\'';
    }

    return result + "'";
}

/** The reference: the same rows written with SQLite's own calls, as a small C program would write them.
    Answers the milliseconds from BEGIN to COMMIT, or -1 on a failure. */
double writeWithPreparedStatements (const juce::File& database, const std::vector<std::string>& paths,
                                    const std::vector<std::string>& texts)
{
    sqlite3* handle = nullptr;

    if (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return -1;

    sqlite3_exec (handle, "PRAGMA foreign_keys = on", nullptr, nullptr, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* parent = nullptr;
    sqlite3_prepare_v2 (handle, "INSERT INTO SOUNDS_OFFLINE (parentId, localParent, path, type, data) VALUES (7, 1, ?1, 0, ?2)",
                        -1, &item, nullptr);
    sqlite3_prepare_v2 (handle, "INSERT INTO SOUNDS_OFFLINE_PARENTS VALUES (?1, ?2, ?3)", -1, &parent, nullptr);
    bool ok = item != nullptr && parent != nullptr;

    const auto start = std::chrono::steady_clock::now();
    ok = ok && sqlite3_exec (handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;

    for (size_t i = 0; ok && i < paths.size(); ++i)
    {
        sqlite3_bind_text (item, 1, paths[i].data(), (int)paths[i].size(), SQLITE_STATIC);
        sqlite3_bind_text (item, 2, texts[i].data(), (int)texts[i].size(), SQLITE_STATIC);
        ok = sqlite3_step (item) == SQLITE_DONE;
        sqlite3_reset (item);
        const auto id = sqlite3_last_insert_rowid (handle);

        for (const auto& [ancestor, local] : { std::pair { 7, 1 }, std::pair { 5000, 0 } })
        {
            sqlite3_bind_int64 (parent, 1, id);
            sqlite3_bind_int64 (parent, 2, ancestor);
            sqlite3_bind_int (parent, 3, local);
            ok = ok && sqlite3_step (parent) == SQLITE_DONE;
            sqlite3_reset (parent);
        }
    }

    ok = ok && sqlite3_exec (handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    sqlite3_finalize (item);
    sqlite3_finalize (parent);
    sqlite3_close (handle);
    return ok ? elapsed : -1;
}

/** Every stored row's path and data in id order, for comparing the two writers' databases. */
std::string contentOf (const juce::File& database)
{
    sqlite3* handle = nullptr;
    std::string content;

    if (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2 (handle,
                            "SELECT id, parentId, localParent, path, type, data FROM SOUNDS_OFFLINE ORDER BY id", -1, &rows,
                            nullptr);

        while (rows != nullptr && sqlite3_step (rows) == SQLITE_ROW)
            for (int column = 0; column < 6; ++column)
                content.append (reinterpret_cast<const char*> (sqlite3_column_text (rows, column))).append ("\n");

        sqlite3_finalize (rows);
    }

    sqlite3_close (handle);
    return content;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: vt_database_bench <work folder> <count> [<run number>]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File work (juce::String::fromUTF8 (argv[1]));
    const int count = juce::String (argv[2]).getIntValue();
    const bool referenceFirst = argc > 3 && juce::String (argv[3]).getIntValue() % 2 == 1;

    FoldersManager::getInstance()->setUserFolders ("bench@a.b", "DefaultEnvironment",
                                                   work.getChildFile ("library").getFullPathName());
    DBWrapper db;

    if (!db.isOpen())
        return 1;

    const auto raw = FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("vantrelle.sqlite");
    raw.copyFileTo (work.getChildFile ("reference.sqlite"));
    const auto prepared = work.getChildFile ("prepared.sqlite");
    raw.copyFileTo (prepared);

    // A local folder 7 inside a cloud folder 5000, as imported files usually lie.
    const auto application = VTMediaLibFile::DataOrigin::Application;
    VTMediaLibFile cloudFolder (juce::JSON::parse (R"({"id": 5000, "type": "folder", "title": "Imports"})"), nullptr,
                                application);
    VTMediaLibFile localFolder (
        juce::JSON::parse (R"({"id": 7, "local": true, "type": "folder", "fullPath": "/home/u/Velkora/Imports"})"), &cloudFolder,
        application);

    const char* kinds[] = { "loop", "one_shot" };
    const char* keys[] = { "C", "F#m", "A", "Ebm" };
    std::vector<std::unique_ptr<VTMediaLibFile>> items;

    for (int i = 0; i < count; ++i)
    {
        auto data = juce::DynamicObject::Ptr (new juce::DynamicObject());
        const auto name = "Dusty Keys " + juce::String (i % 97) + " " + juce::String (60 + i % 120) + " BPM take "
            + juce::String (i) + ".wav";
        data->setProperty ("local", true);
        data->setProperty ("fullPath", "/home/u/Velkora/Imports/" + name);
        data->setProperty ("filename", name);
        data->setProperty ("title", name.upToLastOccurrenceOf (".", false, false));
        data->setProperty ("soundtype", kinds[i % 2]);
        data->setProperty ("tempo", 60 + i % 120);
        data->setProperty ("key", keys[i % 4]);
        data->setProperty ("size", 100000 + i);
        data->setProperty ("owner", 4242);
        items.push_back (std::make_unique<VTMediaLibFile> (juce::var (data.get()), &localFolder, application));
    }

    // The reference rows: the paths and the JSON texts the database holds, made before the clock starts.
    std::vector<std::string> paths, texts;

    for (auto& item : items)
    {
        const auto data = item->getData();
        paths.push_back (data["fullPath"].toString().toStdString());
        texts.push_back (juce::JSON::toString (data, true, 15).toStdString());
    }

    // The extra reference: the same rows as SQL text, in one transaction, for the sqlite3 tool.
    {
        std::ofstream sql (work.getChildFile ("reference.sql").getFullPathName().toStdString());
        sql << "BEGIN;\n";

        // The table is empty, so the new rows get the ids 1, 2, ...
        for (size_t i = 0; i < items.size(); ++i)
        {
            const auto data = items[i]->getData();
            const auto id = std::to_string (i + 1);
            sql << "INSERT INTO SOUNDS_OFFLINE VALUES (" << id << ", 7, 1, " << quotedText (data["fullPath"].toString())
                << ", 0, " << quotedText (juce::JSON::toString (data, true, 15)) << ");\n"
                << "INSERT INTO SOUNDS_OFFLINE_PARENTS VALUES (" << id << ", 7, 1);\n"
                << "INSERT INTO SOUNDS_OFFLINE_PARENTS VALUES (" << id << ", 5000, 0);\n";
        }

        sql << "COMMIT;\n";
    }

    // What the JSON forms alone cost: each write makes the item's one-line JSON text once.
    const auto jsonStart = std::chrono::steady_clock::now();
    size_t jsonBytes = 0;

    for (auto& item : items)
        jsonBytes += item->getDataText().size();

    const auto jsonElapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - jsonStart).count();

    double preparedElapsed = -1;

    if (referenceFirst)
        preparedElapsed = writeWithPreparedStatements (prepared, paths, texts);

    const auto start = std::chrono::steady_clock::now();
    const bool stored = db.transaction (
        [&]
        {
            for (auto& item : items)
                if (db.addOfflineFile (item.get(), &localFolder, {}) <= 0)
                    return false;

            return true;
        });
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    if (!referenceFirst)
        preparedElapsed = writeWithPreparedStatements (prepared, paths, texts);

    if (!stored || preparedElapsed < 0)
        return 1;

    // Both writers stored the same rows, byte for byte.
    const auto written = contentOf (raw);

    if (written.empty() || written != contentOf (prepared))
    {
        std::cerr << "the two writers stored different rows\n";
        return 1;
    }

    std::cout << "dbwrapper_ms " << elapsed << std::endl;
    std::cout << "prepared_ms " << preparedElapsed << std::endl;
    std::cout << "json_ms " << jsonElapsed << " (" << jsonBytes / items.size() << " bytes per item)" << std::endl;
    return 0;
}
