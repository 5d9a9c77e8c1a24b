#pragma once

#include "core/VTIcomoonIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A text button on a rounded rectangle inset by 1 px, with an optional soft shadow and an optional outline
    in the theme's rounded-button outline colour. */
class VTRoundedButton : public juce::TextButton
{
public:
    VTRoundedButton (const juce::String& componentName, const juce::String& buttonText);
    ~VTRoundedButton() override;

    void setShadowVisible (bool visible);
    void setOutlineVisible (bool visible);
    /** Corner size (14 as built) and scale (1 as built, multiplies the corner size and the text height). */
    void setCornerSize (float cornerSize);
    void setScale (float scale);

    class LookAndFeel;

private:
    std::unique_ptr<LookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTRoundedButton)
};

/** A single glyph of the icon font on a round-cornered shape with a soft shadow; the highlight colour
    under the mouse. The owner sets buttonColourId and textColourOffId; a 28 × 28 button is a circle. */
class VTCircleIconButton : public juce::TextButton
{
public:
    VTCircleIconButton (const juce::String& componentName, VTIcomoonIcons::ICON icon, bool clickingTogglesState);
    ~VTCircleIconButton() override;

    class LookAndFeel;

private:
    std::unique_ptr<LookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTCircleIconButton)
};

/** An on/off switch: a short track against the right edge of its bounds with a round thumb that rests at
    its left end when off and at its right end when on; an optional text at the left. */
class VTSwitchButton : public juce::ToggleButton
{
public:
    explicit VTSwitchButton (const juce::String& componentName);
    ~VTSwitchButton() override;

    class LookAndFeel;

private:
    std::unique_ptr<LookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSwitchButton)
};
