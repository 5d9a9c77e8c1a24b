#pragma once

// Screens of the views as the user sees them: the demo user signed in against the service emulator in this
// process, and a component or a page of the main window's views host rendered in the day and the night theme
// into PNG files under the build's "screens" folder, for a developer to look at.
#include "support/DevService.h"
#include "support/SharedState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MediaLibManager;
class TemporaryViewsHost;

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

/** The main window's views host (with its standard pages) at the size, on the desktop, showing the named
    page; `prepare` may set the page up first (it is given the page). The screens are named after the page,
    spaces as '-'. Returns the written files as renderScreens does; nothing when the page does not exist. */
juce::Array<juce::File> renderHostPage (const juce::String& pageName, int width = 1000, int height = 720,
                                        const std::function<void (juce::Component& page)>& prepare = {});
} // namespace vt::test
