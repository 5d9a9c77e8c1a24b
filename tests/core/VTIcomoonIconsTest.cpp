/*
 * Checks the embedded icon font from two sides. IconFontBytes parses the raw TrueType bytes, going
 * from read to table to mappedCodePoints, so a glyph or metric that is absent from the file shows
 * up without any font engine in between. The later tests take the font from
 * VTIcomoonIcons::getFont() instead and measure or draw with it. The list of code points is what
 * ties the font to the interface: an icon that is drawn but not listed there is not checked.
 */
#include "core/VTIcomoonIcons.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace
{
// Every glyph that the interface draws, by code point.
const int iconCodePoints[] = {
    0xE90A, 0xE90D, 0xE90E, 0xE90F, 0xE912, 0xE913, 0xE914, 0xE915, 0xE916, 0xE917, 0xE918, 0xE919, 0xE91A,
    0xE91B, 0xE91C, 0xE91D, 0xE91E, 0xE91F, 0xE920, 0xE922, 0xE923, 0xE925, 0xE927, 0xE928, 0xE929, 0xE92A,
    0xE938, 0xE93F, 0xE940, 0xE943, 0xE944, 0xE948, 0xE949, 0xE956, 0xE95C, 0xE95D, 0xE95E, 0xE95F, 0xE960,
    0xE961, 0xE962, 0xE963, 0xE964, 0xE965, 0xE966, 0xE967, 0xE984, 0xE986, 0xE989, 0xE98A, 0xE98B, 0xE98C,
    0xE98D, 0xE98F, 0xE995, 0xE9B4, 0xE9B6, 0xE9B8, 0xE9BC, 0xE9BF, 0xE9C0, 0xE9C6, 0xE9C8, 0xE9CB, 0xE9CD,
    0xE9D0, 0xE9D5, 0xE9D7, 0xE9D9, 0xE9DA, 0xE9E5, 0xE9EF, 0xE9F1, 0xE9F9, 0xE9FB, 0xE9FF, 0xEA00, 0xEA0C,
    0xEA0D,
};

// Keeps no state of its own, so temporaries are as good as a named object. Offsets count from the
// first byte of the font.
struct IconFontBytes
{
    // The bytes must be unsigned: a signed char above 0x7F would be sign-extended in read and fill
    // the upper bits of the value.
    const auto* data() const { return reinterpret_cast<const std::uint8_t*> (BinaryData::HarbexIcons_ttf); }
    int size() const { return BinaryData::HarbexIcons_ttfSize; }

    // Joins up to four bytes, highest first, as TrueType stores its numbers: 0x04 0x00 gives 1024.
    // Bytes past the end count as 0, but a negative offset is not caught, so callers check the
    // result of table first.
    std::uint32_t read (int offset, int bytes) const
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | (offset + i < size() ? data()[offset + i] : 0u);
        return value;
    }

    /** The offset of a table, or -1. */
    int table (const char* tag) const
    {
        // The table count stands at byte 4. The 16-byte records follow the 12-byte header, so the
        // third one starts at 44. Each holds tag, checksum, offset and length, which puts the
        // offset 8 bytes in.
        const int tables = (int) read (4, 2);
        for (int i = 0; i < tables; ++i)
        {
            const int record = 12 + 16 * i;
            if (std::equal (tag, tag + 4, data() + record))
                return (int) read (record + 8, 4);
        }
        return -1;
    }

    /** The code points that the Unicode BMP subtable (format 4) maps to a glyph other than .notdef. */
    std::set<int> mappedCodePoints() const
    {
        std::set<int> result;
        const int cmap = table ("cmap");
        if (cmap < 0)
            return result;
        for (int i = 0, n = (int) read (cmap + 2, 2); i < n; ++i)
        {
            // Each record holds platform, encoding and a four-byte offset that counts from the
            // start of cmap, not from the start of the file.
            const int record = cmap + 4 + 8 * i;
            const int sub = cmap + (int) read (record + 4, 4);
            if (read (record, 2) != 3 || read (record + 2, 2) != 1 || read (sub, 2) != 4)
                continue;
            // The subtable stores twice the number of segments.
            const int segments = (int) read (sub + 6, 2) / 2;
            // Four parallel arrays of two-byte entries, with two bytes of padding after the first.
            // With 3 segments they start at sub + 14, + 22, + 28 and + 34.
            const int ends = sub + 14, starts = ends + 2 * segments + 2;
            const int deltas = starts + 2 * segments, rangeOffsets = deltas + 2 * segments;
            for (int s = 0; s < segments; ++s)
            {
                const int start = (int) read (starts + 2 * s, 2), end = (int) read (ends + 2 * s, 2);
                const int delta = (int) read (deltas + 2 * s, 2), rangeOffset = (int) read (rangeOffsets + 2 * s, 2);
                for (int c = start; c <= end && c != 0xFFFF; ++c)
                {
                    // A nonzero range offset counts bytes from its own slot in the array, hence
                    // the address below. A 0 found there means no glyph and must not have the
                    // delta added.
                    int glyph = 0;
                    // The sum wraps at 16 bits, which lets a delta act as a negative number:
                    // 0xE90A + 0x16F9 is 0x10003, so glyph 3.
                    if (rangeOffset == 0)
                        glyph = (c + delta) & 0xFFFF;
                    else if (const int g = (int) read (rangeOffsets + 2 * s + rangeOffset + 2 * (c - start), 2); g != 0)
                        glyph = (g + delta) & 0xFFFF;
                    if (glyph != 0)
                        result.insert (c);
                }
            }
        }
        return result;
    }
};

// Tells only that some ink appears on a transparent image, not that it is the right icon.
bool drawsSomething (int codePoint)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (VTIcomoonIcons::getFont().withHeight (32.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) codePoint), image.getBounds(), juce::Justification::centred);
    }
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}
} // namespace

TEST (VTIcomoonIcons, TheEmbeddedFontMapsEveryGlyphTheInterfaceDraws)
{
    const auto mapped = IconFontBytes().mappedCodePoints();
    // Stops here, as an empty set would otherwise report every icon as missing.
    ASSERT_FALSE (mapped.empty()) << "no Unicode cmap subtable in the embedded icon font";
    for (const int codePoint : iconCodePoints)
        EXPECT_EQ (mapped.count (codePoint), 1u) << "missing U+" << juce::String::toHexString (codePoint).toUpperCase();
    // A counter-check: a parser that took every code point as mapped would pass the loop above.
    EXPECT_EQ (mapped.count (0xE901), 0u) << "the check sees only mapped code points";
}

TEST (VTIcomoonIcons, TheFontHasTheIconMetrics)
{
    const IconFontBytes font;
    const int head = font.table ("head"), hhea = font.table ("hhea");
    // A missing table gives -1, and the reads below would then land in the file header.
    ASSERT_GE (head, 0);
    ASSERT_GE (hhea, 0);
    EXPECT_EQ (font.read (head + 18, 2), 1024u); // units per em
    EXPECT_EQ (font.read (hhea + 4, 2), 960u); // ascent
    // read returns the unsigned 0xFFC0, or 65472; the 16-bit cast turns it into -64.
    EXPECT_EQ ((std::int16_t) font.read (hhea + 6, 2), -64); // descent
}

// The popularity levels are drawn over each other, so they share one advance.
TEST (VTIcomoonIcons, PopularityLevelsShareTheirAdvance)
{
    const auto font = VTIcomoonIcons::getFont().withHeight (100.0f);
    const float full = font.getStringWidthFloat (juce::String::charToString (0xE91B));
    // Without this, a font that measures every glyph as 0 wide would pass the comparisons below.
    EXPECT_GT (full, 0.0f);
    for (int codePoint = 0xE912; codePoint < 0xE91B; ++codePoint)
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) codePoint)), full);
}

TEST (VTIcomoonIcons, CopiesAreIndependentAndGlyphsDraw)
{
    auto first = VTIcomoonIcons::getFont();
    const float defaultHeight = first.getHeight();
    // Changes only this copy; the next getFont() must still have the default height, though both
    // share one typeface.
    first.setHeight (40.0f);
    EXPECT_FLOAT_EQ (VTIcomoonIcons::getFont().getHeight(), defaultHeight);
    EXPECT_EQ (VTIcomoonIcons::getFont().getTypefacePtr().get(), first.getTypefacePtr().get())
        << "the typeface is made once";
    EXPECT_EQ (VTIcomoonIcons::getFont().getTypefaceName(), "Harbex Icons");
    EXPECT_TRUE (drawsSomething (VTIcomoonIcons::QUEUED));
    EXPECT_TRUE (drawsSomething (0xE9D7));
}
