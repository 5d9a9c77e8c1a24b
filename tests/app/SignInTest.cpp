// Sign-in against the service emulator with the test session's Secret Service: what a refused sign-in,
// a successful one, an offline one and a sign-out leave in the Secret Service.
#include "app/SignIn.h"
#include "core/FoldersManager.h"
#include "core/PasswordHash.h"
#include "core/PasswordManager.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "database/DBConnector.h"
#include "library/UserInfoManager.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/SharedState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
// Each test gets its own emulator, folders and settings, but the Secret Service belongs to the
// session and outlives the test. The demo user's record is therefore deleted both before and after
// each one.
class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before anything shared is changed and released as the last step of TearDown, so it
        // spans the whole test.
        snapshot = std::make_unique<vt::test::SharedStateSnapshot>();
        service = std::make_unique<vt::test::DevService>();
        root = juce::File::createTempFile ("signin-root");
        settings = std::make_unique<juce::PropertiesFile> (root.getSiblingFile (root.getFileName() + ".settings"), UserSettings::getOptions());
        // The emulator's environment goes into the settings before VTAPI is handed them.
        service->installEnvironment (*settings);
        VTAPI::getInstance()->setUserSettings (settings.get());
        UserData::setEncryptionKey ("a test key of the user data");
        SignIn::deleteRecord (vt::test::DevService::demoEmail);
    }

    // The objects that use the settings, the database and the folders go before the things they
    // use: VTAPI was given a bare pointer to the settings, so it is deleted before they are
    // released. The probe address is set back separately because it is static and would otherwise
    // carry over to later tests. A test that has already dropped the service is fine here, since
    // assigning null again does nothing.
    void TearDown() override
    {
        SignIn::deleteRecord (vt::test::DevService::demoEmail);
        UserInfoManager::deleteInstance();
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        OnlineChecker::deleteInstance();
        OnlineChecker::setProbeAddress (OnlineChecker::DEFAULT_PROBE_ADDRESS);
        VTAPI::deleteInstance();
        CurlShare::deleteInstance();
        UserData::setEncryptionKey ({});
        settings->getFile().deleteFile();
        settings = nullptr;
        service = nullptr;
        root.deleteRecursively();
        snapshot = nullptr;
    }

    // Without credentials this is a sign-in with a typed password; with a stored record and an
    // empty password it is the automatic one.
    SignIn::Outcome signIn (const juce::String& email, const juce::String& password, const juce::var& credentials = {})
    {
        return SignIn::tryLogin (email, password, credentials, root.getFullPathName());
    }

    std::unique_ptr<vt::test::SharedStateSnapshot> snapshot;
    // Null stands for a service that cannot be reached: tests reset it to go offline, so code that
    // runs after that has to check it first.
    std::unique_ptr<vt::test::DevService> service;
    juce::File root;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** Signs in with the helper process on a session bus where no Secret Service answers; its exit code and output. */
std::pair<int, juce::String> signInWithoutTheCredentialStore()
{
    // The helper is a process of its own and finds the emulator through this environment file, not
    // through the settings object of the test.
    const auto environment = FoldersManager::getPropertiesFolder().getChildFile ("Environments/LocalEnvironment");
    juce::ChildProcess helper;

    // The bus address is changed through env for the child alone, so this process keeps its
    // connection to the real Secret Service. The exit code -1 is kept for a helper that did not
    // run properly; the tests expect 0 for a sign-in and 1 for a failed one.
    if (!helper.start (juce::StringArray { "/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
                                           VT_SIGN_IN_HELPER, environment.getFullPathName(), vt::test::DevService::demoEmail,
                                           vt::test::DevService::demoPassword },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "the helper did not start" };

    // The output is read to its end before the wait, because a helper that fills the pipe would
    // block and never exit.
    const auto output = helper.readAllProcessOutput();

    if (!helper.waitForProcessToFinish (60000))
        return { -1, "the helper did not end\n" + output };

    return { (int)helper.getExitCode(), output };
}

// Stores and removes a probe entry, since only a write shows that the store works. Tests assert
// this first: without a working store, a missing record would prove nothing.
bool secretServiceAnswers()
{
    if (!PasswordManager::AddPassword ("Velkora Harbex_probe", "probe", "x"))
        return false;
    PasswordManager::DeletePassword ("Velkora Harbex_probe", "probe");
    return true;
}
} // namespace

TEST_F (SignInTest, RefusedSignInWritesNothing)
{
    ASSERT_TRUE (secretServiceAnswers());
    EXPECT_FALSE (signIn (vt::test::DevService::demoEmail, "wrong password").signedIn);
    // A void value means that no record is there; a stored one comes back as an object.
    EXPECT_TRUE (SignIn::readRecord (vt::test::DevService::demoEmail).isVoid());
    EXPECT_TRUE (VTAPI::getInstance()->getToken().isEmpty());
}

TEST_F (SignInTest, RecordHoldsTokenSaltedHashAndHostThenWorksOfflineAndSignOutRemovesIt)
{
    ASSERT_TRUE (secretServiceAnswers());
    // Typed in capitals on purpose: the record must still be found under the address as the
    // service spells it.
    const auto typed = juce::String (vt::test::DevService::demoEmail).toUpperCase();
    const auto online = signIn (typed, vt::test::DevService::demoPassword);
    ASSERT_TRUE (online.signedIn);
    EXPECT_FALSE (online.offline);
    EXPECT_EQ (juce::String (UserInfoManager::getInstance()->getCurrentUser()->email), vt::test::DevService::demoEmail);

    // One record, found whatever spelling of the address: the token, a salted slow hash, the issuing host.
    const auto record = SignIn::readRecord (vt::test::DevService::demoEmail);
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (record["token"].toString(), VTAPI::getInstance()->getToken());
    EXPECT_TRUE (record["password"].toString().startsWith ("pbkdf2-sha256$"));
    // The unsalted SHA-256 of the password must not appear inside the stored text either, as it
    // could be looked up in a table.
    EXPECT_FALSE (record["password"].toString().contains (juce::SHA256 (juce::String (vt::test::DevService::demoPassword).toUTF8()).toHexString()));
    EXPECT_EQ (record["host"].toString(), VTAPI::getInstance()->getApiURL());

    // Automatic sign-in with the record while the service answers.
    UserInfoManager::deleteInstance();
    // The user was dropped just before, so the profile has to be fetched again, with nothing but
    // the record's token to sign in.
    EXPECT_TRUE (signIn (vt::test::DevService::demoEmail, {}, record).signedIn);

    // The record's token never goes to another host.
    auto elsewhere = record.clone();
    // Changes a deep copy, as a var shares its object and the original record would change with
    // it. Only the host differs from the record that has just worked, so the refusal can have no
    // other reason.
    elsewhere.getDynamicObject()->setProperty ("host", "https://other.example/api/");
    EXPECT_FALSE (signIn (vt::test::DevService::demoEmail, {}, elsewhere).signedIn);

    // The service gone: the right password signs in offline with the stored profile; a wrong one does not.
    service = nullptr;
    // Removes the user held in memory, so the offline sign-in must take the profile from the
    // database.
    UserInfoManager::deleteInstance();
    EXPECT_FALSE (signIn (vt::test::DevService::demoEmail, "wrong password").signedIn);
    const auto offline = signIn (vt::test::DevService::demoEmail, vt::test::DevService::demoPassword);
    EXPECT_TRUE (offline.signedIn);
    EXPECT_TRUE (offline.offline);
    EXPECT_FALSE (OnlineChecker::getInstance()->isOnline());

    // Sign-out deletes the record that was written, whichever spelling was typed.
    SignIn::deleteRecord (juce::String (UserInfoManager::getInstance()->getCurrentUser()->email));
    EXPECT_TRUE (SignIn::readRecord (typed).isVoid());
}

TEST_F (SignInTest, ASignInKilledAtRandomMomentsLeavesTheOldRecordOrTheNew)
{
    ASSERT_TRUE (secretServiceAnswers());
    const auto email = juce::String (vt::test::DevService::demoEmail);
    const auto password = juce::String (vt::test::DevService::demoPassword);
    // A complete sign-in puts the old record in place. Without it, a kill before the first store
    // would leave no record and the checks in the loop would have nothing to hold on to.
    ASSERT_TRUE (signIn (email, password).signedIn);
    ASSERT_TRUE (SignIn::readRecord (email).isObject());

    // The record's slow hash is the window a sign-in could once be killed in: the kills fall inside it.
    const auto hashStart = juce::Time::getMillisecondCounter();
    PasswordHash::make (password);
    // Measured on the machine at hand, with a floor of 20 ms so that the range of random delays
    // stays usable even where the hash is very fast.
    const int hashMs = juce::jmax (20, (int)(juce::Time::getMillisecondCounter() - hashStart));

    const auto environment = FoldersManager::getPropertiesFolder().getChildFile ("Environments/LocalEnvironment");
    ASSERT_TRUE (environment.existsAsFile());
    // The seed is drawn at random but shown with each failure, so that the same delays can be used
    // again.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed) + ", hash " + juce::String (hashMs) + " ms");
    // Counts the rounds in which the helper was still running when its delay was over.
    int cutOff = 0;

    for (int round = 0; round < 6; ++round)
    {
        // Without this, the login of an earlier round would count as this one's answer and the
        // delay would start too soon.
        service->forgetRequests();
        juce::ChildProcess helper;
        ASSERT_TRUE (helper.start (juce::StringArray { VT_SIGN_IN_HELPER, environment.getFullPathName(), email, password }, 0));

        // Once the service has answered the login, somewhere in the time the hash takes (and a little after).
        const auto answered = [&]
        {
            for (const auto& request : service->recentRequests())
                if (request["path"].toString().contains ("users/auth/login"))
                    return true;
            return false;
        };
        // Also ends when the helper exits early, so a failed start does not cost the full 30
        // seconds.
        vt::test::waitUntil ([&] { return !helper.isRunning() || answered(); }, 30000);
        // Up to a quarter past the measured hash: with 200 ms the delay is 0 to 249 ms, so some
        // kills can also fall while the record is stored or just after.
        const int delay = random.nextInt (hashMs + hashMs / 4);
        // Serves as the delay itself, cut short when the helper ends by itself.
        vt::test::waitUntil ([&] { return !helper.isRunning(); }, delay);
        cutOff += helper.isRunning() ? 1 : 0;
        helper.kill(); // SIGKILL
        // The record is read only once the process is gone, so nothing can still be writing it.
        ASSERT_TRUE (helper.waitForProcessToFinish (10000));

        // Whatever the moment, a record is there, and it is a whole one: the password checks offline.
        const auto record = SignIn::readRecord (email);
        ASSERT_TRUE (record.isObject()) << "round " << round << ", killed after " << delay << " ms";
        EXPECT_TRUE (PasswordHash::verify (password, record["password"].toString())) << "round " << round;
        EXPECT_EQ (record["host"].toString(), VTAPI::getInstance()->getApiURL());
        EXPECT_TRUE (record["token"].toString().isNotEmpty());
    }

    // If no helper was cut off, the rounds above only saw finished sign-ins and have tested
    // nothing.
    EXPECT_GT (cutOff, 0) << "every sign-in ended before its kill";
}

TEST_F (SignInTest, ARecordThatCannotBeStoredIsLoggedAtError)
{
    // The sign-in itself succeeds with no Secret Service on the bus; that nothing could be kept is said.
    const auto [exitCode, output] = signInWithoutTheCredentialStore();
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("[Error]\nSignIn: the sign-in record could not be stored")) << output;
}

TEST_F (SignInTest, EachFailedSignInLogsItsCauseAtError)
{
    ASSERT_TRUE (secretServiceAnswers());
    const juce::String email (vt::test::DevService::demoEmail), password (vt::test::DevService::demoPassword);
    const auto host = VTAPI::getInstance()->getApiURL();
    // A recognisable text, so that the search of the log at the end would find it if it leaked.
    const juce::String storedToken ("a-stored-token-of-the-demo-user");

    // Writes a record straight into the store under the same service name and account as a sign-in
    // uses, which allows a host of the caller's choice.
    const auto store = [&] (const juce::String& recordHost)
    {
        ASSERT_TRUE (PasswordManager::AddPassword (SignIn::getServiceName(), SignIn::getAccount (email),
                                                   SignIn::makeRecord (storedToken, password, recordHost)));
    };
    // Makes the emulator answer one method and path with the given body. The rule stays until
    // clearFaults, which the loop calls before each case.
    const auto fault = [this] (const juce::String& method, const juce::String& path, const juce::String& body)
    {
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("method", method);
        rule->setProperty ("path", "/api/v3/" + path);
        rule->setProperty ("body", body);
        service->injectFault (juce::var (rule));
    };
    const auto credentials = [&] (const juce::String& token, const juce::String& recordHost)
    {
        return VTJson::fromString (SignIn::makeRecord (token, password, recordHost));
    };

    // One failure: arrange prepares the state, typed and stored are what the sign-in is given, and
    // cause is a part of the expected log line. An empty stored function means no credentials.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String typed;
        std::function<juce::var()> stored;
        const char* cause;
    };

    // The service answers in the first cases and is gone from the first unreachable one on.
    const std::vector<Case> cases {
        { "a wrong password", [] {}, "wrong password", {}, "the service refused it (HTTP 401) when signing in" },
        { "a login answer without a token", [&] { fault ("POST", "users/auth/login", "{\"token\": \"\"}"); }, password, {},
          "the service's answer to the sign-in holds no token" },
        { "a profile answer that is not a profile", [&] { fault ("GET", "users/auth/me", "[\"not\", \"a profile\"]"); }, password,
          {}, "the service's answer about the user is not a profile" },
        { "an expired stored token", [] {}, {}, [&] { return credentials ("expired", host); },
          "the service refused it (HTTP 401) when asking for the user's profile" },
        { "a stored token of another service", [] {}, {}, [&] { return credentials (storedToken, "https://other.example/api/"); },
          "the stored sign-in is of another service" },
        { "a stored record without a token", [] {}, {}, [&] { return credentials ({}, host); }, "the stored sign-in holds no token" },
        { "no record while unreachable", [&] { SignIn::deleteRecord (email); service = nullptr; }, password, {},
          "and no sign-in of this address is stored on this machine" },
        { "a record of another service while unreachable", [&] { store ("https://other.example/api/"); }, password, {},
          "and the stored sign-in is of another service" },
        { "a wrong password while unreachable", [&] { store (host); }, "wrong password", {},
          "and the password does not match the stored sign-in" },
        { "no password while unreachable", [] {}, {}, {}, "and no password was given" },
        { "no stored profile while unreachable", [&] { store (host); }, password, {},
          "no profile of the user is stored on this machine" },
    };

    // The cases share their state and run in order: the seventh drops the service for all that
    // follow, and a record stored by one is still there for the next. A case that needs the
    // service belongs before that point.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (service != nullptr)
            service->clearFaults();

        c.arrange();
        // Starts after arrange, so only what the sign-in itself logs is captured. At level Error
        // the cause must still come through.
        vt::test::CapturingLogger log;
        const vt::test::ScopedLogLevel level (LogLevel::Error);
        EXPECT_FALSE (signIn (email, c.typed, c.stored != nullptr ? c.stored() : juce::var()).signedIn);

        const auto causes = log.recordsContaining ("[Error]\nSignIn: the sign-in failed: ");
        // Exactly one cause for each failure; the assertion also protects the access to the first
        // entry below.
        ASSERT_EQ (causes.size(), 1) << log.allText();
        EXPECT_TRUE (causes[0].contains (c.cause)) << causes[0];

        // Neither the password, nor a token, nor the address.
        for (const auto& secret : { password, juce::String ("wrong password"), storedToken, email })
            EXPECT_FALSE (log.allText().containsIgnoreCase (secret)) << log.allText();
    }
}

TEST_F (SignInTest, AFailedSignInWithoutTheCredentialStoreSaysSo)
{
    // The service gone and no Secret Service on the bus: the offline check cannot be made, and the log says why.
    service = nullptr;
    // The service is already gone, so the helper has neither an answer from it nor a store to
    // check the password against.
    const auto [exitCode, output] = signInWithoutTheCredentialStore();
    EXPECT_EQ (exitCode, 1) << output;
    EXPECT_TRUE (output.contains ("[Error]\nSignIn: the sign-in failed: the service could not be reached")) << output;
    EXPECT_TRUE (output.contains ("and the credential store does not answer")) << output;
    // The password was on the helper's command line and must not come back in its output.
    EXPECT_FALSE (output.contains (vt::test::DevService::demoPassword)) << output;
}

TEST (SignInRules, UnreachableOnlyForTransportFailuresAndServerErrors)
{
    // One number carries both kinds of result: small codes for transport failures and HTTP
    // statuses. 500 and 599 are the edges of the server errors, and 600 lies just outside. A
    // refusal such as 401 or 429 is an answer, so the service counts as reached.
    for (int code : { 6, 7, 28, 56, 500, 502, 503, 599 })
        EXPECT_TRUE (SignIn::isUnreachable (code)) << code;
    for (int code : { 0, 200, 400, 401, 403, 404, 422, 429, 600 })
        EXPECT_FALSE (SignIn::isUnreachable (code)) << code;
    // Spaces around the address are dropped and capitals lowered, so that every spelling leads to
    // the same record.
    EXPECT_EQ (SignIn::getAccount ("  Demo@Velkora.Example "), "demo@velkora.example");
}
