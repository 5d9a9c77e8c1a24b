#include "app/VantrelleClientApplication.h"

#include "app/ProcessServices.h"

#include "core/ErrorTrackingReporter.h"
#include "core/FoldersManager.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "core/VTLogger.h"
#include "server/VTHttp.h"

#include <VTVersion.h>

namespace
{
constexpr int maxLogFileSize = 128 * 1024;
}

class VantrelleClientApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name)
        : juce::DocumentWindow (name, juce::Colour (0xff1f2128), juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        centreWithSize (1200, 800);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

VantrelleClientApplication::VantrelleClientApplication()
{
    const auto propertiesFolder = FoldersManager::getPropertiesFolder();
    propertiesFolder.createDirectory();

    m_errorTracking = std::make_unique<vtrl::helpers::ErrorTrackingReporter> (getApplicationVersion());

    // The file logger adds the "Log started: " line with the local date and time after this header.
    const juce::String header (juce::String (VT_APP_NAME) + " " + VT_APP_VERSION);
    m_fileLogger = std::make_unique<juce::FileLogger> (propertiesFolder.getChildFile ("harbex_log.txt"), header, maxLogFileSize);
    juce::Logger::setCurrentLogger (m_fileLogger.get());
}

VantrelleClientApplication::~VantrelleClientApplication()
{
    juce::Logger::setCurrentLogger (nullptr);
}

const juce::String VantrelleClientApplication::getApplicationName()
{
    return VT_APP_NAME;
}
const juce::String VantrelleClientApplication::getApplicationVersion()
{
    return VT_APP_VERSION;
}
bool VantrelleClientApplication::moreThanOneInstanceAllowed()
{
    return false;
}

void VantrelleClientApplication::initialise (const juce::String&)
{
    m_settings = std::make_unique<juce::PropertiesFile> (UserSettings::getSettingsFile(), UserSettings::getOptions());
    UserSettings::seedDeploymentDefaults (*m_settings);

    VTLogger::checkIfLoggingEnabled (m_settings->getValue (UserSettings::TRACE_ACCESS_CODE));

    if (VTLogger::currentLogLevel == LogLevel::Trace)
        VTHttp::setCurlLog (true, FoldersManager::getPropertiesFolder().getChildFile ("harbex_curl_log.txt"));

    UserData::setEncryptionKey (m_settings->getValue (UserSettings::USER_DATA_KEY).toStdString());

    m_mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void VantrelleClientApplication::shutdown()
{
    m_mainWindow = nullptr;

    if (m_settings != nullptr)
        m_settings->saveIfNeeded();

    // Before the settings go: services may hold them.
    ProcessServices::deleteAll();
    m_settings = nullptr;
}

void VantrelleClientApplication::systemRequestedQuit()
{
    quit();
}

void VantrelleClientApplication::anotherInstanceStarted (const juce::String&)
{
}
