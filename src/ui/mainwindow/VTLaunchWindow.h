#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class VTLaunchWindowInterface;

/** The main window of the signed-in user. It holds the main-window content, remembers its bounds in the settings
    ("WindowState", written when it goes), re-fits itself when it lands on a display of another size, and on its
    close button hides (or, where no system tray can bring it back, minimises). */
class VTLaunchWindow : public juce::DocumentWindow, public UIModel::VTUIModelDefaultListener
{
public:
    /** The settings may be null (nothing restored or stored); not owned. */
    explicit VTLaunchWindow (juce::PropertiesFile* settings);
    ~VTLaunchWindow() override;

    void setVisible (bool shouldBeVisible) override;
    void minimisationStateChanged (bool isNowMinimised) override;
    void lookAndFeelChanged() override;
    void resized() override;
    juce::BorderSize<int> getBorderThickness() override;
    juce::BorderSize<int> getContentComponentBorder() override;
    void closeButtonPressed() override;
    void appColourThemeChanged() override;

    /** Shows (true: un-minimised, in front, focused) or hides the window in a posted call; callable from any
        thread, and the window may be gone by then. */
    void setVisibleWithDock (bool visible);

    VTLaunchWindowInterface& getInterface() const { return *m_content; }

    /** The window's title (the trailing blank belongs to it). */
    static const juce::String title;
    static constexpr int minimumWidth = 600, minimumHeight = 660, defaultWidth = 1050, defaultHeight = 700;

    /** The display of the list that holds most of the window (a later display wins a tie); -1 when the window
        overlaps none. */
    static int pickDisplay (const juce::Array<juce::Rectangle<int>>& displayAreas, juce::Rectangle<int> window);
    /** The window's bounds after it came onto a display of another size: it keeps its proportion of the display,
        its horizontal centre and is centred vertically on the display. The same bounds when the display has the
        last known size, or when there is no last known size (nothing to scale by). */
    static juce::Rectangle<int> refitToDisplay (juce::Rectangle<int> window, juce::Rectangle<int> display,
                                                juce::Rectangle<int> lastDisplay);
    /** The bounds written in a stored window state ("[fs] x y w h"); none when it does not parse. */
    static std::optional<juce::Rectangle<int>> boundsOfState (const juce::String& state);
    /** Whether a restored window lies on some display. */
    static bool liesOnAnyDisplay (juce::Rectangle<int> window);

    /** Whether a system tray can bring the window back after it hid; replaceable for tests. */
    static std::function<bool()> trayHostRunning;

private:
    class ResolutionChangedListener;

    std::unique_ptr<VTLaunchWindowInterface> m_content;
    std::unique_ptr<juce::TooltipWindow> m_tooltipWindow;
    juce::PropertiesFile* m_settings;
    std::unique_ptr<ResolutionChangedListener> m_resolutionListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLaunchWindow)
    JUCE_DECLARE_NON_COPYABLE (VTLaunchWindow)
};
