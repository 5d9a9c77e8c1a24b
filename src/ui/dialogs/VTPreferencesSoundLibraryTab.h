#pragma once

#include "ui/dialogs/VTPreferencesTab.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

/** The "Sound library" tab: whether imported files are uploaded, and how a dropped folder is imported. Both
    are settings of the signed-in user's database. */
class VTPreferencesSoundLibraryTab : public VTPreferencesTab, public UIModel::VTUIModelDefaultListener
{
public:
    explicit VTPreferencesSoundLibraryTab (VTAutoLockViewport* viewport);
    ~VTPreferencesSoundLibraryTab() override;

    void refreshContents() override;
    void commitConfigurations() override;

    void appColourThemeChanged() override;
    void updateColours();
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    /** Shows the option's description when the component is its switch or its label. */
    void mouseEnterComponent (juce::Component* component, std::pair<VTSwitchButton*, juce::Label*> option);
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The stored text as a boolean: a number other than 0, or "true" or "yes" in any case. */
    static bool settingToBool (const juce::String& text);

    VTSwitchButton& getFilesUploadsButton() { return *m_filesUploadsButton; }
    /** The folder import switches: 0 keep sub folders, 1 keep main folder, 2 plain. */
    VTSwitchButton& getFolderImportButton (int mode) { return *m_modeButtons[(size_t)mode]; }
    juce::Label& getFolderImportLabel (int mode) { return *m_modeLabels[(size_t)mode]; }
    juce::Label& getOptionDescriptionLabel() { return *m_optionDescriptionLabel; }

private:
    std::unique_ptr<juce::Label> m_filesImportLabel;
    std::unique_ptr<juce::Label> m_filesUploadsLabel;
    std::unique_ptr<VTSwitchButton> m_filesUploadsButton;
    std::unique_ptr<juce::Label> m_filesUploadsNoteLabel;
    std::unique_ptr<juce::Label> m_foldersImportLabel;
    std::unique_ptr<VTSwitchButton> m_keepSubFolderButton;
    std::unique_ptr<juce::Label> m_keepSubFolderLabel;
    std::unique_ptr<VTSwitchButton> m_keepMainFolderButton;
    std::unique_ptr<juce::Label> m_keepMainFolderLabel;
    std::unique_ptr<VTSwitchButton> m_importPlainButton;
    std::unique_ptr<juce::Label> m_importPlainLabel;
    std::unique_ptr<juce::Label> m_optionDescriptionLabel;

    std::map<juce::ToggleButton*, juce::String> m_optionDescriptions;
    std::vector<juce::Button*> m_folderImportButtons;
    std::vector<VTSwitchButton*> m_modeButtons;
    std::vector<juce::Label*> m_modeLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTPreferencesSoundLibraryTab)
};
