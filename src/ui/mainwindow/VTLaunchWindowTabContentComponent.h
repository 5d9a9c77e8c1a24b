#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the main window's tab contents (not opaque): a title, and the whole of its parent's area. */
class VTLaunchWindowTabContentComponent : public juce::Component
{
public:
    VTLaunchWindowTabContentComponent() = default;
    explicit VTLaunchWindowTabContentComponent (const juce::String& componentName) : juce::Component (componentName)
    {
        setOpaque (false);
    }
    ~VTLaunchWindowTabContentComponent() override = default;

    /** Takes the parent's full size. */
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
};

/** The main window's side panel (the landing page keeps a pointer to it and does not call it). */
class VTLaunchWindowSidePanel;
