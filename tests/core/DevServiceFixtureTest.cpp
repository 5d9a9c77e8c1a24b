// The emulator fixture itself: it starts, signs the demo account in, writes a complete environment and
// applies injected faults. Client code is tested against it elsewhere.
#include "support/DevService.h"

#include <gtest/gtest.h>

using vt::test::DevService;

TEST (DevServiceFixture, StartsSignsInAndWritesEnvironment)
{
    DevService service;

    const auto token = service.signIn();
    EXPECT_GE (token.length(), 32);
    EXPECT_EQ (service.signIn (DevService::demoEmail, "wrong"), "");

    const auto environment = juce::JSON::parse (service.environmentFile());
    EXPECT_EQ (environment["apiURL"].toString(), service.apiUrl());
    // An exact count, so adding or dropping an endpoint fails here until the number is changed
    // too.
    EXPECT_EQ (environment["endpoints"].getDynamicObject()->getProperties().size(), 55);

    const auto me = service.send ("GET", "api/v3/users/auth/me", {}, { "Authorization: Bearer " + token });
    EXPECT_EQ (me.status, 200);
    EXPECT_EQ (juce::JSON::parse (me.body)["email"].toString(), DevService::demoEmail);

    EXPECT_EQ (service.send ("GET", "api/v3/users/auth/me").status, 401);
    EXPECT_EQ (service.send ("GET", "api/v3/users/auth/me", {}, { "Authorization: Bearer nonsense" }).status, 401);
}

TEST (DevServiceFixture, InjectedFaultsApplyToMatchingRequestsOnly)
{
    DevService service;
    // The juce::var made below holds a counted reference to this object, so it is not deleted
    // here.
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/files/*");
    rule->setProperty ("status", 503);
    rule->setProperty ("times", 1);
    service.injectFault (juce::var (rule));

    // send() takes a path relative to the base URL, so the base is cut off and whatever the
    // signing added is kept.
    const auto file = service.signedUrl ("files/gen/10/a").fromFirstOccurrenceOf (service.baseUrl(), false, false);
    EXPECT_EQ (service.send ("GET", "probe").status, 204);
    EXPECT_EQ (service.send ("GET", file).status, 503);
    EXPECT_EQ (service.send ("GET", file).status, 200);
    // Without the signed URL's additions the same file is refused, which shows that the 200 above
    // depended on them.
    EXPECT_EQ (service.send ("GET", "files/gen/10/a").status, 403);
    EXPECT_GE (service.recentRequests().size(), 3);
}
