/*
 * Lets the user switch uploads on or off and choose one of three ways to import folders. The
 * choices live in the user settings of the library database: refreshContents() reads them into the
 * switches and commitConfigurations() writes them back, so toggling a switch stores nothing by
 * itself. The import mode is stored as the position of its switch, which ties the construction
 * order to the saved data. Parallel lists of mode switches and labels also drive the layout and
 * the hover text that explains each mode.
 */
#include "ui/dialogs/VTPreferencesSoundLibraryTab.h"

#include "app/VTColourThemes.h"
#include "database/DBUserSetting.h"
#include "library/MediaLibManager.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Gives null when there is no library manager yet or it has no database, and does not create a
// manager just to show preferences. Callers must test the result.
std::shared_ptr<DBWrapper> database()
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getDB() : nullptr;
}
} // namespace

bool VTPreferencesSoundLibraryTab::settingToBool (const juce::String& text)
{
    // Accepts words as well as numbers: " Yes ", "TRUE", "1" and "-1" are true, while "0", "no",
    // "false" and an empty text are false, because text without a leading number reads as 0.
    const auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes"))
        return true;
    return trimmed.getIntValue() != 0;
}

VTPreferencesSoundLibraryTab::VTPreferencesSoundLibraryTab (VTAutoLockViewport* viewport) : VTPreferencesTab (viewport)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_filesImportLabel.reset (PreferencesUtils::createSectionLabel ("m_filesImportLabel", "Files import"));
    addAndMakeVisible (*m_filesImportLabel);
    m_filesUploadsLabel.reset (PreferencesUtils::createPropertyLabel ("m_filesUploadsLabel", "Files uploads"));
    addAndMakeVisible (*m_filesUploadsLabel);
    m_filesUploadsButton.reset (PreferencesUtils::createSwitchButton ("m_filesUploadsButton"));
    addAndMakeVisible (*m_filesUploadsButton);
    m_filesUploadsNoteLabel.reset (PreferencesUtils::createPropertyLabel (
        "m_filesUploadsNoteLabel",
        "When deactivated your sound library files will be stored only locally  and won't be uploaded to your cloud."));
    addAndMakeVisible (*m_filesUploadsNoteLabel);
    m_foldersImportLabel.reset (PreferencesUtils::createSectionLabel ("m_foldersImportLabel", "Folders import"));
    addAndMakeVisible (*m_foldersImportLabel);

    // Builds one mode: a switch and its label, entered at the same index in the lists. Radio group
    // 1 keeps a single switch on among those sharing this parent. The tab listens to the mouse on
    // both parts, nested children included, so hovering over either can show the description.
    const auto makeMode = [this] (std::unique_ptr<VTSwitchButton>& button, const juce::String& buttonName,
                                  std::unique_ptr<juce::Label>& label, const juce::String& labelName, const juce::String& text)
    {
        button.reset (PreferencesUtils::createSwitchButton (buttonName));
        button->setRadioGroupId (1);
        button->addMouseListener (this, true);
        addAndMakeVisible (*button);
        m_folderImportButtons.push_back (button.get());
        m_modeButtons.push_back (button.get());
        label.reset (PreferencesUtils::createPropertyLabel (labelName, text));
        label->addMouseListener (this, true);
        addAndMakeVisible (*label);
        m_modeLabels.push_back (label.get());
    };
    // The order of these three calls fixes the stored numbers: 0 keeps sub folders, 1 keeps the
    // main folder, 2 imports plain files. Reordering them would change the meaning of settings
    // already saved.
    makeMode (m_keepSubFolderButton, "m_keepSubFolderButton", m_keepSubFolderLabel, "m_keepSubFolderLabel",
              "Keep sub folder structures");
    makeMode (m_keepMainFolderButton, "m_keepMainFolderButton", m_keepMainFolderLabel, "m_keepMainFolderLabel",
              "Keep only main folder");
    makeMode (m_importPlainButton, "m_importPlainButton", m_importPlainLabel, "m_importPlainLabel",
              "Always import as plain files");

    m_optionDescriptionLabel.reset (PreferencesUtils::createPropertyLabel ("m_optionDescriptionLabel", {}));
    addAndMakeVisible (*m_optionDescriptionLabel);

    // Descriptions are keyed by the switch, so a hover over a label has to be traced to its switch
    // first.
    m_optionDescriptions[m_keepSubFolderButton.get()]
        = "Folders will be imported with the exact same nested structure as the original folder";
    m_optionDescriptions[m_keepMainFolderButton.get()]
        = "Only the root folder is maintained, the files included in sub folders are imported as a plain list of files "
          "inside the main folder";
    m_optionDescriptions[m_importPlainButton.get()]
        = "Regardless of the structure of the imported folder, all files will be imported as a plain list of files";

    // This runs resized() at once, which needs the labels and switches built and the mode lists
    // filled.
    setSize (474, 447);
    updateColours();
}

VTPreferencesSoundLibraryTab::~VTPreferencesSoundLibraryTab()
{
    // The mode lists hold plain pointers to components owned by the unique_ptr members, so the
    // listeners have to be removed before the resets below leave those pointers dangling.
    for (auto* button : m_modeButtons)
        button->removeMouseListener (this);
    for (auto* label : m_modeLabels)
        label->removeMouseListener (this);
    m_optionDescriptionLabel.reset();
    m_importPlainLabel.reset();
    m_importPlainButton.reset();
    m_keepMainFolderLabel.reset();
    m_keepMainFolderButton.reset();
    m_keepSubFolderLabel.reset();
    m_keepSubFolderButton.reset();
    m_foldersImportLabel.reset();
    m_filesUploadsNoteLabel.reset();
    m_filesUploadsButton.reset();
    m_filesUploadsLabel.reset();
    m_filesImportLabel.reset();
}

void VTPreferencesSoundLibraryTab::refreshContents()
{
    auto db = database();
    // Uploads count as on when the setting was never stored, and also when there is no database.
    const auto uploads = db != nullptr ? db->getSetting (DBUserSetting::UPLOAD_MEDIA, true).toString() : juce::String ("1");
    m_filesUploadsButton->setToggleState (settingToBool (uploads), juce::dontSendNotification);

    // Going through text lets the value be stored as a number or as a string. Text that is not a
    // number gives mode 0.
    const auto mode = db != nullptr ? db->getSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 0).toString().getIntValue() : 0;
    // A stored mode outside the list, such as 3 with three switches, is ignored and the switches
    // stay as they were. Turning one on turns the others of the radio group off.
    if (mode >= 0 && mode < (int)m_folderImportButtons.size())
        m_folderImportButtons[(size_t)mode]->setToggleState (true, juce::dontSendNotification);
}

void VTPreferencesSoundLibraryTab::commitConfigurations()
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    auto db = database();
    // Without a library there is nowhere to store the choices, so the commit ends without a
    // message.
    if (manager == nullptr || db == nullptr)
        return;

    // Written on every commit, changed or not, and before the sync timer is armed, so that
    // whatever reads the setting after that finds the new value.
    db->setSetting (DBUserSetting::UPLOAD_MEDIA, m_filesUploadsButton->getToggleState());
    manager->m_offlineSyncTimer.arm (200);

    // The index of the first switch that is on becomes the stored mode: the second switch stores
    // 1. If none is on, the earlier setting is kept.
    for (size_t mode = 0; mode < m_folderImportButtons.size(); ++mode)
        if (m_folderImportButtons[mode]->getToggleState())
        {
            db->setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, (int)mode);
            break;
        }
}

void VTPreferencesSoundLibraryTab::mouseEnter (const juce::MouseEvent& event)
{
    // The event does not say which mode it belongs to, so each switch and label pair is offered
    // the component and at most one pair accepts it.
    for (size_t i = 0; i < m_modeButtons.size(); ++i)
        mouseEnterComponent (event.eventComponent, { m_modeButtons[i], m_modeLabels[i] });
}

void VTPreferencesSoundLibraryTab::mouseEnterComponent (juce::Component* component,
                                                        std::pair<VTSwitchButton*, juce::Label*> option)
{
    // Enter events also come from the tab itself and from children nested in a switch or label.
    // These match neither half of the pair and change nothing.
    if (component == nullptr || (component != option.first && component != option.second))
        return;
    m_optionDescriptionLabel->setText (m_optionDescriptions[option.first], juce::dontSendNotification);
    m_optionDescriptionLabel->setVisible (true);
}

void VTPreferencesSoundLibraryTab::mouseExit (const juce::MouseEvent&)
{
    // Hides the text whichever component was left. Moving from a switch to its label hides it on
    // the exit, and the enter that follows shows it again.
    m_optionDescriptionLabel->setVisible (false);
}

void VTPreferencesSoundLibraryTab::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTPreferencesSoundLibraryTab::updateColours()
{
    // Colours are copied into the components here, so they stay at the old theme until this runs
    // again. The background needs no copy because paint() asks for the theme each time.
    const auto& t = theme();
    for (auto* label : { m_filesImportLabel.get(), m_foldersImportLabel.get() })
        label->setColour (juce::Label::textColourId, t.getModalWindowTitleFontColour());
    for (auto* label : { m_filesUploadsLabel.get(), m_filesUploadsNoteLabel.get(), m_keepSubFolderLabel.get(),
                         m_keepMainFolderLabel.get(), m_importPlainLabel.get(), m_optionDescriptionLabel.get() })
        label->setColour (juce::Label::textColourId, t.getPreferencesSwitchOptionFontColour());
    for (auto* button :
         { m_filesUploadsButton.get(), m_keepSubFolderButton.get(), m_keepMainFolderButton.get(), m_importPlainButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, t.getSwitchButtonThumbOffColour());
        button->setColour (juce::TextButton::buttonOnColourId, t.getSwitchButtonThumbOnColour());
        button->setColour (juce::TextButton::textColourOffId, t.getSwitchButtonTextOffColour());
        button->setColour (juce::TextButton::textColourOnId, t.getSwitchButtonTextOnColour());
    }
}

void VTPreferencesSoundLibraryTab::paint (juce::Graphics& g)
{
    g.fillAll (theme().getModalWindowBackgroundColour());
}

void VTPreferencesSoundLibraryTab::resized()
{
    // The positions are fixed; a label whose text is wider than its place grows, and the uploads switch moves right
    // of its label.
    const auto textWidth
        = [] (const juce::Label& label) { return (int)std::ceil (label.getFont().getStringWidthFloat (label.getText())); };
    // The label is at least 120 wide and grows with its text, whose width is rounded up so that a
    // fraction of a pixel does not cut it.
    const int uploadsWidth = juce::jmax (120, textWidth (*m_filesUploadsLabel));
    m_filesImportLabel->setBounds (31, 38, 331, 28);
    m_filesUploadsLabel->setBounds (33, 80, uploadsWidth, 16);
    // Placed 12 pixels after the text, not after the label's bounds: a text 60 wide puts the
    // switch at 105, and one 50 wide would give 95, so 102 applies. The switch may then lie over
    // the empty end of the label, and it stays in front because it was added later.
    m_filesUploadsButton->setBounds (juce::jmax (102, 33 + textWidth (*m_filesUploadsLabel) + 12), 80, 40, 18);
    // The two notes wrap onto a third line in our fonts: three lines of the label's font (16.5) fit above the next
    // section's title.
    m_filesUploadsNoteLabel->setBounds (33, 99, 408, 50);
    m_foldersImportLabel->setBounds (31, 150, 331, 28);
    for (size_t i = 0; i < m_modeButtons.size(); ++i)
    {
        // Rows are 36 apart, at 192, 228 and 264. The last switch ends at 282, above the
        // description at 307, and a fourth row at 300 would run into it.
        m_modeButtons[i]->setBounds (25, 192 + 36 * (int)i, 40, 18);
        m_modeLabels[i]->setBounds (75, 192 + 36 * (int)i, juce::jmax (200, textWidth (*m_modeLabels[i])), 16);
    }
    m_optionDescriptionLabel->setBounds (38, 307, 408, 50);
}
