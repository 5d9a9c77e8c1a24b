#pragma once

#include "ui/lookandfeel/OneLineLabels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat, light style of the sound-library screens: thin scroll bars, a square tick box with a check
    mark, white text editors with a top and a bottom rule, a white combo box with a small grey triangle, and
    image buttons that draw nothing; labels drawn as OneLineLabels says. */
class VTSoundLibLookAndFeel : public OneLineLabels::With<juce::LookAndFeel_V3>
{
public:
    ~VTSoundLibLookAndFeel() override;

    int getDefaultScrollbarWidth() override { return 5; }
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool isMouseOverButton, bool isButtonDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int, int, int, int, const juce::Colour&, float, juce::ImageButton&) override {}

    /** The check mark of a ticked box: 20 × 16, dark grey (0x333333) on transparency. */
    static juce::Image getCheckMarkImage();
};

/** The base style with white rounded pop-up menus with grey items, and image buttons on a two-state
    background (the sound-library header bar, the task list). */
class VTSoundLibHeaderBarLookAndFeel : public VTSoundLibLookAndFeel
{
public:
    ~VTSoundLibHeaderBarLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};

/** The base style with pop-up menus in the theme's colours, drawn to a scale. */
class VTSoftPopupMenuLookAndFeel : public VTSoundLibLookAndFeel
{
public:
    ~VTSoftPopupMenuLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    juce::Colour m_textColourOn;  ///< text of highlighted and ticked items
    float m_scale = 1.0f;         ///< multiplies every size of the pop-up menu drawing
};
