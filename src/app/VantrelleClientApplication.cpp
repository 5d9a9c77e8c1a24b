#include "app/VantrelleClientApplication.h"

#include "app/MediaLibHelper.h"
#include "app/ProcessServices.h"
#include "app/SignIn.h"
#include "app/StatusItem.h"

#include "core/AllocatorPolicy.h"
#include "core/ErrorTrackingReporter.h"
#include "core/FileSystemWatcher.h"
#include "core/FoldersManager.h"
#include "core/SystemFontList.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "core/VTLogger.h"
#include "core/VTNotificationCenter.h"
#include "core/VTRLUpdaterDelegate.h"
#include "database/DBConnector.h"
#include "database/DBWrapper.h"
#include "database/WriteFailures.h"
#include "library/UserInfoManager.h"
#include "server/ApplicationUpdater.h"
#include "server/FeatureConfiguration.h"
#include "server/OnlineChecker.h"
#include "server/VTHttp.h"

#include <VTVersion.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
constexpr int maxLogFileSize = 128 * 1024;
constexpr int defaultIpcPort = 1337;
const juce::String defaultIpcHost { "127.0.0.1" };
constexpr int updateCheckIntervalSeconds = 60;

/** The parameter that follows the first one equal to the option, or none. */
juce::StringArray parametersAfter (const juce::String& option, int count)
{
    const auto parameters = juce::JUCEApplicationBase::getCommandLineParameterArray();
    const int index = parameters.indexOf (option);

    if (index < 0 || index + count >= parameters.size())
        return {};

    juce::StringArray values;
    for (int i = 1; i <= count; ++i)
        values.add (parameters[index + i]);
    return values;
}
} // namespace

const juce::String VantrelleClientApplication::startupFailedTitle { "Harbex startup failed!" };
const juce::String VantrelleClientApplication::moveFailedTitle { "The library could not be moved" };
const juce::String VantrelleClientApplication::databaseSetAsideTitle { "A new library database was made" };
const juce::String VantrelleClientApplication::databaseUnsavedTitle { "Changes to the library cannot be saved" };
const juce::String VantrelleClientApplication::databaseUnopenedTitle { "The library's database could not be opened" };
const juce::String VantrelleClientApplication::databaseWaitTitle { "Waiting for the library database" };

VantrelleClientApplication::VantrelleClientApplication (std::unique_ptr<AppViews> views) : m_views (std::move (views))
{
    // Before any thread decodes a picture: large transient buffers go back to the system when released.
    AllocatorPolicy::keepLargeBuffersMapped();
    // The framework's list of the system's fonts, which the first typeface waits for, is made meanwhile.
    SystemFontList::makeInBackground();
    // So is the default artwork that the first views show.
    MediaLibHelper::drawDefaultArtworkInBackground();

    UIModel::VTUIModel::getInstance()->addListener (this);

    const auto propertiesFolder = FoldersManager::getPropertiesFolder();
    propertiesFolder.createDirectory();

    m_errorTracking = std::make_unique<vtrl::helpers::ErrorTrackingReporter> (getApplicationVersion());

    if (m_views != nullptr)
        m_lookAndFeel = m_views->createLookAndFeel();

    // The file logger adds the "Log started: " line with the local date and time after this header.
    const juce::String header (juce::String (VT_APP_NAME) + " " + VT_APP_VERSION);
    m_fileLogger = std::make_unique<juce::FileLogger> (propertiesFolder.getChildFile ("harbex_log.txt"), header, maxLogFileSize);
    VTLogger::setLogger (m_fileLogger.get());

    VTLogger::checkIfLoggingEnabled (UserSettings::readValue (UserSettings::TRACE_ACCESS_CODE));
    if (VTLogger::currentLogLevel == LogLevel::Trace)
        VTHttp::setCurlLog (true, propertiesFolder.getChildFile ("harbex_curl_log.txt"));

    VTHttp::m_checkOnlineHandler = [] { OnlineChecker::getInstance()->startThread(); };

    m_commandDispatcher = std::make_unique<ApplicationCommandDispatcher> (this);
    m_commandManager = std::make_unique<juce::ApplicationCommandManager>();
    m_commandManager->registerAllCommandsForTarget (this);

    m_openGLContext = std::make_shared<juce::OpenGLContext>();
    m_openGLChecker = std::make_unique<OpenGLChecker> (m_openGLContext);
    m_openGLChecker->addListener (this);
}

VantrelleClientApplication::~VantrelleClientApplication()
{
    // The framework deletes the font list and the image cache after the application: both are whole by then.
    SystemFontList::waitUntilMade();
    MediaLibHelper::waitForDefaultArtwork();
    cancelPendingUpdate();
    releaseInstanceLock();
    VTLogger::setLogger (nullptr);

    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);
}

VantrelleClientApplication* VantrelleClientApplication::getApp()
{
    return dynamic_cast<VantrelleClientApplication*> (juce::JUCEApplicationBase::getInstance());
}

const juce::String VantrelleClientApplication::getApplicationName()
{
    return VT_APP_NAME;
}

const juce::String VantrelleClientApplication::getApplicationVersion()
{
    return VT_APP_VERSION;
}

// JUCE's own single-instance lock is one file in /var/tmp for the whole machine: any other copy, of any user
// (or of a test), would make this one quit at once. One copy per user is kept by a lock of the user's own
// instead (initialise).
bool VantrelleClientApplication::moreThanOneInstanceAllowed()
{
    return true;
}

juce::File VantrelleClientApplication::getInstanceLockFile()
{
    return FoldersManager::getPropertiesFolder().getChildFile ("harbex.lock");
}

juce::File VantrelleClientApplication::getRunningLockFile()
{
    return FoldersManager::getPropertiesFolder().getChildFile ("harbex.running.lock");
}

namespace
{
/** The longest a start waits for a copy that is ending: it ends within a second, so this only guards against one
    that hangs. */
constexpr juce::uint32 endingCopyWaitMs = 10000;

/** The file opened for its lock, not inherited by the programs we start (so that the lock ends with this process);
    -1 when it cannot be opened. */
int openLockFile (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

/** Whether another process holds the file's lock. */
bool isLockedElsewhere (const juce::File& file)
{
    const int fd = openLockFile (file);

    if (fd < 0)
        return false;

    const bool held = ::flock (fd, LOCK_SH | LOCK_NB) != 0;
    ::close (fd);
    return held;
}
} // namespace

VantrelleClientApplication::InstanceLock VantrelleClientApplication::takeInstanceLock()
{
    const auto file = getInstanceLockFile();
    file.getParentDirectory().createDirectory();

    const int fd = openLockFile (file);
    if (fd < 0)
    {
        // A folder we cannot write in fails later with its own message; the lock does not stop the start.
        VTLogger::writeToLog ("Could not open the instance lock " + file.getFullPathName(), LogLevel::Error);
        return InstanceLock::taken;
    }

    // A copy holds the instance lock from its start to the end of its process, and the running lock until it begins
    // to quit. The instance lock held without the running lock is a copy that is ending (or one that is between
    // taking the two as it starts): this start waits for it, as long as neither the running lock is taken nor the
    // wait's bound has passed.
    for (const auto started = juce::Time::getMillisecondCounter();;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            m_instanceLock = fd;

            // Only a start that looks at it holds it meanwhile, for a moment.
            m_runningLock = openLockFile (getRunningLockFile());
            if (m_runningLock >= 0 && ::flock (m_runningLock, LOCK_EX) != 0)
            {
                ::close (m_runningLock);
                m_runningLock = -1;
            }

            return InstanceLock::taken;
        }

        if (isLockedElsewhere (getRunningLockFile()))
        {
            ::close (fd);
            return InstanceLock::heldByRunningCopy;
        }

        if (juce::Time::getMillisecondCounter() - started > endingCopyWaitMs)
        {
            ::close (fd);
            return InstanceLock::heldByEndingCopy;
        }

        juce::Thread::sleep (20);
    }
}

void VantrelleClientApplication::releaseRunningLock()
{
    if (m_runningLock >= 0)
        ::close (m_runningLock);
    m_runningLock = -1;
}

void VantrelleClientApplication::releaseInstanceLock()
{
    releaseRunningLock();

    if (m_instanceLock >= 0)
        ::close (m_instanceLock);
    m_instanceLock = -1;
}

void VantrelleClientApplication::initialise (const juce::String&)
{
    m_loopWake = std::make_unique<MessageLoopWake>();
    m_xEventWatch = std::make_unique<XEventQueueWatch>();
    m_dropAnswers = std::make_unique<XDropAnswers>();
    m_strayProbes = std::make_unique<StrayChildren> (juce::StringArray { "gsettings", "dconf" });
    FoldersManager::getPropertiesFolder().setAsCurrentWorkingDirectory();

    switch (takeInstanceLock())
    {
    case InstanceLock::taken:
        break;

    case InstanceLock::heldByRunningCopy:
    {
        const juce::String said ("Another copy of the application runs for this user: this one ends");
        VTLogger::writeToLog (said, LogLevel::Info);
        std::fprintf (stderr, "%s\n", said.toRawUTF8());
        m_startupFailed = true;
        m_openGLChecker = nullptr;
        quitApplication();
        return;
    }

    case InstanceLock::heldByEndingCopy:
    {
        const juce::String said ("Another copy of the application for this user is still ending: start it again "
                                 "once it has ended.");
        VTLogger::writeToLog (said, LogLevel::Error);
        std::fprintf (stderr, "%s\n", said.toRawUTF8());
        m_startupFailed = true;
        m_openGLChecker = nullptr;
        setApplicationReturnValue (1);
        showWarning (startupFailedTitle, said);
        quitApplication();
        return;
    }
    }

    // A change the library database did not take is told to the user, from whichever thread made it.
    WriteFailures::setHandler (
        [] (const WriteFailures::Failure& failure)
        {
            juce::MessageManager::callAsync (
                [file = juce::String::fromUTF8 (failure.file.c_str()), code = failure.resultCode,
                 reason = juce::String::fromUTF8 (failure.reason.c_str())]
                {
                    if (auto* app = getApp())
                        app->tellOfUnsavedChange (file, code, reason);
                });
        });
    DBConnector::setLockWaiter (
        [] (const juce::File& file, const std::function<bool()>& isFree)
        {
            auto* app = getApp();
            return app == nullptr || app->waitForDatabase (file, isFree);
        });

    UserSettings::removeStaleTemporaryFiles();
    m_settings = UserSettings::open();
    UserSettings::seedDeploymentDefaults (*m_settings);
    UserData::setEncryptionKey (m_settings->getValue (UserSettings::USER_DATA_KEY).toStdString());

    auto* api = VTAPI::getInstance();
    api->setUserSettings (m_settings.get());
    api->addListener (this);

    m_openGLChecker->startCheck();

    const auto host = m_settings->getValue (UserSettings::IPC_HOST, defaultIpcHost);
    const int port = m_settings->getIntValue (UserSettings::IPC_PORT, defaultIpcPort);
    m_pluginAddress = host + ":" + juce::String (port);

    m_pluginServer.getServer().setShowWindowAction (
        [] (bool checkForUpdates)
        {
            if (auto* app = getApp())
                app->showMainWindowForPlugin (checkForUpdates);
        });

    if (m_pluginServer.beginListening (host, port))
    {
        VTLogger::writeToLog ("Velkora IPC Server listening on " + m_pluginAddress, LogLevel::Info);
    }
    else
    {
        VTLogger::writeToLog ("Velkora IPC Server could not listen on " + m_pluginAddress, LogLevel::Error);
        // Nothing goes on behind the alert: its modal loop would otherwise let the OpenGL probe open its window
        // and, once finished, the login window.
        m_startupFailed = true;
        m_openGLChecker = nullptr;
        // The start failed: whoever started the program hears it from its exit status too.
        setApplicationReturnValue (1);
        showWarning (startupFailedTitle,
                     "Could not set up Velkora IPC server -\nPlease check if another application "
                     "is already listening on: "
                         + m_pluginAddress);
        quitApplication();
    }

    if (m_lookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (m_lookAndFeel.get());
        m_lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    }

    auto* updater = ApplicationUpdater::getInstance();
    updater->setDelegate (&VTRLUpdaterDelegate::sharedUpdaterDelegate());
    updater->setFeedURL (ApplicationUpdater::feedURLForHost (m_settings->getValue (UserSettings::UPDATE_HOST)));
    updater->setUpdateCheckInterval (updateCheckIntervalSeconds);
    updater->tellUser = [] (const juce::String& title, const juce::String& text)
    { VTNotificationCenter::displayMessage (title, text, {}, {}); };
    updater->checkForUpdatesInBackground();
}

void VantrelleClientApplication::showWarning (const juce::String& title, const juce::String& message)
{
    // The alert may be the first text drawn, under the framework's own look-and-feel.
    SystemFontList::waitUntilMade();
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
}

void VantrelleClientApplication::shutdown()
{
    // From here on this copy is ending: a start meanwhile waits for its end. The plugin port is let go before the
    // instance lock, so that the copy started then finds it free.
    releaseRunningLock();
    m_pluginServer.getServer().stop();
    WriteFailures::setHandler (nullptr);
    DBConnector::setLockWaiter (nullptr);
    m_xEventWatch = nullptr;
    m_dropAnswers = nullptr;
    m_loopWake = nullptr;

    // Every probe still running is ended and waited for.
    if (m_strayProbes != nullptr)
        m_strayProbes->collect();

    m_strayProbes = nullptr;
    m_pendingAlerts.clear();
    m_databaseAlert = nullptr;
    detachOpenGL();
    m_mainWindow = nullptr;
    m_loginWindow = nullptr;
    // The views' threads end here, not in the framework's shutdown after this, which they would draw into.
    if (m_views != nullptr)
        m_views->endViewWork();
    m_commandDispatcher = nullptr;
    m_commandManager = nullptr;
    m_openGLChecker = nullptr;

    if (auto* api = VTAPI::getInstanceWithoutCreating())
        api->removeListener (this);

    if (m_settings != nullptr && !m_settings->saveIfNeeded())
        VTLogger::writeToLog ("The settings file could not be saved: " + m_settings->getFile().getFullPathName(),
                              LogLevel::Error);

    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->detachUserSettings (m_settings.get());

    m_pluginServer.setSignedIn (false);
    // Before the settings go: services may hold them.
    ProcessServices::deleteAll (
        [this]
        {
            if (m_views != nullptr)
                m_views->deleteTaskPanel();
        });
    StatusItem::deleteInstance();
    m_settings = nullptr;

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    m_lookAndFeel = nullptr;
    releaseInstanceLock();
}

void VantrelleClientApplication::anotherInstanceStarted (const juce::String&)
{
}

void VantrelleClientApplication::systemRequestedQuit()
{
    quitApplication();
}

void VantrelleClientApplication::quitApplication()
{
    if (m_loopWake != nullptr)
        m_loopWake->quit();
    else
        quit();
}

void VantrelleClientApplication::suspended()
{
    StatusItem::getInstance()->setItemHighlighted (false);
}

//==============================================================================
void VantrelleClientApplication::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (juce::StandardApplicationCommandIDs::quit);
    m_commandDispatcher->getAllCommands (commands);
}

void VantrelleClientApplication::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info)
{
    m_commandDispatcher->getCommandInfo (commandID, info);
    juce::JUCEApplication::getCommandInfo (commandID, info);
}

bool VantrelleClientApplication::perform (const InvocationInfo& info)
{
    if (m_commandDispatcher->perform (info.commandID))
        return true;

    if (info.commandID == juce::StandardApplicationCommandIDs::quit)
    {
        systemRequestedQuit();
        return true;
    }

    return false;
}

//==============================================================================
void VantrelleClientApplication::checkingOpenGLFinished (bool works)
{
    if (m_startupFailed)
        return;

    UIModel::VTUIModel::getInstance()->setOpenGLAvailable (works);

    // The desktop has been read by now (its displays' scale and its theme): a probe of it that the framework let
    // go unanswered is waited for.
    if (m_strayProbes != nullptr)
        m_strayProbes->collect();

    const auto hidden = parametersAfter ("-h", 1);
    m_startHidden = hidden.size() == 1 && hidden[0] == "true";

    signInOrAsk();
}

void VantrelleClientApplication::signInOrAsk()
{
    if (autoLogin() || m_startupFailed)
        return;

    login();
    // The stored sign-in may have failed for what became of the database (its profile was in it): the user hears of
    // that before the password is asked for.
    tellOfDatabaseFiles();
}

bool VantrelleClientApplication::attachOpenGL() const
{
    return m_openGLChecker != nullptr && m_openGLChecker->isOpenGLWorking() && UIModel::VTUIModel::getInstance()->isOpenGLMode();
}

void VantrelleClientApplication::detachOpenGL()
{
    if (m_openGLContext != nullptr && m_openGLContext->isAttached())
        m_openGLContext->detach();
}

void VantrelleClientApplication::openGLContextRefreshed()
{
    detachOpenGL();
    m_openGLContext = std::make_shared<juce::OpenGLContext>();
    openGLModeChanged();
}

void VantrelleClientApplication::openGLModeChanged()
{
    if (m_mainWindow == nullptr)
        return;

    // Switched on, the window paints through OpenGL only where the check found it working (a display without
    // OpenGL, or with a renderer that draws on the processor, keeps the framework's own painting).
    if (attachOpenGL())
    {
        m_openGLContext->attachTo (*m_mainWindow);
        triggerAsyncUpdate();
    }
    else
    {
        detachOpenGL();
    }
}

void VantrelleClientApplication::handleAsyncUpdate()
{
    // The title-bar buttons of the native window are the window manager's on Linux: nothing to place.
}

void VantrelleClientApplication::apiEnvironmentChanged()
{
    juce::MessageManager::callAsync (
        []
        {
            if (auto* app = getApp())
                app->logOut();
        });
}

//==============================================================================
void VantrelleClientApplication::login()
{
    if (m_views == nullptr)
        return;

    m_loginWindow = m_views->createLoginWindow (*this);

    if (m_loginWindow == nullptr)
        return;

    if (!m_loginWindow->isOnDesktop())
        m_loginWindow->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                                     | juce::ComponentPeer::windowHasDropShadow);

    const auto position = parametersAfter ("-p", 2);
    if (position.size() == 2)
    {
        const int x = position[0].getIntValue();
        const int y = position[1].getIntValue();
        if (x != -1 && y != -1)
            m_loginWindow->setCentrePosition (x, y);
    }

    m_loginWindow->setVisible (true);
    m_loginWindow->toFront (true);
}

bool VantrelleClientApplication::autoLogin()
{
    const auto lastUser = m_settings != nullptr ? m_settings->getValue (UserSettings::LAST_LOGGED_USER) : juce::String();

    if (lastUser.isEmpty())
        return false;

    const auto record = SignIn::readRecord (lastUser);
    if (!record.isObject())
        return false;

    if (!tryLogin (lastUser, {}, record))
        return false;

    postLogin();
    return true;
}

bool VantrelleClientApplication::tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials)
{
    const auto root = m_settings != nullptr ? m_settings->getValue (UserSettings::SOUND_LIB_ROOT_PATH) : juce::String();
    return SignIn::tryLogin (email, password, credentials, root).signedIn;
}

void VantrelleClientApplication::postLogin()
{
    // The start ended while it waited for the library database: the application only quits.
    if (m_startupFailed)
        return;

    FileSystemWatcher::getInstance()->update();
    auto* checker = OnlineChecker::getInstance();
    checker->startTimer (OnlineChecker::onlinePeriodMs);

    const auto user = UserInfoManager::getInstance()->getCurrentUser();
    if (m_settings != nullptr)
    {
        m_settings->setValue (UserSettings::LAST_LOGGED_USER, juce::String (user->email));

        if (!m_settings->save())
            VTLogger::writeToLog ("The settings file could not be saved: " + m_settings->getFile().getFullPathName(),
                                  LogLevel::Error);
    }

    m_errorTracking->setUser (user);
    m_featureManager->setUser (juce::String (user->email));
    m_featureManager->init (FeatureConfiguration::build(), std::make_shared<DBWrapper>());

    detachOpenGL();
    m_mainWindow = nullptr;
    if (m_views != nullptr)
        m_mainWindow = m_views->createMainWindow (m_settings.get());
    else
        UIModel::VTUIModel::getInstance()->initializeFromUserSettings (m_settings.get());

    if (m_mainWindow != nullptr)
    {
        if (attachOpenGL())
            m_openGLContext->attachTo (*m_mainWindow);

        m_mainWindow->addKeyListener (m_commandManager->getKeyMappings());
    }

    StatusItem::getInstance()->setOffline (!checker->isOnline());

    if (m_mainWindow != nullptr && !m_startHidden)
    {
        m_mainWindow->setVisible (true);
        m_mainWindow->toFront (true);
    }

    // The login window may be the caller: it goes once this call has returned.
    if (m_loginWindow != nullptr)
    {
        m_loginWindow->setVisible (false);
        juce::MessageManager::callAsync (
            []
            {
                if (auto* app = getApp(); app != nullptr && app->m_mainWindow != nullptr)
                    app->m_loginWindow = nullptr;
            });
    }

    m_pluginServer.setSignedIn (true);
    VTLogger::writeToLog ("Signed in", LogLevel::Info);
    tellOfDatabaseFiles();
}

void VantrelleClientApplication::tellOfDatabaseFiles()
{
    auto* connector = DBConnector::getInstance();

    for (const auto& [title, text] : databaseFileAlerts (connector->takeSetAside(), connector->takeUnwritable()))
        showAlertWithoutWaiting (title, text);
}

std::vector<std::pair<juce::String, juce::String>>
VantrelleClientApplication::databaseFileAlerts (const std::vector<DBConnector::SetAside>& setAside,
                                                const std::vector<DBConnector::Unwritable>& unwritable)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;

    if (!setAside.empty())
    {
        juce::String text ("The library's database on this computer could not be used, so a new one was made, as at a "
                           "first start.\n");

        for (const auto& file : setAside)
            text << "\n"
                 << file.original.getFullPathName() << " (" << file.reason << ") was kept aside, unchanged, as "
                 << file.keptAs.getFullPathName() << ".";

        alerts.emplace_back (databaseSetAsideTitle, text);
    }

    // A file in use for reading only and one that could not be opened at all are told apart: of the second, nothing
    // is in use.
    std::vector<DBConnector::Unwritable> readOnly, unopened;

    for (const auto& file : unwritable)
        (file.opened ? readOnly : unopened).push_back (file);

    // One alert a kind: what happened, the files with why, and what the user can do.
    const auto tell = [&alerts] (const std::vector<DBConnector::Unwritable>& files, const juce::String& title,
                                 const juce::String& what, const juce::String& remedy)
    {
        if (files.empty())
            return;

        juce::String text (what);

        for (const auto& file : files)
            text << "\n" << file.file.getFullPathName() << ": " << file.reason << ".";

        text << "\n\n" << remedy;
        alerts.emplace_back (title, text);
    };

    tell (unopened, databaseUnopenedTitle,
          "The library's database on this computer could not be opened: nothing can be read from it or saved to it.\n",
          "What you do in Harbex is kept only until it ends. To keep it, make the database's folder usable and start "
          "Harbex again.");
    tell (readOnly, databaseUnsavedTitle,
          "The library's database on this computer is in use as it is, but no change can be saved to it:\n",
          "Changes kept only on this computer are lost when Harbex ends. To keep them, make the database writable (or "
          "free space on its disk) and start Harbex again.");

    return alerts;
}

void VantrelleClientApplication::tellOfUnsavedChange (const juce::String& file, int resultCode, const juce::String& reason)
{
    juce::String why;

    switch (resultCode)
    {
    case SQLITE_FULL:
        why = "the disk is full";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = "another program is using it";
        break;
    case SQLITE_READONLY:
        why = "it cannot be written";
        break;
    default:
        why = reason;
        break;
    }

    if (why != reason)
        why << " (" << reason << ")";

    showAlertWithoutWaiting (databaseUnsavedTitle,
                             "A change could not be saved to the library's database on this computer:\n\n" + file + ": " + why
                                 + ".\n\nChanges made from now on may be lost when Harbex ends.");
}

void VantrelleClientApplication::showAlertWithoutWaiting (const juce::String& title, const juce::String& text)
{
    VTLogger::writeToLog ("Alert: " + title + ": " + text, LogLevel::Info);
    m_pendingAlerts.emplace_back (title, text);
    showNextAlert();
}

void VantrelleClientApplication::showNextAlert()
{
    if (m_databaseAlert != nullptr || m_pendingAlerts.empty())
        return;

    const auto [title, text] = m_pendingAlerts.front();
    m_pendingAlerts.pop_front();

    // The alert may be the first text drawn, under the framework's own look-and-feel.
    SystemFontList::waitUntilMade();
    // Made by the look-and-feel, as every other alert is: with a main window it shows inside that window, stacked
    // with the other alerts there in the order they came, so that the one on top is the one that takes the clicks.
    // A window of its own would lie above an alert that came later inside the main window, which then takes the
    // clicks unseen.
    m_databaseAlert.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, text, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    m_databaseAlert->enterModalState (true,
                                      juce::ModalCallbackFunction::create (
                                          [this] (int)
                                          {
                                              m_databaseAlert = nullptr;
                                              // The next one shows once this one has gone.
                                              juce::MessageManager::callAsync (
                                                  []
                                                  {
                                                      if (auto* app = getApp())
                                                          app->showNextAlert();
                                                  });
                                          }),
                                      false);
}

bool VantrelleClientApplication::waitForDatabase (const juce::File& file, const std::function<bool()>& isFree)
{
    enum Outcome
    {
        quitAsked = 0,
        free = 1,
        timeUp = 2
    };

    const auto text = file.getFullPathName() + " is in use by another program. Harbex goes on as soon as that program "
        + "lets go of it, and waits for up to " + juce::String (databaseWaitSeconds) + " seconds.";
    VTLogger::writeToLog ("Alert: " + databaseWaitTitle + ": " + text, LogLevel::Info);
    SystemFontList::waitUntilMade();

    juce::AlertWindow window (databaseWaitTitle, text, juce::MessageBoxIconType::InfoIcon);
    window.addButton ("Quit", quitAsked, juce::KeyPress (juce::KeyPress::escapeKey));

    // Asks again a few times a second, with the window answering meanwhile.
    struct Poll : juce::Timer
    {
        Poll (juce::AlertWindow& w, const std::function<bool()>& f) : window (w), isFree (f) { startTimer (200); }

        void timerCallback() override
        {
            if (isFree())
                window.exitModalState (free);
            else if (juce::Time::getMillisecondCounter() - started >= databaseWaitSeconds * 1000u)
                window.exitModalState (timeUp);
        }

        juce::AlertWindow& window;
        const std::function<bool()>& isFree;
        const juce::uint32 started = juce::Time::getMillisecondCounter();
    } poll (window, isFree);

    const auto outcome = isFree() ? free : window.runModalLoop();

    if (outcome == free)
    {
        VTLogger::writeToLog ("The library database is free: the start goes on", LogLevel::Info);
        return true;
    }

    m_startupFailed = true;

    if (outcome == timeUp)
    {
        setApplicationReturnValue (1);
        const auto ending = file.getFullPathName() + " is still in use by another program after "
            + juce::String (databaseWaitSeconds) + " seconds. Harbex ends; start it again once that program has closed the file.";
        VTLogger::writeToLog ("Alert: " + databaseWaitTitle + ": " + ending, LogLevel::Info);
        showWarning (databaseWaitTitle, ending);
    }
    else
    {
        VTLogger::writeToLog ("Quit while waiting for the library database", LogLevel::Info);
    }

    quitApplication();
    return false;
}

void VantrelleClientApplication::logOut()
{
    auto* api = VTAPI::getInstance();
    api->setToken ({});

    if (auto* users = UserInfoManager::getInstanceWithoutCreating())
        SignIn::deleteRecord (users->getCurrentUser()->email);
    if (m_settings != nullptr)
        SignIn::deleteRecord (m_settings->getValue (UserSettings::LAST_LOGGED_USER));

    detachOpenGL();
    m_mainWindow = nullptr;
    m_pluginServer.setSignedIn (false);
    deleteUserRelatedManagers();
    FoldersManager::deleteInstance();
    api->setUserSettings (m_settings.get());
    VTLogger::writeToLog ("Signed out", LogLevel::Info);
    login();
}

void VantrelleClientApplication::deleteUserRelatedManagers()
{
    ProcessServices::deleteUserRelated (
        [this]
        {
            if (m_views != nullptr)
                m_views->deleteTaskPanel();
        });
}

bool VantrelleClientApplication::moveRootPath (const juce::File& newRoot)
{
    const auto currentRoot = FoldersManager::getFolder (FoldersManager::FolderType::ROOT, false);

    if (newRoot.getFullPathName() == currentRoot.getFullPathName())
        return true;

    detachOpenGL();
    m_mainWindow = nullptr;
    m_pluginServer.setSignedIn (false);
    deleteUserRelatedManagers();

    const bool moved = moveLibraryRoot (m_settings.get(), newRoot);

    // Without a signed-in user again there would be no window at all.
    signInOrAsk();

    if (!moved)
        showWarning (moveFailedTitle,
                     "The Velkora folder could not be moved and stays at " + currentRoot.getFullPathName()
                         + ".\nThe log file tells why.");

    return moved;
}

bool VantrelleClientApplication::moveLibraryRoot (juce::PropertiesFile* settings, const juce::File& newRoot)
{
    if (settings == nullptr)
        return false;

    const auto storeRoot = [settings] (const juce::File& root)
    {
        const auto key = UserSettings::SOUND_LIB_ROOT_PATH;
        const bool had = settings->containsKey (key);
        const auto previous = settings->getValue (key);
        settings->setValue (key, root.getFullPathName());

        if (settings->save())
            return true;

        VTLogger::writeToLog ("The settings file could not be saved: " + settings->getFile().getFullPathName(), LogLevel::Error);

        // A later save must not store a root that the library never moved to.
        if (had)
            settings->setValue (key, previous);
        else
            settings->removeValue (key);

        return false;
    };

    return FoldersManager::getInstance()->moveRootPath (newRoot, storeRoot);
}

namespace
{
/** Un-minimises the window, shows it, brings it to the front and gives it the keyboard focus. */
void bringToFront (juce::Component& window)
{
    if (auto* peer = window.getPeer(); peer != nullptr && peer->isMinimised())
        peer->setMinimised (false);

    window.setVisible (true);
    window.toFront (true);
    window.grabKeyboardFocus();
}
} // namespace

void VantrelleClientApplication::showMainWindowOrLogin()
{
    juce::Component* window = m_mainWindow != nullptr ? m_mainWindow.get() : nullptr;

    if (window == nullptr)
    {
        if (m_loginWindow == nullptr)
            login();
        window = m_loginWindow.get();
    }

    if (window != nullptr)
        bringToFront (*window);
}

void VantrelleClientApplication::showMainWindowForPlugin (bool checkForUpdates)
{
    if (m_mainWindow != nullptr)
        bringToFront (*m_mainWindow);

    if (checkForUpdates)
        ApplicationUpdater::getInstance()->checkForUpdates();
}

juce::String VantrelleClientApplication::getPluginServerAddress() const
{
    return m_pluginAddress;
}
