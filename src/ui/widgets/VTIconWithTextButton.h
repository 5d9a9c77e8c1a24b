#pragma once

#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"

#include <memory>

/** A button drawn entirely by the glyph-and-text look-and-feel it owns; its owner changes the look's
    settings through getIconWithTextLookAndFeel(). Colours come from the standard text-button colour ids. */
template <typename ButtonBase>
class VTIconWithTextButtonBase : public ButtonBase
{
public:
    VTIconWithTextButtonBase (const juce::String& componentName, VTIcomoonIcons::ICON icon, float iconHeight,
                              const juce::String& buttonText, VTIconWithTextLookAndFeel::TEXT_POSITION textPosition)
        : ButtonBase (componentName),
          m_lookAndFeel (std::make_unique<VTIconWithTextLookAndFeel> (icon, iconHeight, textPosition))
    {
        this->setButtonText (buttonText);
        this->setLookAndFeel (m_lookAndFeel.get());
    }

    ~VTIconWithTextButtonBase() override
    {
        // Whatever look-and-feel is set now (an owner may have set another) is let go before ours is deleted.
        this->setLookAndFeel (nullptr);
    }

    VTIconWithTextLookAndFeel& getIconWithTextLookAndFeel() { return *m_lookAndFeel; }

private:
    std::unique_ptr<VTIconWithTextLookAndFeel> m_lookAndFeel;
};

/** The common glyph-and-text button. */
class VTIconWithTextButton : public VTIconWithTextButtonBase<juce::TextButton>
{
public:
    using VTIconWithTextButtonBase::VTIconWithTextButtonBase;
    ~VTIconWithTextButton() override;
};

/** The same button as a toggle: a click flips its toggle state, which counts as on in its look. */
class VTIconWithTextToggleButton : public VTIconWithTextButtonBase<juce::ToggleButton>
{
public:
    using VTIconWithTextButtonBase::VTIconWithTextButtonBase;
    ~VTIconWithTextToggleButton() override;
};
