#pragma once

// What the library's helper programs share: the message loop run until a condition holds, and the start of a
// session as the application makes one (the emulator's environment installed, the account signed in, the
// library folder of that account in use).
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vt::helper
{
/** Runs the message loop until the condition holds; false when the time runs out first. */
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Installs the environment, signs the account in and uses the library folder below `root`. The settings
    file it returns stays in use by the request layer while it lives. */
inline std::unique_ptr<juce::PropertiesFile> startSession (const juce::File& environment, const juce::String& email,
                                                           const juce::String& password, const juce::String& root)
{
    const auto properties = FoldersManager::getPropertiesFolder();
    auto installed = properties.getChildFile ("Environments").getChildFile ("LocalEnvironment");
    installed.getParentDirectory().createDirectory();
    environment.copyFileTo (installed);
    auto settings = std::make_unique<juce::PropertiesFile> (properties.getChildFile ("helper.settings"), UserSettings::getOptions());
    settings->setValue (UserSettings::SELECTED_ENVIRONMENT, installed.getFullPathName());
    VTAPI::getInstance()->setUserSettings (settings.get());

    VTAPI::Params params;
    params.insert ({ "email", { email, TextPart } });
    params.insert ({ "password", { password, TextPart } });
    VTAPI::getInstance()->setToken (VTJson::parse (VTAPI::call (VTAPI::login, {}, params, nullptr))["token"].toString());
    OnlineChecker::setProbeAddress (VTAPI::getInstance()->getOnlineCheckURL());

    FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root);
    VTUser::setSignedInUser (std::make_shared<VTUser>());
    return settings;
}
} // namespace vt::helper
