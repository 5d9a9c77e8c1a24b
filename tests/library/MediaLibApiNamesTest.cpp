/*
 * Checks the tables that turn sort numbers, media types, main types, tag types and flat key names
 * into text. The tables are read through lookup, which answers a key without a row with an empty
 * text, the same as it gives for a row whose text is empty. Because the two look alike, some tests
 * also count rows. Main types have a second table, read through mainTypeOfPack, whose words partly
 * differ from the first.
 */
#include "library/MediaLibApiNames.h"

#include <gtest/gtest.h>

using namespace MediaLibApiNames;

TEST (MediaLibApiNames, SortOrders)
{
    // The known sort numbers are 0 to 3; 4 and -1 are the neighbours on both sides and must give
    // an empty text.
    const std::pair<int, const char*> rows[] = {
        { 0, "title" }, { 1, "total_size_desc" }, { 2, "recent" }, { 3, "popular" }, { 4, "" }, { -1, "" },
    };
    for (const auto& [sort, text] : rows)
        EXPECT_EQ (lookup (api_mediaSortTypes, sort), text) << sort;
}

TEST (MediaLibApiNames, Categories)
{
    const std::pair<MediaType, const char*> rows[] = {
        { MediaType::All, "" },
        { MediaType::Reserved1, "" },
        { MediaType::Factory, "factory" },
        { MediaType::Collections, "" },
        { MediaType::Saved, "personal" },
        { MediaType::Shared, "shared" },
        { MediaType::Liked, "favorite" },
        { MediaType::Sources, "factory" },
        { MediaType::LatestReleases, "" },
        { MediaType::Popular, "factory" },
        { MediaType::Slideshow, "" },
        { MediaType::Reserved14, "" },
    };
    for (const auto& [type, text] : rows)
        EXPECT_EQ (lookup (api_mediaTypes, type), text) << (int)type;
}

TEST (MediaLibApiNames, MainTypesInRequestsAndAnswers)
{
    EXPECT_EQ (lookup (api_mainTypes, MediaMainType::None), "");
    EXPECT_EQ (lookup (api_mainTypes, MediaMainType::Loops), "loops");
    EXPECT_EQ (lookup (api_mainTypes, MediaMainType::OneShots), "one_shots");
    EXPECT_EQ (lookup (api_mainTypes, MediaMainType::Instruments), "");
    EXPECT_EQ (api_mainTypes.count (MediaMainType::Instruments), 1u); // a row whose text is empty
    EXPECT_EQ (lookup (api_mainTypes, MediaMainType::SoundSource), "");

    EXPECT_EQ (mainTypeOfPack (MediaMainType::Loops), "loops");
    // The same main type has two spellings: "one_shots" from api_mainTypes but "one_shot" here.
    // Instruments has a text in this table only.
    EXPECT_EQ (mainTypeOfPack (MediaMainType::OneShots), "one_shot");
    EXPECT_EQ (mainTypeOfPack (MediaMainType::Instruments), "instruments");
    EXPECT_EQ (mainTypeOfPack (MediaMainType::None), "");

    // Visited in ascending main type.
    juce::Array<int> order;
    for (const auto& row : api_mainTypesOfPack)
        order.add ((int)row.first);
    EXPECT_EQ (order, juce::Array<int> ({ 1, 2, 3 }));
}

TEST (MediaLibApiNames, KeysAreCaseSensitive)
{
    const std::pair<const char*, const char*> rows[] = {
        { "eb", "D#" }, { "Eb", "D#" }, { "ab", "G#" }, { "Bb", "A#" }, { "db", "C#" },
        { "Gb", "F#" }, { "EB", "" },   { "Cb", "" },   { "Fb", "" },   { "C#", "" },
    };
    for (const auto& [key, sharp] : rows)
        EXPECT_EQ (lookup (keyMap, juce::String (key)), sharp) << key;
    // Ten rows fit five flats in two spellings each, such as "Eb" and "eb"; "EB" is a third
    // spelling and finds nothing.
    EXPECT_EQ (keyMap.size(), 10u);
}

TEST (MediaLibApiNames, TagGroups)
{
    const std::pair<TagType, const char*> rows[] = {
        { TagType::None, "" },     { TagType::Genre, "GENRES" }, { TagType::Mood, "MOOD" }, { TagType::MainType, "" },
        { TagType::Type, "TYPE" }, { TagType::ExtraType, "" },   { TagType::Key, "" },
    };
    for (const auto& [type, text] : rows)
        EXPECT_EQ (lookup (tagsServerName, type), text) << (int)type;
}

TEST (MediaLibApiNames, LookupsNeverAddRows)
{
    // The sizes are taken before the lookups: reading a standard map with operator[] would add an
    // empty row at each miss, and the later comparison would show it.
    const auto sizes = std::make_tuple (api_mediaSortTypes.size(), api_mediaTypes.size(), api_mainTypes.size(), keyMap.size(),
                                        tagsServerName.size());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (lookup (api_mediaSortTypes, 9), "");
        EXPECT_EQ (lookup (api_mediaTypes, MediaType::All), "");
        EXPECT_EQ (lookup (api_mainTypes, MediaMainType::SoundSource), "");
        EXPECT_EQ (lookup (keyMap, juce::String ("Cb")), "");
        EXPECT_EQ (lookup (tagsServerName, TagType::MainType), "");
    }
    EXPECT_EQ (sizes,
               std::make_tuple (api_mediaSortTypes.size(), api_mediaTypes.size(), api_mainTypes.size(), keyMap.size(),
                                tagsServerName.size()));
    // Six is the number of types with a text in the Categories test, so the types that give an
    // empty text there have no row.
    EXPECT_EQ (api_mediaTypes.size(), 6u);
    EXPECT_EQ (tagsServerName.size(), 3u);
}
