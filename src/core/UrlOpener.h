#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web pages and files of the user's library in the desktop's default application.

    Every opening of the application goes through here: the desktop's opener is started with an argument
    list and never through a shell, only http(s) addresses that the URL policy allows are passed, and only
    files inside the signed-in user's library folder. Tests install their own launcher so that nothing is
    started. Callable from any thread. */
class UrlOpener
{
public:
    UrlOpener() = delete;

    /** Starts a program with the arguments (the first names the program); true when it started. */
    using Launcher = std::function<bool (const juce::StringArray& arguments)>;

    /** Opens an http or https address the URL policy allows; false, and nothing started, otherwise. */
    static bool openUrl (const juce::String& url);

    /** Opens a file or folder inside the signed-in user's library folder; false otherwise. */
    static bool openFile (const juce::File& file);

    /** True for an address openUrl accepts. */
    static bool isOpenableUrl (const juce::String& url);

    /** Replaces the launcher (null restores the desktop opener). */
    static void setLauncher (Launcher launcher);

    /** True while a launcher other than the desktop opener is installed. */
    static bool hasCustomLauncher();
};
