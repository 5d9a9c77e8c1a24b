#include "core/SessionBus.h"

#include "core/VTLogger.h"

#include <mutex>

namespace SessionBus
{
Connection get()
{
    // GLib shares the session connection only while someone holds it, and a connection that goes away
    // drops what it has not sent yet; so one reference is kept for the rest of the run.
    static std::mutex mutex;
    static GDBusConnection* kept = nullptr;

    const std::lock_guard<std::mutex> lock (mutex);

    if (kept != nullptr && g_dbus_connection_is_closed (kept))
        g_clear_object (&kept);

    if (kept == nullptr)
    {
        GError* error = nullptr;
        kept = g_bus_get_sync (G_BUS_TYPE_SESSION, nullptr, &error);

        if (kept == nullptr)
        {
            VTLogger::writeToLog ({ "SessionBus: no session bus: ", error != nullptr ? error->message : "" }, LogLevel::Debug);
            g_clear_error (&error);
            return {};
        }

        // GLib's shared connection would otherwise end the whole application when the bus closes.
        g_dbus_connection_set_exit_on_close (kept, FALSE);
    }

    return Connection (static_cast<GDBusConnection*> (g_object_ref (kept)));
}
} // namespace SessionBus
