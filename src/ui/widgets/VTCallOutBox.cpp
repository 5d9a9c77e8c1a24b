/*
 * Places a bubble beside a target area and draws it with an arrow that points at the target. Each
 * placement goes through updatePopupPosition, which stores both areas, sizes the box from the
 * content plus its borders, asks place for the best allowed side, moves the box and rebuilds the
 * outline. A change of the content's bounds runs the same path again with the stored areas. Moves
 * and resizes rebuild m_outline, which both paint and hitTest read, so the drawn and the clickable
 * shape agree.
 */
#include "ui/widgets/VTCallOutBox.h"

namespace
{
juce::Point<float> nearestOnSegment (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p)
{
    const auto d = b - a;
    const auto lengthSquared = d.x * d.x + d.y * d.y;
    // When both ends were clamped to the same point the segment has no length, and the division
    // below would be by zero.
    if (lengthSquared <= 0.0f)
        return a;

    const auto t = juce::jlimit (0.0f, 1.0f, ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared);
    return a + d * t;
}

juce::Point<float> clampInto (juce::Rectangle<float> area, juce::Point<float> p)
{
    return { juce::jlimit (area.getX(), area.getRight(), p.x), juce::jlimit (area.getY(), area.getBottom(), p.y) };
}

/** Whether the (horizontal or vertical) line touches the area, edges included. */
bool lineMeets (juce::Rectangle<float> area, juce::Line<float> line)
{
    const auto x1 = juce::jmin (line.getStartX(), line.getEndX()), x2 = juce::jmax (line.getStartX(), line.getEndX());
    const auto y1 = juce::jmin (line.getStartY(), line.getEndY()), y2 = juce::jmax (line.getStartY(), line.getEndY());
    return x1 <= area.getRight() && x2 >= area.getX() && y1 <= area.getBottom() && y2 >= area.getY();
}
} // namespace

std::optional<VTCallOutBox::Placement> VTCallOutBox::place (juce::Rectangle<int> target, juce::Rectangle<int> available,
                                                            int boxWidth, int boxHeight, int border, float arrowSize,
                                                            juce::uint32 allowed)
{
    // Content of 100 x 60 with a border of 20 gives a box of 140 x 100: hw is 70, hh 50, hwReduced
    // 30 and hhReduced 10. With an arrow of 16 the indent is 4.
    const auto hw = boxWidth / 2, hh = boxHeight / 2;
    const auto hwReduced = (float) (hw - border * 2), hhReduced = (float) (hh - border * 2);
    const auto arrowIndent = (float) border - arrowSize;

    const juce::Point<float> centre ((float) (target.getX() + target.getWidth() / 2),
                                     (float) (target.getY() + target.getHeight() / 2));
    const auto left = (float) target.getX(), right = (float) target.getRight();
    const auto top = (float) target.getY(), bottom = (float) target.getBottom();

    struct Candidate
    {
        juce::Point<float> point;
        juce::Line<float> line;
    };
    std::vector<Candidate> candidates;

    if (allowed & BELOW)
    {
        const juce::Point<float> p (centre.x, bottom);
        // The box overlaps the target by the indent, which leaves the arrow's length between
        // target and content. For a bottom of 40, hh 50 and indent 4 the centre is at 86, the box
        // top at 36 and the content at 56, 16 below the target.
        const auto y = p.y + (float) hh - arrowIndent;
        // The box centre may slide along this line. With hw 70 and hwReduced 30 the arrow tip then
        // stays between 40 and 100 across the 140 wide box, two borders away from its corners.
        candidates.push_back ({ p, { p.x - hwReduced, y, p.x + hwReduced, y } });
    }
    if (allowed & RIGHT)
    {
        const juce::Point<float> p (right, centre.y);
        const auto x = p.x + (float) hw - arrowIndent;
        candidates.push_back ({ p, { x, p.y - hhReduced, x, p.y + hhReduced } });
    }
    if (allowed & LEFT)
    {
        const juce::Point<float> p (left, centre.y);
        const auto x = p.x - ((float) hw - arrowIndent);
        candidates.push_back ({ p, { x, p.y - hhReduced, x, p.y + hhReduced } });
    }
    if (allowed & ABOVE)
    {
        const juce::Point<float> p (centre.x, top);
        const auto y = p.y - ((float) hh - arrowIndent);
        candidates.push_back ({ p, { p.x - hwReduced, y, p.x + hwReduced, y } });
    }

    // The possible box centres; when the box does not fit, the area keeps its near edge at hw (hh) in.
    const juce::Rectangle<float> centres ((float) available.getX() + (float) hw, (float) available.getY() + (float) hh,
                                          juce::jmax (0.0f, (float) available.getWidth() - 2.0f * (float) hw),
                                          juce::jmax (0.0f, (float) available.getHeight() - 2.0f * (float) hh));

    std::optional<Placement> best;
    float nearest = 1.0e9f;

    for (const auto& c : candidates)
    {
        const auto a = clampInto (centres, c.line.getStart());
        const auto b = clampInto (centres, c.line.getEnd());
        const auto boxCentre = nearestOnSegment (a, b, centre);
        auto distance = boxCentre.getDistanceFrom (c.point);

        // A side whose line misses the possible centres has to be pushed away from its arrow
        // point, so it loses to a side that fits. With centres from x = 70, a line from -10 to 50
        // is clamped to 70 and gets the extra 1000.
        if (!lineMeets (centres, c.line))
            distance += 1000.0f;

        // On equal distances the earlier candidate stays, in the order below, right, left, above.
        if (distance < nearest)
        {
            nearest = distance;
            best = Placement { { (int) (boxCentre.x - (float) hw), (int) (boxCentre.y - (float) hh) }, c.point };
        }
    }

    return best;
}

// The base is built from *content before m_content takes the pointer over, so the content must not
// be null.
VTCallOutBox::VTCallOutBox (std::unique_ptr<juce::Component> content, const juce::Rectangle<int>& targetArea,
                            juce::Component* parent, Position allowedSides)
    : juce::CallOutBox (*content, targetArea, parent),
      m_allowedSides (allowedSides),
      m_content (std::move (content))
{
    // What the framework box chose, until a placement on an allowed side replaces it.
    m_targetPoint = getBounds().getCentre().toFloat();

    juce::Rectangle<int> available;
    if (parent != nullptr)
        available = parent->getLocalBounds();
    else
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = displays.getDisplayForPoint (targetArea.getCentre());
        if (display == nullptr)
            display = displays.getDisplayForRect (targetArea);
        available = display != nullptr ? display->userArea : targetArea;
    }

    updatePopupPosition (targetArea, available);
}

VTCallOutBox::~VTCallOutBox()
{
    // The content is deleted while the other members still exist. m_content is already null by
    // then, so a callback into the box stops at the null checks.
    m_content.reset();
}

void VTCallOutBox::setArrowSize (float newSize)
{
    m_arrowSize = newSize;
    juce::CallOutBox::setArrowSize (newSize);
    rebuildOutline();
}

void VTCallOutBox::updatePopupPosition (const juce::Rectangle<int>& targetArea, const juce::Rectangle<int>& availableArea)
{
    m_targetArea = targetArea;
    m_availableArea = availableArea;

    if (m_content == nullptr)
        return;

    const auto border = getBorderSize();
    const auto width = m_content->getWidth() + border * 2, height = m_content->getHeight() + border * 2;
    const auto placement = place (targetArea, availableArea, width, height, border, m_arrowSize, m_allowedSides);

    if (placement)
    {
        // The point must be set before setBounds, because moved and resized rebuild the outline
        // from it.
        m_targetPoint = placement->targetPoint;
        setBounds (placement->position.x, placement->position.y, width, height);
    }
    else
    {
        setBounds (0, 0, getWidth(), getHeight());
    }
    // Needed even when the bounds stay the same, since the target point may have changed.
    rebuildOutline();
}

void VTCallOutBox::childBoundsChanged (juce::Component*)
{
    updatePopupPosition (m_targetArea, m_availableArea);
}

void VTCallOutBox::rebuildOutline()
{
    repaint();
    // The cached image belongs to the old outline; a null image makes the background be drawn
    // afresh.
    m_background = {};
    m_outline.clear();

    if (m_content == nullptr)
        return;

    const float gap = 4.5f;
    // The body is the content's area grown by 4.5 on each side, and the arrow tip is turned from
    // parent into local coordinates. An arrow size of 16 gives a base 11.2 wide.
    m_outline.addBubble (getLocalArea (m_content.get(), m_content->getLocalBounds().toFloat()).expanded (gap, gap),
                         getLocalBounds().toFloat(), m_targetPoint - getPosition().toFloat(),
                         getLookAndFeel().getCallOutBoxCornerSize (*this), m_arrowSize * 0.7f);
}

void VTCallOutBox::paint (juce::Graphics& g)
{
    getLookAndFeel().drawCallOutBoxBackground (*this, g, m_outline, m_background);
}

void VTCallOutBox::resized()
{
    juce::CallOutBox::resized();
    rebuildOutline();
}

void VTCallOutBox::moved()
{
    juce::CallOutBox::moved();
    rebuildOutline();
}

bool VTCallOutBox::hitTest (int x, int y)
{
    // Points inside the bounds but outside the bubble, such as the border around it, do not count
    // as hits.
    return m_outline.contains ((float) x, (float) y);
}
