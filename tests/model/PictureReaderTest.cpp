// Pictures from outside: their declared sizes are read before anything is decoded, pictures beyond the bounds
// or corrupt are refused with a log line. The hostile pictures are small real ones with their headers patched.
#include "model/PictureReader.h"

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives the exact bytes of a real picture in the format passed. The rvalue reference accepts a
// temporary format object, whose writing method is not const.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    format.writeImageToStream (picture, out);
    return out.getMemoryBlock();
}

// Writes the lowest `bytes` bytes of the value, highest first. 60000 is 0xea60, so two bytes
// become ea 60 and four become 00 00 ea 60; higher bits that don't fit are dropped.
void putBigEndian (juce::uint8* at, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = (juce::uint8) (value >> (8 * (bytes - 1 - i)));
}

// The width of a PNG is at offset 16, after the 8-byte signature and the length and type of the
// header block, and the height follows at 20. The checksum of the block is not renewed, so it
// still belongs to the 8x8 header.
juce::MemoryBlock pngClaiming (int width, int height)
{
    auto bytes = encoded (juce::PNGImageFormat(), 8, 8);
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    putBigEndian (p + 16, (juce::uint32)width, 4);
    putBigEndian (p + 20, (juce::uint32)height, 4);
    return bytes;
}

juce::MemoryBlock jpegClaiming (int width, int height)
{
    auto bytes = encoded (juce::JPEGImageFormat(), 8, 8);
    auto* p = static_cast<juce::uint8*> (bytes.getData());

    // Looks for the baseline frame header, marker ff c0, starting after the two bytes that open a
    // JPEG. The bound keeps the last byte patched, i + 8, inside the data. If no such marker is
    // found, the picture comes back unchanged.
    for (size_t i = 2; i + 9 < bytes.getSize(); ++i)
    {
        if (p[i] == 0xff && p[i + 1] == 0xc0)
        {
            // Behind the marker come two bytes of length and one of precision, then the height and
            // after it the width, the reverse of the PNG order. Each has 16 bits, so 65535 is the
            // largest claim possible.
            putBigEndian (p + i + 5, (juce::uint32)height, 2);
            putBigEndian (p + i + 7, (juce::uint32)width, 2);
            break;
        }
    }

    return bytes;
}

/** A 1x1 GIF whose first image descriptor declares the size. */
juce::MemoryBlock gifClaiming (int width, int height)
{
    // Width and height are stored low byte first here, unlike in the other two formats, and only
    // their lower 16 bits are used.
    const juce::uint8 gif[] = { 'G',
                                'I',
                                'F',
                                '8',
                                '9',
                                'a',
                                1,
                                0,
                                1,
                                0,
                                0x80,
                                0,
                                0,
                                0xff,
                                0xff,
                                0xff,
                                0,
                                0,
                                0,
                                0x21,
                                0xf9,
                                4,
                                1,
                                0,
                                0,
                                0,
                                0,
                                ',',
                                0,
                                0,
                                0,
                                0,
                                (juce::uint8)width,
                                (juce::uint8) (width >> 8),
                                (juce::uint8)height,
                                (juce::uint8) (height >> 8),
                                0,
                                2,
                                2,
                                0x44,
                                1,
                                0,
                                ';' };
    return juce::MemoryBlock (gif, sizeof (gif));
}

/** The bytes with everything from `from` on replaced by noise. */
juce::MemoryBlock scrambled (juce::MemoryBlock bytes, size_t from)
{
    // The fixed seed gives the same noise in each run, so a result can be repeated.
    juce::Random random (3);

    for (size_t i = from; i < bytes.getSize(); ++i)
        bytes[i] = (char)random.nextInt (256);

    return bytes;
}
} // namespace

TEST (PictureReaderTest, PicturesAreDecodedOnlyWithinTheirDeclaredBoundsAndWhole)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int declaredWidth; // 0: no size can be read
        bool decoded;
    };
    const auto jpeg = encoded (juce::JPEGImageFormat(), 40, 30);

    // 6000 x 6000 is refused for its 36 million pixels. Noise from byte 33 starts right after the
    // PNG signature (8) and header block (25), so the width 8 is still readable although decoding
    // fails; the cut at 40 likewise leaves the header whole. Noise from byte 30 of the JPEG
    // destroys the size itself. Losing only the last two bytes, its end marker, does not stop a
    // JPEG from being decoded.
    const Case cases[] = {
        { "png", encoded (juce::PNGImageFormat(), 40, 30), 40, true },
        { "jpeg", jpeg, 40, true },
        { "gif, never decoded", gifClaiming (1, 1), 1, false },
        { "png 60000 square", pngClaiming (60000, 60000), 60000, false },
        { "png one side too long", pngClaiming (PictureReader::maxSide + 1, 8), PictureReader::maxSide + 1, false },
        { "png too many pixels", pngClaiming (6000, 6000), 6000, false },
        { "png width zero", pngClaiming (0, 8), 0, false },
        { "jpeg 65500 square", jpegClaiming (65500, 65500), 65500, false },
        { "gif 65535 square", gifClaiming (65535, 65535), 65535, false },
        { "png corrupt body", scrambled (encoded (juce::PNGImageFormat(), 8, 8), 33), 8, false },
        { "png cut short", juce::MemoryBlock (encoded (juce::PNGImageFormat(), 8, 8).getData(), 40), 8, false },
        { "jpeg corrupt tables", scrambled (jpeg, 30), 0, false },
        { "jpeg cut short", juce::MemoryBlock (jpeg.getData(), jpeg.getSize() - 2), 40, true },
        { "text", juce::MemoryBlock ("<html>maintenance</html>", 24), 0, false },
    };

    vt::test::CapturingLogger log;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int width = -1, height = -1;
        const bool known = PictureReader::readDeclaredSize (c.bytes.getData(), c.bytes.getSize(), width, height);
        EXPECT_EQ (known ? width : 0, c.declaredWidth);

        // Cleared after the size has been read, so only what decode writes for this case is
        // counted.
        log.clear();
        const auto picture = PictureReader::decode (c.bytes.getData(), c.bytes.getSize(), c.name);
        EXPECT_EQ (picture.isValid(), c.decoded);
        // A refusal leaves exactly one record carrying the name passed to decode, and a success
        // leaves none. This holds for the small GIF as well, whose size is acceptable.
        EXPECT_EQ (log.recordsContaining (c.name).size(), c.decoded ? 0 : 1);

        if (picture.isValid())
        {
            EXPECT_EQ (picture.getWidth(), c.declaredWidth);
        }
    }
}

TEST (PictureReaderTest, ColoursSurviveAndFilesAreReadOnlyWhenRegularAndSmall)
{
    const auto dir = vt::test::makeTempFolder ("pictures");
    juce::Image picture (juce::Image::ARGB, 4, 2, true);
    // One half-transparent and one opaque pixel; the rest stays fully transparent from the cleared
    // image. This shows whether alpha and the order of the colour channels survive.
    picture.setPixelAt (1, 1, juce::Colour (0x80ff0000));
    picture.setPixelAt (2, 0, juce::Colour (0xff00ff00));
    const auto png = dir.getChildFile ("a.png");
    {
        // The inner scope closes the stream, so the whole file is on disk before it is read.
        juce::FileOutputStream out (png);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    const auto read = PictureReader::load (png);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getPixelAt (1, 1).getAlpha(), 0x80);
    // The framework keeps ARGB pixels multiplied by their alpha, so at alpha 0x80 the red is
    // rounded on the way and may be off by a little. The opaque green pixel has no such loss and
    // is compared exactly.
    EXPECT_NEAR (read.getPixelAt (1, 1).getRed(), 0xff, 4);
    EXPECT_EQ (read.getPixelAt (1, 1).getGreen(), 0);
    EXPECT_EQ (read.getPixelAt (2, 0).getARGB(), 0xff00ff00u);
    EXPECT_EQ (read.getPixelAt (0, 0).getAlpha(), 0);

    // A named pipe without a writer blocks whoever opens it for reading. The test would hang here
    // if load opened the file before looking at its kind.
    const auto pipe = dir.getChildFile ("pipe.png");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (PictureReader::load (pipe).isValid());

    const auto huge = dir.getChildFile ("huge.png");
    {
        juce::FileOutputStream out (huge);
        // The file begins like a real PNG. The stream must be closed before truncate is called, or
        // its buffered bytes might not be there yet.
        out.write (encoded (juce::PNGImageFormat(), 8, 8).getData(), 40);
    }
    // One byte above the limit, the smallest size to be refused. The added length reads as zeros
    // and does not have to be written.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), PictureReader::maxBytes + 1), 0);
    EXPECT_FALSE (PictureReader::load (huge).isValid());
}
