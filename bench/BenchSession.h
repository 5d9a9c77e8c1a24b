#pragma once

// What the benchmark programs that run the media library manager against the service emulator share: the
// message loop run until a condition holds, the sign-in to the service of an environment file, and the end of
// the manager's start-up loads.
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace bench
{
/** Runs the message loop until the condition holds; false when `timeoutMs` (never when negative) passed first. */
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

/** Selects the environment file's service in a settings file of this run (kept in `settings`), signs in with
    the e-mail and password and points the request layer and the connectivity probe at it. False when the
    service refuses. */
inline bool signIn (const juce::File& environment, const juce::String& email, const juce::String& password,
                    std::unique_ptr<juce::PropertiesFile>& settings)
{
    const auto properties = FoldersManager::getPropertiesFolder();
    auto installed = properties.getChildFile ("Environments").getChildFile ("LocalEnvironment");
    installed.getParentDirectory().createDirectory();
    environment.copyFileTo (installed);
    settings = std::make_unique<juce::PropertiesFile> (properties.getChildFile ("bench.settings"), UserSettings::getOptions());
    settings->setValue (UserSettings::SELECTED_ENVIRONMENT, installed.getFullPathName());
    VTAPI::getInstance()->setUserSettings (settings.get());

    juce::String token;

    try
    {
        VTAPI::Params params;
        params.insert ({ "email", { email, TextPart } });
        params.insert ({ "password", { password, TextPart } });
        token = VTJson::parse (VTAPI::call (VTAPI::login, {}, params, nullptr))["token"].toString();
    }
    catch (const VTHttp::HttpException&)
    {
    }

    if (token.isEmpty())
        return false;

    VTAPI::getInstance()->setToken (token);
    OnlineChecker::setProbeAddress (VTAPI::getInstance()->getOnlineCheckURL());
    return true;
}

/** True once none of the manager's start-up loads (its running tasks and the tag load) is on its thread. */
inline bool startupEnded (MediaLibManager& manager)
{
    const juce::ScopedLock sl (manager.m_runningTasks.getLock());

    for (auto& task : manager.m_runningTasks)
        if (task->isThreadRunning())
            return false;

    return !manager.m_loadTagsTask->isThreadRunning();
}
/** True once none of the packs manager's tasks (its start-up loads among them) is on its thread. */
inline bool packLoadsEnded (SoundPacksManager& packs)
{
    const juce::ScopedLock sl (packs.m_runningTasks.getLock());

    for (auto& task : packs.m_runningTasks)
        if (task->isThreadRunning())
            return false;

    return true;
}
} // namespace bench
