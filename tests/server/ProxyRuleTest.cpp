// The proxy rule of every handle the application makes: with proxies named in the environment, requests,
// multipart posts, the connectivity probe, downloads and the flag source still reach the local service
// directly (a plain-http proxy would see bearer tokens and passwords); https may go through the proxy.
#include "ServerTestSupport.h"

#include "core/HttpFlagSource.h"
#include "core/UserSettings.h"
#include "server/DownloadManager.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

using vt::test::DevService;
using vt::test::waitUntil;

namespace
{
/** A proxy on a loopback port that refuses every request with 502 and remembers each request line. */
class RefusingProxy : private juce::Thread
{
public:
    RefusingProxy() : juce::Thread ("RefusingProxy")
    {
        if (!listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("cannot listen");
        startThread();
    }

    ~RefusingProxy() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    juce::StringArray requestLines() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            // The request head, up to its blank line (a body, if any, is left unread).
            juce::String head;
            char c = 0;
            while (!head.endsWith ("\r\n\r\n") && head.length() < 16384 && connection->waitUntilReady (true, 5000) == 1
                   && connection->read (&c, 1, false) == 1)
                head += c;

            {
                const juce::ScopedLock sl (lock);
                lines.add (head.upToFirstOccurrenceOf ("\r\n", false, false));
            }

            const char* answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            connection->write (answer, (int)std::strlen (answer));
        }
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    juce::StringArray lines;
};

/** Every proxy variable libcurl reads points at the proxy; no exceptions are configured. */
void pointProxiesAt (vt::test::ScopedEnvironment& environment, const RefusingProxy& proxy)
{
    for (const auto* name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        environment.set (name, proxy.url().toStdString());

    for (const auto* name : { "no_proxy", "NO_PROXY" })
        environment.set (name, std::nullopt);
}

class Download : public DownloadFileTask
{
public:
    explicit Download (const juce::String& url) { m_url = url; }

    bool writeCallback (void* data, size_t size) override
    {
        bytes += size;
        juce::ignoreUnused (data);
        return true;
    }
    bool cancelCallback() override { return false; }
    void progressCallback (double, double) override { }
    void startCallback() override { }
    void finishCallback() override { finished = true; }
    void headerCallback (char*, size_t) override { }

    size_t bytes = 0;
    std::atomic<bool> finished { false };
};
} // namespace

TEST (ProxyRule, LoopbackTrafficNeverGoesThroughAProxy)
{
    DevService service;
    RefusingProxy proxy;
    vt::test::ScopedEnvironment environment;
    pointProxiesAt (environment, proxy);

    // Plain requests, on both loopback names, with a token and a password.
    const auto token = service.signIn();
    const auto localhost = "http://localhost:" + juce::String (service.port()) + "/";
    EXPECT_TRUE (
        VTHttp::request ("GET", service.apiUrl() + "users/auth/me", {}, token, nullptr).contains (DevService::demoEmail));
    EXPECT_TRUE (VTHttp::request ("POST", localhost + "_test/echo/login", "password=pw", {}, nullptr).contains ("password=pw"));

    // A multipart post, through the REST client.
    juce::PropertiesFile settings (vt::test::makeTempFolder ("settings").getChildFile ("test.settings"),
                                   UserSettings::getOptions());
    const auto echoEnvironment = vt::test::environmentsFolder().getChildFile ("EchoEnvironment");
    echoEnvironment.getParentDirectory().createDirectory();
    echoEnvironment.replaceWithText (vt::test::echoConfiguration (service));
    settings.setValue (UserSettings::SELECTED_ENVIRONMENT, echoEnvironment.getFullPathName());
    VTAPI::getInstance()->setUserSettings (&settings);
    VTAPI::Params params;
    params.insert ({ "name", { "mine", TextPart } });
    EXPECT_TRUE (VTAPI::call (VTAPI::createCollection, {}, params, nullptr).contains ("multipart/form-data"));
    VTAPI::deleteInstance();

    // The connectivity probe.
    OnlineChecker::setProbeAddress (service.baseUrl() + "probe");
    OnlineChecker::getInstance()->startThread();
    EXPECT_TRUE (waitUntil ([] { return !OnlineChecker::getInstance()->isThreadRunning(); }));
    EXPECT_TRUE (OnlineChecker::getInstance()->isOnline());
    OnlineChecker::deleteInstance();

    // A download.
    {
        DownloadManager engine (nullptr, 4);
        Download download (service.signedUrl ("files/gen/1000/proxied"));
        engine.addToQueue (&download, true);
        ASSERT_TRUE (waitUntil ([&] { return download.finished.load(); }));
        EXPECT_FALSE (download.m_failed);
        EXPECT_EQ (download.bytes, 1000u);
    }

    // The flag source.
    HttpFlagSource flags (service.baseUrl() + "flags");
    FlagClient::User user ("someone");
    EXPECT_NE (flags.fetch ("key-test", user, {}).outcome, FlagClient::Source::Outcome::failed);

    EXPECT_EQ (proxy.requestLines(), juce::StringArray());

    int probes = 0;
    for (const auto& request : service.recentRequests())
        probes += request["path"].toString() == "/probe" && request["method"].toString() == "HEAD" ? 1 : 0;
    EXPECT_EQ (probes, 1);
    vt::test::resetRequestLayer();
}

TEST (ProxyRule, HttpsMayGoThroughTheUsersProxy)
{
    RefusingProxy proxy;
    vt::test::ScopedEnvironment environment;
    pointProxiesAt (environment, proxy);

    // The proxy only ever sees a tunnel request, never what goes through the tunnel.
    EXPECT_THROW (VTHttp::request ("GET", "https://velkora.example/api/v3/users/auth/me", {}, "token-1", nullptr),
                  VTHttp::HttpException);

    {
        DownloadManager engine (nullptr, 4);
        Download download ("https://velkora.example/files/a.bin");
        engine.addToQueue (&download, true);
        ASSERT_TRUE (waitUntil ([&] { return download.finished.load(); }));
        EXPECT_TRUE (download.m_failed);
    }

    const auto lines = proxy.requestLines();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString (" | ");
    for (const auto& line : lines)
        EXPECT_TRUE (line.startsWith ("CONNECT velkora.example:443 HTTP/1.1")) << line;
    vt::test::resetRequestLayer();
}
