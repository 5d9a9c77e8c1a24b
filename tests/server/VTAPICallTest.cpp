// Building and sending calls: routes, bodies, multipart posts and failures, checked against the
// emulator's echo routes, which answer with exactly what they received, and its real routes.
#include "ServerTestSupport.h"

#include "core/UserSettings.h"
#include "server/VTAPI.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <memory>
#include <thread>

using vt::test::DevService;

namespace
{
/** Records what the request layer tells it; cancels when asked to. */
struct RecordingProgress : VTHttpProgress
{
    void progressCallback (double total, double now) override
    {
        const juce::ScopedLock sl (lock);
        calls.push_back ({ total, now });
    }

    bool cancelCallback() override { return cancel; }

    // Returns zeros when nothing was reported, which cannot be mistaken for the closing pair { -1,
    // 1 }.
    std::pair<double, double> last() const
    {
        const juce::ScopedLock sl (lock);
        return calls.empty() ? std::pair<double, double> { 0, 0 } : calls.back();
    }

    // Starts from 0, so the closing report with its total of -1 never counts as the largest.
    double largestTotal() const
    {
        const juce::ScopedLock sl (lock);
        double largest = 0;
        for (const auto& call : calls)
            largest = juce::jmax (largest, call.first);
        return largest;
    }

    std::atomic<bool> cancel { false };
    juce::CriticalSection lock;
    std::vector<std::pair<double, double>> calls;
};

// Builds one fault rule for the emulator, with the kind of fault as a property name: kind "status"
// and value 201 give { path, status: 201, times: 1 }. The returned var holds the reference that
// keeps the object alive.
juce::var fault (const juce::String& path, const juce::String& kind, const juce::var& value)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", path);
    rule->setProperty (juce::Identifier (kind), value);
    rule->setProperty ("times", 1);
    return juce::var (rule);
}

// Values are read as UTF-8, so a literal such as "é" reaches the request layer as one character.
VTAPI::Params textParams (std::initializer_list<std::pair<const char*, const char*>> entries)
{
    VTAPI::Params params;
    for (const auto& [name, value] : entries)
        params.insert ({ name, { juce::String::fromUTF8 (value), TextPart } });
    return params;
}

// An HttpException passes through to the test. An answer that is not JSON parses to a void var,
// whose fields then read as empty strings.
juce::var echoCall (VTAPI::Endpoint endpoint, const std::vector<juce::String>& args, const VTAPI::Params& params = {},
                    VTHttpProgress* progress = nullptr)
{
    return juce::JSON::parse (VTAPI::call (endpoint, args, params, progress));
}

// Hands the exception back so that the test can check its code and message. A call that succeeds
// is recorded as a failure without stopping the test, and the returned code -1 then fails the
// caller's own comparison as well.
VTHttp::HttpException callFailure (VTAPI::Endpoint endpoint, const std::vector<juce::String>& args,
                                   const VTAPI::Params& params = {}, VTHttpProgress* progress = nullptr)
{
    try
    {
        const auto answer = VTAPI::call (endpoint, args, params, progress);
        ADD_FAILURE() << "succeeded with: " << answer;
    }
    catch (const VTHttp::HttpException& e)
    {
        return e;
    }

    return { -1, "no exception" };
}

juce::String sha256Of (const juce::File& file)
{
    return juce::SHA256 (file).toHexString();
}
} // namespace

// One emulator serves the whole suite, while each test gets its own settings file and a fresh REST
// client whose routes lead to the echo routes. Whatever a test changes in the emulator or the
// request layer must therefore be undone in TearDown.
class VTAPICallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { service = std::make_unique<DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override
    {
        // A client left by an earlier test would bring its token and environment along.
        VTAPI::deleteInstance();
        settings = std::make_unique<juce::PropertiesFile> (vt::test::makeTempFolder ("settings").getChildFile ("test.settings"),
                                                           UserSettings::getOptions());

        const auto folder = vt::test::environmentsFolder();
        folder.createDirectory();
        const auto echo = folder.getChildFile ("EchoEnvironment");
        echo.replaceWithText (vt::test::echoConfiguration (*service));
        // The selection must be stored before the settings are handed over, because
        // setUserSettings() is what loads the selected environment.
        settings->setValue (UserSettings::SELECTED_ENVIRONMENT, echo.getFullPathName());
        VTAPI::getInstance()->setUserSettings (settings.get());
        // Stops the test when the environment did not load whole. The number has to follow the
        // built-in endpoint table.
        ASSERT_EQ (VTAPI::getInstance()->getEndpoints().size(), 55u);
    }

    void TearDown() override
    {
        vt::test::resetRequestLayer();
        // The emulator outlives the test, so an unused fault would otherwise hit a later one.
        service->clearFaults();
    }

    static std::unique_ptr<DevService> service;
    // The client gets only a bare pointer to these settings; TearDown deletes the client while
    // they still exist.
    std::unique_ptr<juce::PropertiesFile> settings;
};

std::unique_ptr<DevService> VTAPICallTest::service;

TEST_F (VTAPICallTest, EveryEndpointGoesToItsRouteWithItsMethod)
{
    // Expectations come from the built-in table, not from the loaded one, whose routes already
    // carry the echo prefix.
    const auto table = vt::test::builtinConfiguration ("DefaultEnvironment")["endpoints"];
    const auto params = textParams ({ { "a", "1" } });

    for (const auto& [key, endpoint] : ENDPOINTS)
    {
        const auto type = table[juce::Identifier (key)]["Type"].toString();
        const auto route = table[juce::Identifier (key)]["Route"].toString();

        std::vector<juce::String> args;
        auto expectedPath = "/_test/echo/" + route;
        // Replaces the first '$' on each pass and collects the same number as an argument:
        // "sounds/$/rate/$" becomes "sounds/10/rate/11" with the arguments 10 and 11. The numbers
        // contain no '$', so the loop ends.
        for (int i = 0; expectedPath.containsChar ('$'); ++i)
        {
            args.push_back (juce::String (10 + i));
            expectedPath = expectedPath.replaceSection (expectedPath.indexOfChar ('$'), 1, juce::String (10 + i));
        }

        const auto answer = echoCall (endpoint, args, params);
        EXPECT_EQ (answer["path"].toString(), expectedPath) << key;
        // POST_FORM is the table's own word for a multipart post; on the wire the method is POST.
        EXPECT_EQ (answer["method"].toString(), type == "POST_FORM" ? "POST" : type) << key;

        // The type alone decides what becomes of the same parameter: GET drops it, POST_FORM wraps
        // it in a multipart body, and the other types send it form-encoded with a trailing
        // ampersand.
        if (type == "GET")
            EXPECT_EQ (answer["body"].toString(), "") << key;
        else if (type == "POST_FORM")
            EXPECT_TRUE (answer["headers"]["Content-Type"].toString().startsWith ("multipart/form-data; boundary=")) << key;
        else
            EXPECT_EQ (answer["body"].toString(), "a=1&") << key;
    }
}

TEST_F (VTAPICallTest, PathArgumentsFillTheRouteOneSegmentEach)
{
    struct Case
    {
        VTAPI::Endpoint endpoint;
        std::vector<juce::String> args;
        const char* path;
    };

    // Arguments fill the placeholders from the left; surplus ones are ignored and a placeholder
    // without an argument stays '$'. Each argument is percent-encoded, so "a/b" remains one
    // segment. A '$' inside an argument must not count as the next placeholder: filling "a$b" and
    // then "5" in plain text would give "sounds/a5b/rate/$". Dots are refused only as "." or "..",
    // so "..." and ".a" pass.
    const Case cases[] {
        { VTAPI::rateSound, { "12", "5" }, "sounds/12/rate/5" },
        { VTAPI::getPack, {}, "sounds/pack/$" },
        { VTAPI::rateSound, { "a$b", "5" }, "sounds/a%24b/rate/5" },
        { VTAPI::rateSound, { "a/b", "5" }, "sounds/a%2Fb/rate/5" },
        { VTAPI::rateSound, { "1", "2", "3" }, "sounds/1/rate/2" },
        { VTAPI::rateSound, { "1" }, "sounds/1/rate/$" },
        { VTAPI::rateSound, { "...", ".a" }, "sounds/.../rate/.a" },
        { VTAPI::getSoundDetail, { juce::String::fromUTF8 ("é b?c#d") }, "sounds/detail/%C3%A9%20b%3Fc%23d" },
        { VTAPI::getSoundDetail, { "v1.2-x_y~z" }, "sounds/detail/v1.2-x_y~z" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (echoCall (c.endpoint, c.args)["path"].toString(), "/_test/echo/" + juce::String (c.path)) << c.path;

    EXPECT_EQ (echoCall (VTAPI::rateSound, { "12", "5" })["method"].toString(), "PUT");
}

TEST_F (VTAPICallTest, DotPathArgumentsAreRefusedBeforeSending)
{
    // A server decodes "%2E%2E" to ".." and climbs to the parent route: such arguments never leave.
    // A server that decodes "%2F" or "%5C" before normalising climbs through a dot piece between separators.
    const std::vector<std::vector<juce::String>> cases { { ".." },       { "." },       { "12", ".." },  { "..", "5" },
                                                         { "a/../.." },  { "../x" },    { "x/.." },      { "a/./b" },
                                                         { "a\\..\\b" }, { "..\\x" },  { "12", "x/../y" } };
    // The emulator is shared, so echo requests logged by earlier tests would spoil the check at
    // the end.
    service->forgetRequests();

    for (const auto& args : cases)
    {
        // The number of arguments picks a route with as many placeholders: one for getSoundDetail,
        // two for rateSound.
        const auto e = callFailure (args.size() == 1 ? VTAPI::getSoundDetail : VTAPI::rateSound, args);
        // Code 0 is neither an HTTP status nor a libcurl error, which sets a refusal before
        // sending apart from a failed request.
        EXPECT_EQ (e.code, 0) << args.front();
        EXPECT_EQ (e.message, "Invalid path argument");
    }

    for (const auto& request : service->recentRequests())
        EXPECT_FALSE (request["path"].toString().startsWith ("/_test/echo/")) << request["path"].toString();
}

TEST_F (VTAPICallTest, BodiesAreFormEncodedInNameOrder)
{
    struct Case
    {
        VTAPI::Params params;
        const char* body;
    };

    // A name may occur more than once; both "styles[]" entries must arrive, in the order they were
    // inserted.
    VTAPI::Params styles = textParams ({ { "page", "2" }, { "title", "a b" } });
    styles.insert ({ "styles[]", { "5", TextPart } });
    styles.insert ({ "styles[]", { "7", TextPart } });

    // Outside a multipart post a file part is sent as its path text, so this file need not exist.
    VTAPI::Params file;
    file.insert ({ "file", { "/tmp/x y.wav", FilePart } });

    // Names are sorted by character code, so "B" (0x42) comes before "_" (0x5F) and "a" (0x61).
    // Names are sent as they are, hence the bare "styles[]", while values are percent-encoded byte
    // by byte: "é" is the two bytes C3 A9. Each pair ends with '&', the last one too.
    const Case cases[] {
        { styles, "page=2&styles[]=5&styles[]=7&title=a%20b&" },
        { textParams ({ { "b", "2" }, { "a", "1" } }), "a=1&b=2&" },
        { textParams ({ { "v", "x&y=z+w/" } }), "v=x%26y%3Dz%2Bw%2F&" },
        { textParams ({ { "v", "é" } }), "v=%C3%A9&" },
        { textParams ({ { "v", "_-.~()!*'" } }), "v=_-.~()%21%2A%27&" },
        { textParams ({ { "B", "1" }, { "a", "2" }, { "_", "3" } }), "B=1&_=3&a=2&" },
        { {}, "" },
        { file, "file=%2Ftmp%2Fx%20y.wav&" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (echoCall (VTAPI::getSounds, { "1" }, c.params)["body"].toString(), juce::String (c.body)) << c.body;

    // A GET sends none of its parameters, neither as body nor as query.
    const auto get = echoCall (VTAPI::getStyles, {}, styles);
    EXPECT_EQ (get["body"].toString(), "");
    EXPECT_EQ (get["query"].getDynamicObject()->getProperties().size(), 0);
}

TEST_F (VTAPICallTest, BearerTokenGoesWithEveryKindOfRequest)
{
    for (const auto endpoint : { VTAPI::currentUser, VTAPI::login, VTAPI::createPack })
    {
        // An empty token must leave the header out altogether. It is cleared on each round because
        // the round before left "abc" set.
        VTAPI::getInstance()->setToken ({});
        EXPECT_FALSE (echoCall (endpoint, {})["headers"].getDynamicObject()->hasProperty ("Authorization"));

        VTAPI::getInstance()->setToken ("abc");
        const auto headers = echoCall (endpoint, {})["headers"];
        EXPECT_EQ (headers["Authorization"].toString(), "Bearer abc");
        EXPECT_EQ (headers["Accept"].toString(), "application/json");
        EXPECT_EQ (headers["User-Agent"].toString(), USER_AGENT);
    }
}

TEST_F (VTAPICallTest, MultipartPostSendsTextAndFileParts)
{
    const auto folder = vt::test::makeTempFolder ("upload");
    const auto cover = folder.getChildFile ("cover.png");
    // No NUL bytes: the echoed body must stay parsable as JUCE JSON.
    juce::MemoryBlock content (300000);
    // Gives the values 1 to 255 and never 0: index 254 yields 255 and index 255 starts again at 1.
    for (size_t i = 0; i < content.getSize(); ++i)
        content[i] = static_cast<char> (1 + i % 255);
    cover.replaceWithData (content.getData(), content.getSize());

    VTAPI::Params params = textParams ({ { "title", "My pack" }, { "description", "é & more" } });
    params.insert ({ "thumbnail", { cover.getFullPathName(), FilePart } });
    // A part whose type is neither text nor file is left out, so four entries give three parts.
    params.insert ({ "ignored", { "x", static_cast<PostFormPartType> (7) } });

    RecordingProgress progress;
    const auto answer = echoCall (VTAPI::editPack, { "42" }, params, &progress);

    EXPECT_EQ (answer["path"].toString(), "/_test/echo/sounds/pack/42");
    const auto* parts = answer["parts"].getArray();
    ASSERT_NE (parts, nullptr);
    ASSERT_EQ (parts->size(), 3);

    // Parts are sent in name order, although "title" was inserted first.
    EXPECT_EQ ((*parts)[0]["name"].toString(), "description");
    EXPECT_TRUE ((*parts)[0]["filename"].isVoid());
    EXPECT_EQ (answer["form"]["description"][0].toString(), juce::String::fromUTF8 ("é & more"));

    EXPECT_EQ ((*parts)[1]["name"].toString(), "thumbnail");
    // Only the file's name is sent, not its folder.
    EXPECT_EQ ((*parts)[1]["filename"].toString(), "cover.png");
    // The bytes are not a PNG image, so the type comes from the file name.
    EXPECT_EQ ((*parts)[1]["content_type"].toString(), "image/png");
    EXPECT_EQ ((int)(*parts)[1]["size"], 300000);
    EXPECT_EQ ((*parts)[1]["sha256"].toString(), sha256Of (cover));

    EXPECT_EQ ((*parts)[2]["name"].toString(), "title");
    EXPECT_EQ (answer["form"]["title"][0].toString(), "My pack");

    // The total covers the text parts and the multipart framing too, so it exceeds the file's
    // 300000 bytes.
    EXPECT_GT (progress.largestTotal(), 300000.0);
    // This pair closes the progress of a post; the test of refused statuses expects it after a
    // failure as well.
    EXPECT_EQ (progress.last(), (std::pair<double, double> { -1.0, 1.0 }));
}

TEST_F (VTAPICallTest, MultipartPostAcceptsOnlyOkAndCreated)
{
    const auto path = "/_test/echo/sounds/collection";

    service->injectFault (fault (path, "status", 201));
    EXPECT_EQ (juce::JSON::parse (VTAPI::call (VTAPI::createCollection, {}, textParams ({ { "t", "x" } }), nullptr))["status"]
                   .toString(),
               "201");

    // Even 204, a success by HTTP's own rules, is an error for a multipart post. The status itself
    // becomes the exception's code.
    for (const int status : { 204, 302, 500 })
    {
        RecordingProgress progress;
        service->injectFault (fault (path, "status", status));
        const auto e = callFailure (VTAPI::createCollection, {}, textParams ({ { "t", "x" } }), &progress);
        EXPECT_EQ (e.code, status);
        EXPECT_EQ (e.message, "");
        EXPECT_EQ (progress.last(), (std::pair<double, double> { -1.0, 1.0 }));
    }

    // A form-encoded request takes a 204 as success.
    service->injectFault (fault ("/_test/echo/sounds/collection/5", "status", 204));
    EXPECT_EQ (VTAPI::call (VTAPI::deleteCollection, { "5" }, {}, nullptr), "");
}

TEST_F (VTAPICallTest, FailuresReachTheCallerWithTheirCodes)
{
    std::atomic<int> checks { 0 };
    // The handler refers to the local counter; TearDown sets it back to null so that no later test
    // calls it.
    VTHttp::m_checkOnlineHandler = [&] { ++checks; };

    // Broken transfers of both kinds: libcurl's code and text, after the online check.
    service->injectFault (fault ("/_test/echo/sounds/collection", "reset", true));
    const auto reset = callFailure (VTAPI::createCollection, {}, textParams ({ { "t", "x" } }));
    // Which code libcurl reports depends on the moment the connection breaks, so three are
    // accepted.
    EXPECT_TRUE (reset.code == CURLE_GOT_NOTHING || reset.code == CURLE_RECV_ERROR || reset.code == CURLE_SEND_ERROR)
        << reset.code;
    EXPECT_EQ (reset.message, curl_easy_strerror ((CURLcode)reset.code));
    EXPECT_EQ (checks, 1);

    service->injectFault (fault ("/_test/echo/sounds/styles", "truncate", true));
    EXPECT_EQ (callFailure (VTAPI::getStyles, {}).code, CURLE_PARTIAL_FILE);
    EXPECT_EQ (checks, 2);

    // A file part that cannot be read fails the post; it never reads as a success.
    VTAPI::Params missing;
    missing.insert ({ "thumbnail", { vt::test::makeTempFolder ("none").getChildFile ("gone.png").getFullPathName(), FilePart } });
    const auto unreadable = callFailure (VTAPI::createPack, {}, missing);
    // HTTP statuses start at 100, so a code from 1 to 99 comes from libcurl and not from a
    // server's answer. The exact code is left open.
    EXPECT_GT (unreadable.code, 0);
    EXPECT_LT (unreadable.code, 100);

    // Cancelled posts of both kinds: 42, no online check.
    const int before = checks;
    for (const auto endpoint : { VTAPI::createPack, VTAPI::getSounds })
    {
        // The long delay holds back the answer, so the cancellation is what ends the call.
        service->injectFault (fault ("/_test/echo/sounds/*", "delay_ms", 20000));
        RecordingProgress progress;
        // Set before the call, so the first time the request layer asks, the answer is already
        // yes.
        progress.cancel = true;
        const auto cancelled = callFailure (endpoint, { "1" }, textParams ({ { "t", "x" } }), &progress);
        EXPECT_EQ (cancelled.code, CURLE_ABORTED_BY_CALLBACK);
        EXPECT_EQ (cancelled.message, "Operation was aborted by an application callback");
        // A cancelled request may end before it uses up its fault, which would then delay the next
        // one.
        service->clearFaults();
    }
    EXPECT_EQ (checks, before);

    // The not-JSON page comes back as it is, for the caller to parse.
    service->injectFault (fault ("/_test/echo/users/auth/me", "not_json", true));
    EXPECT_EQ (VTAPI::call (VTAPI::currentUser, {}, {}, nullptr), "<html><body>Service unavailable</body></html>");
}

TEST_F (VTAPICallTest, SignsInAndReadsTheProfileThroughTheRealRoutes)
{
    // Replaces the echo environment in the settings; the client picks it up only when it is given
    // the settings again.
    service->installEnvironment (*settings);
    auto& api = *VTAPI::getInstance();
    api.setUserSettings (settings.get());
    ASSERT_EQ (api.getApiURL(), service->apiUrl());
    EXPECT_EQ (api.getOnlineCheckURL(), service->baseUrl() + "probe");

    // Without a token the profile is refused. The same code for a wrong password below comes from
    // the sign-in route itself.
    EXPECT_EQ (callFailure (VTAPI::currentUser, {}).code, 401);
    EXPECT_EQ (callFailure (VTAPI::login, {}, textParams ({ { "email", DevService::demoEmail }, { "password", "wrong" } })).code,
               401);

    const auto login = VTAPI::call (
        VTAPI::login, {}, textParams ({ { "email", DevService::demoEmail }, { "password", DevService::demoPassword } }), nullptr);
    // From here on the client adds this token to its calls, which is what makes the two profile
    // calls succeed.
    api.setToken (juce::JSON::parse (login)["token"].toString());
    ASSERT_TRUE (api.getToken().isNotEmpty());

    EXPECT_EQ (juce::JSON::parse (VTAPI::call (VTAPI::currentUser, {}, {}, nullptr))["email"].toString(), DevService::demoEmail);
    EXPECT_TRUE (juce::JSON::parse (VTAPI::call (VTAPI::currentUserSpace, {}, {}, nullptr)).hasProperty ("maxAvailableStorage"));
}

TEST_F (VTAPICallTest, CallsDuringAReloadSeeOneWholeEnvironment)
{
    // A second environment whose base URL and routes both differ: a call that took the base URL of one and
    // the route of the other would land on an unknown path.
    auto other = juce::JSON::parse (vt::test::echoConfiguration (*service));
    // Both environments reach an echo route, but split the address differently: one has the prefix
    // in the route, the other in the base URL along with "b/". Mixed, they give
    // "_test/echo/b/_test/echo/sounds/detail/1" or plain "sounds/detail/1", and neither matches a
    // path the workers accept.
    other.getDynamicObject()->setProperty ("apiURL", service->baseUrl() + "_test/echo/b/");
    for (const auto& endpoint : other["endpoints"].getDynamicObject()->getProperties())
        endpoint.value.getDynamicObject()->setProperty (
            "Route", endpoint.value["Route"].toString().fromFirstOccurrenceOf ("_test/echo/", false, false));

    const auto echo = juce::File (settings->getValue (UserSettings::SELECTED_ENVIRONMENT));
    const auto otherFile = echo.getSiblingFile ("OtherEnvironment");
    otherFile.replaceWithText (juce::JSON::toString (other));

    std::atomic<bool> stop { false };
    std::atomic<int> good { 0 }, bad { 0 };
    std::vector<std::unique_ptr<std::thread>> workers;

    for (int i = 0; i < 4; ++i)
        workers.push_back (std::make_unique<std::thread> (
            [&]
            {
                while (!stop)
                {
                    try
                    {
                        const auto path = echoCall (VTAPI::getSoundDetail, { "1" })["path"].toString();
                        // Either environment is fine, since a reload may fall before or after the
                        // call; only a mixture counts as bad.
                        const bool whole = path == "/_test/echo/sounds/detail/1" || path == "/_test/echo/b/sounds/detail/1";
                        (whole ? good : bad)++;
                    }
                    catch (const VTHttp::HttpException&)
                    {
                        // A mixed address can also miss the echo routes and fail outright, so an
                        // exception counts as bad too.
                        bad++;
                    }
                }
            }));

    // Reload on the message thread, alternating between the two, while the workers call.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // Ends after 200 good calls or ten seconds, whichever comes first; running out of time shows
    // below as too few good calls. Even rounds load the other environment, so the first reload
    // already makes a change.
    for (int i = 0; good < 200 && juce::Time::getMillisecondCounter() < deadline; ++i)
    {
        settings->setValue (UserSettings::SELECTED_ENVIRONMENT, (i % 2 == 0 ? otherFile : echo).getFullPathName());
        VTAPI::getInstance()->setUserSettings (settings.get());
    }

    // The workers use this test's locals and must be joined before those go; destroying a
    // std::thread that is still joinable would terminate the process.
    stop = true;
    for (auto& worker : workers)
        worker->join();

    EXPECT_GE (good.load(), 200);
    EXPECT_EQ (bad.load(), 0);
}
