#pragma once

#include "ui/lookandfeel/AppLookAndFeel.h"

/** Dialog windows: a title bar with a single close glyph at its right end, no minimise or maximise button. */
class VTModalWindowLookAndFeel : public AppLookAndFeel
{
public:
    VTModalWindowLookAndFeel();
    ~VTModalWindowLookAndFeel() override;

    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    juce::Colour m_closeButtonColourOn { juce::Colours::white };
    juce::Colour m_closeButtonColourOff { juce::Colours::white.darker (0.4f) };
    float m_scale = 1.0f; ///< multiplies the close glyph's height and the close button's square
};

/** A slim rounded vertical scroll bar for white dialog contents, in the scroll bar's own thumb, track and
    background (track outline) colours; the thumb darkens under the mouse. */
class VTWhiteModalScrollbarLookAndFeel : public juce::LookAndFeel_V3
{
public:
    ~VTWhiteModalScrollbarLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 6; }
};
