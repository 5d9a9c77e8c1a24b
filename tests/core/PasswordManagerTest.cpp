/*
 * Stores, reads and deletes real items in the Secret Service through PasswordManager. Such items
 * outlive the process, so the fixture gives each test random service names, notes each pair in
 * created and deletes them all in TearDown. One test writes its item directly with libsecret, to
 * check how data from elsewhere is read.
 */
#include "core/PasswordManager.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace
{
class PasswordManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Secret Service is reached over the session bus. After a skip the test body does not
        // run, but TearDown still does, with created empty.
        if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isEmpty())
            GTEST_SKIP() << "needs the Secret Service of scripts/support/test-session";
    }

    void TearDown() override
    {
        // A pair may be listed twice or already be deleted by its test, so this relies on deleting
        // a missing item being harmless.
        for (const auto& [service, account] : created)
            PasswordManager::DeletePassword (service, account);
    }

    // Every test uses service names of its own, so that tests never see each other's items.
    juce::String makeService (const juce::String& base = PasswordManager::ClientService)
    {
        // Each call gives a new name, so makeService() also serves as a service under which
        // nothing is stored.
        const auto service = base + "_" + juce::Uuid().toString();
        return service;
    }

    bool add (const juce::String& service, const juce::String& account, const juce::String& password)
    {
        // Noted before storing, so that TearDown cleans up even when the test stops at a failed
        // assertion.
        created.emplace_back (service, account);
        return PasswordManager::AddPassword (service, account, password);
    }

    std::vector<std::pair<juce::String, juce::String>> created;
};
} // namespace

TEST (PasswordManager, ClientService)
{
    // Items are looked up by service name, so passwords stored under this text would no longer be
    // found if it changed. Needs no session bus, hence no fixture.
    EXPECT_EQ (PasswordManager::ClientService, "Velkora Harbex");
}

TEST_F (PasswordManagerTest, AddGetAndDelete)
{
    const auto service = makeService();
    ASSERT_TRUE (add (service, "jo.doe@a.b", "s3cret"));

    juce::String password;
    ASSERT_TRUE (PasswordManager::GetPassword (service, "jo.doe@a.b", password));
    EXPECT_EQ (password, "s3cret");

    // Adding again replaces the item rather than adding a second one.
    ASSERT_TRUE (add (service, "jo.doe@a.b", "changed"));
    ASSERT_TRUE (PasswordManager::GetPassword (service, "jo.doe@a.b", password));
    EXPECT_EQ (password, "changed");

    PasswordManager::DeletePassword (service, "jo.doe@a.b");
    // A marker: a failed GetPassword must leave the caller's text as it was.
    password = "untouched";
    EXPECT_FALSE (PasswordManager::GetPassword (service, "jo.doe@a.b", password));
    EXPECT_EQ (password, "untouched");
}

TEST_F (PasswordManagerTest, ItemsAreKeptApartByServiceAndAccount)
{
    const auto service = makeService();
    const auto other = makeService();
    // Each of the other two items shares one half of its key with the first, so deleting (service,
    // "one") must compare both service and account to spare them.
    ASSERT_TRUE (add (service, "one", "first"));
    ASSERT_TRUE (add (service, "two", "second"));
    ASSERT_TRUE (add (other, "one", "third"));

    juce::String password = "untouched";
    EXPECT_FALSE (PasswordManager::GetPassword (service, "three", password));
    EXPECT_FALSE (PasswordManager::GetPassword (makeService(), "one", password));
    EXPECT_EQ (password, "untouched");

    PasswordManager::DeletePassword (service, "one");
    EXPECT_FALSE (PasswordManager::GetPassword (service, "one", password));
    ASSERT_TRUE (PasswordManager::GetPassword (service, "two", password));
    EXPECT_EQ (password, "second");
    ASSERT_TRUE (PasswordManager::GetPassword (other, "one", password));
    EXPECT_EQ (password, "third");
}

TEST_F (PasswordManagerTest, NonAsciiTextsRoundTrip)
{
    const auto service = makeService (juce::String::fromUTF8 (u8"Velkora Harbex \u00c4\u00df\u4e2d"));
    const auto account = juce::String::fromUTF8 (u8"j\u00f6rg.m\u00fcller@exampl\u00e9.example");
    // The last character lies beyond the 16-bit range and takes four bytes in UTF-8.
    const auto secret = juce::String::fromUTF8 (u8"p\u00e4ss w\u00f6rd \u2713 \U0001F511");
    ASSERT_TRUE (add (service, account, secret));

    juce::String password;
    ASSERT_TRUE (PasswordManager::GetPassword (service, account, password));
    EXPECT_EQ (password, secret);

    // Names that share their leading characters are different items.
    password = "untouched";
    EXPECT_FALSE (PasswordManager::GetPassword (service, account.dropLastCharacters (1), password));
    // "j" is also what would be left of the account if it were cut at its first non-ASCII
    // character.
    EXPECT_FALSE (PasswordManager::GetPassword (service, "j", password));
    EXPECT_EQ (password, "untouched");
}

TEST_F (PasswordManagerTest, EmptyPasswordAndZeroByte)
{
    const auto service = makeService();
    ASSERT_TRUE (add (service, "empty", ""));

    juce::String password = "untouched";
    // An empty password is still an item: the result is true and the text is overwritten, unlike
    // for a missing one.
    ASSERT_TRUE (PasswordManager::GetPassword (service, "empty", password));
    EXPECT_EQ (password, "");

    // An item written by another program whose data holds a zero byte: the text before it is read.
    created.emplace_back (service, "zero");
    // PasswordManager must find this item with its own look-up, so the attribute names have to
    // agree with those it uses. libsecret compares the schema name too, unless told otherwise.
    const SecretSchema schema { "com.velkora.Harbex.GenericPassword",
                                SECRET_SCHEMA_NONE,
                                { { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                  { "account", SECRET_SCHEMA_ATTRIBUTE_STRING } } };
    // The length is given because the data goes on past the zero byte: 3 + 1 + 3 = 7. With this
    // content type secret_value_get_text would return null, so the reader has to take the raw
    // bytes.
    auto* value = secret_value_new ("abc\0def", 7, "application/octet-stream");
    GError* error = nullptr;
    // The attributes are a variadic list of name and value pairs, which must end with nullptr and
    // takes raw UTF-8 pointers, not juce::String objects.
    const auto stored = secret_password_store_binary_sync (&schema, SECRET_COLLECTION_DEFAULT, "zero byte", value, nullptr,
                                                           &error, "service", service.toRawUTF8(), "account", "zero", nullptr);
    // Both are released before the assertion, which leaves the test at once when it fails.
    secret_value_unref (value);
    g_clear_error (&error);
    ASSERT_TRUE (stored);

    ASSERT_TRUE (PasswordManager::GetPassword (service, "zero", password));
    EXPECT_EQ (password, "abc");
}

TEST_F (PasswordManagerTest, DeletingAMissingItemDoesNothing)
{
    const auto service = makeService();
    ASSERT_TRUE (add (service, "kept", "value"));

    // The first call matches the kept item only by service, the second only by account; neither is
    // enough to delete it.
    PasswordManager::DeletePassword (service, "missing");
    PasswordManager::DeletePassword (makeService(), "kept");

    juce::String password;
    ASSERT_TRUE (PasswordManager::GetPassword (service, "kept", password));
    EXPECT_EQ (password, "value");
}
