#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include "app/MediaLibHelper.h"

juce::Image BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (const juce::Image& thumbnail, int, bool darken)
{
    const auto source = thumbnail.isValid() ? thumbnail : MediaLibHelper::getDefaultThumbnail();
    if (! source.isValid())
        return {};

    const int width = source.getWidth();
    const int half = width / 2;
    const int top = juce::jmax (0, source.getHeight() - half) / 2;
    auto strip = source.getClippedImage ({ 0, top, width, half }).createCopy();
    if (! strip.isValid())
        return {};

    strip.desaturate();

    if (darken)
        for (int x = 0; x < strip.getWidth(); ++x)
            for (int y = 0; y < strip.getHeight(); ++y)
                strip.setPixelAt (x, y, strip.getPixelAt (x, y).darker (0.4f));

    juce::ImageConvolutionKernel kernel (8);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (strip, strip, strip.getBounds());

    const juce::Rectangle<int> inner (24, 24, juce::jmax (0, strip.getWidth() - 48), juce::jmax (0, strip.getHeight() - 48));
    if (inner.isEmpty())
        return {};
    return strip.getClippedImage (inner);
}
