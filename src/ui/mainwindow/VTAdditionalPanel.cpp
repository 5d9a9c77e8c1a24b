/*
 * Shows a single create button, passes its clicks on to the panel's listeners and colours it from
 * the side bar theme, at construction and again when the UI model reports a change. resized places
 * the button by m_reduced, and paint draws a cached shadow behind it. Setting m_reduced alone
 * moves nothing: resized has to run before the button and its shadow take the new form.
 */
#include "ui/mainwindow/VTAdditionalPanel.h"

VTAdditionalPanel::VTAdditionalPanel (const juce::String& componentName) : juce::Component (componentName)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_lookAndFeel = std::make_unique<CreateButtonLookAndFeel>();
    m_createButton = std::make_unique<juce::TextButton> ("createButton");
    m_createButton->setLookAndFeel (m_lookAndFeel.get());
    m_createButton->setButtonText ("Create new");
    m_createButton->addListener (this);
    addAndMakeVisible (*m_createButton);
    sideBarColourThemeChanged();
}

VTAdditionalPanel::~VTAdditionalPanel()
{
    m_listeners.clear();
    // The button drops the look and feel and is deleted before it, since JUCE components do not
    // own theirs.
    m_createButton->setLookAndFeel (nullptr);
    m_createButton.reset();
    m_lookAndFeel.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTAdditionalPanel::buttonClicked (juce::Button* button)
{
    if (button == m_createButton.get())
        m_listeners.call ([] (Listener& l) { l.createButtonClicked(); });
}

void VTAdditionalPanel::sideBarColourThemeChanged()
{
    const auto colour = UIModel::VTUIModel::getInstance()->getSideBarColourTheme()->getCreateButtonColour();
    m_createButton->setColour (juce::TextButton::buttonColourId, colour);
    m_createButton->setColour (juce::TextButton::textColourOffId, colour.contrasting (0.8f));
}

void VTAdditionalPanel::resized()
{
    const int bw = m_reduced ? 30 : 168, bh = m_reduced ? 30 : 40;
    const int x = (getWidth() - bw) / 2;
    // A panel too low for the button centres it and cuts both edges alike: height 30 with a 40
    // pixel button gives y = -5.
    const int y = getHeight() >= bh ? 0 : (getHeight() - bh) / 2;
    m_createButton->setBounds (x, y, bw, bh);
}

void VTAdditionalPanel::paint (juce::Graphics& g)
{
    // The side panel repaints this panel at each of its layouts: the button's soft shadow is drawn once for the
    // button's size and form, then only placed.
    const auto button = m_createButton->getBounds();
    const auto shadowArea = button.withZeroOrigin().expanded (shadowMargin);
    // The image starts out empty, so the first paint always draws it. The wide button of 168 by 40
    // needs an image of 186 by 58.
    if (m_shadow.getBounds() != shadowArea.withZeroOrigin() || m_shadowReduced != m_reduced)
    {
        m_shadowReduced = m_reduced;
        const auto area = button.withPosition (shadowMargin, shadowMargin).toFloat();
        juce::Path path;
        if (m_reduced)
            path.addEllipse (area);
        else
            path.addRoundedRectangle (area, area.getHeight() / 2.0f);
        m_shadow = juce::Image (juce::Image::ARGB, shadowArea.getWidth(), shadowArea.getHeight(), true);
        juce::Graphics shadow (m_shadow);
        // A radius of 4 and a shift of 4 down reach 8 pixels below the button, within the margin
        // of 9.
        juce::DropShadow (juce::Colour (0x1A000000), 4, { 0, 4 }).drawForPath (shadow, path);
    }
    g.drawImageAt (m_shadow, button.getX() - shadowMargin, button.getY() - shadowMargin);
}
