// How a connection handles each request of the plugin: what it starts, and how and when it answers.
#include "core/JsonLineWriter.h"
#include "ipc/IpcListenerRelay.h"
#include "ipc/IpcRequestArguments.h"
#include "ipc/IpcServer.h"
#include "ipc/VTIpcServer.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "library/UserInfoManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/TagsListModel.h"
#include "model/VTTime.h"

#include <optional>

namespace
{
/** An array built by appending to an empty value: none at all is sent as null. */
template <typename Container, typename Convert> juce::var appended (const Container& container, Convert&& convert)
{
    juce::var array;

    for (const auto& element : container)
        array.append (convert (element));

    return array;
}

// The var takes a counted reference to the raw object, so a caller hands over a freshly made one
// and does not delete it.
juce::var modelBody (juce::DynamicObject* model)
{
    auto* body = new juce::DynamicObject();
    body->setProperty ("model", juce::var (model));
    return juce::var (body);
}

/** The pack the packs manager knows under the id; the manager is made when `create` says so (requests of the
    signed-in user), never by replies, which may be built after sign-out. */
std::shared_ptr<VTSoundPack> knownPack (const SoundPackId& id, bool create = true)
{
    auto* packs = create ? SoundPacksManager::getInstance() : SoundPacksManager::getInstanceWithoutCreating();
    return packs != nullptr ? packs->getPackById (id) : nullptr;
}

/** The item of the service's id, under the map's read lock; null when unknown. */
VTMediaLibFile* cloudItem (MediaLibManager& manager, juce::int64 id)
{
    return manager.m_filesById.get (id, nullptr);
}

// The error text is read when the reply is built, not when the request came in, so it tells how
// the download ended. A task that is already gone gives an empty text.
void buildDownloadReply (IpcMessage& message, const std::weak_ptr<VTServerTask>& task)
{
    auto* body = new juce::DynamicObject();
    const auto running = task.lock();
    body->setProperty ("error", running != nullptr ? running->m_errorText.get() : juce::String());
    message.setBody (juce::var (body));
}
} // namespace

//==============================================================================
void IpcServer::processMessage (const juce::MemoryBlock& payload)
{
    // A payload that is no JSON object, or whose type is out of range, parses as INVALID and is
    // dropped by the next test without an answer. So are the push types, such as 5
    // (PROGRESS_UPDATE), which parse accepts but a plugin may not send.
    const auto request = IpcMessage::parse (payload);

    if (!IpcMessage::isRequestType (request.type))
        return;

    // Done before the dispatch, so that the earlier request of this type is out of pendingRequests
    // before the new one is registered there.
    if (IpcMessage::isUniquePerType (request.type))
        supersede (request.type);

    const auto body = request.getBody();
    // The request's own hash goes back as the answer's requestHash, which is how the two are
    // matched.
    const auto hash = request.hash;

    switch (request.type)
    {
        case IpcMessage::LOAD_SOUNDS: loadSounds (body, hash); break;
        case IpcMessage::LOAD_PACKS: loadPacks (body, hash); break;
        case IpcMessage::LOAD_TAGS: loadTags (hash); break;
        case IpcMessage::DOWNLOAD_FILES: downloadFiles (body, hash); break;
        case IpcMessage::LOAD_PACK: loadPack (body, hash); break;
        case IpcMessage::SET_PACK_FAVORITE: setPackFavorite (body, hash); break;
        case IpcMessage::TOGGLE_FILES_FAVORITE: toggleFilesFavorite (body, hash); break;
        case IpcMessage::GET_STATE: getState (hash); break;
        case IpcMessage::CANCEL_DOWNLOAD: cancelDownload (body, hash); break;
        case IpcMessage::DELETE_FILES: deleteFiles (body, hash); break;
        case IpcMessage::DOWNLOAD_PACK: downloadPack (body, hash); break;
        case IpcMessage::CANCEL_PACK_DOWNLOAD: cancelPackDownload (body, hash); break;

        case IpcMessage::CHECK_FOR_UPDATES:
        case IpcMessage::SHOW_WINDOW:
            // These two types get no reply. The lambda holds a copy of the action and nothing of
            // the connection, so it can still run on the message thread after the connection has
            // gone.
            if (auto action = owner.getShowWindowAction())
            {
                const bool checkForUpdates = request.type == IpcMessage::CHECK_FOR_UPDATES;
                juce::MessageManager::callAsync ([action, checkForUpdates] { action (checkForUpdates); });
            }
            break;

        default:
            break;
    }
}

// Ends the requests of one type that still wait. The tasks are gathered first and aborted in a
// second loop, because the abort's listener also takes entries out of this map, which could
// invalidate the iterator of a loop running over it. The write lock is held throughout; a
// juce::ReadWriteLock lets the thread that holds it enter again, so the listener called on this
// thread is not blocked.
void IpcServer::supersede (IpcMessage::MessageType type)
{
    const juce::ScopedWriteLock sl (pendingRequests.getLock());
    juce::Array<std::shared_ptr<VTServerTask>> earlier;

    for (auto& entry : pendingRequests.getMap())
        if (entry.second != nullptr && entry.second->type == type)
            earlier.add (entry.first);

    for (auto& task : earlier)
    {
        // The synchronous taskAborted takes the waiting reply and answers it from a thread of its own.
        task->abort (juce::sendNotification);
        // Does nothing when the listener has already taken the entry, since erasing an absent key
        // is allowed.
        pendingRequests.getMap().erase (task);
    }
}

void IpcServer::waitForTask (std::shared_ptr<VTServerTask> task, IpcMessage::MessageType type,
                             IpcMessage::ReplyBuilder builder, juce::int64 requestHash)
{
    // No task means that nothing was started, and the request stays unanswered.
    if (task == nullptr)
        return;

    auto reply = std::make_shared<IpcMessage> (type, std::move (builder), requestHash);
    // Listener and map entry are both in place before m_ended is read. A task that ends between
    // these two lines finds no reply to take, but then m_ended is seen below and the reply goes
    // out from there; one that ends later finds the entry itself.
    task->addListener (relay.get());
    pendingRequests.set (task, reply);

    // The manager started the task before it was handed over: when its job has already returned, its
    // taskFinished may have passed this connection by, and the reply is sent here. Whoever takes the reply
    // first sends it.
    if (task->m_ended)
        taskFinished (task);
}

void IpcServer::replyAtOnce (IpcMessage::MessageType type, juce::int64 requestHash)
{
    // With no builder the reply has no body, just type, requestHash and hash.
    sendIpcMessage (IpcMessage (type, nullptr, requestHash));
}

//==============================================================================
void IpcServer::loadSounds (const juce::var& body, juce::int64 requestHash)
{
    // What has to be done is decided under soundLoadLock and carried out after it is released,
    // because abort calls listeners synchronously and answering sends a message. With load A
    // running, request B aborts A and waits. If C comes before A has ended, A is not aborted a
    // second time, B is answered with an empty list and C takes the waiting place.
    std::optional<WaitingLoad> superseded;
    std::shared_ptr<VTServerTask> toStop;
    bool waits = false;

    {
        const juce::ScopedLock sl (soundLoadLock);

        // A load that has ended may still be stored here; it does not count as running, and the
        // new request starts at once.
        if (runningSoundLoad != nullptr && !runningSoundLoad->m_ended)
        {
            // One load at a time: the running one is asked to stop (answered with what it has), this one takes
            // the waiting place, and one that waited there is answered now.
            if (!runningSoundLoad->m_aborted)
                toStop = runningSoundLoad;

            // superseded is empty at this point, so the swap moves out a request that waited and
            // leaves the place empty for the new one.
            superseded.swap (waitingSoundLoad);
            waitingSoundLoad = WaitingLoad { body, requestHash };
            waits = true;
        }
    }

    if (toStop != nullptr)
        toStop->abort (juce::sendNotification);

    if (superseded.has_value())
        answerUnstartedSoundLoad (superseded->requestHash);

    if (waits)
        return;

    startSoundLoad (body, requestHash);
}

namespace
{
// Makes the builder for a sound list reply. It shares ownership of the model, which therefore
// lives until the reply is built, and it reads the fields only then, so an aborted load is
// answered with the items that had arrived.
IpcMessage::ReplyBuilder soundListReply (std::shared_ptr<MediaLibListModel> model)
{
    return [model] (IpcMessage& message, const juce::var&)
    {
        auto* object = new juce::DynamicObject();
        // Held to the end of the builder, so that the page number, the tags and the items come
        // from one state of the model even if a load is still filling it.
        const juce::ScopedLock sl (model->getLock());
        object->setProperty ("isLoadingMediaItems", model->isLoadingMediaItems.load());
        object->setProperty ("currentPage", model->currentPage.load());
        object->setProperty ("resetPages", model->resetPages.load());
        object->setProperty ("usedTags", appended (model->usedTags, [] (int id) { return juce::var (id); }));
        object->setProperty ("usedMediaMainTypes",
                             appended (model->usedMediaMainTypes, [] (int type) { return juce::var (type); }));
        object->setProperty ("usedKeys", appended (model->usedKeys, [] (const juce::String& key) { return juce::var (key); }));
        object->setProperty ("mediaList", appended (model->m_items, [] (VTMediaLibFile* item) { return item->getData(); }));
        message.setBody (modelBody (object));
    };
}
} // namespace

void IpcServer::answerUnstartedSoundLoad (juce::int64 requestHash)
{
    // A fresh model gives this answer the same keys as that of a real load, with its empty lists
    // sent as null. The builder is called by hand, since no task exists whose end would trigger
    // it.
    IpcMessage reply (IpcMessage::LOAD_SOUNDS, soundListReply (std::make_shared<MediaLibListModel>()), requestHash);
    reply.builder (reply, {});
    sendIpcMessage (reply);
}

void IpcServer::startSoundLoad (const juce::var& body, juce::int64 requestHash)
{
    auto model = std::make_shared<MediaLibListModel>();
    auto filter = std::make_shared<MediaLibFilterModel>();
    // The model takes 32-bit fields, so the filter is passed through mediaFilterOf first; a tempo
    // of 1e12, for example, arrives as 0.
    filter->setData (IpcRequestArguments::mediaFilterOf (body));
    filter->abortPrevious = false;

    auto* manager = MediaLibManager::getInstance();

    if (manager == nullptr)
        return;

    auto task = manager->loadSoundsAsync (model, filter);

    if (task == nullptr)
        return;

    {
        const juce::ScopedLock sl (soundLoadLock);
        // Stored before waitForTask, which may handle the end of a very short load on the spot.
        // The lock is released first, so that taskFinished is not entered with it held.
        runningSoundLoad = task;
    }

    waitForTask (task, IpcMessage::LOAD_SOUNDS, soundListReply (model), requestHash);
}

void IpcServer::loadPacks (const juce::var& body, juce::int64 requestHash)
{
    // One model is shared by the operation, which fills it, and the reply builder, which reads it
    // after the task has ended.
    auto model = std::make_shared<PackListModel>();
    auto filter = std::make_shared<PackFilterModel> (IpcRequestArguments::packFilterOf (body));
    const auto operations = owner.getPackOperations();

    if (operations == nullptr)
        return;

    waitForTask (operations->loadPacksAsync (model, filter), IpcMessage::LOAD_PACKS,
                 [model] (IpcMessage& message, const juce::var&)
                 {
                     auto* object = new juce::DynamicObject();
                     // Taken for the whole snapshot, for the same reason as in soundListReply.
                     // This body carries no resetPages or usedMediaMainTypes, unlike the sound
                     // list.
                     const juce::ScopedLock sl (model->getLock());
                     object->setProperty ("isLoadingMediaItems", model->isLoadingMediaItems.load());
                     object->setProperty ("currentPage", model->currentPage.load());
                     object->setProperty ("usedTags", appended (model->usedTags, [] (int id) { return juce::var (id); }));
                     object->setProperty ("usedKeys", appended (model->usedKeys, [] (const juce::String& key) { return juce::var (key); }));
                     object->setProperty ("packsList", appended (model->m_items, [] (const std::shared_ptr<VTSoundPack>& pack)
                                                                 { return pack->getData(); }));
                     message.setBody (modelBody (object));
                 },
                 requestHash);
}

void IpcServer::loadTags (juce::int64 requestHash)
{
    auto* manager = MediaLibManager::getInstance();

    // The manager owns this one task and tags requests run it again, whereas the other handlers
    // get a task made for their request. That is why it is started here and not through
    // waitForTask.
    if (manager == nullptr || manager->m_loadTagsTask == nullptr)
        return;

    auto model = manager->m_tagsModel;
    auto task = manager->m_loadTagsTask;
    auto reply = std::make_shared<IpcMessage> (IpcMessage::LOAD_TAGS,
                                               [model] (IpcMessage& message, const juce::var&)
                                               {
                                                   auto* object = new juce::DynamicObject();
                                                   juce::var tags;

                                                   // Without a model, tags stays void and "tagsList" is
                                                   // sent as null, just as for an empty list.
                                                   if (model != nullptr)
                                                   {
                                                       const juce::ScopedLock sl (model->getLock());
                                                       tags = appended (model->m_items, [] (const std::shared_ptr<VTMediaLibTag>& tag)
                                                                        { return tag->getData(); });
                                                   }

                                                   object->setProperty ("tagsList", tags);
                                                   message.setBody (modelBody (object));
                                               },
                                               requestHash);

    // Registered before the start, so that this run's end reaches the connection.
    task->addListener (relay.get());
    // Tags requests share the task as their key. supersede has removed an earlier entry by now;
    // otherwise its waiting reply would be overwritten here and lost.
    pendingRequests.set (task, reply);
    task->start();

    // The same check as in waitForTask, for a run that has ended by the time start returns.
    if (task->m_ended)
        taskFinished (task);
}

void IpcServer::downloadFiles (const juce::var& body, juce::int64 requestHash)
{
    auto* manager = MediaLibManager::getInstance();

    if (manager == nullptr)
        return;

    const auto previous = IpcRequestArguments::textsOf (body, "previousCancelIds");

    if (!previous.isEmpty())
        manager->closeGroupedAlertFor (previous);

    const auto cancelId = body.getProperty ("cancelId", {}).toString();
    juce::Array<VTMediaLibFile*> items;

    // Ids the manager does not know are skipped, so the task may get fewer files than were asked
    // for, or none.
    for (const auto id : IpcRequestArguments::idsOf (body, "filesIds"))
        if (auto* item = cloudItem (*manager, id))
        {
            // Set before the download starts. It is the id that a later CANCEL_DOWNLOAD request
            // names, and the progress is put back to 0 so that a value from an earlier download
            // does not remain.
            item->m_cancelId = cancelId;
            item->setProgress (0.0f, juce::sendNotificationAsync);
            items.add (item);
        }

    std::shared_ptr<VTServerTask> task = manager->downloadFilesAsync (items, cancelId);
    // The builder keeps a weak pointer so that the reply does not prolong the task's life;
    // buildDownloadReply copes with a task that is gone.
    const std::weak_ptr<VTServerTask> weakTask = task;
    waitForTask (task, IpcMessage::DOWNLOAD_FILES,
                 [weakTask] (IpcMessage& message, const juce::var&) { buildDownloadReply (message, weakTask); }, requestHash);
}

void IpcServer::loadPack (const juce::var& body, juce::int64 requestHash)
{
    const auto id = IpcRequestArguments::packIdOf (body);
    // The builder captures the id and not the pack, so the pack is looked up after the load and is
    // sent with what the load brought. If it is unknown by then, the body is an empty object.
    auto reply = std::make_shared<IpcMessage> (IpcMessage::LOAD_PACK,
                                               [id] (IpcMessage& message, const juce::var&)
                                               {
                                                   auto* object = new juce::DynamicObject();

                                                   if (auto pack = knownPack (id, false))
                                                       object->setProperty ("pack", pack->getData());

                                                   message.setBody (juce::var (object));
                                               },
                                               requestHash);

    auto keeper = relay;
    // May run on the task's thread after the connection has closed, so it owns the relay and the
    // reply and holds no pointer to the connection. It reaches the connection through the relay's
    // with; if that does not run the lambda, sent stays false and the caller learns that nothing
    // went out.
    auto answer = [keeper, reply]
    {
        bool sent = false;
        keeper->with (
            [&] (IpcServer& connection)
            {
                reply->builder (*reply, {});
                sent = connection.sendIpcMessage (*reply);
            });
        return sent;
    };

    const auto operations = owner.getPackOperations();

    // Without the packs manager's load the pack is answered as it is known now.
    if (operations == nullptr)
        answer();
    else
        operations->loadPackAsync (id, answer);
}

void IpcServer::setPackFavorite (const juce::var& body, juce::int64 requestHash)
{
    auto pack = knownPack (IpcRequestArguments::packIdOf (body));
    const auto operations = owner.getPackOperations();

    // An unknown pack or absent operations leave the request unanswered, and nothing is stored.
    if (pack == nullptr || operations == nullptr)
        return;

    // The request gives the wanted state, not a toggle: sending true twice leaves the pack a
    // favourite, and an absent "isFavorite" counts as false.
    waitForTask (operations->setPackFavAsync (pack, (bool)body.getProperty ("isFavorite", false)),
                 IpcMessage::SET_PACK_FAVORITE, nullptr, requestHash);
}

void IpcServer::toggleFilesFavorite (const juce::var& body, juce::int64 requestHash)
{
    auto* manager = MediaLibManager::getInstance();

    if (manager == nullptr)
        return;

    juce::Array<VTMediaLibFile*> items;

    if (const auto* files = body.getProperty ("files", {}).getArray())
        for (const auto& file : *files)
        {
            VTMediaLibFile* item = nullptr;

            // Picks the index to search, with "isSoundSource" before "local": a file with both
            // flags set is looked up by its "filename" and its "id" is not read. With neither flag
            // the id is a service id. The two kinds of id are kept in separate maps, so the same
            // number may mean different files.
            if ((bool)file.getProperty ("isSoundSource", false))
                item = manager->findFileByName (file.getProperty ("filename", {}).toString());
            else if ((bool)file.getProperty ("local", false))
                item = manager->m_offlineFilesById.get (IpcRequestArguments::integerOf (file.getProperty ("id", 0)), nullptr);
            else
                item = cloudItem (*manager, IpcRequestArguments::integerOf (file.getProperty ("id", 0)));

            if (item == nullptr)
                continue;

            // The flag is flipped and the listeners are told before the task is started, so the
            // display does not wait for it, and modifyFavoriteAsync receives items that already
            // hold their new state.
            item->m_favourite = !item->m_favourite;
            item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileFavedChanged, item);
            items.add (item);
        }

    waitForTask (manager->modifyFavoriteAsync (items), IpcMessage::TOGGLE_FILES_FAVORITE, nullptr, requestHash);
}

// Decides whether getState may reuse its cached body. A field added to the profile has to be
// compared here as well, or a change in it alone would go on being answered with the old text.
bool IpcServer::StateReply::Profile::operator== (const Profile& other) const
{
    return id == other.id && permissions == other.permissions && maxAvailableStorage == other.maxAvailableStorage
        && uploadSpaceUsed == other.uploadSpaceUsed && mediaLibrarySpaceUsed == other.mediaLibrarySpaceUsed
        && email == other.email && name == other.name && firstName == other.firstName && lastName == other.lastName
        && aboutMe == other.aboutMe && image == other.image;
}

void IpcServer::getState (juce::int64 requestHash)
{
    // The body is written as text once and again only when what it is made of has changed: the folders, the
    // profile's fields and the update date, each read before the body is made from them, so that a change while
    // it is made leaves a difference for the next request to see.
    auto folders = FoldersManager::getInstance()->getData();
    const auto user = UserInfoManager::getInstance()->getCurrentUser();
    StateReply::Profile profile;

    // With no user signed in, the profile keeps its default values.
    if (user != nullptr)
    {
        profile.id = user->id.load();
        profile.permissions = user->permissions.load();
        profile.maxAvailableStorage = user->maxAvailableStorage.load();
        profile.uploadSpaceUsed = user->uploadSpaceUsed.load();
        profile.mediaLibrarySpaceUsed = user->mediaLibrarySpaceUsed.load();
        profile.email = user->email.get();
        profile.name = user->name.get();
        profile.firstName = user->firstName.get();
        profile.lastName = user->lastName.get();
        profile.aboutMe = user->aboutMe.get();
        profile.image = user->getThumbnail()->getURL();
    }

    const auto updated = MediaLibManager::lastUpdateDate.load();
    auto& cached = stateReply;

    // True only when both values are objects with equal properties. Before the first reply there
    // are no cached folders, so this is false.
    const auto sameFolders = [&]
    {
        auto* now = folders.getDynamicObject();
        auto* before = cached.folders.getDynamicObject();
        return now != nullptr && before != nullptr && now->getProperties() == before->getProperties();
    };

    // Without a user the body is written anew on each request. With one, a single difference in
    // date, profile or folders is enough; the folders come last, so their comparison is skipped
    // when something cheaper has already decided.
    if (!cached.valid || user == nullptr || updated != cached.lastUpdateDate || !(profile == cached.profile)
        || !sameFolders())
    {
        static const juce::Identifier foldersManager ("foldersManager"), currentUser ("currentUser"),
            lastUpdateDate ("lastUpdateDate");
        auto* body = new juce::DynamicObject();
        // Holds the reference that keeps the raw object alive while it is written, and frees it at
        // the end of this block, once the text has been taken.
        const juce::var keeper (body);
        body->setProperty (foldersManager, folders);
        body->setProperty (currentUser, user != nullptr ? user->getData() : juce::var());
        body->setProperty (lastUpdateDate, VTTime (updated).toString());

        JsonLineWriter writer;
        writer.value (keeper);
        cached.body = writer.take();
        // The inputs stored here are the very ones the body was built from, not values read again,
        // so the next comparison is against what the text really contains. folders and profile are
        // moved from and must not be used below.
        cached.folders = std::move (folders);
        cached.profile = std::move (profile);
        cached.lastUpdateDate = updated;
        cached.valid = true;
        ++cached.bodyWrites;
    }

    // The reply as IpcMessage writes it, keys in its order, from the body's text; the connection's state reply
    // object names it.
    auto& writer = startFrame();
    // The body is put in as finished JSON, not quoted as a string. The hash is derived from the
    // address of the cached reply, which stays the same while the connection lives, so repeated
    // state replies carry the same hash; for an address ending in the low word 0x1f it would be
    // the hash of "Object 0x1f".
    writer.beginObject()
        .key ("type")
        .integer (IpcMessage::GET_STATE)
        .key ("requestHash")
        .integer (requestHash)
        .key ("body")
        .written (cached.body)
        .key ("hash")
        .integer (IpcMessage::hashOfObjectAt (&cached))
        .endObject();
    sendFrame (writer);
}

void IpcServer::cancelDownload (const juce::var& body, juce::int64 requestHash)
{
    const auto cancelId = body.getProperty ("cancelId", {});

    // A missing or non-text id is ignored without an answer.
    if (!cancelId.isString())
        return;

    if (auto* manager = MediaLibManager::getInstance())
        manager->cancelDownloadingFiles (cancelId.toString());

    // Sent once the cancellation has been asked for, without registering a wait for the download's
    // end, and also when there is no manager.
    replyAtOnce (IpcMessage::CANCEL_DOWNLOAD, requestHash);
}

void IpcServer::deleteFiles (const juce::var& body, juce::int64 requestHash)
{
    auto* manager = MediaLibManager::getInstance();

    if (manager == nullptr)
        return;

    juce::Array<VTMediaLibFile*> items;

    // Looks up service ids only; unknown ones are left out and the rest are still deleted.
    for (const auto id : IpcRequestArguments::idsOf (body, "filesIds"))
        if (auto* item = cloudItem (*manager, id))
            items.add (item);

    waitForTask (manager->deleteFilesAsync (items), IpcMessage::DELETE_FILES, nullptr, requestHash);
}

void IpcServer::downloadPack (const juce::var& body, juce::int64 requestHash)
{
    auto pack = knownPack (IpcRequestArguments::packIdOf (body));
    auto* manager = MediaLibManager::getInstance();

    if (pack == nullptr || manager == nullptr)
        return;

    {
        const juce::ScopedLock sl (packsLock);
        // Insertion is guarded by packsLock, and the listener is added after the lock is released,
        // so no call into the pack is made while holding it.
        listenedPacks.insert (pack);
    }

    pack->addListener (relay.get());
    listensToItems = true;

    // The download reaches the pack's sounds later, perhaps after the plugin has gone and the connection has
    // let go of every item: a sound is then left alone, or let go of again when the connection went meanwhile.
    const std::weak_ptr<IpcListenerRelay> weakRelay = relay;
    // Called for the sounds as the download reaches them. It holds the relay weakly, so a long
    // download does not keep the relay of a closed connection alive.
    const auto watchItem = [weakRelay] (VTMediaLibFile& item)
    {
        const auto itemRelay = weakRelay.lock();
        bool attached = false;

        if (itemRelay != nullptr)
            itemRelay->with ([&attached] (IpcServer& connection)
                             {
                                 // Set through the relay before the listener is added, so the
                                 // connection already counts as listening to items when the first
                                 // one is attached.
                                 connection.listensToItems = true;
                                 attached = true;
                             });

        if (! attached)
            return;

        item.addListener (itemRelay.get());

        // Closes a gap: if the connection goes after with returned but before addListener, its own
        // clean-up has passed this item by, and the listener would stay on it. Checking after the
        // addition catches that case.
        if (! itemRelay->isAttached())
            item.removeListener (itemRelay.get());
    };

    // The task is started under an id worked out from the pack, which cancelPackDownload works out
    // again to find it; both must use the same function.
    std::shared_ptr<VTServerTask> task = manager->downloadPackAsync (pack, DownloadRules::packCancellationId (*pack), watchItem);
    const std::weak_ptr<VTServerTask> weakTask = task;
    waitForTask (task, IpcMessage::DOWNLOAD_PACK,
                 [weakTask] (IpcMessage& message, const juce::var&) { buildDownloadReply (message, weakTask); }, requestHash);
}

void IpcServer::cancelPackDownload (const juce::var& body, juce::int64 requestHash)
{
    if (auto pack = knownPack (IpcRequestArguments::packIdOf (body)))
        if (auto* manager = MediaLibManager::getInstance())
        {
            const auto cancelId = DownloadRules::packCancellationId (*pack);
            // A shared copy, so the task stays alive after the registry's lock is released, even
            // if its entry is removed meanwhile.
            std::shared_ptr<VTServerTask> task;

            {
                const juce::ScopedReadLock sl (manager->m_cancellableTasks.getLock());
                const auto found = manager->m_cancellableTasks.getMap().find (cancelId);

                if (found != manager->m_cancellableTasks.getMap().end())
                    task = found->second;
            }

            // Aborted outside the registry's lock: the abort's listeners may reach the registry.
            if (task != nullptr)
                task->abort (juce::sendNotification);
        }

    // Sent in every case, also when the pack is unknown or no download of it is running. A
    // download that was aborted has its own waiting DOWNLOAD_PACK reply, separate from this one.
    replyAtOnce (IpcMessage::CANCEL_PACK_DOWNLOAD, requestHash);
}
