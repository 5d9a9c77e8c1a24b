// Error reports name the signed-in user as the model holds it: its id and the digest of its address.
#include "core/ErrorTrackingReporter.h"
#include "model/VTUser.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

TEST (ErrorTrackingUser, ReportsNameTheSignedInProfileAndNoneWithoutIt)
{
    vtrl::helpers::ErrorTrackingReporter reporter ({ "velkora-harbex@1.2.3", {}, vt::test::makeTempFolder ("reports") });

    auto user = std::make_shared<VTUser>();
    user->id = -12;
    user->email = "jo.doe@velkora.example";
    reporter.setUser (user);

    EXPECT_EQ (reporter.getUser()["id"].toString(), "-12");
    EXPECT_EQ (reporter.getUser()["email"].toString(),
               juce::MD5 (juce::String ("jo.doe@velkora.example").toUTF8()).toHexString());

    reporter.setUser (std::shared_ptr<VTUser>());
    EXPECT_TRUE (reporter.getUser().isVoid());
}
