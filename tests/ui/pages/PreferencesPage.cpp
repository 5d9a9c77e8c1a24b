/*
 * Fills its area with the theme's modal window background and shows one button, whose click opens
 * a new preferences dialog through MediaLibHelper.
 */
#include "ui/pages/PreferencesPage.h"

#include "app/MediaLibHelper.h"
#include "app/VTColourThemes.h"
#include "ui/dialogs/VTPreferencesDialog.h"

PreferencesPage::PreferencesPage()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_openButton.setName ("openPreferences");
    // Capturing this is sound because the button is a member and goes with the page.
    m_openButton.onClick = [this] { MediaLibHelper::showDialog (new VTPreferencesDialog(), this); };
    addAndMakeVisible (m_openButton);
}

PreferencesPage::~PreferencesPage() = default;

void PreferencesPage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getModalWindowBackgroundColour());
}

void PreferencesPage::resized()
{
    m_openButton.setBounds (20, 20, 160, 32);
}
