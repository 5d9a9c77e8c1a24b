#pragma once

#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <memory>

/** Scrolls the sound page and hands the scrolling over to the sounds list's own viewport once the page is at
    its bottom, and back once the list is at its top: never both scroll. An upward movement over a list that
    cannot scroll goes back to the page, so a short list never pins the page at its bottom. Message thread. */
class SoundPageViewport : public VTAutoShowHideVerticalScrollbarViewport
{
public:
    /** Tells the page viewport of every wheel movement inside the list. */
    class ChildMouseListener : public juce::MouseListener
    {
    public:
        explicit ChildMouseListener (SoundPageViewport* owner) : m_owner (owner) { }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    private:
        SoundPageViewport* m_owner;
    };

    explicit SoundPageViewport (juce::Viewport* listViewport);
    ~SoundPageViewport() override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** Decides which of the two viewports scrolls, from the positions they have now. */
    void updateScrollBars();

    /** Whether the list's viewport is the one that scrolls. */
    bool isListScrolling() const;

    /** A page that changes its height while the list scrolls (the packs row, the title or the list came or went,
        or the viewport was resized) is brought back to its bottom, so that all of the list shows, or takes the
        scrolling back when the list is at its top. Without this a packs row that comes in above a scrolled list
        leaves the list's end below the viewport, out of reach of either viewport. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    bool listCannotScroll() const;
    void handBackToPage();

    std::unique_ptr<ChildMouseListener> m_childListener;
    juce::Viewport* m_listViewport;

    JUCE_DECLARE_NON_COPYABLE (SoundPageViewport)
};
