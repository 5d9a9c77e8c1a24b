#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTGenericLinkButtonLookAndFeel;

/** The small link beside a section's title ("More", "View all"): text only, left-aligned and vertically
    centred, underlined and in the text-on colour while hovered or pressed. */
class HomePageLinkButton : public juce::TextButton
{
public:
    HomePageLinkButton (const juce::String& componentName, const juce::String& text);
    ~HomePageLinkButton() override;

    /** The button's own look; owners may give it a font of their own. */
    VTGenericLinkButtonLookAndFeel& getLinkLookAndFeel() { return *m_lookAndFeel; }

private:
    std::unique_ptr<VTGenericLinkButtonLookAndFeel> m_lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (HomePageLinkButton)
};
