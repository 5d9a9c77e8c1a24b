/*
 * Describes the application's menu and keyboard commands and carries out those that concern the
 * whole application. getAllCommands lists the ids, getCommandInfo gives each its texts and default
 * key, and perform acts on an id and reports whether it was handled here. Logout and quit are
 * passed to the application object, help to the URL opener.
 */
#include "app/ApplicationCommandDispatcher.h"

#include "app/VantrelleClientApplication.h"
#include "core/UrlOpener.h"

const juce::String ApplicationCommandDispatcher::helpPageUrl { "https://www.velkora.example/how-it-works/#faqs-desktop-app" };

void ApplicationCommandDispatcher::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.addArray ({ addTag, editKeyMappings, showHideTips, logout, goToHelpCenter });
}

void ApplicationCommandDispatcher::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& info) const
{
    const juce::String category ("General");
    // JUCE maps this to Cmd on macOS and Ctrl elsewhere, so Add Tag is Cmd+T or Ctrl+T.
    const auto command = juce::ModifierKeys::commandModifier;

    switch (commandID)
    {
        case addTag:
            info.setInfo ("Add Tag...", "Creates a new tag", category, 0);
            info.addDefaultKeypress ('t', command);
            break;
        case editKeyMappings:
            info.setInfo ("Edit key mappings", "Edit key mappings", category, 0);
            info.addDefaultKeypress ('k', command);
            break;
        case showHideTips:
            info.setInfo ("Show/Hide tips", "Show/Hide tips", category, 0);
            break;
        case logout:
            info.setInfo ("Logout", "Logout from app", category, 0);
            break;
        case goToHelpCenter:
            info.setInfo ("Go to help center", "Go to help center", category, 0);
            info.addDefaultKeypress ('h', command);
            break;
        default:
            break;
    }
}

bool ApplicationCommandDispatcher::perform (juce::CommandID commandID)
{
    switch (commandID)
    {
        case goToHelpCenter:
            UrlOpener::openUrl (helpPageUrl);
            return true;
        // Counts as handled even without an application object, when nothing happens; logout does
        // the same.
        case quit:
            if (m_application != nullptr)
                m_application->systemRequestedQuit();
            return true;
        case logout:
            if (m_application != nullptr)
                m_application->logOut();
            return true;
        // Listed commands such as addTag also end here, so the caller learns that they were not
        // carried out.
        default:
            return false;
    }
}
