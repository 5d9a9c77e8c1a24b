#pragma once

#include "app/VTDialogs.h"
#include "core/FeatureFlaggable.h"
#include "ui/dialogs/VTPreferencesAudioSettingsTab.h"
#include "ui/dialogs/VTPreferencesGeneralTab.h"
#include "ui/dialogs/VTPreferencesNetworkTab.h"
#include "ui/dialogs/VTPreferencesSoundLibraryTab.h"
#include "ui/dialogs/VTPreferencesTab.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTTabsHeader.h"

#include <memory>
#include <vector>

/** The content of the preferences dialog: title, the row of four tabs, the scrolling area showing the
    selected tab and "OK", which stores every tab and closes the dialog. */
class VTPreferencesDialogContent : public juce::Component,
                                   public juce::Button::Listener,
                                   public VTTabsHeader::Listener,
                                   public UIModel::VTUIModelDefaultListener,
                                   public FeatureFlaggable
{
public:
    VTPreferencesDialogContent();
    ~VTPreferencesDialogContent() override;

    void initializeUI();
    void tabSelected (const juce::String& tabName) override;
    void buttonClicked (juce::Button* button) override;
    void updateFeaturesState() override;
    /** Closes every open dropdown list of the tabs but that of `except`. */
    void hideDropdownListBox (juce::Component* except);
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The tabs in the order general, sound library, audio settings, network. */
    const std::vector<VTPreferencesTab*>& getTabs() const { return m_tabs; }
    VTPreferencesGeneralTab& getGeneralTab() { return *m_generalTab; }
    VTPreferencesSoundLibraryTab& getSoundLibraryTab() { return *m_soundLibraryTab; }
    VTPreferencesAudioSettingsTab& getAudioSettingsTab() { return *m_audioSettingsTab; }
    VTPreferencesNetworkTab& getNetworkTab() { return *m_networkTab; }
    VTAutoLockViewport& getViewport() { return *m_viewport; }
    VTTabsHeader& getTabsHeader() { return *m_tabsHeader; }
    juce::Button& getOkButton() { return *m_okButton; }
    juce::Label& getHeaderLabel() { return *m_headerLabel; }

    /** The texts of the tab buttons, which also find the tabs. */
    static const juce::String GENERAL_TAB_NAME;
    static const juce::String SOUNB_LIBRARY_TAB_NAME;
    static const juce::String AUDIO_SETTINGS_TAB_NAME;
    static const juce::String NETWORK_TAB_NAME;

private:
    class HideListBoxMouseListener;

    std::unique_ptr<RobotoBoldLabel> m_headerLabel;
    std::unique_ptr<VTTabsHeader> m_tabsHeader;
    std::unique_ptr<VTModalWindowsTextButton> m_okButton;
    std::unique_ptr<VTAutoLockViewport> m_viewport;
    std::unique_ptr<VTPreferencesGeneralTab> m_generalTab;
    std::unique_ptr<VTPreferencesSoundLibraryTab> m_soundLibraryTab;
    std::unique_ptr<VTPreferencesAudioSettingsTab> m_audioSettingsTab;
    std::unique_ptr<VTPreferencesNetworkTab> m_networkTab;
    std::vector<VTPreferencesTab*> m_tabs;
    std::unique_ptr<HideListBoxMouseListener> m_hideListBoxMouseListener;
    juce::Rectangle<int> m_footerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesDialogContent)
};

/** The preferences dialog (474 x 600): every tab loads the current values when it is shown; only "OK"
    stores them. */
class VTPreferencesDialog : public IVTDialog
{
public:
    VTPreferencesDialog();
    ~VTPreferencesDialog() override;

    /** Refreshes every tab, then slides in. */
    void show() override;

    VTPreferencesDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTPreferencesDialogContent> m_content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesDialog)
};
