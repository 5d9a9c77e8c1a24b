// The user profile: storage figures in as numbers and out as decimal text, the avatar made once, and the
// profile read safely while another thread rewrites it.
#include "model/VTUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Text that is not valid JSON yields a void var, which reads like an object without keys, so a
// typing error in a literal shows up only as zeros.
juce::var parse (const char* json)
{
    return juce::JSON::parse (json);
}

TEST (VTUserTest, FreshProfileWritesEmptyFieldsAndMakesTheAvatar)
{
    VTUser user;
    const auto data = user.getData();

    // Comparing the whole text pins the order of the fields as well as their values. The storage
    // figures are quoted, while id and permissions are numbers.
    EXPECT_EQ (juce::JSON::toString (data, true),
               R"({"id": 0, "permissions": 0, "name": "", "email": "", "firstname": "", "lastname": "", "aboutme": "", )"
               R"("userimage": "", "maxAvailableStorage": "0", "uploadSpaceUsed": "0", "mediaLibrarySpaceUsed": "0"})");

    const auto avatar = user.getThumbnail();
    ASSERT_NE (avatar, nullptr);
    EXPECT_EQ (avatar->getType(), ThumbnailType::Image);
    EXPECT_EQ (user.getThumbnail(), avatar);
}

TEST (VTUserTest, StorageFiguresTravelAsNumbersInAndDecimalTextOut)
{
    VTUser user;
    user.updateUserStorageInfo (
        parse (R"({"maxAvailableStorage": 10737418240, "uploadSpaceUsed": 0, "mediaLibrarySpaceUsed": 524288})"));

    const auto data = user.getData();
    EXPECT_EQ (data["maxAvailableStorage"].toString(), "10737418240");
    // toString would give the same digits for a number, so the type needs its own check.
    EXPECT_TRUE (data["maxAvailableStorage"].isString());
    EXPECT_EQ (data["uploadSpaceUsed"].toString(), "0");
    EXPECT_EQ (data["mediaLibrarySpaceUsed"].toString(), "524288");
}

TEST (VTUserTest, AbsentStorageKeyReadsAsZero)
{
    VTUser user;
    user.updateUserStorageInfo (parse (R"({"maxAvailableStorage": 7, "uploadSpaceUsed": 8, "mediaLibrarySpaceUsed": 9})"));
    // The upload figure is left out and must drop from 8 to 0. An update replaces all three
    // figures and doesn't keep the earlier value of an absent one.
    user.updateUserStorageInfo (parse (R"({"maxAvailableStorage": 70, "mediaLibrarySpaceUsed": 90})"));

    EXPECT_EQ (user.maxAvailableStorage.load(), 70u);
    EXPECT_EQ (user.uploadSpaceUsed.load(), 0u);
    EXPECT_EQ (user.mediaLibrarySpaceUsed.load(), 90u);

    // A string has no properties, so every key counts as absent and 70 becomes 0.
    user.updateUserStorageInfo (juce::var ("not an object"));
    EXPECT_EQ (user.maxAvailableStorage.load(), 0u);
}

TEST (VTUserTest, NegativeFigureIsWrittenAsItsUnsignedCounterpart)
{
    VTUser user;
    // In 64 bits, -1 has the same pattern as 2^64 - 1, which is the 18446744073709551615 expected
    // below. Figures given as text or as a floating-point number are converted too.
    user.updateUserStorageInfo (parse (R"({"maxAvailableStorage": -1, "uploadSpaceUsed": "12", "mediaLibrarySpaceUsed": 1.0})"));

    EXPECT_EQ (user.getData()["maxAvailableStorage"].toString(), "18446744073709551615");
    EXPECT_EQ (user.uploadSpaceUsed.load(), 12u);
    EXPECT_EQ (user.mediaLibrarySpaceUsed.load(), 1u);
}

TEST (VTUserTest, ProfileFieldsAndAvatarUrlAreWritten)
{
    VTUser user;
    user.id = 42;
    user.permissions = 2;
    user.email = "jo@velkora.example";
    user.name = "Jo";
    user.firstName = "Jo";
    user.lastName = "Doe";
    user.aboutMe = "Makes beats";
    // The avatar's address is kept by the thumbnail, and getData reads it from there into
    // "userimage".
    user.getThumbnail()->setThumbnailURL ("https://cdn.velkora.example/u/42.png");

    const auto data = user.getData();
    EXPECT_EQ ((int)data["id"], 42);
    EXPECT_EQ ((int)data["permissions"], 2);
    EXPECT_EQ (data["email"].toString(), "jo@velkora.example");
    EXPECT_EQ (data["lastname"].toString(), "Doe");
    EXPECT_EQ (data["aboutme"].toString(), "Makes beats");
    EXPECT_EQ (data["userimage"].toString(), "https://cdn.velkora.example/u/42.png");
}

TEST (VTUserTest, ReadersOnOtherThreadsSeeWholeValues)
{
    VTUser user;
    std::atomic<bool> stop { false };

    std::thread writer (
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                // The two names differ in length and content, so a read that mixed them would
                // match neither.
                user.name = juce::String (i % 2 == 0 ? "First Name" : "Another, longer display name");
                user.updateUserStorageInfo (
                    parse (i % 2 == 0 ? R"({"maxAvailableStorage": 1})" : R"({"maxAvailableStorage": 2})"));
            }
        });

    for (int i = 0; i < 20000; ++i)
    {
        const auto name = user.name.get();
        // An empty name is valid because the reader may get here before the writer's first pass.
        ASSERT_TRUE (name.isEmpty() || name == "First Name" || name == "Another, longer display name");
        const auto data = user.getData();
        ASSERT_TRUE (data.isObject());
    }

    stop = true;
    writer.join();
}

TEST (VTUserTest, SignedInUserIsWhatTheOwnerRegistered)
{
    // Holds only if no earlier test in the process left a user registered; clearing it at the end
    // keeps that true for later ones.
    EXPECT_EQ (VTUser::getSignedInUser(), nullptr);

    auto user = std::make_shared<VTUser>();
    VTUser::setSignedInUser (user);
    EXPECT_EQ (VTUser::getSignedInUser(), user);

    VTUser::setSignedInUser (nullptr);
    EXPECT_EQ (VTUser::getSignedInUser(), nullptr);
}
} // namespace
