#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/ProgressBarPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window of the signed-in user. For now its content is the side menu's foot (the progress
    panel that follows the background tasks), the signed-in user, the night-mode switch and sign-out;
    the views come later. Closing it only hides it. */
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

private:
    class Content;
    Content* m_content = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLaunchWindow)
    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindow)
};
