#include "core/UrlOpener.h"

#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/SessionBus.h"
#include "core/UrlPolicy.h"
#include "core/VTLogger.h"

#include <gio/gio.h>

#include <mutex>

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
