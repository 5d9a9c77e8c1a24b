#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one reader of pictures that come from outside the process (thumbnails from the service, pack pictures
    the user picks). A picture's header is outside input: a few hundred bytes may declare a size of gigabytes.
    The declared width and height are read first and a picture beyond the bounds below is refused before
    anything is decoded; PNG and JPEG are then decoded by the system's libraries with their errors caught, so
    that a corrupt picture is refused, never half-read. GIF is recognised but never decoded (the framework's
    reader is not safe with such input). Every refusal is logged. */
class PictureReader
{
public:
    PictureReader() = delete;

    /** The largest width or height of a picture that is decoded. */
    static constexpr int maxSide = 8192;
    /** The most pixels of a picture that is decoded (128 MiB as ARGB). */
    static constexpr juce::int64 maxPixels = 8192 * 4096;
    /** The largest picture file that is read. */
    static constexpr juce::int64 maxBytes = 32 * 1024 * 1024;

    /** Reads the width and height a PNG, JPEG or GIF declares without decoding it; false when the bytes are
        none of these or their header is cut short or malformed. For a GIF, the larger of the screen and the
        first frame, which is the size the decoder makes. */
    static bool readDeclaredSize (const void* data, size_t size, int& width, int& height);

    /** The picture when its declared size lies within the bounds and it decodes whole; otherwise a null image
        and a log line naming `what`. */
    static juce::Image decode (const void* data, size_t size, const juce::String& what);

    /** The same for a regular file no larger than maxBytes (a named pipe or a device is never opened). */
    static juce::Image load (const juce::File& file);
};
