// Changes what a collection holds, or creates one offline and sends it, with the packs manager of a signed-in
// session; or only lets the session's start-up synchronisation run. The library tests kill it while its request
// is out and run it again.
//
//   vt_pack_change_helper <environment file> <email> <password> <library root> add|remove <collection id> <sound id>
//   vt_pack_change_helper <environment file> <email> <password> <library root> create <name>
//   vt_pack_change_helper <environment file> <email> <password> <library root> sync <sound id>...
//   vt_pack_change_helper <environment file> <email> <password> <library root> scenario <tag> <sound> <sound> <marks>
//
// The sounds are known to the media library as items of the service (those it stored keep what it stored). The
// scenario makes a collection, renames and fills it, then makes a pack, describes and fills it, then makes a
// collection and deletes it, as a user does one step after the other; it appends a line to the marks file as each
// step is acknowledged. "sync" prints "pending N", the number of changes the database still keeps to send. Exits 0
// once every task has ended.
#include "HelperSession.h"

#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"

#include <iostream>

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
    if (media.m_filesById.get (id, nullptr) != nullptr)
        return;

    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("title", "Sound " + juce::String (id));
    object->setProperty ("filename", "Sound " + juce::String (id) + ".wav");
    object->setProperty ("relativePath", "User/Packs/Sound " + juce::String (id) + ".wav");
    object->setProperty ("local", false);
    auto* item = media.createMediaFile (juce::var (object), nullptr);
    media.m_filesById.set (item->getLookupId(), item);
}
int pendingChanges (DBWrapper& db)
{
    int count = db.getOfflinePacks().size() + db.getEditedPacks().size();

    for (auto type : { PackType::Collection, PackType::Pack })
    {
        for (const auto& [key, ids] : db.getOfflinePacksContent (type))
            count += ids.size();

        for (const auto& [key, ids] : db.getOfflinePacksRemovals (type))
            count += ids.size();
    }

    return count;
}

/** The user's steps, each waited for as the user waits for the view to show it. */
bool runScenario (SoundPacksManager& packs, const juce::String& tag, juce::int64 collectionSound, juce::int64 packSound,
                  const juce::File& marks)
{
    const auto mark = [&] (const char* step) { return marks.appendText (juce::String (step) + "\n"); };
    const auto wait = [] (const std::shared_ptr<PostTaskAction>& action) { return runUntil ([&] { return action->isCompleted(); }, 60000); };
    const auto save = [&] (const std::shared_ptr<VTSoundPack>& pack)
    {
        auto action = std::make_shared<PostTaskAction>();
        packs.addOrEditPackAsync (pack, {}, {}, action);
        return wait (action) && !action->hasFailed();
    };
    const auto fill = [&] (const std::shared_ptr<VTSoundPack>& pack, juce::int64 sound)
    {
        auto action = std::make_shared<PostTaskAction>();
        packs.addToPackAsync ({ SoundPackId::keyOf (pack->id, pack->offline), pack->type }, { sound }, action);
        return wait (action);
    };
    const auto made = [] (PackType type, const juce::String& name)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->type = type;
        pack->name = name;
        pack->visible = true;
        return pack;
    };

    mark ("start");
    auto box = made (PackType::Collection, "Box " + tag);

    if (!save (box) || !mark ("created"))
        return false;

    box->name = "Box " + tag + " renamed";

    if (!save (box) || !mark ("renamed") || !fill (box, collectionSound) || !mark ("filled"))
        return false;

    auto pack = made (PackType::Pack, "Pack " + tag);

    if (!save (pack) || !mark ("pack"))
        return false;

    pack->description = "Described " + tag;

    if (!save (pack) || !mark ("described") || !fill (pack, packSound) || !mark ("packfilled"))
        return false;

    // A last collection, deleted while it waits offline after its creation was sent.
    auto gone = made (PackType::Collection, "Gone " + tag);

    if (!save (gone) || !mark ("gonemade"))
        return false;

    packs.deletePackAsync (gone);
    const auto left = [&]
    {
        const juce::ScopedLock sl (packs.m_packListLock);
        return !packs.m_offlinePacks.contains (gone);
    };
    return runUntil (left, 60000) && mark ("gonedeleted");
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

    {
        // The profile of the account signed in, as the application refreshes it.
        const auto me = VTJson::parse (VTAPI::call (VTAPI::currentUser, {}, {}, nullptr));
        auto user = UserInfoManager::getInstance()->getCurrentUser();
        user->id = (int)me["id"];
        user->permissions = (int)me["permissions"];
    }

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
        for (int i = 6; i < argc; ++i)
            knowSound (media, juce::String (argv[i]).getLargeIntValue());

        packs.syncOfflineChanges();
    }
    else if (mode == "scenario")
    {
        if (argc != 10)
            return 2;

        for (int i = 7; i < 9; ++i)
            knowSound (media, juce::String (argv[i]).getLargeIntValue());

        if (!runScenario (packs, juce::String::fromUTF8 (argv[6]), juce::String (argv[7]).getLargeIntValue(),
                          juce::String (argv[8]).getLargeIntValue(), juce::File (juce::String::fromUTF8 (argv[9]))))
            return 1;
    }
    else
    {
        return 2;
    }

    const bool ended = runUntil (packTasksEnded, 60000);

    if (mode == "sync")
        std::cout << "pending " << pendingChanges (*packs.m_db) << std::endl;

    SoundPacksManager::deleteInstance();
    MediaLibManager::deleteInstance();
    UserInfoManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    return ended ? 0 : 1;
}
