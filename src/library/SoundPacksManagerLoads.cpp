// The list loads, the single-record loads and the add-to list of the packs manager.
#include "library/SoundPacksManager.h"

#include "core/VTJson.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/PackRequests.h"
#include "library/UserInfoManager.h"
#include "model/VTUser.h"
#include "server/VTHttp.h"

namespace
{
// An abort reaches a load only through this flag, which the loads poll at points where stopping
// leaves the list whole. On a thread that is not a JUCE thread it is false, so a direct call runs
// to its end.
bool shouldExit()
{
    return juce::Thread::currentThreadShouldExit();
}

using PackMap = VTUnorderedMap<juce::int64, std::shared_ptr<VTSoundPack>>;

/** The records of an add-to array: a known one as it is stored, an unknown one made and stored. */
void loadAddToItems (const juce::Array<juce::var>* items, PackType kind, PackMap& map, juce::Array<std::shared_ptr<VTSoundPack>>& list)
{
    // A field that is missing or not an array gives a null pointer here, and the list then gains
    // nothing from it.
    if (items == nullptr)
        return;

    for (auto element : *items)
    {
        if (!element.isObject())
        {
            // The text "empty" ends the array, while other elements that are not objects are
            // passed over and the loop goes on.
            if (element.toString().equalsIgnoreCase ("empty"))
                break;

            continue;
        }

        // The loop variable shares its object with the answer, so these writes must come before
        // the constructor below reads the element.
        element.getDynamicObject()->setProperty ("type", (int)kind);
        element.getDynamicObject()->setProperty ("updated_at", juce::String());
        const auto id = (juce::int64)(int)element["id"];
        auto stored = map.get (id, nullptr);

        if (stored == nullptr)
        {
            // The lookup above ran without this lock, so another thread may have stored the id
            // since. The entry is checked again under the write lock, and both threads end up with
            // the same record.
            const juce::ScopedWriteLock wl (map.getLock());
            auto& entry = map.getMap()[id];

            if (entry == nullptr)
                entry = std::make_shared<VTSoundPack> (element);

            stored = entry;
        }

        list.add (stored);
    }
}

/** The records of a map, copied under its read lock. */
std::vector<std::shared_ptr<VTSoundPack>> recordsOf (PackMap& map)
{
    // The copied pointers keep the records alive, so callers can run slow checks on them after the
    // lock is released.
    std::vector<std::shared_ptr<VTSoundPack>> records;
    const juce::ScopedReadLock rl (map.getLock());

    for (auto& entry : map.getMap())
        records.push_back (entry.second);

    return records;
}

// The map key, made from the id and the offline flag, narrowed to the int that the database, the
// download check and the single-pack request take.
int signedIdOf (const VTSoundPack& pack)
{
    return (int)SoundPackId::keyOf (pack.id, pack.offline);
}
} // namespace

//==============================================================================
void SoundPacksManager::loadPacksAsync (MediaType type, std::shared_ptr<PackFilterModel> filter)
{
    // The overload called below takes the same lock again, which works because a JUCE critical
    // section is re-entrant.
    const juce::ScopedLock sl (m_taskLock);
    auto& model = m_models[type];

    // The first request for a type only puts an empty model in place and starts no load. A later
    // request for that type finds the model and goes on.
    if (model == nullptr)
    {
        model = std::make_shared<PackListModel>();
        return;
    }

    // Written into the caller's own filter before the overload copies it, so the copy carries the
    // type too.
    filter->mediaType = type;
    loadPacksAsync (model, filter);
}

std::shared_ptr<VTServerTask> SoundPacksManager::loadPacksAsync (std::shared_ptr<PackListModel> model,
                                                                 std::shared_ptr<PackFilterModel> filter)
{
    // The load works on its own copy of the filter, taken here on the caller's thread: the proxy that made
    // the filter keeps changing it (the next page, a new search text) while the load runs.
    filter = std::make_shared<PackFilterModel> (*filter);

    model->isLoadingMediaItems = true;
    model->notifyModelChanged (true);

    const juce::ScopedLock sl (m_taskLock);
    // The captured pointers keep the model and the filter copy alive for the whole load. The
    // manager is captured as a plain pointer and must outlive the task.
    auto task = std::make_shared<VTServerTask> ([this, model, filter] (VTServerTask*) { return loadPacks (model, filter); },
                                                "loadPacksAsync");

    // Only loads with this flag are kept in the per-type list, so they abort each other within one
    // media type and leave loads of other types alone.
    if (filter->abortPrevious)
    {
        auto& tasks = m_loadTasks[filter->mediaType];

        // Going backwards keeps the indices still to visit valid after a removal: with three
        // tasks, removing index 2 leaves 1 and 0 where they were.
        for (int i = tasks.size(); --i >= 0;)
        {
            auto previous = tasks.getUnchecked (i);

            // A running task is told to stop but stays listed; a later request for the type
            // removes it once it has ended.
            if (previous->isThreadRunning() || previous->isRunning())
            {
                previous->abort (juce::sendNotificationSync);
                continue;
            }

            tasks.remove (i);
            removeRunningTask (previous);
        }

        tasks.add (task);
    }

    startListed (task);
    return task;
}

namespace
{
/** A load that brought nothing keeps the rows it had, and the views stop waiting for it. */
void endFailedLoad (PackListModel& model)
{
    model.isLoadingMediaItems = false;
    model.notifyModelChanged (true);
}
} // namespace

bool SoundPacksManager::loadPacks (std::shared_ptr<PackListModel> model, std::shared_ptr<PackFilterModel> filter)
{
    if (shouldExit())
        return false;

    model->isLoadingMediaItems = true;
    model->notifyModelChanged (true);

    // The list is built from the stored records when there is no connection or when bit 4 of the
    // options is set: options 6 gives 6 & 4 = 4 and stays local, options 3 gives 0 and asks the
    // server.
    const auto local = !OnlineChecker::getInstance()->isOnline() || (filter->options & 4) != 0;
    juce::Array<std::shared_ptr<VTSoundPack>> page;

    // Done before the two ways part, so both start with the offline packs. Later pages leave them
    // out, or they would be listed again.
    if (filter->page == 1 && filter->mediaType == MediaType::Saved)
    {
        const juce::ScopedLock sl (m_packListLock);
        page.addArray (m_offlinePacks);
    }

    std::set<int> tagIds;
    juce::StringArray keys;

    if (local)
    {
        // The pack list lock comes first and the model lock second, here and in the other loads.
        // Taking them the other way round could deadlock.
        const juce::ScopedLock sl (m_packListLock);
        const juce::ScopedLock modelLock (model->getLock());
        model->m_items.clear();

        auto* media = MediaLibManager::getInstanceWithoutCreating();
        const auto type = filter->mediaType;
        // No type is in both groups, so at least one of the two loops below runs. Types in neither
        // group, such as Liked, go through both.
        const bool collectionsOnly = type == MediaType::Collections || type == MediaType::CuratedCollections
                                     || type == MediaType::Saved || type == MediaType::Shared;
        const bool packsOnly = type == MediaType::LatestReleases || type == MediaType::Popular || type == MediaType::Slideshow;
        auto* users = UserInfoManager::getInstanceWithoutCreating();
        const auto user = users != nullptr ? users->getCurrentUser() : nullptr;
        // Without a user the id is 0, and then only records whose user id is 0 count as own.
        const int userId = user != nullptr ? (int)user->id : 0;

        // Without a media library no record passes, and the page holds at most the offline packs.
        // The same tag and key sets go to every check and are handed to the model at the end.
        const auto test = [&] (const std::shared_ptr<VTSoundPack>& pack, PackType kind) {
            if (media != nullptr
                && media->checkPackForDownloadedSounds (signedIdOf (*pack), kind, filter, tagIds, keys))
                page.add (pack);
        };

        if (!collectionsOnly)
        {
            for (auto& pack : recordsOf (m_packsById))
            {
                const auto d = pack->snapshot();

                if (d.visible && (type != MediaType::Liked || d.favourite))
                    test (pack, PackType::Pack);
            }
        }

        if (!packsOnly)
        {
            for (auto& pack : recordsOf (m_collectionsById))
            {
                const auto d = pack->snapshot();

                if (!d.visible)
                    continue;

                const bool own = d.userId == userId;
                bool candidate;

                // Saved takes the user's own plain collections and Factory the factory ones. Other
                // types drop plain collections of other users: for user 7 under Collections, a
                // plain collection of user 9 is left out, but a factory collection of user 9 goes
                // on to the test.
                if (type == MediaType::Saved)
                    candidate = d.type == PackType::Collection && own;
                else if (type == MediaType::Factory)
                    candidate = d.type == PackType::FactoryCollection;
                else
                    candidate = (d.type != PackType::Collection || own) && (type != MediaType::Liked || d.favourite);

                if (candidate)
                    test (pack, d.type);
            }
        }

        model->usedTags = tagIds;
        model->usedKeys = keys;
        model->addPage (page, -1, false);
        model->isLoadingMediaItems = false;
        model->notifyModelChanged (true);
        return true;
    }

    // The endpoint, the default kind and the shared mark follow this type, while the offline packs
    // above went by the filter's own media type.
    const auto type = PackRequests::effectiveType (*filter);
    PackRequests::GroupIndices groups;
    auto* media = MediaLibManager::getInstanceWithoutCreating();
    const auto params = PackRequests::listParams (
        *filter, MediaLibManager::lastUpdateDate.load() / 1000,
        [media] (int id) { return media != nullptr ? media->accessTagByID (id) : nullptr; }, groups);

    juce::var answer;

    try
    {
        VTAPI::Endpoint endpoint;

        // A type without an endpoint is thrown as an HTTP error so that it ends the same way as a
        // failed request.
        if (!PackRequests::listEndpoint (type, endpoint))
            throw VTHttp::HttpException (0, "Invalid url");

        answer = VTJson::parse (VTAPI::call (endpoint, {}, params, nullptr));
    }
    catch (const VTHttp::HttpException&)
    {
        endFailedLoad (*model);
        return false;
    }

    const auto results = answer["results"];

    if (!results.isArray())
    {
        endFailedLoad (*model);
        return false;
    }

    // Taken only after the request, so the network wait does not block other users of the pack
    // list. It is then held so that looking up a pack and adding an unknown one is a single step.
    const juce::ScopedLock sl (m_packListLock);

    // An abort during the request drops the answer before a record or row is changed.
    if (shouldExit())
        return false;

    const auto defaultKind = PackRequests::defaultKind (type);
    // No results at all is the end of the list as much as the "empty" element is: the page (and with it the
    // offline packs that start page 1 of "Saved") is not shown.
    bool emptyPage = results.size() == 0;

    for (auto element : *results.getArray())
    {
        if (!element.isObject())
        {
            // Rows read before this element are not shown either, because the whole page is
            // skipped below. Records already refreshed or added stay in the manager.
            if (element.toString().equalsIgnoreCase ("empty"))
            {
                emptyPage = true;
                break;
            }

            continue;
        }

        // A negative default means the list can mix kinds, so each element's own text decides. The
        // number replaces that text before a pack is made or refreshed from the element.
        const auto kind = defaultKind >= 0 ? (PackType)defaultKind : PackRequests::kindFromText (element["type"]);
        auto* object = element.getDynamicObject();
        object->setProperty ("type", (int)kind);

        if (type == MediaType::Shared)
            object->setProperty ("shared", 1);

        // Packs and collections live in separate maps, so the number alone does not identify a
        // record and the kind must be settled first.
        const SoundPackId id { (juce::int64)(int)element["id"], kind };

        if (auto pack = getPackById (id))
        {
            // Applied even when the record counts as unchanged below; an empty value keeps the
            // present thumbnail.
            const auto xml = element["xml"].toString();

            if (xml.isNotEmpty())
                pack->getUiModel()->setThumbnailURL (xml);

            const auto vertical = element["image_vertical"].toString();
            const auto listed = pack->snapshot();
            // A refresh is skipped only if all of these hold. An equal date counts as unchanged
            // and a later one does not. The vertical image is compared separately, so a new
            // address forces a refresh even under the same date, while an empty one is ignored.
            const bool unchanged = listed.version == 2 && VTTime (element["updated_at"].toString()) <= listed.updatedAt
                                   && listed.type == kind && listed.userId == (int)element["user_id"]
                                   && (vertical.isEmpty() || vertical == pack->getVerticalThumbnail()->getURL());

            if (!unchanged)
            {
                // Set before the element goes to the pack and the database, since the check above
                // accepts only version 2 as up to date.
                object->setProperty ("version", 2);
                // Views may show the pack: its fields change on the message thread, before the change is told.
                pack->refreshData (element);
                pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());
                m_db->updatePack (signedIdOf (*pack), element);
            }

            page.add (pack);
        }
        else
        {
            auto created = std::make_shared<VTSoundPack> (element);
            addPackById (created);
            page.add (created);
        }
    }

    const juce::ScopedLock modelLock (model->getLock());

    // Page 1 replaces the filters and the rows, and later pages only add rows. An empty answer for
    // page 1 therefore leaves an empty list, while an empty page 3 leaves the rows of pages 1 and
    // 2.
    if (filter->page == 1)
    {
        PackRequests::readRemainingFilters (answer["remaining_styles"], groups, tagIds, keys);
        model->m_items.clear();
        model->usedTags = tagIds;
        model->usedKeys = keys;
    }

    if (!emptyPage)
        model->addPage (page, filter->page, false);

    model->isLoadingMediaItems = false;
    model->notifyModelChanged (true);
    return true;
}

//==============================================================================
void SoundPacksManager::loadPack (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr)
        return;

    // The request runs on the calling thread and blocks it. A failed request or an unusable answer
    // leaves the pack as it was.
    try
    {
        const auto endpoint = pack->type == PackType::Pack ? VTAPI::getPack : VTAPI::getCollection;
        const auto answer = VTJson::parse (VTAPI::call (endpoint, { juce::String (signedIdOf (*pack)) }, PackRequests::emptyParams(), nullptr));
        auto results = answer["results"];

        if (!results.isObject())
            return;

        // The answer names the kind as text, and it has to be the enum's number before the pack
        // reads it.
        results.getDynamicObject()->setProperty ("type", (int)PackRequests::kindFromText (results["type"]));

        // A missing id reads as 0, so this also turns away answers without one.
        if ((int)results["id"] <= 0)
            return;

        // The database row below is written from the pack's own data, so the pack must take the
        // answer first.
        pack->setData (results);
        pack->listeners.callAsync (&VTSoundPack::Listener::soundPackChanged, pack.get());
        m_db->updatePack (signedIdOf (*pack), pack->getData());
    }
    catch (const VTHttp::HttpException&)
    {
    }
}

void SoundPacksManager::loadPackAsync (const SoundPackId& id, std::shared_ptr<PostTaskAction> post)
{
    startTask (
        [this, id, post] (VTServerTask*)
        {
            bool ok = true;

            try
            {
                const auto endpoint = id.type == PackType::Pack ? VTAPI::getPack : VTAPI::getCollection;
                const auto answer = VTJson::parse (VTAPI::call (endpoint, { juce::String (id.id) }, PackRequests::emptyParams(), nullptr));
                auto results = answer["results"];

                // An answer without a usable record stores nothing but still counts as success:
                // the result tells only whether the request went through.
                if (results.isObject() && (juce::int64)results["id"] > 0)
                {
                    results.getDynamicObject()->setProperty ("type", (int)id.type);
                    auto& map = id.type == PackType::Pack ? m_packsById : m_collectionsById;
                    // Held across the search and the insertion, so two loads of one id cannot each
                    // add a record.
                    const juce::ScopedWriteLock wl (map.getLock());
                    const auto key = (juce::int64)(int)results["id"];

                    if (auto found = map.getMap().find (key); found != map.getMap().end() && found->second != nullptr)
                    {
                        found->second->setData (results);
                    }
                    else
                    {
                        auto pack = std::make_shared<VTSoundPack> (results);
                        // The write lock is already held here, hence the variant that does not
                        // take it.
                        map.setWithoutLock (SoundPackId::keyOf (pack->id, pack->offline), pack);
                    }
                }
            }
            catch (const VTHttp::HttpException&)
            {
                ok = false;
            }

            // Reached on success and on failure alike, after the map's lock is released, so the
            // action may use the map itself.
            if (post != nullptr)
                post->complete (ok);

            return ok;
        },
        "loadPackAsync");
}

void SoundPacksManager::loadAddToCollectionsAsync()
{
    startTask ([this] (VTServerTask*) { return loadAddToCollections(); }, "loadAddToCollectionsAsync");
}

bool SoundPacksManager::loadAddToCollections()
{
    // Held through the request as well, so other users of the pack list wait until the answer has
    // been handled.
    const juce::ScopedLock sl (m_packListLock);

    if (shouldExit())
        return false;

    juce::var results;

    try
    {
        results = VTJson::parse (VTAPI::call (VTAPI::getAddToCollections, {}, PackRequests::emptyParams(), nullptr))["results"];
    }
    catch (const VTHttp::HttpException&)
    {
        return false;
    }

    if (shouldExit())
        return false;

    juce::Array<std::shared_ptr<VTSoundPack>> list;
    // The rows come as collections, packs, then offline packs. An "empty" in the first array ends
    // only that array, and the packs are still read.
    loadAddToItems (results["collections"].getArray(), PackType::Collection, m_collectionsById, list);
    loadAddToItems (results["packs"].getArray(), PackType::Pack, m_packsById, list);
    list.addArray (m_offlinePacks);

    {
        // Clearing and filling happen under one lock, so a reader that takes it never finds the
        // list half built. The block ends before the views are told.
        const juce::ScopedLock modelLock (m_addToCollectionsModel->getLock());
        m_addToCollectionsModel->m_items.clear();
        m_addToCollectionsModel->addPage (list, 1, true);
    }

    m_addToCollectionsModel->isLoadingMediaItems = false;
    m_addToCollectionsModel->notifyModelChanged (true);
    return true;
}
