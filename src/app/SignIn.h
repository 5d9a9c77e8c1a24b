#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Signing a user in against the service, or offline with the record kept in the Secret Service.

    The record of a sign-in holds the bearer token, a salted slow hash of the password (for the offline
    check) and the address of the service that issued the token. It is kept under the service name of the
    API environment and the e-mail address in lower case, so that every spelling of the address finds it. */
namespace SignIn
{
/** "Velkora Harbex_" followed by the file name of the current API environment. */
juce::String getServiceName();

/** The keychain account of an e-mail address: trimmed and in lower case. */
juce::String getAccount (const juce::String& email);

/** The record's JSON text. */
juce::String makeRecord (const juce::String& token, const juce::String& password, const juce::String& host);

/** The stored record of that e-mail address in the current environment; void when there is none or it is
    not a JSON object. */
juce::var readRecord (const juce::String& email);

/** Deletes the record of that e-mail address in the current environment, if any. */
void deleteRecord (const juce::String& email);

/** True when the service could not be reached: a transport failure or a server error (5xx). */
bool isUnreachable (int httpExceptionCode);

/** What one sign-in attempt did. */
struct Outcome
{
    /** A profile is in place. */
    bool signedIn = false;
    /** The token came from the stored record because the service could not be reached. */
    bool offline = false;
};

/** The sign-in: with a password (or without credentials) through the login endpoint, which writes the
    record; with an empty password and a record, with the record's token (only for the host it was issued
    by). The service unreachable, the record's password hash is checked instead. Then the user's folders are
    set up under the settings' library root and the profile is loaded from the service or, offline, from the
    user's database. Any thread; no other sign-in or sign-out may run at the same time. */
Outcome tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials,
                  const juce::String& libraryRootSetting);
} // namespace SignIn
