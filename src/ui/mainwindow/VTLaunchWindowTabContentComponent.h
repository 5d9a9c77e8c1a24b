#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the main window's tab contents. The top bar only compares pointers to it. */
class VTLaunchWindowTabContentComponent : public juce::Component
{
public:
    using juce::Component::Component;
    ~VTLaunchWindowTabContentComponent() override = default;
};

/** The main window's side panel (the landing page keeps a pointer to it and does not call it). */
class VTLaunchWindowSidePanel;
