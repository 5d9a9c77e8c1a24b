// Secrets never reach a log: each redaction form on the texts the request layer logs.
#include "server/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char* input;
    const char* expected;
};
} // namespace

TEST (LogRedaction, FormBodiesLoseSecretValuesOnly)
{
    const Case cases[] {
        { "", "" },
        { "email=a%40b.example&password=p%40ss&", "email=[redacted]&password=[redacted]&" },
        { "page=2&styles[]=5&title=a%20b&", "page=2&styles[]=5&title=a%20b&" },
        { "new_password=x&refresh_token=y&client_secret=z",
          "new_password=[redacted]&refresh_token=[redacted]&client_secret=[redacted]" },
        { "key[]=C&author=me&", "key[]=C&author=me&" },
        { "Password=x", "Password=[redacted]" },
        { "pass%77ord=x&", "pass%77ord=[redacted]&" },
        { "/home/user/sound.wav", "/home/user/sound.wav" },
        { "flag&token=t&&=x&", "flag&token=[redacted]&&=x&" },
        { "title=caf\xc3\xa9&secret=\xc3\xbc", "title=caf\xc3\xa9&secret=[redacted]" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::formBody (juce::String::fromUTF8 (c.input)), juce::String::fromUTF8 (c.expected)) << c.input;
}

TEST (LogRedaction, ALongFormBodyKeepsEveryFieldAndLosesItsSecret)
{
    // A download request names thousands of sounds.
    std::string fields;

    for (int i = 0; i < 20000; ++i)
        fields += "soundIds[]=" + std::to_string (200000000 + i) + "&";

    EXPECT_EQ (LogRedaction::formBody (juce::String (fields + "api_key=k")), juce::String (fields + "api_key=[redacted]"));
}

TEST (LogRedaction, JsonAnswersLoseSecretMembers)
{
    const Case cases[] {
        { R"({"token": "abc.def"})", R"({"token": "[redacted]"})" },
        { R"({"token":"a\"b","id":5})", R"({"token":"[redacted]","id":5})" },
        { R"({"user":{"accessToken":"x","name":"token"}})", R"({"user":{"accessToken":"[redacted]","name":"token"}})" },
        { R"({"tok)", R"({"tok)" },
        { R"({"token": "cut off)", R"({"token": "[redacted]")" },
        { R"(["token", "password"])", R"(["token", "password"])" },
        { R"({"url":"https://store.example/up?X-Signature=abc&e=1","n":1})",
          R"({"url":"https://store.example/up?[redacted]","n":1})" },
        { R"({"url":"https:\/\/store.example\/up?sig=abc"})", R"({"url":"https:\/\/store.example\/up?[redacted]"})" },
        { "<html>no json</html>", "<html>no json</html>" },
        { R"({"title":"é ü","token":"ü"})", R"({"title":"é ü","token":"[redacted]"})" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::jsonText (juce::String::fromUTF8 (c.input)), juce::String::fromUTF8 (c.expected)) << c.input;
}

TEST (LogRedaction, UrlsLoseTheirQueryStrings)
{
    EXPECT_EQ (LogRedaction::urls ("PUT: https://store.example/a/b?sig=1&exp=2 done"),
               "PUT: https://store.example/a/b?[redacted] done");
    EXPECT_EQ (LogRedaction::urls ("http://127.0.0.1:5/api/v3/users/auth/me"), "http://127.0.0.1:5/api/v3/users/auth/me");
    EXPECT_EQ (LogRedaction::urls ("Is it? Yes."), "Is it? Yes.");
    EXPECT_EQ (LogRedaction::token ("abc"), "[redacted]");
    EXPECT_EQ (LogRedaction::token (""), "");
}

TEST (LogRedaction, HeadersLoseCredentials)
{
    const auto out = LogRedaction::headers ("POST /up?sig=abc HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer abc\r\n"
                                            "Cookie: s=1\r\nX-Api-Token: t\r\nAccept: application/json\r\n\r\n");
    EXPECT_EQ (out,
               "POST /up?[redacted] HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: [redacted]\r\n"
               "Cookie: [redacted]\r\nX-Api-Token: [redacted]\r\nAccept: application/json\r\n\r\n");

    EXPECT_EQ (LogRedaction::headers ("Set-Cookie: session=xyz; Path=/\r\n"), "Set-Cookie: [redacted]\r\n");
    EXPECT_EQ (LogRedaction::headers ("Location: https://a.example/b?token=1\r\n"),
               "Location: https://a.example/b?[redacted]\r\n");
    EXPECT_EQ (LogRedaction::headers ("HTTP/1.1 200 OK\r\n"), "HTTP/1.1 200 OK\r\n");
}

TEST (LogRedaction, SecretMembersOfAnyTypeAndFormTextInValues)
{
    const Case cases[] {
        { R"({"query": {"X-Signature": ["abc"], "page": ["2"]}})", R"({"query": {"X-Signature": "[redacted]", "page": ["2"]}})" },
        { R"({"password": {"a": "}", "b": [1]}, "n": 1})", R"({"password": "[redacted]", "n": 1})" },
        { R"({"token": 12345, "n": true})", R"({"token": "[redacted]", "n": true})" },
        { R"({"body": "email=a&password=x&", "t": "a=b"})", R"({"body": "email=[redacted]&password=[redacted]&", "t": "a=b"})" },
        { R"(["password=x", "plain"])", R"(["password=[redacted]", "plain"])" },
        { R"({"a":")", R"({"a":")" },
        { R"({"token": [1, 2)", R"({"token": "[redacted]")" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::jsonText (c.input), juce::String (c.expected)) << c.input;
}

TEST (LogRedaction, UrlCredentialsInEveryPlace)
{
    const Case cases[] {
        // The user part, with or without a password.
        { "GET https://ann:pa55@store.example/x done", "GET https://[redacted]@store.example/x done" },
        { "https://token-abc@store.example", "https://[redacted]@store.example" },
        { "mail ann@velkora.example stays", "mail ann@velkora.example stays" },
        // The fragment, alone or after a query.
        { "https://a.example/cb#access_token=t1&x=1", "https://a.example/cb#[redacted]" },
        { "https://a.example/cb?code=1#access_token=t1", "https://a.example/cb?[redacted]" },
        // Paths with a query, as request targets, JSON values and pseudo-headers carry them.
        { "Location: /files/gen/1/a?expires=1&signature=s1", "Location: /files/gen/1/a?[redacted]" },
        { "[:path: /api/x?signature=s1&e=1]", "[:path: /api/x?[redacted]" },
        { "Is it? Yes. C# too.", "Is it? Yes. C# too." },
        { "/home/ann/sound.wav", "/home/ann/sound.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::urls (c.input), juce::String (c.expected)) << c.input;
}

TEST (LogRedaction, AnswersWithEscapedNamesRelativeUrlsOrFormEncoding)
{
    const Case cases[] {
        // Member names and values written with escapes.
        { R"({"p\u0061ssword": "x", "n": 1})", R"({"p\u0061ssword": "[redacted]", "n": 1})" },
        { R"({"\u0074oken":{"a":1}})", R"({"\u0074oken":"[redacted]"})" },
        { R"({"url": "https:\/\/a.example\/x\u003Fsig=s1"})", R"({"url": "https://a.example/x?[redacted]"})" },
        { R"({"b": "p\u0061ss=x"})", R"({"b": "pass=[redacted]"})" },
        // A signed query in a relative URL, plain or with escaped slashes.
        { R"({"file": "/files/gen/1/a?expires=1&sig=s1", "n": 2})", R"({"file": "/files/gen/1/a?[redacted]", "n": 2})" },
        { R"({"file": "\/files\/a?sig=s1"})", R"({"file": "\/files\/a?[redacted]"})" },
        // A form-encoded answer.
        { "access_token=t1&scope=read&expires_in=3600", "access_token=[redacted]&scope=read&expires_in=3600" },
        { "  refresh_token=t2", "  refresh_token=[redacted]" },
        // The service's own fields keep their rule by name.
        { R"({"token": "t3", "id": 7})", R"({"token": "[redacted]", "id": 7})" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::jsonText (c.input), juce::String (c.expected)) << c.input;
}

TEST (LogRedaction, Http2InfoLinesLoseHeaderValues)
{
    // libcurl's forms of request headers over HTTP/2: info lines, then the request as header lines.
    const Case cases[] {
        { "h2h3 [authorization: Bearer t1]\n", "h2h3 [authorization: [redacted]]\n" },
        { "h2h3 [cookie: s=c1]\n", "h2h3 [cookie: [redacted]]\n" },
        { "h2h3 [x-api-token: t2]\n", "h2h3 [x-api-token: [redacted]]\n" },
        { "[HTTP/2] [1] [authorization: Bearer t1]\n", "[HTTP/2] [1] [authorization: [redacted]]\n" },
        { "h2h3 [authorization: Bearer cut-off", "h2h3 [authorization: [redacted]" },
        { "h2h3 [:path: /x?signature=s1]\n", "h2h3 [:path: /x?[redacted]\n" },
        { "h2h3 [:method: GET]\n", "h2h3 [:method: GET]\n" },
        { "h2h3 [accept: application/json]\n", "h2h3 [accept: application/json]\n" },
        { "GET /x?signature=s1 HTTP/2\r\nauthorization: Bearer t1\r\n",
          "GET /x?[redacted] HTTP/2\r\nauthorization: [redacted]\r\n" },
        { "Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)\n", "Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::headers (c.input), juce::String (c.expected)) << c.input;
}

TEST (LogRedaction, AnswerBodiesAreCutToABoundedPrefix)
{
    EXPECT_EQ (LogRedaction::answerBody (R"({"token": "t1"})"), R"({"token": "[redacted]"})");

    const auto large = R"({"token": "t1", "items": [)" + juce::String::repeatedString ("1234567, ", 100000) + "1]}";
    const auto logged = LogRedaction::answerBody (large);
    EXPECT_LE (logged.getNumBytesAsUTF8(), (size_t)LogRedaction::maxLoggedBodyBytes + 64);
    EXPECT_TRUE (logged.startsWith (R"({"token": "[redacted]", "items": [1234567, )"));
    EXPECT_TRUE (logged.endsWith (" [... " + juce::String ((int)large.getNumBytesAsUTF8()) + " bytes in all]"));

    // A cut in the middle of a character keeps the text valid.
    const auto accents = juce::String::repeatedString (juce::String::fromUTF8 ("é"), LogRedaction::maxLoggedBodyBytes);
    EXPECT_TRUE (LogRedaction::answerBody (accents).startsWith (juce::String::fromUTF8 ("éé")));
}
