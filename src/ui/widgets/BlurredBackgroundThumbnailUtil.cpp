#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include "app/MediaLibHelper.h"

#include <algorithm>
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

std::atomic<int> stripsMade { 0 }, fitsMade { 0 }, madeOnMessageThread { 0 }, stripsStopped { 0 };

void countMade (std::atomic<int>& kind)
{
    ++kind;
    if (juce::MessageManager::existsAndIsCurrentThread())
        ++madeOnMessageThread;
}

/** The caller's question whether to stop (none: never), asked once before each row, with the answer kept once
    it is yes. */
class Stop
{
public:
    explicit Stop (const BlurredBackgroundThumbnailUtil::ShouldStop* ask = nullptr) : m_ask (ask) { }

    bool now()
    {
        if (!m_stopped && m_ask != nullptr && *m_ask != nullptr)
            m_stopped = (*m_ask)();
        return m_stopped;
    }

    bool stopped() const { return m_stopped; }

private:
    const BlurredBackgroundThumbnailUtil::ShouldStop* m_ask;
    bool m_stopped = false;
};

/** The margin cut off around the blurred strip. */
constexpr int border = 24;

/** How much darker the darkened strip is (juce::Colour::darker's amount). */
constexpr float darkening = 0.4f;

/** The weights of the blur's taps along one direction. */
using Row = std::array<float, taps>;

/** One row of the size-8 Gaussian of the radius (the full-size strip's is 4): the square kernel of that Gaussian
    is the product of this row with itself, so blurring along rows and then along columns gives the same image as
    the square kernel. */
Row gaussianRow (double radius)
{
    Row row {};
    const double factor = -1.0 / (radius * radius * 2);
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

/** The full-size strip's blur. */
const Row& fullSizeRow()
{
    static const auto row = gaussianRow (4.0);
    return row;
}

/** How far a row spreads a pixel: the variance of its weights, in pixels squared. */
double spreadOf (const Row& row)
{
    double mean = 0, square = 0;
    for (int i = 0; i < taps; ++i)
    {
        mean += row[(size_t)i] * (i - before);
        square += row[(size_t)i] * (i - before) * (i - before);
    }
    return square - mean * mean;
}

/** The blur that, on a picture averaged down by the scale (below 1), spreads a pixel as far as the full-size blur
    does on the whole picture shown at that scale: the full size's spread scaled, less the spread that the
    averaging (a box one pixel wide) has already given. A row that keeps each pixel when nothing is left. */
Row scaledRow (double scale)
{
    const auto spread = spreadOf (fullSizeRow()) * scale * scale - 1.0 / 12.0;
    if (spread > 0)
        return gaussianRow (std::sqrt (spread));

    Row keep {};
    keep[(size_t)before] = 1.0f;
    return keep;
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

/** The blurred inner area of the strip in `area` of the source (the area less `cut` on every side), as pixels of
    `Pixel`'s format: each needed row made grey into floats and blurred along the row, then each output row
    blurred down the columns from those rows and written out. The grey level is blurred once for the three colour
    channels, which hold the same values and so get the same results. The cut is at least the blur's reach, so
    every tap falls inside the area. Null when told to stop. */
template <typename Pixel>
juce::Image blurInner (juce::Image source, juce::Rectangle<int> area, bool darken, juce::Image::PixelFormat format,
                       const Row& weights, int cut, Stop& stop)
{
    // The grey level, and the alpha where the format has one.
    constexpr int channels = std::is_same_v<Pixel, juce::PixelARGB> ? 2 : 1;
    static const OpaqueLevels darkened (true), plain (false);
    const auto& opaque = darken ? darkened : plain;
    jassert (cut >= before);

    const int outW = area.getWidth() - 2 * cut;
    const int outH = area.getHeight() - 2 * cut;
    const int inW = outW + taps - 1;
    const int rows = outH + taps - 1;
    const int rowFloats = outW * channels;

    const juce::Image::BitmapData src (source, area.getX() + cut - before, area.getY() + cut - before, inW, rows,
                                       juce::Image::BitmapData::readOnly);
    // Every value of both buffers is written before it is read: no clearing.
    std::unique_ptr<float[]> greyRow (new float[(size_t)(inW * channels)]);
    std::unique_ptr<float[]> across (new float[(size_t)rows * (size_t)rowFloats]);

    for (int y = 0; y < rows; ++y)
    {
        if (stop.now())
            return {};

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
        if (stop.now())
            return {};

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

/** The band of the source that the strip is cut from: as wide as the source, half as high as it is wide (the
    whole height when the source is lower), in the vertical middle. */
juce::Rectangle<int> bandOf (const juce::Image& source)
{
    const int width = source.getWidth();
    const int half = width / 2;
    const int top = juce::jmax (0, source.getHeight() - half) / 2;
    return juce::Rectangle<int> (0, top, width, half).getIntersection (source.getBounds());
}

/** The blurred inner area of `area` of the source (see blurInner), in the source's format (a mask made opaque
    grey first). Null when nothing is left or when told to stop. */
juce::Image blurredArea (const juce::Image& source, juce::Rectangle<int> area, bool darken, const Row& weights, int cut, Stop& stop)
{
    if (area.getWidth() <= 2 * cut || area.getHeight() <= 2 * cut)
        return {};

    if (source.getFormat() == juce::Image::ARGB)
        return blurInner<juce::PixelARGB> (source, area, darken, juce::Image::ARGB, weights, cut, stop);

    if (source.getFormat() == juce::Image::RGB)
        return blurInner<juce::PixelRGB> (source, area, darken, juce::Image::RGB, weights, cut, stop);

    return blurInner<juce::PixelARGB> (source.convertedToFormat (juce::Image::ARGB), area, darken, juce::Image::ARGB,
                                       weights, cut, stop);
}

/** The area of the source averaged down to width x height (no larger than the area), in the source's format:
    each pixel the mean of the source pixels its box covers, byte by byte (the colours are premultiplied, so
    colour and alpha average together). Every source pixel counts, where sampling would let fine detail
    through as noise. Null when told to stop. */
juce::Image averagedDown (juce::Image source, juce::Rectangle<int> area, int width, int height, Stop& stop)
{
    jassert (width <= area.getWidth() && height <= area.getHeight());
    juce::Image result (source.getFormat(), width, height, false);
    const juce::Image::BitmapData src (source, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const int bytes = src.pixelStride;
    jassert (out.pixelStride == bytes);

    // The first source column of each output column, and the end of the last one.
    std::vector<int> columns ((size_t)width + 1);
    for (int x = 0; x <= width; ++x)
        columns[(size_t)x] = (int)((juce::int64)x * src.width / width);

    std::vector<juce::uint32> sums ((size_t)(width * bytes));

    for (int y = 0; y < height; ++y)
    {
        if (stop.now())
            return {};

        const int top = (int)((juce::int64)y * src.height / height);
        const int bottom = (int)((juce::int64)(y + 1) * src.height / height);
        std::fill (sums.begin(), sums.end(), 0u);

        for (int row = top; row < bottom; ++row)
        {
            const auto* line = src.getLinePointer (row);

            for (int x = 0; x < width; ++x)
            {
                auto* sum = sums.data() + x * bytes;
                const auto* pixel = line + columns[(size_t)x] * bytes;
                const auto* end = line + columns[(size_t)x + 1] * bytes;

                for (; pixel != end; pixel += bytes)
                    for (int b = 0; b < bytes; ++b)
                        sum[b] += pixel[b];
            }
        }

        auto* line = out.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const auto count = (juce::uint32)((columns[(size_t)x + 1] - columns[(size_t)x]) * (bottom - top));

            for (int b = 0; b < bytes; ++b)
                line[x * bytes + b] = (juce::uint8)((sums[(size_t)(x * bytes + b)] + count / 2) / count);
        }
    }

    return result;
}
} // namespace

juce::Image BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (const juce::Image& thumbnail, int, bool darken)
{
    // No width bound: the full-size strip, never stopped.
    return makeStrip (thumbnail, darken, 0, {});
}

juce::Image BlurredBackgroundThumbnailUtil::makeStrip (const juce::Image& picture, bool darken, int widest, const ShouldStop& shouldStop)
{
    countMade (stripsMade);
    const auto source = picture.isValid() ? picture : MediaLibHelper::getDefaultThumbnail();
    if (!source.isValid())
        return {};

    Stop stop (&shouldStop);
    juce::Image strip;

    if (widest <= 0 || source.getWidth() - 2 * border <= widest)
    {
        strip = blurredArea (source, bandOf (source), darken, fullSizeRow(), border, stop);
    }
    else
    {
        // The whole picture's strip as a header shows it: the band averaged down so that the strip's width (the
        // band's less the cut border) becomes the widest header's, the border cut at that scale (no less than the
        // blur's reach), and a blur that spreads a pixel as far as the full-size one does at that scale. Its
        // proportions and softness are the full-size strip's; only pixels no header shows are left out.
        const auto scale = (double)widest / (source.getWidth() - 2 * border);
        const int cut = juce::jmax (before, juce::roundToInt (border * scale));
        const int scaledWidth = widest + 2 * cut;
        const auto band = bandOf (source);
        const int scaledHeight
            = juce::jmin (band.getHeight(), juce::roundToInt (band.getHeight() * (double)scaledWidth / source.getWidth()));

        if (scaledHeight > 2 * cut)
        {
            const auto scaled = averagedDown (source, band, scaledWidth, scaledHeight, stop);
            if (!stop.stopped())
                strip = blurredArea (scaled, scaled.getBounds(), darken, scaledRow (scale), cut, stop);
        }
    }

    if (stop.stopped())
    {
        ++stripsStopped;
        return {};
    }

    return strip;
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
    return { stripsMade.load(), fitsMade.load(), madeOnMessageThread.load(), stripsStopped.load() };
}
