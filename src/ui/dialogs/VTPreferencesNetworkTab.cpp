/*
 * Builds the tab that picks the API environment file and the log level, and starts the repair of
 * the factory sounds. refreshContents() fills both dropdowns from the current state, the user
 * changes the selection, and commitConfigurations() reads it back, so a changed selection has no
 * effect until the commit. The repair button is the exception and acts on the click. The message
 * sink and the integrity starter are replaceable functions that the commit and the click go
 * through.
 */
#include "ui/dialogs/VTPreferencesNetworkTab.h"

#include "app/VTColourThemes.h"
#include "core/FoldersManager.h"
#include "core/UrlPolicy.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "library/IntegrityChecker.h"
#include "server/VTAPI.h"
#include "server/VTHttp.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

void refreshList (VTGenericDropdownList& list)
{
    list.updateListBoxHeight();
}
} // namespace

VTPreferencesNetworkTab::MessageSink& VTPreferencesNetworkTab::messageSink()
{
    // The static is built on the first call and returned by reference, so assigning to the result
    // replaces the sink for every later call in the process.
    static MessageSink sink = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Environment config", message); };
    return sink;
}

std::function<void()>& VTPreferencesNetworkTab::integrityStarter()
{
    static std::function<void()> starter = [] { IntegrityChecker::fixSoundsIntegrityAsync(); };
    return starter;
}

juce::File VTPreferencesNetworkTab::getCurlLogFile()
{
    return FoldersManager::getPropertiesFolder().getChildFile ("harbex_curl_log.txt");
}

juce::String VTPreferencesNetworkTab::checkEnvironmentFile (const juce::File& file)
{
    // The checks run from the file's shape to its content, and the first that fails supplies the
    // message. An empty string means the file passed.
    const auto config = VTJson::parseFile (file);
    if (!config.isObject())
        return "\"" + file.getFileName() + "\" is not an environment configuration.";
    // A missing "apiURL" reads as an empty string, so it gets the same message as one that is
    // present but empty.
    const auto apiURL = config["apiURL"].toString();
    if (apiURL.isEmpty())
        return "\"" + file.getFileName() + "\" names no service address.";
    if (!UrlPolicy::isAllowed (apiURL))
        return "\"" + file.getFileName() + "\" names a service address that is not allowed: " + apiURL;
    return {};
}

VTPreferencesNetworkTab::VTPreferencesNetworkTab (VTAutoLockViewport* viewport) : VTPreferencesTab (viewport)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_environmentLabel.reset (PreferencesUtils::createPropertyLabel ("m_environmentLabel", "Environment config"));
    addAndMakeVisible (*m_environmentLabel);

    m_environmentList = std::make_unique<VTGenericDropdownList> (juce::String());
    // Rows hold full paths, which the commit needs to find the file again, but show the file name
    // alone: "/data/env/staging.json" appears as "staging.json". Text that is no absolute path is
    // shown as it is.
    m_environmentList->setTextFormatter ([] (const juce::String& item)
                                         { return juce::File::isAbsolutePath (item) ? juce::File (item).getFileName() : item; });
    refreshList (*m_environmentList);
    m_environmentList->addListener (this);
    // The tab can be built without a viewport. With one, the viewport hears the list's events as
    // well as the tab.
    if (m_parentViewport != nullptr)
        m_environmentList->addListener (m_parentViewport);
    addAndMakeVisible (*m_environmentList);

    m_logLevelLabel.reset (PreferencesUtils::createPropertyLabel ("m_logLevelLabel", "Log level config"));
    addAndMakeVisible (*m_logLevelLabel);

    m_logLevelList = std::make_unique<VTGenericDropdownList> (juce::String());
    refreshList (*m_logLevelList);
    m_logLevelList->addListener (this);
    if (m_parentViewport != nullptr)
        m_logLevelList->addListener (m_parentViewport);
    addAndMakeVisible (*m_logLevelList);

    m_checkIntegrityButton = std::make_unique<VTModalWindowsTextButton> ("m_checkIntegrityButton", "Check sounds integrity");
    m_checkIntegrityButton->addListener (this);
    m_checkIntegrityButton->setSize (126, 42);
    addAndMakeVisible (*m_checkIntegrityButton);

    // setSize() runs resized() at once, and that dereferences the children, so all of them must
    // exist by now.
    setSize (474, 300);
    appColourThemeChanged();
}

VTPreferencesNetworkTab::~VTPreferencesNetworkTab()
{
    m_checkIntegrityButton.reset();
    m_logLevelList.reset();
    m_logLevelLabel.reset();
    m_environmentList.reset();
    m_environmentLabel.reset();
}

void VTPreferencesNetworkTab::refreshContents()
{
    auto* api = VTAPI::getInstance();
    m_environmentList->clearItems();
    for (const auto& file : api->getEnvironmentsFolder().findChildFiles (juce::File::findFiles, false, "*"))
        m_environmentList->addItem (file.getFullPathName());
    refreshList (*m_environmentList); // the list takes rows it knows of only
    // The selection is made by the same full path text the rows were added with; the bare file
    // name would match no row.
    m_environmentList->selectItem (api->getCurrentEnvironmentFile().getFullPathName());
    refreshList (*m_environmentList);

    m_logLevelList->clearItems();
    // The loop includes both ends and relies on the levels being consecutive integers from
    // TracePlus to None.
    for (int level = LogLevel::TracePlus; level <= LogLevel::None; ++level)
        m_logLevelList->addItem (VTLogger::getLevelName ((LogLevel)level));
    refreshList (*m_logLevelList);
    m_logLevelList->selectItem (VTLogger::getLevelName (VTLogger::currentLogLevel.load()));
    refreshList (*m_logLevelList);

    // A click disables the button, and this is the place that enables it again.
    m_checkIntegrityButton->setEnabled (true);
}

void VTPreferencesNetworkTab::commitConfigurations()
{
    auto* api = VTAPI::getInstance();
    const auto selected = m_environmentList->getSelectedItem();
    // With nothing selected the text is no absolute path, so the environment is left alone and
    // only the log level is applied.
    if (juce::File::isAbsolutePath (selected))
    {
        const juce::File chosen (selected);
        // Compared as the file system compares names.
        if (chosen.getFullPathName() != api->getCurrentEnvironmentFile().getFullPathName() && chosen.existsAsFile())
        {
            // The file is checked before the switch. A refused one leaves the current environment
            // in place and tells the user why, and the log level below is still committed.
            if (const auto problem = checkEnvironmentFile (chosen); problem.isEmpty())
                api->setEnvironment (chosen);
            else
                messageSink() (problem + " The environment stays as it is.");
        }
    }

    const auto name = m_logLevelList->getSelectedItem();
    const auto found = LOG_LEVEL.find (name);
    // An empty name, or one LOG_LEVEL does not hold, falls back to None.
    const auto level = found != LOG_LEVEL.end() && name.isNotEmpty() ? found->second : LogLevel::None;
    VTLogger::currentLogLevel = level;
    // The comparison is strict: the libcurl log is on for levels below Debug and off at Debug
    // itself.
    VTHttp::setCurlLog (level < LogLevel::Debug, getCurlLogFile());
}

void VTPreferencesNetworkTab::hideDropdownListBox (const juce::Component* except)
{
    // Passing one of the lists keeps that one open, and null closes both. The open state is tested
    // first because clickToggle() is meant here for open lists alone.
    for (auto* list : { m_environmentList.get(), m_logLevelList.get() })
        if (list != except && list->isListBoxOpen())
            list->clickToggle();
}

void VTPreferencesNetworkTab::buttonClicked (juce::Button* button)
{
    if (button != m_checkIntegrityButton.get())
        return;
    // Disabled before the repair starts, so that a second click cannot start another one before
    // the contents are refreshed.
    m_checkIntegrityButton->setEnabled (false);
    integrityStarter()();
}

void VTPreferencesNetworkTab::appColourThemeChanged()
{
    for (auto* label : { m_environmentLabel.get(), m_logLevelLabel.get() })
        label->setColour (juce::Label::textColourId, theme().getModalWindowTitleFontColour());
    repaint();
}

void VTPreferencesNetworkTab::paint (juce::Graphics& g)
{
    g.fillAll (theme().getModalWindowBackgroundColour());
}

void VTPreferencesNetworkTab::resized()
{
    // Margins of 33 on each side leave 408 of the usual 474 pixels. Below 67 the width becomes 0
    // instead of negative, and the height is guarded the same way.
    const int w = getWidth() < 67 ? 0 : getWidth() - 66;
    const int budget = getHeight() < 75 ? 0 : getHeight() - 74;
    juce::Rectangle<int> area (33, 37, w, budget);
    // Each call cuts a strip off the top, never more than is left. The strips add up to 191 of the
    // 226 pixels available at height 300. At height 200 only 126 are available, so the second list
    // shrinks to 28 and the button to 0.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    m_environmentLabel->setBounds (take (16));
    take (9);
    m_environmentList->setBounds (take (38));
    take (10);
    m_logLevelLabel->setBounds (take (16));
    take (9);
    m_logLevelList->setBounds (take (38));
    take (15);
    // The button is 164 pixels wide, and wider where its text needs more and the tab has room, to hold its text on
    // one line clear of its rounded ends.
    m_checkIntegrityButton->setBounds (
        take (40).withWidth (juce::jmin (w, juce::jmax (164, m_checkIntegrityButton->getWidthHoldingText (40)))));
}
