#pragma once

// What the media library manager's tests against the service emulator share: the emulator and a settings file
// for the suite, a library folder of its own per test, the signed-in profile, the connectivity checker driven
// online or offline, the wait for the manager's start-up tasks, reading the emulator's request log, the service's
// popular sounds and a folder of the user's on disk.
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/SoundListRequest.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/DevService.h"
#include "support/FeatureFlagSwitch.h"
#include "support/SharedState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vt::test
{
/** A JSON object of the members, in order. */
inline juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        object->setProperty (name, value);

    return juce::var (object);
}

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

/** Makes the emulator's library routes describe the item with the keys of `set` in place of its own and without
    the keys of `drop`, until its faults are cleared. */
inline void changeServiceItem (const DevService& service, juce::int64 id, const juce::var& set,
                               const juce::StringArray& drop = {})
{
    auto* change = new juce::DynamicObject();
    change->setProperty ("id", id);

    if (set.isObject())
        change->setProperty ("set", set);

    juce::Array<juce::var> dropped;

    for (const auto& key : drop)
        dropped.add (key);

    change->setProperty ("drop", dropped);
    const auto answer = service.send ("POST", "_test/faults/item", juce::JSON::toString (juce::var (change), true),
                                      { "Content-Type: application/json" });
    EXPECT_EQ (answer.status, 200) << answer.body;
}

/** The decoded (name, value) entries of a recorded request's form body, in the order they were sent. */
inline std::vector<std::pair<juce::String, juce::String>> formEntries (const juce::var& request)
{
    std::vector<std::pair<juce::String, juce::String>> entries;
    const auto decode = [] (const juce::String& text) { return juce::URL::removeEscapeChars (text.replace ("+", " ")); };

    for (const auto& pair : juce::StringArray::fromTokens (request["body"].toString(), "&", {}))
        if (pair.isNotEmpty())
            entries.emplace_back (decode (pair.upToFirstOccurrenceOf ("=", false, false)),
                                  decode (pair.fromFirstOccurrenceOf ("=", false, false)));

    return entries;
}

/** The values of a form field in a recorded request's body, in order. */
inline juce::StringArray formValues (const juce::var& request, const juce::String& name)
{
    juce::StringArray values;

    for (const auto& entry : formEntries (request))
        if (entry.first == name)
            values.add (entry.second);

    return values;
}

/** Database rows by their id. */
inline std::map<juce::int64, juce::var> rowsById (const juce::Array<juce::var>& rows)
{
    std::map<juce::int64, juce::var> byId;

    for (const auto& row : rows)
        byId[(juce::int64)row["id"]] = row;

    return byId;
}

/** The downloaded-item rows of the database by id. */
inline std::map<juce::int64, juce::var> downloadedRows (DBWrapper& db)
{
    juce::Array<juce::var> rows;
    db.getDownloadedSounds (rows);
    return rowsById (rows);
}

/** The offline rows of the database by id. */
inline std::map<juce::int64, juce::var> offlineRows (DBWrapper& db)
{
    juce::Array<juce::var> rows;
    db.getOfflineFiles (rows);
    return rowsById (rows);
}

/** The ids of the service's first page of popular sounds, asked for as the home page's list asks, the first
    `most` of them. */
inline juce::Array<juce::int64> servicePopularSoundIds (int most = std::numeric_limits<int>::max())
{
    MediaLibFilterModel filter;
    filter.mediaType = MediaType::Popular;
    filter.sortBy = 3;
    filter.loadRemainingFilters = false;
    const auto request = SoundListRequest::make (filter, 1, 0);
    const auto answer = juce::JSON::parse (VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr));
    juce::Array<juce::int64> ids;

    if (const auto* results = answer["results"].getArray())
        for (const auto& element : *results)
            if (ids.size() < most)
                ids.add (static_cast<juce::int64> (element["id"]));

    return ids;
}

/** Records a folder of the user's, "User/Drums", as this computer's content and makes it on disk: a list
    answered from this computer's content shows it. */
inline void addLocalDrumsFolder()
{
    VTMediaLibFile folder (
        jsonObject ({ { "id", 700101 }, { "title", "Drums" }, { "type", "folder" }, { "relativePath", "User/Drums" } }), nullptr,
        VTMediaLibFile::DataOrigin::Application);
    DBWrapper().addDownloadedSounds ({ &folder });
    ASSERT_TRUE (folder.getItemAsFile().createDirectory().wasOk());
}

/** Keeps the feature manager's tag-creation flag for the test, switched as the service would. */
class EditTagsFlag
{
public:
    void set (bool enabled) { ASSERT_TRUE (flag.set (enabled)); }

private:
    FeatureFlagSwitch flag { Feature::editTags, "harbex-edit_tags" };
};

/** The base of the fixtures of the manager's tests against the emulator. The suite's service, settings file
    and request layer stay for all its tests; each test's own pieces (library folder, profile) are made by the
    fixture's SetUp from the steps below. */
class ManagerTestFixture : public ::testing::Test
{
protected:
    /** Starts the emulator with a settings file of the suite's own that points the request layer at it, and
        signs the demo account in when asked. */
    static void startService (bool signIn = true)
    {
        service = std::make_unique<DevService>();
        settings = std::make_unique<juce::PropertiesFile> (makeTempFolder ("settings").getChildFile ("test.settings"),
                                                           UserSettings::getOptions());
        service->installEnvironment (*settings);
        VTAPI::getInstance()->setUserSettings (settings.get());

        if (signIn)
            VTAPI::getInstance()->setToken (service->signIn());
    }

    /** Ends what startService made. */
    static void stopService()
    {
        VTAPI::deleteInstance();
        settings.reset();
        service.reset();
    }

    /** startService, after a snapshot of the process's shared state that stopServiceAndRestore puts back. */
    static void startServiceWithSnapshot (bool signIn = true)
    {
        suiteState = std::make_unique<SharedStateSnapshot>();
        startService (signIn);
    }

    static void stopServiceAndRestore()
    {
        stopService();
        suiteState->restore();
        suiteState.reset();
    }

    /** A library folder of the test's own, for the demo account. */
    void useOwnLibrary()
    {
        root = makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders (DevService::demoEmail, "LocalEnvironment", root.getFullPathName());
    }

    /** The profile the manager refreshes from the service, as the demo user without permissions. */
    void useDemoProfile()
    {
        user = UserInfoManager::getInstance()->getCurrentUser();
        user->id = 2;
        user->permissions = 0;
    }

    /** The usual start of a test: a snapshot of the shared state, a library of its own, the demo profile, online
        (with the checker's timer held still when asked) and no faults left from before. */
    void startTestOnline (bool keepTimerStopped = false)
    {
        testState = std::make_unique<SharedStateSnapshot>();
        useOwnLibrary();
        useDemoProfile();
        setOnline (true, keepTimerStopped);
        service->clearFaults();
    }

    /** Deletes the manager, lets what it posted run, then deletes the packs manager its synchronisation made
        (waiting for the requests it has in flight) and the profile keeper, in the application's order. */
    static void deleteManagerAndProfile()
    {
        MediaLibManager::deleteInstance();
        runMessageLoopFor (20);
        SoundPacksManager::deleteInstance();
        UserInfoManager::deleteInstance();
    }

    /** Makes the connectivity checker answer as given by probing an address that answers or one that does not.
        With keepTimerStopped the checker's timer is stopped in any case, so that it cannot change the state
        during the test. */
    static void setOnline (bool online, bool keepTimerStopped = false)
    {
        auto* checker = OnlineChecker::getInstance();
        OnlineChecker::setProbeAddress (online ? service->baseUrl() + "probe" : "http://127.0.0.1:1/");

        if (checker->isOnline() == online)
        {
            if (keepTimerStopped)
                checker->stopTimer();

            return;
        }

        checker->stopTimer();
        // A probe already under way may have read the old address: one more is started whenever none runs until
        // the state has changed.
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                if (checker->isOnline() == online)
                    return true;
                if (!checker->isThreadRunning())
                    checker->startThread();
                return false;
            },
            10000));
        checker->stopTimer();
    }

    /** True once none of the manager's running tasks and not its tag load is on its thread. */
    static bool startupTasksEnded (MediaLibManager& m)
    {
        {
            const juce::ScopedLock sl (m.m_runningTasks.getLock());

            for (auto& task : m.m_runningTasks)
                if (task->isThreadRunning())
                    return false;
        }

        return !m.m_loadTagsTask->isThreadRunning();
    }

    /** Waits until the manager's start-up tasks have ended and lets what they posted run. */
    static void waitForStartupTasks (MediaLibManager& m)
    {
        EXPECT_TRUE (runMessageLoopWhileProgressing ([&] { return startupTasksEnded (m); }, workOf ({ service->pid() })));
        runMessageLoopFor (30);
    }

    /** Waits until the start-up tasks and the first library scan, which the start-up load arms through the
        message thread once it has ended, are over: the load, then the message thread's arming, then the scan. */
    static void waitForFirstScan (MediaLibManager& m)
    {
        const auto idle = [&] {
            return startupTasksEnded (m) && !m.m_checkLocalFilesTimer.isTimerRunning()
                && !m.m_checkLocalFilesTask->isThreadRunning();
        };

        // As long as the manager's threads or the emulator work.
        const auto working = workOf ({ service->pid() });
        EXPECT_TRUE (runMessageLoopWhileProgressing (idle, working));
        runMessageLoopFor (50);
        EXPECT_TRUE (runMessageLoopWhileProgressing (idle, working));
        runMessageLoopFor (30);
    }

    /** True while the task is neither queued nor running. */
    static bool isIdle (const VTServerTask& task) { return !task.isThreadRunning() && !task.isRunning() && !task.m_pending; }

    /** The recorded path of a request with its escapes undone. */
    static juce::String pathOf (const juce::var& request) { return juce::URL::removeEscapeChars (request["path"].toString()); }

    /** The recorded requests whose path (escapes undone) contains the text, of the method when one is given. */
    static juce::Array<juce::var> requestsTo (const juce::String& pathPart, const juce::String& method = {})
    {
        juce::Array<juce::var> found;

        for (const auto& request : service->recentRequests())
            if (pathOf (request).contains (pathPart) && (method.isEmpty() || request["method"] == method))
                found.add (request);

        return found;
    }

    /** The first page of a category's cloud list as the service answers it. */
    static juce::Array<juce::var> serviceList (const juce::String& category, const juce::String& filetype, int count = 50)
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

    static inline std::unique_ptr<DevService> service;
    static inline std::unique_ptr<juce::PropertiesFile> settings;
    static inline std::unique_ptr<SharedStateSnapshot> suiteState;
    std::unique_ptr<SharedStateSnapshot> testState;
    /** The folders root of the test. */
    juce::File root;
    std::shared_ptr<VTUser> user;
};
} // namespace vt::test
