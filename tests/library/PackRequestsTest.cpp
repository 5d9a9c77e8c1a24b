// The requests of the packs manager as data: the list parameters of a filter, the id lists of routes, the
// pictures and the form of a pack upload, and the names that may become files.
#include "library/PackRequests.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<juce::String, juce::String>>;

/** The parameters in the order the request sends them (by name, values of a name in insertion order). */
Entries entriesOf (const VTAPI::Params& params)
{
    Entries entries;

    // Each value is a pair of text and part kind; only the text is kept here, so a test that cares
    // about the kind must look at the pair itself.
    for (const auto& [name, value] : params)
        entries.emplace_back (name, value.first);

    return entries;
}

// Gives an empty list for a name that is not sent and a list with one empty string for a name sent
// without text; the expectations below rely on that difference.
juce::StringArray valuesOf (const VTAPI::Params& params, const juce::String& name)
{
    juce::StringArray values;
    const auto range = params.equal_range (name);

    for (auto it = range.first; it != range.second; ++it)
        values.add (it->second.first);

    return values;
}

std::shared_ptr<VTMediaLibTag> tagOf (int id, TagType type)
{
    return std::make_shared<VTMediaLibTag> (id, type, "tag " + juce::String (id), juce::StringArray(), 0);
}

// The map is copied into the returned function, so the lookup stays usable after the call that
// made it. An id outside the map yields null, and each hit builds a new tag.
PackRequests::TagLookup knownTags (std::map<int, TagType> types)
{
    return [types] (int id) -> std::shared_ptr<VTMediaLibTag> {
        const auto found = types.find (id);
        return found != types.end() ? tagOf (id, found->second) : nullptr;
    };
}
} // namespace

TEST (PackRequests, AFilterBecomesTheListParameters)
{
    struct Case
    {
        const char* what;
        std::function<void (PackFilterModel&)> change;
        const char* name;
        // An empty list means the parameter must be absent; a list holding "" means it must be
        // sent with an empty value, as sort is for the unknown order 9.
        juce::StringArray expected;
    };

    // Tempo goes out as a pair as soon as one end leaves 40 to 300: a top of 200 sends 40 and 200,
    // a bottom of 90 sends 90 and 300.
    const Case cases[] = {
        { "sort by name", [] (PackFilterModel& f) { f.sortBy = 0; }, "sort", { "name" } },
        { "sort by size", [] (PackFilterModel& f) { f.sortBy = 1; }, "sort", { "size_desc" } },
        { "sort by date", [] (PackFilterModel& f) { f.sortBy = 2; }, "sort", { "recent" } },
        { "sort by popularity", [] (PackFilterModel& f) { f.sortBy = 3; }, "sort", { "popular" } },
        { "featured", [] (PackFilterModel& f) { f.sortBy = 4; }, "sort", { "featured" } },
        { "unknown sort", [] (PackFilterModel& f) { f.sortBy = 9; }, "sort", { "" } },
        { "the whole tempo range is no filter", [] (PackFilterModel&) {}, "tempo[]", {} },
        { "a lower top", [] (PackFilterModel& f) { f.tempoMax = 200; }, "tempo[]", { "40", "200" } },
        { "a higher bottom", [] (PackFilterModel& f) { f.tempoMin = 90; }, "tempo[]", { "90", "300" } },
        { "instruments", [] (PackFilterModel& f) { f.mainType = 3; }, "filetypes[]", { "instruments" } },
        { "instruments have no sound type", [] (PackFilterModel& f) { f.mainType = 3; }, "soundtypes[]", { "" } },
        { "loops", [] (PackFilterModel& f) { f.mainType = 1; }, "soundtypes[]", { "loops" } },
        { "no main type", [] (PackFilterModel&) {}, "filetypes[]", {} },
        { "free only", [] (PackFilterModel& f) { f.options = 1024; }, "free", { "1" } },
        { "not only free", [] (PackFilterModel&) {}, "free", {} },
        { "a key", [] (PackFilterModel& f) { f.key = "Am"; }, "key[]", { "Am" } },
        { "styles in order", [] (PackFilterModel& f) { f.tags = { 12, 3 }; }, "styles[]", { "12", "3" } },
        { "user lists", [] (PackFilterModel& f) { f.mediaType = MediaType::Factory; }, "type", { "user" } },
        { "factory collections", [] (PackFilterModel& f) { f.mediaType = MediaType::CuratedCollections; }, "type", { "factory" } },
        { "the collection option", [] (PackFilterModel& f) { f.mediaType = MediaType::Factory; f.options = 2048; }, "type",
          { "factory" } },
        { "page size", [] (PackFilterModel& f) { f.pageSize = 8; }, "num_per_page", { "8" } },
    };

    for (const auto& c : cases)
    {
        PackFilterModel filter;
        filter.loadRemainingFilters = false;
        c.change (filter);
        PackRequests::GroupIndices groups;
        // No lookup is needed for styles[], which carries the filter's ids as they stand, 12
        // before 3.
        const auto params = PackRequests::listParams (filter, 1700000000, {}, groups);
        EXPECT_EQ (valuesOf (params, c.name), c.expected) << c.what;
        EXPECT_EQ (valuesOf (params, "recent_after"), juce::StringArray { "1700000000" }) << c.what;
    }
}

TEST (PackRequests, RemainingFilterGroupsOnThePageOneOnly)
{
    PackFilterModel filter;
    // The same object is passed to the calls below, so each call has to set the indices anew:
    // typeGroup goes from -1 to 2 and then to 1.
    PackRequests::GroupIndices groups;

    // No tags, no key: one group with empty values.
    auto params = PackRequests::listParams (filter, 0, {}, groups);
    EXPECT_EQ (valuesOf (params, "remaining_styles[0][styles][]"), juce::StringArray { "" });
    EXPECT_EQ (valuesOf (params, "remaining_styles[0][key]"), juce::StringArray { "" });
    EXPECT_EQ (params.count ("remaining_styles[1][styles][]"), 0u);
    // With no key to leave out, group 0 serves for the keys as well, and -1 says that no type
    // group was asked for.
    EXPECT_EQ (groups.keyGroup, 0);
    EXPECT_EQ (groups.typeGroup, -1);

    // A key without tags: a second group without the key.
    filter.key = "C";
    params = PackRequests::listParams (filter, 0, {}, groups);
    EXPECT_EQ (valuesOf (params, "remaining_styles[0][key]"), juce::StringArray { "C" });
    EXPECT_EQ (valuesOf (params, "remaining_styles[1][styles][]"), juce::StringArray { "" });
    EXPECT_EQ (valuesOf (params, "remaining_styles[1][key]"), juce::StringArray { "" });
    // Group 1 drops the key so that the answer can list the keys that would still fit, not just
    // the chosen C.
    EXPECT_EQ (groups.keyGroup, 1);

    // Tags 12 and 34 (a Type tag) with a key: the key group, then a group without the Type tags.
    filter.tags = { 12, 34 };
    params = PackRequests::listParams (filter, 0, knownTags ({ { 12, TagType::Genre }, { 34, TagType::Type } }), groups);
    // Once there are tags, the key travels as the last value of the styles list, and a group
    // without it has an empty string in that place.
    EXPECT_EQ (valuesOf (params, "remaining_styles[0][styles][]"), (juce::StringArray { "12", "34", "C" }));
    EXPECT_EQ (valuesOf (params, "remaining_styles[1][styles][]"), (juce::StringArray { "12", "34", "" }));
    // Group 2 drops 34, the Type tag, and keeps 12 and the key, so the types on offer are not
    // narrowed by the type already chosen.
    EXPECT_EQ (valuesOf (params, "remaining_styles[2][styles][]"), (juce::StringArray { "12", "C" }));
    EXPECT_EQ (groups.keyGroup, 1);
    EXPECT_EQ (groups.typeGroup, 2);

    // Unknown tags are left out of the groups; offline tags go by their negative id.
    filter.key = {};
    filter.tags = { 5, 77 };
    params = PackRequests::listParams (filter, 0, [] (int id) -> std::shared_ptr<VTMediaLibTag> {
        if (id != 5)
            return nullptr;
        auto tag = tagOf (5, TagType::Mood);
        tag->offline = true;
        return tag;
    }, groups);
    // 77 is gone and 5 has become -5; the empty string closes the list because the key was
    // cleared.
    EXPECT_EQ (valuesOf (params, "remaining_styles[0][styles][]"), (juce::StringArray { "-5", "" }));
    // One of the two ids is not known: the group without Type tags carries what is left.
    EXPECT_EQ (valuesOf (params, "remaining_styles[1][styles][]"), (juce::StringArray { "-5", "" }));
    // Without a key there is no key group, so the type group moves up from index 2 to 1.
    EXPECT_EQ (groups.typeGroup, 1);

    // Page 2 asks for none.
    filter.page = 2;
    // The filter still holds its two tags; the page number is what keeps the groups out.
    params = PackRequests::listParams (filter, 0, {}, groups);

    for (const auto& [name, value] : params)
        EXPECT_FALSE (name.startsWith ("remaining_styles")) << name;
}

TEST (PackRequests, RemainingFiltersAreReadFromTheirGroups)
{
    const auto answer = juce::JSON::parse (R"([
        {"mood": [{"id": 1}], "genres": [{"id": 2}], "type": [{"id": 3}], "manufacturer": [{"id": 4}], "key": ["A"]},
        {"mood": [{"id": 5}], "type": [{"id": 6}], "key": {"x": "B", "y": "C"}},
        {"mood": [{"id": 7}], "type": [{"id": 8}], "manufacturer": [{"id": 9}], "key": ["D"]}
    ])");

    std::set<int> tags;
    juce::StringArray keys;
    // Key group 1, type group 2: mood 1 and genre 2 come from group 0, type 8 and manufacturer 9
    // from group 2, and the keys from group 1, where they are the values of an object. Tags 3 to 7
    // sit in groups that are not read for their kind and are passed over.
    PackRequests::readRemainingFilters (answer, { 1, 2 }, tags, keys);
    EXPECT_EQ (tags, (std::set<int> { 1, 2, 8, 9 }));
    EXPECT_EQ (keys, (juce::StringArray { "B", "C" }));

    tags.clear();
    keys.clear();
    // Default indices read the four kinds of tag and the keys from group 0.
    PackRequests::readRemainingFilters (answer, {}, tags, keys);
    EXPECT_EQ (tags, (std::set<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (keys, juce::StringArray { "A" });
}

TEST (PackRequests, CategoriesChooseTheirEndpointAndKind)
{
    struct Case
    {
        MediaType type;
        bool has;
        // Rows without an endpoint name login only to fill the field; it is not compared.
        VTAPI::Endpoint endpoint;
        // The endpoint does not settle the kind: getCollections goes with 2 for Collections and
        // with -1 for Saved.
        int kind;
    };

    const Case cases[] = {
        { MediaType::Factory, true, VTAPI::getPacksAndFacCollections, -1 },
        { MediaType::Collections, true, VTAPI::getCollections, 2 },
        { MediaType::Saved, true, VTAPI::getCollections, -1 },
        { MediaType::Shared, true, VTAPI::getSharedCollections, -1 },
        { MediaType::Liked, true, VTAPI::getFavPacksAndCollections, -1 },
        { MediaType::LatestReleases, true, VTAPI::getPacks, 1 },
        { MediaType::Popular, true, VTAPI::getPacks, 1 },
        { MediaType::Slideshow, true, VTAPI::getPacks, 1 },
        { MediaType::CuratedCollections, true, VTAPI::getCollections, 2 },
        { MediaType::UserCollections, true, VTAPI::getCollections, -1 },
        { MediaType::SharedCollections, true, VTAPI::getSharedCollections, -1 },
        { MediaType::Sources, false, VTAPI::login, -1 },
        { MediaType::All, false, VTAPI::login, -1 },
        { MediaType::Reserved14, false, VTAPI::login, -1 },
    };

    for (const auto& c : cases)
    {
        auto endpoint = VTAPI::login;
        EXPECT_EQ (PackRequests::listEndpoint (c.type, endpoint), c.has) << (int)c.type;

        if (c.has)
        {
            EXPECT_EQ (endpoint, c.endpoint) << (int)c.type;
        }

        EXPECT_EQ (PackRequests::defaultKind (c.type), c.kind) << (int)c.type;
    }

    PackFilterModel filter;
    filter.mediaType = MediaType::Factory;
    filter.options = 2048 | 4;
    // The extra 4 shows that 2048 is tested as a bit, not as the whole value.
    EXPECT_EQ (PackRequests::effectiveType (filter), MediaType::Collections);

    EXPECT_EQ (PackRequests::kindFromText ("factory"), PackType::FactoryCollection);
    EXPECT_EQ (PackRequests::kindFromText ("pack"), PackType::Pack);
    EXPECT_EQ (PackRequests::kindFromText ("collection"), PackType::Collection);
    // A missing value counts as a collection, like the text "collection".
    EXPECT_EQ (PackRequests::kindFromText (juce::var()), PackType::Collection);
}

TEST (PackRequests, IdListsAreAscendingWithoutRepeats)
{
    EXPECT_EQ (PackRequests::idList ({ 7, 3, 7 }), "[3,7]");
    EXPECT_EQ (PackRequests::idList ({ -105, 12 }), "[-105,12]");
    EXPECT_EQ (PackRequests::idList ({}), "[]");
    EXPECT_EQ (PackRequests::arrayToString ({ 3, 12, 40 }), "3,12,40");
    EXPECT_EQ (PackRequests::arrayToString ({}), "");
}

TEST (PackRequests, AnUploadCutsASquareAndAWidePictureFromTheCentre)
{
    struct Case
    {
        int w, h;
        // The square's side is the shorter edge, at most 400. The wide cut is twice that edge by
        // the edge, clipped to the image and scaled down to fit 1000 x 500: 800 x 800 stays 800 x
        // 800 after clipping and shrinks to 500 x 500, while 1000 x 400 gives 800 x 400, kept as
        // it is.
        int squareW, squareH, wideW, wideH;
    };

    const Case cases[] = {
        { 2000, 1000, 400, 400, 1000, 500 }, // the square from the centred 1000 x 1000, scaled down
        { 1000, 400, 400, 400, 800, 400 },   // 400 wide: not scaled
        { 300, 600, 300, 300, 300, 300 },    // portrait: the 600 x 300 cut is clipped to the image
        { 800, 800, 400, 400, 500, 500 }, // the 1600 x 800 cut is clipped to 800 x 800, then scaled down
        { 100, 50, 50, 50, 100, 50 },
    };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::RGB, c.w, c.h, true);
        // The centre is red, so that a cut from the wrong place shows.
        image.setPixelAt (c.w / 2, c.h / 2, juce::Colours::red);
        const auto pictures = PackRequests::cutPictures (image);
        EXPECT_EQ (pictures.square.getWidth(), c.squareW) << c.w << "x" << c.h;
        EXPECT_EQ (pictures.square.getHeight(), c.squareH) << c.w << "x" << c.h;
        EXPECT_EQ (pictures.wide.getWidth(), c.wideW) << c.w << "x" << c.h;
        EXPECT_EQ (pictures.wide.getHeight(), c.wideH) << c.w << "x" << c.h;
    }

    juce::Image image (juce::Image::RGB, 30, 10, true);
    image.setPixelAt (15, 5, juce::Colours::red);
    const auto pictures = PackRequests::cutPictures (image);
    // In a 30 x 10 image the centred square covers x from 10 to 19, so the red source pixel at
    // (15, 5) lands at (5, 5).
    EXPECT_EQ (pictures.square.getPixelAt (5, 5), image.getPixelAt (15, 5));
    EXPECT_FALSE (PackRequests::cutPictures ({}).square.isValid());
}

TEST (PackRequests, TheFormCarriesTheTextsAndOnlyTheFilesGiven)
{
    VTSoundPack pack;
    pack.name = "Night Drums";
    pack.description = "Late";
    pack.styleIds = { 3, 12, 40 };
    pack.visible = true;

    auto form = PackRequests::packForm (pack, "/p/preview.ogg", "/p/square", "");
    // The whole form is compared, so an entry for the wide picture, whose path is empty, would
    // fail here.
    EXPECT_EQ (entriesOf (form), (Entries { { "description", "Late" }, { "image", "/p/square" }, { "name", "Night Drums" },
                                            { "preview", "/p/preview.ogg" }, { "styles", "3,12,40" }, { "visible", "1" } }));
    EXPECT_EQ (form.find ("image")->second.second, FilePart);
    EXPECT_EQ (form.find ("preview")->second.second, FilePart);
    EXPECT_EQ (form.find ("name")->second.second, TextPart);

    pack.visible = false;
    pack.styleIds.clear();
    form = PackRequests::packForm (pack, {}, {}, {});
    // Empty styles and a false visible flag are still sent, as an empty string and 0; only the
    // file entries drop out.
    EXPECT_EQ (entriesOf (form), (Entries { { "description", "Late" }, { "name", "Night Drums" }, { "styles", "" }, { "visible", "0" } }));
}

TEST (PackRequests, OnlyPlainNamesBecomeFilesInsideTheirFolder)
{
    const auto folder = vt::test::makeTempFolder ("plain");
    EXPECT_EQ (PackRequests::plainChild (folder, "a.zbs"), folder.getChildFile ("a.zbs"));

    // JUCE treats a name that starts with ~ as an absolute path outside Windows, so getChildFile
    // would leave the folder; that is why even "~a.zbs" is refused. The empty File is the sign of
    // refusal.
    for (const auto* name : { "", ".", "..", "../a.zbs", "sub/a.zbs", "/etc/passwd", "..\\a", "~", "~root", "~a.zbs" })
        EXPECT_EQ (PackRequests::plainChild (folder, name), juce::File()) << name;

    // A missing folder is refused in the same way as a bad name, so a caller has one result to
    // test for.
    EXPECT_EQ (PackRequests::plainChild ({}, "a.zbs"), juce::File());
}

