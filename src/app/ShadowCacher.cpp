/*
 * Draws the drop shadow of a rounded rectangle into an image and keeps that image in a map keyed
 * by the four requested sizes, so a repeated request costs one lookup. Nothing is evicted: the map
 * grows by an image per distinct size.
 */
#include "app/ShadowCacher.h"

ShadowCacher::ShadowCacher (float cornerRadius, juce::Point<int> offset, juce::Colour colour, int radius)
    : m_cornerRadius (cornerRadius), m_offset (offset), m_colour (colour), m_radius (radius)
{
}

juce::String ShadowCacher::makeKey (int imageWidth, int imageHeight, int rectWidth, int rectHeight)
{
    return juce::String (imageWidth) + "x" + juce::String (imageHeight) + ":" + juce::String (rectWidth) + "x"
           + juce::String (rectHeight);
}

juce::Image ShadowCacher::getCustomShadowImage (int imageWidth, int imageHeight, int rectWidth, int rectHeight)
{
    const auto key = makeKey (imageWidth, imageHeight, rectWidth, rectHeight);

    if (const auto found = m_cache.find (key); found != m_cache.end())
        return found->second;

    // A size of zero or less still gives a valid image, at least 1 x 1.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, imageWidth), juce::jmax (1, imageHeight), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::transparentBlack);
        juce::Path rectangle;
        rectangle.addRoundedRectangle (0.0f, 0.0f, (float) rectWidth, (float) rectHeight, m_cornerRadius);
        juce::DropShadow (m_colour, m_radius, m_offset).drawForPath (g, rectangle);
    }

    // juce::Image is a shared handle, so drawing into the returned image would alter the cached
    // one.
    m_cache.emplace (key, image);
    return image;
}
