#pragma once

#include "core/ErrorTracking.h"
#include "core/FeatureManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: opens the log and the settings, shows the main window, and quits cleanly. */
class VantrelleClientApplication : public juce::JUCEApplication
{
public:
    VantrelleClientApplication();
    ~VantrelleClientApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

private:
    class MainWindow;

    /** Error and crash reporting, from the first moment to the last. */
    std::unique_ptr<vtrl::helpers::ErrorTracking> m_errorTracking;
    /** Keeps the feature manager alive for the application's whole life. */
    juce::SharedResourcePointer<FeatureManager> m_featureManager;
    std::unique_ptr<juce::FileLogger> m_fileLogger;
    std::unique_ptr<juce::PropertiesFile> m_settings;
    std::unique_ptr<MainWindow> m_mainWindow;
};
