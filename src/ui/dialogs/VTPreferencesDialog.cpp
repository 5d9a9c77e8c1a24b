/*
 * Builds the preferences dialog: a title, a row of tab buttons, one viewport that shows a single
 * tab at a time, and an OK button. The content owns the four tabs for its whole life and lends the
 * selected one to the viewport. A tab button leads by its text to tabSelected(), while OK commits
 * the tabs, shown or not, and then closes the dialog. The tabs keep a pointer to the viewport,
 * which therefore has to be created before them and destroyed after them.
 */
#include "ui/dialogs/VTPreferencesDialog.h"

#include "app/VTColourThemes.h"
#include "core/UserSettings.h"
#include "server/VTAPI.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"

#include <cmath>
#include <functional>

const juce::String VTPreferencesDialogContent::GENERAL_TAB_NAME { "General" };
const juce::String VTPreferencesDialogContent::SOUNB_LIBRARY_TAB_NAME { "Sound library" };
const juce::String VTPreferencesDialogContent::AUDIO_SETTINGS_TAB_NAME { "Audio settings" };
const juce::String VTPreferencesDialogContent::NETWORK_TAB_NAME { "Network settings" };

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

/** Closes the open dropdown lists on any mouse-down in the dialog, except that of the dropdown clicked. */
class VTPreferencesDialogContent::HideListBoxMouseListener : public juce::MouseListener
{
public:
    explicit HideListBoxMouseListener (std::function<void (juce::Component*)> callback) : m_callback (std::move (callback)) { }

    void mouseDown (const juce::MouseEvent& event) override
    {
        juce::Component* dropdown = event.eventComponent;
        // A click may land on a child of a dropdown, so the parents are climbed until a dropdown
        // is found. Elsewhere the climb ends at null, which exempts no list from closing.
        while (dropdown != nullptr && dynamic_cast<VTGenericDropdownList*> (dropdown) == nullptr)
            dropdown = dropdown->getParentComponent();
        if (m_callback)
            m_callback (dropdown);
    }

private:
    std::function<void (juce::Component*)> m_callback;
};

VTPreferencesDialogContent::VTPreferencesDialogContent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    initializeUI();
}

VTPreferencesDialogContent::~VTPreferencesDialogContent()
{
    // The component keeps a plain pointer to the listener, so it is taken off before the listener
    // is deleted.
    removeMouseListener (m_hideListBoxMouseListener.get());
    m_hideListBoxMouseListener.reset();
    // The viewport lets go of the tab it shows before the tabs are deleted.
    if (m_viewport != nullptr)
        m_viewport->setViewedComponent (nullptr, false);
    // These are plain pointers to the tabs deleted next.
    m_tabs.clear();
    m_networkTab.reset();
    m_audioSettingsTab.reset();
    m_soundLibraryTab.reset();
    m_generalTab.reset();
    m_viewport.reset();
    m_okButton.reset();
    m_tabsHeader.reset();
    m_headerLabel.reset();
}

void VTPreferencesDialogContent::initializeUI()
{
    m_headerLabel = std::make_unique<RobotoBoldLabel> ("m_headerLabel", "Preferences");
    m_headerLabel->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (34.0f));
    m_headerLabel->setColour (juce::Label::textColourId, theme().getModalWindowTitleFontColour());
    m_headerLabel->setJustificationType (juce::Justification::centred);
    // A scale of 1 keeps the label from squeezing its letters to fit the width.
    m_headerLabel->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*m_headerLabel);

    m_tabsHeader = std::make_unique<VTTabsHeader> (
        "m_tabsHeader",
        std::vector<juce::String> { GENERAL_TAB_NAME, SOUNB_LIBRARY_TAB_NAME, AUDIO_SETTINGS_TAB_NAME, NETWORK_TAB_NAME });
    m_tabsHeader->addListener (this);
    addAndMakeVisible (*m_tabsHeader);

    // Each tab below is given this pointer in its constructor.
    m_viewport = std::make_unique<VTAutoLockViewport>();
    addAndMakeVisible (*m_viewport);

    m_okButton = std::make_unique<VTModalWindowsTextButton> ("m_okButton", "OK");
    m_okButton->setSize (126, 42);
    m_okButton->addListener (this);
    addAndMakeVisible (*m_okButton);

    m_generalTab = std::make_unique<VTPreferencesGeneralTab> (m_viewport.get());
    m_tabs.push_back (m_generalTab.get());
    // The argument false leaves ownership with the unique_ptr; otherwise the viewport would delete
    // a tab when another replaced it.
    m_viewport->setViewedComponent (m_generalTab.get(), false);

    m_soundLibraryTab = std::make_unique<VTPreferencesSoundLibraryTab> (m_viewport.get());
    m_tabs.push_back (m_soundLibraryTab.get());
    m_audioSettingsTab = std::make_unique<VTPreferencesAudioSettingsTab> (m_viewport.get());
    m_tabs.push_back (m_audioSettingsTab.get());
    m_networkTab = std::make_unique<VTPreferencesNetworkTab> (m_viewport.get());
    m_tabs.push_back (m_networkTab.get());

    m_hideListBoxMouseListener
        = std::make_unique<HideListBoxMouseListener> ([this] (juce::Component* except) { hideDropdownListBox (except); });
    // The argument true also delivers the mouse events of nested children, without which clicks on
    // the tabs' own widgets would not close open lists.
    addMouseListener (m_hideListBoxMouseListener.get(), true);

    // Comes last because it may call tabSelected(), which reads the header, the viewport and the
    // four tabs.
    updateFeaturesState();
}

void VTPreferencesDialogContent::tabSelected (const juce::String& tabName)
{
    const std::pair<const juce::String*, VTPreferencesTab*> tabs[] = { { &GENERAL_TAB_NAME, m_generalTab.get() },
                                                                       { &SOUNB_LIBRARY_TAB_NAME, m_soundLibraryTab.get() },
                                                                       { &AUDIO_SETTINGS_TAB_NAME, m_audioSettingsTab.get() },
                                                                       { &NETWORK_TAB_NAME, m_networkTab.get() } };
    // A name that matches no tab leaves the view as it is.
    for (const auto& [name, tab] : tabs)
        if (tabName == *name)
        {
            m_viewport->setViewedComponent (tab, false);
            // A tab opens at its top, whatever the scroll position of the one before it.
            m_viewport->setViewPosition (0, 0);
            return;
        }
}

void VTPreferencesDialogContent::buttonClicked (juce::Button* button)
{
    if (button != m_okButton.get())
        return;

    // Tabs that were not opened are committed too, with the values loaded by their
    // refreshContents(). A library move wanted by the general tab is merely queued there and
    // starts after this handler has returned.
    m_soundLibraryTab->commitConfigurations();
    m_audioSettingsTab->commitConfigurations();
    m_networkTab->commitConfigurations();
    m_generalTab->commitConfigurations();

    // Closing stays the last step, since no member may be used after it.
    if (auto* dialog = findParentComponentOfClass<IVTDialog>())
        dialog->close(); // deletes this content
}

void VTPreferencesDialogContent::updateFeaturesState()
{
    // The two flags are independent: disabled gives (false, true), blocked gives (true, false) and
    // enabled gives (true, true).
    const auto apply = [this] (const juce::String& name, FeatureState state)
    { m_tabsHeader->setTabState (name, state != FeatureState::disabled, state != FeatureState::blocked); };

    apply (SOUNB_LIBRARY_TAB_NAME, getFeatureState (Feature::soundLibrarySettings));

    // The feature flag decides about the network tab just while the default environment is in use.
    // With another environment the tab stays enabled, so the setting can still be reached.
    const bool isDefault
        = VTAPI::getInstance()->getCurrentEnvironmentFile().getFileNameWithoutExtension() == UserSettings::DEFAULT_ENVIRONMENT;
    apply (NETWORK_TAB_NAME, isDefault ? getFeatureState (Feature::backendSwitcher) : FeatureState::enabled);

    if (auto* general = m_tabsHeader->getTab (GENERAL_TAB_NAME))
    {
        // The old state is read before the button is switched on. If it was off, the view is
        // changed here directly and does not depend on the header passing the change on; calling
        // tabSelected() twice gives the same result.
        const bool wasOn = general->getToggleState();
        general->setToggleState (true, juce::sendNotificationSync);
        if (!wasOn)
            tabSelected (GENERAL_TAB_NAME);
    }
    repaint();
}

void VTPreferencesDialogContent::hideDropdownListBox (juce::Component* except)
{
    // The call goes to hidden tabs as well, and each compares the exception with its own lists.
    m_generalTab->hideDropdownListBox (except);
    m_soundLibraryTab->hideDropdownListBox (except);
    m_audioSettingsTab->hideDropdownListBox (except);
    m_networkTab->hideDropdownListBox (except);
}

void VTPreferencesDialogContent::appColourThemeChanged()
{
    // The label stores its colour and must be given the new one, while the background is looked up
    // at each paint.
    m_headerLabel->setColour (juce::Label::textColourId, theme().getModalWindowTitleFontColour());
    repaint();
}

void VTPreferencesDialogContent::paint (juce::Graphics& g)
{
    g.setColour (theme().getModalWindowBackgroundColour());
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
    if (getWidth() > 0)
    {
        // A hairline along the top of the footer; alpha 0x1A is 26 of 255, about a tenth. Its
        // position comes from resized().
        g.setColour (juce::Colour (0xFF808080).withAlpha ((juce::uint8)0x1A));
        g.fillRect (0, m_footerArea.getY(), getWidth(), 1);
    }
}

void VTPreferencesDialogContent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // The bands are cut from the top, each limited to what is left. At 472 x 598 the title takes
    // 80, the tab row 36, the viewport 397 and the footer the remaining 85.
    auto area = getLocalBounds();
    auto band = area.removeFromTop (juce::jmin (h, 116));
    auto title = band.removeFromTop (juce::jmin (band.getHeight(), 80));
    // The upper 10 pixels are left out of the centring: in a band of 80 the title's centre lies at
    // 10 + 70 / 2 = 45.
    const int p = juce::jmin (title.getHeight(), 10);
    // The title's 34-pixel font needs more than a 28-pixel label: the label is as tall as the font and its border
    // (28 at least), so that the tops and tails of its letters are not cut.
    const auto border = m_headerLabel->getBorderSize().getTopAndBottom();
    const auto titleH = juce::jmax (28, (int)std::ceil (m_headerLabel->getFont().getHeight()) + border);
    m_headerLabel->setBounds (juce::Rectangle<int> (330, titleH).withCentre ({ w / 2, p + (title.getHeight() - p) / 2 }));
    m_tabsHeader->setBounds (band);
    // 397 is the height of the audio settings tab, which thus fits exactly; the general tab, 505
    // high, scrolls by 108.
    m_viewport->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 397)));
    m_footerArea = area;
    m_okButton->setBounds (juce::Rectangle<int> (126, 42).withCentre (m_footerArea.getCentre()));
}

VTPreferencesDialog::VTPreferencesDialog() : IVTDialog ("Preferences", std::make_unique<VTModalWindowLookAndFeel>())
{
    setSize (474, 600);
    m_content = std::make_unique<VTPreferencesDialogContent>();
    m_content->setSize (getWidth() - 2, getHeight() - 2);
    // The content is passed by reference and stays owned by m_content, so the destructor has to
    // release it from the dialog before deleting it.
    installContent (*m_content);
}

VTPreferencesDialog::~VTPreferencesDialog()
{
    releaseContent (*m_content);
    m_content.reset();
}

void VTPreferencesDialog::show()
{
    // The tabs were built with the dialog, so values changed since then are picked up here, before
    // anything is seen.
    for (auto* tab : m_content->getTabs())
        tab->refreshContents();
    IVTDialog::show();
}
