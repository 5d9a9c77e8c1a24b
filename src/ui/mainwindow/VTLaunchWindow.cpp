#include "ui/mainwindow/VTLaunchWindow.h"

#include "app/ApplicationCommandDispatcher.h"
#include "app/VantrelleClientApplication.h"
#include "audio/AudioPlayManager.h"
#include "audio/PrelistenManager.h"
#include "library/UserInfoManager.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/TemporaryViewsHost.h"
#include "ui/mainwindow/VTUserInfoPanel.h"

class VTLaunchWindow::Content : public VTDialogHost, public UIModel::VTUIModelDefaultListener
{
public:
    explicit Content (juce::PropertiesFile* settings) : views (nullptr, settings)
    {
        UIModel::VTUIModel::getInstance()->addListener (this);

        nightMode.setButtonText ("Night mode");
        nightMode.setToggleState (isNight(), juce::dontSendNotification);
        nightMode.onClick = [this]
        {
            UIModel::VTUIModel::getInstance()->setAppColourTheme (
                nightMode.getToggleState() ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
        };

        TemporaryViewsHost::addStandardPages (views);

        for (auto* component : std::initializer_list<juce::Component*> { &nightMode, &userPanel, &views })
            addAndMakeVisible (component);
        addChildComponent (progress);
        applyTheme();

        // The audio output opens its device when first asked for: after the window has shown.
        juce::MessageManager::callAsync (
            [target = juce::Component::SafePointer<Content> (this)]
            {
                if (target != nullptr)
                    target->views.getManager()->setOutput (PrelistenManager::singletonHolder.get()->getClientPlayer());
            });
    }

    ~Content() override { UIModel::VTUIModel::getInstance()->removeListener (this); }

    static bool isNight()
    {
        return UIModel::VTUIModel::getInstance()->getAppColourTheme()->getKind() == UIModel::VTAppColourTheme::Night;
    }

    void applyTheme()
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        userPanel.repaint();
        nightMode.setColour (juce::ToggleButton::textColourId, theme->getFilterFontColourOff());
        repaint();
    }

    void appColourThemeChanged() override { applyTheme(); }
    void sideBarColourThemeChanged() override { repaint(); }

    void paint (juce::Graphics& g) override
    {
        auto* model = UIModel::VTUIModel::getInstance();
        g.fillAll (model->getAppColourTheme()->getMainAreaBackgroundColour());
        g.setColour (model->getSideBarColourTheme()->getBackgroundColour());
        g.fillRect (getLocalBounds().removeFromLeft (sideMenuWidth));
    }

    void resized() override
    {
        VTDialogHost::resized();
        auto area = getLocalBounds();
        auto strip = area.removeFromLeft (sideMenuWidth);
        userPanel.setBounds (strip.removeFromBottom (userPanelHeight));
        auto side = strip.reduced (12);
        progress.setBounds (side.removeFromBottom (30));
        nightMode.setBounds (side.removeFromTop (30));

        views.setBounds (area);
    }

    static constexpr int sideMenuWidth = 220;
    static constexpr int userPanelHeight = 56;

    juce::ToggleButton nightMode;
    VTUserInfoPanel userPanel;
    ProgressBarPanel progress;
    TemporaryViewsHost views;
};

VTLaunchWindow::VTLaunchWindow (juce::PropertiesFile* settings)
    : juce::DocumentWindow ("Velkora Harbex", juce::Colours::black, juce::DocumentWindow::allButtons, false)
{
    UIModel::VTUIModel::getInstance()->initializeFromUserSettings (settings);
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    m_content = new Content (settings);
    m_content->setSize (1200, 800);
    setContentOwned (m_content, true);
    centreWithSize (getWidth(), getHeight());
    addToDesktop (getDesktopWindowStyleFlags());
}

VTLaunchWindow::~VTLaunchWindow() = default;

void VTLaunchWindow::closeButtonPressed()
{
    setVisible (false);
}

void VTLaunchWindow::setVisibleWithDock (bool visible)
{
    juce::MessageManager::callAsync (
        [window = juce::WeakReference<VTLaunchWindow> (this), visible]
        {
            if (auto* target = window.get())
            {
                target->setVisible (visible);
                if (visible)
                {
                    target->setMinimised (false);
                    target->toFront (true);
                    target->grabKeyboardFocus();
                }
            }
        });
}

ProgressBarPanel& VTLaunchWindow::getProgressBarPanel()
{
    return m_content->progress;
}
juce::ToggleButton& VTLaunchWindow::getNightModeSwitch()
{
    return m_content->nightMode;
}
VTUserInfoPanel& VTLaunchWindow::getUserInfoPanel()
{
    return m_content->userPanel;
}
TemporaryViewsHost& VTLaunchWindow::getViewsHost()
{
    return m_content->views;
}
