/*
 * Builds a pointer picture in memory from vector shapes and wraps it in a mouse cursor whose hot
 * spot is the arrow's tip.
 */
#include "ui/lookandfeel/Cursors.h"

namespace Cursors
{
juce::Image drawCopyingPicture()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    juce::Path arrow;
    arrow.startNewSubPath (1.0f, 1.0f);
    arrow.lineTo (1.0f, 16.0f);
    arrow.lineTo (5.0f, 12.5f);
    arrow.lineTo (8.0f, 19.0f);
    arrow.lineTo (10.5f, 18.0f);
    arrow.lineTo (7.5f, 11.5f);
    arrow.lineTo (12.5f, 11.5f);
    arrow.closeSubPath();
    g.setColour (juce::Colours::black);
    g.fillPath (arrow);
    g.setColour (juce::Colours::white);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::black);
    g.fillEllipse (12.0f, 12.0f, 11.0f, 11.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (14.5f, 17.0f, 6.0f, 1.2f);
    g.fillRect (16.9f, 14.5f, 1.2f, 6.0f);
    return image;
}

juce::MouseCursor copying()
{
    // The hot spot (1, 1) is the first point of the arrow's path; if one moves without the other,
    // clicks land beside the visible tip.
    return juce::MouseCursor (drawCopyingPicture(), 1, 1);
}
} // namespace Cursors
