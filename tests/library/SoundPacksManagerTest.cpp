// The packs manager as the rest of the application uses it (its members and signatures, checked when this file
// compiles), its records and models, and its loads, edits, contents, favourites, deletion and offline changes
// against the emulator.
#include "library/ManagerTestFixture.h"

#include "core/Fingerprint.h"
#include "library/RecordingAlerts.h"
#include "library/SoundPacksManager.h"
#include "model/PackListProxyModel.h"
#include "model/VTFavoritesModel.h"
#include "server/VTHttp.h"

#include <sqlite3.h>

#include <regex>
#include <set>
#include <thread>
#include <type_traits>

using namespace vt::test;

/** Names the manager in the compile-time checks below; never called. */
SoundPacksManager& packsApi();

namespace
{
using TaskPtr = std::shared_ptr<VTServerTask>;
using Ids = juce::Array<juce::int64>;
using PackPtr = std::shared_ptr<VTSoundPack>;
using ActionPtr = std::shared_ptr<PostTaskAction>;

//==============================================================================
// The calls later parts of the application make, with their argument and result types.

static_assert (std::is_same_v<decltype (packsApi().loadPacksAsync (MediaType::Factory, std::shared_ptr<PackFilterModel>())), void>);
// This overload takes the model itself and hands back the task, where the one above finds the
// model by media type and returns nothing. The filter tests further down need the task, since they
// watch its m_ended while they rewrite the filter. The operand of decltype is not evaluated, so
// none of the null pointers passed in these checks is ever used.
static_assert (std::is_same_v<decltype (packsApi().loadPacksAsync (std::shared_ptr<PackListModel>(), std::shared_ptr<PackFilterModel>())),
                              TaskPtr>);
static_assert (std::is_same_v<decltype (packsApi().loadPackAsync (std::declval<const SoundPackId&>(), ActionPtr())), void>);
static_assert (std::is_same_v<decltype (packsApi().addToPackAsync (std::declval<const SoundPackId&>(), Ids(), ActionPtr())), void>);
// The synchronous form answers with a bool and takes no action, while addToPackAsync above reports
// through a PostTaskAction. Both are pinned because the tests use both: the bool where requests
// are counted right after the call, the action where the addition has to go through the task
// queue.
static_assert (std::is_same_v<decltype (packsApi().addToPack (std::declval<const SoundPackId&>(), std::declval<const Ids&>())), bool>);
static_assert (std::is_same_v<decltype (packsApi().removeFromPackAsync (std::declval<const SoundPackId&>(), Ids())), void>);
static_assert (std::is_same_v<decltype (packsApi().addPackToCollectionAsync (juce::int64(), juce::int64())), void>);
static_assert (std::is_same_v<decltype (packsApi().setPackFavAsync (PackPtr(), true)), TaskPtr>);
static_assert (std::is_same_v<decltype (packsApi().deletePackAsync (PackPtr())), void>);
static_assert (std::is_same_v<decltype (packsApi().addOrEditPackAsync (PackPtr(), juce::File(), juce::File(), ActionPtr())), void>);
static_assert (std::is_same_v<decltype (packsApi().reloadCollections()), void>);
static_assert (std::is_same_v<decltype (packsApi().reloadHomePageModels()), void>);
static_assert (std::is_same_v<decltype (packsApi().syncOfflineChanges()), void>);
static_assert (std::is_same_v<decltype (packsApi().getPackById (std::declval<const SoundPackId&>())), PackPtr>);
static_assert (std::is_same_v<decltype (packsApi().addPackById (PackPtr())), void>);
static_assert (std::is_same_v<decltype (packsApi().getModel (MediaType::Slideshow)), std::shared_ptr<PackListModel>>);
static_assert (std::is_same_v<decltype (SoundPacksManager::checkDesignerPackPermissions (PackPtr())), bool>);
static_assert (std::is_same_v<decltype (SoundPacksManager::getInstance()), SoundPacksManager*>);
static_assert (std::is_same_v<decltype (SoundPacksManager::getInstanceWithoutCreating()), SoundPacksManager*>);
static_assert (std::is_same_v<decltype (SoundPacksManager::deleteInstance()), void>);
// A pointer to member is compared here instead of a call, so the parameter type is pinned exactly.
// A call would still compile if the parameter changed to another type that a lambda converts to.
static_assert (std::is_same_v<decltype (&PostTaskAction::setPostAction), void (PostTaskAction::*) (const std::function<bool()>&)>);

// The members read directly.
static_assert (std::is_same_v<decltype (SoundPacksManager::m_models), std::unordered_map<MediaType, std::shared_ptr<PackListModel>>>);
static_assert (std::is_same_v<decltype (SoundPacksManager::m_addToCollectionsModel), std::shared_ptr<PackListModel>>);
static_assert (std::is_same_v<decltype (SoundPacksManager::m_packListLock), juce::CriticalSection>);
// std::is_base_of_v also holds for private bases, so these three lines check the inheritance
// itself and not that a caller can convert to the base.
static_assert (std::is_base_of_v<OnlineChecker::Listener, SoundPacksManager>);
static_assert (std::is_base_of_v<VTServerTask::Listener, SoundPacksManager>);
static_assert (std::is_base_of_v<LocalPacksManager, SoundPacksManager>);

// Builds a record from the JSON a service answer would carry, without a request. The juce::var
// takes a counted reference to the raw DynamicObject, so nothing has to delete it. The offline
// flag is set after construction and the id stays as given: an offline record of id 3 keeps id 3,
// but is looked up under the key -8.
PackPtr makePack (int id, const char* type, bool offline = false)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("type", type);
    auto pack = std::make_shared<VTSoundPack> (juce::var (object));
    pack->offline = offline;
    return pack;
}

// Copies the ids under the model's lock, because a load may change m_items on its own thread. A
// set drops duplicates, so a test that cares about repeated entries has to check model->size() as
// well.
std::set<int> idsOf (PackListModel& model)
{
    std::set<int> ids;
    const juce::ScopedLock sl (model.getLock());

    for (auto& pack : model.m_items)
        ids.insert (pack->id);

    return ids;
}

// Looks for this very record, since shared pointers compare by address. Another record of the same
// id and kind does not count, which lets a test tell a kept record from a rebuilt one.
bool contains (PackListModel& model, const PackPtr& pack)
{
    const juce::ScopedLock sl (model.getLock());
    return model.m_items.contains (pack);
}

} // namespace

//==============================================================================
TEST (PostTaskAction, RunsOnceWhicheverComesLast)
{
    // Set before the end: runs on the thread that completes, once.
    auto before = std::make_shared<PostTaskAction>();
    // The counter is raised on the worker and read on the test's thread, hence atomic. The thread
    // id beside it can be a plain variable because it is read only after join(), which orders the
    // two accesses.
    std::atomic<int> runs { 0 };
    std::thread::id ranOn;
    before->setPostAction ([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        return true;
    });
    EXPECT_EQ (runs, 0);
    std::thread worker ([&] { before->complete(); });
    // Taken before join(), since a joined std::thread is no longer joinable and its get_id() gives
    // the id of no thread, which would make the comparison below fail.
    const auto workerId = worker.get_id();
    worker.join();
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (ranOn, workerId);
    EXPECT_FALSE (before->hasFailed());

    // Set after the end: runs at once on the setting thread, every time it is set.
    auto after = std::make_shared<PostTaskAction>();
    // Completing with false records a failure. The actions set afterwards run all the same, so a
    // caller that cares about success has to ask hasFailed() and cannot conclude it from the
    // action having run.
    after->complete (false);
    after->setPostAction ([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        return true;
    });
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (ranOn, std::this_thread::get_id());
    // A second action on the same finished object also runs at once: the counter goes from 2 to 3.
    // Completion is therefore a lasting state and is not used up by the first action.
    after->setPostAction ([&] { return ++runs > 0; });
    EXPECT_EQ (runs, 3);
    EXPECT_TRUE (after->hasFailed());
    // An empty function may be set after the end and is skipped. Calling an empty std::function
    // would throw std::bad_function_call, so the check for it has to be inside setPostAction. The
    // counter stays at 3.
    after->setPostAction ({});
    EXPECT_EQ (runs, 3);
}

//==============================================================================
class SoundPacksManagerTest : public ManagerTestFixture
{
protected:
    // GoogleTest calls this static pair once for the whole suite, so the tests share one service
    // process, while SetUp and TearDown run around each test with a fresh fixture object.
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override
    {
        startTestOnline (true);
        // The demo account's id on the service.
        user->id = 1;
    }

    // The faults go first, so requests still under way while the managers end are no longer
    // refused or held up by a rule of the test. The packs manager goes before the media library
    // manager, whose items and locks its tasks use.
    void TearDown() override
    {
        service->clearFaults();
        SoundPacksManager::deleteInstance();
        deleteManagerAndProfile();
        testState->restore();
    }

    /** The manager once its start-up work and the media library manager's are over; their requests are
        forgotten, and the media library manager's own synchronisation is held still. */
    SoundPacksManager& packs()
    {
        // The start-up work is done once per test, on the first call, as each test has its own
        // fixture object. A test that deletes the manager calls getInstance() and waitForPacks()
        // itself afterwards, because ready is already true by then and this block would not wait
        // again.
        if (!ready)
        {
            ready = true;
            auto& m = *MediaLibManager::getInstance();
            waitForFirstScan (m);
            // With the timer stopped, the library's own synchronisation cannot start in the middle
            // of a test and add requests. A later test also reads isTimerRunning() to see whether
            // the packs manager woke it, which works only from a stopped timer. A run already
            // started is waited for next.
            m.m_offlineSyncTimer.stopTimer();
            EXPECT_TRUE (
                runMessageLoopWhileProgressing ([&] { return isIdle (*m.m_offlineSyncTask); }, workOf ({ service->pid() })));
            // The first getInstance() creates the manager, which starts its loads at once. They
            // are waited for before the requests are forgotten, otherwise a late start-up load
            // would be counted among the requests of the test.
            SoundPacksManager::getInstance();
            waitForPacks();
            // Set again once the start-up work is over, so the ownership and permission checks
            // start from known values: records with userId 1 are the user's own, and permissions 0
            // allow collections but neither packs nor factory collections.
            user->id = 1;
            user->permissions = 0;
            // Tests count requests from here, for instance exactly one page request after one
            // load, so what start-up sent must not remain in the list.
            service->forgetRequests();
        }

        return *SoundPacksManager::getInstance();
    }

    /** Waits until every task the manager started has ended (a finished task leaves its list). */
    static void waitForPacks()
    {
        // Asks for the existing instance, so that waiting cannot create a manager and start its
        // loads. The ASSERT below leaves just this helper when there is none; the calling test
        // goes on with the failure recorded.
        auto* p = SoundPacksManager::getInstanceWithoutCreating();
        ASSERT_NE (p, nullptr);
        // The list is read under its own lock because tasks leave it from other threads. The lock
        // is released after each look, so a task that is ending can get in between two looks.
        const auto idle = [p] {
            const juce::ScopedLock sl (p->m_runningTasks.getLock());
            return p->m_runningTasks.isEmpty();
        };
        EXPECT_TRUE (runMessageLoopWhileProgressing (idle, workOf ({ service->pid() })));
        // What the loads posted (a record's new fields are set on this thread) has arrived.
        EXPECT_TRUE (deliverPostedMessages (20000));
    }

    // Returns when every task of the manager has ended, not just this load, so the model and the
    // recorded requests can be read straight away. The same filter object may then be changed and
    // passed in again, as the paging test does with page 2, 99 and 1.
    void loadAndWait (MediaType type, std::shared_ptr<PackFilterModel> filter)
    {
        packs().loadPacksAsync (type, filter);
        waitForPacks();
    }

    // An action may complete while follow-up tasks of the manager still run, such as the
    // synchronisation after an addition. Tests that look at the outcome of those call
    // waitForPacks() as well, and tests that look just at the saved pack can stop here.
    static bool waitForAction (const ActionPtr& action)
    {
        return runMessageLoopWhileProgressing ([&] { return action->isCompleted(); }, workOf ({ service->pid() }));
    }

    /** An item of the media library manager under its wire id. */
    VTMediaLibFile* libraryItem (juce::int64 id, bool local, const juce::String& name)
    {
        // The item is made from JSON as if it had come from the service and is then filed by hand,
        // so the manager finds it without a scan or a load. The id used for lookups depends on the
        // local flag: a local item with id 5 is filed under -105, which keeps it apart from a
        // service item with id 5.
        auto& m = *MediaLibManager::getInstance();
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("title", name);
        object->setProperty ("filename", name);
        object->setProperty ("relativePath", "User/Packs/" + name);
        object->setProperty ("local", local);
        auto* item = m.createMediaFile (juce::var (object), nullptr);
        // The main map goes by lookup id, while the map of offline files below goes by the bare
        // m_id. For local id 5 that means keys -105 and 5 for the same item, so a caller has to
        // know which map it is asking.
        m.m_filesById.set (item->getLookupId(), item);

        if (local)
            m.m_offlineFilesById.set (item->m_id, item);

        return item;
    }

    /** The demo account's own collections on the service, by id. */
    static std::map<int, juce::String> ownCollections()
    {
        // Asked through VTAPI and not through the manager, so a test can compare the manager's
        // state with what the service really holds. The answer depends on the token in use: during
        // an EditorSession these are the editor's collections. The map is sorted, so begin(),
        // which many tests use as their target, is the collection with the lowest id.
        VTAPI::Params params;
        params.insert ({ "type", { "user", TextPart } });
        const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getCollections, {}, params, nullptr));
        std::map<int, juce::String> found;

        for (const auto& pack : *answer["results"].getArray())
            found[(int)pack["id"]] = pack["name"].toString();

        return found;
    }

    /** The ids of the sounds in a collection on the service. */
    static std::set<juce::int64> collectionSounds (int collectionId)
    {
        VTAPI::Params params;
        params.insert ({ "all", { "1", TextPart } });
        const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getCollectionSounds, { juce::String (collectionId) }, params, nullptr));
        std::set<juce::int64> ids;

        // A missing results array gives an empty set, and an element that is no object, such as a
        // marker string, is skipped. A collection without sounds therefore comes out as empty and
        // not as an error.
        if (const auto* results = answer["results"].getArray())
            for (const auto& item : *results)
                if (item.isObject())
                    ids.insert ((juce::int64)item["id"]);

        return ids;
    }

    /** A sound the demo account sees on the service (its own first, then the factory's) that the collection
        does not hold. */
    static juce::int64 soundOutside (int collectionId)
    {
        // The members are fetched once, before the loops, to avoid a request for each candidate.
        // Elements of a type other than "file" are passed over. The result 0 means no such sound
        // was found, and callers assert a value above 0 before they use it.
        const auto inside = collectionSounds (collectionId);

        for (const auto* category : { "personal", "factory" })
            for (const auto& item : serviceList (category, "sound", 200))
                if (item["type"] == "file" && inside.count ((juce::int64)item["id"]) == 0)
                    return (juce::int64)item["id"];

        return 0;
    }

    /** Saves the pack through the task queue, as the pack dialog does, and expects it saved. */
    void save (const PackPtr& pack)
    {
        // A pack that could not reach the service but was stored offline also completes without
        // failure, so passing this helper does not mean the pack is on the service; callers check
        // pack->offline for that. The ASSERT returns from this helper alone, not from the test.
        auto action = std::make_shared<PostTaskAction>();
        packs().addOrEditPackAsync (pack, {}, {}, action);
        ASSERT_TRUE (waitForAction (action));
        EXPECT_FALSE (action->hasFailed());
    }

    /** A new visible pack or collection, saved while the service makes it and cuts its answer off: it waits
        offline, marked as sent. */
    PackPtr savedWithItsAnswerCut (PackType type, const juce::String& name)
    {
        // The rule covers one POST to the creation route of this kind. Unlike a 503, where the
        // service makes nothing, the record does exist afterwards and only the answer is lost,
        // which is the doubtful state the tests below need.
        service->injectFault (faultRule (type == PackType::Pack ? "/api/v3/sounds/pack" : "/api/v3/sounds/collection", "truncate",
                                         true, 1, "POST"));
        auto pack = std::make_shared<VTSoundPack>();
        pack->type = type;
        pack->name = name;
        pack->visible = true;
        save (pack);
        EXPECT_TRUE (pack->offline);
        // A time above 0 records that a creation was sent and may have been carried out. The next
        // synchronisation then looks for the record on the service before it makes one, which is
        // what prevents a second collection of the same name.
        EXPECT_GT (pack->creationSentAt, 0);
        return pack;
    }

    bool ready = false;
};

// A lookup uses the pair of kind and id: the kind picks the map, the id the entry in it. The
// records share id 7 between a pack and a collection to show that the maps are separate, and the
// offline one with id 3 shows that the key, not the id, is filed.
TEST_F (SoundPacksManagerTest, PacksAreFoundByKeyInTheMapOfTheirKind)
{
    auto& p = packs();
    auto pack = makePack (7, "pack");
    auto collection = makePack (7, "collection");
    auto factory = makePack (9, "factory");
    auto offline = makePack (3, "collection", true);

    for (auto& record : { pack, collection, factory, offline })
        p.addPackById (record);

    // The kind asked for may differ from the kind of the record found. Id 7 asked for as a factory
    // collection gives the plain collection 7, so callers that need the exact kind must look at
    // the record's type.
    struct Case
    {
        SoundPackId id;
        PackPtr expected;
    };

    const Case cases[] = {
        { { 7, PackType::Pack }, pack },
        { { 7, PackType::Collection }, collection },
        { { 7, PackType::FactoryCollection }, collection }, // one map for every kind of collection
        { { 9, PackType::FactoryCollection }, factory },
        { { 9, PackType::Pack }, nullptr },
        { { -8, PackType::Collection }, offline }, // an offline record by its key
        { { 3, PackType::Collection }, nullptr },
        { { 7, (PackType)-1 }, nullptr }, // no kind names no pack
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.getPackById (c.id), c.expected) << c.id.id << " " << (int)c.id.type;

    // A later record of the same key replaces the earlier one.
    auto newer = makePack (7, "pack");
    p.addPackById (newer);
    // The pointer comparison proves replacement: both records have id 7 and kind pack, and the
    // lookup has to give the later object. Whoever still holds the earlier one keeps a record the
    // manager no longer finds.
    EXPECT_EQ (p.getPackById ({ 7, PackType::Pack }), newer);

    // Collections join "Saved", other packs "Factory"; both the add-to list. Leaving is the reverse.
    p.addPackToModel (collection);
    // The record's type decides the list. The collection goes to Saved and the pack to Factory, so
    // neither call names a model. Being known through addPackById does not put a record in any
    // list; that takes this separate step.
    p.addPackToModel (newer);
    EXPECT_TRUE (contains (*p.getModel (MediaType::Saved), collection));
    EXPECT_FALSE (contains (*p.getModel (MediaType::Factory), collection));
    EXPECT_TRUE (contains (*p.getModel (MediaType::Factory), newer));
    EXPECT_TRUE (contains (*p.m_addToCollectionsModel, collection));
    p.removePackFromModel (collection);
    p.removePackFromModel (newer);
    EXPECT_FALSE (contains (*p.getModel (MediaType::Saved), collection));
    EXPECT_FALSE (contains (*p.getModel (MediaType::Factory), newer));
    EXPECT_FALSE (contains (*p.m_addToCollectionsModel, newer));
}

TEST_F (SoundPacksManagerTest, StartUpLoadsTheCollectionsAndTheAddToListAndForgetsItsFinishedTasks)
{
    auto& p = packs();

    // Each of these media types has a model of its own from the start, so code can call getModel()
    // for them without a load before. All and Sources, checked below, give null and have to be
    // handled by the caller.
    for (int type : { 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14 })
        EXPECT_NE (p.getModel ((MediaType)type), nullptr) << type;

    EXPECT_EQ (p.getModel (MediaType::All), nullptr);
    EXPECT_EQ (p.getModel (MediaType::Sources), nullptr);

    std::set<int> own;

    for (const auto& [id, name] : ownCollections())
        own.insert (id);

    EXPECT_FALSE (own.empty());
    // The model of the user's collections must match the service exactly, with nothing extra,
    // whereas the add-to list below is only required to contain them, as it may list other packs
    // too.
    EXPECT_EQ (idsOf (*p.getModel (MediaType::UserCollections)), own);

    const auto addTo = idsOf (*p.m_addToCollectionsModel);

    // Each id is checked with count() on the set, so a missing one is named in the failure message
    // instead of two whole sets being printed.
    for (auto id : own)
        EXPECT_EQ (addTo.count (id), 1u) << id;

    const juce::ScopedLock sl (p.m_runningTasks.getLock());
    EXPECT_TRUE (p.m_runningTasks.isEmpty());
}

TEST_F (SoundPacksManagerTest, APageOneReplacesLaterPagesAppendAndTheEmptyMarkerEndsTheList)
{
    auto& p = packs();
    auto model = p.getModel (MediaType::Factory);

    auto filter = std::make_shared<PackFilterModel>();
    // A page of 2 makes paging visible in the sizes: 2 after page 1, 4 after page 2, still 4 after
    // page 99, and back to 2 when page 1 is loaded again.
    filter->pageSize = 2;
    filter->sortBy = 0;
    loadAndWait (MediaType::Factory, filter);
    EXPECT_EQ (model->size(), 2);
    EXPECT_FALSE (model->isLoading());

    // The fields are checked as sent, not as set in the filter. The filter's sortBy 0 becomes the
    // word "name", and a field without a value, such as tempo[], is left out altogether instead of
    // being sent empty.
    auto requests = requestsTo ("sounds/content/packs-factory-collections", "POST");
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (formValues (requests[0], "page"), juce::StringArray { "1" });
    EXPECT_EQ (formValues (requests[0], "num_per_page"), juce::StringArray { "2" });
    EXPECT_EQ (formValues (requests[0], "sort"), juce::StringArray { "name" });
    EXPECT_EQ (formValues (requests[0], "type"), juce::StringArray { "user" });
    EXPECT_EQ (formValues (requests[0], "remaining_styles[0][styles][]"), juce::StringArray { "" });
    EXPECT_TRUE (formValues (requests[0], "tempo[]").isEmpty());

    const auto first = idsOf (*model);
    filter->page = 2;
    loadAndWait (MediaType::Factory, filter);
    EXPECT_EQ (model->size(), 4);
    EXPECT_EQ (model->page(), 2);
    requests = requestsTo ("sounds/content/packs-factory-collections", "POST");
    // This field goes out with a first page alone. There it is present with an empty value, so the
    // list above holds one empty string; on page 2 the field is absent and the list has no entry.
    EXPECT_TRUE (formValues (requests.getLast(), "remaining_styles[0][styles][]").isEmpty());

    // The four entries still include the first two, so page 2 was appended. Had it replaced the
    // list, the size would be 2 and these ids would be gone.
    for (auto id : first)
        EXPECT_EQ (idsOf (*model).count (id), 1u);

    // A page past the end brings no packs. It must neither clear nor extend the list, and it must
    // still reset the loading flag, or the grid would go on waiting for a load that has ended.
    filter->page = 99;
    loadAndWait (MediaType::Factory, filter);
    EXPECT_EQ (model->size(), 4);
    EXPECT_FALSE (model->isLoading());

    filter->page = 1;
    loadAndWait (MediaType::Factory, filter);
    // Page 1 starts the list anew. The ids of page 2 disappear and the same two as at first
    // remain, which shows that a repeated first page does not pile up duplicates.
    EXPECT_EQ (idsOf (*model), first);

    // "Collection" in Factory lists the service's collections, every one a factory collection.
    auto collections = std::make_shared<PackFilterModel>();
    collections->options = 2048;
    // With this option the same media type goes to another route, sounds/content/collections, and
    // the type field changes from "user" to "factory". The model stays the Factory one, so its old
    // entries are replaced by collections.
    loadAndWait (MediaType::Factory, collections);
    requests = requestsTo ("sounds/content/collections", "POST");
    ASSERT_FALSE (requests.isEmpty());
    EXPECT_EQ (formValues (requests.getLast(), "type"), juce::StringArray { "factory" });
    ASSERT_GT (model->size(), 0);

    const juce::ScopedLock sl (model->getLock());

    for (auto& pack : model->m_items)
        EXPECT_EQ (pack->type, PackType::FactoryCollection);
}

TEST_F (SoundPacksManagerTest, ALoadSendsTheFilterAsItWasWhenItStartedThoughTheProxyChangesItMeanwhile)
{
    auto& p = packs();
    // The proxy writes its own members into its filter object whenever getFilterModel() is called
    // and hands out that same object. A load that kept the pointer and read it later would
    // therefore see whatever the proxy wrote last.
    PackListProxyModel proxy;
    proxy.setModel (p.getModel (MediaType::Saved));
    proxy.m_mediaType = MediaType::Saved;
    proxy.m_filterModel = std::make_shared<PackFilterModel>();
    proxy.m_name = "first";

    {
        // A first page of Saved starts with the offline packs, under the pack-list lock: held here, the load
        // waits there before it builds its request, while the proxy moves on (more typing, the next page).
        const juce::ScopedLock sl (p.m_packListLock);
        // The manager has to take its copy of the filter during this call, because the task is
        // stopped at the lock and everything after this line changes the original. The lock is
        // re-entrant for this thread, so the call itself cannot block on it even if it takes the
        // lock too.
        ASSERT_NE (p.loadPacksAsync (proxy.m_packModel, proxy.getFilterModel()), nullptr);
        proxy.m_name = "second";
        proxy.m_page = 2;
        proxy.m_sortBy = 3;
        proxy.getFilterModel();
    }

    // Waiting has to come after the closing brace. With the pack-list lock still held here the
    // load could not go on, and the wait would not end in success.
    waitForPacks();
    const auto requests = requestsTo ("sounds/content/collections", "POST");
    ASSERT_EQ (requests.size(), 1);
    // All three fields have to show the values from before the change: "first" and not "second",
    // page 1 and not 2, and the sort word for 0 and not for 3. One late value would mean that the
    // request was built from the shared filter.
    EXPECT_EQ (formValues (requests[0], "name"), juce::StringArray { "first" });
    EXPECT_EQ (formValues (requests[0], "page"), juce::StringArray { "1" });
    EXPECT_EQ (formValues (requests[0], "sort"), juce::StringArray { "name" });
    EXPECT_FALSE (formValues (requests[0], "remaining_styles[0][styles][]").isEmpty());
    EXPECT_FALSE (proxy.m_packModel->isLoading());

    // The proxy's own filter keeps what the proxy wrote into it.
    EXPECT_EQ (proxy.m_filterModel->name, "second");
    EXPECT_EQ (proxy.m_filterModel->page, 2);
    EXPECT_EQ (proxy.m_filterModel->sortBy, 3);
    EXPECT_EQ (proxy.m_filterModel->mediaType, MediaType::Saved);
}

TEST_F (SoundPacksManagerTest, TypingOverAGridWhileItsLoadsRunLeavesEachLoadItsOwnFilter)
{
    auto& p = packs();
    // Late answers: the proxy rewrites its filter many times while each load waits for its page.
    service->injectFault (faultRule ("/api/v3/sounds/content/packs-factory-collections", "delay_ms", 150, 0, "POST"));

    PackListProxyModel proxy;
    proxy.setModel (p.getModel (MediaType::Factory));
    proxy.m_mediaType = MediaType::Factory;
    proxy.m_filterModel = std::make_shared<PackFilterModel>();

    constexpr int loads = 4;

    for (int load = 0; load < loads; ++load)
    {
        proxy.m_name = "load " + juce::String (load);
        proxy.m_page = 1;
        proxy.m_sortBy = 0;
        // Holding the shared pointer keeps the task alive after the manager has dropped it from
        // its list of running tasks, so m_ended can still be read when the load is over.
        const auto task = p.loadPacksAsync (proxy.m_packModel, proxy.getFilterModel());
        ASSERT_NE (task, nullptr);

        // As the grid's search timer and paging do on the message thread, with no wait for the load between.
        // Until the load has ended, for as long as the load or the emulator works.
        int changes = 0;
        // Each call makes at most 100 changes and then returns whether the load has ended, so the
        // waiting helper gets control back between bursts and can give up if nothing moves.
        // m_ended is atomic and read without a lock, as the load sets it on another thread.
        const auto changeUntilTheEnd = [&]
        {
            for (int burst = 0; burst < 100 && !task->m_ended; ++burst)
            {
                ++changes;
                proxy.m_name = "typed " + juce::String (changes) + " over load " + juce::String (load);
                // The remainders keep page and sort moving through small ranges: change 1 gives
                // page 2 and sort 1, change 5 gives page 3 and sort 0. Most of these values differ
                // from the page 1 and sort 0 the load started with, so a mix-up shows in the
                // request.
                proxy.m_page = 1 + changes % 3;
                proxy.m_sortBy = changes % 5;
                // Adding through the returned pointer grows the array inside the shared filter,
                // which may move its storage. A load reading that array at the same moment would
                // read freed memory, so this line exercises more than a wrong value.
                proxy.getFilterModel()->tags.add (changes);
                std::this_thread::yield();
            }

            return task->m_ended.load();
        };

        ASSERT_TRUE (waitWhileProgressing (changeUntilTheEnd, workOf ({ service->pid() })));
        EXPECT_GT (changes, 0);
        // The next load has to begin without tags, since its request is checked to carry no
        // styles[]. By now the previous load has ended, so nothing else uses the filter.
        proxy.m_filterModel->tags.clear();
    }

    waitForPacks();
    service->clearFaults();
    const auto requests = requestsTo ("sounds/content/packs-factory-collections", "POST");
    // Each load has ended before the next one starts, so the requests stand in the order of the
    // loads and requests[load] belongs to the load of that number.
    ASSERT_EQ (requests.size(), loads);

    for (int load = 0; load < loads; ++load)
    {
        SCOPED_TRACE (load);
        EXPECT_EQ (formValues (requests[load], "name"), juce::StringArray { "load " + juce::String (load) });
        EXPECT_EQ (formValues (requests[load], "page"), juce::StringArray { "1" });
        EXPECT_EQ (formValues (requests[load], "sort"), juce::StringArray { "name" });
        EXPECT_TRUE (formValues (requests[load], "styles[]").isEmpty());
    }

    EXPECT_FALSE (proxy.m_packModel->isLoading());
}

TEST_F (SoundPacksManagerTest, AKnownRecordIsRewrittenOnlyWhenTheServiceChangedIt)
{
    auto& p = packs();
    auto model = p.getModel (MediaType::LatestReleases);
    auto filter = std::make_shared<PackFilterModel>();
    loadAndWait (MediaType::LatestReleases, filter);
    ASSERT_GT (model->size(), 0);

    // Keeps the record itself, so the later checks can tell whether a reload reuses it or puts a
    // new object in its place.
    const auto pack = model->getDataPointer (0);
    const auto name = pack->name;
    // A mark that the service knows nothing about. It survives the next load because nothing
    // changed on the service, which shows that the fields were left alone and not written again
    // with equal values.
    pack->name = "Changed here";
    loadAndWait (MediaType::LatestReleases, filter);
    EXPECT_EQ (model->getDataPointer (0), pack); // the same record
    EXPECT_EQ (pack->name, "Changed here");

    // A record of an older version is always rewritten.
    pack->version = 1;
    // Version 1 is below the 2 expected afterwards, so the reload writes all fields even though
    // the service's data is the same. The local name is overwritten, and the version rises to 2,
    // so a later load can leave the record alone again.
    loadAndWait (MediaType::LatestReleases, filter);
    EXPECT_EQ (pack->name, name);
    EXPECT_EQ (pack->version, 2);
}

TEST_F (SoundPacksManagerTest, ALocalLoadListsTheKnownPacksWithDownloadedSoundsPerCategory)
{
    auto& p = packs();
    auto& m = *MediaLibManager::getInstance();

    // Files a record in the manager's maps without putting it in a model, so what the lists show
    // afterwards comes from the local load alone. Owner, visibility and favourite are set because
    // the categories below differ in exactly these.
    const auto record = [&] (int id, const char* type, int owner, bool visible, bool favourite) {
        auto pack = makePack (id, type);
        pack->userId = owner;
        pack->visible = visible;
        pack->favourite = favourite;
        p.addPackById (pack);
        return pack;
    };

    record (9001, "pack", 0, true, true);
    record (9002, "pack", 0, true, false);
    record (9003, "pack", 0, false, true);         // a draft
    record (9101, "collection", 1, true, false);   // the user's own
    record (9102, "collection", 5, true, true);    // someone else's
    record (9201, "factory", 0, true, true);
    record (9202, "factory", 0, true, false);

    int next = 950001;

    for (int pack : { 9001, 9002, 9003, 9101, 9102, 9201, 9202 })
    {
        auto* item = libraryItem (next++, false, "Held " + juce::String (pack) + ".wav");

        // The numbers are chosen so that one comparison separates the kinds: 9001 to 9003 are
        // packs, of which an item has one, and the ids from 9101 on are collections, of which an
        // item can be in several.
        if (pack < 9100)
            item->m_packId = pack;
        else
            item->m_collectionIds.add (pack);

        // The item counts as downloaded here through both the file on disk and its entry in
        // m_downloadedFiles. The entry is added under the lock of that list because the library
        // manager's own threads may use it.
        item->getItemAsFile().create();
        const juce::ScopedLock sl (m.m_downloadedLock);
        m.m_downloadedFiles.add (item);
    }

    // Factory drops the draft 9003. Saved keeps the user's own 9101 and not 9102 of user 5. Liked
    // leaves out 9003 and 9102 although both are favourites, for being a draft and someone else's.
    // The latest releases are visible packs alone, and Collections joins the user's own with the
    // factory ones.
    struct Case
    {
        MediaType type;
        std::set<int> expected;
    };

    const Case cases[] = {
        { MediaType::Factory, { 9001, 9002, 9201, 9202 } },
        { MediaType::Saved, { 9101 } },
        { MediaType::Liked, { 9001, 9201 } },
        { MediaType::LatestReleases, { 9001, 9002 } },
        { MediaType::Collections, { 9101, 9201, 9202 } },
    };

    for (const auto& c : cases)
    {
        auto filter = std::make_shared<PackFilterModel>();
        // This option turns the load into a local one, answered from the known records and the
        // downloaded items. The check after the loop that no content request was sent depends on
        // it.
        filter->options = 4;
        loadAndWait (c.type, filter);
        auto model = p.getModel (c.type);
        EXPECT_EQ (idsOf (*model), c.expected) << (int)c.type;
        // A local list comes whole, so the page is -1 and there is no next page to ask for.
        EXPECT_EQ (model->page(), -1);
    }

    EXPECT_TRUE (requestsTo ("sounds/content/").isEmpty());
}

TEST_F (SoundPacksManagerTest, OneRecordIsFetchedThenTheActionRunsAlsoAfterAFailure)
{
    auto& p = packs();
    auto curated = std::make_shared<PackFilterModel>();
    loadAndWait (MediaType::CuratedCollections, curated);
    ASSERT_GT (p.getModel (MediaType::CuratedCollections)->size(), 0);
    // The id is taken from a list the service just gave, so it is certain to exist there. The
    // model goes on holding the record after it is erased from the map below.
    const auto id = p.getModel (MediaType::CuratedCollections)->getDataPointer (0)->id;

    // A factory collection the manager does not know yet.
    {
        // Erased under the write lock of the map, as its other users lock it too. After this the
        // lookup by id fails, so the action below can find the record only if loadPackAsync has
        // filed it again.
        const juce::ScopedWriteLock wl (p.m_collectionsById.getLock());
        p.m_collectionsById.getMap().erase (id);
    }

    auto action = std::make_shared<PostTaskAction>();
    PackPtr found;
    std::thread::id ranOn;
    action->setPostAction ([&] {
        // The lookup is made inside the action to prove the order: the fetched record is already
        // in the map when the action runs. Code that opens a pack from such an action relies on
        // that.
        found = p.getPackById ({ id, PackType::FactoryCollection });
        ranOn = std::this_thread::get_id();
        return true;
    });
    p.loadPackAsync ({ id, PackType::FactoryCollection }, action);
    ASSERT_TRUE (waitForAction (action));
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->type, PackType::FactoryCollection);
    // The action runs on the loading thread, not the message thread. Anything it does to
    // components has to be passed on to the message thread.
    EXPECT_NE (ranOn, std::this_thread::get_id());
    EXPECT_FALSE (action->hasFailed());
    EXPECT_EQ (requestsTo ("sounds/collection/" + juce::String (id), "GET").size(), 1);

    // An offline pack goes by its key; the service does not know it: the action still runs.
    auto failed = std::make_shared<PostTaskAction>();
    // keyOf(3, true) is -8, and the key goes into the request as it is, so the service is asked
    // for sounds/collection/-8 and refuses. The action still completes, so a caller waiting for it
    // is not left hanging, and hasFailed() tells the difference.
    p.loadPackAsync ({ SoundPackId::keyOf (3, true), PackType::Collection }, failed);
    ASSERT_TRUE (waitForAction (failed));
    EXPECT_TRUE (failed->hasFailed());
    EXPECT_EQ (requestsTo ("sounds/collection/-8", "GET").size(), 1);
    waitForPacks();
}

TEST_F (SoundPacksManagerTest, CreatingACollectionSendsItsFormAndFilesTheNewRecord)
{
    auto& p = packs();
    const auto folder = makeTempFolder ("chosen");
    const auto imageFile = folder.getChildFile ("cover.png");
    {
        // Twice as wide as it is high, so the two derived pictures need different handling. The
        // enclosing block destroys the stream, and with it flushes the file, before the manager
        // reads it.
        juce::Image image (juce::Image::RGB, 2000, 1000, true);
        juce::Graphics (image).fillAll (juce::Colours::orange);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (imageFile);
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    const auto previewFile = folder.getChildFile ("take.ogg");
    // The content does not have to be audio, since the preview is uploaded as it is and compared
    // by the digest of its bytes.
    ASSERT_TRUE (previewFile.replaceWithText ("not really audio"));

    // A new pack has no id yet, which is what makes the save a creation. After it the same object
    // carries the id the service gave, so the edit further down can reuse it.
    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Fresh Box";
    pack->description = "Made in a test";
    pack->styleIds = { 3, 12, 40 };
    pack->visible = true;

    // Empties the service's record of received forms, so the first entry is this creation and the
    // second, after the edit, can be found by its index.
    service->send ("DELETE", "_test/library/pack-forms");
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (pack, previewFile, imageFile, action);
    ASSERT_TRUE (waitForAction (action));
    EXPECT_FALSE (action->hasFailed());

    EXPECT_GT (pack->id, 0);
    EXPECT_FALSE (pack->offline);
    // The lookup gives the same object that was passed in, so the dialog's pack becomes the
    // manager's record and there is no second copy to keep in step.
    EXPECT_EQ (p.getPackById ({ pack->id, PackType::Collection }), pack);
    EXPECT_TRUE (contains (*p.getModel (MediaType::Saved), pack));
    EXPECT_TRUE (contains (*p.m_addToCollectionsModel, pack));
    EXPECT_EQ (ownCollections()[pack->id], "Fresh Box");

    const auto forms = juce::JSON::parse (service->send ("GET", "_test/library/pack-forms").body);
    ASSERT_EQ (forms.size(), 1);
    const auto& form = forms[0];
    EXPECT_EQ (form["route"].toString(), "sounds/collection");
    EXPECT_EQ (form["fields"]["name"].toString(), "Fresh Box");
    EXPECT_EQ (form["fields"]["description"].toString(), "Made in a test");
    EXPECT_EQ (form["fields"]["styles"].toString(), "3,12,40");
    EXPECT_EQ (form["fields"]["visible"].toString(), "1");
    EXPECT_EQ (form["files"]["preview"]["sha256"].toString(), Fingerprint::ofFile (previewFile));
    // The preview travels under its digest plus the original extension, not under the name the
    // user's file had. Two files of the same content therefore get the same name.
    EXPECT_EQ (form["files"]["preview"]["filename"].toString(), Fingerprint::ofFile (previewFile) + ".ogg");

    // The pictures are kept in the image cache under the digest of their bytes.
    const auto cache = FoldersManager::getFolder (FoldersManager::FolderType::IMAGES_CACHE, false);
    // The cached files are named by digest without an extension, so the format has to be
    // recognised from the content, which ImageFileFormat::loadFrom does.
    const auto square = juce::ImageFileFormat::loadFrom (cache.getChildFile (form["files"]["image"]["sha256"].toString()));
    const auto wide = juce::ImageFileFormat::loadFrom (cache.getChildFile (form["files"]["image_rectangular"]["sha256"].toString()));
    // From 2000 by 1000 pixels come a square of 400 by 400 and a wide picture scaled by one half
    // to 1000 by 500.
    EXPECT_EQ (square.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
    EXPECT_EQ (wide.getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));

    // The same image chosen again gives the same files.
    auto again = std::make_shared<PostTaskAction>();
    // The pack now has an id, so this save goes to the edit route. The empty preview file means
    // that no preview is sent, and it does not mean that the existing one is removed.
    p.addOrEditPackAsync (pack, {}, imageFile, again);
    ASSERT_TRUE (waitForAction (again));
    const auto edits = juce::JSON::parse (service->send ("GET", "_test/library/pack-forms").body);
    ASSERT_EQ (edits.size(), 2);
    EXPECT_EQ (edits[1]["route"].toString(), "sounds/collection/edit/" + juce::String (pack->id));
    // Equal digests show that scaling and encoding give the same bytes for the same source, so
    // choosing an image again does not fill the cache with copies.
    EXPECT_EQ (edits[1]["files"]["image"]["sha256"].toString(), form["files"]["image"]["sha256"].toString());
    EXPECT_FALSE (edits[1]["files"].hasProperty ("preview"));
}

TEST_F (SoundPacksManagerTest, AnEditTheUserMayNotMakeCompletesItsActionWithAFailure)
{
    auto& p = packs();
    auto other = makePack (777, "collection");
    other->userId = 5;
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (other, {}, {}, action);
    // Checked without any wait: a refusal is decided in the call itself, before a task is started.
    // The action has to be completed there, or a dialog waiting for it would stay open.
    EXPECT_TRUE (action->isCompleted());
    EXPECT_TRUE (action->hasFailed());

    struct Case
    {
        const char* type;
        int owner;
        int permissions;
        bool allowed;
    };

    // A collection may be edited with no permissions if its owner is 0 or the user, and not even
    // permissions 2 open one of user 5. A pack needs a permission even when the user owns it:
    // owner 1 with 0 is refused, owner 0 with 1 is allowed. A factory collection is refused with 0
    // and allowed with 2.
    const Case cases[] = {
        { "collection", 0, 0, true }, { "collection", 1, 0, true }, { "collection", 5, 2, false },
        { "pack", 1, 0, false },      { "pack", 0, 1, true },       { "factory", 0, 0, false },
        { "factory", 0, 2, true },
    };

    for (const auto& c : cases)
    {
        auto pack = makePack (50, c.type);
        pack->userId = c.owner;
        user->permissions = c.permissions;
        EXPECT_EQ (SoundPacksManager::checkDesignerPackPermissions (pack), c.allowed) << c.type << " " << c.owner << " " << c.permissions;
    }

    user->permissions = 0;
    // Lets the message loop turn for a moment before the requests are read. A request started by
    // mistake would otherwise be missed because it had not left yet.
    runMessageLoopFor (50);
    EXPECT_TRUE (requestsTo ("sounds/collection").isEmpty());
}

TEST_F (SoundPacksManagerTest, AnEditRefusedAsTooLargeIsShownOnceAndSentAgainLater)
{
    auto& p = packs();
    const auto own = ownCollections();
    ASSERT_FALSE (own.empty());
    const auto id = own.begin()->first;
    auto pack = p.getPackById ({ id, PackType::Collection });
    ASSERT_NE (pack, nullptr);

    RecordingAlerts alerts;
    // While this object lives, the alerts go to the recorder instead of waiting for someone to
    // press a button. It has to exist before the upload starts.
    BlockingAlerts::ScopedResponder responder (alerts);
    const auto route = "/api/v3/sounds/collection/edit/" + juce::String (id);
    service->injectFault (faultRule (route, "status", 413, 1, "POST"));
    pack->description = "Edited while too large";
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (pack, {}, {}, action);
    // Completion is all that is required here; whether the action counts as failed is left open.
    // What matters is the single message and the edit kept in the database.
    ASSERT_TRUE (waitForAction (action));
    EXPECT_EQ (alerts.all(), juce::StringArray { "message|Upload error|Server rejected upload as too large" });

    // Asks the database and not the record, because the stored row is what a later
    // synchronisation, or the next start, works from. It is called twice: the row must be there
    // after the refusal and gone after the resend.
    const auto edited = [&] {
        for (const auto& row : p.m_db->getEditedPacks())
            if ((int)row["id"] == id)
                return true;
        return false;
    };
    EXPECT_TRUE (edited());

    p.syncOfflineChanges();
    waitForPacks();
    EXPECT_FALSE (edited());
    // requestsTo takes paths without the "/api/v3/" prefix that the fault rules need, so it is cut
    // off here. The count of 2 is the refused edit and the repeated one.
    EXPECT_EQ (requestsTo (route.fromFirstOccurrenceOf ("/api/v3/", false, false), "POST").size(), 2);
    EXPECT_EQ (alerts.all().size(), 1);
}

TEST_F (SoundPacksManagerTest, ACollectionMadeOfflineWaitsWithItsContentAndGoesUpInOrder)
{
    auto& p = packs();
    // The rule covers one request, so the creation at the start is refused and the one sent later
    // by the synchronisation goes through without the fault being cleared.
    service->injectFault (faultRule ("/api/v3/sounds/collection", "status", 503, 1, "POST"));

    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Offline Box";
    pack->visible = true;
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (pack, {}, {}, action);
    ASSERT_TRUE (waitForAction (action));
    // Being stored offline counts as success for the caller, which can close its dialog. The
    // pack's offline flag, not the action, tells that it still has to go up.
    EXPECT_FALSE (action->hasFailed());

    ASSERT_TRUE (pack->offline);
    ASSERT_GT (pack->id, 0);
    // Calculated while the pack is offline. After the upload the id is the service's and offline
    // is false, so the key could no longer be worked out from the record.
    const auto key = SoundPackId::keyOf (pack->id, true);
    EXPECT_EQ (p.getPackById ({ key, PackType::Collection }), pack);
    EXPECT_TRUE (p.m_offlinePacks.contains (pack));
    EXPECT_TRUE (contains (*p.getModel (MediaType::Saved), pack));

    // A sound added to it waits under its key; the synchronisation that follows creates it and sends the sound.
    const auto own = ownCollections();
    const auto soundId = soundOutside (own.begin()->first);
    ASSERT_GT (soundId, 0);
    libraryItem (soundId, false, "Wanted.wav");
    service->forgetRequests();
    p.addToPackAsync ({ key, PackType::Collection }, { soundId }, nullptr);
    // Covers both the addition and the synchronisation it sets off, as the list of running tasks
    // becomes empty only when both are over. The pack's state can be read right after it.
    waitForPacks();

    EXPECT_FALSE (pack->offline);
    EXPECT_FALSE (p.m_offlinePacks.contains (pack));
    EXPECT_EQ (ownCollections()[pack->id], "Offline Box");
    EXPECT_EQ (collectionSounds (pack->id), (std::set<juce::int64> { soundId }));
    EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection).empty());

    const auto requests = service->recentRequests();
    int created = -1, added = -1;

    // Notes where the creation and the addition stand in the list of requests. The order matters
    // because the address of the addition contains the id that the creation's answer brings. Both
    // start at -1, so a request that was not sent fails the comparison below.
    for (int i = 0; i < requests.size(); ++i)
    {
        const auto path = pathOf (requests[i]);

        if (path.endsWith ("sounds/collection") && requests[i]["method"] == "POST")
            created = i;
        else if (path.contains ("/sound/[" + juce::String (soundId) + "]"))
            added = i;
    }

    EXPECT_GE (created, 0);
    EXPECT_GT (added, created);
}

TEST_F (SoundPacksManagerTest, ACollectionThatCannotBeStoredOfflineIsReportedAndNotKept)
{
    auto& p = packs();
    service->injectFault (faultRule ("/api/v3/sounds/collection", "status", 503, 1, "POST"));

    // The offline table cannot take the row.
    {
        const auto file = FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("vantrelle.sqlite");
        sqlite3* handle = nullptr;
        // A second connection to the same database file removes the table behind the manager's
        // back. It is closed before the save, so it holds no lock, and the failure comes from the
        // missing table alone.
        ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &handle), SQLITE_OK);
        EXPECT_EQ (sqlite3_exec (handle, "DROP TABLE PACKS_OFFLINE;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close (handle);
    }

    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Nowhere";
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (pack, {}, {}, action);
    ASSERT_TRUE (waitForAction (action));
    // The counterpart of the offline creation that succeeds: with the service refusing and the
    // table gone, the pack is kept nowhere, so the action has to say so. Reporting success here
    // would lose the user's pack without a word.
    EXPECT_TRUE (action->hasFailed());
    EXPECT_FALSE (pack->offline);
    EXPECT_FALSE (p.m_offlinePacks.contains (pack));
    // A pack without an id could have been filed by mistake under 0 or under the offline key of 0.
    // Both lookups must be empty, as a leftover entry would be returned for the next pack without
    // an id.
    EXPECT_EQ (p.getPackById ({ SoundPackId::keyOf (0, true), PackType::Collection }), nullptr);
    EXPECT_EQ (p.getPackById ({ 0, PackType::Collection }), nullptr);
    EXPECT_FALSE (contains (*p.getModel (MediaType::Saved), pack));
}

TEST_F (SoundPacksManagerTest, AdditionsSkipMembersAndKeepLocalItemsOffline)
{
    auto& p = packs();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto soundId = soundOutside ((int)collection);
    ASSERT_GT (soundId, 0);
    libraryItem (soundId, false, "Cloud.wav");
    auto* local = libraryItem (5, true, "Local.wav");
    const auto localId = local->getLookupId();
    // Lookup ids of local items are negative. That is how an addition can tell, from a bare list
    // of ids, that this one has no counterpart on the service to send.
    EXPECT_EQ (localId, -105);

    // Three ids go in and one request comes out: the repeated sound is sent once, and the local
    // item is stored in the database under the collection until it has been uploaded. The result
    // is true, as waiting offline is not a failure.
    EXPECT_TRUE (p.addToPack ({ collection, PackType::Collection }, { soundId, localId, soundId }));
    const auto path = "sounds/collection/" + juce::String (collection) + "/sound/";
    auto requests = requestsTo (path, "POST");
    ASSERT_EQ (requests.size(), 1);
    EXPECT_TRUE (pathOf (requests[0]).endsWith (path + "[" + juce::String (soundId) + "]"));
    EXPECT_EQ (p.m_db->getOfflinePacksContent (PackType::Collection)[collection], Ids { localId });
    EXPECT_EQ (collectionSounds ((int)collection).count (soundId), 1u);

    // Now a member: nothing is sent again.
    EXPECT_TRUE (p.addToPack ({ collection, PackType::Collection }, { soundId }));
    // The count stays at 1, so a sound that is already in the collection is not posted again, and
    // the call still returns true.
    EXPECT_EQ (requestsTo (path, "POST").size(), 1);

    // A factory collection takes nothing from here.
    EXPECT_TRUE (p.addToPack ({ 600, PackType::FactoryCollection }, { soundId }));
    EXPECT_TRUE (requestsTo ("sounds/pack/600").isEmpty());
    EXPECT_TRUE (requestsTo ("sounds/collection/600").isEmpty());

    // A removal of the local item only forgets its row.
    p.removeFromPackAsync ({ collection, PackType::Collection }, { localId });
    waitForPacks();
    // The lookup with operator[] gives an empty list for a collection without rows, so this holds
    // both when the list is empty and when the collection no longer appears at all.
    EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection)[collection].isEmpty());
    EXPECT_TRUE (requestsTo (path, "DELETE").isEmpty());
}

// A removal whose task runs while the manager goes (its instance no longer found) writes the pack's fields under
// the manager's pack list lock all the same, as every other writer of them does: the thread checker sees the
// two writes ordered.
TEST_F (SoundPacksManagerTest, ARemovalRunningWhileTheManagerGoesWritesThePackUnderItsListLock)
{
    auto& p = packs();
    auto& m = *MediaLibManager::getInstance();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto record = p.getPackById ({ collection, PackType::Collection });
    ASSERT_NE (record, nullptr);
    auto* local = libraryItem (5, true, "Local.wav");
    // The item has to be in the collection and to have a waiting row, so that the removal has a
    // binding to undo and the record's offline count to write.
    local->setCollectionId (collection);
    p.m_db->addMediaToPackOffline (collection, PackType::Collection, local->getLookupId());

    // Another thread of the manager holds the gate of the removal, and the library's item map that the removal
    // takes after it has written the pack: the manager cannot end before that thread has written the pack too.
    std::atomic<bool> held { false }, gone { false };
    std::thread writer (
        [&]
        {
            // The writer takes the item map first and the gate second. The removal waits at the
            // gate, writes the pack once the gate opens, and then waits for the item map. That
            // keeps the manager alive until this thread has finished, as deleteInstance() waits
            // for the task.
            const juce::ScopedWriteLock itemsHeld (m.m_filesById.getLock());
            {
                const juce::ScopedLock gate (p.m_offlinePackLock);
                held = true;
                // The gate stays closed until the instance is no longer found, so the removal is
                // certain to run its main part in that state. The non-creating call is essential:
                // getInstance() here would make a new manager.
                gone = waitUntil ([] { return SoundPacksManager::getInstanceWithoutCreating() == nullptr; }, 20000);
            }
            // What the synchronisation's addition does once the service took it.
            const juce::ScopedLock listLock (p.m_packListLock);
            // The write that has to be ordered against the removal's write to the same field. The
            // two threads share only the pack list lock at this point, so that lock alone does the
            // ordering.
            record->offlineItems = 0;
        });
    // The removal may start only after both locks are held. Started earlier, it could finish
    // before the manager begins to go, and the test would check nothing.
    ASSERT_TRUE (waitUntil ([&] { return held.load(); }, 20000));

    p.removeFromPackAsync ({ collection, PackType::Collection }, { local->getLookupId() });
    SoundPacksManager::deleteInstance();
    // Joined before gone is judged and before the captured locals go out of scope. When
    // deleteInstance() has returned, the writer may still be leaving its last blocks.
    writer.join();
    EXPECT_TRUE (gone);
    EXPECT_FALSE (local->m_collectionIds.contains (collection));
    EXPECT_EQ (record->offlineItems, 0);
}

TEST_F (SoundPacksManagerTest, AFailedRemovalIsKeptAndSentByTheNextSynchronisation)
{
    auto& p = packs();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto inside = collectionSounds ((int)collection);
    ASSERT_FALSE (inside.empty());
    const auto soundId = *inside.begin();

    // The star stands for the end of the address, where the sound ids are written in brackets, as
    // in "/sound/[12]".
    const auto route = "/api/v3/sounds/collection/" + juce::String (collection) + "/sound/*";
    service->injectFault (faultRule (route, "status", 500, 0, "DELETE"));
    p.removeFromPackAsync ({ collection, PackType::Collection }, { soundId });
    waitForPacks();
    // The removal is remembered as a row of its own and not as content, so the synchronisation can
    // tell what to delete from what to add. The service still holds the sound at this point.
    EXPECT_EQ (p.m_db->getOfflinePacksRemovals (PackType::Collection)[collection], Ids { soundId });
    EXPECT_EQ (collectionSounds ((int)collection).count (soundId), 1u);

    service->clearFaults();
    p.syncOfflineChanges();
    waitForPacks();
    EXPECT_TRUE (p.m_db->getOfflinePacksRemovals (PackType::Collection).empty());
    EXPECT_EQ (collectionSounds ((int)collection).count (soundId), 0u);
}

TEST_F (SoundPacksManagerTest, AFavouriteTheServiceRefusesIsPutBack)
{
    auto& p = packs();
    auto& m = *MediaLibManager::getInstance();
    auto filter = std::make_shared<PackFilterModel>();
    loadAndWait (MediaType::LatestReleases, filter);
    const auto pack = p.getModel (MediaType::LatestReleases)->getDataPointer (0);
    ASSERT_NE (pack, nullptr);
    ASSERT_FALSE (pack->favourite);

    const FavoriteItem entry { pack->id, 1, pack->name };
    // The list of favourites in the library manager is separate from the favourite flag of the
    // record, and a refusal has to put both back. Testing just one of them would miss half of it.
    const auto listed = [&] { return m.m_favoritesModel->m_items.contains (entry); };
    const auto route = "/api/v3/sounds/pack/favorites/" + juce::String (pack->id);

    struct Case
    {
        const char* what;
        juce::var fault;
        const char* kind;
    };

    // Two kinds of refusal: a normal answer whose body says success is false, and an HTTP error.
    // The first shows that the status alone does not decide.
    const Case cases[] = { { "an answer without success", R"({"success": false})", "body" }, { "an error status", 500, "status" } };

    for (const auto& c : cases)
    {
        service->injectFault (faultRule (route, c.kind, c.fault, 1, "POST"));
        m.m_favoritesModel->insertItem (entry, 0); // as the caller does
        auto task = p.setPackFavAsync (pack, true);
        ASSERT_NE (task, nullptr);
        // Waits for two things, because the entry is taken out of the list on the message thread
        // after the task's thread has ended. Waiting for the thread alone would read the list too
        // early.
        EXPECT_TRUE (
            runMessageLoopWhileProgressing ([&] { return !task->isThreadRunning() && !listed(); }, workOf ({ service->pid() })))
            << c.what;
        EXPECT_TRUE (task->m_failed) << c.what;
        EXPECT_FALSE (pack->favourite) << c.what;
    }

    m.m_favoritesModel->insertItem (entry, 0);
    auto task = p.setPackFavAsync (pack, true);
    EXPECT_TRUE (runMessageLoopWhileProgressing ([&] { return !task->isThreadRunning(); }, workOf ({ service->pid() })));
    // Gives a removal posted by mistake time to arrive. Without it the entry would be found listed
    // even if it were about to be taken out.
    runMessageLoopFor (30);
    EXPECT_FALSE (task->m_failed);
    EXPECT_TRUE (pack->favourite);
    EXPECT_TRUE (listed());

    auto liked = std::make_shared<PackFilterModel>();
    loadAndWait (MediaType::Liked, liked);
    EXPECT_EQ (idsOf (*p.getModel (MediaType::Liked)).count (pack->id), 1u);
    m.m_favoritesModel->removeItem (entry);
    waitForPacks();
}

TEST_F (SoundPacksManagerTest, DeletingAnOfflinePackSendsNothingAndForgetsItsRows)
{
    auto& p = packs();
    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Short Lived";
    // Called directly, this stores the pack without trying the service first, so no request is
    // made and no creation is marked as sent. That is why deleting it later has nothing to look
    // for on the service.
    ASSERT_TRUE (p.addOrEditPackOffline (pack, {}, {}, {}));
    ASSERT_TRUE (pack->offline);
    const auto key = SoundPackId::keyOf (pack->id, true);
    // Content waiting under the pack's key. The deletion has to remove this row as well, or a
    // later synchronisation would try to add a sound to a pack that no longer exists.
    p.m_db->addMediaToPackOffline (key, PackType::Collection, 123);

    p.deletePackAsync (pack);
    waitForPacks();
    EXPECT_FALSE (p.m_offlinePacks.contains (pack));
    EXPECT_FALSE (contains (*p.getModel (MediaType::Saved), pack));
    EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection)[key].isEmpty());
    EXPECT_EQ (p.getPackById ({ key, PackType::Collection }), pack); // the record stays known
    EXPECT_TRUE (requestsTo ("sounds/collection").isEmpty());
    EXPECT_TRUE (requestsTo ("sounds/pack").isEmpty());
}

TEST_F (SoundPacksManagerTest, TheSynchronisationWakesTheLibraryUploadOnlyForNewlyMarkedItems)
{
    auto& p = packs();
    auto& m = *MediaLibManager::getInstance();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    auto record = p.getPackById ({ collection, PackType::Collection });
    ASSERT_NE (record, nullptr);
    // In a shared collection the local items are to be uploaded as well. With this flag set, the
    // synchronisation marks the waiting item as synced, and a new mark is the reason to wake the
    // library's upload.
    record->synced = true;
    auto* local = libraryItem (7, true, "To Share.wav");
    p.m_db->addMediaToPackOffline (collection, PackType::Collection, local->getLookupId());

    p.syncOfflineChanges();
    waitForPacks();
    EXPECT_TRUE (local->m_synced);
    EXPECT_TRUE (m.m_offlineSyncTimer.isTimerRunning());
    // Stopped by hand so that the second run starts from a stopped timer. Left running, it would
    // hide whether that run started it again.
    m.m_offlineSyncTimer.stopTimer();

    // Nothing new to mark: the library's upload is left alone.
    p.syncOfflineChanges();
    waitForPacks();
    // The item's row is still waiting, but the item was already marked in the first run, so
    // nothing is new. Waking the upload each time would make the two synchronisations keep setting
    // each other off.
    EXPECT_FALSE (m.m_offlineSyncTimer.isTimerRunning());
    record->synced = false;
}

TEST_F (SoundPacksManagerTest, TheSynchronisationSendsOnlyFilesKeptInTheirOwnFolders)
{
    auto& p = packs();
    const auto secret = makeTempFolder ("secrets").getChildFile ("secret.jpg");
    ASSERT_TRUE (secret.replaceWithText ("not for the service"));
    const auto cache = FoldersManager::getFolder (FoldersManager::FolderType::IMAGES_CACHE, true);
    // The name "linked" is plain and lies in the cache folder, but the link leads to a file
    // outside it. Looking at the name is not enough to notice that; the link has to be resolved.
    ASSERT_TRUE (secret.createSymbolicLink (cache.getChildFile ("linked"), true));
    const auto offlineFiles = FoldersManager::getFolder (FoldersManager::FolderType::OFFLINE_FILES, true);
    ASSERT_TRUE (offlineFiles.getChildFile ("kept.ogg").replaceWithText ("a preview"));

    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Crafted";
    ASSERT_TRUE (p.addOrEditPackOffline (pack, {}, {}, {}));

    // Names as a damaged database or a crafted record might hold them.
    pack->getThumbnail()->setThumbnailURL ("linked");
    pack->getRectangularThumbnail()->setThumbnailURL ("../../" + secret.getFileName());
    // The preview is a regular file in its own folder. It shows that the two pictures are left out
    // one by one and the rest of the form is still sent.
    pack->previewFile = "kept.ogg";

    service->send ("DELETE", "_test/library/pack-forms");
    p.syncOfflineChanges();
    waitForPacks();

    // The creation succeeds without the pictures. A name that is not accepted must not keep the
    // pack waiting offline through every later synchronisation.
    EXPECT_FALSE (pack->offline);
    const auto forms = juce::JSON::parse (service->send ("GET", "_test/library/pack-forms").body);
    ASSERT_EQ (forms.size(), 1);
    EXPECT_EQ (forms[0]["fields"]["name"].toString(), "Crafted");
    EXPECT_EQ (forms[0]["files"]["preview"]["filename"].toString(), "kept.ogg");
    EXPECT_FALSE (forms[0]["files"].hasProperty ("image"));
    EXPECT_FALSE (forms[0]["files"].hasProperty ("image_rectangular"));

    // A name that is not plain names no preview at all.
    pack->previewFile = "../" + secret.getFileName();
    EXPECT_EQ (pack->getPreviewFile(), juce::File());
}

TEST_F (SoundPacksManagerTest, AnAdditionThatFailedIsSentLaterThoughTheItemAlreadyShowsTheCollection)
{
    auto& p = packs();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto soundId = soundOutside ((int)collection);
    ASSERT_GT (soundId, 0);
    // The library item is needed because the test follows its binding: the item shows the
    // collection before the service has agreed to it.
    auto* item = libraryItem (soundId, false, "Retried.wav");

    const auto route = "/api/v3/sounds/collection/" + juce::String (collection) + "/sound/*";
    service->injectFault (faultRule (route, "status", 500, 0, "POST"));
    auto action = std::make_shared<PostTaskAction>();
    p.addToPackAsync ({ collection, PackType::Collection }, { soundId }, action);
    waitForPacks();
    ASSERT_TRUE (action->isCompleted());
    // The action reports the failure although the addition is stored and will be repeated, in
    // contrast to a new pack, where being stored offline counts as success.
    EXPECT_TRUE (action->hasFailed());
    EXPECT_TRUE (item->m_collectionIds.contains (collection)); // bound here at once
    EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection)[collection].contains (soundId));

    service->clearFaults();
    p.syncOfflineChanges();
    waitForPacks();
    // The resend has to go by the waiting row. If it skipped items that already show the
    // collection, as a check on m_collectionIds would, this sound would never reach the service,
    // for the binding was made before the request failed.
    EXPECT_EQ (collectionSounds ((int)collection).count (soundId), 1u);
    EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection)[collection].isEmpty());
}

TEST_F (SoundPacksManagerTest, AnEmptyFirstPageOfSavedLeavesTheModelEmptyOfflinePacksIncluded)
{
    auto& p = packs();
    service->injectFault (faultRule ("/api/v3/sounds/collection", "status", 503, 1, "POST"));
    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Waiting Box";
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (pack, {}, {}, action);
    ASSERT_TRUE (waitForAction (action));
    ASSERT_TRUE (pack->offline);
    // The action completes when the pack is stored; other tasks of the manager may still run. They
    // have to be over before the fault is cleared, so that none of them sends the pack up early.
    waitForPacks();
    service->clearFaults();

    // A page 1 whose results are an empty array, and one that holds only the "empty" element.
    for (const auto* body : { "{\"results\": []}", "{\"results\": [\"empty\"]}" })
    {
        auto filter = std::make_shared<PackFilterModel>();
        // A normal first page lists the waiting pack beside the service's collections. This sets
        // the starting point for each round, so the empty result afterwards is a real change.
        loadAndWait (MediaType::Saved, filter);
        ASSERT_TRUE (contains (*p.getModel (MediaType::Saved), pack)) << body;

        service->injectFault (faultRule ("/api/v3/sounds/content/collections", "body", body, 1, "POST"));
        loadAndWait (MediaType::Saved, filter);
        // The offline packs are put in before the request is answered, and an empty first page
        // then clears the list including them. The pack vanishes from the view but stays in
        // m_offlinePacks.
        EXPECT_EQ (p.getModel (MediaType::Saved)->size(), 0) << body;
        EXPECT_FALSE (p.getModel (MediaType::Saved)->isLoading()) << body;
        service->clearFaults();
    }

    // The offline pack is still waiting to go up.
    EXPECT_TRUE (p.m_offlinePacks.contains (pack));
}

TEST_F (SoundPacksManagerTest, AnAdditionOrRemovalIsPendingFromBeforeItsRequestLeavesUntilTheServiceTookIt)
{
    auto& p = packs();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto soundId = soundOutside ((int)collection);
    ASSERT_GT (soundId, 0);
    auto* item = libraryItem (soundId, false, "Held Back.wav");
    const auto route = "/api/v3/sounds/collection/" + juce::String (collection) + "/sound/*";
    const auto path = "sounds/collection/" + juce::String (collection) + "/sound/";

    struct Case
    {
        const char* method;
        bool add;
    };

    // The order of the two cases matters: the addition puts the sound into the collection, and the
    // removal then takes out that same sound, which also leaves the service as it was.
    for (const auto& c : { Case { "POST", true }, Case { "DELETE", false } })
    {
        // The request's answer is held at the service until the checks below are made: what a process killed now
        // leaves is what is stored now.
        service->injectFault (faultRule (route, "answer_held", true, 1, c.method));

        if (c.add)
            p.addToPackAsync ({ collection, PackType::Collection }, { soundId }, nullptr);
        else
            p.removeFromPackAsync ({ collection, PackType::Collection }, { soundId });

        // Stops as soon as the service has received the request, with its answer still held back.
        // waitForPacks() could not be used here, as the task cannot end before the answer arrives.
        ASSERT_TRUE (waitWhileProgressing ([&] { return requestsTo (path, c.method).size() == 1; }, workOf ({ service->pid() })))
            << c.method;
        // The row has to be written before the request leaves. Written afterwards, a process
        // ending in between would forget a change that the service may or may not have made.
        const auto pending = c.add ? p.m_db->getOfflinePacksContent (PackType::Collection)[collection]
                                   : p.m_db->getOfflinePacksRemovals (PackType::Collection)[collection];
        EXPECT_EQ (pending, Ids { soundId }) << c.method << ": nothing pending while the request is out";
        EXPECT_EQ (item->m_collectionIds.contains (collection), c.add) << c.method;

        // Taken by the service: nothing is pending any more and both sides agree.
        service->releaseHeldAnswers();
        // With the answer delivered, the row is deleted again. Checking both tables in both rounds
        // also shows that an addition leaves no removal behind and the other way round.
        waitForPacks();
        EXPECT_TRUE (p.m_db->getOfflinePacksContent (PackType::Collection)[collection].isEmpty()) << c.method;
        EXPECT_TRUE (p.m_db->getOfflinePacksRemovals (PackType::Collection)[collection].isEmpty()) << c.method;
        EXPECT_EQ (collectionSounds ((int)collection).count (soundId), c.add ? 1u : 0u) << c.method;
        service->clearFaults();
        service->forgetRequests();
    }
}

TEST_F (SoundPacksManagerTest, ACreationWhoseAnswerWasLostIsTakenFromTheServiceNotMadeAgain)
{
    auto& p = packs();
    // Counts instead of testing for presence, because the fault to be caught is a second
    // collection of the same name. The service is asked each time, so the number does not depend
    // on the manager's lists.
    const auto named = [] (const juce::String& name)
    {
        int n = 0;
        for (const auto& [id, collectionName] : ownCollections())
            n += collectionName == name ? 1 : 0;
        return n;
    };
    const auto creations = [] { return requestsTo ("sounds/collection", "POST").size(); };

    // Made online; the service makes it but its answer is cut off: the pack waits offline, marked as sent.
    service->injectFault (faultRule ("/api/v3/sounds/collection", "truncate", true, 1, "POST"));
    auto lost = std::make_shared<VTSoundPack>();
    lost->type = PackType::Collection;
    lost->name = "Lost Answer Box";
    auto action = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (lost, {}, {}, action);
    ASSERT_TRUE (waitForAction (action));
    ASSERT_TRUE (lost->offline);
    EXPECT_GT (lost->creationSentAt, 0);
    EXPECT_EQ (named ("Lost Answer Box"), 1);

    // Made offline, then its replay's answer is lost as well.
    service->injectFault (faultRule ("/api/v3/sounds/collection", "status", 503, 1, "POST"));
    // This pack reaches the doubtful state by the longer way: a plain 503 stores it without a
    // record on the service, and the answer is lost only when the synchronisation sends it.
    auto replayed = std::make_shared<VTSoundPack>();
    replayed->type = PackType::Collection;
    replayed->name = "Replayed Box";
    auto second = std::make_shared<PostTaskAction>();
    p.addOrEditPackAsync (replayed, {}, {}, second);
    ASSERT_TRUE (waitForAction (second));
    ASSERT_TRUE (replayed->offline);
    waitForPacks();

    // A collection of the same name made long before the pack is not the pack's.
    const auto [oldId, oldName] = *ownCollections().begin();
    auto namesake = std::make_shared<VTSoundPack>();
    namesake->type = PackType::Collection;
    namesake->name = oldName;
    // Makes this pack look like one whose creation was sent just now. The search then finds a
    // collection with the right name that is older than this time, so the name alone must not be
    // taken as a match.
    namesake->creationSentAt = juce::Time::currentTimeMillis();
    ASSERT_TRUE (p.addOrEditPackOffline (namesake, {}, {}, {}));

    service->clearFaults();
    service->injectFault (faultRule ("/api/v3/sounds/collection", "truncate", true, 1, "POST"));
    p.syncOfflineChanges();
    // In this run one creation has its answer cut off. The checks below expect that to be the
    // replayed pack, which stays offline and gets its time of sending, while the service already
    // holds exactly one record of it.
    waitForPacks();
    ASSERT_TRUE (replayed->offline);
    EXPECT_GT (replayed->creationSentAt, 0);
    EXPECT_EQ (named ("Replayed Box"), 1);

    // The next synchronisation finds both on the service and sends no creation for them.
    service->clearFaults();
    service->forgetRequests();
    p.syncOfflineChanges();
    waitForPacks();

    // Each pack ends with the id of the record its first creation made, found again on the service
    // under its name. The mark of sending is back at 0, so no later run searches for it again.
    for (const auto& pack : { lost, replayed })
    {
        EXPECT_FALSE (pack->offline) << pack->name;
        EXPECT_FALSE (p.m_offlinePacks.contains (pack)) << pack->name;
        EXPECT_EQ (named (pack->name), 1) << pack->name;
        EXPECT_EQ (ownCollections()[pack->id], pack->name);
        EXPECT_EQ (pack->creationSentAt, 0);
    }

    // No POST to the creation route in the whole run, so both packs were matched with existing
    // records. Their number on the service alone would not show a creation that was sent and
    // refused.
    EXPECT_EQ (creations(), 0);
    EXPECT_TRUE (p.m_db->getOfflinePacks().isEmpty());

    // The namesake was made anew: its name is now on two collections, the old one untouched.
    EXPECT_FALSE (namesake->offline);
    EXPECT_NE (namesake->id, oldId);
    EXPECT_EQ (named (oldName), 2);
}

namespace
{
/** The editor's session for a test (packs are made by editors only); the demo account's comes back after. */
class EditorSession
{
public:
    // Changes the token for all VTAPI calls and the shared user record. It has to be made after
    // the first packs() call, because that call sets the user's id back to 1 and the permissions
    // to 0. The id is asked from the service with the new token and not assumed.
    EditorSession (const DevService& s, VTUser& u) : service (s), user (u)
    {
        token = service.signIn (DevService::editorEmail, DevService::editorPassword);
        VTAPI::getInstance()->setToken (token);
        const auto me = juce::JSON::parse (service.send ("GET", "api/v3/users/auth/me", {}, { "Authorization: Bearer " + token }).body);
        user.id = (int)me["id"];
        user.permissions = 2;
    }

    // Signs in again because the constructor kept no copy of the earlier token. Being a
    // destructor, it also runs when an ASSERT leaves the test early, so the next test does not go
    // on as the editor.
    ~EditorSession()
    {
        VTAPI::getInstance()->setToken (service.signIn());
        user.id = 1;
        user.permissions = 0;
    }

    /** A sound of the editor's own that belongs to no pack. */
    juce::int64 newSound (const juce::String& name) const
    {
        // Sent straight to the service's test route, so the managers know nothing of the sound
        // until the test files a library item for it.
        const auto body = juce::JSON::toString (jsonObject ({ { "filename", name + ".wav" }, { "title", name }, { "kind", "sound" },
                                                              { "filetype", "sound" }, { "factory", false }, { "owner", (int)user.id } }));
        return (juce::int64)juce::JSON::parse (service.send ("POST", "_test/library/sound", body, { "Content-Type: application/json" }).body)["id"];
    }

    /** The editor's packs (type 1) or own collections (type 0) whose name is one of the names. */
    juce::Array<juce::var> named (PackType type, const juce::StringArray& names) const
    {
        VTAPI::Params params;
        params.insert ({ "num_per_page", { "200", TextPart } });

        // Only collections are narrowed to the user's own; the packs are listed without this
        // field. The name filter below then picks out what the test made.
        if (type == PackType::Collection)
            params.insert ({ "type", { "user", TextPart } });

        const auto answer = juce::JSON::parse (VTAPI::call (type == PackType::Pack ? VTAPI::getPacks : VTAPI::getCollections, {}, params, nullptr));
        juce::Array<juce::var> found;

        if (const auto* results = answer["results"].getArray())
            for (const auto& pack : *results)
                if (names.contains (pack["name"].toString()))
                    found.add (pack);

        return found;
    }

    /** The ids of the sounds the pack or collection holds on the service. */
    static std::set<juce::int64> sounds (PackType type, int id)
    {
        VTAPI::Params params;
        params.insert ({ "all", { "1", TextPart } });
        const auto answer = juce::JSON::parse (VTAPI::call (type == PackType::Pack ? VTAPI::getPackSounds : VTAPI::getCollectionSounds,
                                                            { juce::String (id) }, params, nullptr));
        std::set<juce::int64> ids;

        if (const auto* results = answer["results"].getArray())
            for (const auto& item : *results)
                if (item.isObject())
                    ids.insert ((juce::int64)item["id"]);

        return ids;
    }

private:
    const DevService& service;
    VTUser& user;
    juce::String token;
};

/** What the database still holds to be sent: offline packs, contents, removals and edits, one line each. */
juce::StringArray pendingRows (DBWrapper& db)
{
    // Text lines make a failed comparison readable: the message shows which row is left over. An
    // empty list means that the next synchronisation has nothing to send.
    juce::StringArray rows;

    for (const auto& pack : db.getOfflinePacks())
        rows.add ("offline pack " + pack["id"].toString() + " " + pack["name"].toString());

    for (auto type : { PackType::Collection, PackType::Pack })
    {
        for (const auto& [key, ids] : db.getOfflinePacksContent (type))
            for (auto id : ids)
                rows.add ("content " + juce::String ((int)type) + " " + juce::String (key) + " " + juce::String (id));

        for (const auto& [key, ids] : db.getOfflinePacksRemovals (type))
            for (auto id : ids)
                rows.add ("removal " + juce::String ((int)type) + " " + juce::String (key) + " " + juce::String (id));
    }

    for (const auto& row : db.getEditedPacks())
        rows.add ("edit " + row["id"].toString());

    return rows;
}
} // namespace

TEST_F (SoundPacksManagerTest, EditsMadeAfterACreationWhoseAnswerWasLostReachTheRecordItMadeOnce)
{
    auto& p = packs();
    const EditorSession editor (*service, *user);
    // Three separate sounds, so each later addition can be recognised on the service: two for the
    // collection, sent at different times, and one for the pack.
    const auto s1 = editor.newSound ("First Filler"), s2 = editor.newSound ("Second Filler"), s3 = editor.newSound ("Pack Filler");
    ASSERT_TRUE (s1 > 0 && s2 > 0 && s3 > 0);

    for (auto id : { s1, s2, s3 })
        libraryItem (id, false, "Sound " + juce::String (id) + ".wav");

    // Made online; the service makes it, the answer is cut off: the collection waits offline, then is renamed.
    auto box = savedWithItsAnswerCut (PackType::Collection, "Cut Box");
    ASSERT_TRUE (box->offline);
    // The key is fixed while the collection is offline and used again after it has got its id from
    // the service. The manager has to go on accepting this old key, as an addition queued earlier
    // still carries it.
    const SoundPackId boxKey { SoundPackId::keyOf (box->id, true), PackType::Collection };
    box->name = "Renamed Box";
    // The record on the service still has the name "Cut Box" when the synchronisation looks for
    // it. Searching by the current name would find nothing and make a second collection called
    // "Renamed Box".
    save (box);

    // Filled: the synchronisation that follows takes the collection the lost creation made.
    p.addToPackAsync (boxKey, { s1 }, nullptr);
    waitForPacks();
    EXPECT_FALSE (box->offline);

    // A pack made next, its answer cut off as well, then described while it waits.
    auto pack = savedWithItsAnswerCut (PackType::Pack, "Cut Pack");
    ASSERT_TRUE (pack->offline);
    const SoundPackId packKey { SoundPackId::keyOf (pack->id, true), PackType::Pack };
    pack->description = "Described later";
    save (pack);

    // An addition to the collection queued while it still waited runs only now, under the key it had then; its
    // synchronisation takes the pack. Then the pack is filled under the key it had when it was made.
    p.addToPackAsync (boxKey, { s2 }, nullptr);
    waitForPacks();
    // By now the pack has been taken over and has its final id, but the addition still names it by
    // its offline key. The sound has to arrive in the pack on the service and not wait for a pack
    // that is no longer offline.
    p.addToPackAsync (packKey, { s3 }, nullptr);
    waitForPacks();
    service->clearFaults();

    // Used twice, after the run and after a restart. It searches for both the old and the new name
    // and expects one collection in all, so neither a duplicate nor a forgotten rename gets
    // through.
    const auto check = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        const auto boxes = editor.named (PackType::Collection, { "Cut Box", "Renamed Box" });
        ASSERT_EQ (boxes.size(), 1) << juce::JSON::toString (boxes);
        EXPECT_EQ (boxes[0]["name"].toString(), "Renamed Box");
        EXPECT_EQ ((int)boxes[0]["id"], box->id);
        EXPECT_EQ (EditorSession::sounds (PackType::Collection, box->id), (std::set<juce::int64> { s1, s2 }));

        const auto packsMade = editor.named (PackType::Pack, { "Cut Pack" });
        ASSERT_EQ (packsMade.size(), 1) << juce::JSON::toString (packsMade);
        EXPECT_EQ ((int)packsMade[0]["id"], pack->id);
        EXPECT_EQ (packsMade[0]["description"].toString(), "Described later");
        EXPECT_EQ (EditorSession::sounds (PackType::Pack, pack->id), (std::set<juce::int64> { s3 }));

        EXPECT_FALSE (box->offline);
        EXPECT_FALSE (pack->offline);
        // Fetched from the current instance at each call, because the manager is deleted between
        // the two calls and the reference p then refers to nothing.
        auto& db = *SoundPacksManager::getInstance()->m_db;
        EXPECT_EQ (pendingRows (db), juce::StringArray()) << pendingRows (db).joinIntoString ("\n");
    };
    check ("after the run");

    // The next start finds nothing to send and makes nothing.
    service->forgetRequests();
    // Deleting and creating the manager makes it start from what the database holds. A leftover
    // row that did no harm in the running manager would be sent now.
    SoundPacksManager::deleteInstance();
    SoundPacksManager::getInstance();
    waitForPacks();
    check ("after a restart");
    // No creation, edit or addition is sent again.
    const std::regex change (".*/sounds/(pack|collection)(/edit)?(/[0-9]+)?(/sound/.*)?");

    // The pattern covers sounds/collection, sounds/collection/edit/12 and
    // sounds/collection/12/sound/[5], but not the list loads under sounds/content, which are POST
    // requests as well and are expected at each start.
    for (const auto& request : requestsTo ("sounds/", "POST"))
        EXPECT_FALSE (std::regex_match (pathOf (request).toStdString(), change)) << pathOf (request);
}

TEST_F (SoundPacksManagerTest, DeletingAPackWhoseCreationAnswerWasLostDeletesTheRecordItMade)
{
    packs();
    const auto named = [] (const juce::String& name)
    {
        int n = 0;
        // Compares the beginning of the name, because one case renames its collection by adding "
        // again". None of the three names is the beginning of another, so the cases do not count
        // each other's collections.
        for (const auto& [id, collectionName] : ownCollections())
            n += collectionName.startsWith (name) ? 1 : 0;
        return n;
    };

    struct Case
    {
        const char* name;
        /** The record made is known: a rename waits for it, refused by the service. */
        bool editWaits;
        /** The service cannot be reached when the pack is deleted, and the application restarts before it can. */
        bool restartBetween;
    };

    for (const auto& c : { Case { "Withdrawn Box", false, false }, Case { "Withdrawn Renamed Box", true, false },
                           Case { "Restarted Withdrawn Box", false, true } })
    {
        SCOPED_TRACE (c.name);
        // Fetched anew in each round, as the last case deletes the manager and creates another
        // one.
        auto* p = SoundPacksManager::getInstance();
        auto pack = savedWithItsAnswerCut (PackType::Collection, c.name);
        ASSERT_TRUE (pack->offline);
        ASSERT_EQ (named (c.name), 1);

        if (c.editWaits)
        {
            pack->name = juce::String (c.name) + " again";
            save (pack);
            // Lets the synchronisation find the record but not rename it. The pack then stays
            // offline although its record is known through creationMadeId, and the deletion can go
            // straight to that id instead of searching.
            service->injectFault (faultRule ("/api/v3/sounds/collection/edit/*", "status", 503));
            p->syncOfflineChanges();
            waitForPacks();
            ASSERT_TRUE (pack->offline);
            ASSERT_GT (pack->creationMadeId, 0);
            service->clearFaults();
        }

        if (c.restartBetween)
        {
            // Two faults, because the deletion has two steps: the list is needed to find the
            // record and the DELETE to remove it. With both refused, the wish to delete can only
            // be kept for later.
            service->injectFault (faultRule ("/api/v3/sounds/content/collections", "status", 503));
            service->injectFault (faultRule ("/api/v3/sounds/collection/*", "status", 503, 0, "DELETE"));
        }

        service->forgetRequests();
        p->deletePackAsync (pack);
        waitForPacks();
        // The user sees the pack go at once in all three cases, even when the service could not be
        // reached and its record still exists there.
        EXPECT_FALSE (p->m_offlinePacks.contains (pack));
        EXPECT_FALSE (contains (*p->getModel (MediaType::Saved), pack));

        if (c.restartBetween)
        {
            // The deleted pack waits in the database for its record to be deleted.
            EXPECT_EQ (pendingRows (*p->m_db).size(), 1) << pendingRows (*p->m_db).joinIntoString ("\n");
            service->clearFaults();
            SoundPacksManager::deleteInstance();
            // The old pointer is replaced together with the instance. Start-up then sends the
            // waiting deletion, and waitForPacks() lasts until that is done.
            p = SoundPacksManager::getInstance();
            waitForPacks();
            EXPECT_TRUE (p->m_offlinePacks.isEmpty());
            // A pack deleted before the restart must not come back from its database row: it is
            // neither among the offline packs nor found under its key.
            EXPECT_EQ (p->getPackById ({ SoundPackId::keyOf (pack->id, true), PackType::Collection }), nullptr);
        }

        // The record is gone, nothing was made again and nothing is left to send.
        EXPECT_EQ (named (c.name), 0);
        EXPECT_TRUE (requestsTo ("sounds/collection", "POST").isEmpty());
        EXPECT_EQ (pendingRows (*p->m_db), juce::StringArray()) << pendingRows (*p->m_db).joinIntoString ("\n");
    }
}

TEST_F (SoundPacksManagerTest, ARemovalReplayedAtTheNextStartLeavesTheBindingAsTheServiceHasIt)
{
    auto& p = packs();
    const auto collection = (juce::int64)ownCollections().begin()->first;
    const auto soundId = soundOutside ((int)collection);
    ASSERT_GT (soundId, 0);
    auto* item = libraryItem (soundId, false, "Bound.wav");
    // The synchronous form is used, so the sound is on the service and bound to the item when the
    // call returns, which is the state the replayed removal starts from.
    ASSERT_TRUE (p.addToPack ({ collection, PackType::Collection }, { soundId }));
    ASSERT_EQ (collectionSounds ((int)collection).count (soundId), 1u);
    ASSERT_TRUE (item->isInCollection (collection));

    // What a process killed inside removeFromPackAsync leaves: the removal pending, the binding not yet changed.
    p.m_db->addMediaRemovalOffline (collection, PackType::Collection, soundId);
    // Asks for the instance inside the lambda, because it is called both before and after the
    // manager is replaced. It reads the stored row and not the item, as the two could differ.
    const auto storedCollections = [soundId]
    { return juce::JSON::toString (downloadedRows (*SoundPacksManager::getInstance()->m_db)[soundId]["collections_id"], true); };
    ASSERT_TRUE (storedCollections().contains (juce::String (collection))) << storedCollections();

    // The next start sends the removal; the binding follows the service.
    SoundPacksManager::deleteInstance();
    SoundPacksManager::getInstance();
    waitForPacks();
    EXPECT_EQ (collectionSounds ((int)collection).count (soundId), 0u);
    EXPECT_TRUE (SoundPacksManager::getInstance()->m_db->getOfflinePacksRemovals (PackType::Collection).empty());
    // The item is still valid here, since only the packs manager was restarted and the library
    // manager kept its files. The binding has to be undone in memory and, as the next line checks,
    // in the database too, or the following start would bring it back.
    EXPECT_FALSE (item->isInCollection (collection));
    EXPECT_FALSE (storedCollections().contains (juce::String (collection))) << storedCollections();
}
