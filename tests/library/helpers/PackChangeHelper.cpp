// Changes what a collection holds, or creates one offline and sends it, with the packs manager of a signed-in
// session; or only lets the session's start-up synchronisation run. The library tests kill it while its request
// is out and run it again.
//
//   vt_pack_change_helper <environment file> <email> <password> <library root> add|remove <collection id> <sound id>
//   vt_pack_change_helper <environment file> <email> <password> <library root> create <name>
//   vt_pack_change_helper <environment file> <email> <password> <library root> sync <sound id>
//
// The sound is known to the media library as an item of the service. Exits 0 once every task has ended.
#include "HelperSession.h"

#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"

using vt::helper::runUntil;

namespace
{
bool packTasksEnded()
{
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    const juce::ScopedLock sl (packs->m_runningTasks.getLock());
    return packs->m_runningTasks.isEmpty();
}

bool mediaTasksEnded (MediaLibManager& media)
{
    const juce::ScopedLock sl (media.m_runningTasks.getLock());

    for (auto& task : media.m_runningTasks)
        if (task->isThreadRunning())
            return false;

    return !media.m_loadTagsTask->isThreadRunning();
}

void knowSound (MediaLibManager& media, juce::int64 id)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("title", "Sound " + juce::String (id));
    object->setProperty ("filename", "Sound " + juce::String (id) + ".wav");
    object->setProperty ("relativePath", "User/Packs/Sound " + juce::String (id) + ".wav");
    object->setProperty ("local", false);
    auto* item = media.createMediaFile (juce::var (object), nullptr);
    media.m_filesById.set (item->getLookupId(), item);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 7)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File environment (juce::String::fromUTF8 (argv[1]));
    const auto mode = juce::String (argv[5]);
    const auto session = vt::helper::startSession (environment, juce::String::fromUTF8 (argv[2]),
                                                   juce::String::fromUTF8 (argv[3]), juce::String::fromUTF8 (argv[4]));

    auto& media = *MediaLibManager::getInstance();
    runUntil ([&] { return mediaTasksEnded (media); }, 30000);
    auto& packs = *SoundPacksManager::getInstance();
    runUntil (packTasksEnded, 30000);

    if (mode == "add" || mode == "remove")
    {
        if (argc != 8)
            return 2;

        const SoundPackId collection { juce::String (argv[6]).getLargeIntValue(), PackType::Collection };
        const auto sound = juce::String (argv[7]).getLargeIntValue();
        knowSound (media, sound);

        if (mode == "add")
            packs.addToPackAsync (collection, { sound }, nullptr);
        else
            packs.removeFromPackAsync (collection, { sound });
    }
    else if (mode == "create")
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->type = PackType::Collection;
        pack->name = juce::String::fromUTF8 (argv[6]);
        pack->visible = true;

        if (!packs.addOrEditPackOffline (pack, {}, {}, {}))
            return 1;

        packs.syncOfflineChanges();
    }
    else if (mode == "sync")
    {
        knowSound (media, juce::String (argv[6]).getLargeIntValue());
        packs.syncOfflineChanges();
    }
    else
    {
        return 2;
    }

    const bool ended = runUntil (packTasksEnded, 60000);
    SoundPacksManager::deleteInstance();
    MediaLibManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    return ended ? 0 : 1;
}
