#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTLoginProtocol;

/** The windows and drawing style of the application, made by the user-interface layers above this one.
    The program registers them when it creates the application object; without them the application runs
    without windows (its tests). All on the message thread. */
class AppViews
{
public:
    virtual ~AppViews() = default;

    /** The application's default look-and-feel. */
    virtual std::unique_ptr<juce::LookAndFeel> createLookAndFeel() = 0;

    /** A login window, not yet on the desktop, that signs in through the protocol. */
    virtual std::unique_ptr<juce::Component> createLoginWindow (VTLoginProtocol& protocol) = 0;

    /** The main window of the signed-in user, not yet visible. */
    virtual std::unique_ptr<juce::Component> createMainWindow (juce::PropertiesFile* settings) = 0;

    /** Deletes the task panel, if there is one (its place in the sign-out order). */
    virtual void deleteTaskPanel() = 0;

    /** Ends the work that the views run on threads of their own, and what that work keeps: called by the
        application's shutdown once the windows have gone, so that no such thread still draws while the framework
        deletes its shared objects (the typeface cache among them) after the application. */
    virtual void endViewWork() = 0;
};
