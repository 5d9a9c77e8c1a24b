// Transfer tasks: the whole-percent step rule, the byte accounting of a pull task and its sub-tasks (steps,
// failures, aborts, retries), the follow-up of an import, and item downloads against the service emulator:
// the file is replaced only after a complete 2xx transfer, and nothing is left behind otherwise.
#include "model/DownloadMediaFileTask.h"

#include "core/Fingerprint.h"
#include "model/MediaLibPullTask.h"
#include "model/PostImportTask.h"
#include "model/UpDownThread.h"
#include "model/VTMediaLibFile.h"

#include "ModelTestSupport.h"
#include "server/GeneratedContent.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using Origin = VTMediaLibFile::DataOrigin;
using vt::test::DevService;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;
using vt::test::waitUntil;

namespace
{
// The text is read as UTF-8, so a title may hold other than ASCII characters. The caller owns the
// item and must keep it alive for as long as a task holds the raw pointer. A parent is only handed
// to the constructor; nothing here adds the item to that parent's content.
std::unique_ptr<VTMediaLibFile> itemFrom (const char* text, VTMediaLibFile* parent = nullptr)
{
    return std::make_unique<VTMediaLibFile> (juce::JSON::parse (juce::String::fromUTF8 (text)), parent, Origin::Application);
}

// Feeds one transfer's positions to the step rule and keeps the steps above zero, so the length of
// the result is the number of steps reported. The rule has to move `last` itself through the
// reference, since nothing here writes to it after the start.
std::vector<unsigned long long> stepsOf (double total, const std::vector<double>& positions)
{
    std::vector<unsigned long long> steps;
    double last = 0;

    for (auto now : positions)
        if (const auto step = TransferSteps::nextStep (total, now, last); step > 0)
            steps.push_back (step);

    return steps;
}

//==============================================================================
TEST (TransferStepsTest, OneStepPerWholePercentAddingUpToTheBytesMoved)
{
    // A thousand positions, each a tenth of a percent further than the one before. Ten of them
    // make a whole percent of 1000000 bytes, so the rule has to hold back nine and then report
    // 10000 for all ten together, a hundred times over.
    std::vector<double> positions;

    for (int received = 1000; received <= 1000000; received += 1000)
        positions.push_back (received);

    const auto steps = stepsOf (1000000, positions);
    // The count is asserted before the sum, because a rule that reported every position would give
    // a thousand steps of 1000, and these add up to the same 1000000.
    ASSERT_EQ (steps.size(), 100u);

    unsigned long long sum = 0;

    for (auto step : steps)
    {
        EXPECT_EQ (step, 10000u);
        sum += step;
    }

    EXPECT_EQ (sum, 1000000u);
}

TEST (TransferStepsTest, ZerosStartOverAndNothingWraps)
{
    // A left-over position of 500 stands for an earlier transfer. Total and position both zero
    // must give no step and set `last` back to 0; otherwise the next transfer's first bytes would
    // be measured from 500.
    double last = 500;
    EXPECT_EQ (TransferSteps::nextStep (0, 0, last), 0u);
    EXPECT_EQ (last, 0);

    // A small transfer: one step at its last byte.
    EXPECT_EQ (stepsOf (50, { 10, 20, 50 }), (std::vector<unsigned long long> { 10, 10, 30 }));
    // Positions 3 and 5 are 0.3 and 0.5 percent, below a whole percent, so they report nothing but
    // are not lost: the step at 1000 is the full 1000, not 995. With a total of 50 above, each
    // position is already 20 percent or more further on, so each one is a step.
    EXPECT_EQ (stepsOf (1000, { 3, 5, 1000 }), (std::vector<unsigned long long> { 1000 }));

    // A position behind the last step counts nothing rather than a huge step.
    last = 900;
    // Unsigned, 100 minus 900 would wrap to an enormous number. The call must also move `last`
    // back to 100, which the next line proves: the step to 1000 is then 900, where a `last` still
    // at 900 would give 100.
    EXPECT_EQ (TransferSteps::nextStep (1000, 100, last), 0u);
    EXPECT_EQ (TransferSteps::nextStep (1000, 1000, last), 900u);
}

//==============================================================================
struct ProgressRecorder : VTProgressItem
{
    void setProgress (float value, juce::NotificationType) override { values.push_back (value); }
    float getProgress() const override { return values.empty() ? -1.0f : values.back(); }
    std::vector<float> values;
};

// Fixture for the pull task on its own, without any network. Sub-tasks get lambdas as jobs that
// report bytes as a transfer would, and the tests read the public counters once the pool has no
// jobs left.
class PullTaskTest : public ::testing::Test
{
protected:
    // The pull task is held by a shared pointer because its end matters: its destructor stops the
    // pool and calls the post-task action, so a test chooses that moment by letting go of its
    // reference.
    std::shared_ptr<MediaLibPullTask> makePull (MediaLibPullTask::MediaTaskType type = MediaLibPullTask::UPLOAD)
    {
        return std::make_shared<MediaLibPullTask> ([] (VTServerTask*) { return true; }, type);
    }

    /** A sub-task of the pull task whose job calls `job`; registered and listened to as the owner does. */
    std::shared_ptr<UpDownThread> addSubTask (MediaLibPullTask& pull, VTMediaLibFile* item, unsigned long long total,
                                              std::function<bool (VTServerTask*)> job)
    {
        // The sub-task is given its name, total and listener before it enters the list, so the
        // pull task never finds one half set up. The list is changed under its lock, and the
        // returned pointer lets a test look at the sub-task after the pull task has dealt with it.
        auto sub = std::make_shared<UpDownThread> (std::move (job), item != nullptr ? item->m_title : "sub", &pull, item);
        sub->setFilename (item != nullptr ? item->m_title : "sub", juce::dontSendNotification);
        // The total is what a job that succeeds without reporting anything is credited with, so it
        // matters even for jobs that never mention a size.
        sub->m_totalDataSize = total;
        sub->addListener (&pull);
        const juce::ScopedLock sl (pull.m_subTasksLock);
        pull.m_subTasks.add (sub);
        return sub;
    }

    // A pull task without a pool counts as finished, so this can also be asked before a start or
    // after the pool is gone. Jobs count until they have left the pool, not merely until their
    // lambda has returned. False means that ten seconds went by.
    static bool waitForPool (MediaLibPullTask& pull)
    {
        return waitUntil ([&] { return pull.m_threadPool == nullptr || pull.m_threadPool->getNumJobs() == 0; }, 10000);
    }
};

// Follows bytes from a job's progress calls through the sub-task to the pull task and the item.
// The job reports 1001 positions; the step rule lets through a hundred steps of 10000, and each
// level must end at exactly 1000000.
TEST_F (PullTaskTest, SubTaskBytesReachTheParentAndTheItem)
{
    auto pull = makePull();
    pull->m_totalDataSize = 1000000;
    auto item = itemFrom (R"({"title": "kick.wav", "size": 1000000})");

    auto sub = addSubTask (*pull, item.get(), 1000000,
                           [] (VTServerTask* self)
                           {
                               // The loop starts at 0, as a transfer that has received nothing yet
                               // would, which must give no step and no division trouble, and it
                               // ends on the exact total.
                               for (int received = 0; received <= 1000000; received += 1000)
                                   self->progressCallback (1000000, received);
                               return true;
                           });

    pull->startSubTasks();
    ASSERT_TRUE (waitForPool (*pull));

    EXPECT_EQ (sub->m_processedDataSize.load(), 1000000u);
    EXPECT_EQ (pull->m_processedDataSize.load(), 1000000u); // not added again at its end
    EXPECT_DOUBLE_EQ (pull->m_progress, 1.0);
    EXPECT_EQ (item->getProgress(), 1.0f);
    EXPECT_EQ (pull->m_finishedSubTasks.size(), 1);
    EXPECT_EQ (pull->getNumOfFailedSubTasks(), 0);
}

// The two ways a sub-task's end corrects the sum. The quiet one reported nothing, so success adds
// its whole 5000. The failing one had added 5000 twice, so failure takes 10000 off again. In
// whichever order they run, 5000 is left.
TEST_F (PullTaskTest, QuietSuccessAddsItsTotalAFailureTakesItsBytesBack)
{
    auto pull = makePull();
    pull->m_totalDataSize = 30000;

    addSubTask (*pull, nullptr, 5000, [] (VTServerTask*) { return true; }); // no step at all
    auto failing = addSubTask (*pull, nullptr, 20000,
                               [] (VTServerTask* self)
                               {
                                   // These calls add bytes directly and do not go through the step
                                   // rule, so the counted amount is exactly 10000 whatever the
                                   // total is.
                                   self->addProcessedDataSize (5000, true);
                                   self->addProcessedDataSize (5000, true);
                                   return false;
                               });

    pull->startSubTasks();
    ASSERT_TRUE (waitForPool (*pull));

    EXPECT_EQ (pull->m_processedDataSize.load(), 5000u);
    EXPECT_EQ (pull->getNumOfFailedSubTasks(), 1);
    EXPECT_TRUE (failing->m_failed);
}

// A failed sub-task runs again on the same counters, so what it had counted must be gone before
// the next try. The totals are 10000 each: with the 8000 of two failed tries left in, the sum
// would be 36000 at the end and progress would pass 1.
TEST_F (PullTaskTest, RetriedSubTasksNeverCountTwiceAndTheSumNeverWraps)
{
    auto pull = makePull();
    pull->m_totalDataSize = 20000;
    std::atomic<int> runs { 0 };

    // Succeeds quietly next to one that moves 8000 bytes, fails twice and then gets through.
    addSubTask (*pull, nullptr, 10000, [] (VTServerTask*) { return true; });
    auto flaky = addSubTask (*pull, nullptr, 10000,
                             [&] (VTServerTask* self)
                             {
                                 // Each position is 8 percent further on, so each one after the
                                 // first is a step and the full 8000 has been counted by the time
                                 // the job fails.
                                 for (int received = 0; received <= 8000; received += 800)
                                     self->progressCallback (10000, received);

                                 // Runs one and two return false here; the third goes on to the
                                 // last 2000 bytes. The counter is atomic because the job runs on
                                 // a pool thread while the test reads it.
                                 if (++runs < 3)
                                     return false;

                                 self->progressCallback (10000, 10000);
                                 return true;
                             });

    std::vector<unsigned long long> seen;
    pull->startSubTasks();

    // Each round waits for the pool, notes the sum and only then puts the failed sub-tasks back to
    // work, so a value is never read in the middle of a run. The sums are 10000 after both
    // failures and 20000 after the success; the reset of the last round finds nothing to repeat.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (waitForPool (*pull));
        seen.push_back (pull->m_processedDataSize.load());
        pull->resetFailedSubTasks();
    }

    ASSERT_TRUE (waitForPool (*pull));
    EXPECT_EQ (runs, 3);
    EXPECT_EQ (seen, (std::vector<unsigned long long> { 10000, 10000, 20000 }));
    EXPECT_EQ (pull->m_processedDataSize.load(), 20000u);
    EXPECT_EQ (flaky->m_processedDataSize.load(), 10000u);
    EXPECT_EQ (pull->getNumOfFailedSubTasks(), 0);
    EXPECT_LE (pull->m_progress, 1.0);
}

// An abort settles the sub-task while its job is still running, and the job's own end then reports
// failure a second time. Taking the 4000 bytes back twice would eat into the steady sub-task's
// 10000, or wrap the unsigned sum below zero.
TEST_F (PullTaskTest, AnAbortedSubTaskIsSettledOnce)
{
    auto pull = makePull();
    pull->m_totalDataSize = 30000;
    std::atomic<bool> inside { false };

    // Another sub-task's bytes must survive the abort of this one.
    auto steady = addSubTask (*pull, nullptr, 10000,
                              [] (VTServerTask* self)
                              {
                                  self->addProcessedDataSize (10000, true);
                                  return true;
                              });
    auto stopped = addSubTask (*pull, nullptr, 20000,
                               [&] (VTServerTask* self)
                               {
                                   self->addProcessedDataSize (4000, true);
                                   // Raised only after the 4000 bytes are counted, so the abort
                                   // below is certain to find something to take back.
                                   inside = true;
                                   waitUntil ([self] { return self->cancelCallback(); });
                                   return false;
                               });

    pull->startSubTasks();
    ASSERT_TRUE (waitUntil ([&] { return inside.load(); }));
    stopped->abort (juce::sendNotification); // settles it; its job's end reports it again
    ASSERT_TRUE (waitForPool (*pull));

    EXPECT_EQ (pull->m_processedDataSize.load(), 10000u);
    // An aborted sub-task belongs to the finished ones too, and its two reports must leave one
    // entry: one for the steady sub-task and one for this.
    EXPECT_EQ (pull->m_finishedSubTasks.size(), 2);
}

// No job is started here; the question a job would ask is put directly. It must be answered with
// yes when the parent was aborted, though the sub-task itself was not, and also when only the
// sub-task was.
TEST_F (PullTaskTest, CancelFollowsTheSubTaskAndItsParent)
{
    auto pull = makePull();
    auto sub = addSubTask (*pull, nullptr, 1, [] (VTServerTask*) { return true; });

    EXPECT_FALSE (sub->cancelCallback());
    pull->abort (juce::dontSendNotification);
    EXPECT_TRUE (sub->cancelCallback());

    auto other = makePull();
    auto second = addSubTask (*other, nullptr, 1, [] (VTServerTask*) { return true; });
    second->abort (juce::dontSendNotification);
    EXPECT_TRUE (second->cancelCallback());
}

// The empty jobs are never called, because the test makes the started and finished calls itself
// instead of starting the pool. The titles are listed in the order of the starts, and equal titles
// are not merged.
TEST_F (PullTaskTest, FileNameListsTheRunningSubTasks)
{
    auto pull = makePull();
    auto first = itemFrom (R"({"title": "Loop"})");
    auto second = itemFrom (R"({"title": "Loop"})");
    auto third = itemFrom (R"({"title": "Pad"})");
    auto a = addSubTask (*pull, first.get(), 1, {});
    auto b = addSubTask (*pull, second.get(), 1, {});
    auto c = addSubTask (*pull, third.get(), 1, {});

    pull->taskStarted (a);
    pull->taskStarted (b);
    pull->taskStarted (c);
    EXPECT_EQ (pull->m_filename.get(), "Loop,Loop,Pad");

    pull->taskFinished (a); // both entries of the title go
    EXPECT_EQ (pull->m_filename.get(), "Pad");
}

// Forty jobs block inside the pool, so the highest number seen inside at once is the number of its
// threads. With 8 physical cores the peak must reach 8 and stay there; with 64 it would be 40, one
// for each sub-task.
TEST_F (PullTaskTest, PoolHasOneThreadPerCoreAtMostOnePerSubTask)
{
    auto pull = makePull();
    // Manual reset: one signal leaves the event set, so the jobs waiting now and those that start
    // later all pass. An event that resets itself would let a single job through, and the others
    // would each sit out their wait.
    juce::WaitableEvent release (true);
    std::atomic<int> running { 0 };
    std::atomic<int> peak { 0 };

    for (int i = 0; i < 40; ++i)
        addSubTask (*pull, nullptr, 1,
                    [&] (VTServerTask*)
                    {
                        const int now = ++running;
                        // Raises the peak without a lock. A failed exchange loads the current peak
                        // into `seen`, so the loop ends either when this job's number is stored or
                        // when another thread has stored one at least as high.
                        for (int seen = peak; now > seen && !peak.compare_exchange_weak (seen, now);)
                        {
                        }
                        release.wait (2000);
                        --running;
                        return true;
                    });

    pull->startSubTasks();
    const int cores = juce::SystemStats::getNumPhysicalCpus();
    EXPECT_TRUE (waitUntil ([&] { return peak.load() >= juce::jmin (cores, 40); }));
    // Reaching the expected number does not show that it is the limit. This pause gives any
    // further thread time to enter and push the peak above it while the jobs are still held.
    runMessageLoopFor (50);
    EXPECT_EQ (peak.load(), juce::jmin (cores, 40));
    release.signal();
    ASSERT_TRUE (waitForPool (*pull));

    auto single = makePull();
    addSubTask (*single, nullptr, 1, [] (VTServerTask*) { return true; });
    single->startSubTasks();
    EXPECT_EQ (single->m_threadPool->getNumThreads(), 1);
    ASSERT_TRUE (waitForPool (*single));
}

// The files are copied during the call, because the task that passes itself here is on its way out
// and must not be looked at afterwards.
struct CountingAction : MediaLibPullTask::PostTaskAction
{
    void taskCompleted (MediaLibPullTask* task) override
    {
        ++calls;
        files = task->m_files;
    }
    int calls = 0;
    juce::Array<VTMediaLibFile*> files;
};

// Only the outer folder is given to the pull task, yet the progress of the sub-folder and of the
// file inside it must be cleared as well. The items are declared outside the inner scope since the
// task holds raw pointers to them and still uses them while it is destroyed.
TEST_F (PullTaskTest, DestroyingThePullTaskStopsItsPoolCallsTheActionAndClearsProgress)
{
    auto folder = itemFrom (R"({"id": 1, "type": "folder", "local": true})");
    auto sub = itemFrom (R"({"id": 2, "type": "folder", "local": true})");
    auto deep = itemFrom (R"({"id": 3, "local": true})");
    folder->addContentFile (sub.get(), false);
    sub->addContentFile (deep.get(), false);

    for (auto* item : { folder.get(), sub.get(), deep.get() })
        item->setProgress (0.5f, juce::dontSendNotification);

    auto action = std::make_shared<CountingAction>();
    std::atomic<bool> inside { false };
    std::atomic<bool> stoppedInside { false };
    {
        auto pull = makePull (MediaLibPullTask::DOWNLOAD);
        pull->m_files.add (folder.get());
        pull->m_postTaskAction = action;
        addSubTask (*pull, nullptr, 1,
                    [&] (VTServerTask* self)
                    {
                        inside = true;
                        waitUntil ([self] { return self->cancelCallback(); }, 10000);
                        // Asked again after the wait, which also ends at its deadline. Only a true
                        // answer here shows that the destruction of the pull task cancelled the
                        // job, and did not just wait until it gave up.
                        stoppedInside = self->cancelCallback();
                        return false;
                    });
        pull->startSubTasks();
        // The job must be running before the scope ends. A job still waiting in the queue could be
        // dropped without ever being called, and `stoppedInside` would stay false.
        ASSERT_TRUE (waitUntil ([&] { return inside.load(); }));
    }

    // Notifications still on their way hold the task until they are delivered.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return action->calls > 0; }));
    EXPECT_TRUE (stoppedInside.load());
    EXPECT_EQ (action->calls, 1);
    EXPECT_EQ (action->files, (juce::Array<VTMediaLibFile*> { folder.get() }));

    for (auto* item : { folder.get(), sub.get(), deep.get() })
        EXPECT_EQ (item->getProgress(), -1.0f);

    runMessageLoopFor (20); // posted notifications find nobody
}

//==============================================================================
struct ImportListener : PostImportTask::Listener
{
    // Checks the thread on each call, so a completion reported straight from a worker thread would
    // fail the test even when the number of calls is right.
    void taskCompleted() override
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        ++calls;
    }
    int calls = 0;
};

// The action needs two things, a completion and the action itself, and has to run once when the
// second of them arrives, in either order. The action runs inside the call that completes the
// pair, while the listener is told later through the message loop.
TEST (PostImportTaskTest, ActionRunsOnceWhicheverComesFirst)
{
    VTMediaLibFile a, b;
    int actions = 0;

    // Completion first, then the action: it runs at once.
    auto first = std::make_shared<PostImportTask>();
    ImportListener listener;
    first->addListener (&listener);
    first->taskCompleted (juce::Array<VTMediaLibFile*> { &a });
    first->taskCompleted (juce::Array<VTMediaLibFile*> { &b }); // a second completion does nothing
    EXPECT_EQ (first->m_files, (juce::Array<VTMediaLibFile*> { &a }));
    // The lambda counts its runs and returns true in one expression. The count is checked right
    // after the call, without running the message loop, so the action must not be posted.
    first->setPostAction ([&] { return ++actions > 0; });
    EXPECT_EQ (actions, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.calls == 1; }));

    // The action first, then the pull task's end.
    auto second = std::make_shared<PostImportTask>();
    second->setPostAction ([&] { return ++actions > 0; });
    EXPECT_EQ (actions, 1);
    {
        // The pull task is never started. Its destruction at the end of this scope is what
        // completes the import task and hands over its two files, and as no notification is
        // pending it happens at once: the count is 2 on the next line.
        auto pull = std::make_shared<MediaLibPullTask> ([] (VTServerTask*) { return true; }, MediaLibPullTask::UPLOAD);
        pull->m_files = { &a, &b };
        pull->m_postTaskAction = second;
    }
    EXPECT_EQ (actions, 2);
    EXPECT_EQ (second->m_files, (juce::Array<VTMediaLibFile*> { &a, &b }));
    second->taskCompleted (juce::Array<VTMediaLibFile*>());
    EXPECT_EQ (actions, 2);

    // Gives a second, unwanted notification the time to arrive before the count is checked. The
    // listener is then removed because it was declared after `first` and so is destroyed before
    // it.
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, 1);
    first->removeListener (&listener);
}

//==============================================================================
class DownloadTaskTest : public ::testing::Test
{
protected:
    /** The signed address of a generated file, throttled to `rate` bytes per second when above 0. */
    juce::String url (int size, const juce::String& name, int rate = 0) const
    {
        // The rate is added behind the finished address with an ampersand, which relies on the
        // signed address having a query already. The name also selects the content: the same name
        // and size given to `generatedContent` yield the bytes to compare with.
        return service.signedUrl ("files/gen/" + juce::String (size) + "/" + name)
            + (rate > 0 ? "&rate=" + juce::String (rate) : juce::String());
    }

    void fault (const juce::String& path, const juce::String& kind, const juce::var& value) const
    {
        // The kind becomes the property's name, so a call with "status" and 500 gives the service
        // a rule with that path and a status of 500. The var takes over the new object by
        // reference count, so nothing has to be deleted here.
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("path", path);
        rule->setProperty (juce::Identifier (kind), value);
        service.injectFault (juce::var (rule));
    }

    /** A sound whose file is User/<name> in the user's folder. */
    std::unique_ptr<VTMediaLibFile> sound (const juce::String& name, int size)
    {
        // The name goes into the JSON text as it is, so it must not contain quotes or backslashes.
        // The size becomes the transfer's expected total and is also compared with what arrives,
        // so it has to match the size in the address unless a failure is wanted.
        const auto text = "{\"title\": \"" + name + "\", \"filename\": \"" + name + "\", \"size\": " + juce::String (size) + "}";
        return std::make_unique<VTMediaLibFile> (juce::JSON::parse (text), nullptr, Origin::Application);
    }

    static juce::StringArray leftovers (const juce::File& folder)
    {
        // Looks at this folder only, not below it, and takes folders and links with the ending
        // into account as well as files. Tests that put such an entry there on purpose must
        // therefore expect it in the result.
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vtdown", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }

    /** Runs the transfers to their ends; false past the deadline. */
    bool run (std::initializer_list<DownloadMediaFileTask*> tasks)
    {
        // The tasks are queued before the runner starts. An empty list is allowed and runs
        // whatever a test has queued by itself.
        for (auto* task : tasks)
            engine.addToQueue (task, false);

        std::atomic<bool> done { false };
        std::thread runner (
            [&]
            {
                engine.runAndWait();
                done = true;
            });

        const bool inTime = waitUntil ([&] { return done.load(); }, 30000);
        // Past the deadline the engine is told to stop through the flag it polls; without that the
        // join would wait for the stuck transfer. The join cannot be left out, since the runner
        // uses this function's local variables.
        stop = !inTime;
        runner.join();
        return inTime;
    }

    vt::test::ScopedUserFolders folders;
    DevService service;
    vt::test::CapturingLogger logger;
    std::atomic<bool> stop { false };
    // The engine's callback reads `stop` through the fixture, so the flag is declared above the
    // engine: members are destroyed in reverse order, and the flag is then still there while the
    // engine goes.
    DownloadManager engine { [this] { return stop.load(); }, 16 };
    std::shared_ptr<MediaLibPullTask> parent
        = std::make_shared<MediaLibPullTask> ([] (VTServerTask*) { return true; }, MediaLibPullTask::DOWNLOAD);
    // A plain int is enough although the engine's thread may raise it, because `run` joins that
    // thread before a test reads the value.
    int finished = 0;
    DownloadMediaFileTask::FinishedFunction onFinished = [this] (DownloadMediaFileTask*, VTMediaLibFile*) { ++finished; };
};

// The whole way of a successful download over an existing file. Making the task fixes the target,
// the temporary name and the expected size but creates no file; running it fills the temporary
// file and puts it in the old file's place.
TEST_F (DownloadTaskTest, ACompleteTransferReplacesTheFileAndCountsEveryByteOnce)
{
    auto item = sound ("kick.wav", 300000);
    const auto target = item->getItemAsFile();
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText ("old"));
    parent->m_totalDataSize = 300000;

    DownloadMediaFileTask task (url (300000, "kick"), item.get(), parent.get(), onFinished);
    EXPECT_EQ (task.getTargetFile(), target);
    EXPECT_EQ (task.getTemporaryFile(), target.getSiblingFile ("kick.wav.vtdown"));
    EXPECT_EQ (task.m_totalDataSize, 300000);
    EXPECT_FALSE (task.getTemporaryFile().exists()); // nothing made yet

    ASSERT_TRUE (run ({ &task }));
    EXPECT_EQ (finished, 1);
    EXPECT_FALSE (task.m_failed);

    juce::MemoryBlock data;
    ASSERT_TRUE (target.loadFileAsData (data));
    EXPECT_TRUE (data.toString().isNotEmpty());
    // Compared with the explicit length, so that zero bytes in the content do not cut the
    // comparison short.
    EXPECT_EQ (std::string (static_cast<const char*> (data.getData()), data.getSize()),
               vt::test::generatedContent ("kick", 300000));
    EXPECT_TRUE (leftovers (target.getParentDirectory()).isEmpty());

    // Exact equality matters here: the steps reported on the way and the correction at the end
    // must together give 300000 once, for the task as well as for its parent.
    EXPECT_EQ (task.m_processedDataSize.load(), 300000u);
    EXPECT_EQ (parent->m_processedDataSize.load(), 300000u);
    EXPECT_DOUBLE_EQ (task.m_progress, 1.0);
    EXPECT_EQ (item->getProgress(), 1.0f);
}

// `first` is never run and only holds the plain name. The folder blocks number 2, so the next
// transfer must get number 3. After the run just the folder is left, as the third name was moved
// to the target and the first was never created.
TEST_F (DownloadTaskTest, TemporaryNameTakesTheNextFreeNumber)
{
    auto item = sound ("kick.wav", 10);
    const auto target = item->getItemAsFile();
    target.getParentDirectory().createDirectory();

    // A name is taken by another transfer of this process (reserved from its making, before its file exists) or
    // by something that is no stale file (a folder).
    DownloadMediaFileTask first (url (10, "k"), item.get(), parent.get(), onFinished);
    EXPECT_EQ (first.getTemporaryFile(), target.getSiblingFile ("kick.wav.vtdown"));
    ASSERT_TRUE (target.getSiblingFile ("kick.wav(2).vtdown").createDirectory());

    DownloadMediaFileTask task (url (10, "k"), item.get(), parent.get(), onFinished);
    EXPECT_EQ (task.getTemporaryFile(), target.getSiblingFile ("kick.wav(3).vtdown"));
    ASSERT_TRUE (run ({ &task }));
    EXPECT_FALSE (task.m_failed);
    EXPECT_EQ (target.getSize(), 10);
    EXPECT_TRUE (target.getSiblingFile ("kick.wav(2).vtdown").isDirectory());
    EXPECT_EQ (leftovers (target.getParentDirectory()), juce::StringArray ("kick.wav(2).vtdown"));
}

TEST_F (DownloadTaskTest, StaleTemporaryFilesGoButARunningTransfersFileStays)
{
    auto item = sound ("kick.wav", 10);
    const auto target = item->getItemAsFile();
    const auto folder = target.getParentDirectory();
    folder.createDirectory();

    // What a killed process left: the target's temporary files under every name a transfer gives, also the
    // form of earlier builds, and one of another file in a sub-folder. A link and a hidden folder's file stay.
    for (const auto* name : { "kick.wav.vtdown", "kick.wav(2).vtdown", "kick.wav(3).vtdown", "kick.wav (2).vtdown" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("left by a killed process"));

    // These three show how far each clean-up reaches. Making a transfer removes stale files of its
    // own target only, so the one in the sub-folder has to wait for the sweep; the hidden folder
    // and the link are there to be passed over. The link needs the Loops folder that the loop
    // below creates.
    const auto staleElsewhere = folder.getChildFile ("Loops/loop.wav.vtdown");
    const auto hidden = folders.userFolder().getChildFile (".misc/IMGSCACHE/picture.png.vtdown");
    const auto link = folder.getChildFile ("Loops/linked.wav.vtdown");

    for (const auto& file : { staleElsewhere, hidden })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("stale"));
    }

    ASSERT_TRUE (folders.root.getChildFile ("victim.txt").replaceWithText ("keep me"));
    ASSERT_TRUE (folders.root.getChildFile ("victim.txt").createSymbolicLink (link, true));

    // Downloaded again: the target's stale files go when its transfer is made, and it takes the first name.
    DownloadMediaFileTask again (url (10, "k"), item.get(), parent.get(), onFinished);
    EXPECT_EQ (again.getTemporaryFile(), target.getSiblingFile ("kick.wav.vtdown"));
    EXPECT_TRUE (leftovers (folder).isEmpty()) << leftovers (folder).joinIntoString (", ");
    ASSERT_TRUE (run ({ &again }));
    EXPECT_FALSE (again.m_failed);
    EXPECT_EQ (target.getSize(), 10);

    // A transfer that is running: its file is never taken for a stale one, by a new transfer of the same target
    // or by the sweep of a folder tree.
    auto slow = sound ("slow.wav", 2000000);
    // At 100000 bytes per second, 2000000 bytes take about twenty seconds, so the transfer is
    // still under way when the second one is made and the sweep runs.
    DownloadMediaFileTask running (url (2000000, "slow", 100000), slow.get(), parent.get(), onFinished);
    // The name it reserved is the one it writes (read here, before its thread may touch the task).
    const auto runningFile = running.getTemporaryFile();
    engine.addToQueue (&running, false);
    std::thread runner ([&] { engine.runAndWait(); });
    // The result is kept and asserted only after the join. An assertion that returned from here
    // would destroy a thread still joinable, which ends the whole process.
    const bool started = waitUntil ([&] { return runningFile.existsAsFile() && running.m_processedDataSize.load() > 0; }, 10000);

    DownloadMediaFileTask second (url (10, "s"), slow.get(), parent.get(), onFinished);
    // The sweep covers the whole user folder and reports how many files it removed. That is one,
    // the stale file in Loops: the running file is in use, the second transfer has only reserved
    // its name, and the hidden file and the link do not count.
    const int swept = DownloadMediaFileTask::removeStaleTemporaryFiles (folders.userFolder());
    // Must be read before the stop, because a stopped transfer removes its temporary file and the
    // answer would then be no in either case.
    const bool stillThere = runningFile.existsAsFile();

    stop = true;
    runner.join();

    ASSERT_TRUE (started);
    EXPECT_EQ (running.getTemporaryFile(), runningFile);
    EXPECT_TRUE (stillThere);
    EXPECT_EQ (second.getTemporaryFile(), slow->getItemAsFile().getSiblingFile ("slow.wav(2).vtdown"));
    EXPECT_EQ (swept, 1);
    EXPECT_FALSE (staleElsewhere.exists());
    EXPECT_TRUE (hidden.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (folders.root.getChildFile ("victim.txt").loadFileAsString(), "keep me");
}

// Transfers made in one pass can share a `Folders` object in place of each looking at the disk on
// its own. The sharing must not change any result, so each case is set up twice from nothing and
// both outcomes are compared: the names chosen, what is left, and whether the folder exists.
TEST_F (DownloadTaskTest, TransfersMadeWithTheirPassesFoldersChooseAndRemoveAsEachOnItsOwn)
{
    auto kick = sound ("kick.wav", 10);
    auto snare = sound ("snare.wav", 10);
    const auto target = kick->getItemAsFile();
    const auto folder = target.getParentDirectory();

    enum class Kind
    {
        file,
        folder,
        link
    };

    struct Case
    {
        const char* name;
        bool folderThere;
        std::vector<std::pair<const char*, Kind>> entries;
        bool anotherTransferOfTheTarget;
    };

    const std::vector<Case> cases {
        { "no folder", false, {}, false },
        { "an empty folder", true, {}, false },
        { "every stale form",
          true,
          { { "kick.wav.vtdown", Kind::file },
            { "kick.wav(2).vtdown", Kind::file },
            { "kick.wav(3).vtdown", Kind::file },
            { "kick.wav (2).vtdown", Kind::file },
            { "kick.wav (3).vtdown", Kind::file } },
          false },
        { "a gap ends the look", true, { { "kick.wav(3).vtdown", Kind::file }, { "kick.wav (3).vtdown", Kind::file } }, false },
        { "the first name missing",
          true,
          { { "kick.wav(2).vtdown", Kind::file }, { "kick.wav (1).vtdown", Kind::file } },
          false },
        { "a folder at the name", true, { { "kick.wav.vtdown", Kind::folder }, { "kick.wav(2).vtdown", Kind::file } }, false },
        { "a dangling link at the name", true, { { "kick.wav.vtdown", Kind::link } }, false },
        { "another target's stale file",
          true,
          { { "snare.wav.vtdown", Kind::file }, { "kick.wavx.vtdown", Kind::file } },
          false },
        { "a transfer of the same target", true, { { "kick.wav(2).vtdown", Kind::file } }, true },
    };

    // Each case starts with an empty user folder, so nothing passes from one outcome to the next.
    // This lambda returns nothing, as the ASSERT macros require; a failed one leaves just the
    // lambda, not the test.
    const auto setUp = [&] (const Case& c)
    {
        folders.userFolder().deleteRecursively();

        if (c.folderThere)
        {
            ASSERT_TRUE (folder.createDirectory());
        }

        for (const auto& [name, kind] : c.entries)
        {
            const auto entry = folder.getChildFile (name);

            if (kind == Kind::file)
            {
                ASSERT_TRUE (entry.replaceWithText ("left by a killed process"));
            }
            else if (kind == Kind::folder)
            {
                ASSERT_TRUE (entry.createDirectory());
            }
            else
            {
                // The link points to a path that does not exist. A question about existence
                // follows the link and says no, although the name is taken, so this case tells
                // apart code that looks at the entry from code that looks at what it points to.
                ASSERT_TRUE (folders.root.getChildFile ("nowhere").createSymbolicLink (entry, true));
            }
        }
    };

    // The temporary name chosen, then what is left in the folder.
    const auto outcome = [&] (const Case& c, bool withFolders)
    {
        setUp (c);
        DownloadMediaFileTask::Folders passFolders;
        // Declared after the shared folders, so the transfers are destroyed first. Their reserved
        // names must be released with them, or the next outcome would find the first name taken
        // and choose a higher number.
        std::unique_ptr<DownloadMediaFileTask> earlier, made, other;

        if (c.anotherTransferOfTheTarget)
            earlier = std::make_unique<DownloadMediaFileTask> (url (10, "k"), kick.get(), parent.get(), onFinished);

        if (withFolders)
        {
            // The snare transfer is made first on purpose: both targets lie in the same folder, so
            // the kick transfer meets a `Folders` object that already knows it. What was learnt
            // for one target must serve the other, also after the first has removed a stale file
            // of its own.
            other = std::make_unique<DownloadMediaFileTask> (url (10, "s"), snare.get(), snare->getItemAsFile(), passFolders,
                                                             parent.get(), onFinished);
            made = std::make_unique<DownloadMediaFileTask> (url (10, "k"), kick.get(), target, passFolders, parent.get(),
                                                            onFinished);
        }
        else
        {
            other = std::make_unique<DownloadMediaFileTask> (url (10, "s"), snare.get(), parent.get(), onFinished);
            made = std::make_unique<DownloadMediaFileTask> (url (10, "k"), kick.get(), parent.get(), onFinished);
        }

        auto left = leftovers (folder);
        // A directory is listed in no fixed order, so the names are sorted before they are joined;
        // otherwise equal contents could compare as different.
        left.sort (false);
        return std::make_tuple (made->getTemporaryFile().getFileName(), other->getTemporaryFile().getFileName(),
                                left.joinIntoString (", "), folder.isDirectory());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto alone = outcome (c, false);
        const auto withFolders = outcome (c, true);
        EXPECT_EQ (withFolders, alone);
        // Holds for the case without a folder too: making a transfer creates the folder its file
        // will go to.
        EXPECT_TRUE (std::get<3> (withFolders));
    }

    // The names of the last case as they are, so that the comparison above is no comparison of two wrong ones.
    const auto last = outcome (cases.back(), true);
    // The earlier transfer holds the plain name, and the stale file at number 2 has been removed,
    // so number 2 is free to be taken and nothing is left on disk.
    EXPECT_EQ (std::get<0> (last), "kick.wav(2).vtdown");
    EXPECT_EQ (std::get<2> (last), "");

    // A transfer made with the pass's folders writes its file where it should.
    folders.userFolder().deleteRecursively();
    DownloadMediaFileTask::Folders passFolders;
    DownloadMediaFileTask task (url (10, "k"), kick.get(), target, passFolders, parent.get(), onFinished);
    ASSERT_TRUE (run ({ &task }));
    EXPECT_FALSE (task.m_failed);
    EXPECT_EQ (target.getSize(), 10);
    EXPECT_TRUE (leftovers (folder).isEmpty());
}

// A transfer that ends well by the network's measure is still refused when its bytes contradict
// the item. Size and hash are each checked only where given, upper and lower case of the hash are
// equal, and a hash of another form is passed over. A refusal leaves the old file and logs once.
TEST_F (DownloadTaskTest, BytesOtherThanTheServicesFileAreAFailedTransfer)
{
    const auto content = vt::test::generatedContent ("sample", 5000);
    const auto digest = Fingerprint::ofData (content.data(), content.size());

    struct Case
    {
        const char* name;
        /** What the service says of the file: its size (0: none) and its hash (empty: none). */
        juce::int64 size;
        juce::String hash;
        bool taken;
    };

    const Case cases[] = {
        { "size and hash match", 5000, digest, true },
        { "only the size, matching", 5000, {}, true },
        { "only the hash, matching", 0, digest, true },
        { "hash in capitals", 5000, digest.toUpperCase(), true },
        { "neither given", 0, {}, true },
        { "a hash that is no SHA-256", 5000, "service-hash", true },
        { "other size", 5001, digest, false },
        { "other size, no hash", 26, {}, false },
        { "other hash", 5000, Fingerprint::ofData ("x", 1), false },
        { "other hash, no size", 0, Fingerprint::ofData ("x", 1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* object = new juce::DynamicObject();
        object->setProperty ("filename", "sample.wav");
        object->setProperty ("size", c.size);
        object->setProperty ("hash", c.hash);
        VTMediaLibFile item (juce::var (object), nullptr, Origin::Application);
        const auto target = item.getItemAsFile();
        // The old content is written anew for each case, because all cases share one file name and
        // an accepted transfer has replaced it.
        target.getParentDirectory().createDirectory();
        ASSERT_TRUE (target.replaceWithText ("previous"));
        finished = 0;

        DownloadMediaFileTask task (url (5000, "sample"), &item, parent.get(), onFinished);
        ASSERT_TRUE (run ({ &task }));
        EXPECT_EQ (finished, 1);
        EXPECT_EQ (task.m_failed, !c.taken);
        EXPECT_TRUE (leftovers (target.getParentDirectory()).isEmpty());

        if (c.taken)
        {
            EXPECT_EQ (task.getReceivedDigest(), digest);
            EXPECT_EQ (target.getSize(), 5000);
        }
        else
        {
            EXPECT_EQ (target.loadFileAsString(), "previous");
            // All 5000 bytes did arrive and had been counted, so this zero shows that a refusal
            // after the last byte takes them back just as a broken connection does.
            EXPECT_EQ (task.m_processedDataSize.load(), 0u);
            EXPECT_EQ (
                logger.recordsContaining ("[Error]\nDownloadMediaFileTask: what arrived for " + target.getFullPathName()).size(),
                1);
        }

        // The records are counted for each case, so the log must be emptied before the next one;
        // the failures all name the same target path.
        logger.clear();
    }
}

// The temporary name is chosen when the task is made, but the file is opened later, and something
// else may hold the name by then. Opening it through the link would overwrite the victim. The
// transfer must still succeed, with the link left in its place.
TEST_F (DownloadTaskTest, ALinkPlantedAtTheTemporaryNameIsNeverFollowed)
{
    auto item = sound ("snare.wav", 5000);
    const auto target = item->getItemAsFile();
    target.getParentDirectory().createDirectory();

    DownloadMediaFileTask task (url (5000, "snare"), item.get(), parent.get(), onFinished);
    const auto planted = task.getTemporaryFile();
    const auto victim = folders.root.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));

    // Planted after the name was chosen, before the transfer starts.
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (run ({ &task }));
    EXPECT_FALSE (task.m_failed);
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_EQ (target.getSize(), 5000);

    struct stat info;
    // `lstat` describes the link itself. A plain `stat` would follow it and report the victim, a
    // regular file, so the check for a link could not succeed.
    ASSERT_EQ (::lstat (planted.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode)); // left as it was
}

// Six kinds of failure run side by side in one folder, so the taking back of bytes is tried while
// other transfers are counting. The redirect is among them because any answer outside the 2xx
// range is a failure here, not an address to follow.
TEST_F (DownloadTaskTest, FailedTransfersLeaveTheFileAndNoTemporaryFile)
{
    struct Case
    {
        const char* name;
        const char* kind;
        int value;
    };

    const Case cases[] = {
        { "reset", "reset", 1 },     { "truncated", "truncate", 1 }, { "missing", "status", 404 },
        { "broken", "status", 500 }, { "moved", "status", 302 },     { "stalled", "stall_ms", 20000 },
    };

    // The stall of 20000 ms is shorter than the 30000 ms `run` allows, so the deadline would not
    // end that transfer. This limit has to make it fail.
    engine.setLowSpeedLimit (1, 2);
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    // Declared after the items, so the tasks are destroyed before the items they point to.
    std::vector<std::unique_ptr<DownloadMediaFileTask>> tasks;
    parent->m_totalDataSize = 6 * 200000;

    for (auto& c : cases)
    {
        items.push_back (sound (juce::String (c.name) + ".wav", 200000));
        const auto target = items.back()->getItemAsFile();
        target.getParentDirectory().createDirectory();
        target.replaceWithText ("previous " + juce::String (c.name));
        // The rule names the path as the service sees it, with the size and name that `url` puts
        // into the address. Each case has its own name, so its fault touches no other transfer.
        fault ("/files/gen/200000/" + juce::String (c.name), c.kind, c.value);
        tasks.push_back (
            std::make_unique<DownloadMediaFileTask> (url (200000, c.name), items.back().get(), parent.get(), onFinished));
        engine.addToQueue (tasks.back().get(), false);
    }

    ASSERT_TRUE (run ({}));
    // The finished function is called for failures too; whoever counts the calls has to look at
    // `m_failed` to tell them apart.
    EXPECT_EQ (finished, 6);

    for (size_t i = 0; i < tasks.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_TRUE (tasks[i]->m_failed);
        EXPECT_EQ (items[i]->getItemAsFile().loadFileAsString(), "previous " + juce::String (cases[i].name));
        EXPECT_EQ (tasks[i]->m_processedDataSize.load(), 0u);
    }

    EXPECT_TRUE (leftovers (items[0]->getItemAsFile().getParentDirectory()).isEmpty());
    EXPECT_EQ (parent->m_processedDataSize.load(), 0u); // what failed transfers had counted was taken back
}

// Only the parent is aborted; the engine's own stop flag stays down. The transfer therefore has to
// notice its parent's state while it runs, end as a failure and let the engine finish by itself
// within the deadline.
TEST_F (DownloadTaskTest, AStoppedParentCancelsTheTransfer)
{
    auto item = sound ("long.wav", 2000000);
    const auto target = item->getItemAsFile();
    target.getParentDirectory().createDirectory();
    target.replaceWithText ("old");

    std::atomic<bool> abortedOnce { false };
    DownloadMediaFileTask task (url (2000000, "long", 200000), item.get(), parent.get(), onFinished);

    std::thread stopper (
        [&]
        {
            // Waits for counted bytes, so the abort meets a transfer in progress and not one that
            // has yet to start. At 200000 bytes per second the whole would take about ten seconds,
            // which leaves room for that.
            waitUntil ([&] { return task.m_processedDataSize.load() > 0; }, 10000);
            parent->abort (juce::dontSendNotification);
            abortedOnce = true;
        });

    ASSERT_TRUE (run ({ &task }));
    stopper.join();
    EXPECT_TRUE (abortedOnce.load());
    EXPECT_TRUE (task.m_failed);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_TRUE (leftovers (target.getParentDirectory()).isEmpty());
    EXPECT_EQ (logger.recordsContaining ("finishTask, code 42").size(), 1);
}

// The download itself succeeds and only the last move cannot: the target's name belongs to a
// folder, and the file inside keeps it from being removed as an empty one. The 1000 bytes already
// counted must go again, and so must the temporary file.
TEST_F (DownloadTaskTest, AFailedRenameIsAFailure)
{
    auto item = sound ("folder.wav", 1000);
    const auto target = item->getItemAsFile();
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside").replaceWithText ("x")); // a folder that is not empty

    DownloadMediaFileTask task (url (1000, "f"), item.get(), parent.get(), onFinished);
    ASSERT_TRUE (run ({ &task }));
    EXPECT_TRUE (task.m_failed);
    EXPECT_TRUE (target.getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (leftovers (target.getParentDirectory()).isEmpty());
    EXPECT_EQ (parent->m_processedDataSize.load(), 0u);
}

// With `m_handOver` set the engine stops short of the end: it passes the task on, and the owner
// finishes it with `completeOnDisk` on a thread of its choice. That call replaces the file or
// clears up, settles the bytes and calls the finished function, for a failed transfer as for a
// good one.
TEST_F (DownloadTaskTest, AHandedOverTransferEndsWhereItsOwnerCompletesIt)
{
    auto good = sound ("hat.wav", 50000);
    auto bad = sound ("tom.wav", 50000);

    for (auto* item : { good.get(), bad.get() })
    {
        ASSERT_TRUE (item->getItemAsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (item->getItemAsFile().replaceWithText ("old"));
    }

    fault ("/files/gen/50000/tom", "status", 500);
    DownloadMediaFileTask goodTask (url (50000, "hat"), good.get(), parent.get(), onFinished);
    DownloadMediaFileTask badTask (url (50000, "tom"), bad.get(), parent.get(), onFinished);
    std::vector<DownloadMediaFileTask*> handed;
    std::mutex handedLock;

    for (auto* task : { &goodTask, &badTask })
        task->m_handOver = [&] (DownloadMediaFileTask* t)
        {
            // The function is called from the engine's side, not from the test's thread, so the
            // list is guarded. It may be read without the lock below because `run` has joined the
            // runner by then.
            const std::lock_guard<std::mutex> lock (handedLock);
            handed.push_back (t);
        };

    ASSERT_TRUE (run ({ &goodTask, &badTask }));

    // The engine has only handed them over: the complete bytes wait, closed, beside the old file.
    EXPECT_EQ (handed.size(), 2u);
    EXPECT_EQ (finished, 0);
    EXPECT_EQ (good->getItemAsFile().loadFileAsString(), "old");
    EXPECT_EQ (goodTask.getTemporaryFile().getSize(), 50000);

    goodTask.completeOnDisk();
    badTask.completeOnDisk();
    EXPECT_EQ (finished, 2);

    EXPECT_FALSE (goodTask.m_failed);
    juce::MemoryBlock data;
    ASSERT_TRUE (good->getItemAsFile().loadFileAsData (data));
    EXPECT_EQ (std::string (static_cast<const char*> (data.getData()), data.getSize()),
               vt::test::generatedContent ("hat", 50000));

    EXPECT_TRUE (badTask.m_failed);
    EXPECT_EQ (bad->getItemAsFile().loadFileAsString(), "old");
    EXPECT_TRUE (leftovers (good->getItemAsFile().getParentDirectory()).isEmpty());
    // Just the good transfer's 50000 remain; completing the failed one adds nothing.
    EXPECT_EQ (parent->m_processedDataSize.load(), 50000u);
}

// A preset made of several files shows progress for all of them, so its task listens to the
// source's task. Its own 1000 bytes and the 4000 it hears of make 5000.
TEST_F (DownloadTaskTest, ComponentBytesCountForTheItemAndOnceForTheParent)
{
    auto preset = sound ("preset.zbp", 1000);
    auto source = sound ("source.zbs", 4000);
    preset->getItemAsFile().getParentDirectory().createDirectory();

    DownloadMediaFileTask presetTask (url (1000, "preset"), preset.get(), parent.get(), onFinished);
    DownloadMediaFileTask sourceTask (url (4000, "source"), source.get(), parent.get(), onFinished);
    // Replaces the 1000 taken from the item by the sum of both files. With the old total, progress
    // would be complete after the preset's own bytes and pass 1 with the source's.
    presetTask.m_totalDataSize = 5000;
    sourceTask.addListener (&presetTask);
    parent->m_totalDataSize = 5000;

    ASSERT_TRUE (run ({ &sourceTask, &presetTask }));
    EXPECT_FALSE (presetTask.m_failed);
    EXPECT_FALSE (sourceTask.m_failed);
    EXPECT_EQ (presetTask.m_processedDataSize.load(), 5000u);
    EXPECT_DOUBLE_EQ (presetTask.m_progress, 1.0);
    EXPECT_EQ (sourceTask.m_processedDataSize.load(), 4000u);
    // Both tasks have the same parent, and the source reports its bytes there itself. If the
    // preset also passed on what it hears, the parent would count 4000 twice and end at 9000.
    EXPECT_EQ (parent->m_processedDataSize.load(), 5000u);
}
} // namespace
