#pragma once

// Screens of the views as the user sees them: the demo user signed in against the service emulator in this
// process, and a component, or a view shown in the real main window, rendered in the day and the night theme
// into PNG files under the build's "screens" folder, for a developer to look at.
#include "app/VTUIModel.h"
#include "audio/PrelistenManager.h"
#include "support/DevService.h"
#include "support/SharedState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MediaLibManager;
class VTLaunchWindowInterface;

namespace vt::test
{
/** The demo user signed in as after the login window, against a fresh emulator of its own: the request layer
    points at it with the user's token, the user's folders lie in the test home, the profile is loaded, the
    connectivity checker says online and the media library manager has started and finished its start-up
    work. When it goes, everything it made goes and the process's shared state is put back. */
class SignedInDemo
{
public:
    /** `catalogue`: the emulator's demo library ("full", "small" or "none"; null for the test mode's own). */
    explicit SignedInDemo (const char* catalogue = nullptr);
    ~SignedInDemo();

    /** True when the sign-in and the manager's start-up succeeded. */
    bool isSignedIn() const { return m_signedIn; }

    DevService& service() { return *m_service; }
    MediaLibManager& manager();

private:
    std::unique_ptr<SharedStateSnapshot> m_snapshot;
    juce::String m_previousProbe;
    std::unique_ptr<DevService> m_service;
    juce::File m_root;
    std::unique_ptr<juce::PropertiesFile> m_settings;
    bool m_signedIn = false;
};

/** Where the screens go: the build folder's "screens" (build/test/screens for the test build). */
juce::File screensFolder();

/** Renders the component as it stands, in the day theme and then the night theme (each after the views have
    had the message loop for `settleMs` to follow the change) into "<name>-day.png" and "<name>-night.png" in
    screensFolder(), and prints both paths. The theme is put back afterwards. Returns the written files, day
    first (fewer when a file could not be written). */
juce::Array<juce::File> renderScreens (juce::Component& component, const juce::String& name, int settleMs = 150);

/** Whether the day and the night screens written by renderScreens show, at the point (in the rendered
    component's coordinates), each the colour that the theme's getter gives (within the tolerance per channel).
    The getter is asked in each theme; the two colours must differ, so that a screen drawn in the wrong theme
    fails. Describes what it saw in `why` when it fails. */
bool screensShowThemeColourAt (const juce::Array<juce::File>& dayAndNight, juce::Point<int> point,
                               const std::function<juce::Colour (const UIModel::VTAppColourTheme&)>& getter,
                               juce::String& why, int tolerance = 3);

/** The real main-window content (side panel, tabbed panel, masks, the window's preview player) with a view shown
    as the tabbed panel's active content, where the view stands until its side-menu entry lands: the view finds
    the window's player, dialog holder and drag container above it. Not on the desktop until `show`. */
class ViewInMainWindow
{
public:
    /** The settings may be null (no landing page, nothing stored). The window's player plays into a silent output
        until the test gives it another. */
    explicit ViewInMainWindow (std::unique_ptr<juce::Component> view, juce::PropertiesFile* settings = nullptr);
    ~ViewInMainWindow();

    /** Puts the content on the desktop at the size, in front. */
    void show (int width, int height);

    VTLaunchWindowInterface& content() { return *m_content; }
    juce::Component& view() { return *m_view; }

private:
    /** Plays nowhere: the window's player is given it so that no device output is made for the tests. */
    struct SilentOutput : AbstractAudioSourcePlayer
    {
        void setSource (juce::AudioSource*) override { }
    };

    bool m_hadTaskPanel;
    SilentOutput m_silent;
    std::unique_ptr<VTLaunchWindowInterface> m_content;
    std::unique_ptr<juce::Component> m_tab;
    std::unique_ptr<juce::Component> m_view;
};

/** The named demo view ("Menus", "Create", "Sounds", "Packs", "Headers", "Tag filters", "Tags and tree", …) in the real main
    window at the size, on the desktop; `prepare` may set the view up first (it is given the view). The screens are
    named after the view, spaces as '-'. Returns the written files as renderScreens does; nothing for an unknown
    name. */
juce::Array<juce::File> renderInMainWindow (const juce::String& viewName, int width = 1000, int height = 720,
                                            const std::function<void (juce::Component& view)>& prepare = {});

/** A demo view by its name, or null. */
std::unique_ptr<juce::Component> makeDemoView (const juce::String& viewName);
} // namespace vt::test
