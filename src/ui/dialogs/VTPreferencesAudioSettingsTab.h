#pragma once

#include "ui/dialogs/VTPreferencesTab.h"

#include <memory>

/** The "Audio settings" tab: the preview engine's output device (switched at once), sample rate and buffer
    size (applied on "OK"), all in the preview engine's device manager. */
class VTPreferencesAudioSettingsTab : public VTPreferencesTab,
                                      public VTGenericDropdownList::Listener,
                                      public UIModel::VTUIModelDefaultListener
{
public:
    explicit VTPreferencesAudioSettingsTab (VTAutoLockViewport* viewport);
    ~VTPreferencesAudioSettingsTab() override;

    void refreshContents() override;
    void commitConfigurations() override;
    void hideDropdownListBox (const juce::Component* except) override;

    /** The output device list's choice: makes that device current at once. */
    void valueChosen (const juce::String& value) override;
    void updateCurrentOutputDeviceAndRefreshProperties (const juce::String& deviceName);
    /** Fills the rate and buffer lists from the current device and selects its current values. */
    void populateSampleRateAndBufferSize();

    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "48000 Hz". */
    static juce::String sampleRateText (double rate);
    /** "512 samples (10.7 ms)" at the given rate (48000 when 0). */
    static juce::String bufferSizeText (int samples, double rate);

    VTGenericDropdownList& getOutputDeviceList() { return *m_outputDeviceList; }
    VTGenericDropdownList& getSampleRateList() { return *m_sampleRateList; }
    VTGenericDropdownList& getBufferSizeList() { return *m_bufferSizeList; }

private:
    std::unique_ptr<juce::Label> m_activeOutputLabel;
    std::unique_ptr<VTGenericDropdownList> m_outputDeviceList;
    std::unique_ptr<juce::Label> m_sampleRateLabel;
    std::unique_ptr<VTGenericDropdownList> m_sampleRateList;
    std::unique_ptr<juce::Label> m_bufferLabel;
    std::unique_ptr<VTGenericDropdownList> m_bufferSizeList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesAudioSettingsTab)
};
