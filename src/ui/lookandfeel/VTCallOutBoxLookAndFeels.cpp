/*
 * Paints call-out box backgrounds in two styles that differ in shadow radius and fill. Each
 * override builds its fill from the application's current theme at paint time and hands it to
 * drawBody, which lays the body over a cached shadow.
 */
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"

#include "app/VTUIModel.h"

namespace
{
/** The shadow (made once per box, into the box's image slot) and the body filled with the given fill. */
void drawBody (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path, juce::Image& cachedImage, int shadowRadius,
               const juce::FillType& fill)
{
    // The shadow is rendered only while the box's slot is empty; later paints reuse the picture,
    // whatever path they pass.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x66), shadowRadius, {}).drawForPath (shadowGraphics, path);
    }

    // drawImageAt takes its opacity from the current colour, so an opaque one is set first to keep
    // the shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    g.setFillType (fill);
    if (! path.isEmpty())
        g.fillPath (path);
}

const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

VTDarkCallOutBoxLookAndFeel::~VTDarkCallOutBoxLookAndFeel() = default;

void VTDarkCallOutBoxLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                            juce::Image& cachedImage)
{
    const auto colours = appTheme().getFilterPopupMenuBackgroundColours();
    // Both ends lie at y 0, so the colour changes only from left to right; 0xF2 is 242 of 255,
    // about 95% opaque.
    const juce::ColourGradient gradient (colours.first.withAlpha ((juce::uint8) 0xF2), 0.0f, 0.0f,
                                         colours.second.withAlpha ((juce::uint8) 0xF2), (float) box.getWidth(), 0.0f, false);
    drawBody (box, g, path, cachedImage, 7, juce::FillType (gradient));
}

VTSoftCallOutBoxLookAndFeel::~VTSoftCallOutBoxLookAndFeel() = default;

void VTSoftCallOutBoxLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                            juce::Image& cachedImage)
{
    drawBody (box, g, path, cachedImage, 2, juce::FillType (appTheme().getPopupMenuBackgroundColour()));
}
