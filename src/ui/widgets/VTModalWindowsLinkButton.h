#pragma once

#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"

#include <memory>

/** The link button of dialogs and modal windows: white text, vertically centred and left-aligned. */
class VTModalWindowsLinkButton : public juce::TextButton
{
public:
    VTModalWindowsLinkButton (const juce::String& componentName, const juce::String& buttonText, bool alwaysUnderlined);
    ~VTModalWindowsLinkButton() override;

    VTGenericLinkButtonLookAndFeel& getLinkLookAndFeel() { return *m_lookAndFeel; }

private:
    std::unique_ptr<VTGenericLinkButtonLookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTModalWindowsLinkButton)
};
