#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/ProgressBarPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TemporaryViewsHost;
class VTUserInfoPanel;

/** The main window of the signed-in user. For now its side strip holds the night-mode switch, the progress panel
    that follows the background tasks and at its foot the signed-in user's panel (with sign-out and quit); the
    views are the pages of a TemporaryViewsHost right of it. Closing it only hides it. */
class VTLaunchWindow : public juce::DocumentWindow
{
public:
    explicit VTLaunchWindow (juce::PropertiesFile* settings);
    ~VTLaunchWindow() override;

    void closeButtonPressed() override;

    /** Shows (true) or hides the window in a posted call; the window may be gone by then. */
    void setVisibleWithDock (bool visible);

    ProgressBarPanel& getProgressBarPanel();
    juce::ToggleButton& getNightModeSwitch();
    /** The signed-in user's strip at the foot of the side strip (its menu signs out and quits). */
    VTUserInfoPanel& getUserInfoPanel();
    /** The named pages of the views, right of the side strip. */
    TemporaryViewsHost& getViewsHost();

private:
    class Content;
    Content* m_content = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLaunchWindow)
    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindow)
};
