/*
 * Fills a Library with made-up sounds. build first makes the shared tags, then draws the fields of
 * each item from one seeded generator, and last hands the items to the model under its lock. The
 * items stay owned by the Library while the model receives plain pointers, so the Library has to
 * outlive any use of the model.
 */
#pragma once

// The generated sound library the list benchmarks share: 100,000 sounds with realistic names, tags (a genre,
// a mood and a type each, a third of them a second genre), tempi, keys, dates and popularity, all local, in one
// MediaLibListModel, always the same for the same build.
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"

#include <memory>
#include <random>
#include <vector>

namespace bench
{
constexpr int numItems = 100000;

inline const char* const adjectives[]
    = { "Deep",   "Dusty", "Warm",   "Punchy", "Crisp",  "Dark",   "Bright", "Lo-Fi",  "Vintage", "Airy",
        "Gritty", "Lush",  "Smooth", "Heavy",  "Wobbly", "Glassy", "Analog", "Tape",   "Hazy",    "Tight",
        "Boomy",  "Soft",  "Raw",    "Velvet", "Cosmic", "Rusty",  "Silky",  "Chunky", "Distant", "Bouncy" };
// The position here is also the index into Library::types, since build makes one type tag per
// entry in this order.
inline const char* const instruments[]
    = { "Kick", "Snare",  "Hat",   "Clap",    "Bass",  "Sub",   "Rhodes", "Piano", "Guitar",  "Synth",
        "Pad",  "Lead",   "Pluck", "Strings", "Brass", "Flute", "Vocal",  "Choir", "Organ",   "Bell",
        "Perc", "Shaker", "Tom",   "Cymbal",  "Arp",   "Chord", "Horn",   "Sitar", "Marimba", "Kalimba" };
// build treats index 1, "One Shot", as the kind without tempo and key, so reordering this list
// changes which titles get them.
inline const char* const kinds[] = { "Loop", "One Shot", "Riff", "Groove", "Hit", "Fill", "Phrase", "Texture" };
inline const char* const keys[] = { "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",  "A",  "A#",  "B",
                                    "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "A#m", "Bm" };

struct Library
{
    std::vector<std::shared_ptr<VTMediaLibTag>> genres, moods, types;
    /** Made one by one, as the media library manager makes them, so that they lie where the heap puts them. */
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    // Declared after the items, so it is released before them when the Library is destroyed.
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
};

// Expects an empty Library: a second call would append another set and pass the earlier items to
// the model again.
inline void build (Library& library)
{
    const char* const genreNames[] = { "House", "Techno", "Hip Hop", "Trap",  "Ambient", "Drum & Bass",
                                       "Jazz",  "Funk",   "Soul",    "Disco", "Garage",  "Dubstep" };
    const char* const moodNames[]
        = { "Dark", "Uplifting", "Chill", "Aggressive", "Dreamy", "Melancholic", "Happy", "Tense", "Epic", "Groovy" };

    // Ids run on across the three groups: genres 1 to 12, moods 13 to 22, types 23 to 52.
    int nextId = 1;

    for (auto* name : genreNames)
        library.genres.push_back (std::make_shared<VTMediaLibTag> (nextId++, TagType::Genre, name, juce::StringArray(), 0));

    for (auto* name : moodNames)
        library.moods.push_back (std::make_shared<VTMediaLibTag> (nextId++, TagType::Mood, name, juce::StringArray(), 0));

    for (auto* name : instruments)
        library.types.push_back (std::make_shared<VTMediaLibTag> (nextId++, TagType::Type, name, juce::StringArray(), 0));

    std::mt19937 random (20240611);
    // Gives 0 to count - 1; count must be above zero. The draws share one sequence, so adding or
    // removing one changes the values that follow.
    auto pick = [&random] (int count) { return (int)(random() % (unsigned)count); };
    const juce::int64 newest = 1717200000000LL; // mid 2024

    for (int i = 0; i < numItems; ++i)
    {
        auto& item = *library.items.emplace_back (std::make_unique<VTMediaLibFile>());
        // The literal counts here and below must match the array lengths.
        const int instrument = pick (30);
        const int kind = pick (8);
        const int tempo = 70 + pick (111);
        const char* key = keys[pick (24)];

        juce::String title;
        title << adjectives[pick (30)] << " " << instruments[instrument] << " " << kinds[kind] << " "
              << juce::String (1 + pick (99)).paddedLeft ('0', 2);

        // About half of the sounds that are not one-shots carry both in the title, as in "Deep
        // Kick Loop 07 Cm 120bpm".
        if (kind != 1 && pick (2) == 0)
            title << " " << key << " " << tempo << "bpm";

        item.m_id = i + 1;
        item.m_title = title;
        item.m_fileName = title.replaceCharacter (' ', '_') + ".wav";
        item.m_tempo = kind == 1 ? 0 : tempo;
        item.m_key = kind == 1 ? juce::String() : juce::String (key);
        item.m_mainType = kind == 1 ? MediaMainType::OneShots : MediaMainType::Loops;
        // Up to three years before newest, in milliseconds. The 64-bit cast matters: 1094 days are
        // about 94.5 billion ms, too many for an int.
        item.m_modified = VTTime (newest - (juce::int64)pick (3 * 365) * 86400000LL - pick (86400000));
        item.m_popularity = (float)pick (100000) / 1000.0f;
        item.m_local = true;
        item.m_fileState = MediaFileState::Local;
        item.m_tags.add (library.genres[(size_t)pick ((int)library.genres.size())]);
        item.m_tags.add (library.moods[(size_t)pick ((int)library.moods.size())]);
        item.m_tags.add (library.types[(size_t)instrument]);

        // A draw that repeats the first genre adds nothing, so about 11 in 36 sounds end up with
        // two.
        if (pick (3) == 0)
            item.m_tags.addIfNotAlreadyThere (library.genres[(size_t)pick ((int)library.genres.size())]);
    }

    const juce::ScopedLock sl (library.model->getLock());

    for (auto& item : library.items)
        library.model->add (item.get(), false);
}

} // namespace bench
