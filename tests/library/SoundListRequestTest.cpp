// The sound-list requests a filter turns into: endpoint, path and body as the emulator receives them, and the
// used tags, keys and main types read back from a first page's answer.
#include "library/SoundListRequest.h"
#include "library/ManagerTestFixture.h"
#include "model/VTMediaLibFile.h"
#include "server/VTHttp.h"

#include <functional>

using vt::test::DevService;

namespace
{
// The offline flag decides the sign of the id in a request: tag 12 goes out as -12 when it is set.
std::shared_ptr<VTMediaLibTag> tag (int id, TagType type, bool offline = false)
{
    auto t = std::make_shared<VTMediaLibTag> (id, type, "tag" + juce::String (id), juce::StringArray(), 0);
    t->offline = offline;
    return t;
}

struct Case
{
    const char* what;
    std::function<void (MediaLibFilterModel&)> setUp;
    int page;
    // With 2 here the body asks for published=any, where the other saved rows, with 0, ask for
    // published=yes.
    int permissions;
    const char* path;
    // Null leaves the body unchecked; those rows are only about the route.
    const char* body;
};
} // namespace

// The suite shares one service, started before its first test and stopped after its last, while
// each test takes its own snapshot of the shared state and puts it back. The answer tests below
// that use plain TEST only parse JSON and need no service.
class SoundListRequestTest : public vt::test::ManagerTestFixture
{
protected:
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override { testState = std::make_unique<vt::test::SharedStateSnapshot>(); }
    void TearDown() override { testState->restore(); }

    /** Sends the request and returns the emulator's record of it. */
    static juce::var sent (const SoundListRequest& request)
    {
        // The log belongs to the shared service, so it is emptied first; otherwise a call that
        // sent nothing would return the record of an earlier case.
        service->forgetRequests();

        try
        {
            VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr);
        }
        catch (const VTHttp::HttpException&)
        {
            // Only what was sent matters here (a folder the user does not have answers 404).
        }

        // The log also holds the request that reads it.
        const auto requests = service->recentRequests();
        for (int i = requests.size(); --i >= 0;)
            if (!requests[i]["path"].toString().startsWith ("/_test/"))
                return requests[i];
        // With no record the caller gets a void value, whose method and path read as empty
        // strings, so the comparisons fail rather than crash.
        return {};
    }
};

TEST_F (SoundListRequestTest, FiltersBecomeRoutesAndBodies)
{
    const auto saved = [] (MediaLibFilterModel& f) { f.mediaType = MediaType::Saved; };
    // A body lists its names in alphabetical order and the values of one name in insertion order,
    // each pair closed by &; values are escaped but the brackets in names are not. Most rows ask
    // for page 2, which keeps the remaining_styles groups out.
    const Case cases[] = {
        { "saved, page 2, recent",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Saved;
              f.sortBy = 2;
          },
          2, 0, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&num_per_page=50&page=2&published=yes&"
          "sort=recent&title=&" },
        { "sources: sound sources only, any publication state", [] (MediaLibFilterModel& f) { f.mediaType = MediaType::Sources; },
          2, 0, "sounds/content/factory",
          "all=0&filetypes[]=sound_source&include_components=1&num_per_page=50&page=2&published=any&sort=title&title=&" },
        { "instruments: an empty soundtypes entry",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Factory;
              // Type 3 narrows filetypes[] to instruments and still sends soundtypes[], with no
              // text.
              f.mainType = 3;
          },
          2, 0, "sounds/content/factory",
          "all=0&filetypes[]=instruments&include_components=1&num_per_page=50&page=2&published=yes&sort=title&"
          "soundtypes[]=&title=&" },
        { "one-shots, all, without components, a title to escape",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Shared;
              // Unlike type 3, type 2 keeps both file types and narrows through soundtypes[].
              f.mainType = 2;
              f.all = true;
              f.withComponents = false;
              // An & left as it is would end the title field early, so it must arrive as %26.
              f.name = "Deep & warm";
              f.sortBy = 1;
          },
          2, 0, "sounds/content/shared",
          "all=1&filetypes[]=sound&filetypes[]=instruments&include_components=0&num_per_page=50&page=2&published=yes&"
          "sort=total_size_desc&soundtypes[]=one_shots&title=Deep%20%26%20warm&" },
        { "a user whose uploads are factory items sees every publication state", saved, 2, 2, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&num_per_page=50&page=2&published=any&"
          "sort=title&title=&" },
        { "tempo 40 to 120, a key, an offline tag and a service tag, free and folders",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Saved;
              // Only the top is set, yet both ends are sent: the 40 is the model's own lower
              // bound.
              f.tempoMax = 120;
              f.key = "D#";
              f.tags = { tag (12, TagType::Genre, true), tag (3, TagType::Mood) };
              f.options = MediaFilterOptions::FreeOnly | MediaFilterOptions::Folders;
          },
          2, 0, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&folders=1&free=1&include_components=1&key[]=D%23&"
          "num_per_page=50&page=2&published=yes&sort=title&styles[]=-12&styles[]=3&tempo[]=40&tempo[]=120&title=&" },
        { "page 1 without tags and key: one remaining-styles group", saved, 1, 0, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&num_per_page=50&page=1&published=yes&"
          "remaining_styles[0][key]=&remaining_styles[0][styles][]=&sort=title&title=&" },
        { "page 1 with a key but no tags: two groups",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Saved;
              // Group 0 carries the key and group 1 leaves it blank. With no tags the key has a
              // [key] field of its own.
              f.key = "Am";
          },
          1, 0, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&key[]=Am&num_per_page=50&page=1&"
          "published=yes&remaining_styles[0][key]=Am&remaining_styles[0][styles][]=&remaining_styles[1][key]=&"
          "remaining_styles[1][styles][]=&sort=title&title=&" },
        { "page 1 with a genre, a type tag and a key: groups 0, 1 and the type group 2",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Factory;
              f.key = "D#";
              // With tags the key joins the styles list instead: group 0 holds 5, 9 and D#, group
              // 1 has an empty string for the key, and group 2 drops the type tag 9 and keeps 5
              // and D#.
              f.tags = { tag (5, TagType::Genre), tag (9, TagType::Type) };
          },
          1, 0, "sounds/content/factory",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&key[]=D%23&num_per_page=50&page=1&"
          "published=yes&remaining_styles[0][styles][]=5&remaining_styles[0][styles][]=9&remaining_styles[0][styles][]="
          "D%23&remaining_styles[1][styles][]=5&remaining_styles[1][styles][]=9&remaining_styles[1][styles][]=&"
          "remaining_styles[2][styles][]=5&remaining_styles[2][styles][]=D%23&sort=title&styles[]=5&styles[]=9&title=&" },
        { "page 1 with only a type tag and no key: the type group is 1 and holds only the key text",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Factory;
              // ExtraType counts as a type tag just as Type does, so a group without it is added.
              // Taking 9 out leaves only the key's empty string, and with no key group before it
              // that group has index 1.
              f.tags = { tag (9, TagType::ExtraType) };
          },
          1, 0, "sounds/content/factory",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&num_per_page=50&page=1&published=yes&"
          "remaining_styles[0][styles][]=9&remaining_styles[0][styles][]=&remaining_styles[1][styles][]=&sort=title&"
          "styles[]=9&title=&" },
        { "page 1 without remaining filters",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Saved;
              // Switches the groups off on a page that would otherwise ask for them.
              f.loadRemainingFilters = false;
          },
          1, 0, "sounds/content/personal",
          "all=0&filetypes[]=sound&filetypes[]=instruments&include_components=1&num_per_page=50&page=1&published=yes&"
          "sort=title&title=&" },
        { "liked in the saved category asks for the favourites",
          [] (MediaLibFilterModel& f)
          {
              f.mediaType = MediaType::Saved;
              f.options = MediaFilterOptions::Liked;
          },
          2, 0, "sounds/content/favorite", nullptr },
        { "popular", [] (MediaLibFilterModel& f) { f.mediaType = MediaType::Popular; }, 2, 0, "sounds/content/factory", nullptr },
        { "a folder",
          [] (MediaLibFilterModel& f)
          {
              // An owner takes the place of the category: its kind picks the route and its id ends
              // the path. 1 is a folder, 2 a pack and 3 a collection.
              f.ownerType = 1;
              f.ownerId = 123456;
          },
          2, 0, "sounds/personal/folder/123456", nullptr },
        { "a pack",
          [] (MediaLibFilterModel& f)
          {
              f.ownerType = 2;
              f.ownerId = 501;
          },
          2, 0, "sounds/pack/content/501", nullptr },
        { "a collection",
          [] (MediaLibFilterModel& f)
          {
              f.ownerType = 3;
              f.ownerId = 77;
          },
          2, 0, "sounds/collection/content/77", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MediaLibFilterModel filter;
        c.setUp (filter);

        const auto request = SoundListRequest::make (filter, c.page, c.permissions);
        ASSERT_TRUE (request.hasEndpoint);

        const auto record = sent (request);
        EXPECT_EQ (record["method"].toString(), "POST");
        EXPECT_EQ (record["path"].toString(), "/api/v3/" + juce::String (c.path));

        if (c.body != nullptr)
        {
            EXPECT_EQ (record["body"].toString(), c.body);
        }
    }
}

TEST_F (SoundListRequestTest, AnOwnerKindWithoutAListMakesNoRequest)
{
    MediaLibFilterModel filter;
    // Kinds 1 to 3 have routes in the table above; 4 has none, and hasEndpoint is then false,
    // which a caller must check before it sends.
    filter.ownerType = 4;
    EXPECT_FALSE (SoundListRequest::make (filter, 1, 0).hasEndpoint);
}

TEST (SoundListRequestAnswer, UsedFiltersComeFromTheGroupsTheRequestAskedFor)
{
    MediaLibFilterModel filter;
    filter.mediaType = MediaType::Factory;
    filter.key = "D#";
    filter.tags = { tag (5, TagType::Genre), tag (9, TagType::Type) };
    const auto request = SoundListRequest::make (filter, 1, 0);
    EXPECT_EQ (request.keyGroup, 1);
    // This assertion ends the test on failure, because reading an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE (request.typeGroup.has_value());
    EXPECT_EQ (*request.typeGroup, 2);

    const auto answer = juce::JSON::parse (R"({"results": [], "remaining_styles": [
        {"mood": [{"id": 1}], "genres": [{"id": 2}], "type": [{"id": 3}], "manufacturer": [{"id": 4}],
         "key": ["A"], "main_types": {"loops": 4, "one_shot": 0, "instruments": 2}},
        {"mood": [{"id": 11}], "type": [{"id": 13}], "key": {"a": "C#", "b": "D#"}},
        {"mood": [{"id": 21}], "genres": [{"id": 22}], "type": [{"id": 23}], "manufacturer": [{"id": 24}, {}]}]})");

    // Group 0 gives mood 1 and genre 2; group 2, the type group, gives 23, 24 and the 0; group 1
    // gives the keys. Tags 3, 4, 11, 13, 21 and 22 stand in groups that are not read for their
    // kind.
    const auto used = request.readUsedFilters (answer);
    EXPECT_EQ (used.tags, (std::set<int> { 0, 1, 2, 23, 24 })); // an element without "id" adds 0
    EXPECT_EQ (used.keys, juce::StringArray ("C#", "D#"));
    // Main types come as counts by name and are turned into numbers: loops is 1 and instruments is
    // 3, while one_shot has a count of 0 and is left out.
    EXPECT_EQ (used.mainTypes, juce::Array<int> ({ 1, 3 }));
}

TEST (SoundListRequestAnswer, WithoutATypeGroupEveryKindComesFromGroupZero)
{
    MediaLibFilterModel filter;
    filter.mediaType = MediaType::Saved;
    const auto request = SoundListRequest::make (filter, 1, 0);
    EXPECT_EQ (request.keyGroup, 0);
    EXPECT_FALSE (request.typeGroup.has_value());

    const auto answer = juce::JSON::parse (R"({"remaining_styles": [
        {"mood": [{"id": 1}], "genres": [{"id": 2}], "type": [{"id": 3}], "manufacturer": [{"id": 4}],
         "key": ["Am", "C"], "main_types": {"loops": 1, "one_shot": 7, "instruments": "2"}}]})");
    const auto used = request.readUsedFilters (answer);
    EXPECT_EQ (used.tags, (std::set<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (used.keys, juce::StringArray ("Am", "C"));
    // one_shot with 7 gives 2, but instruments is missing although its "2" looks like a count: it
    // is text, not a number.
    EXPECT_EQ (used.mainTypes, juce::Array<int> ({ 1, 2 }));

    // A missing list, an empty one, an object in its place and a null answer must each give empty
    // results, not a failure.
    for (const auto* text : { R"({"results": []})", R"({"remaining_styles": []})", R"({"remaining_styles": {}})", "null" })
    {
        const auto none = request.readUsedFilters (juce::JSON::parse (text));
        EXPECT_TRUE (none.tags.empty() && none.keys.isEmpty() && none.mainTypes.isEmpty()) << text;
    }
}

TEST_F (SoundListRequestTest, TheServiceAnswersAFirstPageWithItsUsedFilters)
{
    MediaLibFilterModel filter;
    filter.mediaType = MediaType::Factory;
    const auto request = SoundListRequest::make (filter, 1, 0);
    const auto answer = juce::JSON::parse (VTAPI::call (request.endpoint, request.pathArguments, request.parameters, nullptr));

    ASSERT_TRUE (answer["results"].isArray());
    EXPECT_GT (answer["results"].size(), 0);
    EXPECT_LE (answer["results"].size(), 50);
    const auto used = request.readUsedFilters (answer);
    EXPECT_FALSE (used.tags.empty());
    EXPECT_FALSE (used.keys.isEmpty());
    EXPECT_FALSE (used.mainTypes.isEmpty());
}

namespace
{
/** A scripted service for the "Cloud only" paging: page n answers pages[n - 1], or nothing past the end. */
struct ScriptedPages
{
    std::vector<juce::Array<VTMediaLibFile*>> pages;
    juce::Array<int> asked;
    // Pages count from 1, so 0 means that no page fails.
    int throwOnPage = 0;

    juce::Array<VTMediaLibFile*> operator() (int page)
    {
        asked.add (page);
        if (page == throwOnPage)
            throw VTHttp::HttpException (500, "Injected failure");
        return page <= (int)pages.size() ? pages[(size_t)page - 1] : juce::Array<VTMediaLibFile*>();
    }
};

struct Items
{
    // Owns the items; the pages, the present set and the collected lists hold bare pointers, so
    // Items has to outlive their use.
    juce::OwnedArray<VTMediaLibFile> owned;
    std::set<VTMediaLibFile*> present;

    juce::Array<VTMediaLibFile*> make (int count, bool onDisk)
    {
        juce::Array<VTMediaLibFile*> made;
        for (int i = 0; i < count; ++i)
        {
            made.add (owned.add (new VTMediaLibFile()));
            if (onDisk)
                present.insert (made.getLast());
        }
        return made;
    }
};
} // namespace

TEST (CloudOnlyPaging, StopsByTheRule)
{
    Items items;
    juce::Array<VTMediaLibFile*> collected;
    int last = 0;
    const auto isPresent = [&] (VTMediaLibFile* item) { return items.present.count (item) != 0; };

    // Every item of pages 1 to 3 is on disk and page 4 is empty: four requests, nothing collected.
    ScriptedPages allLocal { { items.make (50, true), items.make (50, true), items.make (50, true) } };
    // std::ref matters: a copied script would note the pages in its own list, and asked would stay
    // empty here.
    collectCloudOnlyPages (1, std::ref (allLocal), isPresent, collected, last);
    EXPECT_EQ (allLocal.asked, juce::Array<int> ({ 1, 2, 3, 4 }));
    EXPECT_TRUE (collected.isEmpty());
    EXPECT_EQ (last, 4);

    // 30, then 30 more: stops after the second page with 60.
    auto page1 = items.make (30, false);
    // Page 1 is a full 50, but only the 30 absent from the disk can be collected.
    page1.addArray (items.make (20, true));
    ScriptedPages thirtyEach { { page1, items.make (30, false), items.make (30, false) } };
    // collected is still empty from the run above. 30 items are not enough to stop and 60 are;
    // page 2 is taken whole and page 3 is not asked for.
    collectCloudOnlyPages (1, std::ref (thirtyEach), isPresent, collected, last);
    EXPECT_EQ (collected.size(), 60);
    EXPECT_EQ (last, 2);
    EXPECT_EQ (thirtyEach.asked, juce::Array<int> ({ 1, 2 }));
}

TEST (CloudOnlyPaging, AServiceThatRepeatsItsPageCannotMakeItLoop)
{
    Items items;
    const auto isPresent = [&] (VTMediaLibFile* item) { return items.present.count (item) != 0; };
    const auto onDisk = items.make (10, true);
    const auto twoNew = items.make (2, false);

    auto samePage = onDisk;
    samePage.addArray (twoNew);
    ScriptedPages repeating { { samePage, samePage, samePage, samePage } };

    juce::Array<VTMediaLibFile*> collected;
    int last = 0;
    // Starts at page 3, which the lambda maps to the script's first page. Page 4 brings the same
    // twelve items and the paging ends there, though the script has two more; the on-disk pages in
    // the test above held new items each time and were followed to the end.
    collectCloudOnlyPages (
        3, [&] (int page) { return repeating (page - 2); }, isPresent, collected, last);
    EXPECT_EQ (collected, twoNew); // the repeated page adds nothing twice
    EXPECT_EQ (last, 4);
}

TEST (CloudOnlyPaging, AFailureKeepsWhatWasCollectedAndThePageAsked)
{
    Items items;
    const auto isPresent = [&] (VTMediaLibFile* item) { return items.present.count (item) != 0; };
    ScriptedPages failing { { items.make (10, false), items.make (10, false) } };
    failing.throwOnPage = 3;

    juce::Array<VTMediaLibFile*> collected;
    int last = 0;
    // The exception passes through to the caller, so the results must already be in the two
    // reference arguments: 10 items from each of the first two pages, and 3 as the page that
    // failed.
    EXPECT_THROW (collectCloudOnlyPages (1, std::ref (failing), isPresent, collected, last), VTHttp::HttpException);
    EXPECT_EQ (collected.size(), 20);
    EXPECT_EQ (last, 3);
}
