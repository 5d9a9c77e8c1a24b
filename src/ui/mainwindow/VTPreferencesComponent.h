#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"
#include "server/VTServerTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LoadingAnimating;
class VTIconWithTextButton;

/** The side panel's row of small buttons: the notifications toggle (as the notifications-panel feature
    allows), the preferences button and the refresh button, which has the connection re-checked and shows a
    spinner while the user's information reloads. */
class VTPreferencesComponent : public juce::Component,
                               public juce::Button::Listener,
                               public UIModel::VTUIModelDefaultListener,
                               public VTServerTask::Listener,
                               public FeatureFlaggable
{
public:
    VTPreferencesComponent();
    ~VTPreferencesComponent() override;

    /** Sets the toggle without notification, then tells the callback the toggle's state. */
    void toggleNotificationsButton (bool on);
    void updateColoursFromCurrentTheme();

    void paint (juce::Graphics&) override { }
    void resized() override;

    void taskStarted (std::shared_ptr<VTServerTask> task) override;
    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    void updateFeaturesState() override;
    void buttonClicked (juce::Button* button) override;
    void sideBarColourThemeChanged() override { updateColoursFromCurrentTheme(); }

    juce::Button& getPreferencesButton() const;
    juce::Button& getRefreshButton() const;
    juce::Button& getNotificationsButton() const { return *m_notificationsButton; }
    LoadingAnimating& getRefreshSpinner() const { return *m_refreshSpinner; }

    /** Called with the toggle's state when the notifications button changes; set by the side panel. */
    std::function<void (bool)> m_onNotificationsToggled;

    static constexpr juce::juce_wchar notificationsGlyph = 0xE989, preferencesGlyph = 0xEA0C, refreshGlyph = 0xE9FF;

private:
    /** Shows the spinner in place of the refresh button, or the button again; message thread. */
    void showSpinner (bool spinning);

    std::unique_ptr<juce::LookAndFeel> m_notificationsLookAndFeel;
    std::unique_ptr<VTIconWithTextButton> m_preferencesButton;
    std::unique_ptr<VTIconWithTextButton> m_refreshButton;
    std::unique_ptr<LoadingAnimating> m_refreshSpinner;
    std::unique_ptr<juce::TextButton> m_notificationsButton;
    std::shared_ptr<VTServerTask> m_refreshTask;

    JUCE_DECLARE_NON_COPYABLE (VTPreferencesComponent)
};
