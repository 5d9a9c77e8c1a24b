#include "core/VTNotificationCenter.h"

#include "core/SessionBus.h"
#include "core/VTLogger.h"

#include <VTVersion.h>

void VTNotificationCenter::displayMessage (const juce::String& title, const juce::String& text, const juce::String&, long long)
{
    const auto bus = SessionBus::get();

    if (bus == nullptr)
        return;

    auto* message = g_dbus_message_new_method_call ("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                    "org.freedesktop.Notifications", "Notify");

    // Notify (app name, replaced id, icon, summary, body, actions, hints, expiry: the server's default).
    g_dbus_message_set_body (message,
                             g_variant_new ("(susss@as@a{sv}i)", VT_APP_NAME, 0u, "", title.toRawUTF8(), text.toRawUTF8(),
                                            g_variant_new_strv (nullptr, 0),
                                            g_variant_new_array (G_VARIANT_TYPE ("{sv}"), nullptr, 0), -1));

    // Sent without waiting for an answer, so that no caller is held up by a slow or missing server.
    g_dbus_message_set_flags (message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);

    GError* error = nullptr;

    if (!g_dbus_connection_send_message (bus.get(), message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, &error))
    {
        VTLogger::writeToLog ({ "VTNotificationCenter: ", error != nullptr ? error->message : "" }, LogLevel::Debug);
        g_clear_error (&error);
    }

    g_object_unref (message);
}
