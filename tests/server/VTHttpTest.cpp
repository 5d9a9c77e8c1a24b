// The request layer against the local service emulator: what goes out, what comes back, and every way a
// request fails.
#include "ServerTestSupport.h"

#include "core/UrlPolicy.h"
#include "server/CurlShare.h"
#include "server/LogRedaction.h"
#include "server/VTHttp.h"

#include <VTVersion.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using vt::test::CapturingLogger;
using vt::test::DevService;
using vt::test::ScopedLogLevel;

// The test executable is linked with --wrap=curl_easy_init, so that a test can make libcurl refuse handles.
extern "C" CURL* __real_curl_easy_init();
static std::atomic<bool> refuseCurlHandles { false };
// The linker sends calls of curl_easy_init() in the linked objects to this function and resolves
// the __real_ name to libcurl's own, so both prefixes must stay exactly as they are. While
// refuseCurlHandles is set, the caller gets null, as if libcurl had failed.
extern "C" CURL* __wrap_curl_easy_init()
{
    return refuseCurlHandles ? nullptr : __real_curl_easy_init();
}

namespace
{
/** Counts the runs of the network-failure handler while it lives. */
struct CheckOnlineCounter
{
    CheckOnlineCounter()
    {
        // The static handler captures this object, so the destructor has to clear it; otherwise a
        // later failure would write to a dead counter. A second counter alive at the same time
        // would take the handler over from the first.
        VTHttp::m_checkOnlineHandler = [this] { ++runs; };
    }
    ~CheckOnlineCounter() { VTHttp::m_checkOnlineHandler = nullptr; }

    std::atomic<int> runs { 0 };
};

/** Cancels the request once the given time has passed. */
class CancelAfter : public VTHttpProgress
{
public:
    // The time runs from construction and not from the start of the request. With the millisecond
    // counter at 5000 and 300 given, the callback answers true from 5300 on.
    explicit CancelAfter (int milliseconds) : deadline (juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds) { }

    bool cancelCallback() override { return juce::Time::getMillisecondCounter() >= deadline; }

private:
    juce::uint32 deadline;
};

/** Restores the default time limits at the end of the scope. */
struct ScopedTimeLimits
{
    explicit ScopedTimeLimits (const VTHttp::TimeLimits& limits) { VTHttp::setTimeLimits (limits); }
    // Sets the default limits and not those found at construction, so an inner scope would also
    // end the limits of an outer one.
    ~ScopedTimeLimits() { VTHttp::setTimeLimits ({}); }
};

// Builds one rule for the emulator, an object with the path and one member named after the kind:
// fault ("/_test/echo/slow", "delay_ms", 20000) gives that path and delay_ms = 20000. The returned
// var owns the object by reference count.
juce::var fault (const juce::String& path, const juce::String& kind, const juce::var& value)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", path);
    rule->setProperty (juce::Identifier (kind), value);
    return juce::var (rule);
}

int closedPort()
{
    juce::StreamingSocket socket;
    // Port 0 lets the system choose a free port. After close() this test no longer listens there,
    // so connecting to it is refused.
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}

/** A plain transfer on a handle of the share, then the release step; the number of bytes received. */
size_t fetchAndRelease (CURL* handle, const juce::String& url)
{
    juce::MemoryBlock received;
    curl_easy_setopt (handle, CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &received);
    // Checked without leaving the function: the handle has to be released after a failed transfer
    // too, and GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ (curl_easy_perform (handle), CURLE_OK);
    CurlShare::releaseHandle (handle);
    return received.getSize();
}

// Turns the expected exception into a return value, so a test can look at code and message
// directly. If the request succeeds, the test fails with the answer shown, and the caller gets
// code -1, which matches no libcurl code or HTTP status.
VTHttp::HttpException requestFailure (const juce::String& method, const juce::String& url, VTHttpProgress* progress = nullptr)
{
    try
    {
        const auto answer = VTHttp::request (method, url, {}, {}, progress);
        ADD_FAILURE() << "succeeded with: " << answer;
    }
    catch (const VTHttp::HttpException& e)
    {
        return e;
    }

    return { -1, "no exception" };
}
} // namespace

// One emulator serves the whole suite. A rule injected by one test would still be in force in the
// next, so TearDown() clears the faults, which also happens after a test that stopped at an
// ASSERT.
class VTHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<DevService>(); }
    static void TearDownTestSuite() { service.reset(); }
    void TearDown() override
    {
        vt::test::resetRequestLayer();
        service->clearFaults();
    }

    // The emulator answers this address with a JSON description of the request it received, which
    // is how the tests see what really went out. An injected rule for the same path changes that
    // answer.
    static juce::String echo (const juce::String& path) { return service->baseUrl() + "_test/echo/" + path; }

    static std::unique_ptr<DevService> service;
};

std::unique_ptr<DevService> VTHttpTest::service;

TEST_F (VTHttpTest, SendsMethodHeadersAndBodyAsGiven)
{
    for (const juce::String method : { "GET", "POST", "PUT", "PATCH", "DELETE" })
    {
        // Twelve ASCII characters, so the length in characters below equals the Content-Length in
        // bytes; GET gives 0. The escape %20 and the trailing & must arrive unchanged, which shows
        // that the body is neither encoded again nor decoded.
        const juce::String body = method == "GET" ? "" : "a=1&b=x%20y&";
        const auto answer = juce::JSON::parse (VTHttp::request (method, echo ("sounds/1"), body, "abc", nullptr));

        EXPECT_EQ (answer["method"].toString(), method);
        EXPECT_EQ (answer["path"].toString(), "/_test/echo/sounds/1");
        EXPECT_EQ (answer["body"].toString(), body);
        EXPECT_EQ (answer["headers"]["Content-Length"].toString(), juce::String (body.length()));
        EXPECT_EQ (answer["headers"]["Content-Type"].toString(), "application/x-www-form-urlencoded");
        EXPECT_EQ (answer["headers"]["Accept"].toString(), "application/json");
        EXPECT_EQ (answer["headers"]["User-Agent"].toString(), USER_AGENT);
        EXPECT_EQ (answer["headers"]["Authorization"].toString(), "Bearer abc");
    }

    const auto signedOut = juce::JSON::parse (VTHttp::request ("GET", echo ("x"), {}, {}, nullptr));
    // An empty token leaves the header out altogether instead of sending Bearer with nothing after
    // it.
    EXPECT_FALSE (signedOut["headers"].getDynamicObject()->hasProperty ("Authorization"));
    EXPECT_EQ (USER_AGENT, juce::String ("Velkora Harbex/") + VT_APP_VERSION);
}

TEST_F (VTHttpTest, SignsInAndReadsTheProfileEndToEnd)
{
    const auto login = VTHttp::request ("POST", service->apiUrl() + "users/auth/login",
                                        "email=demo%40velkora.example&password=harbex-demo&", {}, nullptr);
    const auto token = juce::JSON::parse (login)["token"].toString();
    // Stops here on an empty token: the next request would go out signed out, and its 401 would
    // leave the test as an uncaught exception.
    ASSERT_TRUE (token.isNotEmpty());

    const auto me = juce::JSON::parse (VTHttp::request ("GET", service->apiUrl() + "users/auth/me", {}, token, nullptr));
    EXPECT_EQ (me["email"].toString(), DevService::demoEmail);
}

TEST_F (VTHttpTest, AnswersOutsideTwoHundredsThrowTheStatus)
{
    // 204 without a body is a success with the empty text; a redirect is not followed.
    EXPECT_EQ (VTHttp::request ("GET", service->baseUrl() + "probe", {}, {}, nullptr), "");

    for (const int status : { 302, 401, 404, 500, 503 })
    {
        service->injectFault (fault ("/_test/echo/status", "status", status));
        const auto e = requestFailure ("GET", echo ("status"));
        EXPECT_EQ (e.code, status);
        // The text belongs to CURLE_OK: the transfer itself went well, and code holds the HTTP
        // status. For a broken transfer the same field holds a libcurl code, as in the next test.
        EXPECT_EQ (e.message, "No error");
        service->clearFaults();
    }

    EXPECT_EQ (requestFailure ("GET", service->apiUrl() + "users/auth/me").code, 401);
}

TEST_F (VTHttpTest, BrokenTransfersThrowLibcurlCodesAfterTheOnlineCheck)
{
    CheckOnlineCounter counter;

    service->injectFault (fault ("/_test/echo/reset", "reset", true));
    const auto reset = requestFailure ("POST", echo ("reset"));
    // Either code is accepted because a connection closed before the first byte shows up as an
    // empty reply or as a receive error, depending on how the close reaches libcurl.
    EXPECT_TRUE (reset.code == CURLE_GOT_NOTHING || reset.code == CURLE_RECV_ERROR) << reset.code;
    EXPECT_EQ (reset.message, curl_easy_strerror ((CURLcode)reset.code));
    EXPECT_EQ (counter.runs, 1);

    service->injectFault (fault ("/_test/echo/truncate", "truncate", true));
    const auto truncated = requestFailure ("GET", echo ("truncate"));
    EXPECT_EQ (truncated.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ (truncated.message, "Transferred a partial file");
    EXPECT_EQ (counter.runs, 2);

    const auto refused = requestFailure ("GET", "http://127.0.0.1:" + juce::String (closedPort()) + "/api/v3/users/auth/me");
    EXPECT_EQ (refused.code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ (refused.message, "Couldn't connect to server");
    EXPECT_EQ (counter.runs, 3);
}

TEST_F (VTHttpTest, AnswerThatIsNotJsonIsReturnedUnchanged)
{
    service->injectFault (fault ("/_test/echo/page", "not_json", true));
    EXPECT_EQ (VTHttp::request ("GET", echo ("page"), {}, {}, nullptr), "<html><body>Service unavailable</body></html>");
}

TEST_F (VTHttpTest, CancellationEndsTheRequestWithoutTheOnlineCheck)
{
    CheckOnlineCounter counter;
    service->injectFault (fault ("/_test/echo/slow", "delay_ms", 20000));

    // Three times keep the outcomes apart: the cancellation comes after 300 ms, the test allows 10
    // seconds, and the answer would take 20. Ending below 10 seconds shows that the request did
    // not wait for the answer.
    CancelAfter cancel (300);
    const auto started = juce::Time::getMillisecondCounter();
    const auto e = requestFailure ("GET", echo ("slow"), &cancel);

    EXPECT_EQ (e.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ (e.message, "Operation was aborted by an application callback");
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_EQ (counter.runs, 0);
}

TEST_F (VTHttpTest, StoppingTheThreadCancelsThroughTheDefaultProgressObject)
{
    service->injectFault (fault ("/_test/echo/slow", "delay_ms", 20000));

    // The request runs in a juce::Thread because stopThread() raises that thread's exit flag,
    // which the shared VTHttpProgress::null object is expected to notice. The results are atomic
    // because the test thread reads what the other one writes.
    struct RequestThread : juce::Thread
    {
        explicit RequestThread (juce::String u) : juce::Thread ("request"), url (std::move (u)) { }

        void run() override
        {
            started = true;
            code = requestFailure ("GET", url, &VTHttpProgress::null).code;
        }

        juce::String url;
        std::atomic<bool> started { false };
        std::atomic<int> code { -1 };
    };

    RequestThread thread (echo ("slow"));
    thread.startThread();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return thread.started.load(); }));
    // stopThread() gives true only if the thread ended by itself within 10 seconds, half of the
    // delay, so the answer cannot have come first.
    ASSERT_TRUE (thread.stopThread (10000));
    EXPECT_EQ (thread.code, CURLE_ABORTED_BY_CALLBACK);
}

TEST_F (VTHttpTest, SlowAnswersRunIntoTheTimeLimits)
{
    CheckOnlineCounter counter;

    struct Case
    {
        const char* kind;
        int value;
        VTHttp::TimeLimits limits;
    };

    // In each case one limit is cut to 1 while the others are 30 or more, and the fault lasts 8
    // seconds, so the shortened limit is the one that ends the request.
    const Case cases[] {
        { "stall_ms", 8000, { 30, 1, 300, 3600 } }, // half an answer, then nothing: the low-speed limit
        { "delay_ms", 8000, { 30, 60, 1, 3600 } }, // no answer at all: the total time-out
    };

    for (const auto& c : cases)
    {
        ScopedTimeLimits limits (c.limits);
        service->injectFault (fault ("/_test/echo/slow", c.kind, c.value));
        const auto e = requestFailure ("GET", echo ("slow"));
        EXPECT_EQ (e.code, CURLE_OPERATION_TIMEDOUT) << c.kind;
        EXPECT_EQ (e.message, "Timeout was reached") << c.kind;
        service->clearFaults();
    }

    EXPECT_EQ (counter.runs, 2);
}

TEST_F (VTHttpTest, PlainHttpGoesToThisMachineOnly)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };

    // The host must be judged as a whole: one refused name merely begins with the digits of the
    // loopback address but is an ordinary domain. An address without a scheme is refused too, and
    // upper-case letters in the scheme make no difference.
    const Case cases[] {
        { "https://api.velkora.example/api/v3/", true },
        { "http://127.0.0.1:8080/x", true },
        { "http://127.1.2.3/x", true },
        { "http://localhost:1/x", true },
        { "http://[::1]:5/x", true },
        { "http://api.velkora.example/api/v3/", false },
        { "http://127.0.0.1.velkora.example/x", false },
        { "http://10.0.0.1/x", false },
        { "api.velkora.example/api/v3/login", false },
        { "ftp://127.0.0.1/x", false },
        { "file:///etc/passwd", false },
        { "HTTPS://API.VELKORA.EXAMPLE/", true },
    };

    CheckOnlineCounter counter;

    for (const auto& c : cases)
    {
        EXPECT_EQ (UrlPolicy::isAllowed (c.url), c.allowed) << c.url;

        // Allowed addresses are put to the policy alone, so no outside host is contacted. The
        // refused ones go through request() as well, which has to throw libcurl's code for an
        // unsupported protocol without running the online check.
        if (!c.allowed)
        {
            const auto e = requestFailure ("GET", c.url);
            EXPECT_EQ (e.code, CURLE_UNSUPPORTED_PROTOCOL) << c.url;
            EXPECT_EQ (e.message, "Unsupported protocol") << c.url;
        }
    }

    EXPECT_EQ (counter.runs, 0);
}

TEST_F (VTHttpTest, NoHandleIsAFailureNotAnEmptyAnswer)
{
    CheckOnlineCounter counter;
    service->forgetRequests();

    refuseCurlHandles = true;
    const auto e = requestFailure ("GET", echo ("nothing"));
    // Switched back before the expectations, so that later code gets real handles again.
    // requestFailure() catches the HttpException, so this line is reached.
    refuseCurlHandles = false;

    EXPECT_EQ (e.code, CURLE_FAILED_INIT);
    EXPECT_EQ (e.message, "Failed initialization");
    EXPECT_EQ (counter.runs, 0);
    for (const auto& request : service->recentRequests())
        EXPECT_NE (request["path"].toString(), "/_test/echo/nothing");
}

TEST_F (VTHttpTest, WriteLogDumpsTimingsAtTraceOnly)
{
    CapturingLogger logger;
    const auto url = echo ("timed");

    {
        ScopedLogLevel level (LogLevel::Debug);
        VTHttp::request ("GET", url, {}, {}, nullptr);
        EXPECT_EQ (logger.recordsContaining ("Request end: ").size(), 0);
        EXPECT_EQ (logger.recordsContaining ("Request: GET: " + url + ", token: , body: ").size(), 1);
    }

    ScopedLogLevel level (LogLevel::Trace);
    VTHttp::request ("GET", url, {}, {}, nullptr);

    const auto dumps = logger.recordsContaining ("Request end: ");
    ASSERT_EQ (dumps.size(), 1);
    EXPECT_TRUE (dumps[0].contains ("[Trace]\nRequest end: GET: " + url + "\nbody:\nres:0\nhttcode:200\nCURLINFO_TOTAL_TIME : "));

    juce::StringArray lines;
    lines.addLines (dumps[0]);
    int timings = 0;
    for (const auto& line : lines)
        if (line.startsWith ("CURLINFO_"))
        {
            ++timings;
            // The value after the colon must end in a point and exactly two characters: 12.34
            // fits, 12.3 does not.
            EXPECT_TRUE (line.fromFirstOccurrenceOf (" : ", false, false).matchesWildcard ("*.??", true)) << line;
        }
    EXPECT_EQ (timings, 7);
    EXPECT_TRUE (dumps[0].contains ("curl_ver: "));
    EXPECT_EQ (logger.recordsContaining ("Response: GET: " + url + " : {").size(), 1);
}

TEST_F (VTHttpTest, CurlLogSwitchesWithoutLeavingHandlesOnAClosedFile)
{
    const auto logFile = vt::test::makeTempFolder ("curllog").getChildFile ("harbex_curl_log.txt");
    auto* share = CurlShare::getInstance();

    VTHttp::setCurlLog (true, logFile);
    VTHttp::request ("GET", echo ("logged"), {}, {}, nullptr);
    const auto firstRun = logFile.loadFileAsString();
    EXPECT_TRUE (firstRun.contains ("> GET /_test/echo/logged HTTP/1.1"));

    // Switching on again keeps the file as it is.
    VTHttp::setCurlLog (true, logFile);
    EXPECT_EQ (logFile.loadFileAsString(), firstRun);

    // A handle made while the log was on, used after it was switched off, writes nowhere.
    auto* handle = share->getCurlHandle();
    VTHttp::setCurlLog (false, logFile);
    VTHttp::setCurlLog (false, logFile);
    EXPECT_FALSE (share->isCurlLogEnabled());

    EXPECT_GT (fetchAndRelease (handle, echo ("after")), 0u);

    VTHttp::request ("GET", echo ("off"), {}, {}, nullptr);
    // Two more transfers have run since firstRun was read, one on the old handle and one on a new
    // one; neither may add to the file.
    EXPECT_EQ (logFile.loadFileAsString(), firstRun);
}

TEST_F (VTHttpTest, HandlesAreRegisteredUntilReleased)
{
    auto* share = CurlShare::getInstance();
    const auto before = share->getNumHandles();

    auto* handle = share->getCurlHandle();
    EXPECT_EQ (share->getNumHandles(), before + 1);
    CurlShare::releaseHandle (handle);
    EXPECT_EQ (share->getNumHandles(), before);

    // The probe's handle is permanent: releasing it does nothing.
    auto* probe = share->getCurlOnlineHandle();
    EXPECT_EQ (share->getCurlOnlineHandle(), probe);
    CurlShare::releaseHandle (probe);
    EXPECT_TRUE (share->m_handles.contains (probe));
}

// The probe's permanent handle does not keep the share alive for ever: handed back, it goes with the share (the
// sanitizer build's leak check sees it otherwise); still in the probe's hands, it keeps working and is cleaned
// up when the probe hands it back.
TEST_F (VTHttpTest, TheProbeHandleGoesWithTheShareOnceHandedBack)
{
    CurlShare::deleteInstance();
    CurlShare::releaseHandle (CurlShare::getInstance()->getCurlOnlineHandle());
    CurlShare::deleteInstance();
    EXPECT_EQ (CurlShare::getInstanceWithoutCreating(), nullptr);

    auto* probe = CurlShare::getInstance()->getCurlOnlineHandle();
    CurlShare::deleteInstance();
    // With NOBODY set the transfer would deliver no body, and the received size checked next would
    // be zero.
    curl_easy_setopt (probe, CURLOPT_NOBODY, 0L);
    EXPECT_GT (fetchAndRelease (probe, echo ("probe")), 0u);
}

TEST_F (VTHttpTest, DeletingTheShareWhileAHandleLivesKeepsWhatItUses)
{
    CurlShare::deleteInstance();
    // Counted after the old share is gone, so the check at the end compares with a state in which
    // this test's share does not exist yet.
    const auto shareHandles = CurlShare::getNumShareHandles();
    auto* handle = CurlShare::getInstance()->getCurlHandle();
    CurlShare::deleteInstance();

    // The handle still works with the share handle it was bound to, which goes with it.
    EXPECT_GT (fetchAndRelease (handle, echo ("survivor")), 0u);
    EXPECT_EQ (CurlShare::getNumShareHandles(), shareHandles);
}

namespace
{
/** Holds the thread releasing a handle between the registry and the handle's clean-up, until told to go on. */
std::atomic<bool> releaseHeld { false };
std::atomic<bool> releaseMayGoOn { false };

// Runs on the releasing thread through CurlShare::releaseHook: it reports that the handle is
// between the two steps, then blocks until the test has deleted the share. The time limit lets the
// thread go on if the sign never comes.
void holdRelease (CURL*)
{
    releaseHeld = true;
    vt::test::waitUntil ([] { return releaseMayGoOn.load(); }, 60000);
}
} // namespace

// The share goes (as it does at quit) while a request thread has taken its handle out of the registry but not
// yet cleaned it up: libcurl refuses to clean up a share handle that an easy handle still uses, so the share
// handle must go after that easy handle rather than be left behind.
TEST_F (VTHttpTest, DeletingTheShareWhileARequestReleasesItsHandleLeavesNoShareHandle)
{
    CurlShare::deleteInstance();
    const auto shareHandles = CurlShare::getNumShareHandles();
    auto* handle = CurlShare::getInstance()->getCurlHandle();
    EXPECT_EQ (CurlShare::getNumShareHandles(), shareHandles + 1);

    releaseHeld = false;
    releaseMayGoOn = false;
    CurlShare::releaseHook = holdRelease;
    std::thread request ([handle] { EXPECT_GT (fetchAndRelease (handle, echo ("released")), 0u); });

    // Kept in a variable and asserted at the end: leaving the function here would destroy a
    // std::thread that is still joinable, which ends the program. The order is delete, let go,
    // join, then clear the hook, as the request thread may use the hook until it is joined.
    const bool held = vt::test::waitUntil ([] { return releaseHeld.load(); }, 60000);
    CurlShare::deleteInstance();
    releaseMayGoOn = true;
    request.join();
    CurlShare::releaseHook = nullptr;

    ASSERT_TRUE (held);
    EXPECT_EQ (CurlShare::getNumShareHandles(), shareHandles);
}

TEST_F (VTHttpTest, AnswersPastTheLimitFailClearly)
{
    CheckOnlineCounter counter;

    // A few hundred kilobytes of gzip that unpack to 100 MiB, and a plain answer just past the limit.
    service->injectFault (fault ("/_test/echo/inflating", "inflate_to", 100 * 1024 * 1024));
    auto* plain = new juce::DynamicObject();
    plain->setProperty ("path", "/_test/echo/plain");
    plain->setProperty ("body", "x");
    // One byte repeated up to the limit plus one, so this answer is too long by exactly one byte.
    plain->setProperty ("repeat", (juce::int64)VTHttp::maxAnswerBytes + 1);
    service->injectFault (juce::var (plain));

    for (const auto* path : { "inflating", "plain" })
    {
        const auto e = requestFailure ("GET", echo (path));
        // libcurl reports a write error when the callback takes less than it was offered; callers
        // are to see this code and the application's own text instead.
        EXPECT_EQ (e.code, CURLE_FILESIZE_EXCEEDED) << path;
        EXPECT_EQ (e.message, "The service's answer was too long and was refused") << path;
    }

    EXPECT_EQ (counter.runs, 0);

    // Compressed answers within the limit still arrive unpacked.
    service->injectFault (fault ("/_test/echo/small", "inflate_to", 1000));
    EXPECT_EQ (VTHttp::request ("GET", echo ("small"), {}, {}, nullptr), juce::String::repeatedString (" ", 1000));
}

TEST_F (VTHttpTest, TraceLogShowsABoundedPrefixOfLargeAnswers)
{
    CapturingLogger logger;
    ScopedLogLevel level (LogLevel::Trace);
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/_test/echo/large");
    rule->setProperty ("body", "0123456789");
    rule->setProperty ("repeat", 100000);
    service->injectFault (juce::var (rule));

    // Ten characters 100000 times make 1000000. The bound applies to the log alone: the caller
    // still gets the whole answer.
    EXPECT_EQ (VTHttp::request ("GET", echo ("large"), {}, {}, nullptr).length(), 1000000);

    const auto responses = logger.recordsContaining ("Response: GET: ");
    ASSERT_EQ (responses.size(), 1);
    EXPECT_LT (responses[0].length(), LogRedaction::maxLoggedBodyBytes + 1000);
    EXPECT_TRUE (responses[0].contains (" : 0123456789012"));
    EXPECT_TRUE (responses[0].contains (" [... 1000000 bytes in all]"));
}

TEST_F (VTHttpTest, ExceptionsOfProgressObjectsNeverCrossLibcurl)
{
    // Exceptions must not pass through libcurl's C code, so the callbacks have to catch them. The
    // two methods throw bad_alloc and runtime_error, and neither type derives from the other, so a
    // handler for just one of them would not be enough.
    struct Throwing : VTHttpProgress
    {
        void progressCallback (double, double) override { throw std::runtime_error ("progress"); }
        bool cancelCallback() override
        {
            if (throwOnCancel)
                throw std::bad_alloc();
            return false;
        }

        bool throwOnCancel = true;
    };

    CheckOnlineCounter counter;
    const auto handlesBefore = CurlShare::getInstance()->getNumHandles();
    Throwing progress;

    // A throwing progress object ends its transfer as a cancellation; the handle is released as always.
    const auto e = requestFailure ("GET", echo ("throwing"), &progress);
    EXPECT_EQ (e.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ (counter.runs, 0);
    EXPECT_EQ (CurlShare::getInstance()->getNumHandles(), handlesBefore);

    EXPECT_NE (staticCurlProgress (&progress, 1, 2, 3, 4), 0);
    // Now cancelCallback() returns false, so the upload callback goes on to progressCallback(),
    // whose exception must give a non-zero result as well; libcurl aborts a transfer on non-zero.
    progress.throwOnCancel = false;
    EXPECT_NE (staticUploadProgress (&progress, 1, 2, 3, 4), 0);
}

TEST_F (VTHttpTest, ProbeHandleIsMadeWhileRequestsReleaseTheirs)
{
    // The probe thread makes its permanent handle while request threads compare theirs with it on release
    // (the ThreadSanitizer build sees any access without the registry's lock).
    CurlShare::deleteInstance();
    auto* share = CurlShare::getInstance();
    std::atomic<bool> go { false };
    CURL* probe = nullptr;

    std::thread prober (
        [&]
        {
            while (!go)
                std::this_thread::yield();
            probe = share->getCurlOnlineHandle();
        });

    std::vector<std::thread> requests;
    for (int t = 0; t < 3; ++t)
        requests.emplace_back (
            [&]
            {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < 200; ++i)
                    CurlShare::releaseHandle (share->getCurlHandle());
            });

    go = true;
    prober.join();
    for (auto& thread : requests)
        thread.join();

    ASSERT_NE (probe, nullptr);
    // The share was new at the start and 600 request handles have been made and released, so the
    // one left is the probe's.
    EXPECT_EQ (share->getNumHandles(), 1);
    CurlShare::releaseHandle (probe);
    EXPECT_TRUE (share->m_handles.contains (probe));
}

TEST (TransferCallbacks, WriteCallbackEdgeCases)
{
    juce::MemoryBlock block;
    char data[] { 'a', 'b', 'c', 'd' };

    EXPECT_EQ (writeCallback (data, 0, 4, &block), 0u);
    // Without a target, or without data, the callback still claims the 4 bytes, since a smaller
    // number would make libcurl abort the transfer. Nothing is stored.
    EXPECT_EQ (writeCallback (data, 1, 4, nullptr), 4u);
    EXPECT_EQ (writeCallback (nullptr, 2, 2, &block), 4u);
    EXPECT_EQ (block.getSize(), 0u);

    EXPECT_EQ (writeCallback (data, 2, 2, &block), 4u);
    EXPECT_EQ (writeCallback (data, 1, 1, &block), 1u);
    EXPECT_EQ (block.toString(), "abcda");

    // Nothing past the answer limit is taken.
    juce::MemoryBlock full (VTHttp::maxAnswerBytes - 2);
    // The block starts two bytes below the limit: two fit exactly, and the next is refused with 0,
    // which leaves the size at the limit and makes libcurl stop.
    EXPECT_EQ (writeCallback (data, 1, 2, &full), 2u);
    EXPECT_EQ (writeCallback (data, 1, 1, &full), 0u);
    EXPECT_EQ (full.getSize(), VTHttp::maxAnswerBytes);
}

TEST (TransferCallbacks, ProgressCallbacksCancelAndReport)
{
    struct Recorder : VTHttpProgress
    {
        void progressCallback (double total, double now) override
        {
            lastTotal = total;
            lastNow = now;
        }
        bool cancelCallback() override { return cancel; }

        bool cancel = false;
        double lastTotal = 0, lastNow = 0;
    };

    Recorder recorder;
    EXPECT_EQ (staticCurlProgress (nullptr, 1, 2, 3, 4), 0);
    EXPECT_EQ (staticUploadProgress (nullptr, 1, 2, 3, 4), 0);
    // The numbers come in libcurl's order: download total, downloaded, upload total, uploaded.
    // This callback asks about cancellation but reports no progress, so lastTotal keeps its
    // initial 0. The upload callback below passes on the third and fourth numbers, 300 and 40.
    EXPECT_EQ (staticCurlProgress (&recorder, 1, 2, 3, 4), 0);
    EXPECT_EQ (recorder.lastTotal, 0.0);

    EXPECT_EQ (staticUploadProgress (&recorder, 1, 2, 300, 40), 0);
    EXPECT_EQ (recorder.lastTotal, 300.0);
    EXPECT_EQ (recorder.lastNow, 40.0);

    recorder.cancel = true;
    EXPECT_NE (staticCurlProgress (&recorder, 1, 2, 3, 4), 0);
    EXPECT_NE (staticUploadProgress (&recorder, 1, 2, 3, 4), 0);
}
