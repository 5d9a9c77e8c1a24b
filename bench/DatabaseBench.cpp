// Writes local items through DBWrapper in one transaction and times it; also writes the same rows as SQL
// text for the sqlite3 tool, which bench/run-database runs against a copy of the same empty database.
//
//   vt_database_bench <work folder> <count>
//
// Prints "dbwrapper_ms <milliseconds>". Leaves in the work folder: "reference.sqlite" (the empty schema, taken
// before the writes) and "reference.sql" (BEGIN, the same rows, COMMIT).
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "model/VTMediaLibFile.h"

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
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: vt_database_bench <work folder> <count>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File work (juce::String::fromUTF8 (argv[1]));
    const int count = juce::String (argv[2]).getIntValue();

    FoldersManager::getInstance()->setUserFolders ("bench@a.b", "DefaultEnvironment",
                                                   work.getChildFile ("library").getFullPathName());
    DBWrapper db;

    if (!db.isOpen())
        return 1;

    const auto raw = FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("vantrelle.sqlite");
    raw.copyFileTo (work.getChildFile ("reference.sqlite"));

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

    // The reference: the same rows as SQL text, in one transaction.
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

    // What the JSON forms alone cost: each write makes the item's one-line JSON once.
    const auto jsonStart = std::chrono::steady_clock::now();
    size_t jsonBytes = 0;

    for (auto& item : items)
        jsonBytes += juce::JSON::toString (item->getData(), true, 15).getNumBytesAsUTF8();

    const auto jsonElapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - jsonStart).count();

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

    if (!stored)
        return 1;

    std::cout << "dbwrapper_ms " << elapsed << std::endl;
    std::cout << "json_ms " << jsonElapsed << " (" << jsonBytes / items.size() << " bytes per item)" << std::endl;
    return 0;
}
