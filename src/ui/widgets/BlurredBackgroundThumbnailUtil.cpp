#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include "app/MediaLibHelper.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

namespace
{
/** The blur's reach: eight taps, from four pixels before a pixel to three after it, in each direction. */
constexpr int taps = 8;
constexpr int before = taps / 2;

/** The margin cut off around the blurred strip. */
constexpr int border = 24;

/** How much darker the darkened strip is (juce::Colour::darker's amount). */
constexpr float darkening = 0.4f;

/** One row of the size-8, radius-4 Gaussian: the square kernel of that Gaussian is the product of this row with
    itself, so blurring along rows and then along columns gives the same image as the square kernel. */
std::array<float, taps> gaussianRow()
{
    std::array<float, taps> row {};
    const double factor = -1.0 / (4.0 * 4.0 * 2);
    double sum = 0;

    for (int i = 0; i < taps; ++i)
    {
        const auto offset = i - before;
        row[(size_t)i] = (float)std::exp (factor * offset * offset);
        sum += row[(size_t)i];
    }

    for (auto& weight : row)
        weight = (float)(weight / sum);

    return row;
}

/** What Colour::darker does to a channel of an opaque pixel, for every level. */
std::array<juce::uint8, 256> darkerLevels()
{
    std::array<juce::uint8, 256> levels {};

    for (int level = 0; level < 256; ++level)
        levels[(size_t)level]
            = juce::Colour ((juce::uint8)level, (juce::uint8)level, (juce::uint8)level).darker (darkening).getRed();

    return levels;
}

/** A source pixel desaturated and, when asked, darkened, exactly as Image::desaturate and a per-pixel
    Colour::darker through the image's pixel access do it. Its red, green and blue are then the same level
    (premultiplied), so only that level and the alpha (for pixels with one) go out. */
template <typename Pixel> void grey (const Pixel& source, bool darken, const std::array<juce::uint8, 256>& darker, float* out)
{
    auto pixel = source;
    pixel.desaturate();

    if (darken)
    {
        if (pixel.getAlpha() == 0xff)
        {
            const auto level = darker[pixel.getRed()];
            juce::PixelARGB opaque (0xff, level, level, level);
            pixel.set (opaque);
        }
        else if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
        {
            pixel.set (juce::Colour (pixel.getUnpremultiplied()).darker (darkening).getPixelARGB());
        }
    }

    out[0] = pixel.getRed();

    if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
        out[1] = pixel.getAlpha();
}

/** The blurred inner area of the strip in `area` of the source, as pixels of `Pixel`'s format: each needed row
    made grey into floats, blurred along the row, then the rows blurred down the columns. The grey level is
    blurred once for the three colour channels, which hold the same values and so get the same results. The
    area keeps a margin wider than the blur's reach on every side, so every tap falls inside it. */
template <typename Pixel>
juce::Image blurInner (juce::Image source, juce::Rectangle<int> area, bool darken, juce::Image::PixelFormat format)
{
    // The grey level, and the alpha where the format has one.
    constexpr int channels = std::is_same_v<Pixel, juce::PixelARGB> ? 2 : 1;
    const auto weights = gaussianRow();
    static const auto darker = darkerLevels();

    const int outW = area.getWidth() - 2 * border;
    const int outH = area.getHeight() - 2 * border;
    const int inW = outW + taps - 1;
    const int rows = outH + taps - 1;
    const int rowFloats = outW * channels;

    const juce::Image::BitmapData src (source, area.getX() + border - before, area.getY() + border - before, inW, rows,
                                       juce::Image::BitmapData::readOnly);
    std::vector<float> greyRow ((size_t)(inW * channels));
    std::vector<float> across ((size_t)(rows * rowFloats));

    for (int y = 0; y < rows; ++y)
    {
        const auto* line = src.getLinePointer (y);

        for (int x = 0; x < inW; ++x)
            grey (*reinterpret_cast<const Pixel*> (line + x * src.pixelStride), darken, darker, greyRow.data() + x * channels);

        float* dest = across.data() + (size_t)y * (size_t)rowFloats;

        std::fill (dest, dest + rowFloats, 0.0f);

        for (int k = 0; k < taps; ++k)
        {
            const float weight = weights[(size_t)k];
            const float* taken = greyRow.data() + k * channels;

            for (int i = 0; i < rowFloats; ++i)
                dest[i] += weight * taken[i];
        }
    }

    juce::Image result (format, outW, outH, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> column ((size_t)rowFloats);

    for (int y = 0; y < outH; ++y)
    {
        std::fill (column.begin(), column.end(), 0.0f);

        for (int k = 0; k < taps; ++k)
        {
            const float weight = weights[(size_t)k];
            const float* row = across.data() + (size_t)(y + k) * (size_t)rowFloats;

            for (int i = 0; i < rowFloats; ++i)
                column[(size_t)i] += weight * row[i];
        }

        auto* line = out.getLinePointer (y);

        for (int x = 0; x < outW; ++x)
        {
            auto* pixel = line + x * out.pixelStride;
            const auto level = (juce::uint8)juce::jmin (0xff, juce::roundToInt (column[(size_t)(x * channels)]));
            pixel[Pixel::indexR] = pixel[Pixel::indexG] = pixel[Pixel::indexB] = level;

            if constexpr (channels == 2)
                pixel[Pixel::indexA]
                    = (juce::uint8)juce::jmin (0xff, juce::roundToInt (column[(size_t)(x * channels + 1)]));
        }
    }

    return result;
}
} // namespace

juce::Image BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (const juce::Image& thumbnail, int, bool darken)
{
    const auto source = thumbnail.isValid() ? thumbnail : MediaLibHelper::getDefaultThumbnail();
    if (!source.isValid())
        return {};

    const int width = source.getWidth();
    const int half = width / 2;
    const int top = juce::jmax (0, source.getHeight() - half) / 2;
    const auto area = juce::Rectangle<int> (0, top, width, half).getIntersection (source.getBounds());

    if (area.getWidth() <= 2 * border || area.getHeight() <= 2 * border)
        return {};

    if (source.getFormat() == juce::Image::ARGB)
        return blurInner<juce::PixelARGB> (source, area, darken, juce::Image::ARGB);

    if (source.getFormat() == juce::Image::RGB)
        return blurInner<juce::PixelRGB> (source, area, darken, juce::Image::RGB);

    // A mask: made opaque grey first.
    return blurInner<juce::PixelARGB> (source.convertedToFormat (juce::Image::ARGB), area, darken, juce::Image::ARGB);
}
