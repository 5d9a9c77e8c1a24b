#pragma once

#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"

#include <memory>

/** The common glyph-and-text button: drawn entirely by the look-and-feel it owns, whose settings its owner
    changes through getIconWithTextLookAndFeel(). Colours come from the standard text-button colour ids. */
class VTIconWithTextButton : public juce::TextButton
{
public:
    VTIconWithTextButton (const juce::String& componentName, VTIcomoonIcons::ICON icon, float iconHeight,
                          const juce::String& buttonText, VTIconWithTextLookAndFeel::TEXT_POSITION textPosition);
    ~VTIconWithTextButton() override;

    VTIconWithTextLookAndFeel& getIconWithTextLookAndFeel() { return *m_lookAndFeel; }

private:
    std::unique_ptr<VTIconWithTextLookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTIconWithTextButton)
};

/** The same button as a toggle: a click flips its toggle state, which counts as on in its look. */
class VTIconWithTextToggleButton : public juce::ToggleButton
{
public:
    VTIconWithTextToggleButton (const juce::String& componentName, VTIcomoonIcons::ICON icon, float iconHeight,
                                const juce::String& buttonText, VTIconWithTextLookAndFeel::TEXT_POSITION textPosition);
    ~VTIconWithTextToggleButton() override;

    VTIconWithTextLookAndFeel& getIconWithTextLookAndFeel() { return *m_lookAndFeel; }

private:
    std::unique_ptr<VTIconWithTextLookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTIconWithTextToggleButton)
};
