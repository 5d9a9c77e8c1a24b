// Saves the test display's screen (or a rectangle of it) as a PNG file, over XGetImage and libpng:
//     vt_e2e_screenshot OUT.png [X Y WIDTH HEIGHT]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Counts the zero bits below the mask's lowest set bit, which is how far a masked pixel must move
// right to start at bit 0: 0xff0000 gives 16, 0xff00 gives 8 and 0xff gives 0. A zero mask returns
// 0; without the first test the loop would never end on one.
int channelShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Expects rows packed without padding, top row first, three bytes a pixel, so rgb must hold at
// least width * height * 3 bytes.
bool writePng (const char* path, const std::vector<unsigned char>& rgb, int width, int height)
{
    FILE* file = std::fopen (path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so it has to be in place before the
    // first call that writes. The null tests come first because png_jmpbuf needs a valid png.
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        return false;
    }
    png_init_io (png, file);
    png_set_IHDR (png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level (png, 3);
    // Unfiltered rows: the journey reads pixels back without a library of its own.
    png_set_filter (png, 0, PNG_FILTER_NONE);
    png_write_info (png, info);
    for (int y = 0; y < height; ++y)
        png_write_row (png, rgb.data() + (size_t)y * (size_t)width * 3);
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here; hence its
    // result decides success.
    return std::fclose (file) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 6)
    {
        std::fprintf (stderr, "usage: %s OUT.png [X Y WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    int x = 0, y = 0, width = attributes.width, height = attributes.height;
    if (argc == 6)
    {
        x = std::max (0, std::atoi (argv[2]));
        y = std::max (0, std::atoi (argv[3]));
        // The size is clipped after the origin is fixed: on a screen 1280 wide, X 1200 with WIDTH
        // 200 leaves 80. XGetImage raises an X error for a rectangle that reaches off the screen.
        width = std::min (std::atoi (argv[4]), attributes.width - x);
        height = std::min (std::atoi (argv[5]), attributes.height - y);
    }
    // An origin past the edge makes the size negative (X 1300 on 1280 gives at most -20), which
    // must be caught before the casts to unsigned below.
    if (width <= 0 || height <= 0)
    {
        XCloseDisplay (display);
        std::fprintf (stderr, "empty rectangle\n");
        return 2;
    }
    XImage* image = XGetImage (display, root, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        std::fprintf (stderr, "XGetImage failed\n");
        return 1;
    }
    const int redShift = channelShift (image->red_mask), greenShift = channelShift (image->green_mask),
              blueShift = channelShift (image->blue_mask);
    std::vector<unsigned char> rgb ((size_t)width * (size_t)height * 3);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel (image, column, row);
            auto* out = rgb.data() + ((size_t)row * (size_t)width + (size_t)column) * 3;
            // With a red mask of 0xff0000, pixel 0x336699 is masked to 0x330000 and shifted by 16
            // to 0x33.
            out[0] = (unsigned char)((pixel & image->red_mask) >> redShift);
            out[1] = (unsigned char)((pixel & image->green_mask) >> greenShift);
            out[2] = (unsigned char)((pixel & image->blue_mask) >> blueShift);
        }
    // The pixels are now copied into rgb, so the image and the connection can go before the file
    // is written.
    XDestroyImage (image);
    XCloseDisplay (display);
    if (!writePng (argv[1], rgb, width, height))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
