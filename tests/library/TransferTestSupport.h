#pragma once

// The media library manager's transfers against the service emulator: a signed-in library of its own per
// test, the manager, its tasks and the alerts and notifications it would show.
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "database/DBConnector.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "model/VTUser.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vt::test
{
/** A fault rule of the emulator; times 0 applies it to every matching request. */
inline juce::var faultRule (const juce::String& path, const juce::String& kind, const juce::var& value, int times = 0,
                            const juce::String& method = {})
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    object->setProperty (juce::Identifier (kind), value);

    if (times > 0)
        object->setProperty ("times", times);

    if (method.isNotEmpty())
        object->setProperty ("method", method);

    return juce::var (object);
}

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

class LibraryTransfersTest : public ::testing::Test
{
protected:
    // The tests of the suite share one process: each test leaves the process's shared state as it found it
    // (the suite's service, request layer and connectivity checker stay; everything a test makes goes).
    static void SetUpTestSuite()
    {
        previousProbeAddress = OnlineChecker::getProbeAddress(); // the environment sets its own
        service = std::make_unique<DevService>();
        settings = std::make_unique<juce::PropertiesFile> (makeTempFolder ("settings").getChildFile ("test.settings"),
                                                           UserSettings::getOptions());
        service->installEnvironment (*settings);
        VTAPI::getInstance()->setUserSettings (settings.get());
        VTAPI::getInstance()->setToken (service->signIn());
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
        VTAPI::deleteInstance();
        settings.reset();
        service.reset();
    }

    void SetUp() override
    {
        root = makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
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

    /** Makes the connectivity checker answer as given. */
    static void setOnline (bool online)
    {
        auto* checker = OnlineChecker::getInstance();
        OnlineChecker::setProbeAddress (online ? service->baseUrl() + "probe" : "http://127.0.0.1:1/");

        if (checker->isOnline() == online)
            return;

        checker->stopTimer();
        checker->startThread();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return checker->isOnline() == online; }, 10000));
        checker->stopTimer();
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

            EXPECT_TRUE (runMessageLoopUntil (
                [&]
                {
                    const juce::ScopedLock sl (m->m_runningTasks.getLock());
                    for (auto& task : m->m_runningTasks)
                        if (task->isThreadRunning())
                            return false;
                    return !m->m_loadTagsTask->isThreadRunning();
                },
                15000));
            runMessageLoopFor (30);

            // The start-up restore arms the offline synchronisation; its run must be over before a test starts.
            EXPECT_TRUE (runMessageLoopUntil (
                [&]
                {
                    const auto& sync = m->m_offlineSyncTask;
                    return !m->m_offlineSyncTimer.isTimerRunning() && !sync->isThreadRunning() && !sync->isRunning()
                        && !sync->m_pending;
                },
                15000));
            service->forgetRequests();
        }

        return *m;
    }

    /** Runs the message loop until the pull task has ended and left the queue and the manager's lists... */
    bool waitForTask (const std::shared_ptr<MediaLibPullTask>& task, int timeoutMs = 30000)
    {
        auto& m = manager();
        return runMessageLoopUntil (
            [&]
            {
                const juce::ScopedLock sl (m.m_alerts.getLock());
                // ...and every other holder has let go: the queue, the manager's lists.
                return !task->m_pending && !m.m_pullTasks.contains (task) && task.use_count() == 1;
            },
            timeoutMs);
    }

    /** The first page of a category's cloud list as the service answers it. */
    juce::Array<juce::var> serviceList (const juce::String& category, const juce::String& filetype, int count = 50)
    {
        VTAPI::Params params;
        params.insert ({ "page", { "1", TextPart } });
        params.insert ({ "num_per_page", { juce::String (count), TextPart } });

        if (filetype.isNotEmpty())
            params.insert ({ "filetypes[]", { filetype, TextPart } });

        const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getSounds, { category }, params, nullptr));
        juce::Array<juce::var> results;

        if (const auto* array = answer["results"].getArray())
            for (const auto& element : *array)
                if (element.isObject())
                    results.add (element);

        return results;
    }

    /** The manager's item for a service element (made and registered when new). */
    VTMediaLibFile* cloudItem (const juce::var& element)
    {
        juce::Array<VTMediaLibFile*> collected;
        return manager().mergeCloudResult (element, MediaType::Factory, collected);
    }

    /** The recorded requests whose path contains the text. */
    juce::Array<juce::var> requestsTo (const juce::String& pathPart, const juce::String& method = {})
    {
        juce::Array<juce::var> found;

        for (const auto& request : service->recentRequests())
            if (request["path"].toString().contains (pathPart) && (method.isEmpty() || request["method"] == method))
                found.add (request);

        return found;
    }

    /** The values of a form field in a recorded request's body, in order. */
    static juce::StringArray formValues (const juce::var& request, const juce::String& name)
    {
        juce::StringArray values;

        for (const auto& pair : juce::StringArray::fromTokens (request["body"].toString(), "&", {}))
            if (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false).replace ("+", " ")) == name)
                values.add (juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ")));

        return values;
    }

    static std::unique_ptr<DevService> service;
    static std::unique_ptr<juce::PropertiesFile> settings;
    static juce::String previousProbeAddress;
    juce::File root;
    std::shared_ptr<VTUser> user;
    RecordingLibraryListener listener;
    std::shared_ptr<ShownAlerts> alerts = std::make_shared<ShownAlerts>();
    bool managerReady = false;
};
} // namespace vt::test
