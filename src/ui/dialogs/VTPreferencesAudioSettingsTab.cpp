/*
 * Shows and changes the output device, sample rate and buffer size held by the preview engine's
 * device manager. The output list is filled once, in the constructor, while
 * populateSampleRateAndBufferSize() rebuilds the other two lists from the current device. A device
 * choice goes through valueChosen() straight to the manager, and the rate and buffer lists are
 * then rebuilt. A chosen rate or buffer size waits in its list until commitConfigurations() parses
 * the number back out of the item text, so these texts serve both as display and as data.
 */
#include "ui/dialogs/VTPreferencesAudioSettingsTab.h"

#include "app/VTColourThemes.h"
#include "audio/PrelistenManager.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::AudioDeviceManager& deviceManager()
{
    return PrelistenManager::singletonHolder.get()->getAudioDeviceManager();
}

juce::AudioIODeviceType* firstDeviceType()
{
    // The list offers the devices of the first driver type alone, and refreshContents() looks the
    // current device up in that same type. Null when the manager has no types, which both callers
    // test.
    auto& types = deviceManager().getAvailableDeviceTypes();
    return types.isEmpty() ? nullptr : types.getFirst();
}

/** The selection: the first equal item, else the first containing the text; the viewport hears of it. */
void selectEqualOrContaining (VTGenericDropdownList& list, const juce::String& text)
{
    // Callers pass a bare number: "48000" equals no item, so the second search finds "48000 Hz".
    list.selectItem (text);
    if (list.getSelectedItem() != text)
        list.selectItemContains (text);
}
} // namespace

juce::String VTPreferencesAudioSettingsTab::sampleRateText (double rate)
{
    // The number stands first, with a space after it, because commitConfigurations() reads it back
    // up to that space.
    return juce::String (juce::roundToInt (rate)) + " Hz";
}

juce::String VTPreferencesAudioSettingsTab::bufferSizeText (int samples, double rate)
{
    // The fallback keeps a rate of 0 from being a divisor. 256 samples at 44100 Hz give 256 * 1000
    // / 44100, shown as 5.8 ms.
    const auto r = rate > 0.0 ? rate : 48000.0;
    return juce::String (samples) + " samples (" + juce::String ((double)samples * 1000.0 / r, 1) + " ms)";
}

VTPreferencesAudioSettingsTab::VTPreferencesAudioSettingsTab (VTAutoLockViewport* viewport) : VTPreferencesTab (viewport)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_activeOutputLabel.reset (PreferencesUtils::createPropertyLabel ("m_activeOutputLabel", "Active output"));
    addAndMakeVisible (*m_activeOutputLabel);

    m_outputDeviceList = std::make_unique<VTGenericDropdownList> (juce::String());
    // The argument false asks for output names, not input names.
    if (auto* type = firstDeviceType())
        for (const auto& name : type->getDeviceNames (false))
            m_outputDeviceList->addItem (name);
    m_outputDeviceList->updateListBoxHeight();
    m_outputDeviceList->addListener (this);
    if (m_parentViewport != nullptr)
        m_outputDeviceList->addListener (m_parentViewport);
    addAndMakeVisible (*m_outputDeviceList);

    m_sampleRateLabel.reset (PreferencesUtils::createPropertyLabel ("m_sampleRateLabel", "Sample rate"));
    addAndMakeVisible (*m_sampleRateLabel);
    m_sampleRateList = std::make_unique<VTGenericDropdownList> (juce::String());
    // This tab is not a listener of the rate and buffer lists, so a choice there changes nothing
    // before commitConfigurations().
    if (m_parentViewport != nullptr)
        m_sampleRateList->addListener (m_parentViewport);
    addAndMakeVisible (*m_sampleRateList);

    m_bufferLabel.reset (PreferencesUtils::createPropertyLabel ("m_bufferLabel", "Buffer size"));
    addAndMakeVisible (*m_bufferLabel);
    m_bufferSizeList = std::make_unique<VTGenericDropdownList> (juce::String());
    if (m_parentViewport != nullptr)
        m_bufferSizeList->addListener (m_parentViewport);
    addAndMakeVisible (*m_bufferSizeList);

    // Needs both lists to exist, as it clears and fills them.
    populateSampleRateAndBufferSize();

    // A change of size calls resized(), which uses the labels and lists unchecked, so it follows
    // their creation.
    setSize (474, 397);
    appColourThemeChanged();
}

VTPreferencesAudioSettingsTab::~VTPreferencesAudioSettingsTab()
{
    // The reverse of the order of creation.
    m_bufferSizeList.reset();
    m_bufferLabel.reset();
    m_sampleRateList.reset();
    m_sampleRateLabel.reset();
    m_outputDeviceList.reset();
    m_activeOutputLabel.reset();
}

void VTPreferencesAudioSettingsTab::refreshContents()
{
    juce::String name;
    if (auto* type = firstDeviceType())
    {
        // The index is -1 when no device is open or the current one belongs to another type; the
        // name then stays empty.
        const auto index = type->getIndexOfDevice (deviceManager().getCurrentAudioDevice(), false);
        const auto names = type->getDeviceNames (false);
        if (index >= 0)
            name = names[index];
    }
    m_outputDeviceList->selectItem (name);
    populateSampleRateAndBufferSize();
}

void VTPreferencesAudioSettingsTab::valueChosen (const juce::String& value)
{
    updateCurrentOutputDeviceAndRefreshProperties (value);
}

void VTPreferencesAudioSettingsTab::updateCurrentOutputDeviceAndRefreshProperties (const juce::String& deviceName)
{
    auto& manager = deviceManager();
    auto setup = manager.getAudioDeviceSetup();
    // Choosing the device already in use ends here, so it is not reopened and uncommitted rate and
    // buffer choices survive.
    if (setup.outputDeviceName == deviceName)
        return;
    setup.outputDeviceName = deviceName;
    manager.setAudioDeviceSetup (setup, true);
    // The rates and sizes on offer belong to the device, so the lists are read again from
    // whichever device is now current, not from the requested setup.
    populateSampleRateAndBufferSize();
}

void VTPreferencesAudioSettingsTab::populateSampleRateAndBufferSize()
{
    auto* device = deviceManager().getCurrentAudioDevice();

    m_sampleRateList->clearItems();
    if (device != nullptr)
        for (auto rate : device->getAvailableSampleRates())
            m_sampleRateList->addItem (sampleRateText (rate));
    m_sampleRateList->updateListBoxHeight();

    m_bufferSizeList->clearItems();
    if (device != nullptr)
    {
        // The milliseconds follow the rate the device runs at, not one merely chosen in the rate
        // list.
        const auto rate = device->getCurrentSampleRate();
        for (auto size : device->getAvailableBufferSizes())
            m_bufferSizeList->addItem (bufferSizeText (size, rate));
    }
    m_bufferSizeList->updateListBoxHeight();

    if (device != nullptr)
    {
        selectEqualOrContaining (*m_sampleRateList, juce::String (juce::roundToInt (device->getCurrentSampleRate())));
        selectEqualOrContaining (*m_bufferSizeList, juce::String (device->getCurrentBufferSizeSamples()));
    }
}

void VTPreferencesAudioSettingsTab::commitConfigurations()
{
    const auto output = m_outputDeviceList->getSelectedItem();
    // With no output selected nothing is applied, neither rate nor buffer size.
    if (output.isEmpty())
        return;

    // "48000 Hz" gives "48000" and "512 samples (10.7 ms)" gives "512". An empty selection gives
    // an empty text, which parses to 0, and JUCE takes 0 as leaving the choice to the device.
    const auto leading = [] (const juce::String& item)
    { return item.containsChar (' ') ? item.upToFirstOccurrenceOf (" ", false, false) : juce::String(); };

    auto& manager = deviceManager();
    // Starting from the manager's present setup keeps the fields not set below, such as the input
    // device.
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = output;
    setup.sampleRate = leading (m_sampleRateList->getSelectedItem()).getDoubleValue();
    setup.bufferSize = leading (m_bufferSizeList->getSelectedItem()).getIntValue();
    manager.setAudioDeviceSetup (setup, true);
}

void VTPreferencesAudioSettingsTab::hideDropdownListBox (const juce::Component* except)
{
    // clickToggle() would open a closed list, hence the test for an open one. A null exception
    // closes whichever lists are open.
    for (auto* list : { m_outputDeviceList.get(), m_sampleRateList.get(), m_bufferSizeList.get() })
        if (list != except && list->isListBoxOpen())
            list->clickToggle();
}

void VTPreferencesAudioSettingsTab::appColourThemeChanged()
{
    for (auto* label : { m_activeOutputLabel.get(), m_sampleRateLabel.get(), m_bufferLabel.get() })
        label->setColour (juce::Label::textColourId, theme().getModalWindowTitleFontColour());
    repaint();
}

void VTPreferencesAudioSettingsTab::paint (juce::Graphics& g)
{
    g.fillAll (theme().getModalWindowBackgroundColour());
}

void VTPreferencesAudioSettingsTab::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    m_activeOutputLabel->setBounds (33, 28, 130, 16);
    m_outputDeviceList->setBounds (33, 53, 410, 38);
    m_sampleRateLabel->setBounds (33, 104, 130, 16);
    m_sampleRateList->setBounds (33, 129, 410, 38);
    m_bufferLabel->setBounds (33, 191, 130, 16);
    m_bufferSizeList->setBounds (33, 216, 410, 38);
}
