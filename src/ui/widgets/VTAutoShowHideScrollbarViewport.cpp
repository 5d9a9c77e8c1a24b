/*
 * Shows and hides the scroll bars of two kinds of viewport and decides which component gets a
 * wheel event. In the vertical kind, the framework's layout calls go through runBaseLayout(),
 * after which updateVisibleArea() places the content holder and bars again. A changed area goes to
 * visibleAreaChanged(), which shows the bar and starts the timer that hides it. Shared counters
 * tell this class's own bar changes from foreign ones, which queue another pass. The horizontal
 * row ties its bar to hovering and asks the page around it about a running vertical gesture before
 * it takes a wheel event.
 */
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

namespace
{
// The UI model has to hold a theme before a viewport is built, because the constructors read their
// colours through here.
const UIModel::VTAppColourTheme& currentTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** Hands a wheel event that a viewport did not use to the nearest ancestor that is enabled. */
void passToEnabledAncestor (juce::Component& from, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    for (auto* p = from.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (p->isEnabled())
        {
            // The converted event has p as its eventComponent as well as p's coordinates. The
            // mouseWheelMove() methods below depend on that, since they ignore events that name
            // another component.
            p->mouseWheelMove (e.getEventRelativeTo (p), wheel);
            return;
        }
    }
}

// The animator's proxy option (true) fades a picture of the bar, so the caller can hide the real
// bar at once. A bar that is not on screen is left alone.
void fadeOut (juce::Component& bar, int ms)
{
    if (bar.isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (&bar, bar.getBounds(), 0.0f, ms, true, 1.0, 1.0);
}

/** The framework's wheel handling, which also reports a wheel at the end of the range as used: true only
    when the view moved. */
bool scrollView (juce::Viewport& viewport, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto before = viewport.getViewPosition();
    return viewport.useMouseWheelMoveIfNeeded (e, wheel) && viewport.getViewPosition() != before;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
void CustomScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                                int height, bool isScrollbarVertical, int thumbStartPosition,
                                                int thumbSize, bool, bool)
{
    if (thumbSize <= 0)
        return;

    juce::Rectangle<float> thumb;

    if (isScrollbarVertical)
    {
        // A quarter of the bar's width stays free on each side. A 10 pixel bar gives an indent of
        // 2.5, a thumb 5 wide and a radius of 2.5, which makes its ends half circles.
        const auto indent = (float) width * 0.25f;
        thumb = { (float) x + indent, (float) thumbStartPosition + indent, (float) width - 2.0f * indent,
                  (float) thumbSize - 2.0f * indent };
    }
    else
    {
        const auto indent = (float) height * 0.25f;
        thumb = { (float) thumbStartPosition + indent, (float) y + indent, (float) thumbSize - 2.0f * indent,
                  (float) height - 2.0f * indent };
    }

    const auto radius = (isScrollbarVertical ? thumb.getWidth() : thumb.getHeight()) * 0.5f;
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId, true));
    g.fillRoundedRectangle (thumb, radius);
}

//==============================================================================
VTAutoShowHideScrollbarViewport::VTAutoShowHideScrollbarViewport (const juce::String& componentName)
    : juce::Viewport (componentName)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    // The framework's viewport adds its content holder first and its two bars after it.
    m_contentHolder = getChildComponent (0);
    m_verticalScrollBar = &getVerticalScrollBar();

    // The parts pointers must be set before the setters below, which run updateVisibleArea() and
    // size the content holder through them.
    m_contentHolder->addComponentListener (&m_partsWatcher);
    getVerticalScrollBar().addComponentListener (&m_partsWatcher);
    getHorizontalScrollBar().addComponentListener (&m_partsWatcher);

    // Vertical scrolling is allowed without a bar because timerCallback() hides the bar; the wheel
    // would otherwise stop working until it came back.
    setScrollBarsShown (true, false, true, false);
    setScrollBarThickness (10);
    m_scrollBarLookAndFeel = std::make_unique<CustomScrollBarLookAndFeel>();
    // The bar starts transparent and lets clicks through until visibleAreaChanged() first shows
    // it.
    m_verticalScrollBar->setAlpha (0.0f);
    m_verticalScrollBar->setInterceptsMouseClicks (false, false);
    m_verticalScrollBar->setColour (juce::ScrollBar::thumbColourId, currentTheme().getScrollbarThumbColour());
}

VTAutoShowHideScrollbarViewport::~VTAutoShowHideScrollbarViewport()
{
    stopTimer();
    cancelPendingUpdate();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (m_verticalScrollBar, false);
    // The watcher is a member and dies before the base viewport, which still owns the watched
    // parts and changes them while it is torn down.
    m_contentHolder->removeComponentListener (&m_partsWatcher);
    getVerticalScrollBar().removeComponentListener (&m_partsWatcher);
    getHorizontalScrollBar().removeComponentListener (&m_partsWatcher);
    // The bar outlives m_scrollBarLookAndFeel, so it has to let go of it before the reset.
    m_verticalScrollBar->setLookAndFeel (nullptr);
    m_scrollBarLookAndFeel.reset();
}

void VTAutoShowHideScrollbarViewport::useCustomScrollBarLookAndFeel()
{
    // appColourThemeChanged() reads this flag to keep the track and background transparent.
    m_customScrollBarLookAndFeelInUse = true;
    m_verticalScrollBar->setLookAndFeel (m_scrollBarLookAndFeel.get());
}

void VTAutoShowHideScrollbarViewport::setBackgroundColour (juce::Colour colour)
{
    m_backgroundColour = colour;
    repaint();
}

// Wraps a framework call that may lay the viewport out. The raised m_quietDepth makes
// partsChanged() ignore the bar changes made inside, and m_frameworkLayoutDepth marks the area
// reports that this class will follow with its own. Both are counters because such calls nest, for
// instance when the content moves during a resize. This call lowers its share before
// updateVisibleArea(), whose report is the one to keep.
void VTAutoShowHideScrollbarViewport::runBaseLayout (const std::function<void()>& call)
{
    // Inside this class's own pass, the pass after the framework's returns at once: the framework's report is then
    // the only one, and is not marked as one that another follows.
    const bool ownPassFollows = ! m_inLayout;
    ++m_quietDepth;
    m_frameworkLayoutDepth += ownPassFollows ? 1 : 0;
    call();
    m_frameworkLayoutDepth -= ownPassFollows ? 1 : 0;
    --m_quietDepth;
    updateVisibleArea();
}

void VTAutoShowHideScrollbarViewport::setScrollBarsShown (bool showVertical, bool showHorizontal,
                                                          bool allowVerticalWithoutBar, bool allowHorizontalWithoutBar)
{
    runBaseLayout ([&] {
        juce::Viewport::setScrollBarsShown (showVertical, showHorizontal, allowVerticalWithoutBar,
                                            allowHorizontalWithoutBar);
    });
}

void VTAutoShowHideScrollbarViewport::setScrollBarThickness (int thickness)
{
    runBaseLayout ([&] { juce::Viewport::setScrollBarThickness (thickness); });
}

void VTAutoShowHideScrollbarViewport::setSingleStepSizes (int stepX, int stepY)
{
    // Kept here because updateVisibleArea() sets the step sizes on both bars itself.
    m_singleStepX = stepX;
    m_singleStepY = stepY;
    runBaseLayout ([&] { juce::Viewport::setSingleStepSizes (stepX, stepY); });
}

void VTAutoShowHideScrollbarViewport::setViewedComponent (juce::Component* newViewedComponent, bool deleteWhenDone)
{
    runBaseLayout ([&] { juce::Viewport::setViewedComponent (newViewedComponent, deleteWhenDone); });
}

void VTAutoShowHideScrollbarViewport::resized()
{
    runBaseLayout ([this] { juce::Viewport::resized(); });
}

void VTAutoShowHideScrollbarViewport::lookAndFeelChanged()
{
    runBaseLayout ([this] { juce::Viewport::lookAndFeelChanged(); });
}

void VTAutoShowHideScrollbarViewport::componentMovedOrResized (juce::Component& component, bool wasMoved,
                                                               bool wasResized)
{
    runBaseLayout ([&] { juce::Viewport::componentMovedOrResized (component, wasMoved, wasResized); });
}

// Called by the watcher for moves, size changes and visibility changes. Several foreign changes in
// a row end in a single pass, since pending async updates are merged.
void VTAutoShowHideScrollbarViewport::partsChanged()
{
    // Laid out by somebody other than this class (for example through a plain juce::Viewport reference).
    if (! m_inLayout && m_quietDepth == 0)
        triggerAsyncUpdate();
}

void VTAutoShowHideScrollbarViewport::handleAsyncUpdate()
{
    updateVisibleArea();
}

// Works in four stages: choose the bars and size the content holder, give the bars their ranges,
// bring the content back into range, and report the area if it changed. When the content has to
// move, the pass ends there and a nested one does the rest.
void VTAutoShowHideScrollbarViewport::updateVisibleArea()
{
    // Sizing the holder can make the content resize itself, which comes back here through
    // componentMovedOrResized(). The nested call returns, and the loop below picks up the new
    // size.
    if (m_inLayout)
        return;

    const juce::ScopedValueSetter<bool> inLayout (m_inLayout, true);
    // This pass does the work of one still queued.
    cancelPendingUpdate();

    auto& hbar = getHorizontalScrollBar();
    auto& vbar = getVerticalScrollBar();
    auto* content = getViewedComponent();
    const int t = getScrollBarThickness();
    const int w = getWidth(), h = getHeight();
    const bool overlay = m_scrollBarsOverContent;

    // A viewport no wider or no higher than a bar is thick shows neither bar.
    const bool canShowAnyBars = w > t && h > t;
    const bool canShowHBar = isHorizontalScrollBarShown() && canShowAnyBars;
    const bool canShowVBar = isVerticalScrollBarShown() && canShowAnyBars;

    bool hBarVisible = false, vBarVisible = false;
    juce::Rectangle<int> area;

    // A content that follows its parent's size may change when the holder does, and then need
    // other bars. Three passes are the limit, so a content that flips between two sizes cannot
    // keep the loop going.
    for (int pass = 0; pass < 3; ++pass)
    {
        hBarVisible = canShowHBar && ! hbar.autoHides();
        vBarVisible = canShowVBar && ! vbar.autoHides();
        area = { 0, 0, w, h };

        if (content != nullptr && ! area.contains (content->getBounds()))
        {
            hBarVisible = canShowHBar && (hBarVisible || content->getX() < 0 || content->getRight() > area.getWidth());
            vBarVisible = canShowVBar && (vBarVisible || content->getY() < 0 || content->getBottom() > area.getHeight());

            if (! overlay && vBarVisible)
                area.setWidth (w - t);

            if (! overlay && hBarVisible)
                area.setHeight (h - t);

            // One bar can make the other necessary. With bars 10 thick beside the content, a 300
            // by 500 content in a 300 by 200 viewport needs the vertical bar. That leaves a width
            // of 290, so the horizontal bar is needed too, if it may be shown.
            if (! area.contains (content->getBounds()))
            {
                hBarVisible = canShowHBar && (hBarVisible || content->getRight() > area.getWidth());
                vBarVisible = canShowVBar && (vBarVisible || content->getBottom() > area.getHeight());
            }
        }

        if (! overlay && vBarVisible)
            area.setWidth (w - t);

        if (! overlay && hBarVisible)
            area.setHeight (h - t);

        if (content == nullptr)
        {
            m_contentHolder->setBounds (area);
            break;
        }

        const auto oldContentBounds = content->getBounds();
        m_contentHolder->setBounds (area);

        // The content did not react to the new holder size, so the choice of bars holds.
        if (oldContentBounds == content->getBounds())
            break;
    }

    juce::Rectangle<int> contentBounds;

    if (content != nullptr)
        contentBounds = m_contentHolder->getLocalArea (content, content->getLocalBounds());

    // The scroll position is the content's position negated: content at y = -120 is scrolled down
    // by 120.
    auto origin = -contentBounds.getPosition();
    // Both modes put a visible bar at the same place. In a viewport 200 wide with a bar of 10, the
    // overlaid bar starts at 200 - 10, and the one beside the content starts at the end of the 190
    // wide area.
    const int offset = overlay ? t : 0;

    hbar.setBounds (0, area.getHeight() - offset, area.getWidth(), t);
    hbar.setRangeLimits (0.0, contentBounds.getWidth());
    hbar.setCurrentRange (origin.x, area.getWidth());
    hbar.setSingleStepSize (m_singleStepX);
    // Drops the notification that the new range queued. The content is positioned further down,
    // and a late message from the bar would set the view position again.
    hbar.cancelPendingUpdate();

    // A bar that may show but is not needed means there is nothing to scroll, so the content goes
    // to the edge. If the bar may not show at all, the origin stays, which allows scrolling
    // without one.
    if (canShowHBar && ! hBarVisible)
        origin.setX (0);

    vbar.setBounds (area.getWidth() - offset, 0, t, area.getHeight());
    vbar.setRangeLimits (0.0, contentBounds.getHeight());
    vbar.setCurrentRange (origin.y, area.getHeight());
    vbar.setSingleStepSize (m_singleStepY);
    vbar.cancelPendingUpdate();

    if (canShowVBar && ! vBarVisible)
        origin.setY (0);

    hbar.setVisible (hBarVisible);
    vbar.setVisible (vBarVisible);

    // A bar shown again at alpha 0 is not drawn: it must not take the clicks meant for the content below.
    vbar.setInterceptsMouseClicks (vbar.getAlpha() > 0.0f, vbar.getAlpha() > 0.0f);

    // Prevents a gap after the content's end. With a holder 200 high, a content 500 high and an
    // origin of 350, the larger of -300 and -350 wins and the content moves to -300.
    if (content != nullptr)
    {
        // The framework's clamp (it also reads the content holder we have just sized).
        const juce::Point<int> position (
            juce::jmax (juce::jmin (0, m_contentHolder->getWidth() - contentBounds.getWidth()), juce::jmin (0, -origin.x)),
            juce::jmax (juce::jmin (0, m_contentHolder->getHeight() - contentBounds.getHeight()), juce::jmin (0, -origin.y)));

        if (content->getPosition() != position)
        {
            // Moving the content lays the viewport out again.
            m_inLayout = false;
            // With m_inLayout cleared, this move runs a complete nested pass that also reports the
            // area. The values computed here are out of date afterwards, hence the return.
            content->setTopLeftPosition (position);
            return;
        }
    }

    // Covers only what the content fills: a content 120 high in an area 200 high gives a height of
    // 120.
    const juce::Rectangle<int> visibleArea (origin.x, origin.y,
                                            juce::jmin (contentBounds.getWidth() - origin.x, area.getWidth()),
                                            juce::jmin (contentBounds.getHeight() - origin.y, area.getHeight()));

    // An unchanged area must not be reported, or each layout would show the bar again.
    // m_lastVisibleArea is stored by visibleAreaChanged(), so an override that skips this class's
    // version leaves the old value for the next comparison.
    if (m_lastVisibleArea != visibleArea)
        visibleAreaChanged (visibleArea);

    hbar.handleUpdateNowIfNeeded();
    vbar.handleUpdateNowIfNeeded();
}

// Reached from the framework's layout as well as from updateVisibleArea(). Either way the hide
// timer starts over, so the bar stays while movement goes on.
void VTAutoShowHideScrollbarViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    m_lastVisibleArea = newVisibleArea;
    stopTimer();

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (animator.isAnimating (m_verticalScrollBar))
    {
        // Ends a fade without jumping to its final alpha of 0. The raised depth keeps changes to
        // the bar during the cancel from queuing another layout.
        const juce::ScopedValueSetter<int> quiet (m_quietDepth, m_quietDepth + 1);
        animator.cancelAnimation (m_verticalScrollBar, false);
    }

    m_verticalScrollBar->setAlpha (1.0f);
    m_verticalScrollBar->setInterceptsMouseClicks (true, true);
    startTimer (shownMs);
}

void VTAutoShowHideScrollbarViewport::timerCallback()
{
    stopTimer();
    // Hiding the bar would otherwise reach partsChanged() and queue a layout, which would make a
    // needed bar visible again.
    const juce::ScopedValueSetter<int> quiet (m_quietDepth, m_quietDepth + 1);
    // Has to come before the bar is hidden, because fadeOut() skips a bar that is not showing.
    fadeOut (*m_verticalScrollBar, fadeOutMs);
    m_verticalScrollBar->setVisible (false);
    m_verticalScrollBar->setInterceptsMouseClicks (false, false);
}

void VTAutoShowHideScrollbarViewport::appColourThemeChanged()
{
    m_verticalScrollBar->setColour (juce::ScrollBar::thumbColourId, currentTheme().getScrollbarThumbColour());

    // This also replaces a colour given to setBackgroundColour(); an owner that wants to keep one
    // has to set it again after a theme change.
    if (m_customScrollBarLookAndFeelInUse)
    {
        m_backgroundColour = juce::Colours::transparentWhite;
        m_verticalScrollBar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentWhite);
        m_verticalScrollBar->setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentWhite);
    }

    repaint();
}

void VTAutoShowHideScrollbarViewport::paint (juce::Graphics& g)
{
    g.fillAll (m_backgroundColour);
}

void VTAutoShowHideScrollbarViewport::scrollOrPassOn (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! scrollView (*this, e, wheel))
        passToEnabledAncestor (*this, e, wheel);
}

void VTAutoShowHideScrollbarViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        scrollOrPassOn (e, wheel);
}

//==============================================================================
VTAutoShowHideVerticalScrollbarViewport::VTAutoShowHideVerticalScrollbarViewport (const juce::String& componentName)
    : VTAutoShowHideScrollbarViewport (componentName), now (nowMs)
{
}

VTAutoShowHideVerticalScrollbarViewport::~VTAutoShowHideVerticalScrollbarViewport() = default;

bool VTAutoShowHideVerticalScrollbarViewport::isVerticalWheelGestureActive() const
{
    // Asks with the present time, since a gesture ends by quiet time and no event announces it.
    return m_gesture.isActive (now());
}

// An event that the gesture rule turns down is dropped: it neither scrolls this page nor goes to
// an ancestor.
void VTAutoShowHideVerticalScrollbarViewport::mouseWheelMove (const juce::MouseEvent& e,
                                                              const juce::MouseWheelDetails& wheel)
{
    // Checked before takeEvent(), so that events naming another component do not enter the
    // gesture's state.
    if (e.eventComponent != this)
        return;

    // X11 has no end-of-gesture flag: the quiet time ends a gesture.
    if (m_gesture.takeEvent (now(), wheel.deltaX, wheel.deltaY, wheel.isInertial, false))
        scrollOrPassOn (e, wheel);
}

//==============================================================================
VTAutoShowHideHorizontalScrollbarViewport::VTAutoShowHideHorizontalScrollbarViewport (const juce::String& componentName,
                                                                                      bool)
    : juce::Viewport (componentName)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_horizontalScrollBar = &getHorizontalScrollBar();
    m_horizontalScrollBar->setAlpha (0.0f);
    // Horizontal scrolling stays possible without a bar, because mouseExit() hides it.
    setScrollBarsShown (false, true, false, true);
    // Listening to nested children too brings their enter, exit and wheel events here, which is
    // why the handlers below filter them.
    addMouseListener (this, true);
    setColour (juce::ScrollBar::thumbColourId, currentTheme().getScrollbarThumbColour());
    m_backgroundColour = currentTheme().getDefaultGridViewBackgroundColour();
}

VTAutoShowHideHorizontalScrollbarViewport::~VTAutoShowHideHorizontalScrollbarViewport()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (m_horizontalScrollBar, false);
    removeMouseListener (this);
}

// Entering a child counts as well. m_fadeInPending lets only the first entry of a hover start the
// fade, and once the timer has set m_hoverSettled, later entries return at once until mouseExit()
// resets both.
void VTAutoShowHideHorizontalScrollbarViewport::mouseEnter (const juce::MouseEvent&)
{
    if (m_hoverSettled)
        return;

    if (m_fadeInPending)
    {
        auto* bar = m_horizontalScrollBar;

        // A bar that is already fully shown is left alone, as setting its alpha to 0 would make it
        // flicker.
        if (bar != nullptr && ! (bar->isVisible() && bar->getAlpha() >= 1.0f))
        {
            bar->setAlpha (0.0f);
            bar->setVisible (true);
            juce::Desktop::getInstance().getAnimator().animateComponent (bar, bar->getBounds(), 1.0f, fadeInMs, false,
                                                                         1.0, 1.0);
        }

        m_fadeInPending = false;
    }

    if (! isTimerRunning())
        startTimer (fadeInMs);
}

void VTAutoShowHideHorizontalScrollbarViewport::timerCallback()
{
    m_hoverSettled = true;
    stopTimer();
}

void VTAutoShowHideHorizontalScrollbarViewport::mouseExit (const juce::MouseEvent&)
{
    // Moving from the row onto one of its own children is an exit event too, but the mouse is
    // still over the row.
    if (isMouseOver (true))
        return;

    stopTimer();
    m_hoverSettled = false;
    m_fadeInPending = true;
    // Fades first and hides after, for fadeOut() needs a bar that is still showing.
    fadeOut (*m_horizontalScrollBar, fadeOutMs);
    m_horizontalScrollBar->setVisible (false);
}

void VTAutoShowHideHorizontalScrollbarViewport::parentHierarchyChanged()
{
    if (m_enclosingViewport != nullptr)
        return;

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        // The nearest page wins. The pointer turns null when that page is deleted, and the next
        // hierarchy change searches again.
        if (auto* page = dynamic_cast<VTAutoShowHideVerticalScrollbarViewport*> (p))
        {
            m_enclosingViewport = page;
            return;
        }
    }
}

void VTAutoShowHideHorizontalScrollbarViewport::mouseWheelMove (const juce::MouseEvent& e,
                                                                const juce::MouseWheelDetails& wheel)
{
    // Events of nested children also arrive here through the mouse listener; take each once, as it bubbles up.
    if (e.eventComponent != this)
        return;

    WheelGestureRules::RowWheelEvent row;
    row.shiftDown = e.mods.isShiftDown();
    auto* page = m_enclosingViewport.getComponent();
    row.hasEnclosingPage = page != nullptr;
    // Asked anew for each event. Without a page this is false, and the rule has only the event and
    // the row's own setting to go by.
    row.pageGestureActive = page != nullptr && page->isVerticalWheelGestureActive();
    row.inertial = wheel.isInertial;
    row.mainlyHorizontal = WheelGestureRules::isMainlyHorizontal (wheel.deltaX, wheel.deltaY);
    row.horizontalScrollEnabled = m_horizontalWheelScrollEnabled;

    if (WheelGestureRules::rowWheelTarget (row) == WheelGestureRules::RowWheelTarget::handleHere)
    {
        // The row was chosen but could not move, for instance at its end, so an ancestor gets the
        // event.
        if (! scrollView (*this, e, wheel))
            passToEnabledAncestor (*this, e, wheel);
    }
    else if (auto* parent = getParentComponent())
    {
        // Goes to the direct parent, enabled or not. JUCE's default wheel handling passes an event
        // on to the parent, which is how it climbs to the page.
        parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
    }
}

void VTAutoShowHideHorizontalScrollbarViewport::paint (juce::Graphics& g)
{
    g.fillAll (m_backgroundColour);
}

void VTAutoShowHideHorizontalScrollbarViewport::appColourThemeChanged()
{
    setColour (juce::ScrollBar::thumbColourId, currentTheme().getScrollbarThumbColour());
    m_backgroundColour = currentTheme().getDefaultGridViewBackgroundColour();
}
