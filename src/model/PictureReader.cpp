/*
 * Turns outside bytes into an image in two passes: small parsers here read the size from the
 * header, then libpng or libjpeg decodes, chosen by the first byte. load reads a file under the
 * size limit and hands its bytes to decode, which runs both passes. The bounds are tested on the
 * declared size and again on the size the library reports, before the pixel buffer is allocated,
 * so the limit holds even where the two readings of a header differ.
 */
#include "model/PictureReader.h"

#include "core/RegularFile.h"
#include "core/VTLogger.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace
{
int bigEndian16 (const juce::uint8* p)
{
    return (p[0] << 8) | p[1];
}

int littleEndian16 (const juce::uint8* p)
{
    return p[0] | (p[1] << 8);
}

// The 24 bytes are the signature (8), the chunk's length (4), "IHDR" (4), the width (4) and the
// height (4), so the fixed offsets below stay inside the data.
bool pngSize (const juce::uint8* bytes, size_t size, int& width, int& height)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return false;

    const auto w = juce::ByteOrder::bigEndianInt (bytes + 16);
    const auto h = juce::ByteOrder::bigEndianInt (bytes + 20);

    if (w > 0x7fffffffu || h > 0x7fffffffu)
        return false;

    width = (int)w;
    height = (int)h;
    return true;
}

/** The size of the first frame header (SOFn); every frame header of the file counts, the largest wins. */
bool jpegSize (const juce::uint8* bytes, size_t size, int& width, int& height)
{
    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return false;

    bool found = false;
    size_t at = 2;

    while (at + 4 <= size)
    {
        if (bytes[at] != 0xff)
            return found; // entropy-coded data or junk: the headers are over

        const auto marker = bytes[at + 1];

        if (marker == 0xff)
        {
            ++at; // fill byte
            continue;
        }

        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            at += 2;
            continue;
        }

        if (marker == 0xd9 || marker == 0xda)
            return found; // end of image or start of scan: no frame header may come first

        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        const auto length = (size_t)bigEndian16 (bytes + at + 2);

        if (length < 2 || at + 2 + length > size)
            return false;

        // C4, C8 and CC lie within the range of the frame markers but introduce no frame header,
        // so their bytes must not be taken for a size.
        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (isFrame)
        {
            if (length < 7)
                return false;

            // One byte of precision follows the length, then the height, then the width, which is
            // why a length below 7 is refused. The first header replaces whatever the caller's
            // variables held.
            height = juce::jmax (found ? height : 0, bigEndian16 (bytes + at + 5));
            width = juce::jmax (found ? width : 0, bigEndian16 (bytes + at + 7));
            found = true;
        }

        at += 2 + length;
    }

    return found;
}

/** The larger of the logical screen and the first image descriptor, which is the size the decoder makes. */
bool gifSize (const juce::uint8* bytes, size_t size, int& width, int& height)
{
    if (size < 13 || (std::memcmp (bytes, "GIF87a", 6) != 0 && std::memcmp (bytes, "GIF89a", 6) != 0))
        return false;

    width = littleEndian16 (bytes + 6);
    height = littleEndian16 (bytes + 8);
    size_t at = 13;

    // The low three bits n give a colour table of 2 << n entries of three bytes: 7 gives 256
    // entries, so 768 bytes are skipped.
    if ((bytes[10] & 0x80) != 0)
        at += 3u * (2u << (bytes[10] & 7));

    while (at < size)
    {
        const auto block = bytes[at];

        if (block == ',')
        {
            if (at + 10 > size)
                return false;

            width = juce::jmax (width, littleEndian16 (bytes + at + 5));
            height = juce::jmax (height, littleEndian16 (bytes + at + 7));
            return true;
        }

        if (block != '!' || at + 2 > size)
            return false;

        // An extension: its label, then sub-blocks up to an empty one.
        at += 2;

        // The step is the count byte plus its data, so it is at least 2 here; a count that runs
        // past the end stops both loops and the result is false.
        while (at < size && bytes[at] != 0)
            at += 1u + bytes[at];

        ++at;
    }

    return false;
}

// 8192 by 4096 just passes; 8192 by 8192 passes on its sides but fails on its pixels. The product
// is taken in 64 bits so that it cannot overflow.
bool withinBounds (int width, int height)
{
    return width > 0 && height > 0 && width <= PictureReader::maxSide && height <= PictureReader::maxSide
        && (juce::int64)width * height <= PictureReader::maxPixels;
}

/** A PNG through libpng's own reader, which catches the library's errors itself. */
juce::Image decodePng (const void* data, size_t size)
{
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    // The library's sizes are unsigned; the clamp keeps a huge one positive through the cast, so
    // that it fails the bounds.
    if (!withinBounds ((int)juce::jmin (png.width, (png_uint_32)0x7fffffff),
                       (int)juce::jmin (png.height, (png_uint_32)0x7fffffff)))
    {
        png_image_free (&png);
        return {};
    }

    // Premultiplied BGRA in memory is what an ARGB image of this machine holds.
    png.format = PNG_FORMAT_BGRA;
    juce::Image picture (juce::Image::ARGB, (int)png.width, (int)png.height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

    if (png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    // libpng delivers straight alpha in this format, while an ARGB image holds colours multiplied
    // by it: a red of 200 at alpha 128 becomes about 100.
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < picture.getWidth(); ++x)
            pixel[x].premultiply();
    }

    return picture;
}

// The library hands back only a pointer to manager, which must stay the first member for the cast
// in jpegFailed to reach jump.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library requires that error_exit does not return, so this jumps back to the setjmp in
// readJpegRows.
void jpegFailed (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void jpegQuiet (j_common_ptr)
{
}

/** Decodes RGB rows into a buffer of malloc's (the caller frees it); false on any error of the library or a
    size beyond the bounds. Nothing here has a destructor: the library's errors leave by longjmp. */
bool readJpegRows (const unsigned char* data, size_t size, unsigned char** rows, int* width, int* height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    // Volatile because it is assigned after setjmp: otherwise its value would be indeterminate
    // after the jump, and the buffer could not be freed reliably.
    unsigned char* volatile buffer = nullptr;

    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;

    // Must come before the first library call that can fail. An error before the allocation finds
    // the buffer still null, which free accepts.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        std::free (buffer);
        return false;
    }

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, (unsigned long)size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK
        || !withinBounds ((int)juce::jmin (info.image_width, 0x7fffffffu), (int)juce::jmin (info.image_height, 0x7fffffffu)))
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    // Asks for three bytes a pixel whatever the file's colour space, so a greyscale file arrives
    // as RGB too; a conversion the library lacks ends in the error jump.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);

    if (info.output_components != 3 || !withinBounds ((int)info.output_width, (int)info.output_height))
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    const size_t stride = (size_t)info.output_width * 3;
    buffer = static_cast<unsigned char*> (std::malloc (stride * info.output_height));

    if (buffer == nullptr)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = buffer + stride * info.output_scanline;
        jpeg_read_scanlines (&info, &row, 1);
    }

    // This can still fail and jump, so the results are handed out only afterwards and the caller
    // never gets a freed buffer.
    jpeg_finish_decompress (&info);
    *width = (int)info.output_width;
    *height = (int)info.output_height;
    jpeg_destroy_decompress (&info);
    *rows = buffer;
    return true;
}

juce::Image decodeJpeg (const void* data, size_t size)
{
    unsigned char* rows = nullptr;
    int width = 0, height = 0;

    if (!readJpegRows (static_cast<const unsigned char*> (data), size, &rows, &width, &height))
        return {};

    juce::Image picture (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = rows + (size_t)y * (size_t)width * 3;

            // setPixelColour stores the channels in the image's own order, which differs between
            // platforms, so the rows are not copied as they are.
            for (int x = 0; x < width; ++x, source += 3)
                pixels.setPixelColour (x, y, juce::Colour (source[0], source[1], source[2]));
        }
    }

    std::free (rows);
    return picture;
}
} // namespace

bool PictureReader::readDeclaredSize (const void* data, size_t size, int& width, int& height)
{
    auto* bytes = static_cast<const juce::uint8*> (data);
    // A parser may write a size and still fail further on, so the values mean something only when
    // the result is true.
    width = height = 0;

    if (bytes == nullptr)
        return false;

    return pngSize (bytes, size, width, height) || jpegSize (bytes, size, width, height) || gifSize (bytes, size, width, height);
}

juce::Image PictureReader::decode (const void* data, size_t size, const juce::String& what)
{
    int width = 0, height = 0;

    if (size > (size_t)maxBytes || !readDeclaredSize (data, size, width, height))
    {
        VTLogger::writeToLog ("Pictures: refused a picture of an unknown kind or size: " + what, LogLevel::Error);
        return {};
    }

    if (!withinBounds (width, height))
    {
        VTLogger::writeToLog ("Pictures: refused a picture declaring " + juce::String (width) + "x" + juce::String (height) + ": "
                                  + what,
                              LogLevel::Error);
        return {};
    }

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::Image picture;

    // The header was recognised above, so there is a first byte and it alone tells the three kinds
    // apart.
    if (bytes[0] == 0x89)
    {
        picture = decodePng (data, size);
    }
    else if (bytes[0] == 0xff)
    {
        picture = decodeJpeg (data, size);
    }
    else
    {
        // A GIF: the framework's reader indexes outside its tables even on well-formed files, and the service
        // hands out PNG and JPEG pictures only.
        VTLogger::writeToLog ("Pictures: refused a GIF picture, which is not decoded: " + what, LogLevel::Error);
        return {};
    }

    // A picture larger than declared is refused, since the bounds were tested on the declared
    // size; a smaller one passes.
    if (!picture.isValid() || picture.getWidth() > width || picture.getHeight() > height)
    {
        VTLogger::writeToLog ("Pictures: refused a picture that does not decode: " + what, LogLevel::Error);
        return {};
    }

    return picture;
}

juce::Image PictureReader::load (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String reason;

    if (!RegularFile::read (file, (size_t)maxBytes, bytes, &reason))
    {
        VTLogger::writeToLog ("Pictures: refused " + file.getFileName() + ": " + reason, LogLevel::Error);
        return {};
    }

    return decode (bytes.getData(), bytes.getSize(), file.getFileName());
}
