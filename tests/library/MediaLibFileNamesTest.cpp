#include "library/MediaLibFileNames.h"

#include <gtest/gtest.h>

namespace
{
// The flats of the twelve keys and their sharps; "Fb" and "Cb" have none.
const std::map<juce::String, juce::String> flats {
    { "Db", "C#" }, { "Eb", "D#" }, { "Gb", "F#" }, { "Ab", "G#" }, { "Bb", "A#" }
};
} // namespace

TEST (MediaLibFileNames, KeysFromFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Kick_A.wav", "A" },
        { "Pad_C#_90bpm.wav", "C#" },
        { "Chord Eb 120.wav", "D#" },
        { "Synth_G3_.wav", "G" },
        { "Bass_E120.wav", "E" },
        { "Drum-B-Loop.wav", "B" },
        { "Bass Loop Am 120.wav", "" },
        { "Am.wav", "" },
        { "Arp_Fb_.wav", "" },
        { "Pad A 120.wav", "" },
        { "Pad C# 120.wav", "C#" },
        { "Pad A120.wav", "A" },
        { "Pad 120 A.wav", "A" },
        { "ABC", "" },
        { ".A_", "" },
        { "Dub_Bb_Deep.wav", "A#" },
        { "Alto_A_.wav", "A" },
        { "loop_f#_.wav", "F#" },
        { "loop_eb_.wav", "D#" },
        { "Loop_C_G_.wav", "C" },
        { "Loop_G_A_.wav", "A" },
        { "Loop_F_.tar.gz", "F" },
        { "Loop_F_.wav", "F" },
        { "Kick-D.wav", "D" },
        { "Kick D.wav", "D" },
        { "KickD.wav", "" },
        { u8"Pad_\u00e9C4.wav", "" },
        { u8"Pad_\u00e9C44.wav", "C" },
        { "", "" },
    };

    for (const auto& [name, key] : cases)
        EXPECT_EQ (MediaLibFileNames::extractKey (juce::String::fromUTF8 (name), flats), juce::String (key)) << name;
}

TEST (MediaLibFileNames, FlatsThroughTheServicesKeyTable)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Chord Eb 120.wav", "D#" }, { "Dub_Bb_Deep.wav", "A#" }, { "Arp_Fb_.wav", "" },
        { "Lead_Ab_.wav", "G#" },     { "Lead_Cb_.wav", "" },      { "Pad_C#_90bpm.wav", "C#" },
    };

    for (const auto& [name, key] : cases)
        EXPECT_EQ (MediaLibFileNames::extractKey (name), juce::String (key)) << name;
}

TEST (MediaLibFileNames, IllFormedUTF8IsReadWithReplacementsAndNeverPastTheName)
{
    // Names as a directory listing can give them: ill-formed bytes kept as they are in the text (each case is
    // one that JUCE's text copies whole). The bad bytes count as one character that is no letter; JUCE's own
    // stepping would take the next characters with them, and at the end of the text, what lies after it.
    const std::pair<const char*, const char*> cases[] = {
        { "X\xe2\x82_C_y.wav", "C" },       // a cut three-byte sequence
        { "Pad_C_\xe2\x82.wav", "C" },      // cut, right before the extension
        { "Lead_\xc3_F#_.wav", "F#" },        // a cut two-byte sequence
        { "Bass_\xbf_G_.wav", "G" },         // a lone continuation byte
        { "Loop_\xbf.wav", "" },
        { "\xe2\x82", "" },
    };

    for (const auto& [name, key] : cases)
        EXPECT_EQ (MediaLibFileNames::extractKey (juce::String (juce::CharPointer_UTF8 (name))), juce::String (key)) << name;
}
