#pragma once

// Helpers of the drawing tests: paint a component (or a look-and-feel call) into an image and read its
// pixels; put a component on the desktop and drive it with mouse and key events through its real peer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vt::test
{

/** The component as it paints itself (children included), at scale 1. */
inline juce::Image paintComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** What the drawing function paints on a transparent image of the size. */
inline juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** True when some pixel of the area has (about) the colour's RGB and at least the given alpha. */
inline bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8,
                         int minimumAlpha = 1)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() >= minimumAlpha && std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The bounds of the pixels that differ from fully transparent, or empty. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int minimumAlpha = 1)
{
    juce::Rectangle<int> bounds;
    bool found = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minimumAlpha)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = found ? bounds.getUnion (pixel) : pixel;
                found = true;
            }
    return bounds;
}

/** A window on the desktop (under the test display) holding one component at (0, 0); mouse events reach the
    component through the window's peer, as the pointer's would. */
class DesktopHost
{
public:
    explicit DesktopHost (juce::Component& content) : m_content (content)
    {
        m_window.setBounds (40, 40, content.getWidth() + 20, content.getHeight() + 20);
        m_window.addAndMakeVisible (content);
        m_window.addToDesktop (0);
        m_window.setVisible (true);
    }

    ~DesktopHost()
    {
        moveOutside();
        m_window.removeChildComponent (&m_content);
        m_window.removeFromDesktop();
    }

    /** The pointer at a point of the content, with the given buttons down. */
    void mouseAt (juce::Point<int> local, juce::ModifierKeys buttons = {})
    {
        send (m_window.getLocalPoint (&m_content, local).toFloat(), buttons);
    }

    void hover (juce::Point<int> local) { mouseAt (local); }
    void press (juce::Point<int> local) { mouseAt (local, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<int> local) { mouseAt (local); }
    /** The pointer leaves the content (stays over the window's free margin). */
    void moveOutside() { send ({ (float) m_window.getWidth() - 2.0f, (float) m_window.getHeight() - 2.0f }, {}); }

    juce::Component& getWindow() { return m_window; }

private:
    void send (juce::Point<float> positionInWindow, juce::ModifierKeys buttons)
    {
        // The display's pointer goes there too: the framework reads it back for hover tests.
        juce::Desktop::setMousePosition (m_window.localPointToGlobal (positionInWindow.roundToInt()));
        if (auto* peer = m_window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInWindow, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::Component& m_content;
    juce::Component m_window;
};
} // namespace vt::test
