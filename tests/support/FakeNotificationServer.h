#pragma once

#include "support/PrivateBusName.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <utility>
#include <vector>

namespace vt::test
{
/** A stand-in for the desktop's notification server on the test's private session bus: it owns the
    name org.freedesktop.Notifications and records the title and text of every Notify call. */
class FakeNotificationServer
{
public:
    FakeNotificationServer();

    /** Gives the name back and closes its own connection. */
    ~FakeNotificationServer();

    /** True when it owns the name (waiting up to 10 s while another test process holds it). */
    bool isRunning() const { return bus.get() != nullptr; }

    /** True once a notification with that title and text has arrived. */
    bool hasReceived (const juce::String& title, const juce::String& text) const;

private:
    static GDBusMessage* filter (GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self);

    mutable std::mutex mutex;
    std::vector<std::pair<juce::String, juce::String>> received;
    PrivateBusName bus; // last: closed before what its filter uses goes

    JUCE_DECLARE_NON_COPYABLE (FakeNotificationServer)
};
} // namespace vt::test
