#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/WheelGestureRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin pill-shaped thumb in the scroll bar's thumb colour: no track, no outline, no hover look. */
class CustomScrollBarLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
};

/** A vertically scrolling viewport whose vertical scroll bar shows, opaque, whenever the viewed area moves,
    and fades out over 250 ms once 750 ms have passed without movement. The bars can lie over the content
    (the content keeps the viewport's full size) instead of beside it.

    The viewport runs its own layout step, updateVisibleArea(), after every layout of the framework's
    viewport: on a resize, when the content moves or changes size, when the scroll-bar settings, the bar
    thickness, the step sizes or the content are set through this class, and when the look-and-feel
    changes. A change of the bars or of the content holder that reaches the framework's viewport some other
    way lays it out again asynchronously. */
class VTAutoShowHideScrollbarViewport : public juce::Viewport,
                                        public juce::Timer,
                                        public UIModel::VTUIModelDefaultListener,
                                        private juce::AsyncUpdater
{
public:
    explicit VTAutoShowHideScrollbarViewport (const juce::String& componentName = {});
    ~VTAutoShowHideScrollbarViewport() override;

    /** Lays the bars over the content from the next layout pass on. */
    void setScrollBarsOverContent (bool overContent) { m_scrollBarsOverContent = overContent; }
    bool areScrollBarsOverContent() const { return m_scrollBarsOverContent; }

    /** Installs the owned pill-shaped look-and-feel on the vertical bar. */
    void useCustomScrollBarLookAndFeel();

    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const { return m_backgroundColour; }

    /** The framework's settings, followed by this viewport's layout. */
    void setScrollBarsShown (bool showVerticalScrollbarIfNeeded, bool showHorizontalScrollbarIfNeeded,
                             bool allowVerticalScrollingWithoutScrollbar = false,
                             bool allowHorizontalScrollingWithoutScrollbar = false);
    void setScrollBarThickness (int thickness);
    void setSingleStepSizes (int stepX, int stepY);
    void setViewedComponent (juce::Component* newViewedComponent, bool deleteComponentWhenNoLongerNeeded = true);

    /** The area this viewport's own layout shows (with the bars over the content, its full width). */
    juce::Rectangle<int> getViewArea() const noexcept { return m_lastVisibleArea; }
    int getViewWidth() const noexcept { return m_lastVisibleArea.getWidth(); }
    int getViewHeight() const noexcept { return m_lastVisibleArea.getHeight(); }

    /** The layout step: bars always on the right and at the bottom, over the content when asked. */
    virtual void updateVisibleArea();

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    /** Shows the bar opaque and restarts its 750 ms. Subclasses that override it call it. */
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback() override;
    void appColourThemeChanged() override;

    void resized() override;
    void lookAndFeelChanged() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    static constexpr int shownMs = 750;
    static constexpr int fadeOutMs = 250;

protected:
    /** True while the framework's own layout runs and this class's pass is to follow it: the area the framework
        reports then is narrowed by a bar that this viewport may lay over the content, and this class's pass
        reports the area that holds right after it. A view that lays every row out for the visible area may return
        at once from visibleAreaChanged then (without calling this class's), so that a height change does not lay
        its rows out at two widths. */
    bool isFrameworkLayoutPass() const noexcept { return m_frameworkLayoutDepth > 0; }

    /** The standard wheel handling: scroll when possible, else (nothing left to scroll that way, or Alt,
        Ctrl or Cmd held) hand the event to the nearest enabled ancestor. */
    void scrollOrPassOn (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

private:
    /** Watches the content holder and both bars for layouts that did not pass through this class. */
    struct PartsWatcher : public juce::ComponentListener
    {
        explicit PartsWatcher (VTAutoShowHideScrollbarViewport& v) : viewport (v) { }
        void componentMovedOrResized (juce::Component&, bool, bool) override { viewport.partsChanged(); }
        void componentVisibilityChanged (juce::Component&) override { viewport.partsChanged(); }
        VTAutoShowHideScrollbarViewport& viewport;
    };

    void handleAsyncUpdate() override;
    void partsChanged();
    void runBaseLayout (const std::function<void()>& call);

    juce::ScrollBar* m_verticalScrollBar = nullptr;
    bool m_scrollBarsOverContent = false;
    bool m_customScrollBarLookAndFeelInUse = false;
    std::unique_ptr<juce::LookAndFeel> m_scrollBarLookAndFeel;
    juce::Colour m_backgroundColour { 0x00000000 };

    juce::Component* m_contentHolder = nullptr;
    juce::Rectangle<int> m_lastVisibleArea;
    int m_singleStepX = 16, m_singleStepY = 16;
    bool m_inLayout = false;
    int m_quietDepth = 0;
    int m_frameworkLayoutDepth = 0;
    PartsWatcher m_partsWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE (VTAutoShowHideScrollbarViewport)
};

/** The page-level viewport: the wheel scrolls it only with gestures that start mainly vertical. */
class VTAutoShowHideVerticalScrollbarViewport : public VTAutoShowHideScrollbarViewport
{
public:
    explicit VTAutoShowHideVerticalScrollbarViewport (const juce::String& componentName = {});
    ~VTAutoShowHideVerticalScrollbarViewport() override;

    /** True while a mainly vertical wheel gesture is under way over the page. */
    bool isVerticalWheelGestureActive() const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The clock of the gesture rule, in milliseconds; tests replace it. */
    std::function<double()> now;

private:
    WheelGestureRules::VerticalGesture m_gesture;
};

/** A horizontally scrolling row whose bar fades in while the mouse is over it and out when it leaves. It
    hands mainly vertical gestures to the enclosing page viewport. */
class VTAutoShowHideHorizontalScrollbarViewport : public juce::Viewport,
                                                  public juce::Timer,
                                                  public UIModel::VTUIModelDefaultListener
{
public:
    VTAutoShowHideHorizontalScrollbarViewport (const juce::String& componentName, bool unused = false);
    ~VTAutoShowHideHorizontalScrollbarViewport() override;

    void setHorizontalWheelScrollEnabled (bool enabled) { m_horizontalWheelScrollEnabled = enabled; }
    bool isHorizontalWheelScrollEnabled() const { return m_horizontalWheelScrollEnabled; }

    /** The enclosing page viewport, once found (null when there is none or it is gone). */
    VTAutoShowHideVerticalScrollbarViewport* getEnclosingViewport() const { return m_enclosingViewport.getComponent(); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void appColourThemeChanged() override;

    bool isHoverSettled() const { return m_hoverSettled; }
    bool isFadeInPending() const { return m_fadeInPending; }

    static constexpr int fadeInMs = 500;
    static constexpr int fadeOutMs = 250;

private:
    juce::ScrollBar* m_horizontalScrollBar = nullptr;
    juce::Component::SafePointer<VTAutoShowHideVerticalScrollbarViewport> m_enclosingViewport;
    bool m_hoverSettled = false;
    bool m_fadeInPending = true;
    bool m_horizontalWheelScrollEnabled = true;
    juce::Colour m_backgroundColour;

    JUCE_DECLARE_NON_COPYABLE (VTAutoShowHideHorizontalScrollbarViewport)
};
