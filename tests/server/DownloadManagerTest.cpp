// The download engine against the service emulator: parallel transfers, queue order, the thread's life,
// cancellation, abort, destruction, injected faults and the safe-URL rule.
#include "server/DownloadManager.h"

#include "GeneratedContent.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <VTVersion.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using vt::test::DevService;
using vt::test::generatedContent;
using vt::test::waitUntil;

namespace
{
constexpr int kiB = 1024;

// JUCE knows the current thread only if it was started through juce::Thread. On the test's main
// thread or a std::thread the pointer is null and the name comes back empty.
juce::String currentThreadName()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr ? thread->getThreadName() : juce::String();
}

/** Threads of this process whose system name is `name` (the engine's thread names itself). */
int countThreadsNamed (const juce::String& name)
{
    // Linux keeps one directory per thread under /proc/self/task, and its "comm" file holds the
    // name followed by a newline, hence the trim. The kernel cuts such names to 15 characters;
    // "DownloadManager" has exactly 15, so it still matches whole, while a longer name never
    // would.
    int count = 0;

    // A thread may end between being listed and being read. Its "comm" then loads as an empty
    // string and is simply not counted.
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;

    return count;
}

// Polls for up to 5 s, because the thread ends only some time after the last finishCallback. The
// count covers the whole process, so a second engine still running in the same test would also
// keep this from becoming true.
bool engineThreadGone()
{
    return waitUntil ([] { return countThreadsNamed ("DownloadManager") == 0; }, 5000);
}

/** What the tasks of one test share: start order and how many run at once. */
struct Batch
{
    // Guards startOrder only; the counters below are atomic and are changed without it.
    std::mutex lock;
    std::vector<int> startOrder;
    // Tasks between their startCallback and their finishCallback, so it equals the number of
    // occupied transfer slots.
    std::atomic<int> running { 0 };
    std::atomic<int> peak { 0 };
    std::atomic<int> finished { 0 };
};

// A task that keeps what the engine hands it in memory and counts its callbacks. Tests set the two
// flags before queuing it, wait for `finishes` to move, and only then read the plain fields.
class RecordingTask : public DownloadFileTask
{
public:
    // The batch is optional and not owned; it has to outlive the task's last callback. The index
    // is what lands in the batch's startOrder.
    explicit RecordingTask (const juce::String& url, Batch* batch = nullptr, int index = 0) : m_batch (batch), m_index (index)
    {
        m_url = url;
    }

    bool writeCallback (void* data, size_t size) override
    {
        // The check comes before the append, so a refusing task keeps an empty body. Returning
        // false makes the engine fail the transfer.
        if (refuseWrites)
            return false;

        body.append (static_cast<const char*> (data), size);
        return true;
    }

    // Waits for the first bytes, so the cancellation hits a transfer that is already delivering
    // and not one still connecting.
    bool cancelCallback() override { return cancelAfterFirstBytes && !body.empty(); }

    void progressCallback (double total, double now) override
    {
        lastTotal = total;
        lastNow = now;
    }

    void startCallback() override
    {
        startThread = currentThreadName();
        startThreadId = juce::Thread::getCurrentThreadId();

        if (m_batch != nullptr)
        {
            {
                // The inner block releases the lock before the counters are touched.
                const std::lock_guard<std::mutex> sl (m_batch->lock);
                m_batch->startOrder.push_back (m_index);
            }

            const int now = ++m_batch->running;
            // Raises the peak to `now` unless it is already as high. A failed exchange reloads
            // `peak`: with now = 5 and a peak read as 3 that has meanwhile become 4, the exchange
            // fails, peak becomes 4, and the loop tries again because 5 > 4.
            for (int peak = m_batch->peak; now > peak && !m_batch->peak.compare_exchange_weak (peak, now);)
            {
            }
        }

        ++starts;
    }

    void finishCallback() override
    {
        finishThread = currentThreadName();
        // Copies the base class's result into a public field before any counter moves, so a test
        // that waits on the batch's `finished` may read it just as well as one that waits on
        // `finishes`.
        failed = m_failed;

        if (m_batch != nullptr)
        {
            // Running goes down before finished goes up, so a task is never counted in both at
            // once.
            --m_batch->running;
            ++m_batch->finished;
        }

        // Has to stay last: tests poll this atomic from another thread, and its increment is what
        // makes the plain fields written before it visible to them.
        ++finishes;
    }

    // libcurl passes one header line per call, line ending included and without a terminating
    // zero, so the length must be given. The first entry is the status line.
    void headerCallback (char* data, size_t size) override { headers.add (juce::String (data, size)); }

    // For tasks that were still queued at an abort or a destruction: they must have seen neither a
    // start nor a finish, not even a failed one.
    bool callbacksSeen() const { return starts > 0 || finishes > 0 || !body.empty() || !headers.isEmpty(); }

    // Written on the engine's thread; read by the test once `finishes` has moved.
    std::string body;
    juce::StringArray headers;
    double lastTotal = 0, lastNow = 0;
    juce::String startThread, finishThread;
    juce::Thread::ThreadID startThreadId = nullptr;
    bool failed = false;

    std::atomic<int> starts { 0 };
    std::atomic<int> finishes { 0 };
    std::atomic<bool> refuseWrites { false };
    std::atomic<bool> cancelAfterFirstBytes { false };

private:
    Batch* m_batch;
    int m_index;
};

/** How many "finishTask" error records name the code. */
int countFinishCode (const vt::test::CapturingLogger& logger, int code)
{
    // The newlines on both sides make the match exact: looking for code 2 does not find a record
    // of code 22.
    return logger.recordsContaining ("\nfinishTask, code " + juce::String (code) + "\n").size();
}

// Gives each test its own service, log capture and abort flag. Engines are locals of the tests, so
// they are destroyed before abortAll, which the function given to them by makeEngine reads.
struct DownloadManagerTest : ::testing::Test
{
    /** The signed address of a generated file, throttled to `rate` bytes per second when above 0. */
    juce::String fileUrl (int size, const juce::String& name, int rate = 0) const
    {
        // The signed address already carries a query, so the rate is joined with "&". It may
        // follow the signature because that covers the path only.
        return service.signedUrl ("files/gen/" + juce::String (size) + "/" + name)
            + (rate > 0 ? "&rate=" + juce::String (rate) : juce::String());
    }

    std::unique_ptr<DownloadManager> makeEngine()
    {
        // The engine asks abortAll through this function, so setting the flag ends its running
        // transfers. 16 is the most it may run at once.
        return std::make_unique<DownloadManager> ([this] { return abortAll.load(); }, 16);
    }

    /** runAndWait on a thread of its own, bounded: past the deadline the abort function ends the run. */
    bool runAndWaitBounded (DownloadManager& engine, int timeoutMs = 30000)
    {
        // runAndWait blocks its caller, so it gets a thread of its own while the test's thread
        // keeps the time.
        std::atomic<bool> done { false };
        std::thread runner (
            [&]
            {
                engine.runAndWait();
                done = true;
            });

        const bool inTime = waitUntil ([&] { return done.load(); }, timeoutMs);

        // Without this the join below could block for ever on a hung engine. The flag stays set
        // afterwards, so a timed-out engine starts nothing more in this test.
        if (!inTime)
            abortAll = true;

        // The join is needed on both paths: the lambda refers to locals of this function, and
        // destroying a std::thread that is still joinable terminates the process.
        runner.join();
        return inTime;
    }

    static void injectFault (const DevService& service, const juce::String& path, const juce::String& kind,
                             const juce::var& value)
    {
        // The rule is an object with two properties, for example path "/files/gen/1000/moved301"
        // and status 301. The juce::var made from the pointer holds a counted reference, so the
        // object is not leaked.
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        rule->setProperty (juce::Identifier (kind), value);
        service.injectFault (juce::var (rule));
    }

    DevService service;
    vt::test::CapturingLogger logger;
    std::atomic<bool> abortAll { false };
};

// Call it only after the task has finished. The size is compared first for a readable failure, and
// the bytes through a plain ==, so that a mismatch does not print whole files.
void expectContent (const RecordingTask& task, const juce::String& name, size_t size)
{
    EXPECT_FALSE (task.failed) << task.m_url;
    EXPECT_EQ (task.body.size(), size) << task.m_url;
    EXPECT_TRUE (task.body == generatedContent (name, size)) << task.m_url;
}
} // namespace

TEST_F (DownloadManagerTest, FetchesOnItsOwnThreadWithTheOriginHeaderAndNoUserAgent)
{
    auto engine = makeEngine();
    RecordingTask task (fileUrl (100000, "single"));
    engine->addToQueue (&task, true);

    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }));
    expectContent (task, "single", 100000);
    EXPECT_EQ (task.starts, 1);
    EXPECT_EQ (task.startThread, "DownloadManager");
    EXPECT_EQ (task.finishThread, "DownloadManager");
    // The first header line must be the final answer's status line, with its line ending still
    // attached.
    EXPECT_TRUE (task.headers[0].startsWith ("HTTP/1.1 200")) << task.headers[0];
    EXPECT_TRUE (task.headers[0].endsWith ("\r\n"));
    EXPECT_EQ (task.lastTotal, 100000.0);
    EXPECT_EQ (task.lastNow, 100000.0);

    // The query with the signature is not part of the recorded path. If no request matches, the
    // var stays void and the isObject check stops the test before the headers are looked up; if
    // several match, the last one in the list is used.
    juce::var request;
    for (const auto& r : service.recentRequests())
        if (r["path"] == "/files/gen/100000/single")
            request = r;

    ASSERT_TRUE (request.isObject());
    EXPECT_EQ (request["headers"]["Origin"].toString(), juce::String ("Velkora Harbex/") + VT_APP_VERSION);
    // Asks for the property itself, because reading a missing header as a string would look the
    // same as an empty one.
    EXPECT_FALSE (request["headers"].hasProperty ("User-Agent")) << juce::JSON::toString (request);

    // With nothing queued and nothing running the thread is gone.
    EXPECT_TRUE (engineThreadGone());
}

TEST_F (DownloadManagerTest, RunsSixteenAtOnceAndStartsTheRestInQueueOrder)
{
    auto engine = makeEngine();
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    // Three 64 KiB pieces at 128 KiB/s: each transfer takes about a second.
    for (int i = 0; i < 40; ++i)
    {
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (192 * kiB, "par" + juce::String (i), 128 * kiB), &batch, i));
        // Queued without starting the thread, so the 40 tasks are waiting in a known order before
        // the first transfer begins.
        engine->addToQueue (tasks.back().get(), false);
    }

    ASSERT_TRUE (runAndWaitBounded (*engine));

    // Checks two things: the limit holds, and it is reached. With 40 tasks of about a second each
    // there are always enough waiting to fill 16 slots early in the run.
    EXPECT_EQ (batch.peak, 16);
    EXPECT_EQ (batch.finished, 40);

    std::vector<int> expectedOrder (40);
    for (int i = 0; i < 40; ++i)
        expectedOrder[(size_t)i] = i;

    EXPECT_EQ (batch.startOrder, expectedOrder);

    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (tasks[(size_t)i]->starts, 1);
        EXPECT_EQ (tasks[(size_t)i]->finishes, 1);
        expectContent (*tasks[(size_t)i], "par" + juce::String (i), 192 * kiB);
    }
}

TEST_F (DownloadManagerTest, HoldsATaskOnceAndTakesItAgainAfterItsFinish)
{
    auto engine = makeEngine();
    RecordingTask task (fileUrl (192 * kiB, "again", 256 * kiB));

    engine->addToQueue (&task, true);
    // Comes while the engine still holds the task: 192 KiB at 256 KiB/s takes a good part of a
    // second. The second call must be ignored rather than queue the task twice.
    engine->addToQueue (&task, true);
    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }));
    // The thread must be gone before the starts are counted; a wrongly queued duplicate would run
    // before the thread ends and would otherwise be missed.
    EXPECT_TRUE (engineThreadGone());
    EXPECT_EQ (task.starts, 1);

    // Finished, the task may be queued again; the ended thread starts anew for it.
    task.body.clear();
    // The body had to be emptied first because writeCallback appends. The counters are not reset,
    // so the second run is awaited as finishes == 2.
    engine->addToQueue (&task, true);
    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 2; }));
    EXPECT_EQ (task.starts, 2);
    expectContent (task, "again", 192 * kiB);
}

TEST_F (DownloadManagerTest, TasksQueuedWithoutStartWaitForRunAndWait)
{
    auto engine = makeEngine();
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    for (int i = 0; i < 3; ++i)
    {
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (1000, "later" + juce::String (i)), &batch, i));
        engine->addToQueue (tasks.back().get(), false);
    }

    // This wait is meant to time out: for the full 300 ms no task may start.
    EXPECT_FALSE (waitUntil ([&] { return batch.startOrder.size() > 0; }, 300));
    EXPECT_TRUE (engineThreadGone());

    ASSERT_TRUE (runAndWaitBounded (*engine));
    EXPECT_EQ (batch.finished, 3);
    EXPECT_EQ (batch.startOrder, (std::vector<int> { 0, 1, 2 }));
}

TEST_F (DownloadManagerTest, CancelEndsTheTransferAsFailedWithCode42)
{
    auto engine = makeEngine();
    // 1 MiB at 64 KiB/s would take about 16 s, so a cancellation after the first bytes ends it
    // long before its natural end.
    RecordingTask task (fileUrl (1024 * kiB, "cancelled", 64 * kiB));
    task.cancelAfterFirstBytes = true;
    engine->addToQueue (&task, true);

    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }));
    EXPECT_TRUE (task.failed);
    EXPECT_LT (task.body.size(), (size_t)1024 * kiB);
    // 42 is libcurl's "aborted by callback".
    EXPECT_EQ (countFinishCode (logger, 42), 1);
    EXPECT_TRUE (engineThreadGone());
    // Looked at again once the thread is gone: nothing may have called finishCallback a second
    // time on the way out.
    EXPECT_EQ (task.finishes, 1);
}

TEST_F (DownloadManagerTest, AbortStopsRunningTransfersAndLeavesTheQueue)
{
    auto engine = makeEngine();
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    // Sixteen transfers that would take a long time, then four quick ones that wait in the queue.
    for (int i = 0; i < 20; ++i)
    {
        // 1 MiB at 32 KiB/s takes about 32 s, well past the deadlines below, so the slow transfers
        // can end in time only through the abort.
        const auto url
            = i < 16 ? fileUrl (1024 * kiB, "slow" + juce::String (i), 32 * kiB) : fileUrl (1000, "quick" + juce::String (i));
        tasks.push_back (std::make_unique<RecordingTask> (url, &batch, i));
        engine->addToQueue (tasks.back().get(), false);
    }

    std::atomic<bool> returned { false };
    std::thread runner (
        [&]
        {
            engine->runAndWait();
            returned = true;
        });

    // The result is kept and asserted only after the join, since leaving the test with the runner
    // still joinable would terminate the process.
    const bool allStarted = waitUntil ([&] { return batch.running == 16; }, 10000);
    abortAll = true;
    const bool returnedInTime = waitUntil ([&] { return returned.load(); }, 10000);
    runner.join();

    ASSERT_TRUE (allStarted);
    EXPECT_TRUE (returnedInTime);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (tasks[(size_t)i]->finishes, 1);
        EXPECT_TRUE (tasks[(size_t)i]->failed);
    }

    // An abort through the engine's function ends a transfer with the same code as a task's own
    // cancelCallback.
    EXPECT_EQ (countFinishCode (logger, 42), 16);

    // Tasks the abort found in the queue stay there untouched: no start, no finish and no failure
    // reported.
    for (int i = 16; i < 20; ++i)
        EXPECT_FALSE (tasks[(size_t)i]->callbacksSeen());

    // Once the abort is lifted the queued tasks run.
    abortAll = false;
    // The same engine runs again. Only the four quick tasks are left, as the sixteen aborted ones
    // have already had their finish.
    ASSERT_TRUE (runAndWaitBounded (*engine));

    for (int i = 16; i < 20; ++i)
        expectContent (*tasks[(size_t)i], "quick" + juce::String (i), 1000);
}

TEST_F (DownloadManagerTest, DestructionEndsRunningTransfersAndDropsQueuedOnes)
{
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;
    // Declared after the tasks and the batch, so that on any way out of the test the engine goes
    // first and cannot call into destroyed tasks. It takes no abort function here, and with a
    // limit of 2 tasks 0 and 1 run while 2 to 4 wait.
    auto engine = std::make_unique<DownloadManager> (nullptr, 2);

    for (int i = 0; i < 5; ++i)
    {
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (1024 * kiB, "gone" + juce::String (i), 32 * kiB), &batch, i));
        engine->addToQueue (tasks.back().get(), true);
    }

    ASSERT_TRUE (waitUntil ([&] { return batch.running == 2; }));
    // The destructor must itself end the two running transfers, which would otherwise go on for
    // about half a minute, and give each its finishCallback.
    engine.reset();

    EXPECT_TRUE (engineThreadGone());

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (tasks[(size_t)i]->finishes, 1);
        EXPECT_TRUE (tasks[(size_t)i]->failed);
    }

    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE (tasks[(size_t)i]->callbacksSeen());

    // A dropped task is free again: another engine takes it.
    DownloadManager other (nullptr, 16);
    // The task had no callbacks, so its body is still empty and can be checked against the new,
    // quick address.
    tasks[2]->m_url = fileUrl (1000, "quick");
    other.addToQueue (tasks[2].get(), true);
    ASSERT_TRUE (waitUntil ([&] { return tasks[2]->finishes == 1; }));
    expectContent (*tasks[2], "quick", 1000);
}

TEST_F (DownloadManagerTest, EachInjectedFaultFailsItsTransferWhileTheOthersGoOn)
{
    struct Case
    {
        const char* name;
        const char* kind;
        int value;
    };

    // The order matters: the checks after the loop take entries 2 and 3 as the two error statuses.
    const Case cases[] = {
        { "reset", "reset", 1 },     { "truncated", "truncate", 1 },   { "missing", "status", 404 },
        { "broken", "status", 500 }, { "stalled", "stall_ms", 20000 }, { "silent", "delay_ms", 20000 },
    };

    auto engine = makeEngine();
    // Ends the stalled and the silent transfer as timeouts; the healthy ones are paced so that
    // they do not fall under this limit.
    engine->setLowSpeedLimit (1, 2);

    std::vector<std::unique_ptr<RecordingTask>> faulty;
    std::vector<std::unique_ptr<RecordingTask>> healthy;

    for (const auto& c : cases)
    {
        injectFault (service, "/files/gen/200000/" + juce::String (c.name), c.kind, c.value);
        faulty.push_back (std::make_unique<RecordingTask> (fileUrl (200000, c.name)));
        engine->addToQueue (faulty.back().get(), true);
    }

    for (int i = 0; i < 6; ++i)
    {
        // Sixteen pieces an eighth of a second apart: busy for about two seconds, never slow.
        healthy.push_back (std::make_unique<RecordingTask> (fileUrl (1024 * kiB, "healthy" + juce::String (i), 512 * kiB)));
        engine->addToQueue (healthy.back().get(), true);
    }

    // Only reads the atomic `finishes` counters, so it may be polled while the engine is still
    // writing the tasks' other fields.
    const auto allFinished = [&]
    {
        for (const auto* list : { &faulty, &healthy })
            for (const auto& task : *list)
                if (task->finishes == 0)
                    return false;
        return true;
    };

    // Takes a few seconds; the deadline only guards against a hang, with room for a loaded machine.
    ASSERT_TRUE (waitUntil (allFinished, 60000));

    for (size_t i = 0; i < faulty.size(); ++i)
    {
        const auto& task = *faulty[i];
        EXPECT_EQ (task.finishes, 1) << cases[i].name;
        EXPECT_TRUE (task.failed) << cases[i].name;
        EXPECT_LT (task.body.size(), (size_t)200000) << cases[i].name;
        // Whatever did arrive must be a true beginning of the file: the first body.size() bytes of
        // the expected content are compared with the body. An empty body passes.
        EXPECT_TRUE (generatedContent (cases[i].name, 200000).compare (0, task.body.size(), task.body) == 0)
            << cases[i].name << ": not the file's bytes";
    }

    // An error status hands nothing on: no error page as content.
    EXPECT_TRUE (faulty[2]->body.empty());
    EXPECT_TRUE (faulty[3]->body.empty());
    // libcurl's codes: 22 for an HTTP error status (404 and 500), 28 for a timeout (stalled and
    // silent), 18 for a body shorter than announced (truncated). The code of the reset connection
    // is not pinned down.
    EXPECT_EQ (countFinishCode (logger, 22), 2);
    EXPECT_EQ (countFinishCode (logger, 28), 2);
    EXPECT_EQ (countFinishCode (logger, 18), 1);

    for (size_t i = 0; i < healthy.size(); ++i)
        expectContent (*healthy[i], "healthy" + juce::String ((int)i), 1024 * kiB);

    RecordingTask after (fileUrl (5000, "after"));
    engine->addToQueue (&after, true);
    ASSERT_TRUE (waitUntil ([&] { return after.finishes == 1; }));
    expectContent (after, "after", 5000);
}

TEST_F (DownloadManagerTest, RefusedWriteFailsTheTransfer)
{
    auto engine = makeEngine();
    RecordingTask task (fileUrl (512 * kiB, "refused", 256 * kiB));
    task.refuseWrites = true;
    engine->addToQueue (&task, true);

    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }));
    EXPECT_TRUE (task.failed);
    EXPECT_TRUE (task.body.empty());
    // 23 is libcurl's write error, the result of writeCallback returning false.
    EXPECT_EQ (countFinishCode (logger, 23), 1);
}

TEST_F (DownloadManagerTest, OnlyTwoHundredsCompleteADownload)
{
    // A redirect is not followed, and neither its page nor an empty answer is ever taken for the file.
    const int statuses[] { 301, 302, 303, 304, 307, 308 };
    auto engine = makeEngine();
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    for (const auto status : statuses)
    {
        const auto name = "moved" + juce::String (status);
        injectFault (service, "/files/gen/1000/" + name, "status", status);
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (1000, name)));
        engine->addToQueue (tasks.back().get(), true);
    }

    // The plain address without a signature, which the service must refuse. The trailing
    // underscore is there because "unsigned" is a keyword.
    RecordingTask unsigned_ (service.baseUrl() + "files/gen/1000/unsigned");
    engine->addToQueue (&unsigned_, true);

    for (size_t i = 0; i < tasks.size(); ++i)
    {
        ASSERT_TRUE (waitUntil ([&] { return tasks[i]->finishes == 1; })) << statuses[i];
        EXPECT_TRUE (tasks[i]->failed) << statuses[i];
        EXPECT_TRUE (tasks[i]->body.empty()) << statuses[i];
    }

    ASSERT_TRUE (waitUntil ([&] { return unsigned_.finishes == 1; }));
    EXPECT_TRUE (unsigned_.failed);
    // Six redirects and the unsigned request make seven. libcurl's own fail-on-error option covers
    // statuses from 400 up, so for the 3xx answers the engine has to arrive at the same code
    // itself.
    EXPECT_EQ (countFinishCode (logger, 22), (int)tasks.size() + 1)
        << logger.recordsContaining ("finishTask").joinIntoString ("");
}

TEST_F (DownloadManagerTest, ExceptionsOfTasksFailTheirTransferOnly)
{
    // Throws from one callback chosen by `where`: 0 write, 1 cancel, 2 header. These are called
    // from inside libcurl, which is C code, so the engine has to catch the exception before it
    // leaves the callback.
    struct ThrowingTask : RecordingTask
    {
        ThrowingTask (const juce::String& url, int whereToThrow) : RecordingTask (url), where (whereToThrow) { }

        bool writeCallback (void* data, size_t size) override
        {
            if (where == 0)
                throw std::runtime_error ("write");
            return RecordingTask::writeCallback (data, size);
        }
        bool cancelCallback() override
        {
            if (where == 1)
                throw std::bad_alloc();
            return false;
        }
        void headerCallback (char* data, size_t size) override
        {
            // An int is not a std::exception, so only a catch-all handler stops it.
            if (where == 2)
                throw 42;
            RecordingTask::headerCallback (data, size);
        }

        int where;
    };

    auto engine = makeEngine();
    std::vector<std::unique_ptr<ThrowingTask>> tasks;

    for (int where = 0; where < 3; ++where)
    {
        tasks.push_back (std::make_unique<ThrowingTask> (fileUrl (100000, "throwing" + juce::String (where)), where));
        engine->addToQueue (tasks.back().get(), true);
    }

    for (const auto& task : tasks)
    {
        ASSERT_TRUE (waitUntil ([&] { return task->finishes == 1; })) << task->where;
        EXPECT_TRUE (task->failed) << task->where;
    }

    // The engine goes on.
    RecordingTask after (fileUrl (5000, "afterThrowing"));
    engine->addToQueue (&after, true);
    ASSERT_TRUE (waitUntil ([&] { return after.finishes == 1; }));
    expectContent (after, "afterThrowing", 5000);
}

TEST_F (DownloadManagerTest, FetchesPlainHttpOnlyFromTheLocalMachine)
{
    struct Case
    {
        juce::String url;
        bool succeeds;
    };

    // The signature covers the path only: the same address is valid on every host name.
    const auto port = juce::String (service.port());
    // Takes what follows ":<port>", from "/files/gen/100/loop" on with the signature's query, so
    // that it can be put behind other hosts and schemes.
    const auto path = fileUrl (100, "loop").fromFirstOccurrenceOf (":" + port, false, false);
    // The fourth address has no scheme. It must be refused like the others rather than completed
    // to http by a guess.
    const Case cases[] = {
        { "http://127.0.0.1:" + port + path, true },        { "http://localhost:" + port + path, true },
        { "http://velkora.example:" + port + path, false }, { "velkora.example:" + port + path, false },
        { "ftp://127.0.0.1:" + port + path, false },        { "file:///etc/hostname", false },
    };

    auto engine = makeEngine();
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    for (const auto& c : cases)
    {
        tasks.push_back (std::make_unique<RecordingTask> (c.url));
        engine->addToQueue (tasks.back().get(), true);
    }

    for (size_t i = 0; i < tasks.size(); ++i)
    {
        ASSERT_TRUE (waitUntil ([&] { return tasks[i]->finishes == 1; }, 5000)) << cases[i].url;
        EXPECT_EQ (tasks[i]->failed, !cases[i].succeeds) << cases[i].url;

        if (cases[i].succeeds)
            expectContent (*tasks[i], "loop", 100);
        else
            EXPECT_TRUE (tasks[i]->body.empty()) << cases[i].url;
    }

    // Refused before any connection: libcurl's "unsupported protocol".
    EXPECT_EQ (countFinishCode (logger, 1), 4);
}

TEST_F (DownloadManagerTest, AnIdleThreadWaitsForTheNextTaskUntilItsLingerHasPassed)
{
    auto engine = makeEngine();
    // Far longer than the first two transfers take, so the thread is still idling when the second
    // task arrives.
    engine->setIdleLinger (5000);

    RecordingTask first (fileUrl (1000, "linger1"));
    engine->addToQueue (&first, true);
    ASSERT_TRUE (waitUntil ([&] { return first.finishes == 1; }));

    // Idle, the thread stays and takes the next task itself.
    EXPECT_EQ (countThreadsNamed ("DownloadManager"), 1);
    RecordingTask second (fileUrl (1000, "linger2"));
    engine->addToQueue (&second, true);
    ASSERT_TRUE (waitUntil ([&] { return second.finishes == 1; }));
    expectContent (second, "linger2", 1000);
    // The same thread id, together with the single thread counted above, shows that the thread was
    // kept and not ended and started anew.
    EXPECT_EQ (second.startThreadId, first.startThreadId);

    // runAndWait ends as soon as nothing is left, not when the linger has passed, and the thread with it.
    RecordingTask third (fileUrl (1000, "linger3"));
    engine->addToQueue (&third, false);
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runAndWaitBounded (*engine));
    // Below the linger of 5000 ms, so a runAndWait that sat the linger out would fail here. The
    // unsigned difference stays right even if the millisecond counter wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    EXPECT_EQ (third.finishes, 1);
    EXPECT_TRUE (engineThreadGone());

    // A short linger: the thread is there after the task and gone once the linger has passed.
    engine->setIdleLinger (300);
    RecordingTask fourth (fileUrl (1000, "linger4"));
    engine->addToQueue (&fourth, true);
    ASSERT_TRUE (waitUntil ([&] { return fourth.finishes == 1; }));
    expectContent (fourth, "linger4", 1000);
    // May poll for up to 5 s, which leaves ample room for the 300 ms linger.
    EXPECT_TRUE (engineThreadGone());

    // And starts again for the next one.
    RecordingTask fifth (fileUrl (1000, "linger5"));
    engine->addToQueue (&fifth, true);
    ASSERT_TRUE (waitUntil ([&] { return fifth.finishes == 1; }));
    expectContent (fifth, "linger5", 1000);
}

TEST_F (DownloadManagerTest, ATaskQueuedWhileTheThreadEndsStillRuns)
{
    // Each task ends at once (its URL is refused), so the thread ends after each one; queuing the next task
    // as soon as the last has finished lands again and again in the moment the thread decides to end.
    auto engine = makeEngine();

    for (int i = 0; i < 500; ++i)
    {
        // The task lives for one iteration only, so the engine may not use it any more once its
        // finishCallback has run. A task lost to the ending thread shows as a timeout of the wait.
        RecordingTask task ("ftp://127.0.0.1/" + juce::String (i));
        engine->addToQueue (&task, true);
        ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }, 5000)) << "iteration " << i;
    }

    // The same race with real transfers, where the content shows that the restarted thread also
    // works properly.
    for (int i = 0; i < 50; ++i)
    {
        RecordingTask task (fileUrl (100, "race" + juce::String (i)));
        engine->addToQueue (&task, true);
        ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }, 5000)) << "iteration " << i;
        expectContent (task, "race" + juce::String (i), 100);
    }
}

TEST_F (DownloadManagerTest, ASubclassReachesItsTransferAndEngineToPauseAndResume)
{
    // Pauses its own transfer at the first bytes and lets it go on a while later, from its callbacks.
    struct PausingTask : RecordingTask
    {
        using RecordingTask::RecordingTask;

        void startCallback() override
        {
            // From here until the finish the task can reach its engine and its curl handle; by the
            // time of finishCallback both are null again.
            RecordingTask::startCallback();
            engineAtStart = getManager();
            handleAtStart = getCurlHandle() != nullptr;
        }

        void progressCallback (double total, double now) override
        {
            RecordingTask::progressCallback (total, now);

            // A time of 0 means "not yet", so each branch runs once. libcurl goes on calling the
            // progress function while the transfer is paused, and that is what gives the second
            // branch its chance to resume.
            if (now > 0 && pausedAt == 0)
            {
                pausedAt = juce::Time::getMillisecondCounter();
                bytesAtPause = body.size();
                pauseResult = curl_easy_pause (static_cast<CURL*> (getCurlHandle()), CURLPAUSE_RECV);
            }
            else if (pausedAt != 0 && resumedAt == 0 && juce::Time::getMillisecondCounter() - pausedAt >= 300)
            {
                // Taken before the resume, because curl_easy_pause may deliver held-back data
                // through the write callback before it returns.
                bytesBeforeResume = body.size();
                resumedAt = juce::Time::getMillisecondCounter();
                resumeResult = curl_easy_pause (static_cast<CURL*> (getCurlHandle()), CURLPAUSE_CONT);
            }
        }

        void finishCallback() override
        {
            // Recorded before the base class's callback, whose last step moves `finishes` and lets
            // the test read these fields.
            engineAtFinish = getManager();
            handleAtFinish = getCurlHandle() != nullptr;
            RecordingTask::finishCallback();
        }

        DownloadManager* engineAtStart = nullptr;
        DownloadManager* engineAtFinish = nullptr;
        // handleAtFinish starts as true, so the check for false passes only if finishCallback
        // really found no handle.
        bool handleAtStart = false, handleAtFinish = true;
        juce::uint32 pausedAt = 0, resumedAt = 0;
        size_t bytesAtPause = 0, bytesBeforeResume = 0;
        CURLcode pauseResult = CURLE_OK, resumeResult = CURLE_OK;
    };

    auto engine = makeEngine();
    PausingTask task (fileUrl (256 * kiB, "paused", 512 * kiB));
    engine->addToQueue (&task, true);

    ASSERT_TRUE (waitUntil ([&] { return task.finishes == 1; }, 15000));
    expectContent (task, "paused", 256 * kiB);
    EXPECT_EQ (task.engineAtStart, engine.get());
    EXPECT_TRUE (task.handleAtStart);
    EXPECT_EQ (task.engineAtFinish, nullptr);
    EXPECT_FALSE (task.handleAtFinish);
    EXPECT_EQ (task.pauseResult, CURLE_OK);
    EXPECT_EQ (task.resumeResult, CURLE_OK);
    // Shows that the resume branch ran at all; without it the comparison of the byte counts would
    // say nothing about a pause.
    ASSERT_NE (task.resumedAt, 0u);
    EXPECT_EQ (task.bytesBeforeResume, task.bytesAtPause); // nothing arrived while paused
}

TEST_F (DownloadManagerTest, TasksAreQueuedWhileAnotherIsBeingSetUp)
{
    // The first task's set-up waits (bounded) until a second task has been queued from another thread: the
    // queue is open to callers while the engine's thread sets a transfer up.
    struct WaitingTask : RecordingTask
    {
        using RecordingTask::RecordingTask;

        void startCallback() override
        {
            RecordingTask::startCallback();
            inSetUp = true;
            // Runs on the engine's thread. If addToQueue were blocked during set-up, the flag
            // could not be set in time: the wait would end after 5 s with false, so the test fails
            // instead of hanging.
            sawSecondQueued = waitUntil ([this] { return secondQueued.load(); }, 5000);
        }

        std::atomic<bool> inSetUp { false }, secondQueued { false };
        bool sawSecondQueued = false;
    };

    auto engine = makeEngine();
    WaitingTask first (fileUrl (1000, "first"));
    RecordingTask second (fileUrl (2000, "second"));
    engine->addToQueue (&first, true);
    ASSERT_TRUE (waitUntil ([&] { return first.inSetUp.load(); }, 5000));

    engine->addToQueue (&second, false);
    // Set only after addToQueue has returned, so the flag proves that the call got through while
    // the first task was still in its startCallback.
    first.secondQueued = true;

    ASSERT_TRUE (runAndWaitBounded (*engine));
    // An assertion, not an expectation: the plain fields read below are settled only once the task
    // has finished.
    ASSERT_EQ (first.finishes, 1);
    EXPECT_TRUE (first.sawSecondQueued);
    expectContent (first, "first", 1000);
    ASSERT_EQ (second.finishes, 1);
    expectContent (second, "second", 2000);
}

TEST_F (DownloadManagerTest, TasksQueuedWhileItRunsAreTakenWithOrWithoutAWake)
{
    // The way a download feeds the engine: it starts on the first task and is woken only now and then while
    // the rest are queued; every task runs, once.
    auto engine = makeEngine();
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;

    for (int i = 0; i < 100; ++i)
    {
        // Each size is different, 500 to 599 bytes, so content mixed up between two tasks would
        // show at once.
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (500 + i, "fed" + juce::String (i)), &batch, i));
        // Wakes the engine at 0, 16, 32 and so on up to 96. Tasks 97 to 99 come after the last
        // wake and must still be taken, at the latest by runAndWait.
        engine->addToQueue (tasks.back().get(), i % 16 == 0);
    }

    ASSERT_TRUE (runAndWaitBounded (*engine));
    EXPECT_EQ (batch.finished, 100);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (tasks[(size_t)i]->starts, 1);
        EXPECT_EQ (tasks[(size_t)i]->finishes, 1);
        expectContent (*tasks[(size_t)i], "fed" + juce::String (i), (size_t)(500 + i));
    }

    // Only an upper bound: transfers this small may end before 16 of them are ever running
    // together.
    EXPECT_LE (batch.peak, 16);
}

TEST_F (DownloadManagerTest, AnAnswerHeldBackHoldsBackNoOtherTransfer)
{
    // The service holds back the answer of the first file (as a loaded server may): the other transfers are
    // asked for and come meanwhile, instead of waiting, not even asked for, until that one answer has come whole.
    constexpr int heldMs = 60000;
    injectFault (service, "/files/gen/4000/held", "delay_ms", heldMs);

    auto engine = makeEngine();
    Batch batch;
    std::vector<std::unique_ptr<RecordingTask>> tasks;
    // Has no batch, so batch.finished counts only the fifteen others. Together they make 16, the
    // engine's limit, so no task has to wait for a slot.
    tasks.push_back (std::make_unique<RecordingTask> (fileUrl (4000, "held")));
    engine->addToQueue (tasks.back().get(), true);

    for (int i = 0; i < 15; ++i)
    {
        tasks.push_back (std::make_unique<RecordingTask> (fileUrl (3000 + i, "beside" + juce::String (i)), &batch, i));
        engine->addToQueue (tasks.back().get(), true);
    }

    // Waits at most 30 s, half the time the answer is held back, so success cannot come from the
    // held answer having arrived.
    const bool othersCame = waitUntil ([&] { return batch.finished.load() == 15; }, heldMs / 2);
    const int came = batch.finished.load();
    // Must be read before the abort below, which finishes the held task.
    const bool heldStillRunning = tasks.front()->finishes == 0;

    // The held transfer need not be waited for: the abort ends it.
    abortAll = true;
    ASSERT_TRUE (runAndWaitBounded (*engine));

    EXPECT_TRUE (othersCame) << came << " of 15 came while the first answer was held back";
    EXPECT_TRUE (heldStillRunning);

    for (int i = 1; i <= 15; ++i)
    {
        EXPECT_FALSE (tasks[(size_t)i]->failed) << i;
        // Task 0 is the held one, so the others are shifted by one: tasks[1] fetched "beside0"
        // with 3000 bytes, tasks[15] "beside14" with 3014.
        expectContent (*tasks[(size_t)i], "beside" + juce::String (i - 1), (size_t)(3000 + i - 1));
    }
}

TEST (DownloadFileTask, AddListenerIgnoresNullAndDuplicates)
{
    struct Counter : DownloadFileTask::Listener
    {
        void progress (DownloadFileTask*, long long) override { }
    };

    // Declared before the task, which keeps plain pointers to them, so they outlive it. The task
    // is never queued and its address never fetched.
    Counter a, b;
    RecordingTask task ("https://velkora.example/x");
    task.addListener (&a);
    task.addListener (nullptr);
    task.addListener (&a);
    task.addListener (&b);

    // Also fixes the order: listeners stay in the order of their first registration, and adding
    // `a` again does not move it.
    EXPECT_EQ (task.m_listeners, (juce::Array<DownloadFileTask::Listener*> { &a, &b }));
}
