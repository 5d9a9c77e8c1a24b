#pragma once

// The media library manager's transfers against the service emulator: a signed-in library of its own per
// test, the manager, its tasks and the alerts and notifications it would show.
#include "library/ManagerTestFixture.h"

#include "database/DBConnector.h"
#include "library/SoundPacksManager.h"
#include "model/ImageCacher.h"
#include "server/CurlShare.h"

#include <memory>

namespace vt::test
{
/** Records the manager's notifications. */
struct RecordingLibraryListener : IMediaLibManager::Listener
{
    void filesChanged (juce::Array<VTMediaLibFile*> files) override
    {
        const juce::ScopedLock sl (lock);
        changed.add (files);
    }

    void downloadStarted (juce::Array<VTMediaLibFile*> files) override
    {
        const juce::ScopedLock sl (lock);
        started.add (files);
    }

    void downloadFinished (juce::Array<VTMediaLibFile*> files) override
    {
        const juce::ScopedLock sl (lock);
        finished.add (files);
    }

    int numFinished() const
    {
        const juce::ScopedLock sl (lock);
        return finished.size();
    }

    juce::CriticalSection lock;
    juce::Array<juce::Array<VTMediaLibFile*>> changed, started, finished;
};

/** The alerts and desktop notifications the manager shows, as data. */
struct ShownAlerts
{
    juce::CriticalSection lock;
    juce::StringArray titles, texts, notifications;

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        juce::StringArray all;

        for (const auto& text : texts)
            all.addTokens (text, "\n", {});

        all.removeEmptyStrings();
        return all;
    }
};

class LibraryTransfersTest : public ManagerTestFixture
{
protected:
    // The tests of the suite share one process: each test leaves the process's shared state as it found it
    // (the suite's service, request layer and connectivity checker stay; everything a test makes goes).
    static void SetUpTestSuite()
    {
        previousProbeAddress = OnlineChecker::getProbeAddress(); // the environment sets its own
        startService();
        CurlShare::getInstance();
        VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };
        setOnline (true);
    }

    static void TearDownTestSuite()
    {
        OnlineChecker::deleteInstance();
        OnlineChecker::setProbeAddress (previousProbeAddress);
        VTHttp::m_checkOnlineHandler = nullptr;
        CurlShare::deleteInstance();
        stopService();
    }

    void SetUp() override
    {
        useOwnLibrary();
        user = std::make_shared<VTUser>();
        user->id = 2;
        user->permissions = 0;
        VTUser::setSignedInUser (user);
        service->clearFaults();
        service->forgetRequests();
    }

    void TearDown() override
    {
        service->clearFaults();

        if (auto* m = MediaLibManager::getInstanceWithoutCreating())
            m->removeListener (&listener);

        // The pack manager's tasks (a removal from a pack) call into the library manager: they are joined
        // first. A library task that asks for the pack manager while the library goes makes it again, so it
        // goes once more after.
        SoundPacksManager::deleteInstance();
        MediaLibManager::deleteInstance();
        SoundPacksManager::deleteInstance();
        UserInfoManager::deleteInstance();
        runMessageLoopFor (20);
        VTUser::setSignedInUser (nullptr);
        ImageCacher::deleteInstance();
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        setOnline (true);
    }

    /** The manager, settled after its start-up tasks, with its alerts and notifications recorded. */
    MediaLibManager& manager()
    {
        auto* m = MediaLibManager::getInstance();

        if (!managerReady)
        {
            managerReady = true;
            m->addListener (&listener);
            auto shown = alerts;
            m->m_alerts.setWindowFactory (
                [shown] (const juce::String& title, const juce::String& text)
                {
                    const juce::ScopedLock sl (shown->lock);
                    shown->titles.add (title);
                    shown->texts.add (text);
                    return std::make_unique<juce::Component>();
                });
            m->m_alerts.setNotifier (
                [shown] (const juce::String& title, const juce::String& text)
                {
                    const juce::ScopedLock sl (shown->lock);
                    shown->notifications.add (title + ": " + text);
                });

            // The first library scan arms the offline synchronisation: both must be over before a test
            // starts, or their requests and removals would land in the middle of it.
            waitForFirstScan (*m);

            // The start-up restore arms the offline synchronisation; its run must be over before a test starts.
            EXPECT_TRUE (runMessageLoopUntil (
                [&] { return !m->m_offlineSyncTimer.isTimerRunning() && isIdle (*m->m_offlineSyncTask); }, 15000));
            service->forgetRequests();
        }

        return *m;
    }

    /** How far a pull task has come: its progress, bytes, finished sub-tasks, texts and state. */
    static juce::String progressOf (MediaLibPullTask& task)
    {
        int finished = 0;
        {
            const juce::ScopedLock sl (task.m_finishedLock);
            finished = task.m_finishedSubTasks.size();
        }

        return juce::StringArray { juce::String (task.m_progress.load()), juce::String ((juce::int64)task.m_processedDataSize.load()),
                                   juce::String (finished), task.m_message.get(), task.m_filename.get(),
                                   juce::String ((int)task.m_pending.load()), juce::String ((int)task.m_ended.load()) }
            .joinIntoString ("|");
    }

    /** Runs the message loop until the pull task has ended and left the queue and the manager's lists, for as long
        as the task moves on: gives up once it has stood still for stallMs... */
    bool waitForTask (const std::shared_ptr<MediaLibPullTask>& task, int stallMs = 30000)
    {
        auto& m = manager();
        return runMessageLoopWhileProgressing (
            [&]
            {
                const juce::ScopedLock sl (m.m_alerts.getLock());
                // ...and every other holder has let go: the queue, the manager's lists.
                return !task->m_pending && !m.m_pullTasks.contains (task) && task.use_count() == 1;
            },
            [&] { return progressOf (*task); }, stallMs);
    }

    /** The manager's item for a service element (made and registered when new). */
    VTMediaLibFile* cloudItem (const juce::var& element)
    {
        juce::Array<VTMediaLibFile*> collected;
        return manager().mergeCloudResult (element, MediaType::Factory, collected);
    }

    static inline juce::String previousProbeAddress;
    RecordingLibraryListener listener;
    std::shared_ptr<ShownAlerts> alerts = std::make_shared<ShownAlerts>();
    bool managerReady = false;
};
} // namespace vt::test
