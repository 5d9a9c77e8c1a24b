#include "core/UrlOpener.h"

#include "core/DetachedJob.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/SessionBus.h"
#include "core/UrlPolicy.h"
#include "core/VTLogger.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::mutex launcherMutex;
UrlOpener::Launcher customLauncher;
UrlOpener::ItemShower customShower;

/** The file manager's ShowItems over the session bus, with a bounded wait; false when none answers. */
bool showItemOverSessionBus (const juce::String& fileUri)
{
    auto bus = SessionBus::get();
    if (bus == nullptr)
        return false;

    GVariantBuilder uris;
    g_variant_builder_init (&uris, G_VARIANT_TYPE ("as"));
    g_variant_builder_add (&uris, "s", fileUri.toRawUTF8());

    GError* error = nullptr;
    auto* reply = g_dbus_connection_call_sync (bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems", g_variant_new ("(ass)", &uris, ""),
                                               nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    if (reply == nullptr)
    {
        VTLogger::writeToLog ({ "UrlOpener: no file manager showed the item: ", error != nullptr ? error->message : "" },
                              LogLevel::Debug);
        g_clear_error (&error);
        return false;
    }

    g_variant_unref (reply);
    return true;
}

/** The file's URI with every byte that needs it escaped; empty for a relative path. */
juce::String fileUriOf (const juce::File& file)
{
    auto* uri = g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, nullptr);
    if (uri == nullptr)
        return {};
    const auto result = juce::String::fromUTF8 (uri);
    g_free (uri);
    return result;
}

/** Starts the opener with the argument list (its output goes nowhere) and waits for its end on a thread of its
    own: a child that nobody waits for stays behind as a zombie until the application exits. Spawned rather than
    forked, so that nothing runs in a copy of this many-threaded process before the new program does; a
    program that cannot be run is known here, as a failure. */
bool startDesktopOpener (const juce::StringArray& arguments)
{
    std::vector<std::string> words;

    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            words.push_back (argument.toStdString());

    if (words.empty())
        return false;

    std::vector<char*> argv;

    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto failure = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (failure != 0)
    {
        VTLogger::writeToLog ({ "UrlOpener: could not start ", words.front().c_str(), ": ", std::strerror (failure) },
                              LogLevel::Error);
        return false;
    }

    // The opener may run for as long as what it opens (a browser it started): nobody waits for the waiter.
    const bool waited = DetachedJob::start (
        [child]
        {
            int status = 0;
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
            {
            }
        });

    if (!waited)
        VTLogger::writeToLog ("UrlOpener: nothing waits for the opener that was started", LogLevel::Error);

    return true;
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

bool UrlOpener::revealFile (const juce::File& file)
{
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    if (userFolder == juce::File() || file.getFullPathName().isEmpty() || !file.exists()
        || !PathGuard::isContentInside (file, userFolder))
    {
        VTLogger::writeToLog ("UrlOpener: refused to reveal a file outside the library", LogLevel::Info);
        return false;
    }

    const auto resolved = PathGuard::resolve (file);

    ItemShower shower;
    {
        const std::lock_guard<std::mutex> lock (launcherMutex);
        shower = customShower;
    }

    const auto uri = fileUriOf (resolved);
    if (uri.isNotEmpty() && (shower != nullptr ? shower (uri) : showItemOverSessionBus (uri)))
        return true;

    return launch (resolved.getParentDirectory().getFullPathName());
}

void UrlOpener::setItemShower (ItemShower shower)
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    customShower = std::move (shower);
}

void UrlOpener::setLauncher (Launcher launcher)
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    customLauncher = std::move (launcher);
}

bool UrlOpener::hasCustomLauncher()
{
    const std::lock_guard<std::mutex> lock (launcherMutex);
    return customLauncher != nullptr || customShower != nullptr;
}
