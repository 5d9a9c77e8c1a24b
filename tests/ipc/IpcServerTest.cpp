// The plugin server driven through the independent client (tools/ipcclient) as the instrument plugin drives it,
// against the media library manager on the service emulator.
#include "core/VTJson.h"
#include "ipc/IpcClientProcess.h"
#include "ipc/VTIpcServer.h"
#include "library/ManagerTestFixture.h"
#include "library/SoundPacksManager.h"
#include "library/TransferRules.h"
#include "library/UserInfoManager.h"
#include "model/VTTime.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using vt::test::array;
using vt::test::IpcClientProcess;
using vt::test::object;

namespace
{
// The names in their order, which the tests compare as well. Anything that is not an array gives
// an empty list, so a missing list fails the comparison instead of crashing.
juce::StringArray namesOf (const juce::var& list)
{
    juce::StringArray names;

    if (const auto* elements = list.getArray())
        for (const auto& element : *elements)
            names.add (element.toString());

    return names;
}

// The message types in the order of arrival, taken from the answer of collect(), so a comparison
// also checks the sequence of pushes and replies.
juce::Array<int> typesOf (const juce::var& collected)
{
    juce::Array<int> types;

    if (const auto* messages = collected["messages"].getArray())
        for (const auto& message : *messages)
            types.add ((int)message["message"]["type"]);

    return types;
}

/** A task that runs until it is aborted or released, as a slow load of the packs manager would. */
std::shared_ptr<VTServerTask> heldTask (std::shared_ptr<std::atomic<bool>> release, const juce::String& name)
{
    return std::make_shared<VTServerTask> (
        [release] (VTServerTask* task)
        {
            // An abort ends this task alone, while the release flag is shared by the held tasks of
            // one test and ends them together. A task started after the release ends at once.
            while (!task->m_aborted && !*release)
                juce::Thread::sleep (2);

            return true;
        },
        name);
}

/** The packs manager's operations as the tests arrange them: pack lists that load until released, a favourite
    task that has ended before it is handed over, and pack loads that answer when released. */
struct FakePackOperations : IpcPackOperations
{
    // Held through a shared pointer because the running tasks copy it: the flag they poll stays
    // valid even if this object goes first.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>> (false);
    // Guards the three vectors below, which are filled on the thread that handles a request and
    // read by the test.
    juce::CriticalSection lock;
    std::vector<std::shared_ptr<VTServerTask>> started;
    std::vector<PackFilterModel> filters;
    std::vector<std::function<bool()>> packLoads;

    /** Pack list loads asked for on the message thread and elsewhere. */
    std::atomic<int> onMessageThread { 0 }, offMessageThread { 0 };

    // Counts the calling thread, starts a held task and records it. The task and a copy of the
    // filter are added under one lock, so the same index in both vectors means the same request.
    std::shared_ptr<VTServerTask> loadPacksAsync (std::shared_ptr<PackListModel> model, std::shared_ptr<PackFilterModel> filter) override
    {
        ++(juce::MessageManager::getInstance()->isThisTheMessageThread() ? onMessageThread : offMessageThread);
        auto task = heldTask (release, "loadPacksAsync");
        // Set before the task starts, so a reply sent while the task is still held shows a model
        // that is loading.
        model->isLoadingMediaItems = true;
        task->start();
        const juce::ScopedLock sl (lock);
        started.push_back (task);
        filters.push_back (*filter);
        return task;
    }

    // Only stores the callback. No load runs, and the request stays open until the test calls the
    // callback itself.
    bool loadPackAsync (const SoundPackId&, std::function<bool()> whenEnded) override
    {
        const juce::ScopedLock sl (lock);
        packLoads.push_back (std::move (whenEnded));
        return true;
    }

    // Gives null for a load that has not been asked for, while filter() and packLoad() throw
    // std::out_of_range through at().
    std::shared_ptr<VTServerTask> startedTask (size_t index)
    {
        const juce::ScopedLock sl (lock);
        return index < started.size() ? started[index] : nullptr;
    }

    PackFilterModel filter (size_t index)
    {
        const juce::ScopedLock sl (lock);
        return filters.at (index);
    }

    std::function<bool()> packLoad (size_t index)
    {
        const juce::ScopedLock sl (lock);
        return packLoads.at (index);
    }

    // Waits without limit for the task's thread to end before returning, so whoever adds a
    // listener to the returned task is certain to be late.
    std::shared_ptr<VTServerTask> setPackFavAsync (std::shared_ptr<VTSoundPack>, bool) override
    {
        auto task = std::make_shared<VTServerTask> ([] (VTServerTask*) { return true; }, "setPackFavAsync");
        task->start();
        task->waitForThreadToExit (-1);
        const juce::ScopedLock sl (lock);
        started.push_back (task);
        return task;
    }
};
} // namespace

class IpcServerTest : public vt::test::ManagerTestFixture
{
protected:
    // The service is started once for all tests of the class; the server, the client and the
    // signed-in state are made anew for each test.
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override
    {
        startTestOnline (true);
        server = std::make_unique<VTIpcServer>();
        // Port 0 lets the system choose a free one, so the client has to be told the port the
        // server really got.
        ASSERT_TRUE (server->beginWaitingForSocket (0));
        client = std::make_unique<IpcClientProcess> (server->getBoundPort());
    }

    void TearDown() override
    {
        // The order matters: the client goes first, then the server, and a short run of the
        // message loop handles what they still posted, before the managers those messages may
        // reach are deleted.
        client.reset();
        server.reset();
        vt::test::runMessageLoopFor (20);

        // A test that never signed in may have no manager, so it is looked up without creating
        // one. An existing one must finish its start-up tasks before it is deleted.
        if (auto* m = MediaLibManager::getInstanceWithoutCreating())
            waitForStartupTasks (*m);

        deleteManagerAndProfile();
        SoundPacksManager::deleteInstance();
        testState->restore();
    }

    /** Signs in as the application does, and lets the library's start-up end. */
    void signIn()
    {
        server->setSignedIn (true);
        waitForStartupTasks (*MediaLibManager::getInstance());
    }

    /** Connects a client and reads what the server sends first. */
    juce::var connect (const juce::String& name = "a")
    {
        EXPECT_TRUE ((bool)client->connect (name)["ok"]);
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() > 0; }));
        // Collecting for 0.3 s also empties the client of the opening messages, so what a test
        // reads afterwards belongs to its own requests.
        return client->collect (0.3, name);
    }

    /** The waiting replies of every connection. */
    int pendingReplies()
    {
        // Tests wait for this to reach 1 when the next step needs the server to have taken the
        // previous request in.
        int count = 0;
        server->forEachConnection ([&] (IpcServer& c) { count += c.getPendingCount(); });
        return count;
    }

    /** The ids of the cloud items the manager knows, at most `count`. */
    juce::Array<juce::int64> knownCloudIds (int count)
    {
        // Ids above 0 count as cloud items here, and folders are left out. There may be fewer than
        // asked for, so callers check the size before they use an index. The read lock covers the
        // whole walk over the map.
        auto& manager = *MediaLibManager::getInstance();
        juce::Array<juce::int64> ids;
        const juce::ScopedReadLock sl (manager.m_filesById.getLock());

        for (auto& entry : manager.m_filesById.getMap())
            if (entry.first > 0 && entry.second != nullptr && !entry.second->m_isFolder && ids.size() < count)
                ids.add (entry.first);

        return ids;
    }

    std::unique_ptr<VTIpcServer> server;
    std::unique_ptr<IpcClientProcess> client;
};

//==============================================================================
TEST_F (IpcServerTest, BeforeSignInOnlyTheOnlineStateArrivesAndRequestsWaitForTheSignIn)
{
    const auto first = connect();
    EXPECT_EQ (typesOf (first), juce::Array<int> ({ IpcMessage::ONLINE_STATUS }));
    // The text is compared character by character, spaces and key order included. Only the hash is
    // taken from the message itself.
    EXPECT_EQ (first["messages"][0]["text"].toString(),
               "{\"type\": 10, \"requestHash\": 0, \"body\": {\"isOnline\": true}, \"hash\": "
                   + first["messages"][0]["message"]["hash"].toString() + "}");

    // Two requests sent before the sign-in. The silence that follows shows that they are held
    // back, and the replies with the hashes 7 and 8 further down show that they are not lost.
    client->send (IpcMessage::GET_STATE, 7);
    client->send (IpcMessage::CANCEL_DOWNLOAD, 8, object ({ { "cancelId", "nothing" } }));
    EXPECT_EQ (client->collect (0.3)["messages"].size(), 0);

    signIn();

    // Each recv() takes the very next message, so this part fixes the order: the folders, the
    // user, then the replies in the order in which the requests were made.
    const auto folders = client->recv();
    EXPECT_EQ ((int)folders["message"]["type"], IpcMessage::FOLDERS_UPDATE);
    EXPECT_EQ (folders["message"]["body"]["foldersManager"]["rootFolder"].toString(), root.getFullPathName());
    const auto user = client->recv();
    EXPECT_EQ ((int)user["message"]["type"], IpcMessage::USER_UPDATE);
    EXPECT_EQ ((int)user["message"]["body"]["currentUser"]["id"], 2);

    const auto state = client->recv();
    EXPECT_EQ ((int)state["message"]["type"], IpcMessage::GET_STATE);
    EXPECT_EQ ((juce::int64)state["message"]["requestHash"], 7);
    // The key lists come in the order of the text, so a reordering of the reply fails here even if
    // each value is right.
    EXPECT_EQ (namesOf (state["keys"]), juce::StringArray ({ "type", "requestHash", "body", "hash" }));
    EXPECT_EQ (namesOf (state["bodyKeys"]), juce::StringArray ({ "foldersManager", "currentUser", "lastUpdateDate" }));
    EXPECT_EQ (state["message"]["body"]["lastUpdateDate"].toString(),
               VTTime (MediaLibManager::lastUpdateDate.load()).toString());

    const auto cancel = client->recv();
    EXPECT_EQ ((juce::int64)cancel["message"]["requestHash"], 8);
    // A reply without content has no "body" key at all, rather than an empty or null one.
    EXPECT_EQ (namesOf (cancel["keys"]), juce::StringArray ({ "type", "requestHash", "hash" }));
}

TEST_F (IpcServerTest, AConnectionMadeWhileSignedInGetsTheFoldersThenTheOnlineStateAndNoUser)
{
    signIn();
    // Here the sign-in comes before the connection. The folders now precede the online state, and
    // no user message follows, unlike for a connection that was waiting when the user signed in.
    EXPECT_EQ (typesOf (connect()), juce::Array<int> ({ IpcMessage::FOLDERS_UPDATE, IpcMessage::ONLINE_STATUS }));

    // Requests are handled at once; a request without "hash" is answered with requestHash 0.
    client->sendWithoutHash (IpcMessage::GET_STATE);
    const auto state = client->recvType (IpcMessage::GET_STATE);
    EXPECT_EQ ((juce::int64)state["message"]["requestHash"], 0);
    // Nothing was passed over on the way to the reply, so no push came between the request and its
    // answer.
    EXPECT_TRUE (namesOf (state["skipped"]).isEmpty());
}

TEST_F (IpcServerTest, TheStateReplyIsItsTreesTextAndFollowsEveryChangeOfWhatItHolds)
{
    signIn();
    connect();
    auto user = UserInfoManager::getInstance()->getCurrentUser();
    ASSERT_NE (user, nullptr);
    // Reads how often the connection has written the body of the state. There is one connection in
    // this test, so the last value is its value.
    const auto writes = [&]
    {
        int count = 0;
        server->forEachConnection ([&] (IpcServer& c) { count = c.getStateBodyWrites(); });
        return count;
    };

    // Each step changes one thing the state holds; the reply must be, byte for byte, the text of the reply tree
    // built from the values of now, and its body is written again only after a change.
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The name holds characters of two and four bytes, quotes and a newline, so escaping is
    // compared too. The storage is 2^64 - 1, which does not fit a signed 64-bit number. The step
    // "nothing" covers the first body, before any change.
    const Step steps[] = {
        { "nothing", [] {} },
        { "the name", [&] { user->name = juce::String::fromUTF8 ("Zo\xc3\xab \"Q\" \xf0\x9f\x8e\xb5\n"); } },
        { "the e-mail address", [&] { user->email = "other@velkora.example"; } },
        { "the first name", [&] { user->firstName = "First"; } },
        { "the last name", [&] { user->lastName = "Last"; } },
        { "the text about the user", [&] { user->aboutMe = "About\tme"; } },
        { "the picture", [&] { user->getThumbnail()->setThumbnailURL ("https://127.0.0.1/u/9.png"); } },
        { "the id", [&] { user->id = 77; } },
        { "the rights", [&] { user->permissions = 2; } },
        { "the storage", [&] { user->maxAvailableStorage = 18446744073709551615ull; } },
        { "the upload space", [&] { user->uploadSpaceUsed = 5; } },
        { "the library space", [&] { user->mediaLibrarySpaceUsed = 6; } },
        { "the update date", [] { MediaLibManager::lastUpdateDate = MediaLibManager::lastUpdateDate.load() + 86400000; } },
        { "the folders", [&] { FoldersManager::getInstance()->setUserFolders ("moved@velkora.example", "LocalEnvironment",
                                                                              vt::test::makeTempFolder ("moved").getFullPathName()); } },
    };
    // Each of the 14 steps asks three times, so the requests run from 101 to 142 and no hash is
    // used twice.
    juce::int64 request = 100;

    for (const auto& step : steps)
    {
        step.change();
        // Read after the change and before the first request, so the difference checked below
        // covers just the three replies of this step.
        const auto before = writes();

        for (int repeat = 0; repeat < 3; ++repeat)
        {
            client->send (IpcMessage::GET_STATE, ++request);
            const auto reply = client->recvReply (IpcMessage::GET_STATE, request);
            ASSERT_TRUE ((bool)reply["ok"]) << step.what;

            // Builds the reply independently from the present values and prints it with toJson().
            // The hash is copied from the received message, because the test cannot know it
            // beforehand.
            IpcMessage expected (IpcMessage::GET_STATE, nullptr, request);
            auto* body = new juce::DynamicObject();
            body->setProperty ("foldersManager", FoldersManager::getInstance()->getData());
            body->setProperty ("currentUser", user->getData());
            body->setProperty ("lastUpdateDate", VTTime (MediaLibManager::lastUpdateDate.load()).toString());
            expected.setBody (juce::var (body));
            expected.hash = (juce::int64)reply["message"]["hash"];
            EXPECT_EQ (reply["text"].toString(), expected.toJson()) << step.what;
        }

        // At most one write for three replies: the first may renew the body, and the other two
        // have to reuse it.
        EXPECT_LE (writes() - before, 1) << step.what;
    }

    // A change of anything brought one new body at most; repeats brought none.
    EXPECT_LE (writes(), 1 + (int)std::size (steps));
}

TEST_F (IpcServerTest, PayloadsThatAreNoRequestsAreIgnoredAndTheConnectionStays)
{
    signIn();
    connect();

    // The list goes from JSON that is no object, and an object cut short, to objects without a
    // type, with type 10, which is the server's own online state, and with a cancel id that is a
    // number.
    for (const char* text : { "[1, 2]", "null", "{\"type\": 9", "\"text\"", "{\"type\": 42, \"hash\": 1}", "{\"hash\": 2}",
                              "{\"type\": 10, \"hash\": 3}", "{\"type\": 17, \"hash\": 4}", "{\"type\": 5, \"hash\": 5}",
                              "{\"type\": 13, \"hash\": 6, \"body\": {\"cancelId\": 12}}" })
        client->sendPayload (text);

    // A frame of length 0 carries nothing.
    client->sendBytes ("adff000000000000");
    EXPECT_EQ (client->collect (0.4)["messages"].size(), 0);

    // The connection proves itself alive by answering a proper request. The negative hash also
    // shows that a hash comes back with its sign.
    client->send (IpcMessage::GET_STATE, -3);
    EXPECT_EQ ((juce::int64)client->recvType (IpcMessage::GET_STATE)["message"]["requestHash"], -3);
    EXPECT_EQ (server->getNumConnections(), 1);
}

TEST_F (IpcServerTest, ABadMagicNumberOrAnOverlongFrameEndsTheConnection)
{
    signIn();

    // The first header changes the magic number and keeps a length of 4, which fits the bytes that
    // follow. The other two keep the magic number and announce too much.
    for (const char* header : { "aeff000004000000", "adff0000ffffffff", "adff000001004000" })
    {
        connect();
        client->sendBytes (juce::String (header) + "7b7d7b7d");
        // A good request right behind the bad frame must not rescue the connection.
        client->send (IpcMessage::GET_STATE, 5);
        EXPECT_TRUE (client->closedByServer (5.0)) << header;
        client->close();
        // The wait for 0 is needed before the next round: connect() only waits for some connection
        // to exist, and the one just ended would satisfy it.
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; })) << header;
    }
}

TEST_F (IpcServerTest, ConnectionsThatWaitForSignInKeepOnlyAFewRequests)
{
    connect();

    // Nobody is signed in, so each request stays queued. The hashes start at 1, and the number
    // sent is exactly the limit.
    for (int i = 0; i < IpcCommon::MAX_QUEUED_REQUESTS; ++i)
        client->send (IpcMessage::GET_STATE, i + 1);

    // The requests arrive asynchronously, so the test waits until the queue is full. Only then
    // does one request more mean one beyond the limit.
    EXPECT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            int queued = 0;
            server->forEachConnection ([&] (IpcServer& c) { queued = c.getQueuedCount(); });
            return queued == IpcCommon::MAX_QUEUED_REQUESTS;
        }));
    EXPECT_FALSE (client->closedByServer (0.2));

    // The request beyond the limit closes the connection, where dropping the request alone would
    // leave the plugin waiting for a reply.
    client->send (IpcMessage::GET_STATE, 1000);
    EXPECT_TRUE (client->closedByServer (5.0));
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }));
}

TEST_F (IpcServerTest, ConnectionsBeyondTheLimitAndOfOtherUsersAreClosed)
{
    for (int i = 0; i < IpcCommon::MAX_CONNECTIONS; ++i)
        ASSERT_TRUE ((bool)client->connect ("c" + juce::String (i))["ok"]);

    // The server must have counted each connection before the next client tries, or that client
    // might still find room.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == IpcCommon::MAX_CONNECTIONS; }, 20000));
    // What the client reports for this connect is not checked. What counts is that the server
    // closes the connection while one made within the limit stays open.
    client->connect ("over");
    EXPECT_TRUE (client->closedByServer (5.0, "over"));
    EXPECT_FALSE (client->closedByServer (0.1, "c0"));

    for (int i = 0; i < IpcCommon::MAX_CONNECTIONS; ++i)
        client->close ("c" + juce::String (i));

    // All places are free again before the next part, so that the stranger is turned away by the
    // peer check and not by the limit.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }));

    // A peer that the check refuses gets nothing at all.
    std::atomic<int> asked { 0 };
    // The policy refuses each peer and counts its calls, so the test can tell that the single
    // connection was asked about exactly once.
    server->setPeerPolicy ([&] (int) { ++asked; return false; });
    client->connect ("stranger");
    EXPECT_TRUE (client->closedByServer (5.0, "stranger"));
    EXPECT_EQ (asked.load(), 1);
    EXPECT_EQ (server->getNumConnections(), 0);
}

TEST_F (IpcServerTest, ListensOnLoopbackOnlyAndRefusesBadPorts)
{
    vt::test::CapturingLogger log;
    // The refusal of the host name is checked through the log below, so the level is lowered to
    // let its message through.
    vt::test::ScopedLogLevel level (Trace);

    for (const char* host : { "", "0.0.0.0" })
    {
        // Starting again moves the running server to a new free port, so the port is read anew in
        // each round.
        ASSERT_TRUE (server->beginWaitingForSocket (0, host)) << host;
        const auto port = server->getBoundPort();

        // Only the loopback address answers; the server is reached there.
        const int probe = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t)port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        EXPECT_EQ (::connect (probe, (sockaddr*)&address, sizeof (address)), 0);
        sockaddr_in bound {};
        socklen_t length = sizeof (bound);
        EXPECT_EQ (::getsockname (probe, (sockaddr*)&bound, &length), 0);
        ::close (probe);
    }

    // The wildcard address does not make the call fail: the server still listens and is reached on
    // loopback, and the refused address is named in the log.
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("\"0.0.0.0\" is not a loopback address"));

    // A second server cannot take a port that is in use. The other two values lie outside the
    // range of port numbers, 0 to 65535, on either side.
    VTIpcServer other;
    EXPECT_FALSE (other.beginWaitingForSocket (server->getBoundPort()));
    EXPECT_FALSE (other.beginWaitingForSocket (70000));
    EXPECT_FALSE (other.beginWaitingForSocket (-1));
}

TEST_F (IpcServerTest, AStopWaitsForThePeerCheckUnderWayWithoutKillingTheThreadAndServesNothingAfter)
{
    // The check holds the accept thread until the test lets it go; shared, so that nothing it reaches is gone
    // should the test end early.
    struct Hold
    {
        // The accept thread signals checking when it is inside the check and then waits for
        // release. The stopping thread signals stopped once stop() has returned.
        juce::WaitableEvent checking, release, stopped;
        std::atomic<bool> checkReturned { false };
    };
    auto hold = std::make_shared<Hold>();
    server->setPeerPolicy (
        [hold] (int)
        {
            hold->checking.signal();
            // A wait of -1 has no time limit, so the accept thread stays in the check until the
            // test releases it.
            hold->release.wait (-1);
            hold->checkReturned = true;
            return true;
        });

    // A plain socket is enough here: the system completes the connection for a listening port by
    // itself, so connect() succeeds while the server is still busy with its check.
    const int probe = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t)server->getBoundPort());
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::connect (probe, (sockaddr*)&address, sizeof (address)), 0);
    EXPECT_TRUE (hold->checking.wait (30000));

    // stop() is expected to block, so it runs on a thread of its own while the test goes on
    // watching.
    std::thread stopper (
        [this, hold]
        {
            server->stop();
            hold->stopped.signal();
        });

    // The stop waits as long as the check runs. It is watched for longer than the 4 s after which a stop that
    // gives up would kill the thread by force, which ends the whole process.
    EXPECT_FALSE (hold->stopped.wait (5000));
    // After the five seconds the check is still under way, so the stop has neither returned nor
    // cut it short.
    EXPECT_FALSE (hold->checkReturned.load());

    hold->release.signal();
    EXPECT_TRUE (hold->stopped.wait (30000));
    stopper.join();
    EXPECT_TRUE (hold->checkReturned.load());

    // The check ended after the stop was asked for: the connection is closed, not served.
    EXPECT_EQ (server->getBoundPort(), 0);
    EXPECT_EQ (server->getNumConnections(), 0);
    // A closed peer makes the socket readable, and recv then returns 0. A single byte sent before
    // the close would give 1 and fail.
    pollfd readable { probe, POLLIN, 0 };
    ASSERT_EQ (::poll (&readable, 1, 30000), 1);
    char byte = 0;
    EXPECT_EQ (::recv (probe, &byte, 1, 0), 0);
    ::close (probe);
}

TEST_F (IpcServerTest, ASupersededPackListLoadIsAnsweredAtOnceAndTheNextOneLater)
{
    // The fake operations go in before the sign-in and the connection, so no request can reach the
    // real packs manager.
    auto packs = std::make_shared<FakePackOperations>();
    server->setPackOperations (packs);
    signIn();
    connect();

    // The tags are a number, a number written as text, and an object. The filter checked at the
    // end of the test shows what becomes of each.
    client->send (IpcMessage::LOAD_PACKS, 1, object ({ { "filterModel", object ({ { "tags", array ({ 3, "7", object ({ { "id", 2 } }) }) }, { "numPerPage", 5 } }) } }));
    // The first load has to be under way before the second request is sent, or there would be
    // nothing to supersede.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return pendingReplies() == 1; }));
    client->send (IpcMessage::LOAD_PACKS, 2);

    // The release flag is still false, so this reply can only come from the abort of the first
    // load.
    const auto first = client->recvReply (IpcMessage::LOAD_PACKS, 1);
    ASSERT_TRUE ((bool)first["ok"]) << first["error"].toString();
    EXPECT_EQ (namesOf (first["bodyKeys"]), juce::StringArray ({ "model" }));
    const auto model = first["message"]["body"]["model"];
    // The reply carries the model as the abort found it: still loading, with its lists void but
    // its other properties present.
    EXPECT_TRUE ((bool)model["isLoadingMediaItems"]);
    EXPECT_TRUE (model["packsList"].isVoid());
    EXPECT_TRUE (model["usedTags"].isVoid());
    EXPECT_EQ (model.getDynamicObject()->getProperties().size(), 5);
    EXPECT_TRUE (packs->startedTask (0)->m_aborted);

    // The second load is still held and nothing else is due, so the line stays silent until the
    // release.
    EXPECT_EQ (client->collect (0.2)["messages"].size(), 0);
    *packs->release = true;
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::LOAD_PACKS, 2)["ok"]);

    // The tag 3 is taken as it is, the text "7" becomes 7 and the object becomes 0. The requested
    // numPerPage of 5 does not reach pageSize, which stays at 40.
    EXPECT_EQ (packs->filter (0).tags, juce::Array<int> ({ 3, 7, 0 }));
    EXPECT_EQ (packs->filter (0).pageSize, 40);
    EXPECT_FALSE (packs->filter (0).abortPrevious);
    EXPECT_EQ (pendingReplies(), 0);
}

TEST_F (IpcServerTest, ATaskThatEndedBeforeTheConnectionListenedIsStillAnswered)
{
    auto packs = std::make_shared<FakePackOperations>();
    server->setPackOperations (packs);
    signIn();
    connect();

    // The record is put into the packs manager first, because the request names the pack only by
    // its id and kind. For a pack of type "pack" the requests of these tests give packType 1.
    auto pack = std::make_shared<VTSoundPack> (object ({ { "id", 31 }, { "type", "pack" }, { "name", "Fast" } }));
    SoundPacksManager::getInstance()->addPackById (pack);

    // The fake returns a task that has already ended, so a connection that relied on hearing the
    // end through its listener would leave request 44 without an answer.
    client->send (IpcMessage::SET_PACK_FAVORITE, 44, object ({ { "packId", 31 }, { "packType", 1 }, { "isFavorite", true } }));
    const auto reply = client->recvReply (IpcMessage::SET_PACK_FAVORITE, 44);
    ASSERT_TRUE ((bool)reply["ok"]) << reply["error"].toString();
    EXPECT_EQ (namesOf (reply["keys"]), juce::StringArray ({ "type", "requestHash", "hash" }));

    // An unknown pack starts nothing and is not answered.
    client->send (IpcMessage::SET_PACK_FAVORITE, 45, object ({ { "packId", 32 }, { "packType", 1 } }));
    client->send (IpcMessage::DOWNLOAD_PACK, 46, object ({ { "packId", 32 }, { "packType", 1 } }));
    client->send (IpcMessage::CANCEL_PACK_DOWNLOAD, 47, object ({ { "packId", 32 }, { "packType", 1 } }));
    const auto cancelled = client->recvType (IpcMessage::CANCEL_PACK_DOWNLOAD);
    EXPECT_EQ ((juce::int64)cancelled["message"]["requestHash"], 47);
    EXPECT_EQ (client->collect (0.3)["messages"].size(), 0);
}

TEST_F (IpcServerTest, APackIsAnsweredWhenItsLoadEndsAndNeverOnAConnectionThatHasGone)
{
    auto packs = std::make_shared<FakePackOperations>();
    server->setPackOperations (packs);
    signIn();
    connect();

    // The offline collection with id 3 is asked for below as -8 and comes back as 3. For a
    // collection the requests give packType 0.
    auto pack = std::make_shared<VTSoundPack> (object ({ { "id", 3 }, { "type", "collection" }, { "name", "Mine" } }));
    pack->offline = true;
    SoundPacksManager::getInstance()->addPackById (pack);

    client->send (IpcMessage::LOAD_PACK, 61, object ({ { "packId", -8 }, { "packType", 0 } }));
    client->send (IpcMessage::LOAD_PACK, 62, object ({ { "packId", 99 }, { "packType", 0 } }));
    // Both callbacks must be stored before they are called. The vector is read under the lock
    // because the requests are handled on another thread.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { const juce::ScopedLock sl (packs->lock); return packs->packLoads.size() == 2; }));

    // The callbacks run on a thread that is neither the message thread nor the connection's, as
    // the end of a real load may. Each returns true when its answer was sent.
    std::thread ([&] { EXPECT_TRUE (packs->packLoad (0)()); EXPECT_TRUE (packs->packLoad (1)()); }).join();
    const auto known = client->recvReply (IpcMessage::LOAD_PACK, 61);
    EXPECT_EQ ((int)known["message"]["body"]["pack"]["id"], 3);
    const auto unknown = client->recvReply (IpcMessage::LOAD_PACK, 62);
    // The unknown pack is answered too, with a body that is an object without properties, so the
    // plugin does not wait in vain.
    EXPECT_EQ (unknown["message"]["body"].getDynamicObject()->getProperties().size(), 0);

    // Another load whose answer comes after the plugin has gone.
    client->send (IpcMessage::LOAD_PACK, 63, object ({ { "packId", -8 }, { "packType", 0 } }));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { const juce::ScopedLock sl (packs->lock); return packs->packLoads.size() == 3; }));
    // The connection is gone from the server before the callback is called, so the answer has
    // nowhere to go.
    client->close();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }));
    // Starts as true, so that only a callback that really returns false passes the check. It must
    // not crash on the connection that has ended either.
    bool sent = true;
    std::thread ([&] { sent = packs->packLoad (2)(); }).join();
    EXPECT_FALSE (sent);
}

TEST_F (IpcServerTest, AConnectionThatGoesLeavesNoListenerOnItsTasks)
{
    auto packs = std::make_shared<FakePackOperations>();
    server->setPackOperations (packs);
    signIn();
    connect();

    client->send (IpcMessage::LOAD_PACKS, 1);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return pendingReplies() == 1; }));
    // Kept by the test, so the listeners can still be counted after the connection that added one
    // has gone.
    auto task = packs->startedTask (0);
    EXPECT_EQ (task->m_listeners.size(), 1);

    client->close();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }));
    // The task is still held at this point, so its listener was removed by the connection that
    // went and not by the end of the task.
    EXPECT_EQ (task->m_listeners.size(), 0);

    *packs->release = true;
    // Lets the task's thread finish inside the test instead of leaving it to poll during the
    // tear-down.
    EXPECT_TRUE (task->waitForThreadToExit (5000));
}

TEST_F (IpcServerTest, SignOutQueuesRequestsAndTheNextSignInAnswersThem)
{
    signIn();
    connect();

    // The connection stays open through the sign-out; only the handling of its requests stops, so
    // request 71 waits as it would before a first sign-in.
    server->setSignedIn (false);
    client->send (IpcMessage::GET_STATE, 71);
    EXPECT_EQ (client->collect (0.3)["messages"].size(), 0);

    // The user's services go at sign-out and come back at the next sign-in.
    deleteManagerAndProfile();
    useDemoProfile();
    signIn();

    // The kept connection gets the folders and the user of the new sign-in and then the queued
    // reply. The online state is not sent again.
    const auto answers = client->collect (1.0);
    EXPECT_EQ (typesOf (answers), juce::Array<int> ({ IpcMessage::FOLDERS_UPDATE, IpcMessage::USER_UPDATE, IpcMessage::GET_STATE }));
    EXPECT_EQ ((juce::int64)answers["messages"][2]["message"]["requestHash"], 71);

    client->send (IpcMessage::GET_STATE, 72);
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::GET_STATE, 72)["ok"]);
}

TEST_F (IpcServerTest, TagsAreLoadedAndASupersededTagLoadIsAnsweredToo)
{
    signIn();
    connect();

    // The first load runs undisturbed and gives the shape of a tag. The keys of the first tag are
    // compared in their order as well as by name.
    client->send (IpcMessage::LOAD_TAGS, 81);
    const auto tags = client->recvReply (IpcMessage::LOAD_TAGS, 81);
    ASSERT_TRUE ((bool)tags["ok"]) << tags["error"].toString();
    const auto* list = tags["message"]["body"]["model"]["tagsList"].getArray();
    ASSERT_NE (list, nullptr);
    ASSERT_FALSE (list->isEmpty());
    EXPECT_EQ (namesOf (juce::var (juce::StringArray ({ "id", "type", "value", "user_id", "parent_tag_id", "aliases" }))),
               [&] {
                   juce::StringArray names;
                   for (auto& p : list->getFirst().getDynamicObject()->getProperties())
                       names.add (p.name.toString());
                   return names;
               }());

    // While the service is slow, a second request aborts the first, which is answered at once: well before the
    // slow answer could come (the bound leaves room for a busy machine). The slow answer is the first request's:
    // the second is sent once the service has that one, so that its own tag list is not the one held back.
    service->forgetRequests();
    service->injectFault (vt::test::faultRule ("/api/v3/sounds/styles", "delay_ms", 5000, 1, "GET"));
    client->send (IpcMessage::LOAD_TAGS, 82);
    // Two conditions are needed: the connection has the request pending, and the service has
    // received its call, which uses up the single delay.
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return pendingReplies() == 1 && requestsTo ("/api/v3/sounds/styles", "GET").size() == 1; },
        5000 * vt::test::sanitizerSlowdown));
    client->send (IpcMessage::LOAD_TAGS, 83);
    // The limit of 3 s lies below the 5 s of the delay, so an answer in time cannot be the one the
    // service holds back.
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::LOAD_TAGS, 82, 3.0)["ok"]);
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::LOAD_TAGS, 83, 10.0 * vt::test::sanitizerSlowdown)["ok"]);
}

TEST_F (IpcServerTest, SoundsAreLoadedIntoAModelOfTheRequestsOwn)
{
    signIn();
    connect();

    // Asks for the first page of the factory sounds. The reply has to carry the finished list, not
    // a model that is still loading.
    client->send (IpcMessage::LOAD_SOUNDS, 91, object ({ { "filterModel", object ({ { "mediaType", (int)MediaType::Factory }, { "page", 1 } }) } }));
    const auto reply = client->recvReply (IpcMessage::LOAD_SOUNDS, 91, 15.0);
    ASSERT_TRUE ((bool)reply["ok"]) << reply["error"].toString();
    const auto model = reply["message"]["body"]["model"];
    juce::StringArray keys;

    for (auto& p : model.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    // The names are compared in order, so a key added, lost or moved in the reply fails here.
    EXPECT_EQ (keys, juce::StringArray ({ "isLoadingMediaItems", "currentPage", "resetPages", "usedTags", "usedMediaMainTypes",
                                          "usedKeys", "mediaList" }));
    ASSERT_TRUE (model["mediaList"].isArray());
    EXPECT_GT (model["mediaList"].size(), 0);

    // Without a category or an owner the manager starts nothing, and nothing is answered.
    client->send (IpcMessage::LOAD_SOUNDS, 92, object ({ { "filterModel", object ({ { "mediaType", 0 } }) } }));
    // With no load started there is no end to report, so silence is the expected result and the
    // test only waits for it.
    EXPECT_EQ (client->collect (0.3)["messages"].size(), 0);
}

TEST_F (IpcServerTest, DownloadsPushTheirProgressToEveryConnectionBeforeTheReply)
{
    signIn();
    // Both connections exist before the download starts, so the second one can show that progress
    // goes to plugins that did not ask for it.
    connect ("a");
    connect ("b");

    const auto ids = knownCloudIds (2);
    ASSERT_EQ (ids.size(), 2);
    // The item is kept to watch its progress and its listeners directly, beside what the clients
    // are told.
    auto* item = MediaLibManager::getInstance()->m_filesById.get (ids[0], nullptr);
    ASSERT_NE (item, nullptr);

    juce::var idList;

    for (auto id : ids)
        idList.append (id);

    // One more id, which the test did not get from the manager. It must not keep the two real
    // files from being downloaded and answered.
    idList.append ((juce::int64)987654321);
    client->send (IpcMessage::DOWNLOAD_FILES, 101, object ({ { "filesIds", idList }, { "cancelId", "dl-1" }, { "previousCancelIds", array ({ "old" }) } }));

    const auto reply = client->recvReply (IpcMessage::DOWNLOAD_FILES, 101, 20.0);
    ASSERT_TRUE ((bool)reply["ok"]) << reply["error"].toString();
    EXPECT_EQ (namesOf (reply["bodyKeys"]), juce::StringArray ({ "error" }));
    // While waiting for the reply the client lists the types it passed over, so progress among
    // them means that it was pushed before the reply.
    EXPECT_TRUE (reply["skipped"].getArray()->contains (IpcMessage::PROGRESS_UPDATE));
    EXPECT_EQ ((int)reply["skipped"][0], IpcMessage::PROGRESS_UPDATE);

    // The other plugin hears the same progress: first 0 with the cancel id and the item, at last -1.
    const auto first = client->recvType (IpcMessage::PROGRESS_UPDATE, 15.0, "b");
    ASSERT_TRUE ((bool)first["ok"]) << first["error"].toString();
    const auto body = first["message"]["body"];
    EXPECT_EQ (namesOf (first["bodyKeys"]), juce::StringArray ({ "fileId", "progress", "cancelId", "fileData" }));
    EXPECT_EQ ((double)body["progress"], 0.0);
    EXPECT_EQ (body["cancelId"].toString(), "dl-1");
    // The two files may start in either order, so the first message may be about either of them.
    EXPECT_TRUE (ids.contains ((juce::int64)body["fileId"]));

    // A progress below 0 marks the end. The loop then runs a little longer, so that the
    // connections can take their listeners off before these are counted.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return item->getProgress() < 0.0f; }, 15000));
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (item->m_listeners.size(), 0);
}

TEST_F (IpcServerTest, FavouritesDeletionsAndCancelsAreAnsweredWithoutBody)
{
    signIn();
    connect();
    const auto ids = knownCloudIds (1);
    ASSERT_EQ (ids.size(), 1);
    auto* item = MediaLibManager::getInstance()->m_filesById.get (ids[0], nullptr);
    // Remembered before the request, because the item may be a favourite or not in the demo data.
    const bool favourite = item->m_favourite;

    // The same item twice: no change in the end.
    const auto entry = object ({ { "id", ids[0] }, { "local", false } });
    // Two equal entries toggle the item there and back: a favourite turns off and on again and
    // ends as it began. The third entry names a sound source by its file and must not stop the
    // others.
    client->send (IpcMessage::TOGGLE_FILES_FAVORITE, 111, object ({ { "files", array ({ entry, entry, object ({ { "isSoundSource", true }, { "filename", "none.zbs" } }) }) } }));
    const auto toggled = client->recvReply (IpcMessage::TOGGLE_FILES_FAVORITE, 111, 15.0);
    ASSERT_TRUE ((bool)toggled["ok"]) << toggled["error"].toString();
    EXPECT_EQ (namesOf (toggled["keys"]), juce::StringArray ({ "type", "requestHash", "hash" }));
    EXPECT_EQ (item->m_favourite, favourite);

    // The id is not one the test took from the manager, yet the request is answered, so a plugin
    // does not wait for a deletion that has nothing to delete.
    client->send (IpcMessage::DELETE_FILES, 112, object ({ { "filesIds", array ({ (juce::int64)987654321 }) } }));
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::DELETE_FILES, 112, 15.0)["ok"]);

    // A cancel whose id was never registered gets its reply as well.
    client->send (IpcMessage::CANCEL_DOWNLOAD, 113, object ({ { "cancelId", "nothing-registered" } }));
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::CANCEL_DOWNLOAD, 113)["ok"]);
}

TEST_F (IpcServerTest, TheWindowAndTheUpdateCheckAreAskedOfTheApplicationWithoutReply)
{
    // Collects the argument of each call: false when only the window is asked for, true when the
    // update check is.
    juce::Array<bool> asked;
    server->setShowWindowAction ([&] (bool checkForUpdates) { asked.add (checkForUpdates); });
    signIn();
    connect();

    client->send (IpcMessage::SHOW_WINDOW, 121);
    client->send (IpcMessage::CHECK_FOR_UPDATES, 122);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return asked.size() == 2; }));
    EXPECT_EQ (asked, juce::Array<bool> ({ false, true }));
    // Both requests have been handled by now, so this silence shows that neither has a reply.
    EXPECT_EQ (client->collect (0.2)["messages"].size(), 0);
}

TEST_F (IpcServerTest, PushesOfTheLibraryReachEveryInitialisedConnection)
{
    signIn();
    connect ("a");
    connect ("b");

    // The manager passes a connectivity change on (offline: it starts no task of its own then), and tells of the
    // items whose favourite it stored (none).
    auto& manager = *MediaLibManager::getInstance();
    manager.onlineStateChanged (false);
    auto task = manager.modifyFavoriteAsync ({});
    ASSERT_NE (task, nullptr);
    // The task has to end first, since only then have the changed favourites been stored and told
    // to the connections.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return (bool)task->m_ended; }, 10000));

    for (const char* name : { "a", "b" })
    {
        // The two come from different threads, in either order.
        const auto files = client->recvType (IpcMessage::FILES_UPDATE, 10.0, name);
        ASSERT_TRUE ((bool)files["ok"]) << name << ": " << files["error"].toString();
        EXPECT_TRUE (files["text"].toString().contains ("\"files\": null")) << name;
        EXPECT_EQ ((juce::int64)files["message"]["requestHash"], 0);

        juce::var online;

        for (const auto& message : *files["passed"].getArray())
            if ((int)message["type"] == IpcMessage::ONLINE_STATUS)
                online = message;

        if (online.isVoid())
            online = client->recvType (IpcMessage::ONLINE_STATUS, 10.0, name)["message"];

        EXPECT_FALSE ((bool)online["body"]["isOnline"]) << name;
        // A missing "isOnline" would also convert to false, so its presence is checked separately.
        EXPECT_TRUE (online["body"].hasProperty ("isOnline")) << name;
    }
}

TEST_F (IpcServerTest, APackDownloadPushesThePacksProgressAndCanBeCancelled)
{
    signIn();
    connect();

    // Has the service make a pack with the given number of sounds, then registers a record with
    // the returned id, so that the requests can find the pack by its id.
    const auto makePack = [&] (int sounds, const juce::String& name)
    {
        const auto answer = service->send ("POST", "_test/library/pack", "{\"sounds\": " + juce::String (sounds) + "}");
        const int id = (int)VTJson::parse (answer.body)["pack"];
        auto pack = std::make_shared<VTSoundPack> (object ({ { "id", id }, { "type", "pack" }, { "name", name } }));
        SoundPacksManager::getInstance()->addPackById (pack);
        return pack;
    };

    auto pack = makePack (3, "Three");
    client->send (IpcMessage::DOWNLOAD_PACK, 131, object ({ { "packId", pack->id }, { "packType", 1 } }));
    const auto reply = client->recvReply (IpcMessage::DOWNLOAD_PACK, 131, 30.0);
    ASSERT_TRUE ((bool)reply["ok"]) << reply["error"].toString();
    EXPECT_EQ (reply["message"]["body"]["error"].toString(), "");

    // The pack's own pushes: its key and kind, and with the end its record.
    auto packPushes = reply["passed"].clone();
    // The last push of the pack may come after the reply, so the test listens a little longer and
    // searches both sets of messages.
    const auto later = client->collect (0.5);

    for (const auto& message : *later["messages"].getArray())
        packPushes.append (message["message"]);

    juce::var last;

    // The sounds of the pack push progress of the same type. Only messages with "packId" are about
    // the pack itself, and the last of them is kept.
    for (const auto& message : *packPushes.getArray())
        if ((int)message["type"] == IpcMessage::PROGRESS_UPDATE && message["body"].hasProperty ("packId"))
            last = message["body"];

    ASSERT_TRUE (last.isObject());
    EXPECT_EQ ((int)last["packId"], pack->id);
    EXPECT_EQ ((int)last["packType"], 1);
    // As with single files, a progress below 0 is the end, and this last message carries the
    // pack's record along.
    EXPECT_LT ((double)last["progress"], 0.0);
    EXPECT_EQ ((int)last["packData"]["id"], pack->id);
    EXPECT_EQ (pack->listeners.size(), 0);

    // A second pack, slowed down by the service, is cancelled; both requests are answered.
    auto slow = makePack (2, "Slow");
    // Holds back one request to any address for 3 s, which leaves time to cancel while the
    // download is pending.
    service->injectFault (vt::test::faultRule ("*", "delay_ms", 3000, 1));
    client->send (IpcMessage::DOWNLOAD_PACK, 132, object ({ { "packId", slow->id }, { "packType", 1 } }));
    // The download must be pending before the cancel is sent, or there would be nothing to abort.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return pendingReplies() == 1; }));
    client->send (IpcMessage::CANCEL_PACK_DOWNLOAD, 133, object ({ { "packId", slow->id }, { "packType", 1 } }));
    const auto cancelled = client->recvReply (IpcMessage::CANCEL_PACK_DOWNLOAD, 133, 10.0);
    ASSERT_TRUE ((bool)cancelled["ok"]) << cancelled["error"].toString();
    // The client hands each message out once. If the download's reply was passed over while
    // waiting for the cancel's, it is found in "passed", and waiting for it again would fail.
    bool downloadAnswered = false;

    // The aborted download's reply comes from a thread of its own, before or after the cancel's.
    for (const auto& message : *cancelled["passed"].getArray())
        downloadAnswered = downloadAnswered || ((int)message["type"] == IpcMessage::DOWNLOAD_PACK && (int)message["requestHash"] == 132);

    if (!downloadAnswered)
        downloadAnswered = (bool)client->recvReply (IpcMessage::DOWNLOAD_PACK, 132, 10.0)["ok"];

    EXPECT_TRUE (downloadAnswered);

    // Once the plugin has gone, neither the pack nor its items hear of it.
    client->close();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }));
    for (auto& downloaded : { pack, slow })
    {
        // Checked for the finished pack and for the cancelled one, since each ends on a different
        // path. The model's lock keeps its items in place during the walk.
        EXPECT_EQ (downloaded->listeners.size(), 0);
        auto model = downloaded->getModel();
        const juce::ScopedLock sl (model->getLock());

        for (auto* item : model->m_items)
            EXPECT_EQ (item->m_listeners.size(), 0);
    }

    // Without this the loop above could pass for the finished pack simply by having no items to
    // look at.
    EXPECT_GT (pack->getModel()->size(), 0);
}

TEST_F (IpcServerTest, APackDownloadThatReachesItsSoundsAfterThePluginLeftDoesNotListenForIt)
{
    signIn();
    connect();

    const auto answer = service->send ("POST", "_test/library/pack", "{\"sounds\": 2}");
    const int id = (int)VTJson::parse (answer.body)["pack"];
    auto pack = std::make_shared<VTSoundPack> (object ({ { "id", id }, { "type", "pack" }, { "name", "Late" } }));
    SoundPacksManager::getInstance()->addPackById (pack);

    // The listing is held back, so that the plugin has gone before the download reaches the pack's sounds.
    service->injectFault (vt::test::faultRule ("*", "delay_ms", 2000, 1));
    client->send (IpcMessage::DOWNLOAD_PACK, 141, object ({ { "packId", pack->id }, { "packType", 1 } }));
    // Progress is below 0 while nothing runs, so a value of 0 or more tells that the download has
    // begun and is now held at the delayed listing.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return pack->getProgress() >= 0.0f; }, 60000));
    client->close();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0; }, 60000));
    // The download runs to its end without the plugin. Only then have its sounds been reached and
    // could have been given a listener by mistake.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return pack->getProgress() < 0.0f; }, 120000));
    vt::test::runMessageLoopFor (50);

    auto model = pack->getModel();
    const juce::ScopedLock sl (model->getLock());
    // Proves that the download did get to the sounds, so the check of their listeners is not an
    // empty one.
    EXPECT_GT (model->m_items.size(), 0);

    for (auto* item : model->m_items)
        EXPECT_EQ (item->m_listeners.size(), 0);
}

TEST_F (IpcServerTest, APluginThatStopsReadingIsDisconnected)
{
    signIn();
    // The command is written out because connect() has no receive buffer argument. A buffer of
    // only 4096 bytes makes the server's sends block soon.
    ASSERT_TRUE ((bool)client->call (object ({ { "op", "connect" }, { "name", "a" }, { "receiveBuffer", 4096 } }))["ok"]);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 1; }));

    // Far more replies than the connection's buffers hold, and the plugin reads none of them: the server's
    // send gives up after its time limit and the connection goes.
    vt::test::CapturingLogger log;
    vt::test::ScopedLogLevel level (Error);
    // On a loaded machine the client takes long to make its frames and the server to take them in: the waits
    // last while either moves on.
    const auto moving = [&]
    {
        return juce::String (client->processorTicks()) + " " + juce::String ((juce::int64)server->getQueuedBytes()) + " "
            + juce::String (log.getRecords().size());
    };
    const auto sent = client->call (object ({ { "op", "send_repeated" }, { "type", IpcMessage::GET_STATE }, { "count", 20000 } }),
                                    moving, 30000);
    // Other errors are accepted: the server may close the connection while the client is still
    // sending. Only a client that gives no answer at all is a failure.
    EXPECT_NE (sent["error"].toString(), "no answer");
    // Nothing needs to move while the server's send waits for its time limit, so the allowed
    // standstill is that limit plus 20 s.
    EXPECT_TRUE (vt::test::runMessageLoopWhileProgressing ([&] { return server->getNumConnections() == 0; }, moving,
                                                           IpcCommon::SEND_TIMEOUT_MS + 20000));
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("the plugin has not read for"));
}

TEST_F (IpcServerTest, MutatedRequestsOfEveryTypeLeaveTheServerServing)
{
    // The flag is already set, so each pack list load ends at once and mutated requests cannot
    // pile up held tasks.
    auto packs = std::make_shared<FakePackOperations>();
    *packs->release = true;
    server->setPackOperations (packs);
    signIn();
    connect();

    // The seed is a fixed number in the test. The 1500 requests go out as one command with one
    // answer, so the limit is 120 s here in place of the usual 20 s.
    const auto fuzzed = client->call (object ({ { "op", "fuzz" }, { "seed", 7 }, { "count", 1500 } }), 120000);
    ASSERT_TRUE ((bool)fuzzed["ok"]) << fuzzed["error"].toString();
    // The count is still 1, so none of the mutated requests made the server drop the plugin, and
    // the request below shows that it still answers.
    EXPECT_EQ (server->getNumConnections(), 1);

    client->send (IpcMessage::GET_STATE, 5);
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::GET_STATE, 5)["ok"]);
}

TEST_F (IpcServerTest, PackRequestsGoThroughThePacksManager)
{
    signIn();
    connect();

    // No fake operations are set in this test, so the list comes from the real packs manager and
    // the service.
    client->send (IpcMessage::LOAD_PACKS, 141, object ({ { "filterModel", object ({ { "mediaType", (int)MediaType::Factory } }) } }));
    const auto list = client->recvReply (IpcMessage::LOAD_PACKS, 141, 15.0);
    ASSERT_TRUE ((bool)list["ok"]) << list["error"].toString();
    const auto model = list["message"]["body"]["model"];
    EXPECT_FALSE ((bool)model["isLoadingMediaItems"]);
    ASSERT_TRUE (model["packsList"].isArray());
    ASSERT_GT (model["packsList"].size(), 0);
    const auto first = model["packsList"][0];
    // The request names a pack by its number and kind. The kind is found by building a pack from
    // the listed record, so the test need not know how the record spells it.
    const auto body = object ({ { "packId", first["id"] }, { "packType", (int)VTSoundPack (first).type } });

    client->send (IpcMessage::LOAD_PACK, 142, body);
    const auto one = client->recvReply (IpcMessage::LOAD_PACK, 142, 15.0);
    ASSERT_TRUE ((bool)one["ok"]) << one["error"].toString();
    EXPECT_EQ ((int)one["message"]["body"]["pack"]["id"], (int)first["id"]);

    // The body is an object shared by reference, so a copy takes the extra property and the one
    // used above stays as it was sent.
    auto favourite = body.clone();
    favourite.getDynamicObject()->setProperty ("isFavorite", true);
    client->send (IpcMessage::SET_PACK_FAVORITE, 143, favourite);
    const auto stored = client->recvReply (IpcMessage::SET_PACK_FAVORITE, 143, 15.0);
    ASSERT_TRUE ((bool)stored["ok"]) << stored["error"].toString();
    EXPECT_EQ (namesOf (stored["keys"]), juce::StringArray ({ "type", "requestHash", "hash" }));
}

//==============================================================================
namespace
{
/** One frame of the request as the plugin writes it, in hexadecimal for the client's send_bytes. */
juce::String frameHex (int type, juce::int64 hash, const juce::var& body)
{
    // The layout is the magic number, the length and then the JSON text. The length counts the
    // bytes of the UTF-8 text, not its characters.
    auto* request = new juce::DynamicObject();
    request->setProperty ("type", type);
    request->setProperty ("hash", hash);
    request->setProperty ("body", body);
    const auto payload = juce::JSON::toString (juce::var (request), true).toStdString();

    juce::MemoryOutputStream frame;
    // writeInt puts the lowest byte first, so a length of 16 reads "10000000" in the hexadecimal
    // text.
    frame.writeInt ((int)IpcCommon::MAGIC);
    frame.writeInt ((int)payload.size());
    frame.write (payload.data(), payload.size());
    // A group size of 0 gives the digits without spaces between the bytes.
    return juce::String::toHexString (frame.getData(), (int)frame.getDataSize(), 0);
}

/** The threads of this process now. */
int threadCount()
{
    // On Linux this folder holds one directory for each thread of the process.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST_F (IpcServerTest, ALoadOfSoundsRunsOneAtATimePerConnectionAndTheLatestWins)
{
    signIn();
    connect();
    const auto filter = object ({ { "filterModel", object ({ { "mediaType", (int)MediaType::Factory }, { "page", 1 } }) } });
    constexpr int loads = 300;
    // The frames are joined and sent by one command, so the loads reach the server back to back
    // and each is likely to meet the one before it still running.
    juce::String flood;

    for (int i = 1; i <= loads; ++i)
        flood << frameHex (IpcMessage::LOAD_SOUNDS, i, filter);

    // The most threads the process has while the loads are handled.
    const int before = threadCount();
    std::atomic<bool> sampling { true };
    std::atomic<int> most { before };
    std::thread sampler (
        [&]
        {
            while (sampling)
            {
                // Only this thread writes the value, so reading it and storing the larger one
                // needs no further protection.
                most = juce::jmax (most.load(), threadCount());
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    client->sendBytes (flood);
    // The load with the highest number, 300, is the latest. It has to come back with a filled
    // list, whatever happened to those before it.
    const auto last = client->recvReply (IpcMessage::LOAD_SOUNDS, loads, 60.0);
    sampling = false;
    sampler.join();

    ASSERT_TRUE ((bool)last["ok"]) << last["error"].toString();
    EXPECT_GT (last["message"]["body"]["model"]["mediaList"].size(), 0);
    // A thread for each load would bring up to 300 more. The limit of 20 leaves room for the
    // sampler, the winner and a few loads that are giving way.
    EXPECT_LT (most.load() - before, 20);

    // Every load is answered once: the ones that gave way with what they had.
    std::set<juce::int64> answered;

    for (const auto& message : *last["passed"].getArray())
    {
        if ((int)message["type"] == IpcMessage::LOAD_SOUNDS)
        {
            // The insertion reports false for a hash that is already in the set, so a second
            // answer to the same load fails here.
            EXPECT_TRUE (answered.insert ((juce::int64)message["requestHash"]).second);
        }
    }

    // A load that gave way is answered from a thread of its own, so its answer may follow the winner's.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    while ((int)answered.size() < loads - 1 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto late = client->recvType (IpcMessage::LOAD_SOUNDS, 2.0);

        if (!(bool)late["ok"])
            continue;

        EXPECT_TRUE (answered.insert ((juce::int64)late["message"]["requestHash"]).second);
    }

    // All loads but the winner, whose reply was taken above: 300 - 1 = 299 different hashes.
    EXPECT_EQ ((int)answered.size(), loads - 1);

    // Ended loads are not kept until sign-out.
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            // Becomes true only if no connection holds a load any more, so an ended load has to be
            // let go without waiting for another request.
            bool idle = true;
            server->forEachConnection ([&] (IpcServer& c) { idle = idle && !c.hasSoundLoad(); });
            return idle;
        }));
    // One more load after the rush shows that the connection still accepts them.
    client->send (IpcMessage::LOAD_SOUNDS, loads + 1, filter);
    ASSERT_TRUE ((bool)client->recvReply (IpcMessage::LOAD_SOUNDS, loads + 1, 20.0)["ok"]);
    auto& manager = *MediaLibManager::getInstance();
    const juce::ScopedLock sl (manager.m_runningTasks.getLock());
    // About 300 loads have been started by now, so a list of fewer than 10 shows that ended tasks
    // are removed from it.
    EXPECT_LT (manager.m_runningTasks.size(), 10);
}

TEST_F (IpcServerTest, RequestsWaitingForSignInAreCappedInBytesAndHandledOffTheMessageThread)
{
    auto packs = std::make_shared<FakePackOperations>();
    *packs->release = true;
    server->setPackOperations (packs);

    // A request padded to about a mebibyte.
    const auto pad = juce::String::repeatedString ("x", 1024 * 1024 - 64);
    const auto padded = [&pad] (juce::int64 hash)
    {
        return "{\"type\": " + juce::String (IpcMessage::GET_STATE) + ", \"hash\": " + juce::String (hash)
            + ", \"body\": {\"pad\": \"" + pad + "\"}}";
    };

    // One connection: up to its own limit, then closed.
    connect ("a");
    // The number of such payloads that one connection may queue. That many are accepted, and the
    // next one passes the limit and closes the connection.
    const int fits = (int)(IpcCommon::MAX_QUEUED_BYTES / (1024 * 1024));

    for (int i = 0; i < fits; ++i)
        client->sendPayload (padded (i + 1), "a");

    EXPECT_FALSE (client->closedByServer (0.3, "a"));
    client->sendPayload (padded (99), "a");
    EXPECT_TRUE (client->closedByServer (5.0, "a"));
    client->close ("a");
    // The queued bytes must be back at 0 as well, since the next part adds up the queues of all
    // connections and has to start from nothing.
    ASSERT_TRUE (
        vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0 && server->getQueuedBytes() == 0; }));

    // All connections together: each below its own limit, the one that passes the common limit is closed.
    const int perConnection = fits - 1;
    // The division rounds down, so this many connections fit under the common limit. The loop
    // makes one more, whose index is this number, and that one has to be closed.
    const int fitting = (int)(IpcCommon::MAX_ALL_QUEUED_BYTES / ((size_t)perConnection * 1024 * 1024));
    juce::StringArray names;

    for (int c = 0; c <= fitting; ++c)
    {
        const auto name = "c" + juce::String (c);
        names.add (name);
        ASSERT_TRUE ((bool)client->connect (name)["ok"]);

        for (int i = 0; i < perConnection; ++i)
            client->sendPayload (padded (i + 1), name);
    }

    EXPECT_TRUE (client->closedByServer (5.0, names[fitting]));
    // The connections that were there first keep their queues; only the one that goes beyond the
    // common limit pays for it.
    EXPECT_FALSE (client->closedByServer (0.2, names[0]));
    EXPECT_LE (server->getQueuedBytes(), IpcCommon::MAX_ALL_QUEUED_BYTES);

    for (const auto& name : names)
        client->close (name);

    // As above, the queues must be empty and the connections gone before a new one is made.
    ASSERT_TRUE (
        vt::test::runMessageLoopUntil ([&] { return server->getNumConnections() == 0 && server->getQueuedBytes() == 0; }));

    // What waited is read on the connection's own thread once signed in, not on the message thread.
    connect ("b");
    // Sent before the sign-in, so the request is parsed and handled only when signIn() lets the
    // queue go.
    client->send (IpcMessage::LOAD_PACKS, 5, {}, "b");
    signIn();
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::LOAD_PACKS, 5, 10.0, "b")["ok"]);
    // The fake counts the thread of each call: one load, made elsewhere than on the message
    // thread.
    EXPECT_EQ (packs->onMessageThread.load(), 0);
    EXPECT_EQ (packs->offMessageThread.load(), 1);
}

TEST_F (IpcServerTest, ConnectionsThatStaySilentOrStopHalfWayThroughAFrameAreClosed)
{
    // Set before the first connection, and short, so that the test need not wait for the usual
    // limit.
    server->setSilenceLimit (1000);
    signIn();

    // This connection completes a request first, which is what sets it apart from the two that
    // follow.
    ASSERT_TRUE ((bool)client->connect ("talker")["ok"]);
    client->send (IpcMessage::GET_STATE, 1, {}, "talker");
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::GET_STATE, 1, 10.0, "talker")["ok"]);

    ASSERT_TRUE ((bool)client->connect ("quiet")["ok"]);
    ASSERT_TRUE ((bool)client->connect ("half")["ok"]);
    // A header announcing 16 bytes, and 4 of them.
    client->sendBytes ("adff0000100000007b7d7b7d", "half");

    // One never sends anything, the other starts a frame and stops. Both have to be closed after
    // about a second, well within the 5 s.
    EXPECT_TRUE (client->closedByServer (5.0, "quiet"));
    EXPECT_TRUE (client->closedByServer (5.0, "half"));

    // A plugin that has spoken may then wait as long as it likes.
    EXPECT_FALSE (client->closedByServer (1.5, "talker"));
    client->send (IpcMessage::GET_STATE, 2, {}, "talker");
    EXPECT_TRUE ((bool)client->recvReply (IpcMessage::GET_STATE, 2, 10.0, "talker")["ok"]);
}

TEST_F (IpcServerTest, ALoopbackAddressWrittenWithLeadingZerosIsListenedOnInItsPlainForm)
{
    // The server started by SetUp is moved to this address and a new port, so the client must be
    // replaced by one that knows the new port.
    ASSERT_TRUE (server->beginWaitingForSocket (0, "127.000.000.001"));
    client = std::make_unique<IpcClientProcess> (server->getBoundPort());
    // The client connects as usual, so the address with its zeros was taken as a loopback address
    // and the server is reached there.
    connect();
    EXPECT_EQ (server->getNumConnections(), 1);
}
