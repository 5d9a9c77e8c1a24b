#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VTLaunchWindowTabbedPanelInterface;

/** The base of the main window's tab contents (not opaque): it fills the holder it is put into. The tabbed panel
    only re-parents a content, it never deletes it: a content belongs to its item or to the side panel. */
class VTLaunchWindowTabContentComponent : public juce::Component
{
public:
    VTLaunchWindowTabContentComponent() { setOpaque (false); }
    explicit VTLaunchWindowTabContentComponent (const juce::String& componentName) : juce::Component (componentName)
    {
        setOpaque (false);
    }
    ~VTLaunchWindowTabContentComponent() override = default;

    /** Takes the parent's full size; without a parent nothing changes. */
    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    /** Where the main window's progress bar goes, from the top of the content. */
    virtual int getProgressBarY() { return 0; }
    /** Puts the content back as it first showed; nothing here. */
    virtual void resetView() { }

    /** The tab's title. */
    juce::String m_title;
    /** The tab's picture (null unless a derived tab sets one). */
    juce::Image m_image;
    /** The tabbed panel the content reports to, when its owner sets it. */
    VTLaunchWindowTabbedPanelInterface* m_tabbedPanelInterface = nullptr;
    /** The item and tab indices the content stands for (-1 when none). */
    int m_itemIndex = -1, m_tabIndex = -1;
};

/** The main window's side panel (the landing page keeps a pointer to it and does not call it). */
class VTLaunchWindowSidePanel;
