// Downloads one pack with the media library manager, the way bench/run-pack-download compares it with the
// curl tool: signs in to the service whose environment file is given, starts the manager on a fresh library,
// and times downloadPackAsync from the call until every sound of the pack is recorded as downloaded.
//
//   vt_pack_bench <environment file> <email> <password> <pack id> <number of sounds>
//
// Prints the milliseconds; exits non-zero when a sound did not arrive or was not recorded. HOME (and the XDG
// folders) should point at an empty folder: the library and the settings go there. With VT_BENCH_SERVICE_PID
// set to the emulator's process id, it prints after the milliseconds the emulator's processor time (user and
// system, in ms) over the same span, so that its sign-in and start-up loads are not counted.
#include "BenchSession.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
/** The processor time (user and system) of the process so far in ms, or -1 when it cannot be read. */
long long processorTimeMs (const juce::String& pid)
{
    const auto fields = juce::StringArray::fromTokens (
        juce::File ("/proc/" + pid + "/stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), true);

    // After the command's closing parenthesis: state is field 3, utime field 14 and stime field 15.
    if (pid.isEmpty() || fields.size() < 13)
        return -1;

    const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
    return ticks * 1000 / juce::jmax (1L, ::sysconf (_SC_CLK_TCK));
}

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

    // The start-up loads end first, so that they do not share the service with the download; the packs manager
    // among them, which the application makes at its start (made on first use, it would otherwise be made by
    // the download's record of its packs, with its own loads).
    bench::runUntil ([manager] { return bench::startupEnded (*manager); }, 60000);
    auto* packs = SoundPacksManager::getInstance();
    bench::runUntil ([packs] { return bench::packLoadsEnded (*packs); }, 60000);

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", packId);
    object->setProperty ("type", "pack");
    auto pack = std::make_shared<VTSoundPack> (juce::var (object));

    const auto recorded = [manager]
    {
        const juce::ScopedLock sl (manager->m_downloadedLock);
        return manager->m_downloadedFiles.size();
    };

    const juce::String servicePid (std::getenv ("VT_BENCH_SERVICE_PID"));
    const auto serviceBefore = processorTimeMs (servicePid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto task = manager->downloadPackAsync (pack, "bench", nullptr);
    const bool done = bench::runUntil ([&] { return !task->m_pending && recorded() >= sounds; }, 600000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    const auto serviceAfter = processorTimeMs (servicePid);
    task.reset();

    const auto inDatabase = DBWrapper().numOfDownloadedSounds();
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);

    if (!done || inDatabase < sounds)
        return fail ("not every sound of the pack was recorded");

    if (serviceBefore >= 0 && serviceAfter >= 0)
        std::printf ("%d %lld\n", juce::roundToInt (elapsed), serviceAfter - serviceBefore);
    else
        std::printf ("%d\n", juce::roundToInt (elapsed));
    return 0;
}
