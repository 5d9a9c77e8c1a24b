#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include "app/MediaLibHelper.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
/** The blur's reach: eight taps, from four pixels before a pixel to three after it, in each direction. */
constexpr int taps = 8;
constexpr int before = taps / 2;

std::atomic<int> stripsMade { 0 }, fitsMade { 0 }, madeOnMessageThread { 0 };

void countMade (std::atomic<int>& kind)
{
    ++kind;
    if (juce::MessageManager::existsAndIsCurrentThread())
        ++madeOnMessageThread;
}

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

/** The grey level of an opaque pixel from the sum of its red, green and blue (0 to 765): desaturated, and
    darkened when asked, as Image::desaturate and Colour::darker do it. */
struct OpaqueLevels
{
    explicit OpaqueLevels (bool darken)
    {
        static const auto darker = darkerLevels();

        for (int sum = 0; sum < (int)levels.size(); ++sum)
            levels[(size_t)sum] = darken ? darker[(size_t)(sum / 3)] : (juce::uint8)(sum / 3);
    }

    std::array<juce::uint8, 766> levels {};
};

/** A source pixel desaturated and, when asked, darkened, exactly as Image::desaturate and a per-pixel
    Colour::darker through the image's pixel access do it. Its red, green and blue are then the same level
    (premultiplied), so only that level and the alpha (for pixels with one) go out. */
template <typename Pixel> void grey (const Pixel& source, bool darken, const OpaqueLevels& opaque, float* out)
{
    if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
    {
        if (source.getAlpha() != 0xff)
        {
            auto pixel = source;
            pixel.desaturate();

            if (darken)
                pixel.set (juce::Colour (pixel.getUnpremultiplied()).darker (darkening).getPixelARGB());

            out[0] = pixel.getRed();
            out[1] = pixel.getAlpha();
            return;
        }
    }

    out[0] = opaque.levels[(size_t)(source.getRed() + source.getGreen() + source.getBlue())];

    if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
        out[1] = 0xff;
}

/** One output value of the blur: the taps' weighted sum, added up from the first tap to the last as a running
    sum from zero would be (the order fixes the rounding). `at` is the first tap's value, `stride` the distance to
    the next one. */
inline float blurred (const std::array<float, taps>& weights, const float* at, size_t stride)
{
    float sum = weights[0] * at[0];

    for (size_t k = 1; k < (size_t)taps; ++k)
        sum += weights[k] * at[k * stride];

    return sum;
}

/** Writes a row of blurred grey levels and alphas (two floats per pixel) as ARGB pixels: each rounded to the
    nearest level, ties to even, and held at 255, as roundToInt and jmin would. */
void writeGreyAlphaRow (const float* values, int width, juce::uint8* line)
{
    int x = 0;

#if defined(__SSE2__)
    // Four pixels at a time: the conversions round to nearest even as roundToInt does, and the packing holds the
    // (never negative) values at 255.
    const __m128i lowThree = _mm_set1_epi32 ((int)0xff00ffff);
    const __m128i lowByte = _mm_set1_epi32 (0xff);

    for (; juce::PixelARGB::indexA == 3 && x + 4 <= width; x += 4)
    {
        const __m128i first = _mm_cvtps_epi32 (_mm_loadu_ps (values + 2 * x));
        const __m128i second = _mm_cvtps_epi32 (_mm_loadu_ps (values + 2 * x + 4));
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (first, second), _mm_setzero_si128());
        // Per pixel the level twice and the alpha twice, then the second alpha replaced by the level: in memory
        // level, level, level, alpha, which is B, G, R, A.
        const __m128i doubled = _mm_unpacklo_epi8 (bytes, bytes);
        const __m128i pixels
            = _mm_or_si128 (_mm_and_si128 (doubled, lowThree), _mm_slli_epi32 (_mm_and_si128 (doubled, lowByte), 16));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (line + 4 * x), pixels);
    }
#endif

    for (; x < width; ++x)
    {
        auto* pixel = line + 4 * x;
        const auto level = (juce::uint8)juce::jmin (0xff, juce::roundToInt (values[2 * x]));
        pixel[juce::PixelARGB::indexR] = pixel[juce::PixelARGB::indexG] = pixel[juce::PixelARGB::indexB] = level;
        pixel[juce::PixelARGB::indexA] = (juce::uint8)juce::jmin (0xff, juce::roundToInt (values[2 * x + 1]));
    }
}

/** The blurred inner area of the strip in `area` of the source, as pixels of `Pixel`'s format: each needed row
    made grey into floats and blurred along the row, then each output row blurred down the columns from those
    rows and written out. The grey level is blurred once for the three colour channels, which hold the same
    values and so get the same results. The area keeps a margin wider than the blur's reach on every side, so
    every tap falls inside it. */
template <typename Pixel>
juce::Image blurInner (juce::Image source, juce::Rectangle<int> area, bool darken, juce::Image::PixelFormat format)
{
    // The grey level, and the alpha where the format has one.
    constexpr int channels = std::is_same_v<Pixel, juce::PixelARGB> ? 2 : 1;
    static const auto weights = gaussianRow();
    static const OpaqueLevels darkened (true), plain (false);
    const auto& opaque = darken ? darkened : plain;

    const int outW = area.getWidth() - 2 * border;
    const int outH = area.getHeight() - 2 * border;
    const int inW = outW + taps - 1;
    const int rows = outH + taps - 1;
    const int rowFloats = outW * channels;

    const juce::Image::BitmapData src (source, area.getX() + border - before, area.getY() + border - before, inW, rows,
                                       juce::Image::BitmapData::readOnly);
    // Every value of both buffers is written before it is read: no clearing.
    std::unique_ptr<float[]> greyRow (new float[(size_t)(inW * channels)]);
    std::unique_ptr<float[]> across (new float[(size_t)rows * (size_t)rowFloats]);

    for (int y = 0; y < rows; ++y)
    {
        const auto* line = src.getLinePointer (y);

        for (int x = 0; x < inW; ++x)
            grey (*reinterpret_cast<const Pixel*> (line + x * src.pixelStride), darken, opaque, greyRow.get() + x * channels);

        float* dest = across.get() + (size_t)y * (size_t)rowFloats;

        for (int i = 0; i < rowFloats; ++i)
            dest[i] = blurred (weights, greyRow.get() + i, (size_t)channels);
    }

    juce::Image result (format, outW, outH, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::unique_ptr<float[]> column (new float[(size_t)rowFloats]);

    for (int y = 0; y < outH; ++y)
    {
        const float* top = across.get() + (size_t)y * (size_t)rowFloats;

        for (int i = 0; i < rowFloats; ++i)
            column[(size_t)i] = blurred (weights, top + i, (size_t)rowFloats);

        auto* line = out.getLinePointer (y);

        if constexpr (channels == 2)
        {
            if (out.pixelStride == 4)
            {
                writeGreyAlphaRow (column.get(), outW, line);
                continue;
            }
        }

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
    countMade (stripsMade);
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

juce::Image BlurredBackgroundThumbnailUtil::fitToWidth (const juce::Image& strip, int width)
{
    if (strip.isNull() || width <= 0)
        return {};

    countMade (fitsMade);
    const auto sw = strip.getWidth();
    const auto sh = strip.getHeight();
    const auto cropHeight = (int)(sw * (260.0 / width));
    const auto cropTop = juce::jmax (sh - cropHeight, 0) / 3;
    const auto cropped = strip.getClippedImage ({ 0, cropTop, sw, cropHeight });
    if (cropped.isNull())
        return {};
    return cropped.rescaled (width, 260, juce::Graphics::mediumResamplingQuality);
}

BlurredBackgroundThumbnailUtil::Counts BlurredBackgroundThumbnailUtil::counts()
{
    return { stripsMade.load(), fitsMade.load(), madeOnMessageThread.load() };
}
