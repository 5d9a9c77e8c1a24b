#include "ui/collections/VTButtonedProgressBar.h"

namespace
{
/** The truncated width of a fraction of the track; a fraction beyond the track (or not a number) is held to
    it rather than turned into an integer it does not fit. */
int filledWidth (double fraction, int width)
{
    const auto pixels = fraction * (double)width;

    if (!(pixels > 0.0))
        return 0;

    return (int)juce::jmin (pixels, (double)width);
}
} // namespace

VTButtonedProgressBar::VTButtonedProgressBar() : juce::ProgressBar (m_value)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTButtonedProgressBar::~VTButtonedProgressBar()
{
    m_listeners.clear();
}

void VTButtonedProgressBar::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTButtonedProgressBar::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

void VTButtonedProgressBar::setFromPosition (int x)
{
    const auto v = (double)x / (double)getWidth();

    // isEnabled() is false when the bar or any of its parents is disabled.
    if (!isEnabled())
        return;

    m_value = juce::jlimit (0.0, 1.0, v);

    for (int i = m_listeners.size() - 1; i >= 0; --i)
    {
        i = juce::jmin (i, m_listeners.size() - 1);

        if (i < 0)
            break;

        m_listeners.getUnchecked (i)->progressHasChanged (this);
    }
}

void VTButtonedProgressBar::mouseDown (const juce::MouseEvent& e)
{
    if (getWidth() < 1 || getHeight() < 1 || e.eventComponent != this)
        return;

    setFromPosition (e.getMouseDownX());
}

void VTButtonedProgressBar::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown() || getWidth() < 1)
        return;

    setFromPosition (e.x);
}

void VTButtonedProgressBar::mouseUp (const juce::MouseEvent&)
{
}

void VTButtonedProgressBar::resized()
{
}

void VTButtonedProgressBar::appColourThemeChanged()
{
    repaint();
}

void VTButtonedProgressBar::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();

    if (theme == nullptr)
        return;

    const auto width = juce::jmax (0, getWidth());
    const auto height = isMouseOver (true) ? m_barHeight + 2 : m_barHeight;

    g.setColour (theme->getButtonedNonBufferedProgressColour());
    g.fillRect (0, 0, width, height);

    // A value outside 0 to 1 (or not a number) leaves the empty track.
    if (!(m_value >= 0.0 && m_value <= 1.0))
        return;

    g.setColour (theme->getButtonedBufferedProgressColour());
    g.fillRect (0, 0, filledWidth (m_bufferedValue, width), height);
    g.setColour (theme->getButtonedProgressColour());
    g.fillRect (0, 0, filledWidth (m_value, width), height);
}
