#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

/** Renders the soft drop shadow of a rounded rectangle once per size and hands out the same image after
    that; the tiles of one grid share one. Message thread. */
class ShadowCacher
{
public:
    ShadowCacher (float cornerRadius, juce::Point<int> offset, juce::Colour colour, int radius);

    /** The shadow of a rectangle of rectWidth x rectHeight at the image's origin, in an image of
        imageWidth x imageHeight; the same image for the same four sizes. */
    juce::Image getCustomShadowImage (int imageWidth, int imageHeight, int rectWidth, int rectHeight);

    /** The cache key of the four sizes, for example "200x240:197x239". */
    static juce::String makeKey (int imageWidth, int imageHeight, int rectWidth, int rectHeight);

    int getNumCachedImages() const { return (int) m_cache.size(); }

private:
    std::map<juce::String, juce::Image> m_cache;
    const float m_cornerRadius;
    const juce::Point<int> m_offset;
    const juce::Colour m_colour;
    const int m_radius;
};
