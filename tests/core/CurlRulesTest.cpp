// The rules every libcurl handle carries: which hosts are never reached through a proxy.
#include "core/CurlRules.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

TEST (CurlRules, LoopbackIsNeverProxiedAndTheUsersExceptionsStay)
{
    const juce::String loopback { "localhost,127.0.0.0/8,::1" };

    struct Case
    {
        std::optional<std::string> lower, upper;
        juce::String expected;
    };

    const Case cases[] {
        { std::nullopt, std::nullopt, loopback },
        { std::nullopt, ".corp.example", loopback + ",.corp.example" },
        { "intranet.example, 10.0.0.0/8", "ignored.example", loopback + ",intranet.example, 10.0.0.0/8" },
        { "", "upper.example", loopback + ",upper.example" },
        { "*", std::nullopt, "*" },
    };

    for (const auto& c : cases)
    {
        vt::test::ScopedEnvironment environment;
        environment.set ("no_proxy", c.lower);
        environment.set ("NO_PROXY", c.upper);
        EXPECT_EQ (CurlRules::noProxyHosts(), c.expected) << c.lower.value_or ("-") << " " << c.upper.value_or ("-");
    }
}

TEST (CurlRules, NewHandlesCarryTheRules)
{
    auto* handle = CurlRules::newEasyHandle();
    ASSERT_NE (handle, nullptr);

    // libcurl refuses any scheme but http and https before connecting.
    curl_easy_setopt (handle, CURLOPT_URL, "file:///etc/hostname");
    // This code means that the scheme itself was refused. A handle that allowed file URLs would
    // read the file or fail with a different code.
    EXPECT_EQ (curl_easy_perform (handle), CURLE_UNSUPPORTED_PROTOCOL);
    curl_easy_cleanup (handle);

    // A null handle has to be accepted; the test passes here by not crashing.
    CurlRules::apply (nullptr);
}
