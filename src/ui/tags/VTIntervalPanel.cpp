/*
 * Turns knob drags into whole values on a range bar and wraps that bar as a tempo control. A drag
 * goes through the bar's clamping setters to its listeners; the panel is one of them and holds the
 * news back until the drag is released. Left and right are roles, plain pointers that the setters
 * exchange when the values cross, while separate pointers own the two buttons. The value setters
 * update the numbers but do not move the knobs, so a caller has to follow them with resized() and
 * repaint().
 */
#include "ui/tags/VTIntervalPanel.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
// Looked up anew at each call, so painting uses the theme that is current at that moment.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** A knob: a small disc with a drop shadow and a vertical gradient, its number below the middle. */
class KnobLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Builds the disc from four curves, one per quarter. The handle length of 3.3 is 0.55 times
    // the radius of 6, the usual ratio for a cubic curve that follows a circle.
    void drawButtonBackground (juce::Graphics& g, juce::Button& knob, const juce::Colour&, bool, bool) override
    {
        constexpr float radius = 6.0f;
        constexpr float handle = 3.3f;
        const auto centre = knob.getLocalBounds().toFloat().getCentre();
        const auto cx = centre.x;
        const auto cy = centre.y;

        juce::Path disc;
        disc.startNewSubPath (cx, cy - radius);
        disc.cubicTo (cx + handle, cy - radius, cx + radius, cy - handle, cx + radius, cy);
        disc.cubicTo (cx + radius, cy + handle, cx + handle, cy + radius, cx, cy + radius);
        disc.cubicTo (cx - handle, cy + radius, cx - radius, cy + handle, cx - radius, cy);
        disc.cubicTo (cx - radius, cy - handle, cx - handle, cy - radius, cx, cy - radius);
        disc.closeSubPath();

        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x66), 1, { 0, 1 }).drawForPath (g, disc);

        const auto colours = theme().getSliderThumbColours();
        // The gradient spans the whole knob, not the disc: on a 36 px knob the disc covers y 12 to
        // 24 and so shows only the middle third of the blend.
        g.setGradientFill (
            juce::ColourGradient (colours.first, 0.0f, 0.0f, colours.second, 0.0f, (float)knob.getHeight(), false));
        g.fillPath (disc);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& knob, bool highlighted, bool down) override
    {
        const auto h = knob.getHeight();
        // For a 36 px knob at y 0 this is 3.5 + 18 + 2 = 23.5, cut to 23, so the 11 px text ends
        // at 34, inside the knob.
        const int top = (int)((h / 2 - 11) * 0.5 + (h - h / 2) + 2 + knob.getY());
        g.setColour (
            knob.findColour (highlighted || down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoRegular).withHeight (11.0f));
        g.drawText (knob.getButtonText(), juce::Rectangle<int> (0, top, knob.getWidth(), 11), juce::Justification::centred, true);
    }
};
} // namespace

//==============================================================================
VTIntervalBar::VTIntervalBar()
    : m_knobLookAndFeel (std::make_unique<KnobLookAndFeel>())
    , m_leftKnobOwned (std::make_unique<juce::TextButton> ("leftKnob"))
    , m_rightKnobOwned (std::make_unique<juce::TextButton> ("rightKnob"))
    , m_leftKnob (m_leftKnobOwned.get())
    , m_rightKnob (m_rightKnobOwned.get())
{
    for (auto* knob : { m_leftKnob, m_rightKnob })
    {
        knob->setLookAndFeel (m_knobLookAndFeel.get());
        // The bar listens to the knobs' mouse events itself, so a press on a knob arrives in
        // mouseDown() with the knob as its event component.
        knob->addMouseListener (this, false);
        knob->setSize (knobWidth, knobHeight);
        addAndMakeVisible (knob);
    }

    applyKnobTexts();
    applyColours();
    UIModel::VTUIModel::getInstance()->addListener (this);
}

// The knobs are detached from the look-and-feel and destroyed before it, because they hold only a
// plain pointer to it.
VTIntervalBar::~VTIntervalBar()
{
    for (auto* knob : { m_leftKnob, m_rightKnob })
    {
        knob->removeMouseListener (this);
        knob->setLookAndFeel (nullptr);
    }

    m_listeners.clear();
    m_rightKnobOwned.reset();
    m_leftKnobOwned.reset();
    m_knobLookAndFeel.reset();
}

void VTIntervalBar::setRange (int minimum, int maximum)
{
    m_minimum = minimum;
    // Keeps the range at least one unit wide, since the layout, the painting and the dragging all
    // divide by maximum minus minimum.
    m_maximum = juce::jmax (minimum + 1, maximum);
    m_leftValue = juce::jlimit (m_minimum, m_maximum, m_leftValue);
    m_rightValue = juce::jlimit (m_minimum, m_maximum, m_rightValue);
    applyKnobTexts();
}

// Clamps first, then either stores the value or, if it passes the right one, exchanges the roles.
// With 90 and 120, setting the left to 150 gives 120 and 150, and the knob that was left is now
// the right one, so a dragged knob keeps the value it was dragged to. With swapping off, the left
// value may exceed the right.
void VTIntervalBar::setLeftValue (int value, bool notify)
{
    value = juce::jlimit (m_minimum, m_maximum, value);

    if (value <= m_rightValue || m_noSwap)
    {
        m_leftValue = value;
    }
    else
    {
        m_leftValue = m_rightValue;
        m_rightValue = value;
        std::swap (m_leftKnob, m_rightKnob);
    }

    applyKnobTexts();

    if (notify)
        notifyListeners();
}

// Mirrors setLeftValue(): with 90 and 120, setting the right to 60 gives 60 and 90 and exchanges
// the knobs.
void VTIntervalBar::setRightValue (int value, bool notify)
{
    value = juce::jlimit (m_minimum, m_maximum, value);

    if (value >= m_leftValue || m_noSwap)
    {
        m_rightValue = value;
    }
    else
    {
        m_rightValue = m_leftValue;
        m_leftValue = value;
        std::swap (m_leftKnob, m_rightKnob);
    }

    applyKnobTexts();

    if (notify)
        notifyListeners();
}

void VTIntervalBar::setRightKnobVisible (bool visible)
{
    m_rightKnob->setVisible (visible);
    // resized() skips a hidden right knob, so one that is shown again must be placed here.
    resized();
    repaint();
}

void VTIntervalBar::applyKnobTexts()
{
    for (auto [knob, value] : { std::pair { m_leftKnob, m_leftValue }, std::pair { m_rightKnob, m_rightValue } })
    {
        const auto text = juce::String (value);

        if (knob->getButtonText() != text)
        {
            knob->setButtonText (text);
            knob->repaint();
        }
    }
}

void VTIntervalBar::applyColours()
{
    const auto& colours = theme();

    for (auto* knob : { m_leftKnob, m_rightKnob })
    {
        knob->setColour (juce::TextButton::textColourOnId, colours.getIntervalBarValueColourOn());
        knob->setColour (juce::TextButton::textColourOffId, colours.getIntervalBarValueColourOff());
    }
}

// The knobs store their text colours, so these have to be set again; the track and the discs read
// the theme as they are painted.
void VTIntervalBar::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void VTIntervalBar::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTIntervalBar::removeListener (Listener* listener)
{
    m_listeners.removeAllInstancesOf (listener);
}

// Calls the listeners from the last added to the first and tolerates changes made by a callback.
// If the first of three calls removes two listeners, the index 1 is no longer valid; it is set
// back to the size, 1, and the loop goes on at 0. The safe pointer is checked before the list is
// read again, as a callback may delete the bar.
void VTIntervalBar::notifyListeners()
{
    const juce::Component::SafePointer<VTIntervalBar> self (this);

    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (i >= m_listeners.size())
        {
            i = m_listeners.size();
            continue;
        }

        m_listeners.getUnchecked (i)->intervalChanged (this);

        if (self == nullptr)
            return;
    }
}

juce::TextButton* VTIntervalBar::knobOf (const juce::MouseEvent& e) const
{
    if (e.eventComponent == m_leftKnob)
        return m_leftKnob;

    if (e.eventComponent == m_rightKnob)
        return m_rightKnob;

    return nullptr;
}

void VTIntervalBar::mouseDown (const juce::MouseEvent& e)
{
    // The values at the press are kept so that mouseUp() can tell whether the drag changed
    // anything in the end.
    m_pressLeftValue = m_leftValue;
    m_pressRightValue = m_rightValue;
    m_dragging = false;

    if (auto* knob = knobOf (e))
        m_dragStartValue = knob == m_leftKnob ? m_leftValue : m_rightValue;
}

void VTIntervalBar::mouseDrag (const juce::MouseEvent& e)
{
    auto* knob = knobOf (e);

    // A press off the knobs moves nothing.
    if (knob == nullptr || !e.mouseWasDraggedSinceMouseDown() || !isEnabled())
        return;

    m_dragging = true;

    // The same pixels per unit as the knobs are placed with, so that the knob stays under the pointer.
    const auto pixelsPerUnit = juce::jmax (1, getWidth() - placingInset) / (double)(m_maximum - m_minimum);
    // The distance is the total since the press and is added to the value at the press, so
    // rounding errors do not build up from event to event. In a bar 549 px wide over 40 to 300 a
    // unit takes 2 px, and 30 px move the value by 15.
    const auto distance = e.getEventRelativeTo (this).getDistanceFromDragStartX();
    const auto delta = juce::roundToInt (distance / pixelsPerUnit);

    // The role is looked up at each event: after a swap in mid-drag the same button is the right
    // knob, and its next value goes to the right setter.
    if (knob == m_leftKnob)
        setLeftValue (m_dragStartValue + delta, true);
    else
        setRightValue (m_dragStartValue + delta, true);

    // The setters have changed only values, texts and roles; this moves the knobs to match.
    resized();
    repaint();
}

void VTIntervalBar::mouseUp (const juce::MouseEvent&)
{
    if (!m_dragging)
        return;

    // Cleared before the listeners are told, because VTIntervalPanel::intervalChanged() ignores
    // calls made while the bar is dragging.
    m_dragging = false;

    // Only a drag that changed a value is told.
    if (m_leftValue != m_pressLeftValue || m_rightValue != m_pressRightValue)
        notifyListeners();
}

// Gives the knob's left edge, cut to a whole pixel. In a bar 289 px wide over 40 to 300 a unit is
// 1 px: 120 lies at x 80 and 300 at x 260, where the 24 px knob ends 5 px before the edge.
int VTIntervalBar::knobXForValue (int value) const
{
    const auto scale = (getWidth() - placingInset) / (double)(m_maximum - m_minimum);
    return (int)((value - m_minimum) * scale);
}

void VTIntervalBar::resized()
{
    const int top = (getHeight() - knobHeight) / 2;
    m_leftKnob->setBounds (knobXForValue (m_leftValue), top, knobWidth, knobHeight);

    if (m_rightKnob->isVisible())
        m_rightKnob->setBounds (knobXForValue (m_rightValue), top, knobWidth, knobHeight);
}

void VTIntervalBar::paint (juce::Graphics& g)
{
    const auto& colours = theme();
    const auto trackLength = (float)(getWidth() - 17);
    const auto y = (float)(getHeight() / 2 - 2);
    const auto unit = trackLength / (float)(m_maximum - m_minimum);
    const auto left = (float)(m_leftValue - m_minimum) * unit;

    if (m_rightKnob->isVisible())
    {
        g.setColour (colours.getSliderTrackBackgroundColour());
        g.fillRoundedRectangle (6.0f, y, trackLength, 4.0f, 2.0f);
        g.setColour (colours.getSliderTrackForegroundColour());
        g.fillRoundedRectangle (6.0f + left, y, (float)(m_rightValue - m_leftValue) * unit, 4.0f, 2.0f);
    }
    else
    {
        // With one knob the whole track is filled first, then the part from the value onwards is
        // covered with the background colour, so the filled part ends at the knob.
        g.setColour (colours.getSliderTrackForegroundColour());
        g.fillRoundedRectangle (6.0f, y, juce::jmax (0.0f, trackLength - 5.0f), 4.0f, 2.0f);
        g.setColour (colours.getSliderTrackBackgroundColour());
        g.fillRoundedRectangle (6.0f + left, y, juce::jmax (0.0f, trackLength - left), 4.0f, 2.0f);
    }
}

//==============================================================================
VTIntervalPanel::VTIntervalPanel (bool oneKnob) : m_bar (std::make_unique<VTIntervalBar>())
{
    m_bar->addListener (this);
    addAndMakeVisible (*m_bar);
    m_bar->setRightKnobVisible (!oneKnob);
    m_bar->setEnabled (true);
    // The range must come before the values: the bar starts with 0 to 100, and the setter would
    // cut 300 down to 100.
    m_bar->setRange (minimumTempo, maximumTempo);
    m_bar->setLeftValue (minimumTempo, false);
    m_bar->setRightValue (maximumTempo, false);
    resized();
    repaint();
}

VTIntervalPanel::~VTIntervalPanel()
{
    m_bar->removeListener (this);
    m_listeners.clear();
    m_bar.reset();
}

void VTIntervalPanel::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTIntervalPanel::removeListener (Listener* listener)
{
    m_listeners.removeAllInstancesOf (listener);
}

void VTIntervalPanel::notifyListeners()
{
    const juce::Component::SafePointer<VTIntervalPanel> self (this);

    for (int i = m_listeners.size(); --i >= 0;)
    {
        if (i >= m_listeners.size())
        {
            i = m_listeners.size();
            continue;
        }

        m_listeners.getUnchecked (i)->intervalPanelChanged (this);

        if (self == nullptr)
            return;
    }
}

// Uses the silent setters so that the panel's listeners hear of both values in one call. That call
// goes straight to them and does not pass through intervalChanged().
void VTIntervalPanel::setValues (int from, int to, bool notify)
{
    m_bar->setLeftValue (from, false);
    m_bar->setRightValue (to, false);
    m_bar->resized();
    m_bar->repaint();

    if (notify)
        notifyListeners();
}

void VTIntervalPanel::setFixMode (bool fix)
{
    m_fixMode = fix;
    m_bar->setRightKnobVisible (!fix);
    m_bar->setNoSwap (fix);
    m_bar->setEnabled (true);

    // Each of the two setters below tells the listeners, and any of them may delete the panel, so
    // this is checked after each call.
    const juce::Component::SafePointer<VTIntervalPanel> self (this);
    // The listeners hear this before the right value is reset: from 90 and 120 they first read 40
    // and 120, then 40 and 300. Neither step can swap the knobs, as 40 and 300 are the ends of the
    // range.
    m_bar->setLeftValue (minimumTempo, true);

    if (self == nullptr)
        return;

    m_bar->setRightValue (maximumTempo, true);

    if (self == nullptr)
        return;

    m_bar->resized();
    m_bar->repaint();
}

// The bar reports each step of a drag, and those are dropped here. Its last call comes from
// mouseUp() with the dragging flag already cleared, and that one is passed on.
void VTIntervalPanel::intervalChanged (VTIntervalBar* bar)
{
    if (bar != nullptr && bar->isDragging())
        return;

    notifyListeners();
}

void VTIntervalPanel::resized()
{
    m_bar->setBounds (getLocalBounds());
}
