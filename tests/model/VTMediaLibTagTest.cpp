// Tags: reading and writing their JSON, the main-type table, aliases and the picture.
#include "model/VTMediaLibTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A plain char pointer becomes a juce::String as ASCII, so the texts given here keep to ASCII;
// other characters would have to go through String::fromUTF8.
std::shared_ptr<VTMediaLibTag> tagFrom (const char* json)
{
    return std::make_shared<VTMediaLibTag> (juce::JSON::parse (json));
}

struct MainTypeCase
{
    const char* json;
    TagMainType expected;
};

class TagMainTypeTest : public ::testing::TestWithParam<MainTypeCase>
{
};

TEST_P (TagMainTypeTest, LooksTheValueUpOnlyForMainTypeTags)
{
    EXPECT_EQ (tagFrom (GetParam().json)->mainType, GetParam().expected) << GetParam().json;
}

// The match is exact, case included: type 3 with Loop is found, loop is not. The same word under
// type 1 gives None, because the JSON route looks at the type first.
INSTANTIATE_TEST_SUITE_P (Values, TagMainTypeTest,
                          ::testing::Values (MainTypeCase { R"({"type": 3, "value": "Loop"})", TagMainType::Loop },
                                             MainTypeCase { R"({"type": 3, "value": "One-shot"})", TagMainType::OneShot },
                                             MainTypeCase { R"({"type": 3, "value": "loop"})", TagMainType::None },
                                             MainTypeCase { R"({"type": 1, "value": "Loop"})", TagMainType::None },
                                             MainTypeCase { R"({"type": 3, "value": "Drums"})", TagMainType::None }));

// Differs from the JSON route: a Genre tag called Loop gets the main type here, while the same tag
// read from JSON would have None.
TEST (VTMediaLibTagTest, FieldConstructorLooksTheMainTypeUpWhateverTheType)
{
    VTMediaLibTag tag (5, TagType::Genre, "Loop", { "a" }, 9);

    EXPECT_EQ (tag.mainType, TagMainType::Loop);
    EXPECT_EQ (tag.id, 5);
    EXPECT_EQ (tag.user_id, 9);
    EXPECT_EQ (tag.parent_tag_id, 0);
    EXPECT_FALSE (tag.offline);
    EXPECT_EQ (tag.aliases, juce::StringArray ("a"));
    // Reads the field and not getThumbnail, which makes the picture when first asked. A tag whose
    // picture nobody wants carries none.
    EXPECT_EQ (tag.thumbnail, nullptr);
}

TEST (VTMediaLibTagTest, SetDataKeepsTheMainTypeForOtherTypes)
{
    auto tag = tagFrom (R"({"type": 3, "value": "One-shot"})");
    // With another type the table is not consulted and the old result is not cleared, so the tag
    // is now a genre called Rock that still says OneShot. Check the type along with mainType on a
    // tag that is filled again.
    tag->setData (juce::JSON::parse (R"({"type": 1, "value": "Rock"})"));
    EXPECT_EQ (tag->mainType, TagMainType::OneShot);
}

struct ValueCase
{
    // The text as delivered, before the constructor shortens it.
    const char* raw;
    const char* shown;
};

class TagValueTest : public ::testing::TestWithParam<ValueCase>
{
};

// The letters amp and the semicolon are cut wherever they stand and in either case; the ampersand
// before them is what remains of the escape. No ampersand is required, so Champ;ion loses its
// middle and becomes Chion.
TEST_P (TagValueTest, DropsEveryEscapedAmpersandTail)
{
    juce::DynamicObject::Ptr object = new juce::DynamicObject();
    object->setProperty ("value", juce::String (GetParam().raw));

    // Both constructors must shorten the text alike, or a tag made from fields would differ from
    // the same tag read from JSON.
    EXPECT_EQ (VTMediaLibTag (juce::var (object.get())).value, GetParam().shown);
    EXPECT_EQ (VTMediaLibTag (1, TagType::Genre, GetParam().raw, {}, 0).value, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P (Values, TagValueTest,
                          ::testing::Values (ValueCase { "Drum &amp; Bass", "Drum & Bass" },
                                             ValueCase { "Drum &AMP; Bass", "Drum & Bass" }, ValueCase { "Champ;ion", "Chion" },
                                             ValueCase { "Plain", "Plain" }));

struct AliasCase
{
    const char* json;
    // Not a juce::StringArray: parameters outlive the leak checks at exit.
    std::vector<std::string> aliases;
    // The stored form joins the names with semicolons, whichever separator they were read with:
    // dnb,jungle is written as dnb;jungle.
    const char* written;
};

class TagAliasesTest : public ::testing::TestWithParam<AliasCase>
{
};

TEST_P (TagAliasesTest, SplitsAtSeparatorsWithoutEmptyNames)
{
    const auto tag = tagFrom (GetParam().json);
    juce::StringArray expected;

    // Builds the expected list at run time, inside the test, from the plain strings of the case.
    for (const auto& alias : GetParam().aliases)
        expected.add (alias);

    EXPECT_EQ (tag->aliases, expected) << GetParam().json;
    EXPECT_EQ (tag->getData()["aliases"].toString(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P (Texts, TagAliasesTest,
                          ::testing::Values (AliasCase { R"({"aliases": "dnb,jungle"})", { "dnb", "jungle" }, "dnb;jungle" },
                                             AliasCase { R"({"aliases": "a;b"})", { "a", "b" }, "a;b" },
                                             // An empty name would match every file name: none is kept.
                                             AliasCase { R"({"aliases": "a; b"})", { "a", "b" }, "a;b" },
                                             AliasCase { R"({})", {}, "" }, AliasCase { R"({"aliases": ""})", {}, "" },
                                             AliasCase { R"({"aliases": " ;, "})", {}, "" }));

TEST (VTMediaLibTagTest, JsonRoundTripWritesTheStoredKeysInOrder)
{
    const auto tag = tagFrom (R"({"id": 12, "type": 2, "value": "Dark", "user_id": 7, "parent_tag_id": 3, "offline": true,
                                  "image": "https://cdn.velkora.example/t/12.jpg", "aliases": "gloomy;moody"})");

    // Compared as text, so the order of the keys counts as well as their values. The image and the
    // offline mark are read but not written.
    EXPECT_EQ (juce::JSON::toString (tag->getData(), true),
               R"({"id": 12, "type": 2, "value": "Dark", "user_id": 7, "parent_tag_id": 3, "aliases": "gloomy;moody"})");

    VTMediaLibTag back (tag->getData());
    EXPECT_EQ (back.id, 12);
    EXPECT_EQ (back.type, TagType::Mood);
    EXPECT_EQ (back.value, "Dark");
    EXPECT_EQ (back.user_id, 7);
    EXPECT_EQ (back.parent_tag_id, 3);
    EXPECT_EQ (back.aliases, tag->aliases);
    // Follows from the mark not being written: an offline tag that goes through getData comes back
    // as an ordinary one, and whoever stores it must remember the difference elsewhere.
    EXPECT_FALSE (back.offline);
}

TEST (VTMediaLibTagTest, OfflineTagIsLookedUpByItsNegatedId)
{
    const auto tag = tagFrom (R"({"id": 12, "offline": true})");
    // The sign keeps offline and service tags apart in one lookup, as both may have the number 12.
    // The sign belongs to the lookup alone; the stored id stays 12.
    EXPECT_EQ (tag->getLookupId(), -12);
    EXPECT_EQ ((int)tag->getData()["id"], 12);
    EXPECT_EQ (tagFrom (R"({"id": 12})")->getLookupId(), 12);
}

struct IdCase
{
    const char* json;
    int id;
};

class TagIdTest : public ::testing::TestWithParam<IdCase>
{
};

// Only a whole number from 1 to the largest int is a tag's id; anything else reads as 0, which no tag has, so that
// an entry is never taken for the tag its low bits or its sign would name.
TEST_P (TagIdTest, IsAPositiveWholeNumberThatFitsOrNone)
{
    const auto data = juce::JSON::parse (GetParam().json);
    EXPECT_EQ (VTMediaLibTag::idOf (data), GetParam().id) << GetParam().json;
    EXPECT_EQ (tagFrom (GetParam().json)->id, GetParam().id) << GetParam().json;
    // A refused id reads as 0 on both sides, so the tag still counts as holding the entry. If
    // holdsData compared the raw number, 4294967299 would look like a change every time.
    EXPECT_EQ (tagFrom (GetParam().json)->holdsData (data), true) << GetParam().json;
}

// 2147483647 is the largest int and is kept, while one more gives 0. 4294967299 is 2^32 + 3 and
// would turn into 3 if cut to 32 bits. A number written as text is refused as well.
INSTANTIATE_TEST_SUITE_P (Entries, TagIdTest,
                          ::testing::Values (IdCase { R"({"id": 3})", 3 }, IdCase { R"({"id": 2147483647})", 2147483647 },
                                             IdCase { R"({"id": 4294967299})", 0 }, IdCase { R"({"id": 2147483648})", 0 },
                                             IdCase { R"({"id": 0})", 0 }, IdCase { R"({"id": -7})", 0 },
                                             IdCase { R"({"id": "abc"})", 0 }, IdCase { R"({"id": "3"})", 0 },
                                             IdCase { R"({"id": 3.5})", 0 }, IdCase { R"({"id": null})", 0 },
                                             IdCase { R"({"value": "x"})", 0 }));

// Unlike a tag's own id, a lookup id may be negative, since that names an offline tag: -7 is kept
// here but reads as 0 through idOf. Zero stands for no tag in both.
TEST (VTMediaLibTagTest, ALookupIdIsANonZeroWholeNumberThatFits)
{
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var (5)), 5);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var (-7)), -7);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var ((juce::int64)4294967299LL)), 0);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var ((juce::int64)-4294967299LL)), 0);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var (0)), 0);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var ("5")), 0);
    EXPECT_EQ (VTMediaLibTag::lookupIdOf (juce::var()), 0);
}

TEST (VTMediaLibTagTest, AKeyOnlyTagIsOneObjectPerKeyWhileHeld)
{
    auto offline = VTMediaLibTag::keyOnly (-7, "Seven");
    EXPECT_TRUE (offline->isKeyOnly());
    EXPECT_EQ (offline->getLookupId(), -7);
    EXPECT_EQ (offline->value, "Seven");
    EXPECT_EQ (offline->type, TagType::None);
    // While someone holds the tag for -7, a second request returns that same object and the new
    // name is ignored, so the value stays Seven.
    EXPECT_EQ (VTMediaLibTag::keyOnly (-7, "other"), offline);
    // The sign is part of the key: 7 and -7 are two tags.
    EXPECT_NE (VTMediaLibTag::keyOnly (7, {}), offline);
    EXPECT_EQ (VTMediaLibTag::keyOnly (7, {})->getLookupId(), 7);
    // Unlike the field constructor, this route does not look the name up in the main-type table.
    EXPECT_EQ (VTMediaLibTag::keyOnly (8, "Loop")->mainType, TagMainType::None);
    EXPECT_FALSE (tagFrom (R"({"id": 7})")->isKeyOnly());

    // Kept for the failure message alone. The address is not compared, because a new tag may be
    // given the memory of the old one.
    const auto* before = offline.get();
    // Lets go of the last holder. The next request must then make a tag with the new name, so
    // whatever finds tags by key must not keep them alive itself.
    offline.reset();
    auto again = VTMediaLibTag::keyOnly (-7, "Again");
    EXPECT_EQ (again->value, "Again") << "made anew once no one held it (" << (const void*)before << ")";
}

TEST (VTMediaLibTagTest, AbsentKeysReset)
{
    auto tag = tagFrom (
        R"({"id": 12, "type": 2, "value": "Dark", "user_id": 7, "parent_tag_id": 3, "offline": true, "aliases": "x"})");
    // setData replaces and does not merge: a key missing from the JSON resets its field, so a
    // partial object would wipe the rest of the tag.
    tag->setData (juce::JSON::parse ("{}"));

    EXPECT_EQ (tag->id, 0);
    EXPECT_EQ (tag->type, TagType::None);
    EXPECT_TRUE (tag->value.isEmpty());
    EXPECT_EQ (tag->user_id, 0);
    EXPECT_EQ (tag->parent_tag_id, 0);
    EXPECT_FALSE (tag->offline);
    EXPECT_TRUE (tag->aliases.isEmpty());
}

TEST (VTMediaLibTagTest, PictureIsMadeOnceAndFollowsTheJson)
{
    auto tag = tagFrom (R"({"image": "https://cdn.velkora.example/t/1.jpg"})");
    // The first request makes the picture with the address the JSON gave earlier.
    const auto picture = tag->getThumbnail();

    EXPECT_EQ (picture->getURL(), "https://cdn.velkora.example/t/1.jpg");
    tag->setData (juce::JSON::parse (R"({"image": "https://cdn.velkora.example/t/2.jpg"})"));
    // The same object gets the new address, so code that already holds the picture follows the
    // change without asking the tag again.
    EXPECT_EQ (tag->getThumbnail(), picture);
    EXPECT_EQ (picture->getURL(), "https://cdn.velkora.example/t/2.jpg");
}

struct HoldsCase
{
    const char* json;
    bool holds;
};

class TagHoldsDataTest : public ::testing::TestWithParam<HoldsCase>
{
};

// Lets a caller tell an unchanged tag from a changed one without filling it. The comparison has to
// read its input as setData does, or equal data in another spelling would count as a change.
TEST_P (TagHoldsDataTest, IsTrueOnlyWhenSetDataWouldChangeNoField)
{
    // The tag holds the shortened value Drum & Bass, so an entry with either spelling of the
    // ampersand matches it.
    const auto tag = tagFrom (R"({"id": 12, "type": 2, "value": "Drum &amp; Bass", "user_id": 7, "parent_tag_id": 3,
                                  "image": "https://cdn.velkora.example/t/12.jpg?s=1", "aliases": "dnb;jungle"})");
    EXPECT_EQ (tag->holdsData (juce::JSON::parse (GetParam().json)), GetParam().holds) << GetParam().json;
}

// The second case has no image and separates its aliases with a comma and a space, and still
// holds, since both alias texts split into dnb and jungle. The false cases change one field apiece
// from the stored tag: value, type, user, parent, aliases, offline and id. A new field that
// setData reads needs a case of its own here.
INSTANTIATE_TEST_SUITE_P (
    Answers, TagHoldsDataTest,
    ::testing::Values (
        // The picture's address may change with every answer: the tag itself does not.
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum &amp; Bass", "user_id": 7, "parent_tag_id": 3,
                        "image": "https://cdn.velkora.example/t/12.jpg?s=2", "aliases": "dnb;jungle"})",
                    true },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb, jungle"})",
                    true },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum and Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb;jungle"})",
                    false },
        HoldsCase { R"({"id": 12, "type": 1, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb;jungle"})",
                    false },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum & Bass", "user_id": 8, "parent_tag_id": 3, "aliases": "dnb;jungle"})",
                    false },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 4, "aliases": "dnb;jungle"})",
                    false },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb"})", false },
        HoldsCase { R"({"id": 12, "type": 2, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb;jungle",
                        "offline": true})",
                    false },
        HoldsCase { R"({"id": 13, "type": 2, "value": "Drum & Bass", "user_id": 7, "parent_tag_id": 3, "aliases": "dnb;jungle"})",
                    false }));

struct ImageCase
{
    const char* url;
    bool withImage;
};

class TagWithImageTest : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P (TagWithImageTest, NeedsAUrlThatDoesNotEndInASlash)
{
    VTMediaLibTag tag (1, TagType::Mood, "Calm", {}, 0);
    // The address is set through the picture, so the result rests on what the picture holds now
    // and not on JSON the tag was once read from.
    tag.getThumbnail()->setThumbnailURL (GetParam().url);
    EXPECT_EQ (tag.isWithImage(), GetParam().withImage) << GetParam().url;
}

// An address that ends in a slash names a folder and no picture, so it counts the same as having
// no address.
INSTANTIATE_TEST_SUITE_P (Urls, TagWithImageTest,
                          ::testing::Values (ImageCase { "", false }, ImageCase { "https://cdn.velkora.example/t/", false },
                                             ImageCase { "https://cdn.velkora.example/t/1.jpg", true }));
} // namespace
