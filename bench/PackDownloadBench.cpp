// Downloads one pack with the media library manager, the way bench/run-pack-download compares it with the
// curl tool: signs in to the service whose environment file is given, starts the manager on a fresh library,
// and times downloadPackAsync from the call until every sound of the pack is recorded as downloaded.
//
//   vt_pack_bench <environment file> <email> <password> <pack id> <number of sounds>
//
// Prints the milliseconds; exits non-zero when a sound did not arrive or was not recorded. HOME (and the XDG
// folders) should point at an empty folder: the library and the settings go there.
#include "BenchSession.h"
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
int fail (const char* what)
{
    std::fprintf (stderr, "vt_pack_bench: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
        return fail ("usage: vt_pack_bench <environment file> <email> <password> <pack id> <number of sounds>");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File environment (juce::String::fromUTF8 (argv[1]));
    const auto email = juce::String::fromUTF8 (argv[2]);
    const auto password = juce::String::fromUTF8 (argv[3]);
    const auto packId = juce::String (argv[4]).getIntValue();
    const auto sounds = juce::String (argv[5]).getIntValue();

    std::unique_ptr<juce::PropertiesFile> settings;

    if (!bench::signIn (environment, email, password, settings))
        return fail ("cannot sign in");

    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Velkora");
    FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root.getFullPathName());
    auto user = std::make_shared<VTUser>();
    VTUser::setSignedInUser (user);

    auto* manager = MediaLibManager::getInstance();

    // The start-up loads end first, so that they do not share the service with the download.
    bench::runUntil ([manager] { return bench::startupEnded (*manager); }, 60000);

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", packId);
    object->setProperty ("type", "pack");
    auto pack = std::make_shared<VTSoundPack> (juce::var (object));

    const auto recorded = [manager]
    {
        const juce::ScopedLock sl (manager->m_downloadedLock);
        return manager->m_downloadedFiles.size();
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto task = manager->downloadPackAsync (pack, "bench", nullptr);
    const bool done = bench::runUntil ([&] { return !task->m_pending && recorded() >= sounds; }, 600000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    task.reset();

    const auto inDatabase = DBWrapper().numOfDownloadedSounds();
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);

    if (!done || inDatabase < sounds)
        return fail ("not every sound of the pack was recorded");

    std::printf ("%d\n", juce::roundToInt (elapsed));
    return 0;
}
