/*
 * Joins two nested vertical viewports into one scroll area by letting one move at a time. The
 * shown flag of the list's vertical scroll bar is the whole state: isListScrolling reads it, and
 * updateScrollBars and handBackToPage switch it together with the page's own flags. Wheel
 * movements reach updateScrollBars from the page's handler and from the listener on the list.
 */
#include "ui/home/SoundPageViewport.h"

void SoundPageViewport::ChildMouseListener::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    m_owner->updateScrollBars();
}

SoundPageViewport::SoundPageViewport (juce::Viewport* listViewport)
    : VTAutoShowHideVerticalScrollbarViewport (juce::String())
    , m_childListener (std::make_unique<ChildMouseListener> (this))
    , m_listViewport (listViewport)
{
    if (m_listViewport != nullptr)
    {
        m_listViewport->addMouseListener (m_childListener.get(), true);
        m_listViewport->setScrollBarsShown (false, false, false, false);
    }
    setScrollBarsShown (false, false, true, false);
}

SoundPageViewport::~SoundPageViewport()
{
    // The list's viewport is held by a raw pointer, so it must outlive this one.
    if (m_listViewport != nullptr)
        m_listViewport->removeMouseListener (m_childListener.get());
}

bool SoundPageViewport::isListScrolling() const
{
    return m_listViewport != nullptr && m_listViewport->isVerticalScrollBarShown();
}

bool SoundPageViewport::listCannotScroll() const
{
    auto* content = m_listViewport != nullptr ? m_listViewport->getViewedComponent() : nullptr;
    return content == nullptr || content->getHeight() <= m_listViewport->getMaximumVisibleHeight();
}

void SoundPageViewport::handBackToPage()
{
    // Callers come here after isListScrolling returned true, which needs a list viewport, so the
    // pointer is not null.
    m_listViewport->setScrollBarsShown (false, false, false, false);
    setScrollBarsShown (false, false, true, false);
}

void SoundPageViewport::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    VTAutoShowHideVerticalScrollbarViewport::componentMovedOrResized (component, wasMoved, wasResized);
    if (!wasResized || &component != getViewedComponent() || !isListScrolling())
        return;

    // A 990 high page in a 600 high viewport gives 390. Moving the page there may call this method
    // again, but without wasResized, so that call ends at the test above.
    const int maxY = component.getHeight() - getMaximumVisibleHeight();
    if (maxY > 0 && m_listViewport->getViewPositionY() > 0)
        setViewPosition (0, maxY);
    else
        handBackToPage();
}

void SoundPageViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Over a list too short to scroll, an upward movement belongs to the page: without this the page stays
    // pinned at its bottom and the packs row can never be brought back.
    if (isListScrolling() && wheel.deltaY > 0 && listCannotScroll())
        handBackToPage();

    if (!useMouseWheelMoveIfNeeded (e, wheel))
        if (auto* parent = getParentComponent())
            if (parent->isEnabled())
                parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
    updateScrollBars();
}

void SoundPageViewport::updateScrollBars()
{
    if (m_listViewport == nullptr)
        return;

    if (isListScrolling())
    {
        if (m_listViewport->getViewPositionY() > 0)
            return;
        handBackToPage();
        return;
    }

    auto* page = getViewedComponent();
    if (page == nullptr)
        return;
    // With maxY at 390, position 389 leaves the page scrolling and 390 hands over to the list.
    const int maxY = page->getHeight() - getMaximumVisibleHeight();
    if (getViewPositionY() < maxY)
        return;

    setScrollBarsShown (false, false, false, false);
    setViewPosition (0, maxY);
    m_listViewport->setScrollBarsShown (true, false, true, false);
    // At 0 the next update would take the list to be back at its top and return the scrolling at
    // once, so it is nudged one pixel down.
    if (m_listViewport->getViewPositionY() == 0 && m_listViewport->getViewedComponent() != nullptr)
        m_listViewport->setViewPosition (0, 1);
}
