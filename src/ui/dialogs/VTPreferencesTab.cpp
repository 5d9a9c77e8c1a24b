/*
 * Supplies what the preferences tabs share: the scrolling area that holds the selected tab, and
 * factories for switches and labels. Dropdown lists report opening and closing to the viewport,
 * which keeps a count and switches scrolling off while it is above 0. The factories set fonts and
 * colours once, at creation; on a theme change only the viewport is updated here, so nothing in
 * this code recolours switches already made.
 */
#include "ui/dialogs/VTPreferencesTab.h"

#include "app/VTColourThemes.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Label* createLabel (const juce::String& name, const juce::String& text, VTFonts::Names font, float height)
{
    auto* label = new juce::Label (name, text);
    label->setFont (VTFonts::getInstance()->getFont (font).withHeight (height));
    label->setJustificationType (juce::Justification (juce::Justification::left));
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}
} // namespace

VTAutoLockViewport::VTAutoLockViewport()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    // Only the vertical bar is shown; the third argument lets the content scroll vertically even
    // without a visible bar.
    setScrollBarsShown (true, false, true, false);
    setScrollBarThickness (10);
    applyScrollbarColours();
}

VTAutoLockViewport::~VTAutoLockViewport() = default;

void VTAutoLockViewport::applyScrollbarColours()
{
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme().getScrollbarThumbColour());
    getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, theme().getModalWindowBackgroundColour());
}

void VTAutoLockViewport::listBoxVisibilityChanged (bool visible)
{
    // Lists can overlap: one opening before another closes takes the count through 1, 2, 1, and
    // scrolling stays off. The test for 0 ignores a close without an open; a count of -1 would
    // reach 0 at the next opening and leave scrolling on under an open list.
    if (visible)
        ++m_openListCount;
    else if (m_openListCount > 0)
        --m_openListCount;

    // setScrollBarsShown recomputes the visible area when anything changes.
    setScrollBarsShown (m_openListCount == 0, false, false, false);
}

void VTAutoLockViewport::paint (juce::Graphics& g)
{
    g.fillAll (theme().getModalWindowBackgroundColour());
}

void VTAutoLockViewport::appColourThemeChanged()
{
    applyScrollbarColours();
    repaint();
}

namespace PreferencesUtils
{
VTSwitchButton* createSwitchButton (const juce::String& name)
{
    auto* button = new VTSwitchButton (name);
    button->setButtonText ({});
    button->setClickingTogglesState (true);
    const auto& t = theme();
    button->setColour (juce::TextButton::buttonColourId, t.getSwitchButtonThumbOffColour());
    button->setColour (juce::TextButton::buttonOnColourId, t.getSwitchButtonThumbOnColour());
    button->setColour (juce::TextButton::textColourOffId, t.getSwitchButtonTextOffColour());
    button->setColour (juce::TextButton::textColourOnId, t.getSwitchButtonTextOnColour());
    return button;
}

juce::Label* createSectionLabel (const juce::String& name, const juce::String& text)
{
    return createLabel (name, text, VTFonts::SofiaProSemiBold, 24.0f);
}

juce::Label* createPropertyLabel (const juce::String& name, const juce::String& text)
{
    return createLabel (name, text, VTFonts::SofiaProMedium, 16.5f);
}
} // namespace PreferencesUtils
