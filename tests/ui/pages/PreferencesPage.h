#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A demo view that opens the preferences dialog from a button, as the side panel's
    preferences button will. */
class PreferencesPage : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    PreferencesPage();
    ~PreferencesPage() override;

    juce::TextButton& getOpenButton() { return m_openButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override { repaint(); }

private:
    juce::TextButton m_openButton { "Preferences" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesPage)
};
