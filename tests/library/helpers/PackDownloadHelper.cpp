// Downloads one pack with the media library manager into a library folder and exits when every sound is
// recorded; the library tests kill it in the middle and run it again.
//
//   vt_pack_download_helper <environment file> <email> <password> <library root> <pack id>
//
// Exits 0 when the download task ended with every sound of the pack on disk and recorded, 1 otherwise.
#include "HelperSession.h"

#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"

#include <cstdio>

using vt::helper::runUntil;

int main (int argc, char** argv)
{
    if (argc != 6)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File environment (juce::String::fromUTF8 (argv[1]));
    const auto email = juce::String::fromUTF8 (argv[2]);
    const auto password = juce::String::fromUTF8 (argv[3]);
    const auto root = juce::String::fromUTF8 (argv[4]);
    const auto packId = juce::String (argv[5]).getIntValue();

    const auto session = vt::helper::startSession (environment, email, password, root);

    auto* manager = MediaLibManager::getInstance();

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", packId);
    object->setProperty ("type", "pack");
    auto pack = std::make_shared<VTSoundPack> (juce::var (object));

    auto task = manager->downloadPackAsync (pack, "helper", nullptr);
    const bool ended = runUntil ([&] { return !task->m_pending; }, 300000);

    int missing = 0;
    {
        const juce::ScopedLock sl (manager->m_downloadedLock);
        for (auto* item : manager->m_downloadedFiles)
            missing += item->getItemAsFile().existsAsFile() ? 0 : 1;
    }

    const auto recorded = DBWrapper().numOfDownloadedSounds();
    std::printf ("%lld\n", (long long)recorded);
    task.reset();
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    return ended && missing == 0 ? 0 : 1;
}
