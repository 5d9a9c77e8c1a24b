#include "support/FakeNotificationServer.h"

#include "support/TestEnvironment.h"

#include <algorithm>

namespace vt::test
{
FakeNotificationServer::FakeNotificationServer()
{
    GError* error = nullptr;
    auto* address = g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SESSION, nullptr, &error);

    if (address == nullptr)
    {
        g_clear_error (&error);
        return;
    }

    // A connection of its own, so that the code under test talks to it across the bus.
    connection = g_dbus_connection_new_for_address_sync (
        address,
        (GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free (address);

    if (connection == nullptr)
    {
        g_clear_error (&error);
        return;
    }

    g_dbus_connection_set_exit_on_close (connection, FALSE);
    filterId = g_dbus_connection_add_filter (connection, filter, this, nullptr);

    // Test processes run side by side on one bus, so the name is waited for while another test holds it.
    const auto acquired = waitUntil ([this] { return requestName(); }, 10000);

    if (!acquired)
    {
        g_dbus_connection_close_sync (connection, nullptr, nullptr);
        g_dbus_connection_remove_filter (connection, filterId);
        g_object_unref (connection);
        connection = nullptr;
    }
}

bool FakeNotificationServer::requestName()
{
    constexpr guint32 doNotQueue = 4, primaryOwner = 1;
    GError* error = nullptr;
    auto* reply
        = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", g_variant_new ("(su)", "org.freedesktop.Notifications", doNotQueue),
                                       G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_clear_error (&error);

    guint32 answer = 0;

    if (reply != nullptr)
    {
        g_variant_get (reply, "(u)", &answer);
        g_variant_unref (reply);
    }

    return answer == primaryOwner;
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (connection == nullptr)
        return;

    // Closed first, so that no further message reaches the filter of a server that is going away.
    g_dbus_connection_close_sync (connection, nullptr, nullptr);
    g_dbus_connection_remove_filter (connection, filterId);
    g_object_unref (connection);
}

bool FakeNotificationServer::hasReceived (const juce::String& title, const juce::String& text) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::find (received.begin(), received.end(), std::make_pair (title, text)) != received.end();
}

// Runs on GDBus's worker thread for every message, so no GLib main loop is needed.
GDBusMessage* FakeNotificationServer::filter (GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                                              gpointer self)
{
    if (!incoming || g_dbus_message_get_message_type (message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
        || g_strcmp0 (g_dbus_message_get_interface (message), "org.freedesktop.Notifications") != 0
        || g_strcmp0 (g_dbus_message_get_member (message), "Notify") != 0)
        return message;

    auto* body = g_dbus_message_get_body (message);

    if (body != nullptr && g_variant_is_of_type (body, G_VARIANT_TYPE ("(susssasa{sv}i)")))
    {
        const gchar* summary = nullptr;
        const gchar* text = nullptr;
        g_variant_get_child (body, 3, "&s", &summary);
        g_variant_get_child (body, 4, "&s", &text);

        auto* server = static_cast<FakeNotificationServer*> (self);
        const std::lock_guard<std::mutex> lock (server->mutex);
        server->received.emplace_back (juce::String::fromUTF8 (summary), juce::String::fromUTF8 (text));
    }

    if ((g_dbus_message_get_flags (message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0)
    {
        auto* reply = g_dbus_message_new_method_reply (message);
        g_dbus_message_set_body (reply, g_variant_new ("(u)", 1u));
        g_dbus_connection_send_message (connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref (reply);
    }

    g_object_unref (message);
    return nullptr;
}
} // namespace vt::test
