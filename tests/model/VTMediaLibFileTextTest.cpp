// The item's stored JSON text written directly (getDataText) against the framework's writer over getData:
// the same bytes for every item of the demo library and for values that need escaping or number forms.
#include "model/VTMediaLibFile.h"

#include "ModelTestSupport.h"
#include "core/JsonLineWriter.h"
#include "support/DevService.h"

#include <gtest/gtest.h>

using Origin = VTMediaLibFile::DataOrigin;

namespace
{
// Gives the reference text: getData builds the item's var tree and JUCE writes it on one line (the
// true) with up to 15 decimal places. The writer test further down passes the same two arguments.
// Changing either one changes spacing or number forms, and the byte comparisons would no longer
// hold.
std::string frameworkText (VTMediaLibFile& item)
{
    return juce::JSON::toString (item.getData(), true, 15).toStdString();
}

// Text that does not parse yields a void var and no error, so a slip in a test's literal would
// compare a nearly empty item instead of failing.
juce::var json (const juce::String& text)
{
    return juce::JSON::parse (text);
}

//==============================================================================
struct TextCase
{
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique there and made of characters GoogleTest accepts, such as letters and
    // digits.
    const char* name;
    const char* json;
    Origin origin;
};

class ItemTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ItemTextTest, DirectTextIsTheFrameworksText)
{
    // Must be filled before the item is built and stay until both texts are written: the Stored
    // case names the styles 1 and -12. The two tag names bring quotation marks and characters of
    // two and four UTF-8 bytes into the text.
    vt::test::ScopedTagLookup lookup;
    lookup.add (1, TagType::Genre, "Rock \"hard\"");
    // A hex escape runs on through following hex digits. Here the s ends \xbc; a letter from a to
    // f in its place would be read into the escape.
    lookup.add (12, TagType::Mood, "D\xc3\xbcster \xf0\x9f\x8e\xb5", true);

    VTMediaLibFile item (json (juce::String::fromUTF8 (GetParam().json)), nullptr, GetParam().origin);
    // Both texts come from the same item, so a value lost on reading is missing from both. This
    // compares the two writers and says nothing about whether the constructor took every key.
    EXPECT_EQ (item.getDataText(), frameworkText (item));
}

INSTANTIATE_TEST_SUITE_P (
    Values, ItemTextTest,
    ::testing::Values (
        TextCase { "Empty", "{}", Origin::Service },
        TextCase { "Stored",
                   R"({"version": 3, "tempo": 128, "hash": "abc", "localHash": "lh", "soundtype": "loop",
                      "soundSourceType": 2, "id": 6000000001, "localId": 4294967297, "parent": -5000000000, "key": "A#m",
                      "rating": 4.5, "popularity": 0.1, "relative_popularity": 1234567.875, "favourite": true,
                      "title": "Kick", "filename": "kick.wav", "owner": 3000000000, "shared": true, "factory": true,
                      "local": true, "size": 7000000000, "localSize": 500, "total_size": 8000000000,
                      "components_size": 1000, "created": "2021-05-03 10:20:30", "modified": "2021-06-01 00:00:01",
                      "localModifiedTime": "2022-01-02 03:04:05.123", "plugins": {"fx": [1, 2.5, "x", null, true]},
                      "pack_id": 11, "root_pack_id": 12, "free": true, "collection_id": 13, "synced": true,
                      "is_viewable": false, "collections_id": [13, 14],
                      "preview": {"url": "https://cdn.velkora.example/p.ogg", "hash": "ph", "localPreviewHash": "lph"},
                      "image": "https://cdn.velkora.example/i.jpg", "fullPath": "/data/kick.wav",
                      "relativePath": "Factory/kick.wav", "style": [{"style_id": 1}, {"style_id": -12}]})",
                   Origin::Application },
        TextCase { "Escapes",
                   "{\"title\": \"q\\\" b\\\\ s/ \\t\\n\\r\\b\\f \\u0007 \\u0001 \\u007f \\u00e9 \\u20ac \\ud83c\\udfb5 end\", "
                   "\"filename\": \"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9.wav\", \"key\": \"\\u0000cut\"}",
                   Origin::Service },
        TextCase { "Numbers",
                   R"({"rating": -0.00001, "popularity": 1e-7, "relative_popularity": 1e300, "tempo": -3,
                      "id": -9000000000000000000, "plugins": [0.3333333333333333, -2e6, 1e6, 100, 0.5, 0.0, -0.0, 1.0, 120.0,
                      999999.0, 0.00001, 3.14159, 0.5, 1e-320, 0.0]})",
                   Origin::Service },
        TextCase { "Folder", R"({"type": "folder", "id": 7, "local": true, "relativePath": "Personal/My Folder"})",
                   Origin::Application },
        TextCase { "SoundSource", R"({"filetype": "sound_source", "plugins": "not json", "collections_id": [5]})",
                   Origin::Service }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ItemTextTest, ComponentsAndParentsAreWrittenAlike)
{
    VTMediaLibFile folder (json (R"({"id": 4, "local": true, "type": "folder"})"), nullptr, Origin::Application);
    // The JSON names parent 9 while the parent handed in is the folder with id 4, so both writers
    // have to settle the conflict the same way.
    VTMediaLibFile sound (json (R"({"id": 1, "filetype": "sound_source", "parent": 9})"), &folder, Origin::Service);
    VTMediaLibFile first (json (R"({"id": 2, "filename": "c.zbw", "tempo": 90})"), nullptr, Origin::Service);
    VTMediaLibFile second (json (R"({"id": 3, "filename": "d.zbw", "rating": 2.25})"), nullptr, Origin::Service);
    // The lists are filled directly to get null entries into them. The sound ends up with a null
    // and then first, which itself holds second, so skipping or writing empty entries and nesting
    // two levels deep must agree.
    first.m_components.add (&second);
    sound.m_components.add (nullptr);
    sound.m_components.add (&first);
    sound.m_tags.add (nullptr);

    EXPECT_EQ (sound.getDataText(), frameworkText (sound));
}

TEST (ItemTextTest, WriterNestsAndSeparatesAsTheFramework)
{
    // A new DynamicObject has no owner until a var wraps it and counts the reference; here that
    // happens when inner goes into outer, and outer into value.
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("a\"b", juce::var());
    // The cast comes before the shift because 1 << 40 overflows an int. The result needs the
    // 64-bit form of a number.
    inner->setProperty ("list", juce::Array<juce::var> { 1, juce::var ((juce::int64)1 << 40), "s", juce::Array<juce::var>() });
    auto* outer = new juce::DynamicObject();
    outer->setProperty ("inner", juce::var (inner));
    outer->setProperty ("empty", juce::var (new juce::DynamicObject()));
    // JSON has no form for NaN, so this holds the writer to whatever the framework puts in its
    // place.
    outer->setProperty ("nan", std::nan (""));
    const juce::var value (outer);

    JsonLineWriter writer;
    writer.value (value);

    EXPECT_EQ (writer.text(), juce::JSON::toString (value, true, 15).toStdString());
}

//==============================================================================
/** Every sound of the full demo library, as the editor and the demo user list them, read as service items and
    again as local items (which carry paths, local hashes and times). */
class DemoLibraryTextTest : public ::testing::Test
{
protected:
    // One service is shared by the tests of the suite, so it is started once and not for each
    // test.
    static void SetUpTestSuite() { service = std::make_unique<vt::test::DevService> ("full"); }
    // Ends the service here and not during static destruction at exit.
    static void TearDownTestSuite() { service.reset(); }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value. A failed call is
    // recorded and gives a void var, whose missing results then stop the caller.
    juce::var post (const juce::String& token, const juce::String& path, const juce::String& body)
    {
        const auto answer = service->send (
            "POST", "api/v3/" + path, body,
            { "Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded", "Accept: application/json" });
        EXPECT_EQ (answer.status, 200) << path << ": " << answer.body;
        return answer.status == 200 ? json (answer.body) : juce::var();
    }

    juce::var get (const juce::String& token, const juce::String& path)
    {
        const auto answer = service->send ("GET", "api/v3/" + path, {}, { "Authorization: Bearer " + token });
        EXPECT_EQ (answer.status, 200) << path << ": " << answer.body;
        return answer.status == 200 ? json (answer.body) : juce::var();
    }

    static inline std::unique_ptr<vt::test::DevService> service;
};

TEST_F (DemoLibraryTextTest, EverySoundIsWrittenAsTheFrameworkWritesIt)
{
    // Counts comparisons, not distinct sounds: one listed in two categories or for both accounts
    // counts each time. It also numbers the local ids below.
    int compared = 0;

    for (const auto& [email, password] : { std::pair { vt::test::DevService::editorEmail, vt::test::DevService::editorPassword },
                                           std::pair { vt::test::DevService::demoEmail, vt::test::DevService::demoPassword } })
    {
        const auto token = service->signIn (email, password);
        // Made anew for each account, so the tags of the first are not left over for the second.
        vt::test::ScopedTagLookup lookup;

        const auto styles = get (token, "sounds/styles");

        if (const auto* tags = styles["results"].getArray())
            for (const auto& data : *tags)
            {
                auto tag = std::make_shared<VTMediaLibTag> (data);
                // Keyed by the lookup id, which is negative for an offline tag, so 12 and -12 stay
                // two entries.
                lookup.tags[tag->getLookupId()] = tag;
            }

        // With no tags the texts could still agree while tag writing went untested.
        ASSERT_FALSE (lookup.tags.empty());

        for (const auto* category : { "factory", "personal", "shared", "favorite" })
        {
            const auto answer = post (token, juce::String ("sounds/content/") + category, "all=1");
            const auto* results = answer["results"].getArray();
            ASSERT_NE (results, nullptr) << category;

            for (const auto& data : *results)
            {
                // Skips entries without an object, since the clone below goes through
                // getDynamicObject, which is null for them.
                if (!data.isObject())
                    continue;

                VTMediaLibFile item (data, nullptr, Origin::Service);
                ASSERT_EQ (item.getDataText(), frameworkText (item)) << category << " " << item.m_id;

                // The same sound as a local item with everything only this machine knows.
                const juce::DynamicObject::Ptr local = data.getDynamicObject()->clone();
                // Set on a clone because vars share their object: writing to data itself would
                // change the service's answer.
                local->setProperty ("local", true);
                local->setProperty ("fullPath", "/home/demo/Velkora/" + item.m_fileName);
                local->setProperty ("localHash", item.m_hash);
                local->setProperty ("localModifiedTime", "2026-03-04 05:06:07.089");
                // Starts above the largest signed 32-bit value and rises by one per sound:
                // 4000000000, 4000000001 and so on.
                local->setProperty ("localId", (juce::int64)compared + 4000000000);
                VTMediaLibFile stored (juce::var (local.get()), nullptr, Origin::Application);
                ASSERT_EQ (stored.getDataText(), frameworkText (stored)) << category << " " << item.m_id;
                ++compared;
            }
        }
    }

    // Empty listings would pass every check above, so the count proves the library was really
    // walked.
    EXPECT_GT (compared, 2000);
}
} // namespace
