/*
 * Reads the desktop's colour preference from the settings portal with one blocking call, then
 * follows it through a message filter on the shared bus connection. The filter runs on GLib's
 * worker thread, so it only decodes the signal and posts the result to the message thread, where
 * the state is changed and the owner's callback runs. The filter's data is a shared Watch that can
 * outlive the owner; its flag and weak reference keep late signals from reaching a destroyed
 * object.
 */
#include "core/DesktopColourScheme.h"

#include "core/SessionBus.h"
#include "core/ThreadHandOff.h"

#include <gio/gio.h>

#include <atomic>

namespace
{
constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colourSchemeKey = "color-scheme";
constexpr int callTimeoutMs = 1000;

const juce::String matchRule = juce::String ("type='signal',interface='") + settingsInterface
                               + "',member='SettingChanged',arg0='" + appearanceNamespace + "',arg1='"
                               + colourSchemeKey + "'";

/** The number inside a value that the portal may wrap in one or two variants. */
bool readScheme (GVariant* value, unsigned int& scheme)
{
    // Takes a reference of its own, so that the loop can release each wrapper while the caller's
    // value stays valid.
    GVariant* current = g_variant_ref (value);

    // For a number 1 wrapped twice, two passes remove the wrappers and leave the plain 1.
    while (g_variant_is_of_type (current, G_VARIANT_TYPE_VARIANT))
    {
        auto* inner = g_variant_get_variant (current);
        g_variant_unref (current);
        current = inner;
    }

    const bool isNumber = g_variant_is_of_type (current, G_VARIANT_TYPE_UINT32);
    if (isNumber)
        scheme = g_variant_get_uint32 (current);

    g_variant_unref (current);
    return isNumber;
}

// Waits for the bus's answer, at most callTimeoutMs; an error is ignored, and the caller goes on
// without knowing.
void callBus (GDBusConnection* connection, const char* method, const juce::String& rule)
{
    auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", method, g_variant_new ("(s)", rule.toRawUTF8()),
                                               nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr);
    if (reply != nullptr)
        g_variant_unref (reply);
}
} // namespace

/** The signal filter on the shared connection; it outlives the owner until the filter is removed. */
struct DesktopColourScheme::Watch
{
    SessionBus::Connection connection;
    guint filterId = 0;
    // Cleared on the owner's thread and read on the bus's worker thread, hence atomic.
    std::atomic<bool> active { true };
    juce::WeakReference<DesktopColourScheme> owner;

    static GDBusMessage* filter (GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
    {
        const ThreadHandOff::Scope handOff (data);
        auto* watch = static_cast<std::shared_ptr<Watch>*> (data)->get();

        // A filter sees all traffic of the shared connection, not just what the match rule asked
        // for, so the signal is identified again here. Returning the message passes it on; null
        // would drop it for everyone else.
        if (!incoming || !watch->active || g_dbus_message_get_message_type (message) != G_DBUS_MESSAGE_TYPE_SIGNAL
            || juce::String (g_dbus_message_get_interface (message)) != settingsInterface
            || juce::String (g_dbus_message_get_member (message)) != "SettingChanged")
            return message;

        auto* body = g_dbus_message_get_body (message);
        if (body == nullptr || !g_variant_is_of_type (body, G_VARIANT_TYPE ("(ssv)")))
            return message;

        const gchar* space = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The two "&s" texts are borrowed from the body and must not be freed; the value is a new
        // reference, released below.
        g_variant_get (body, "(&s&sv)", &space, &key, &value);

        unsigned int scheme = 0;
        const bool relevant = juce::String (space) == appearanceNamespace && juce::String (key) == colourSchemeKey
                              && readScheme (value, scheme);
        g_variant_unref (value);

        if (relevant)
        {
            const bool dark = scheme == preferDark;
            // The weak reference is resolved only on the message thread, so a call still queued
            // when the owner is destroyed finds null and does nothing.
            juce::MessageManager::callAsync ([owner = watch->owner, dark]
                                             {
                                                 if (auto* scheme = owner.get())
                                                     scheme->changed (dark);
                                             });
        }

        return message;
    }
};

DesktopColourScheme::DesktopColourScheme()
{
    m_dark = readFromPortal();

    auto connection = SessionBus::get();
    if (connection == nullptr)
        return;

    m_watch = std::make_shared<Watch>();
    m_watch->owner = this;
    m_watch->connection = std::move (connection);
    callBus (m_watch->connection.get(), "AddMatch", matchRule);
    // The filter may still run on the bus's worker thread after its removal: it holds its own reference,
    // released by GLib once it can no longer run.
    auto* handle = new std::shared_ptr<Watch> (m_watch);
    ThreadHandOff::handOver (handle);
    m_watch->filterId = g_dbus_connection_add_filter (m_watch->connection.get(), &Watch::filter, handle,
                                                      [] (gpointer data)
                                                      {
                                                          ThreadHandOff::takeOver (data);
                                                          delete static_cast<std::shared_ptr<Watch>*> (data);
                                                      });
}

DesktopColourScheme::~DesktopColourScheme()
{
    if (m_watch == nullptr)
        return;

    // Cleared before the removal, because the filter may still be entered on the worker thread for
    // a moment.
    m_watch->active = false;
    g_dbus_connection_remove_filter (m_watch->connection.get(), m_watch->filterId);
    callBus (m_watch->connection.get(), "RemoveMatch", matchRule);
}

void DesktopColourScheme::changed (bool dark)
{
    // Only dark or not dark counts: a move from 2 (light) to 0 (no preference) calls nobody.
    if (dark == m_dark)
        return;

    // Stored before the callback, so that isDark() already gives the new state inside it.
    m_dark = dark;

    if (onChange != nullptr)
        onChange (dark);
}

bool DesktopColourScheme::readFromPortal()
{
    const auto connection = SessionBus::get();
    if (connection == nullptr)
        return false;

    // Without auto-start, a portal that is not running is not launched for this question; the call
    // fails and the desktop counts as light.
    auto* reply = g_dbus_connection_call_sync (connection.get(), portalName, portalPath, settingsInterface, "Read",
                                               g_variant_new ("(ss)", appearanceNamespace, colourSchemeKey), nullptr,
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr, nullptr);
    if (reply == nullptr)
        return false;

    unsigned int scheme = 0;
    GVariant* value = nullptr;
    bool dark = false;

    if (g_variant_is_of_type (reply, G_VARIANT_TYPE ("(v)")))
    {
        g_variant_get (reply, "(v)", &value);
        // The reply's outer variant is taken off above; readScheme removes a further one if the
        // portal added it.
        dark = readScheme (value, scheme) && scheme == preferDark;
        g_variant_unref (value);
    }

    g_variant_unref (reply);
    return dark;
}
