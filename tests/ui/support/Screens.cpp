#include "ui/support/Screens.h"

#include "app/SignIn.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "core/UserData.h"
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
#include "server/VTHttp.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/TemporaryViewsHost.h"

#include <iostream>

#ifndef VT_SCREENS_DIR
#define VT_SCREENS_DIR "screens"
#endif

namespace vt::test
{
namespace
{
/** True once none of the manager's start-up tasks is running. */
bool startupTasksEnded (MediaLibManager& m)
{
    {
        const juce::ScopedLock sl (m.m_runningTasks.getLock());

        for (auto& task : m.m_runningTasks)
            if (task->isThreadRunning())
                return false;
    }

    return !m.m_loadTagsTask->isThreadRunning() && !m.m_checkLocalFilesTask->isThreadRunning();
}
} // namespace

SignedInDemo::SignedInDemo (const char* catalogue)
    : m_snapshot (std::make_unique<SharedStateSnapshot>())
    , m_previousProbe (OnlineChecker::getProbeAddress())
    , m_service (std::make_unique<DevService> (catalogue))
{
    m_root = makeTempFolder ("screens-library");
    m_settings = std::make_unique<juce::PropertiesFile> (makeTempFolder ("screens-settings").getChildFile ("screens.settings"),
                                                         UserSettings::getOptions());
    m_service->installEnvironment (*m_settings);
    VTAPI::getInstance()->setUserSettings (m_settings.get());
    UserData::setEncryptionKey ("the screens' user data key");
    CurlShare::getInstance();
    VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };
    OnlineChecker::setProbeAddress (m_service->baseUrl() + "probe");

    const auto outcome = SignIn::tryLogin (DevService::demoEmail, DevService::demoPassword, {}, m_root.getFullPathName());

    if (!outcome.signedIn)
        return;

    auto* checker = OnlineChecker::getInstance();
    checker->startThread();
    runMessageLoopUntil ([checker] { return checker->isOnline(); }, 10000);

    auto& m = manager();
    m_signedIn = runMessageLoopUntil ([&m] { return startupTasksEnded (m); }, 20000 * sanitizerSlowdown);
    runMessageLoopFor (50);
}

SignedInDemo::~SignedInDemo()
{
    SignIn::deleteRecord (DevService::demoEmail);
    MediaLibManager::deleteInstance();
    SoundPacksManager::deleteInstance();
    runMessageLoopFor (20);
    UserInfoManager::deleteInstance();
    VTUser::setSignedInUser (nullptr);
    ImageCacher::deleteInstance();
    DBConnector::deleteInstance();
    FoldersManager::deleteInstance();
    OnlineChecker::deleteInstance();
    OnlineChecker::setProbeAddress (m_previousProbe);
    VTHttp::m_checkOnlineHandler = nullptr;
    VTAPI::deleteInstance();
    CurlShare::deleteInstance();
    UserData::setEncryptionKey ({});
    m_settings = nullptr;
    m_service = nullptr;
    m_snapshot->restore();
}

MediaLibManager& SignedInDemo::manager()
{
    return *MediaLibManager::getInstance();
}

juce::File screensFolder()
{
    return juce::File (VT_SCREENS_DIR);
}

juce::Array<juce::File> renderScreens (juce::Component& component, const juce::String& name, int settleMs)
{
    auto* model = UIModel::VTUIModel::getInstance();
    const auto previous = model->getAppColourTheme()->getKind();
    const auto folder = screensFolder();
    folder.createDirectory();
    juce::Array<juce::File> written;

    for (const auto night : { false, true })
    {
        model->setAppColourTheme (night ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
        runMessageLoopFor (settleMs);
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (name + (night ? "-night.png" : "-day.png"));
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (stream.openedOk() && png.writeImageToStream (image, stream))
        {
            stream.flush();
            written.add (file);
            std::cout << "screen: " << file.getFullPathName() << std::endl;
        }
    }

    model->setAppColourTheme (previous);
    return written;
}

juce::Array<juce::File> renderHostPage (const juce::String& pageName, int width, int height,
                                        const std::function<void (juce::Component& page)>& prepare)
{
    TemporaryViewsHost host;
    TemporaryViewsHost::addStandardPages (host);

    if (!host.showPage (pageName))
        return {};

    host.setBounds (30, 30, width, height);
    host.addToDesktop (0);
    host.setVisible (true);

    if (prepare != nullptr)
        prepare (*host.getCurrentPage());

    auto written = renderScreens (host, pageName.replaceCharacter (' ', '-'));
    host.removeFromDesktop();
    return written;
}
} // namespace vt::test
