/*
 * Stores, reads and deletes passwords in the desktop's Secret Service through libsecret, keyed by
 * a service and account pair. Each operation first obtains the service, then passes the same
 * schema and attributes, which is how a lookup or deletion finds what AddPassword stored. The
 * calls are synchronous and block their thread until the service replies. Errors from libsecret
 * are logged at debug level and never thrown.
 */
#include "core/PasswordManager.h"

#include "core/SessionBus.h"
#include "core/VTLogger.h"

#include <libsecret/secret.h>

#include <cstring>

const juce::String PasswordManager::ClientService { "Velkora Harbex" };

namespace
{
// One static instance serves every call. The schema name and attribute names are part of how
// entries are matched, so changing them hides passwords already stored. The null name ends the
// attribute list.
const SecretSchema& getSchema()
{
    static const SecretSchema schema { "com.velkora.Harbex.GenericPassword",
                                       SECRET_SCHEMA_NONE,
                                       { { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                         { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                         { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } } };
    return schema;
}

struct GObjectRelease
{
    void operator() (gpointer object) const { g_object_unref (object); }
};

struct HashTableRelease
{
    void operator() (GHashTable* table) const { g_hash_table_unref (table); }
};

struct SecretValueRelease
{
    void operator() (SecretValue* value) const { secret_value_unref (value); }
};

using ServicePtr = std::unique_ptr<SecretService, GObjectRelease>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableRelease>;
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueRelease>;

// Takes the pointer by reference so that g_clear_error can free the error and reset the caller's
// variable to null.
void logFailure (const char* operation, GError*& error)
{
    // The message names the service's failure only; it never carries the secret.
    VTLogger::writeToLog ({ "PasswordManager: ", operation, " failed: ", error != nullptr ? error->message : "" },
                          LogLevel::Debug);
    g_clear_error (&error);
}

// The Secret Service itself, never libsecret's other back ends: those may keep secrets in a file.
ServicePtr connectToService()
{
    // Without a session bus the service cannot be reached, so libsecret is not called and nothing
    // is logged here.
    if (SessionBus::get() == nullptr)
        return {};

    GError* error = nullptr;
    auto* service = secret_service_get_sync (SECRET_SERVICE_OPEN_SESSION, nullptr, &error);

    if (service == nullptr)
        logFailure ("connecting to the Secret Service", error);

    return ServicePtr (service);
}

AttributesPtr makeAttributes (const juce::String& service, const juce::String& account)
{
    // The table copies the UTF-8 texts, so the temporaries may go.
    AttributesPtr attributes (g_hash_table_new_full (g_str_hash, g_str_equal, g_free, g_free));
    // The literal keys are duplicated too, because the table releases keys and values alike with
    // g_free.
    g_hash_table_insert (attributes.get(), g_strdup ("service"), g_strdup (service.toRawUTF8()));
    g_hash_table_insert (attributes.get(), g_strdup ("account"), g_strdup (account.toRawUTF8()));
    return attributes;
}
} // namespace

bool PasswordManager::GetPassword (const juce::String& service, const juce::String& account, juce::String& password)
{
    const auto secretService = connectToService();

    if (secretService == nullptr)
        return false;

    GError* error = nullptr;
    // The temporary attribute table lives until the end of this full expression, so it outlasts
    // the blocking call.
    const SecretValuePtr value (
        secret_service_lookup_sync (secretService.get(), &getSchema(), makeAttributes (service, account).get(), nullptr, &error));

    // Null without an error means that no entry matched, which is not logged. The caller's
    // password stays unchanged on every false return.
    if (value == nullptr)
    {
        if (error != nullptr)
            logFailure ("reading a password", error);

        return false;
    }

    gsize length = 0;
    const auto* data = secret_value_get (value.get(), &length);

    // A text cannot hold a zero byte, so the password ends at the first one.
    const auto* end = static_cast<const char*> (std::memchr (data, 0, length));
    // For the four bytes 'a', 'b', 0, 'c' the zero is found at offset 2, so the text is "ab";
    // without a zero the full length counts.
    const auto textLength = end != nullptr ? (size_t)(end - data) : (size_t)length;
    password = juce::String::fromUTF8 (data, (int)textLength);
    return true;
}

// Makes a real connection attempt, which can block, and drops the reference at once; no password
// is read.
bool PasswordManager::isAvailable()
{
    return connectToService() != nullptr;
}

bool PasswordManager::AddPassword (const juce::String& service, const juce::String& account, const juce::String& password)
{
    const auto secretService = connectToService();

    if (secretService == nullptr)
        return false;

    // The length -1 tells libsecret to measure the text up to its terminating zero.
    const SecretValuePtr value (secret_value_new (password.toRawUTF8(), -1, "text/plain"));
    const auto label = service + " (" + account + ")";

    GError* error = nullptr;
    // An entry with the same attributes in the default collection is replaced. The label is only
    // for display; lookups go by the attributes.
    const bool stored = secret_service_store_sync (secretService.get(), &getSchema(), makeAttributes (service, account).get(),
                                                   SECRET_COLLECTION_DEFAULT, label.toRawUTF8(), value.get(), nullptr, &error);

    if (!stored)
        logFailure ("storing a password", error);

    return stored;
}

void PasswordManager::DeletePassword (const juce::String& service, const juce::String& account)
{
    const auto secretService = connectToService();

    if (secretService == nullptr)
        return;

    GError* error = nullptr;

    // The call also returns false when nothing matched, so only a set error counts as a failure.
    if (!secret_service_clear_sync (secretService.get(), &getSchema(), makeAttributes (service, account).get(), nullptr, &error)
        && error != nullptr)
        logFailure ("deleting a password", error);
}
