/*
 * Opens a private connection to the session bus, puts the caller's filter on it and then claims a
 * bus name, trying again while the name is taken. A step that fails leaves the connection null,
 * which is how callers learn of it. The constructor and the destructor both end a connection
 * through close().
 */
#include "support/PrivateBusName.h"

#include "support/TestEnvironment.h"

#include "core/ThreadHandOff.h"

namespace vt::test
{
PrivateBusName::PrivateBusName (const char* name, GDBusMessageFilterFunction filter, gpointer filterData)
{
    GError* error = nullptr;
    auto* address = g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SESSION, nullptr, &error);

    if (address == nullptr)
    {
        g_clear_error (&error);
        return;
    }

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

    // The data is handed over before the filter is added, as the worker thread may call the filter
    // from then on. The filter in turn comes before the name, so it misses no message sent to that
    // name.
    if (filter != nullptr)
    {
        handOffToken = filterData;
        ThreadHandOff::handOver (handOffToken);
        filterId = g_dbus_connection_add_filter (connection, filter, filterData, nullptr);
    }

    if (!waitUntil ([this, name] { return requestName (name); }, 10000))
        close();
}

PrivateBusName::~PrivateBusName()
{
    close();
}

void PrivateBusName::close()
{
    // Makes a second call do nothing, as when the destructor follows a constructor that gave up.
    if (connection == nullptr)
        return;

    // Closed first, so that no further message reaches the filter of a service that is going away.
    g_dbus_connection_close_sync (connection, nullptr, nullptr);
    if (filterId != 0)
        g_dbus_connection_remove_filter (connection, filterId);
    g_object_unref (connection);
    connection = nullptr;
    ThreadHandOff::takeOver (handOffToken);
}

bool PrivateBusName::requestName (const char* name)
{
    // With doNotQueue the bus refuses a taken name at once and does not put this connection in
    // line for it. The answer is then 3, not 1, so the caller's wait asks again.
    constexpr guint32 doNotQueue = 4, primaryOwner = 1;
    GError* error = nullptr;
    auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "RequestName", g_variant_new ("(su)", name, doNotQueue),
                                               G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_clear_error (&error);

    // Stays 0 when the call failed or timed out, which counts as not owning the name.
    guint32 answer = 0;

    if (reply != nullptr)
    {
        g_variant_get (reply, "(u)", &answer);
        g_variant_unref (reply);
    }

    return answer == primaryOwner;
}
} // namespace vt::test
