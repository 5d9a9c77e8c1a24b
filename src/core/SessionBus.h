#pragma once

#include <gio/gio.h>

#include <memory>

/** The desktop session's D-Bus connection, shared by the desktop services of this layer. */
namespace SessionBus
{
struct ConnectionRelease
{
    void operator() (GDBusConnection* connection) const { g_object_unref (connection); }
};

/** A held reference to the session bus connection. */
using Connection = std::unique_ptr<GDBusConnection, ConnectionRelease>;

/** The process's shared session bus connection, or null when no session bus answers. The connection
    never ends the process when the bus goes away. */
Connection get();
} // namespace SessionBus
