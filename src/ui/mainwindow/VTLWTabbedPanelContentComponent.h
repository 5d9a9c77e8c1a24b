#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The holder in which the tabbed panel shows the active tab content (its only child, which sizes itself). */
class VTLWTabbedPanelContentComponent : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    VTLWTabbedPanelContentComponent();
    ~VTLWTabbedPanelContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override { }
    void appColourThemeChanged() override { repaint(); }

private:
    JUCE_DECLARE_NON_COPYABLE (VTLWTabbedPanelContentComponent)
};
