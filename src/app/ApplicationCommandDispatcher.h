#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantrelleClientApplication;

/** The application's own commands: their list, their descriptions and what they do. */
class ApplicationCommandDispatcher
{
public:
    enum CommandIDs
    {
        addTag = 10,
        editKeyMappings = 50,
        showHideTips = 60,
        logout = 70,
        quit = 71,
        goToHelpCenter = 81
    };

    /** The help page opened by goToHelpCenter. */
    static const juce::String helpPageUrl;

    /** Bound to the owning application (null: the commands that need it do nothing). */
    explicit ApplicationCommandDispatcher (VantrelleClientApplication* application) : m_application (application) { }

    /** Appends 10, 50, 60, 70, 81, in this order. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) const;

    /** Describes a listed command; leaves the info as it is for any other. */
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info) const;

    /** True when the command was performed (70, 71, 81). */
    bool perform (juce::CommandID commandID);

private:
    VantrelleClientApplication* m_application;

    JUCE_DECLARE_NON_COPYABLE (ApplicationCommandDispatcher)
};
