/*
 * Lays out a row of three small buttons and turns their clicks into a dialog, a reload of the
 * user's information or a callback carrying the toggle's state. A refresh click adds this
 * component as a listener to the manager's user info task, whose start and finish calls swap the
 * refresh button for a spinner and back. Those calls are posted to the message thread before they
 * touch a component. Colours come from the side bar theme and the toggle's visibility from a
 * feature flag; the constructor applies both once all the buttons exist.
 */
#include "ui/mainwindow/VTPreferencesComponent.h"

#include "app/MediaLibHelper.h"
#include "core/VTIcomoonIcons.h"
#include "library/MediaLibManager.h"
#include "server/OnlineChecker.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/dialogs/VTPreferencesDialog.h"
#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
/** The notifications toggle: a bell glyph over the notification background when on. */
class NotificationButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // JUCE passes the on or the off button colour by toggle state, so a flat fill is enough: the
    // off colour set by updateColoursFromCurrentTheme() is transparent.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool, bool) override
    {
        g.setColour (colour);
        g.fillRect (button.getLocalBounds());
    }

    // Draws m_glyph, not the button's text, which stays empty. Hovering uses the on colour too, so
    // a hovered button that is off differs from one that is on by its background only.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool) override
    {
        g.setFont (VTIcomoonIcons::getFont().withHeight (m_glyphHeight));
        g.setColour (button.findColour (button.getToggleState() || highlighted ? juce::TextButton::textColourOnId
                                                                               : juce::TextButton::textColourOffId));
        g.drawFittedText (juce::String::charToString (m_glyph), button.getLocalBounds(), juce::Justification::centred, 1);
    }

private:
    juce::juce_wchar m_glyph = VTPreferencesComponent::notificationsGlyph;
    float m_glyphHeight = 24.0f;
};
} // namespace

VTPreferencesComponent::VTPreferencesComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_preferencesButton = std::make_unique<VTIconWithTextButton> ("preferenceButton", (VTIcomoonIcons::ICON)preferencesGlyph,
                                                                  24.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_refreshButton = std::make_unique<VTIconWithTextButton> ("refreshButton", (VTIcomoonIcons::ICON)refreshGlyph, 24.0f,
                                                              juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    for (auto* button : { m_preferencesButton.get(), m_refreshButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    m_refreshSpinner = std::make_unique<LoadingAnimating> (25, 25);
    m_refreshSpinner->setUseLogoColour (true);
    addChildComponent (*m_refreshSpinner);

    m_notificationsLookAndFeel = std::make_unique<NotificationButtonLookAndFeel>();
    m_notificationsButton = std::make_unique<juce::TextButton> ("notificationButton");
    m_notificationsButton->setButtonText ({});
    m_notificationsButton->setLookAndFeel (m_notificationsLookAndFeel.get());
    // JUCE flips the state before it calls the listeners, so buttonClicked() already reads the new
    // state.
    m_notificationsButton->setClickingTogglesState (true);
    m_notificationsButton->addListener (this);
    addAndMakeVisible (*m_notificationsButton);

    updateColoursFromCurrentTheme();
    updateFeaturesState();
}

VTPreferencesComponent::~VTPreferencesComponent()
{
    // The task is shared and can outlive this component, so it must drop the listener before the
    // members go.
    if (m_refreshTask != nullptr)
        m_refreshTask->removeListener (this);
    for (juce::Button* button : { (juce::Button*)m_preferencesButton.get(), (juce::Button*)m_refreshButton.get(),
                                  (juce::Button*)m_notificationsButton.get() })
        button->removeListener (this);
    m_refreshTask.reset();
    m_onNotificationsToggled = nullptr;
    // The button only refers to the look-and-feel, so it is detached here, well before the
    // look-and-feel itself is deleted.
    m_notificationsButton->setLookAndFeel (nullptr);
    m_notificationsButton.reset();
    m_refreshSpinner.reset();
    m_refreshButton.reset();
    m_preferencesButton.reset();
    m_notificationsLookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Button& VTPreferencesComponent::getPreferencesButton() const
{
    return *m_preferencesButton;
}

juce::Button& VTPreferencesComponent::getRefreshButton() const
{
    return *m_refreshButton;
}

void VTPreferencesComponent::toggleNotificationsButton (bool on)
{
    // With a notification, buttonClicked() would run as well and the callback would be called
    // twice for one change.
    m_notificationsButton->setToggleState (on, juce::dontSendNotification);
    if (m_onNotificationsToggled)
        m_onNotificationsToggled (m_notificationsButton->getToggleState());
}

void VTPreferencesComponent::updateColoursFromCurrentTheme()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
    for (auto* button : { m_preferencesButton.get(), m_refreshButton.get() })
    {
        button->setColour (juce::TextButton::textColourOffId, theme->getIconAndFontColourOff());
        button->setColour (juce::TextButton::textColourOnId, theme->getIconAndFontColourOn());
    }
    m_notificationsButton->setColour (juce::TextButton::textColourOffId, theme->getMainMenuIconAndFontColourOff());
    m_notificationsButton->setColour (juce::TextButton::textColourOnId, theme->getMainMenuIconAndFontColourOn());
    m_notificationsButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentWhite);
    m_notificationsButton->setColour (juce::TextButton::buttonOnColourId, theme->getNotificationIconBackgroundColour());
    repaint();
}

void VTPreferencesComponent::updateFeaturesState()
{
    // Disabled hides the toggle, while blocked leaves it visible but not clickable. The new layout
    // is needed because a hidden toggle gives up its place to the other buttons.
    const auto state = getFeatureState (Feature::notificationsPanel);
    m_notificationsButton->setVisible (state != FeatureState::disabled);
    m_notificationsButton->setEnabled (state != FeatureState::blocked);
    resized();
}

void VTPreferencesComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // 78 is the sum of the button widths, 24 + 24 + 30. For a 98 x 30 row the gap is 10 and y is
    // 3: the toggle sits at 0, preferences at 34 and refresh at 68, ending at 98. With the toggle
    // hidden, preferences moves to 0 and refresh to 34.
    const int gap = (w - 78) / 2, y = (h - 24) / 2;
    int x = 0, remaining = w;

    // Keeps x + remaining equal to the width; the cut to what remains stops x from passing the
    // right edge.
    const auto step = [&] (int amount)
    {
        amount = juce::jmin (amount, remaining);
        x += amount;
        remaining -= amount;
    };

    if (m_notificationsButton->isVisible())
    {
        const int bw = juce::jmin (24, remaining);
        m_notificationsButton->setBounds (0, y, bw, 24);
        step (bw);
        step (gap);
    }

    const int pw = juce::jmin (24, remaining);
    m_preferencesButton->setBounds (x, y, pw, 24);
    step (pw);
    step (gap);

    m_refreshButton->setBounds (x, y, juce::jmin (30, remaining), 24);
    m_refreshSpinner->setBounds (m_refreshButton->getBounds());
}

void VTPreferencesComponent::buttonClicked (juce::Button* button)
{
    if (button == m_preferencesButton.get())
    {
        MediaLibHelper::showDialog (new VTPreferencesDialog(), this);
    }
    else if (button == m_refreshButton.get())
    {
        auto* checker = OnlineChecker::getInstance();
        if (auto* manager = MediaLibManager::getInstance())
        {
            // The listener goes on before postCurrentState() asks for the reload, so a start it
            // brings about already finds the spinner's listener in place.
            m_refreshTask = manager->getUserInfoTask();
            if (m_refreshTask != nullptr)
                m_refreshTask->addListener (this);
            // The manager's answer to the online state below reloads the user but not the storage figures.
            if (checker->isOnline())
                manager->refreshStorageInfo();
        }
        // Online, the manager answers the repeated state by reloading the user's information.
        checker->postCurrentState();
    }
    else if (button == m_notificationsButton.get())
    {
        if (m_onNotificationsToggled)
            m_onNotificationsToggled (m_notificationsButton->getToggleState());
    }
}

void VTPreferencesComponent::showSpinner (bool spinning)
{
    // The two share the same bounds and exactly one is visible, so the row does not shift.
    m_refreshSpinner->setVisible (spinning);
    m_refreshButton->setVisible (!spinning);
}

void VTPreferencesComponent::taskStarted (std::shared_ptr<VTServerTask>)
{
    // The task's thread: the component may be gone by the time the call runs.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<VTPreferencesComponent> (this)]
        {
            if (safe != nullptr)
                safe->showSpinner (true);
        });
}

// The task's result is not looked at: the refresh button comes back after a failure as after a
// success.
void VTPreferencesComponent::taskFinished (std::shared_ptr<VTServerTask>)
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<VTPreferencesComponent> (this)]
        {
            if (safe != nullptr)
                safe->showSpinner (false);
        });
}
