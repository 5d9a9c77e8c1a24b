#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web pages and files of the user's library in the desktop's default application.

    Every opening of the application goes through here: the desktop's opener is started with an argument
    list and never through a shell, only http(s) addresses that the URL policy allows are passed, and only
    files inside the signed-in user's library folder. Every opener started is waited for, so that none is left
    behind once it has ended. Tests install their own launcher so that nothing is started. Callable from any
    thread. */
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

    /** Shows a file inside the signed-in user's library folder in its folder: the desktop's file manager is
        asked over the session bus (org.freedesktop.FileManager1.ShowItems) and, when none answers, the
        folder is opened instead. False, and nothing started, for a missing file or one outside the library.
        It may wait up to a few seconds for the bus: call it off the message thread. */
    static bool revealFile (const juce::File& file);

    /** Asks a file manager to show the item of a file URI; true when one accepted. */
    using ItemShower = std::function<bool (const juce::String& fileUri)>;

    /** Replaces the way items are shown (null restores the session-bus call). */
    static void setItemShower (ItemShower shower);

    /** True for an address openUrl accepts. */
    static bool isOpenableUrl (const juce::String& url);

    /** Replaces the launcher (null restores the desktop opener). */
    static void setLauncher (Launcher launcher);

    /** True while a launcher or an item shower of a test is installed. */
    static bool hasCustomLauncher();
};
