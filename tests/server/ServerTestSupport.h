#pragma once

// Helpers shared by the server layer's tests: the echo environment and a switch
// for the environment switcher's feature flag.
#include "core/FeatureManager.h"
#include "core/FlagClient.h"
#include "core/FoldersManager.h"
#include "core/VTLogger.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"
#include "support/DevService.h"
#include "support/FeatureFlagSwitch.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <BinaryData.h>

namespace vt::test
{
/** The properties folder's "Environments" folder. */
inline juce::File environmentsFolder()
{
    return FoldersManager::getPropertiesFolder().getChildFile ("Environments");
}

/** The embedded configuration of that name, parsed. */
inline juce::var builtinConfiguration (const juce::String& name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return juce::JSON::parse (juce::String::fromUTF8 (data, size));
}

/** A configuration with the built-in endpoint table whose routes all lead to the emulator's echo routes,
    which answer with exactly what they received. */
inline juce::String echoConfiguration (const DevService& service)
{
    auto config = builtinConfiguration ("DefaultEnvironment");
    config.getDynamicObject()->setProperty ("apiURL", service.baseUrl());
    config.getDynamicObject()->setProperty ("onlineCheckURL", service.baseUrl() + "probe");

    for (const auto& endpoint : config["endpoints"].getDynamicObject()->getProperties())
        endpoint.value.getDynamicObject()->setProperty ("Route", "_test/echo/" + endpoint.value["Route"].toString());

    return juce::JSON::toString (config);
}

/** Keeps the process's feature manager alive for the scope and lets the test switch the environment
    switcher flag through the manager's client, as the service would. */
class FlagSwitch
{
public:
    /** Starts the manager's client (first call only) and waits until the flag reads the given state. */
    bool setBackendSwitcher (bool enabled) { return flag.set (enabled); }

private:
    FeatureFlagSwitch flag { Feature::backendSwitcher, "harbex-backend_switcher" };
};

/** Puts back what the request layer's tests change in the process, for their tear-down: deletes the REST
    client, the connectivity checker and the shared connection state (the environment sets the probe
    address; requests make the connection state), and restores the probe address, the network-failure
    handler and the time limits. */
inline void resetRequestLayer()
{
    VTAPI::deleteInstance();
    VTHttp::m_checkOnlineHandler = nullptr;
    OnlineChecker::deleteInstance();
    OnlineChecker::setProbeAddress (OnlineChecker::DEFAULT_PROBE_ADDRESS);
    VTHttp::setTimeLimits ({});
    CurlShare::deleteInstance();
}

/** Every regular file below the folder, recursively. */
inline juce::Array<juce::File> allFilesBelow (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}
} // namespace vt::test
