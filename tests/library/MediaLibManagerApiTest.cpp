// The manager as the rest of the application uses it: the members and signatures its users call and read
// (checked when this file compiles), the order of the interface's virtual operations, and the edits of several
// items that the tag editor starts, against the emulator.
#include "library/ManagerTestFixture.h"

#include "library/LibraryFiles.h"
#include "model/VTSoundPack.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

using namespace vt::test;

namespace
{
using Items = juce::Array<VTMediaLibFile*>;
using Tags = juce::Array<std::shared_ptr<VTMediaLibTag>>;
using TaskPtr = std::shared_ptr<VTServerTask>;

// True when the member can be called on a manager with these argument types and its result
// converts to Result. Implicit conversions count, so a parameter may change from a value to a
// const reference without breaking a check. A member pointer carries no default arguments, which
// is why each check must name every argument.
template <typename Result, typename Member, typename... Args>
constexpr bool callable = std::is_invocable_r_v<Result, Member, MediaLibManager&, Args...>;

//==============================================================================
// The calls, with the argument and result types their callers use.

static_assert (callable<TaskPtr, decltype (&MediaLibManager::loadSoundsAsync), std::shared_ptr<MediaLibListModel>,
                        std::shared_ptr<MediaLibFilterModel>>);
// The download starters give their pull task; callers keep it as the task it is.
static_assert (callable<TaskPtr, decltype (&MediaLibManager::downloadFilesAsync), Items, const juce::String&>);
// This checks a call expression that is never run. The result only has to convert to TaskPtr, so a
// shared pointer to a class derived from VTServerTask passes too.
static_assert (std::is_convertible_v<decltype (std::declval<MediaLibManager&>().downloadPackAsync (
                                        std::shared_ptr<VTSoundPack>(), juce::String(), (VTMediaLibFile::Listener*)nullptr)),
                                    TaskPtr>);
// With void as Result any return type is accepted, so the void checks pin the arguments only.
static_assert (callable<void, decltype (&MediaLibManager::cancelDownloadingFiles), const juce::String&>);
static_assert (callable<TaskPtr, decltype (&MediaLibManager::modifyFavoriteAsync), const Items&>);
static_assert (callable<bool, decltype (&MediaLibManager::modifyFavorite), VTMediaLibFile*>);
static_assert (callable<void, decltype (&MediaLibManager::uploadFiles), Items>);
static_assert (callable<void, decltype (&MediaLibManager::addFilesAsync), const juce::Array<juce::File>&, VTMediaLibFile*,
                        const juce::Array<int>&, std::shared_ptr<PostImportTask>, std::shared_ptr<PostImportTask>>);
static_assert (callable<void, decltype (&MediaLibManager::importPreviewsAsync), juce::Array<juce::File>>);
static_assert (callable<void, decltype (&MediaLibManager::moveMediaContentItems), const Items&, VTMediaLibFile*>);
static_assert (callable<void, decltype (&MediaLibManager::syncFolders), const Items&, bool>);
static_assert (callable<void, decltype (&MediaLibManager::bindTagsToItemsAsync), Items, Tags>);
static_assert (callable<void, decltype (&MediaLibManager::unBindTagsFromItemsAsync), Items, Tags>);
static_assert (callable<void, decltype (&MediaLibManager::updateSoundsBinds), std::shared_ptr<VTSoundPack>,
                        const juce::Array<juce::int64>&, bool, const juce::CriticalSection&>);
static_assert (callable<void, decltype (&MediaLibManager::editFilesAsync), Items>);
static_assert (callable<void, decltype (&MediaLibManager::editFileNameAsync), VTMediaLibFile*, const juce::String&>);
static_assert (callable<std::shared_ptr<VTMediaLibTag>, decltype (&MediaLibManager::accessTagByID), int>);
static_assert (callable<std::shared_ptr<VTMediaLibTag>, decltype (&MediaLibManager::getTagByName), const juce::String&>);
static_assert (callable<int, decltype (&MediaLibManager::createMultipleTags), const juce::String&, const juce::String&,
                        const juce::String&>);
static_assert (callable<int, decltype (&MediaLibManager::addTagsForType), const juce::String&, TagType>);
static_assert (callable<bool, decltype (&MediaLibManager::addTag), std::shared_ptr<VTMediaLibTag>>);
// The cast picks the signature that takes a tag pointer; the plain address of an overloaded member
// would be ambiguous inside decltype.
static_assert (callable<void,
                        decltype (static_cast<void (MediaLibManager::*) (std::shared_ptr<VTMediaLibTag>)> (
                            &MediaLibManager::deleteTagAsync)),
                        std::shared_ptr<VTMediaLibTag>>);
static_assert (callable<void, decltype (&MediaLibManager::addListener), IMediaLibManager::Listener*>);
static_assert (callable<void, decltype (&MediaLibManager::removeListener), IMediaLibManager::Listener*>);
static_assert (callable<void, decltype (&MediaLibManager::closeGroupedAlertFor), const juce::StringArray&>);
// A folder id of the service does not fit in an int.
static_assert (
    callable<juce::int64, decltype (&MediaLibManager::createFolder), const juce::String&, juce::int64, const juce::Array<int>&>);

// The singleton as its users reach it.
static_assert (std::is_same_v<decltype (&MediaLibManager::getInstance), MediaLibManager* (*)()>);
// An ordinary function pointer type matches static members only, and is_same allows no conversion,
// so a changed result or an added parameter breaks the build here.
static_assert (std::is_same_v<decltype (&MediaLibManager::getInstanceWithoutCreating), MediaLibManager* (*)()>);
static_assert (std::is_same_v<decltype (&MediaLibManager::deleteInstance), void (*)()>);
// Only the conversion is required, so the member may be a plain integer or a wrapper that converts
// to one.
static_assert (std::is_convertible_v<decltype (MediaLibManager::lastUpdateDate), juce::int64>);

//==============================================================================
// The members its users read directly.

template <typename Member, typename Type> constexpr bool is = std::is_same_v<Member, Type>;

// These compare the declared types exactly. Naming a member inside decltype needs no object, so no
// manager is created.
static_assert (is<decltype (MediaLibManager::m_userFolder), VTMediaLibFile*>);
static_assert (is<decltype (MediaLibManager::m_factoryFolder), VTMediaLibFile*>);
static_assert (is<decltype (MediaLibManager::m_soundSourcesFolder), VTMediaLibFile*>);
static_assert (is<decltype (MediaLibManager::m_filesById), VTMap<long long, VTMediaLibFile*>>);
static_assert (is<decltype (MediaLibManager::m_offlineFilesById), VTMap<long long, VTMediaLibFile*>>);
static_assert (is<decltype (MediaLibManager::m_localPaths), VTUnorderedMap<long long, juce::String>>);
static_assert (is<decltype (MediaLibManager::m_downloadedFiles), juce::Array<VTMediaLibFile*>>);
static_assert (is<decltype (MediaLibManager::m_offlineDirs), juce::StringArray>);
static_assert (is<decltype (MediaLibManager::m_listModels), VTUnorderedMap<MediaType, std::shared_ptr<MediaLibListModel>>>);
static_assert (is<decltype (MediaLibManager::m_moveToFoldersModel), std::shared_ptr<MediaLibListModel>>);
static_assert (is<decltype (MediaLibManager::m_favoritesModel), std::shared_ptr<VTFavoritesModel>>);
static_assert (is<decltype (MediaLibManager::m_tagsModel), std::shared_ptr<TagsListModel>>);
static_assert (is<decltype (MediaLibManager::m_loadTagsTask), TaskPtr>);
static_assert (is<decltype (MediaLibManager::m_userInfoTask), TaskPtr>);
static_assert (is<decltype (MediaLibManager::m_cancellableTasks), VTMap<juce::String, TaskPtr>>);
// The lock type is part of the array's type. editAndWait below relies on it when it takes
// getLock().
static_assert (is<decltype (MediaLibManager::m_runningTasks), juce::Array<TaskPtr, juce::CriticalSection>>);
static_assert (is<decltype (MediaLibManager::m_offlineSyncTimer), VTTimer>);
static_assert (is<decltype (MediaLibManager::m_checkLocalFilesTimer), VTTimer>);
static_assert (std::is_invocable_r_v<std::shared_ptr<DBWrapper>, decltype (&MediaLibManager::getDB), MediaLibManager&>);

//==============================================================================
// The interface and its listener.

static_assert (std::is_abstract_v<IMediaLibManager>);
// Without a virtual destructor, deleting a manager through a pointer to the interface would be
// undefined.
static_assert (std::has_virtual_destructor_v<IMediaLibManager>);
static_assert (std::is_base_of_v<IMediaLibManager, MediaLibManager>);
static_assert (std::is_base_of_v<LocalFilesManager, MediaLibManager>);
// The type of a member pointer names the class that declares the member, so these also fail if an
// operation moves to a base class of the interface.
static_assert (is<decltype (&IMediaLibManager::rateItem), bool (IMediaLibManager::*) (VTMediaLibFile*, double)>);
static_assert (is<decltype (&IMediaLibManager::rateItemAsync), void (IMediaLibManager::*) (VTMediaLibFile*, double)>);
static_assert (is<decltype (&IMediaLibManager::getMediaLibLocation), juce::File (IMediaLibManager::*)()>);
static_assert (is<decltype (&IMediaLibManager::accessTagByID), std::shared_ptr<VTMediaLibTag> (IMediaLibManager::*) (int)>);
static_assert (is<decltype (&IMediaLibManager::createMultipleTags),
                  int (IMediaLibManager::*) (const juce::String&, const juce::String&, const juce::String&)>);
static_assert (is<decltype (&IMediaLibManager::modifyTempo), bool (IMediaLibManager::*) (VTMediaLibFile*, int)>);

using Listener = IMediaLibManager::Listener;
// Nothing to implement: a listener overrides what it wants to hear.
static_assert (!std::is_abstract_v<Listener>);
static_assert (std::has_virtual_destructor_v<Listener>);
static_assert (is<decltype (&Listener::onlineStateChanged), void (Listener::*) (bool)>);
static_assert (is<decltype (&Listener::filesChanged), void (Listener::*) (Items)>);
static_assert (is<decltype (&Listener::downloadStarted), void (Listener::*) (Items)>);
static_assert (is<decltype (&Listener::downloadFinished), void (Listener::*) (Items)>);

/** The byte offset in the table of virtual functions that a pointer to a virtual member stands for (the
    x86-64 form of the common C++ ABI: the offset plus one, then the this-adjustment). */
template <typename MemberPointer> std::ptrdiff_t slotOffset (MemberPointer member)
{
    // Such a pointer takes two words, the function part and the this-adjustment. The copy below
    // fills exactly two words and would be wrong for any other size.
    static_assert (sizeof (MemberPointer) == 2 * sizeof (std::ptrdiff_t));
    std::ptrdiff_t parts[2];
    // The bytes are copied because reading the member pointer through a pointer to another type
    // would be undefined behaviour.
    std::memcpy (parts, &member, sizeof (parts));
    // A virtual member at offset 16 is stored as 17, so subtracting one gives back 16. The
    // adjustment in parts[1] is not needed.
    return parts[0] - 1;
}
} // namespace

TEST (MediaLibManagerInterface, VirtualOperationsComeInTheirOrderAfterTheTwoDestructors)
{
#if defined(__x86_64__) && defined(__GXX_ABI_VERSION)
    // Turns a byte offset into an index: with pointers of 8 bytes, offset 16 is slot 2.
    const auto slot = [] (std::ptrdiff_t offset) { return offset / (std::ptrdiff_t)sizeof (void*); };

    // The order of this list is the order required. Adding, removing or swapping a virtual
    // operation before one of these moves its slot and fails the test.
    const std::vector<std::ptrdiff_t> manager { slotOffset (&IMediaLibManager::rateItem),
                                                slotOffset (&IMediaLibManager::rateItemAsync),
                                                slotOffset (&IMediaLibManager::getMediaLibLocation),
                                                slotOffset (&IMediaLibManager::accessTagByID),
                                                slotOffset (&IMediaLibManager::createMultipleTags),
                                                slotOffset (&IMediaLibManager::modifyTempo) };
    const std::vector<std::ptrdiff_t> listener { slotOffset (&Listener::onlineStateChanged), slotOffset (&Listener::filesChanged),
                                                 slotOffset (&Listener::downloadStarted),
                                                 slotOffset (&Listener::downloadFinished) };

    // This ABI gives a virtual destructor two entries, here slots 0 and 1. The first operation is
    // therefore expected at slot 2, and modifyTempo, with i = 5, at slot 7.
    for (const auto* offsets : { &manager, &listener })
        for (size_t i = 0; i < offsets->size(); ++i)
            EXPECT_EQ (slot ((*offsets)[i]), (std::ptrdiff_t)i + 2) << "operation " << i;
#else
    // On other platforms the test is reported as skipped rather than passed, since the layout was
    // not looked at.
    GTEST_SKIP() << "the layout is read in the x86-64 form only";
#endif
}

//==============================================================================
// Edits of several items, as the tag editor starts them.

class MediaLibManagerApiTest : public ManagerTestFixture
{
protected:
    // The service starts once for the suite and is shared by its tests, so faults and recorded
    // requests must be cleared between them.
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    // Online from here on, without the checker's timer changing it during the test.
    void SetUp() override { startTestOnline (true); }

    void TearDown() override
    {
        // A fault rule that was not used up would otherwise meet the requests of the next test,
        // because the service outlives this one.
        service->clearFaults();
        deleteManagerAndProfile();
        testState->restore();
    }

    /** The manager once its start-up tasks are over; the start-up's requests are forgotten. */
    MediaLibManager& manager()
    {
        auto* m = MediaLibManager::getInstance();

        // GoogleTest makes a new fixture object for each test, so the waiting below is done at the
        // first call in each test and skipped after that.
        if (!managerReady)
        {
            managerReady = true;
            // The wait keeps the message loop running, so work that the tasks hand to the message
            // thread can finish. It gives up after 15 seconds.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return startupTasksEnded (*m); }, 15000));
            // What the tests leave pending is theirs to see: no synchronisation replays it meanwhile.
            m->m_checkLocalFilesTimer.stopTimer();
            // The timer is stopped before the wait. The other way round, it could start the task
            // again just after it was seen idle. The same holds for the synchronisation below.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return isIdle (*m->m_checkLocalFilesTask); }, 15000));
            m->m_offlineSyncTimer.stopTimer();
            EXPECT_TRUE (runMessageLoopUntil ([&] { return isIdle (*m->m_offlineSyncTask); }, 15000));
            // A short extra run of the loop lets messages that the finished tasks posted be
            // handled before the requests are forgotten.
            runMessageLoopFor (30);
            // Set after the start-up tasks, so that a value they load cannot replace it. The tests
            // then run as a user without special permissions.
            user->permissions = 0;
            service->forgetRequests();
        }

        return *m;
    }

    /** Runs editFilesAsync and waits for its task. */
    void editAndWait (const Items& items)
    {
        // Calling manager() first means the start-up tasks are over before the edit begins.
        auto& m = manager();
        m.editFilesAsync (items);
        TaskPtr task;
        {
            // The lock is held only while the pointer is read. Keeping it during the wait could
            // block a task that needs the list in order to finish.
            const juce::ScopedLock sl (m.m_runningTasks.getLock());
            // The last task is taken to be the one editFilesAsync just added, which holds as long
            // as nothing else starts tasks meanwhile. The shared pointer keeps it alive even if it
            // leaves the list.
            task = m.m_runningTasks.getLast();
        }
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !task->isThreadRunning(); }, 15000));
        // This also holds when the service turns the edit down: the item is then left pending, but
        // the task itself does not count as failed.
        EXPECT_FALSE (task->m_failed.load());
    }

    // Edits are recognised by their method, PATCH, with no path given.
    static juce::Array<juce::var> editRequests() { return requestsTo ({}, "PATCH"); }

    /** A local item for a new file in the user's folder, stored offline and registered. */
    VTMediaLibFile* localItem (const juce::String& fileName)
    {
        auto& m = manager();
        auto* under = m.m_userFolder;
        const auto file = under->getItemAsFile().getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        // The name is part of the content, so files with different names also differ in their
        // bytes.
        file.replaceWithText ("RIFF" + fileName);

        // The object is reference counted and is owned by the juce::var made from it further down,
        // so it is not deleted by hand.
        auto* object = new juce::DynamicObject();
        object->setProperty ("type", "file");
        object->setProperty ("title", file.getFileNameWithoutExtension());
        object->setProperty ("filename", fileName);
        object->setProperty ("filetype", "sound");
        object->setProperty ("soundtype", "one_shot");
        object->setProperty ("is_viewable", true);
        object->setProperty ("local", true);
        object->setProperty ("size", file.getSize());
        object->setProperty ("relativePath", LibraryFiles::getPathInUserFolder (file));

        auto* item = m.createMediaFile (juce::var (object), under);
        // The database hands out the id, so the item must be stored before it is registered. Both
        // maps below take their keys from it, and registering earlier would file the item under
        // the wrong key.
        item->m_id = m.getDB()->addOfflineFile (item, under, {});
        EXPECT_GT (item->m_id, 0);
        m.m_offlineFilesById.set (item->m_id, item);
        // The two maps use different keys: the offline map takes the plain id, while the map of
        // all files takes getLookupId().
        m.m_filesById.set (item->getLookupId(), item);
        under->addContentFile (item, false);
        return item;
    }

    /** One of the demo user's own cloud sounds, as an item of the manager. */
    VTMediaLibFile* ownSound()
    {
        // Takes the first of at most 100 personal entries that is neither a folder nor an
        // instrument.
        for (const auto& element : serviceList ("personal", {}, 100))
            if (element["type"].toString() != "folder" && element["soundtype"].toString() != "instruments")
            {
                juce::Array<VTMediaLibFile*> collected;
                // Drops the requests recorded so far, so that fetching the list does not show up
                // among those a test counts.
                service->forgetRequests();
                // The call also fills the collected list, but only the returned item is used here.
                return manager().mergeCloudResult (element, MediaType::Saved, collected);
            }

        // The failure is recorded and null returned, so the caller has to check for null before
        // using the item.
        ADD_FAILURE() << "the demo user has no sound";
        return nullptr;
    }

    bool isPendingEdit (VTMediaLibFile* item)
    {
        auto& m = manager();
        // The edits run on task threads that can change this list, so it is read under its own
        // lock.
        const juce::ScopedLock sl (m.m_editedFiles.getLock());
        return m.m_editedFiles.contains (item);
    }

    // Reads the stored rows afresh from the database, so a test sees what was saved and not what
    // the item holds in memory.
    juce::var offlineRow (juce::int64 id)
    {
        juce::Array<juce::var> rows;
        manager().getDB()->getOfflineFiles (rows);

        for (const auto& row : rows)
            if ((juce::int64)row["id"] == id)
                return row;

        // A missing row gives a void var. Its properties read as 0 or an empty text, so the
        // comparisons in the test fail rather than crash.
        return {};
    }

    bool managerReady = false;
};

TEST_F (MediaLibManagerApiTest, EditsOfALocalItemAreKeptInItsOwnRecordWithoutARequest)
{
    auto& m = manager();
    auto* local = localItem ("Pad.wav");
    // The new values are set on the item in memory only; editFilesAsync has to carry them into the
    // database.
    local->m_tempo = 133;
    local->m_key = "F#m";

    editAndWait ({ local });

    EXPECT_TRUE (editRequests().isEmpty());
    const auto row = offlineRow (local->m_id);
    EXPECT_EQ ((int)row["tempo"], 133);
    EXPECT_EQ (row["key"].toString(), "F#m");
    // A local edit is complete once it is stored, so it must wait neither in the manager's list
    // nor in the table of edited sounds.
    EXPECT_FALSE (isPendingEdit (local));
    EXPECT_TRUE (m.getDB()->getEditedSounds().isEmpty());
}

TEST_F (MediaLibManagerApiTest, EditsOfACloudItemTheServiceDoesNotTakeWaitForTheSynchronisation)
{
    auto& m = manager();
    auto* cloud = ownSound();
    ASSERT_NE (cloud, nullptr);

    struct Case
    {
        const char* name;
        juce::var fault; // void: the service takes the edit
        bool pending;
    };

    // Builds a fault for the next PATCH request on any path. It applies once, and kind chooses
    // whether the status or the body of the answer is replaced.
    const auto rule = [] (const juce::String& kind, const juce::var& value)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", "*");
        object->setProperty ("method", "PATCH");
        object->setProperty ("times", 1);
        object->setProperty (juce::Identifier (kind), value);
        return juce::var (object);
    };

    // Three different answers must leave the edit pending: an error status, an empty body, and a
    // body that reports an error. The last two set no status, so the body has to be judged as
    // well.
    const Case cases[] = { { "taken", {}, false },
                           { "unavailable", rule ("status", 503), true },
                           { "empty answer", rule ("body", ""), true },
                           { "refused", rule ("body", "{\"error\": \"not yours\"}"), true } };
    // The cases use 91, 92, 93 and 94, so a record left by an earlier case cannot be taken for the
    // current one.
    int tempo = 90;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            const juce::ScopedLock sl (m.m_editedFiles.getLock());
            // This empties only the list in memory. Records in the database stay, which is why the
            // search below also compares the tempo.
            m.m_editedFiles.clear();
        }
        service->clearFaults();
        service->forgetRequests();

        if (!c.fault.isVoid())
            service->injectFault (c.fault);

        cloud->m_tempo = ++tempo;
        editAndWait ({ cloud });

        // Exactly one request is expected in each case, so an edit that was turned down is not
        // sent again straight away.
        EXPECT_EQ (editRequests().size(), 1);
        EXPECT_EQ (isPendingEdit (cloud), c.pending);

        bool recorded = false;
        // Both the id and this case's tempo must match for a record to count.
        for (const auto& edit : m.getDB()->getEditedSounds())
            recorded = recorded || ((juce::int64)edit["id"] == cloud->m_id && (int)edit["tempo"] == tempo);
        // The list in memory and the database must agree: an edit that was taken is in neither,
        // and one that was not taken is in both.
        EXPECT_EQ (recorded, c.pending);
    }
}
