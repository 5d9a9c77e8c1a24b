/*
 * Shows two arrow icon buttons as one centred pair and turns a click on either into a left or
 * right callback. The constructor makes both buttons and listens to them; buttonClicked() compares
 * the clicked pointer with the left button and tells the listeners the side. The listeners are raw
 * pointers that the pair does not own.
 */
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include "app/VTUIModel.h"

namespace
{
std::unique_ptr<VTIconWithTextButton> createIconButton (const juce::String& name, VTIcomoonIcons::ICON icon, float size)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    auto button = std::make_unique<VTIconWithTextButton> (name, icon, size, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    button->setColour (juce::TextButton::textColourOffId, theme->getDefaultFontIconColourOff());
    button->setColour (juce::TextButton::textColourOnId, theme->getDefaultFontIconColourOn());
    return button;
}
} // namespace

VTTwoWaysArrowButton::VTTwoWaysArrowButton (const juce::String& componentName) : juce::Component (componentName)
{
    m_leftButton = createIconButton ("leftArrowButton", (VTIcomoonIcons::ICON) 0xE98C, 16.0f);
    m_rightButton = createIconButton ("rightArrowButton", (VTIcomoonIcons::ICON) 0xE98B, 16.0f);
    for (auto* button : { m_leftButton.get(), m_rightButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

VTTwoWaysArrowButton::~VTTwoWaysArrowButton()
{
    m_listeners.clear();
    m_rightButton.reset();
    m_leftButton.reset();
}

void VTTwoWaysArrowButton::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTTwoWaysArrowButton::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The pair is 42 wide: 16, a gap of 10 and 16, hence the right arrow's offset of 26. In a
    // width of 100 the arrows start at 29 and 55.
    const int x = (getWidth() - 42) / 2;
    const int y = (getHeight() - 18) / 2;
    m_leftButton->setBounds (x, y, 16, 18);
    m_rightButton->setBounds (x + 26, y, 16, 18);
}

void VTTwoWaysArrowButton::buttonClicked (juce::Button* button)
{
    const bool left = button == m_leftButton.get();
    // Runs from the last listener added to the first. The index is clamped to the list's current
    // size before each read, so a list that shrank during a callback is not read past its end.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        auto* listener = m_listeners.getUnchecked (i);
        if (left)
            listener->leftArrowClicked();
        else
            listener->rightArrowClicked();
    }
}
