// A writer for the crash test: signs a user in under the given library root and writes batches of local
// items for ever, each batch one transaction of the raw file (items with their ancestor rows and download
// records), with the items' component links in the mapped file. After each committed batch it prints
// "batch <n>" on a line of its own.
//
//   vt_offline_batch_helper <library root> <items per batch>
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "model/VTMediaLibFile.h"

#include <iostream>
#include <memory>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    FoldersManager::getInstance()->setUserFolders ("crash@a.b", "DefaultEnvironment", juce::String::fromUTF8 (argv[1]));
    const int perBatch = juce::String (argv[2]).getIntValue();

    DBWrapper db;
    VTMediaLibFile folder (juce::JSON::parse (R"({"id": 5000, "type": "folder"})"), nullptr,
                           VTMediaLibFile::DataOrigin::Application);

    // Paths of their own for each run, so that a later run adds batches instead of storing the same ones again.
    const auto run = "/L/run" + juce::String (juce::Time::currentTimeMillis()) + "-"
        + juce::String (juce::Random::getSystemRandom().nextInt());

    for (int batch = 0;; ++batch)
    {
        std::vector<std::unique_ptr<VTMediaLibFile>> items;
        juce::Array<VTMediaLibFile*> list;

        for (int i = 0; i < perBatch; ++i)
        {
            auto data = juce::DynamicObject::Ptr (new juce::DynamicObject());
            data->setProperty ("local", true);
            data->setProperty ("fullPath", run + "-batch" + juce::String (batch) + "/item" + juce::String (i) + ".wav");
            data->setProperty ("filename", "b" + juce::String (batch) + "i" + juce::String (i) + ".wav");
            items.push_back (
                std::make_unique<VTMediaLibFile> (juce::var (data.get()), &folder, VTMediaLibFile::DataOrigin::Application));
            list.add (items.back().get());
        }

        const bool stored = db.transaction (
            [&]
            {
                for (auto* item : list)
                {
                    item->m_id = db.addOfflineFile (item, &folder, { "component.zbs" });

                    if (item->m_id <= 0)
                        return false;
                }

                db.addDownloadedSounds (list);
                return true;
            });

        if (stored)
            std::cout << "batch " << batch << std::endl;
    }
}
