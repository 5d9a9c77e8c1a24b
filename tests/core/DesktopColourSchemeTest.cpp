// The desktop's colour scheme, read from and followed through a stand-in settings portal on the test's session bus.
#include "core/DesktopColourScheme.h"
#include "core/ThreadHandOff.h"
#include "support/PrivateBusName.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

/** Owns the portal's name and answers "Read" of the colour scheme with the value it is given, wrapped in two
    variants as portals do; sends "SettingChanged" signals on request. */
class FakeSettingsPortal
{
public:
    explicit FakeSettingsPortal (guint32 initial) : scheme (initial) { }

    bool isRunning() const { return bus.get() != nullptr; }

    void announce (const char* space, const char* key, guint32 value)
    {
        scheme = value;
        g_dbus_connection_emit_signal (bus.get(), nullptr, portalPath, settingsInterface, "SettingChanged",
                                       g_variant_new ("(ssv)", space, key, g_variant_new_uint32 (value)), nullptr);
        g_dbus_connection_flush_sync (bus.get(), nullptr, nullptr);
    }

private:
    static GDBusMessage* filter (GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer self)
    {
        const ThreadHandOff::Scope handOff (self);
        if (!incoming || g_dbus_message_get_message_type (message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
            || g_strcmp0 (g_dbus_message_get_interface (message), settingsInterface) != 0
            || g_strcmp0 (g_dbus_message_get_member (message), "Read") != 0)
            return message;

        auto* reply = g_dbus_message_new_method_reply (message);
        auto* value = g_variant_new_variant (g_variant_new_uint32 (static_cast<FakeSettingsPortal*> (self)->scheme));
        g_dbus_message_set_body (reply, g_variant_new ("(v)", value));
        g_dbus_connection_send_message (connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref (reply);
        g_object_unref (message);
        return nullptr;
    }

    std::atomic<guint32> scheme;
    vt::test::PrivateBusName bus { "org.freedesktop.portal.Desktop", filter, this };
};
} // namespace

TEST (DesktopColourScheme, IsReadFromThePortalAndFollowsItsChangesUntilItGoes)
{
    FakeSettingsPortal portal (DesktopColourScheme::preferDark);
    ASSERT_TRUE (portal.isRunning());

    std::vector<bool> changes;
    auto scheme = std::make_unique<DesktopColourScheme>();
    EXPECT_TRUE (scheme->isDark());
    scheme->onChange = [&] (bool dark) { changes.push_back (dark); };

    // Another key of the namespace, and another namespace's key of that name, change nothing (taken for the scheme,
    // they would turn it light and the next signal dark again); the scheme's own key does, each time its value
    // changes. A call to the portal is answered after the signals it sent before: once it returns, every signal has
    // been through the filter, and what the filter posted is delivered next.
    portal.announce ("org.freedesktop.appearance", "accent-color", 2);
    portal.announce ("org.example.other", "color-scheme", 2);
    portal.announce ("org.freedesktop.appearance", "color-scheme", DesktopColourScheme::preferDark);
    portal.announce ("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_FALSE (DesktopColourScheme::readFromPortal());
    ASSERT_TRUE (vt::test::deliverPostedMessages());
    EXPECT_EQ (changes, std::vector<bool> { false });
    EXPECT_FALSE (scheme->isDark());

    portal.announce ("org.freedesktop.appearance", "color-scheme", 0); // no preference: still light, no call
    portal.announce ("org.freedesktop.appearance", "color-scheme", DesktopColourScheme::preferDark);
    EXPECT_TRUE (DesktopColourScheme::readFromPortal());
    ASSERT_TRUE (vt::test::deliverPostedMessages());
    EXPECT_EQ (changes, (std::vector<bool> { false, true }));
    EXPECT_TRUE (scheme->isDark());

    // Gone: a change that arrives afterwards reaches nobody.
    scheme.reset();
    portal.announce ("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_FALSE (DesktopColourScheme::readFromPortal());
    EXPECT_TRUE (vt::test::deliverPostedMessages());
    EXPECT_EQ (changes.size(), 2u);
}
