// Secrets never reach a log: each redaction form on the texts the request layer logs.
#include "server/LogRedaction.h"

#include <gtest/gtest.h>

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
        { "email=a%40b.example&password=p%40ss&", "email=a%40b.example&password=[redacted]&" },
        { "page=2&styles[]=5&title=a%20b&", "page=2&styles[]=5&title=a%20b&" },
        { "new_password=x&refresh_token=y&client_secret=z",
          "new_password=[redacted]&refresh_token=[redacted]&client_secret=[redacted]" },
        { "key[]=C&author=me&", "key[]=C&author=me&" },
        { "Password=x", "Password=[redacted]" },
        { "pass%77ord=x&", "pass%77ord=[redacted]&" },
        { "/home/user/sound.wav", "/home/user/sound.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::formBody (c.input), juce::String (c.expected)) << c.input;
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
        { R"({"body": "email=a&password=x&", "t": "a=b"})", R"({"body": "email=a&password=[redacted]&", "t": "a=b"})" },
        { R"(["password=x", "plain"])", R"(["password=[redacted]", "plain"])" },
        { R"({"a":")", R"({"a":")" },
        { R"({"token": [1, 2)", R"({"token": "[redacted]")" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogRedaction::jsonText (c.input), juce::String (c.expected)) << c.input;
}
