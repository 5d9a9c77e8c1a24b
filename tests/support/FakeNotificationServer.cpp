/*
 * Answers Notify calls from inside a GDBus message filter and keeps their title and text for the
 * test to look up. The filter runs on GDBus's thread while hasReceived() runs on the caller's, so
 * both take the mutex around the shared list.
 */
#include "support/FakeNotificationServer.h"

#include "core/ThreadHandOff.h"

#include <algorithm>

namespace vt::test
{
// The filter can be called as soon as the bus is set up, so the mutex and the list must be
// constructed before it.
FakeNotificationServer::FakeNotificationServer() : bus ("org.freedesktop.Notifications", filter, this)
{
}

FakeNotificationServer::~FakeNotificationServer() = default;

bool FakeNotificationServer::hasReceived (const juce::String& title, const juce::String& text) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::find (received.begin(), received.end(), std::make_pair (title, text)) != received.end();
}

// Runs on GDBus's worker thread for every message, so no GLib main loop is needed.
GDBusMessage* FakeNotificationServer::filter (GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                                              gpointer self)
{
    const ThreadHandOff::Scope handOff (self);

    // Everything else is handed back unchanged, including outgoing messages such as the reply sent
    // below.
    if (!incoming || g_dbus_message_get_message_type (message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
        || g_strcmp0 (g_dbus_message_get_interface (message), "org.freedesktop.Notifications") != 0
        || g_strcmp0 (g_dbus_message_get_member (message), "Notify") != 0)
        return message;

    auto* body = g_dbus_message_get_body (message);

    // The type check makes the child indexes valid. A call with another signature is not recorded
    // but still gets its reply.
    if (body != nullptr && g_variant_is_of_type (body, G_VARIANT_TYPE ("(susssasa{sv}i)")))
    {
        const gchar* summary = nullptr;
        const gchar* text = nullptr;
        // "&s" borrows the text from the message, so it is copied into the list before the message
        // is released.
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

    // Returning null tells GDBus that the filter consumed the message, which makes dropping the
    // reference its job.
    g_object_unref (message);
    return nullptr;
}
} // namespace vt::test
