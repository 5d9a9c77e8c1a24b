#pragma once

#include "ui/lookandfeel/AppLookAndFeel.h"

/** Call-out boxes of the filter and option pop-outs: a soft black shadow and a horizontal gradient body in
    the theme's two filter pop-up colours (alpha 0xF2); no outline. */
class VTDarkCallOutBoxLookAndFeel : public AppLookAndFeel
{
public:
    ~VTDarkCallOutBoxLookAndFeel() override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
};

/** Call-out boxes of menus: a tight black shadow and a body in the theme's pop-up menu colour; no outline. */
class VTSoftCallOutBoxLookAndFeel : public AppLookAndFeel
{
public:
    ~VTSoftCallOutBoxLookAndFeel() override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
};
