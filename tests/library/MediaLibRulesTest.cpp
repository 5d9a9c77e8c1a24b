/*
 * Checks three small rules of the media library: cutting typed text into tag names, writing id
 * arrays as bracketed lists, and telling whether a received element leaves only an item's tags to
 * refresh. The first two compare plain inputs with outputs. The third builds an item from an
 * element and then alters one property at a time, on either side.
 */
#include "library/MediaLibRules.h"
#include "model/VTMediaLibFile.h"

#include <gtest/gtest.h>

using namespace MediaLibRules;

TEST (MediaLibRules, TagNamesFromTypedText)
{
    // A comma splits only outside quotes, and the quotes stay in the name. An apostrophe inside
    // double quotes opens nothing, so the comma after the closing double quote still splits; a
    // quote never closed runs to the end of the text.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "", {} },
        { " , ", {} },
        { ",,", {} },
        { "House,  Deep House ,Techno ", { "House", "Deep House", "Techno" } },
        { "'Lo, Fi', Jazz", { "'Lo, Fi'", "Jazz" } },
        { "\"a, 'b\", c", { "\"a, 'b\"", "c" } },
        { "'never closed, still one", { "'never closed, still one" } },
        { "Dub, dub, DUB", { "Dub", "dub", "DUB" } },
        { "Drum &amp; Bass", { "Drum &amp; Bass" } },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (splitTagNames (text), expected) << text;
}

TEST (MediaLibRules, ListPathArguments)
{
    EXPECT_EQ (arrayToString (juce::Array<int>()), "[]");
    EXPECT_EQ (arrayToString (juce::Array<int> ({ 7 })), "[7]");
    EXPECT_EQ (arrayToString (juce::Array<int> ({ 1, -5, 30 })), "[1,-5,30]");
    // 5000000000 does not fit in 32 bits, so this fails if the ids are narrowed to int on the way.
    EXPECT_EQ (arrayToString (juce::Array<juce::int64> ({ 5000000000LL, -105 })), "[5000000000,-105]");
}

TEST (MediaLibRules, ATagOnlyRefreshNeedsAnUnchangedStamp)
{
    const auto element = [] (const char* modified, juce::int64 packId, const char* url)
    {
        auto* preview = new juce::DynamicObject();
        preview->setProperty ("url", url);
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", 5000);
        object->setProperty ("modified", modified);
        object->setProperty ("pack_id", packId);
        object->setProperty ("total_size", 100);
        object->setProperty ("preview", juce::var (preview));
        return juce::var (object);
    };

    const auto known = element ("2026-01-02 10:00:00", 501, "http://x/p.ogg");
    VTMediaLibFile item (known, nullptr);
    ASSERT_EQ (item.m_version, 1);

    EXPECT_TRUE (refreshesOnlyTags (item, known));
    EXPECT_FALSE (refreshesOnlyTags (item, element ("2026-03-04 10:00:00", 501, "http://x/p.ogg")));
    EXPECT_FALSE (refreshesOnlyTags (item, element ("2026-01-02 10:00:00", 502, "http://x/p.ogg")));
    EXPECT_FALSE (refreshesOnlyTags (item, element ("2026-01-02 10:00:00", 501, "http://x/other.ogg")));

    item.m_totalSize = 0;
    EXPECT_FALSE (refreshesOnlyTags (item, known));
    // Put back first, so that the version alone decides the next answer.
    item.m_totalSize = 100;
    item.m_version = 0; // restored from the downloaded records
    EXPECT_FALSE (refreshesOnlyTags (item, known));
}
