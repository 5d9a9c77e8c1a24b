#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The filled, pill-shaped action button of dialogs and modal windows: lighter while hovered (or disabled),
    darker while pressed, its semi-bold text underlined while hovered. */
class VTModalWindowsTextButton : public juce::TextButton
{
public:
    VTModalWindowsTextButton (const juce::String& componentName, const juce::String& buttonText);
    ~VTModalWindowsTextButton() override;

    /** The least width in which the button, at that height, shows its text whole on one line within the straight
        part of its pill. */
    int getWidthHoldingText (int height) const;

    /** The corner size of the pill (22 as built). */
    void setCornerSize (float cornerSize);

    class LookAndFeel;

private:
    std::unique_ptr<LookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTModalWindowsTextButton)
};
