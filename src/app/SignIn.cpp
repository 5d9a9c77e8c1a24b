#include "app/SignIn.h"

#include "core/FoldersManager.h"
#include "core/PasswordHash.h"
#include "core/PasswordManager.h"
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "library/UserInfoManager.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

namespace
{
const juce::Identifier tokenKey { "token" };
const juce::Identifier passwordKey { "password" };
const juce::Identifier hostKey { "host" };

juce::String currentHost()
{
    return VTAPI::getInstance()->getApiURL();
}

/** The profile kept in the user's database for offline sign-in; void when there is none. */
juce::var storedProfile()
{
    return DBWrapper().getUserInfo();
}

/** A failed sign-in: no token stays, and the log says why at Error. The cause names what went wrong only, never
    the password, the token or the e-mail address. */
SignIn::Outcome failed (const juce::String& cause)
{
    VTAPI::getInstance()->setToken ({});
    VTLogger::writeToLog ("SignIn: the sign-in failed: " + cause, LogLevel::Error);
    return {};
}

/** Why the stored record of that address did not give a token for an offline sign-in with the typed password
    (empty when it did). */
juce::String offlineRefusal (const juce::var& record, const juce::String& password, const juce::String& host)
{
    if (!record.isObject())
        return PasswordManager::isAvailable() ? "no sign-in of this address is stored on this machine"
                                              : "the credential store does not answer";

    if (record.getProperty (hostKey, {}).toString() != host)
        return "the stored sign-in is of another service";

    if (!PasswordHash::verify (password, record.getProperty (passwordKey, {}).toString()))
        return "the password does not match the stored sign-in";

    if (record.getProperty (tokenKey, {}).toString().isEmpty())
        return "the stored sign-in holds no token";

    return {};
}
} // namespace

namespace SignIn
{
juce::String getServiceName()
{
    return PasswordManager::ClientService + "_" + VTAPI::getInstance()->getCurrentEnvironmentFile().getFileName();
}

juce::String getAccount (const juce::String& email)
{
    return email.trim().toLowerCase();
}

juce::String makeRecord (const juce::String& token, const juce::String& password, const juce::String& host)
{
    auto* record = new juce::DynamicObject();
    record->setProperty (tokenKey, token);
    record->setProperty (passwordKey, PasswordHash::make (password));
    record->setProperty (hostKey, host);
    return juce::JSON::toString (juce::var (record), true);
}

juce::var readRecord (const juce::String& email)
{
    juce::String text;

    if (!PasswordManager::GetPassword (getServiceName(), getAccount (email), text))
        return {};

    const auto record = VTJson::fromString (text);
    return record.isObject() ? record : juce::var();
}

void deleteRecord (const juce::String& email)
{
    PasswordManager::DeletePassword (getServiceName(), getAccount (email));
}

bool isUnreachable (int code)
{
    return (code > 0 && code < 100) || (code >= 500 && code < 600);
}

Outcome tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials,
                  const juce::String& libraryRootSetting)
{
    auto* api = VTAPI::getInstance();
    api->setToken ({});

    Outcome outcome;
    juce::var user;
    // What the request that failed was doing, for the log.
    juce::String asking = "signing in";

    try
    {
        if (password.isNotEmpty() || !credentials.isObject())
        {
            VTAPI::Params form;
            form.emplace ("email", std::make_pair (email, TextPart));
            form.emplace ("password", std::make_pair (password, TextPart));
            const auto answer = VTJson::fromString (VTAPI::call (VTAPI::login, {}, form, nullptr));
            const auto token = answer.getProperty (tokenKey, {}).toString();
            api->setToken (token);

            // The new record is made (the slow hash) before the old one is touched, and then takes its place in
            // one step: a process killed at any moment leaves the old record or the new one, never none.
            if (token.isNotEmpty())
            {
                if (!PasswordManager::AddPassword (getServiceName(), getAccount (email),
                                                   makeRecord (token, password, currentHost())))
                    VTLogger::writeToLog ("SignIn: the sign-in record could not be stored; the next start asks for the password",
                                          LogLevel::Error);
            }
            else
            {
                deleteRecord (email);
                return failed ("the service's answer to the sign-in holds no token");
            }
        }
        else if (credentials.getProperty (hostKey, {}).toString() == currentHost())
        {
            // A record is only ever used with the service that issued its token.
            api->setToken (credentials.getProperty (tokenKey, {}).toString());

            if (api->getToken().isEmpty())
                return failed ("the stored sign-in holds no token");
        }
        else
        {
            return failed ("the stored sign-in is of another service");
        }

        asking = "asking for the user's profile";
        const auto answer = VTAPI::call (VTAPI::currentUser, {}, {}, nullptr);

        if (answer.isNotEmpty())
        {
            user = VTJson::fromString (answer);
            // An answer that is not a profile is a failure, never a reason to use the stored one. A JSON array
            // counts as an object to the framework: only a JSON object is a profile.
            if (user.getDynamicObject() == nullptr)
                return failed ("the service's answer about the user is not a profile");
        }
    }
    catch (const VTHttp::HttpException& error)
    {
        if (!isUnreachable (error.code))
        {
            // Refused (401, 403, 422, ...): never an offline sign-in with what is stored.
            return failed ("the service refused it (HTTP " + juce::String (error.code) + ") when " + asking);
        }

        const auto unreachable = "the service could not be reached (" + juce::String (error.code < 100 ? "transfer error " : "HTTP ")
            + juce::String (error.code) + ") and ";

        // A stored record's token stays for an offline sign-in; a typed password must match the stored record.
        juce::String refusal;

        if (password.isNotEmpty())
        {
            const auto record = readRecord (email);
            refusal = offlineRefusal (record, password, currentHost());

            if (refusal.isEmpty())
                api->setToken (record.getProperty (tokenKey, {}).toString());
        }
        else if (api->getToken().isEmpty())
        {
            refusal = "no password was given";
        }

        outcome.offline = api->getToken().isNotEmpty();

        auto* checker = OnlineChecker::getInstance();
        if (checker->isOnline())
        {
            checker->setOnlineWithoutNotifying (false);
            checker->startTimer (OnlineChecker::offlinePeriodMs);
        }

        if (!outcome.offline)
            return failed (unreachable + (refusal.isNotEmpty() ? refusal : juce::String ("no stored sign-in gives a token")));

        user = juce::var();
    }

    FoldersManager::getInstance()->setUserFolders (email, api->getCurrentEnvironmentFile().getFileName(), libraryRootSetting);

    if (user.isVoid())
        user = storedProfile();

    if (!user.isObject())
        return failed (outcome.offline ? "no profile of the user is stored on this machine for a sign-in without the service"
                                       : "the service's answer about the user is empty and no profile is stored on this machine");

    UserInfoManager::getInstance()->updateCurrentUser (user);
    outcome.signedIn = true;
    return outcome;
}
} // namespace SignIn
