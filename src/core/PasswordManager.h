#pragma once

#include <juce_core/juce_core.h>

/** The signed-in user's credentials in the desktop's Secret Service, as generic passwords named by a
    service and an account. Texts travel as UTF-8. When no Secret Service answers, nothing is read and
    nothing is stored anywhere else. Callable from any thread. */
class PasswordManager
{
public:
    PasswordManager() = delete;

    /** The base of the service names under which the application keeps its credentials. */
    static const juce::String ClientService;

    /** True with the password set when an item of that service and account exists; otherwise false,
        and the password is left as it was. */
    static bool GetPassword (const juce::String& service, const juce::String& account, juce::String& password);

    /** True when the Secret Service answers (a missing item can then be told from a store that cannot be asked). */
    static bool isAvailable();

    /** Stores the password under that service and account, replacing an item that exists; true when stored. */
    static bool AddPassword (const juce::String& service, const juce::String& account, const juce::String& password);

    /** Deletes the item of that service and account, if there is one. Failures are not reported. */
    static void DeletePassword (const juce::String& service, const juce::String& account);
};
