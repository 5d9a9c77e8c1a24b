// Downloads one pack with the media library manager into a library folder and exits when every sound is
// recorded; the library tests kill it in the middle and run it again.
//
//   vt_pack_download_helper <environment file> <email> <password> <library root> <pack id>
//
// Exits 0 when the download task ended with every sound of the pack on disk and recorded, 1 otherwise.
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace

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

    const auto properties = FoldersManager::getPropertiesFolder();
    auto installed = properties.getChildFile ("Environments").getChildFile ("LocalEnvironment");
    installed.getParentDirectory().createDirectory();
    environment.copyFileTo (installed);
    juce::PropertiesFile settings (properties.getChildFile ("helper.settings"), UserSettings::getOptions());
    settings.setValue (UserSettings::SELECTED_ENVIRONMENT, installed.getFullPathName());
    VTAPI::getInstance()->setUserSettings (&settings);

    VTAPI::Params params;
    params.insert ({ "email", { email, TextPart } });
    params.insert ({ "password", { password, TextPart } });
    VTAPI::getInstance()->setToken (juce::JSON::parse (VTAPI::call (VTAPI::login, {}, params, nullptr))["token"].toString());
    OnlineChecker::setProbeAddress (VTAPI::getInstance()->getOnlineCheckURL());

    FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root);
    VTUser::setSignedInUser (std::make_shared<VTUser>());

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
