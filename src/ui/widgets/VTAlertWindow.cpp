/*
 * Gives the framework's alert window its own fonts, box and pill buttons through a look-and-feel
 * that the alert owns as a member. The constructor installs it and the destructor takes it off
 * again. Buttons are created by the framework and then looked up among the children, so that
 * getLastButton() can return one. A press followed by a drag moves the whole alert through one
 * shared dragger.
 */
#include "ui/widgets/VTAlertWindow.h"

#include "ui/lookandfeel/VTFonts.h"

juce::Font VTAlertWindow::VTAlertWindowLookAndFeel::getAlertWindowTitleFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SFProTextBold).withHeight (17.0f);
}

juce::Font VTAlertWindow::VTAlertWindowLookAndFeel::getAlertWindowMessageFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SFProTextRegular).withHeight (14.0f);
}

void VTAlertWindow::VTAlertWindowLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                            const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);

    // The rounded form leaves the corners outside the 8 pixel arcs unpainted.
    if (m_roundedBox)
    {
        g.setColour (background);
        g.fillRoundedRectangle (alert.getLocalBounds().toFloat(), 8.0f);
    }
    else
    {
        g.fillAll (background);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());
}

VTAlertWindow::VTAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                              juce::Component* parent, bool roundedBox)
    : juce::AlertWindow (title, message, icon, parent), m_lookAndFeel (roundedBox), m_message (message)
{
    setLookAndFeel (&m_lookAndFeel);
}

VTAlertWindow::~VTAlertWindow()
{
    // The member look-and-feel is destroyed before the base class, which must not be left pointing
    // at it.
    setLookAndFeel (nullptr);
}

void VTAlertWindow::addButton (const juce::String& text, int returnValue, const juce::KeyPress& key1, const juce::KeyPress& key2)
{
    juce::AlertWindow::addButton (text, returnValue, key1, key2);

    // The framework's call returns no pointer, so the button is found by its text. Without a match
    // m_lastButton keeps its earlier value.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* button = dynamic_cast<juce::TextButton*> (getChildComponent (i)); button != nullptr && button->getButtonText() == text)
        {
            m_lastButton = button;
            break;
        }
}

void VTAlertWindow::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void VTAlertWindow::mouseDown (const juce::MouseEvent& event)
{
    // Records where the press began; the drag below is measured from it.
    m_dragger.startDraggingComponent (this, event);
}

void VTAlertWindow::mouseDrag (const juce::MouseEvent& event)
{
    m_dragger.dragComponent (this, event, nullptr);
}

void VTAlertWindow::VTAlertWindowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                    const juce::Colour& backgroundColour, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    // Half the height as radius makes the ends half circles: 16 for a height of 32.
    g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);
}
