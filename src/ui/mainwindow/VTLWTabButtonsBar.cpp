#include "ui/mainwindow/VTLWTabButtonsBar.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

void CreateButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                    bool highlighted, bool down)
{
    auto area = button.getLocalBounds().toFloat();
    auto colour = background.withMultipliedBrightness (down ? 0.9f : (highlighted ? 1.1f : 1.0f));
    g.setColour (colour);
    if (m_reduced)
        g.fillEllipse (area);
    else
        g.fillRoundedRectangle (area, area.getHeight() / 2.0f);
}

void CreateButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.setFont (juce::Font (m_reduced ? 20.0f : 15.0f, juce::Font::bold));
    g.drawText (m_reduced ? juce::String ("+") : button.getButtonText(), button.getLocalBounds(), juce::Justification::centred);
}

VTLWTabButtonsBar::VTLWTabButtonsBar (const juce::String& name, VTIcomoonIcons::ICON icon, VTLaunchWindowTabbedPanelItem* panel)
    : juce::Component (name), m_icon (icon), m_panel (panel)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTLWTabButtonsBar::~VTLWTabButtonsBar()
{
    for (auto* button : m_buttons)
        if (m_panel != nullptr)
            button->removeListener (m_panel);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Button* VTLWTabButtonsBar::addTabButton (const juce::String& name)
{
    auto* button = m_buttons.add (new juce::TextButton (name, name));
    button->setName (name);
    button->setClickingTogglesState (true);
    button->setRadioGroupId (0x7ab);
    button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    if (m_panel != nullptr)
        button->addListener (m_panel);
    addAndMakeVisible (button);
    sideBarColourThemeChanged();
    setSize (getWidth(), m_buttons.size() * buttonHeight);
    return button;
}

juce::Button* VTLWTabButtonsBar::getTabButton (const juce::String& name) const
{
    for (auto* button : m_buttons)
        if (button->getName() == name)
            return button;
    return nullptr;
}

int VTLWTabButtonsBar::indexOf (const juce::Button* button) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == button)
            return i;
    return -1;
}

void VTLWTabButtonsBar::setActiveTabButton (int index)
{
    if (auto* button = m_buttons[index])
        button->setToggleState (true, juce::dontSendNotification);
}

void VTLWTabButtonsBar::setReduced (bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    for (auto* button : m_buttons)
        button->setButtonText (reduced ? button->getName().substring (0, 1) : button->getName());
}

void VTLWTabButtonsBar::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getSideBarColourTheme()->getBackgroundColour());
}

void VTLWTabButtonsBar::resized()
{
    auto area = getLocalBounds();
    for (auto* button : m_buttons)
        button->setBounds (area.removeFromTop (buttonHeight).withTrimmedLeft (m_reduced ? 0 : 20));
}

void VTLWTabButtonsBar::sideBarColourThemeChanged()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
    for (auto* button : m_buttons)
    {
        button->setColour (juce::TextButton::buttonColourId, theme->getBackgroundColour());
        button->setColour (juce::TextButton::buttonOnColourId, theme->getBackgroundColour().contrasting (0.08f));
        button->setColour (juce::TextButton::textColourOffId, theme->getMainMenuIconAndFontColourOff());
        button->setColour (juce::TextButton::textColourOnId, theme->getMainMenuIconAndFontColourOn());
        button->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    }
    repaint();
}
