#include "core/UrlOpener.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/UrlPolicy.h"
#include "core/VTLogger.h"

#include <mutex>

namespace
{
std::mutex launcherMutex;
UrlOpener::Launcher customLauncher;

bool startDesktopOpener (const juce::StringArray& arguments)
{
    // The opener outlives this call; the child process object only starts it.
    juce::ChildProcess process;
    return process.start (arguments, 0);
}

bool launch (const juce::String& target)
{
    UrlOpener::Launcher launcher;
    {
        const std::lock_guard<std::mutex> lock (launcherMutex);
        launcher = customLauncher;
    }

    const juce::StringArray arguments { "xdg-open", target };
    return launcher != nullptr ? launcher (arguments) : startDesktopOpener (arguments);
}
} // namespace

bool UrlOpener::isOpenableUrl (const juce::String& url)
{
    const auto trimmed = url.trim();

    // The policy guesses a missing scheme; here the scheme must be written out, so that nothing else
    // (a file name, an option) ever reaches the opener.
    if (trimmed != url || !(url.startsWithIgnoreCase ("https://") || url.startsWithIgnoreCase ("http://")))
        return false;

    if (url.containsAnyOf (" \t\r\n"))
        return false;

    return UrlPolicy::isAllowed (url);
}

bool UrlOpener::openUrl (const juce::String& url)
{
    if (!isOpenableUrl (url))
    {
        VTLogger::writeToLog ("UrlOpener: refused to open an address", LogLevel::Info);
        return false;
    }

    return launch (url);
}

bool UrlOpener::openFile (const juce::File& file)
{
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    const bool isUserFolder = userFolder != juce::File() && PathGuard::resolve (file) == PathGuard::resolve (userFolder);

    if (userFolder == juce::File() || !file.exists() || !(isUserFolder || PathGuard::isContentInside (file, userFolder)))
    {
        VTLogger::writeToLog ("UrlOpener: refused to open a file outside the library", LogLevel::Info);
        return false;
    }

    return launch (PathGuard::resolve (file).getFullPathName());
}

void UrlOpener::setLauncher (Launcher launcher)
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    customLauncher = std::move (launcher);
}

bool UrlOpener::hasCustomLauncher()
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    return customLauncher != nullptr;
}
