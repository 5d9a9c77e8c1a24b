#pragma once

#include "ui/dialogs/VTPreferencesTab.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <functional>
#include <memory>

/** The "Network settings" tab: the API environment, the log level (which also switches the libcurl log) and
    the repair of the factory sounds. */
class VTPreferencesNetworkTab : public VTPreferencesTab,
                                public UIModel::VTUIModelDefaultListener,
                                public VTGenericDropdownList::Listener,
                                public juce::Button::Listener
{
public:
    explicit VTPreferencesNetworkTab (VTAutoLockViewport* viewport);
    ~VTPreferencesNetworkTab() override;

    void refreshContents() override;
    void commitConfigurations() override;
    void hideDropdownListBox (const juce::Component* except) override;

    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Why an environment file cannot be switched to (not JSON, no base URL, a base URL the URL policy
        refuses), or nothing when it can. */
    static juce::String checkEnvironmentFile (const juce::File& file);

    /** Tells the user why the environment was kept (an alert box; replaceable for tests). */
    using MessageSink = std::function<void (const juce::String&)>;
    static MessageSink& messageSink();

    /** Starts the repair of the factory sounds; replaceable for tests. */
    static std::function<void()>& integrityStarter();

    /** The libcurl log's file in the properties folder. */
    static juce::File getCurlLogFile();

    VTGenericDropdownList& getEnvironmentList() { return *m_environmentList; }
    VTGenericDropdownList& getLogLevelList() { return *m_logLevelList; }
    juce::Button& getCheckIntegrityButton() { return *m_checkIntegrityButton; }

private:
    std::unique_ptr<juce::Label> m_environmentLabel;
    std::unique_ptr<VTGenericDropdownList> m_environmentList;
    std::unique_ptr<juce::Label> m_logLevelLabel;
    std::unique_ptr<VTGenericDropdownList> m_logLevelList;
    std::unique_ptr<VTModalWindowsTextButton> m_checkIntegrityButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesNetworkTab)
};
