#pragma once

#include <gio/gio.h>

namespace vt::test
{
/** A connection of a stand-in desktop service to the test's session bus, separate from the shared connection
    of the code under test (which then talks to it across the bus), owning one well-known name.

    Test processes run side by side on one bus: the name is waited for while another process holds it. */
class PrivateBusName
{
public:
    /** Connects and asks for the name, waiting up to 10 s; with a filter, that filter sees every message of the
        connection on GDBus's worker thread, from before the name is owned. */
    PrivateBusName (const char* name, GDBusMessageFilterFunction filter = nullptr, gpointer filterData = nullptr);
    // A filter starts with `const ThreadHandOff::Scope handOff (filterData);` (core/ThreadHandOff.h): GLib hands the
    // data to its worker thread under locks that ThreadSanitizer cannot see.

    /** Closes the connection (no message reaches the filter afterwards), which gives the name back. */
    ~PrivateBusName();

    /** The connection, or null when the name could not be had. */
    GDBusConnection* get() const { return connection; }

private:
    bool requestName (const char* name);
    void close();

    GDBusConnection* connection = nullptr;
    guint filterId = 0;
    const void* handOffToken = nullptr;

    PrivateBusName (const PrivateBusName&) = delete;
    PrivateBusName& operator= (const PrivateBusName&) = delete;
};
} // namespace vt::test
