// At the most detailed log level, with the curl log on, neither the bearer token, nor a password, nor a
// signed URL's query reaches any log file.
#include "ServerTestSupport.h"

#include "core/UserSettings.h"
#include "core/VTLogger.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/LocalTlsServer.h"

#include <gtest/gtest.h>

using vt::test::DevService;

namespace
{
VTAPI::Params params (std::initializer_list<std::pair<const char*, juce::String>> entries)
{
    VTAPI::Params result;
    for (const auto& [name, value] : entries)
        result.insert ({ name, { value, TextPart } });
    return result;
}
} // namespace

TEST (NoSecretsInLogs, TraceLevelWithCurlLogKeepsSecretsOut)
{
    DevService service;
    const auto properties = FoldersManager::getPropertiesFolder();
    properties.createDirectory();
    const auto appLog = properties.getChildFile ("harbex_log.txt");
    const auto curlLog = properties.getChildFile ("harbex_curl_log.txt");
    const juce::String signature { "sig-5e1f9a77c3" };

    juce::PropertiesFile settings (vt::test::makeTempFolder ("settings").getChildFile ("test.settings"),
                                   UserSettings::getOptions());
    juce::String token;
    juce::String fileSignature;

    {
        auto logger = std::make_unique<juce::FileLogger> (appLog, "Log started");
        VTLogger::setLogger (logger.get());
        vt::test::ScopedLogLevel level (LogLevel::TracePlus);
        VTHttp::setCurlLog (true, curlLog);

        service.installEnvironment (settings);
        auto& api = *VTAPI::getInstance();
        api.setUserSettings (&settings);

        // Sign-in: the password goes out in the body, the token comes back in the answer.
        const auto login = VTAPI::call (
            VTAPI::login, {}, params ({ { "email", DevService::demoEmail }, { "password", DevService::demoPassword } }), nullptr);
        token = juce::JSON::parse (login)["token"].toString();
        ASSERT_TRUE (token.isNotEmpty());
        api.setToken (token);

        // Signed-in calls of every kind carry the token in their Authorization header.
        VTAPI::call (VTAPI::currentUser, {}, {}, nullptr);
        VTAPI::call (VTAPI::currentUserSpace, {}, {}, nullptr);
        EXPECT_THROW (VTAPI::call (VTAPI::login, {},
                                   params ({ { "email", DevService::demoEmail }, { "password", "wrong-pass-1" } }), nullptr),
                      VTHttp::HttpException);

        const auto echo = service.baseUrl() + "_test/echo/";
        VTHttp::request ("POST", echo + "change",
                         "old_password=" + juce::String (DevService::demoPassword) + "&new_token=" + token + "&", token, nullptr);
        VTHttp::request ("PUT", echo + "upload?X-Signature=" + signature + "&expires=1", {}, token, nullptr);

        // A file address as the emulator signs it, fetched without the token.
        const auto fileUrl = service.signedUrl ("files/gen/10/logged");
        fileSignature = fileUrl.fromFirstOccurrenceOf ("signature=", false, false);
        EXPECT_EQ (fileSignature.length(), 64);
        VTHttp::request ("GET", fileUrl, {}, {}, nullptr);

        // A multipart post with the secrets as fields.
        const auto echoEnvironment = vt::test::environmentsFolder().getChildFile ("EchoEnvironment");
        echoEnvironment.replaceWithText (vt::test::echoConfiguration (service));
        settings.setValue (UserSettings::SELECTED_ENVIRONMENT, echoEnvironment.getFullPathName());
        api.setUserSettings (&settings);
        VTAPI::call (VTAPI::createCollection, {}, params ({ { "password", DevService::demoPassword }, { "token", token } }),
                     nullptr);

        // The probe writes to the curl log at this level too.
        OnlineChecker::setProbeAddress (service.baseUrl() + "probe?token=" + token);
        OnlineChecker::getInstance()->startThread();
        EXPECT_TRUE (vt::test::waitUntil ([] { return !OnlineChecker::getInstance()->isThreadRunning(); }));
        OnlineChecker::deleteInstance();

        VTHttp::setCurlLog (false, curlLog);
        VTLogger::setLogger (nullptr);
    }

    // The logs were written, with the redacted forms in them...
    const auto appText = appLog.loadFileAsString();
    const auto curlText = curlLog.loadFileAsString();
    EXPECT_TRUE (appText.contains ("Request: POST: " + service.apiUrl() + "users/auth/login, token: , body: email="));
    EXPECT_TRUE (appText.contains ("password=[redacted]&"));
    EXPECT_TRUE (appText.contains ("token: [redacted]"));
    EXPECT_TRUE (appText.contains ("{\"token\": \"[redacted]\"}"));
    EXPECT_TRUE (appText.contains ("Request end: POST_FORM : "));
    EXPECT_TRUE (curlText.contains ("> Authorization: [redacted]"));
    EXPECT_TRUE (curlText.contains ("bytes of data]"));
    EXPECT_TRUE (curlText.contains ("HEAD /probe?[redacted] HTTP/1.1"));

    // ...and no secret in any file of the properties folder, where every log lives.
    const juce::StringArray secrets { token, DevService::demoPassword, "wrong-pass-1", signature, fileSignature };
    const auto files = vt::test::allFilesBelow (properties);
    EXPECT_GE (files.size(), 2);

    for (const auto& file : files)
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        const auto text = content.toString();

        for (const auto& secret : secrets)
            EXPECT_FALSE (text.contains (secret)) << file.getFullPathName() << " holds " << secret;
    }

    vt::test::resetRequestLayer();
}

TEST (NoSecretsInLogs, Http2OverTlsKeepsSecretsOut)
{
    // Over HTTP/2 libcurl writes every request header as an info line of its own: "[authorization: ...]".
    const juce::String token { "tok-h2-7f3a9c" }, password { "pw-h2-41d8" }, signature { "sig-h2-0b6e" },
        cookie { "cookie-h2-92aa" }, answerToken { "answer-h2-5c1d" }, fileSignature { "file-sig-h2-77e0" };
    vt::test::LocalTlsServer server ("        location /api/ {\n"
                                     "            default_type application/json;\n"
                                     "            add_header Set-Cookie \"session="
                                     + cookie + "\";\n            return 200 '{\"token\": \"" + answerToken
                                     + "\", \"file\": \"/files/a?expires=1&signature=" + fileSignature + "\"}';\n        }");

    const auto properties = FoldersManager::getPropertiesFolder();
    properties.createDirectory();
    const auto appLog = properties.getChildFile ("harbex_log.txt");
    const auto curlLog = properties.getChildFile ("harbex_curl_log.txt");

    {
        auto logger = std::make_unique<juce::FileLogger> (appLog, "Log started");
        VTLogger::setLogger (logger.get());
        vt::test::ScopedLogLevel level (LogLevel::TracePlus);
        VTHttp::setCurlLog (true, curlLog);
        CurlShare::getInstance()->setCertificateAuthorities (server.certificateFile());

        const auto answer
            = VTHttp::request ("GET", server.baseUrl() + "api/me?signature=" + signature + "&expires=1", {}, token, nullptr);
        EXPECT_TRUE (answer.contains (answerToken));
        VTHttp::request ("POST", server.baseUrl() + "api/login", "email=a%40b.example&password=" + password + "&", token,
                         nullptr);

        CurlShare::getInstance()->setCertificateAuthorities ({});
        VTHttp::setCurlLog (false, curlLog);
        VTLogger::setLogger (nullptr);
    }

    const auto curlText = curlLog.loadFileAsString();
    EXPECT_TRUE (curlText.contains ("> GET /api/me?[redacted] HTTP/2")) << curlText;
    EXPECT_TRUE (curlText.contains ("[authorization: [redacted]]")) << curlText;
    EXPECT_TRUE (curlText.contains ("< set-cookie: [redacted]")) << curlText;

    const juce::StringArray secrets { token, password, signature, cookie, answerToken, fileSignature };

    for (const auto& file : vt::test::allFilesBelow (properties))
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        const auto text = content.toString();

        for (const auto& secret : secrets)
            EXPECT_FALSE (text.contains (secret)) << file.getFullPathName() << " holds " << secret;
    }

    vt::test::resetRequestLayer();
}
