#include "ui/mainwindow/VTLaunchWindowSidePanel.h"

#include "app/MediaLibHelper.h"
#include "model/VTSoundPack.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTEditTagDialog.h"
#include "ui/dialogs/VTPreferencesDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/mainwindow/VTUserInfoPanel.h"
#include "ui/widgets/ProgressBarPanel.h"

namespace
{
/** An entry's header: the item's glyph, and its title unless reduced. */
class SideMenuHeader : public VTAccordionMenu::Header
{
public:
    SideMenuHeader (const juce::String& title, juce::juce_wchar icon) : Header ("SideMenuHeader"), m_title (title), m_icon (icon)
    {
        setSize (0, 32);
    }

    void paint (juce::Graphics& g) override
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
        auto area = isReduced() ? getLocalBounds() : juce::Rectangle<int> (20, 7, getWidth() - 27, getHeight() - 14);
        g.setColour (isActive() ? theme->getMainMenuIconAndFontColourOn() : theme->getMainMenuIconAndFontColourOff());
        g.setFont (VTIcomoonIcons::getFont().withHeight (21.0f));
        const auto iconBox = isReduced() ? area.withSizeKeepingCentre (21, area.getHeight()) : area.withWidth (21);
        g.drawText (juce::String::charToString (m_icon), iconBox, juce::Justification::centred, true);
        if (isReduced())
            return;
        area.removeFromLeft (21);
        area.removeFromLeft (juce::jmin (11, area.getWidth()));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f));
        g.drawText (m_title, area, juce::Justification::centredLeft, true);
    }

private:
    juce::String m_title;
    juce::juce_wchar m_icon;
};
} // namespace

VTLaunchWindowSidePanel::VTLaunchWindowSidePanel (const juce::String& name, VTLaunchWindowInterface* windowInterface)
    : juce::Component (name), m_interface (windowInterface)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_progressBarPanel = std::make_unique<ProgressBarPanel>();
    m_progressBarPanel->addComponentListener (this);
    addChildComponent (*m_progressBarPanel);

    for (auto* text : { "Preferences", "Create", "Manage tags" })
    {
        auto* button = m_buttons.add (new juce::TextButton (text));
        button->setName (text);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    m_nightMode = std::make_unique<juce::ToggleButton> ("Night mode");
    m_nightMode->setToggleState (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getKind()
                                     == UIModel::VTAppColourTheme::Night,
                                 juce::dontSendNotification);
    m_nightMode->onClick = [this]
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (
            m_nightMode->getToggleState() ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
    };
    addAndMakeVisible (*m_nightMode);

    m_sideMenu = std::make_unique<VTAccordionMenu> ("SideMenu");
    m_sideMenu->setSize (fullWidth, 0);
    m_sideMenu->setPanelWidth (fullWidth);
    m_sideMenu->setAllExpanded (true);
    m_sideMenu->addListener (this);
    addAndMakeVisible (*m_sideMenu);

    m_userInfoPanel = std::make_unique<VTUserInfoPanel>();
    addAndMakeVisible (*m_userInfoPanel);

    // Enter and exit of the whole column, children included.
    addMouseListener (this, true);
    appColourThemeChanged();
}

VTLaunchWindowSidePanel::~VTLaunchWindowSidePanel()
{
    removeMouseListener (this);
    m_progressBarPanel->removeComponentListener (this);
    for (auto* button : m_buttons)
        button->removeListener (this);
    m_userInfoPanel.reset();
    m_progressBarPanel.reset();
    m_sideMenu->removeListener (this);
    m_sideMenu.reset();
    m_additionalPanels.clear();
    m_items.clear();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindowSidePanel::addItem (VTLaunchWindowTabbedPanelItem* item)
{
    if (item == nullptr)
        return;

    m_items.add (item);
    auto* bar = item->getTabBar();
    if (bar != nullptr)
    {
        auto* header = new SideMenuHeader (bar->getName(), (juce::juce_wchar)bar->m_icon);
        // The menu's viewport deletes the bar only if it still exists when the menu goes; the item owns it.
        m_sideMenu->addPanel (header, bar);
    }

    if (m_additionalPanels.find (item) == m_additionalPanels.end())
    {
        m_additionalPanels[item] = item->m_additionalPanel.get();
        if (item->m_additionalPanel != nullptr)
            addAndMakeVisible (*item->m_additionalPanel);
    }
    resized();
}

juce::Button* VTLaunchWindowSidePanel::getButton (const juce::String& name) const
{
    for (auto* button : m_buttons)
        if (button->getName() == name)
            return button;
    return nullptr;
}

void VTLaunchWindowSidePanel::activePanelChanged (int index)
{
    if (m_interface == nullptr || !juce::isPositiveAndBelow (index, m_items.size()))
        return;

    auto* item = m_items[index];
    m_interface->activeMenuItemChanged (index, item->getActiveTab());

    for (auto& [owner, panel] : m_additionalPanels)
        if (panel != nullptr)
            panel->setVisible (owner == item);
}

void VTLaunchWindowSidePanel::componentVisibilityChanged (juce::Component& component)
{
    if (&component == m_progressBarPanel.get())
        resized();
}

void VTLaunchWindowSidePanel::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    if (name == "Preferences")
        MediaLibHelper::showDialog (new VTPreferencesDialog(), this);
    else if (name == "Create")
        MediaLibHelper::showDialog (new VTCreateSoundPackDialog (PackType::Collection, nullptr), this);
    else if (name == "Manage tags")
        MediaLibHelper::showDialog (new VTEditTagDialog(), this);
}

void VTLaunchWindowSidePanel::topMaskChanged (bool visible)
{
    m_showNotificationsPanel = visible && m_showNotificationsPanel;
    m_showDownloadPanel = visible && m_showDownloadPanel;
}

void VTLaunchWindowSidePanel::appColourThemeChanged()
{
    m_nightMode->setToggleState (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getKind() == UIModel::VTAppColourTheme::Night,
                                 juce::dontSendNotification);
    m_nightMode->setColour (juce::ToggleButton::textColourId,
                            UIModel::VTUIModel::getInstance()->getSideBarColourTheme()->getMainMenuIconAndFontColourOff());
    m_nightMode->setColour (juce::ToggleButton::tickColourId,
                            UIModel::VTUIModel::getInstance()->getSideBarColourTheme()->getMainMenuIconAndFontColourOn());
    repaint();
}

void VTLaunchWindowSidePanel::updateHover()
{
    if (m_interface == nullptr)
        return;
    m_interface->m_mouseOverSidePanel = isMouseOver (true);
    m_interface->resized();
}

void VTLaunchWindowSidePanel::mouseEnter (const juce::MouseEvent&)
{
    updateHover();
}

void VTLaunchWindowSidePanel::mouseExit (const juce::MouseEvent&)
{
    updateHover();
}

void VTLaunchWindowSidePanel::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
    g.fillAll (theme->getBackgroundColour());
    g.setColour (theme->getLineSeparatorColour());
    g.fillRect (juce::Rectangle<float> ((float)getWidth() - 1.0f, 0.0f, (float)juce::jmin (getWidth(), 1), (float)getHeight()));
}

void VTLaunchWindowSidePanel::childBoundsChanged (juce::Component* child)
{
    if (child == m_sideMenu.get())
        resized();
}

void VTLaunchWindowSidePanel::resized()
{
    const int w = getWidth(), h = getHeight();
    m_userInfoPanel->m_reduced = m_reduced;

    // The buttons at the top (one glyph-wide column of initials when reduced).
    int y = 8;
    for (auto* button : m_buttons)
    {
        button->setButtonText (m_reduced ? button->getName().substring (0, 1) : button->getName());
        button->setBounds (m_reduced ? juce::Rectangle<int> ((w - 36) / 2, y, 36, 24)
                                     : juce::Rectangle<int> (14, y, juce::jmax (0, w - 28), 24));
        y += 28;
    }
    m_nightMode->setVisible (!m_reduced);
    m_nightMode->setBounds (14, y, juce::jmax (0, w - 28), 24);
    y += m_reduced ? 4 : 32;

    int rest = juce::jmax (0, h - y - 20);
    const int user = juce::jmin (rest, 48);
    m_userInfoPanel->setBounds (0, y + rest - user, w, user);
    rest = juce::jmax (0, rest - user - 10);
    if (m_progressBarPanel->isVisible())
    {
        const int p = juce::jmin (rest, 20);
        m_progressBarPanel->setBounds (juce::jmin (w, 15), y + rest - p, juce::jmax (0, w - juce::jmin (w, 15) - 20), p);
        rest -= p;
    }

    const int menuWidth = m_reduced ? reducedWidth : fullWidth;
    m_sideMenu->setTopLeftPosition (0, y);
    m_sideMenu->setPanelWidth (menuWidth);
    for (int i = 0; i < m_sideMenu->getNumPanels(); ++i)
        if (auto* header = m_sideMenu->getHeader (i))
            header->setReduced (m_reduced);
    for (auto* item : m_items)
        if (auto* bar = item->getTabBar())
            bar->setReduced (m_reduced);
    m_sideMenu->setSize (menuWidth, m_sideMenu->getHeight());
    m_sideMenu->applyLayout (m_sideMenu->computeLayout(), false);

    const int menu = juce::jmin (m_sideMenu->getHeight(), rest);
    rest -= menu;
    const int gap = juce::jmin (rest, 22);
    for (auto& [owner, panel] : m_additionalPanels)
        if (panel != nullptr)
            panel->setBounds (0, y + menu + gap, w, rest - gap);
}
