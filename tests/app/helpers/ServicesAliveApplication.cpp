// The application with every process-wide service alive and busy when it is asked to quit: the REST client
// on the local service's environment, the connectivity checker probing, the shared connection state, the
// folder manager with a user's folders, the folder watchers, the image cache, the database connector, the
// user's profile keeper, media library manager and packs manager, the feature manager's flag client polling, and
// views whose own work runs until they are told to end it.
//
//     vt_services_alive_app <service base URL>
//
// Once everything runs it writes "services-alive" into the properties folder; after the application's own
// shutdown() it writes "services-left", listing the services that shutdown() left alive (none, one a line).
#include "app/AppViews.h"
#include "app/VantrelleClientApplication.h"
#include "core/FeatureManager.h"
#include "core/FileSystemWatcher.h"
#include "audio/PrelistenManager.h"
#include "core/FoldersManager.h"
#include "core/NativeFileSystemWatcher.h"
#include "core/UserSettings.h"
#include "database/DBConnector.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/ImageCacher.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

namespace
{
/** Whether the application has ended the views' work. */
bool viewWorkEnded = false;

/** Views without windows, whose work (the drawing the real ones do on threads of their own) lasts until the
    application ends it. */
class WorkingViews : public AppViews
{
public:
    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override { return nullptr; }
    std::unique_ptr<juce::Component> createLoginWindow (VTLoginProtocol&) override { return nullptr; }
    std::unique_ptr<juce::Component> createMainWindow (juce::PropertiesFile*) override { return nullptr; }
    void deleteTaskPanel() override { }
    void endViewWork() override { viewWorkEnded = true; }
};
} // namespace

class ServicesAliveApplication : public VantrelleClientApplication
{
public:
    ServicesAliveApplication() : VantrelleClientApplication (std::make_unique<WorkingViews>()) { }

    // Test runs side by side on one machine each start their own copy: JUCE's single-instance lock is
    // machine-wide, and the second copy would otherwise hand over to the first and end at once.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        VantrelleClientApplication::initialise (commandLine);
        const auto serviceUrl = commandLine.trim().unquoted();

        m_settings = std::make_unique<juce::PropertiesFile> (UserSettings::getSettingsFile(), UserSettings::getOptions());
        UserSettings::seedDeploymentDefaults (*m_settings);
        VTAPI::getInstance()->setUserSettings (m_settings.get());
        FoldersManager::getInstance()->setUserFolders ("smoke@velkora.example", "LocalEnvironment", {});
        FileSystemWatcher::getInstance();
        ImageCacher::getInstance();
        DBConnector::getInstance();
        UserInfoManager::getInstance();
        SoundPacksManager::getInstance();
        MediaLibManager::getInstance();
        PrelistenManager::singletonHolder.get();

        VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };
        auto* checker = OnlineChecker::getInstance();
        checker->startTimer (50);
        checker->startThread();
        CurlShare::releaseHandle (CurlShare::getInstance()->getCurlOnlineHandle());

        auto* config = new juce::DynamicObject();
        config->setProperty ("mobileKey", m_settings->getValue (UserSettings::FEATURE_FLAGS_MOBILE_KEY));
        config->setProperty ("flagsURL", serviceUrl + "flags");
        config->setProperty ("flagsPollIntervalMs", 20);
        m_featureManager->init (juce::var (config), nullptr);

        FoldersManager::getPropertiesFolder().getChildFile ("services-alive").replaceWithText (serviceUrl);
    }

    void shutdown() override
    {
        VantrelleClientApplication::shutdown();

        juce::StringArray left;
        if (FileSystemWatcher::getInstanceWithoutCreating() != nullptr)
            left.add ("FileSystemWatcher");
        if (NativeFileSystemWatcher::getInstanceWithoutCreating() != nullptr)
            left.add ("NativeFileSystemWatcher");
        if (ImageCacher::getInstanceWithoutCreating() != nullptr)
            left.add ("ImageCacher");
        if (UserInfoManager::getInstanceWithoutCreating() != nullptr)
            left.add ("UserInfoManager");
        if (MediaLibManager::getInstanceWithoutCreating() != nullptr)
            left.add ("MediaLibManager");
        if (PrelistenManager::getInstanceWithoutCreating() != nullptr)
            left.add ("PrelistenManager");
        if (SoundPacksManager::getInstanceWithoutCreating() != nullptr)
            left.add ("SoundPacksManager");
        if (DBConnector::getInstanceWithoutCreating() != nullptr)
            left.add ("DBConnector");
        if (FoldersManager::getInstanceWithoutCreating() != nullptr)
            left.add ("FoldersManager");
        if (VTAPI::getInstanceWithoutCreating() != nullptr)
            left.add ("VTAPI");
        if (OnlineChecker::getInstanceWithoutCreating() != nullptr)
            left.add ("OnlineChecker");
        if (CurlShare::getInstanceWithoutCreating() != nullptr)
            left.add ("CurlShare");
        if (VTHttp::m_checkOnlineHandler)
            left.add ("VTHttp::m_checkOnlineHandler");
        if (!viewWorkEnded)
            left.add ("the views' work");

        FoldersManager::getPropertiesFolder().getChildFile ("services-left").replaceWithText (left.joinIntoString ("\n"));
        m_settings = nullptr;
    }

private:
    juce::SharedResourcePointer<FeatureManager> m_featureManager;
    std::unique_ptr<juce::PropertiesFile> m_settings;
};

START_JUCE_APPLICATION (ServicesAliveApplication)
