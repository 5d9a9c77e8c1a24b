#pragma once

#include "app/AppViews.h"
#include "app/ApplicationCommandDispatcher.h"
#include "app/MessageLoopWake.h"
#include "app/PluginServerPort.h"
#include "app/VTLoginProtocol.h"
#include "app/VTUIModel.h"
#include "app/XDropAnswers.h"
#include "app/XEventQueueWatch.h"
#include "core/ErrorTracking.h"
#include "core/FeatureManager.h"
#include "core/OpenGLChecker.h"
#include "core/StrayChildren.h"
#include "database/DBConnector.h"
#include "server/VTAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

/** The application object: builds the process's services, opens the log and the settings, binds the
    plugin port, signs a user in (automatically with the stored record, or through the login window),
    builds and tears down the signed-in state, serves the application's commands and quits in order. */
class VantrelleClientApplication : public juce::JUCEApplication,
                                   public VTLoginProtocol,
                                   public OpenGLChecker::Listener,
                                   public UIModel::VTUIModelDefaultListener,
                                   public juce::AsyncUpdater,
                                   public VTAPI::Listener
{
public:
    /** The views come from the user-interface layers; without them the application shows no window. */
    explicit VantrelleClientApplication (std::unique_ptr<AppViews> views = nullptr);
    ~VantrelleClientApplication() override;

    /** The running application object, or null (another application object, or none). */
    static VantrelleClientApplication* getApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;

    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info) override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    bool perform (const InvocationInfo& info) override;

    void checkingOpenGLFinished (bool works) override;
    void openGLContextRefreshed() override;
    void openGLModeChanged() override;
    void handleAsyncUpdate() override;
    void apiEnvironmentChanged() override;

    bool tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials) override;
    void postLogin() override;

    /** Shows the login window. */
    void login();
    /** Signs the last user in with the stored record; true on success. */
    bool autoLogin();
    /** Signs out (deleting the stored record) and shows the login window. */
    void logOut();
    /** Deletes the services of the signed-in user, in the order of sign-out. */
    void deleteUserRelatedManagers();
    /** Moves the library root and signs in again; the login window when that fails. A move that could not be
        made (a copy or the storing of the new root failed) leaves the library where it was and is told to
        the user; true when the library now lives at the new root. */
    bool moveRootPath (const juce::File& newRoot);

    /** The move itself: the folder manager copies the library, the new root is stored in the settings and
        saved before anything of the old root is deleted; true when the library now lives at the new root.
        When the settings cannot be saved the setting keeps its old value and the library its old root. */
    static bool moveLibraryRoot (juce::PropertiesFile* settings, const juce::File& newRoot);

    /** The title of the alert shown when a library move fails. */
    static const juce::String moveFailedTitle;

    /** Brings the main window to the front, or the login window when nobody is signed in. */
    void showMainWindowOrLogin();

    /** What the plugin asks for: the main window, when there is one, shown and brought to the front; then,
        when asked, an update check whose outcome the user hears. Message thread. */
    void showMainWindowForPlugin (bool checkForUpdates);

    juce::Component* getMainWindow() const { return m_mainWindow.get(); }
    juce::Component* getLoginWindow() const { return m_loginWindow.get(); }
    juce::ApplicationCommandManager& getCommandManager() { return *m_commandManager; }
    juce::PropertiesFile* getSettings() const { return m_settings.get(); }
    PluginServerPort& getPluginServer() { return m_pluginServer; }

    /** The address text of the plugin port, "host:port". */
    juce::String getPluginServerAddress() const;

    /** The title and message of the alert shown when the plugin port cannot be bound. */
    static const juce::String startupFailedTitle;

    /** The title of the alert that names the database files kept aside at sign-in because they could not be used. */
    static const juce::String databaseSetAsideTitle;

    /** The title of the alert that says the library database takes no changes, and why. */
    static const juce::String databaseUnsavedTitle;

    /** The title of the alert that says the library database could not be opened at all, and why. */
    static const juce::String databaseUnopenedTitle;

    /** The alerts, title and text, that tell the user of the database files noted at an opening, in the order they
        are shown: those kept aside, those that could not be opened, those in use that take no changes. */
    static std::vector<std::pair<juce::String, juce::String>>
    databaseFileAlerts (const std::vector<DBConnector::SetAside>& setAside,
                        const std::vector<DBConnector::Unwritable>& unwritable);

    /** The title of the window shown while another program holds the library database at the start. */
    static const juce::String databaseWaitTitle;

    /** How long the start waits at most for a library database that another program holds. */
    static constexpr int databaseWaitSeconds = 30;

protected:
    /** Shows a modal warning and returns when it is closed. */
    virtual void showWarning (const juce::String& title, const juce::String& message);

    /** The file whose lock the copy of the user holds from its start to its end (in the properties folder). */
    static juce::File getInstanceLockFile();
    /** The file whose lock the copy of the user holds while it runs, until it begins to quit. */
    static juce::File getRunningLockFile();

private:
    /** Tells the user, in alerts that do not hold up the start, which database files were kept aside, and which are
        in use but take no changes. */
    void tellOfDatabaseFiles();

    /** Tells the user that a change was not saved to the library database, and why. */
    void tellOfUnsavedChange (const juce::String& file, int resultCode, const juce::String& reason);

    /** Waits, showing what for, until the database file is free (isFree), the user quits or the time runs out:
        true when it is free. Otherwise the application ends. */
    bool waitForDatabase (const juce::File& file, const std::function<bool()>& isFree);

    /** Signs the last user in, or shows the login window, with what the user must know of the database before it. */
    void signInOrAsk();

    /** Logs and shows an alert that does not hold up what goes on; one at a time, in the order asked. */
    void showAlertWithoutWaiting (const juce::String& title, const juce::String& text);
    /** Shows the next alert asked for, unless one shows. */
    void showNextAlert();

    /** Ends the message loop: quits, and wakes the loop so that it sees the quit whatever loop handled it. */
    void quitApplication();

    bool attachOpenGL() const;
    void detachOpenGL();
    /** What a start finds of the user's instance lock. */
    enum class InstanceLock
    {
        taken, ///< this copy is the user's one
        heldByRunningCopy, ///< another copy of this user runs
        heldByEndingCopy ///< another copy is ending and did not end within the wait
    };

    /** Takes the user's instance lock, waiting (bounded) for a copy that is ending. */
    InstanceLock takeInstanceLock();
    /** Tells later starts that this copy is ending: they wait for its end instead of leaving it the user. */
    void releaseRunningLock();
    void releaseInstanceLock();

    std::unique_ptr<AppViews> m_views;
    std::unique_ptr<vtrl::helpers::ErrorTracking> m_errorTracking;
    std::unique_ptr<juce::FileLogger> m_fileLogger;
    PluginServerPort m_pluginServer;
    std::unique_ptr<juce::Component> m_mainWindow;
    std::unique_ptr<juce::Component> m_loginWindow;
    std::unique_ptr<ApplicationCommandDispatcher> m_commandDispatcher;
    std::unique_ptr<juce::ApplicationCommandManager> m_commandManager;
    std::unique_ptr<juce::LookAndFeel> m_lookAndFeel;
    /** Reads window-system events left waiting in the X library's queue (drops from other programs). */
    std::unique_ptr<XEventQueueWatch> m_xEventWatch;
    std::unique_ptr<XDropAnswers> m_dropAnswers;
    /** Wakes the message loop when the application quits. */
    std::unique_ptr<MessageLoopWake> m_loopWake;
    /** The framework's desktop probes that it stopped waiting for, waited for here (until they end, or the
        application does, which ends them). */
    std::unique_ptr<StrayChildren> m_strayProbes;
    bool m_startHidden = false;
    std::shared_ptr<juce::OpenGLContext> m_openGLContext;
    std::unique_ptr<OpenGLChecker> m_openGLChecker;
    /** The alert about the database that shows; owned here, so that a quit while it shows closes it. */
    std::unique_ptr<juce::AlertWindow> m_databaseAlert;
    /** The alerts (title, text) waiting for the one that shows to be closed. */
    std::deque<std::pair<juce::String, juce::String>> m_pendingAlerts;
    std::unique_ptr<juce::PropertiesFile> m_settings;
    /** Keeps the feature manager alive for the application's whole life. */
    juce::SharedResourcePointer<FeatureManager> m_featureManager;
    juce::String m_pluginAddress;
    bool m_startupFailed = false; ///< the plugin port could not be opened: the application only quits
    int m_instanceLock = -1; ///< the open lock file while this copy is the user's one, from its start to its end
    int m_runningLock = -1; ///< the open lock file while this copy runs, let go when it begins to quit

    JUCE_DECLARE_NON_COPYABLE (VantrelleClientApplication)
};
