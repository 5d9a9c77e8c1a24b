// The item widgets on a scrolling strip: 40 row stand-ins, each with a download control, a play control, a
// status badge, a size pie and a popularity glyph, scrolled over 100,000 item slots. Per frame the rows that
// entered are bound to their items and the whole strip is painted; the same strip built of stock JUCE buttons
// and labels is measured in the same run. Also the blurred header strip of a 1,000 x 1,000 thumbnail against
// its same-work reference: a plain two-pass blur (rows, then columns) with the same 8 Gaussian taps over the
// grey and alpha of the interior the strip keeps, giving the same picture (checked before timing); and JUCE's
// square size-8 kernel over the whole 1,000 x 500 strip in four channels, shown for scale.
//
// Prints one "name milliseconds" line per measurement: frame-widgets, frame-stock, blur, same-work-blur,
// bare-blur. With 0 frames only the blurs are measured.
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
constexpr int rowCount = 40;
constexpr int rowHeight = 40;
constexpr int stripWidth = 900;
constexpr int itemSlots = 100000;
// The items behind the slots: slot i shows item i modulo the pool (the binding work is the same).
constexpr int poolSize = 4096;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

struct Items
{
    Items()
    {
        const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
        for (int i = 0; i < poolSize; ++i)
        {
            auto* item = pool.add (new VTMediaLibFile());
            item->m_title = "Sound " + juce::String (i);
            item->m_localFile = dir.getChildFile ("vt-bench-missing-" + juce::String (i) + ".wav");
            item->m_previewUrl = i % 5 == 0 ? juce::String() : juce::String ("http://127.0.0.1/p.ogg");
            item->m_relativePopularity = (float) (i % 11);
            item->setProgress (i % 7 == 0 ? 0.5f : -1.0f, juce::dontSendNotification);
            item->m_playerState = i % 13 == 0 ? SoundsPlayerState::Playing : SoundsPlayerState::Stopped;
        }
    }
    VTMediaLibFile* at (int slot) { return pool[slot % poolSize]; }
    juce::OwnedArray<VTMediaLibFile> pool;
};

/** One sound row of the item widgets. */
struct WidgetRow : juce::Component, VTSoundItemDownloadComponent::Listener, VTSoundItemPlayerComponent::Listener
{
    WidgetRow() : download ("download", VTSoundItemDownloadComponent::PLAIN), play ("play", 30.0f)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &download, &play, &badge, &size, &popularity, &name })
            addAndMakeVisible (c);
        download.addListener (this);
        play.addListener (this);
    }

    void bind (VTMediaLibFile* item, int slot)
    {
        play.updateMediaFile (item);
        download.updateMediaFile (item);
        badge.setItemStatus (slot % 4);
        size.setFile (item);
        size.setLocalState (slot % 3);
        popularity.setLevel ((int) item->m_relativePopularity);
        name.setText (item->m_title, juce::dontSendNotification);
    }

    void resized() override
    {
        play.setBounds (4, 4, 32, 32);
        name.setBounds (44, 0, 300, rowHeight);
        badge.setTopLeftPosition (360, 10);
        size.setBounds (440, 12, 16, 16);
        popularity.setBounds (480, 3, 60, 34);
        download.setBounds (stripWidth - 40, 5, 30, 30);
    }

    void downloadButtonClicked() override {}
    void playButtonClicked() override {}
    void pauseButtonClicked() override {}

    VTSoundItemDownloadComponent download;
    VTSoundItemPlayerComponent play;
    ItemStatusLabel badge;
    VTSizeIndicator size;
    VTPopularityComponent popularity;
    juce::Label name;
};

/** The same row of stock buttons and labels. */
struct StockRow : juce::Component
{
    StockRow()
    {
        for (auto* c : std::initializer_list<juce::Component*> { &play, &download, &name, &badge, &size, &popularity })
            addAndMakeVisible (c);
    }

    void bind (VTMediaLibFile* item, int slot)
    {
        play.setButtonText (item->isPlayable() ? ">" : "");
        download.setButtonText (item->getProgress() >= 0 ? "..." : "v");
        badge.setText (slot % 4 == 0 ? "" : "NEW", juce::dontSendNotification);
        size.setText (juce::String (slot % 3), juce::dontSendNotification);
        popularity.setText (juce::String ((int) item->m_relativePopularity), juce::dontSendNotification);
        name.setText (item->m_title, juce::dontSendNotification);
    }

    void resized() override
    {
        play.setBounds (4, 4, 32, 32);
        name.setBounds (44, 0, 300, rowHeight);
        badge.setBounds (360, 10, 64, 19);
        size.setBounds (440, 12, 16, 16);
        popularity.setBounds (480, 3, 60, 34);
        download.setBounds (stripWidth - 40, 5, 30, 30);
    }

    juce::TextButton play, download;
    juce::Label name, badge, size, popularity;
};

template <typename Row>
struct Strip : juce::Component
{
    Strip()
    {
        setSize (stripWidth, rowCount * rowHeight);
        for (int i = 0; i < rowCount; ++i)
        {
            auto* row = rows.add (new Row());
            row->setBounds (0, i * rowHeight, stripWidth, rowHeight);
            addAndMakeVisible (row);
        }
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF202124)); }

    /** Scrolls so that the first row shows the slot: rows whose slot changed are bound again. */
    void scrollTo (int first, Items& items)
    {
        for (int i = 0; i < rowCount; ++i)
        {
            const int slot = first + i;
            if (slots.size() <= i)
                slots.add (-1);
            if (slots[i] != slot)
            {
                rows[i]->bind (items.at (slot), slot);
                slots.set (i, slot);
            }
        }
    }

    juce::OwnedArray<Row> rows;
    juce::Array<int> slots;
};

template <typename Row>
void runFrames (const char* name, int frames, Items& items)
{
    Strip<Row> strip;
    juce::Image canvas (juce::Image::ARGB, stripWidth, rowCount * rowHeight, true);
    const int step = juce::jmax (1, (itemSlots - rowCount) / frames);
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto start = nowMs();
        strip.scrollTo (frame * step, items);
        {
            juce::Graphics g (canvas);
            strip.paintEntireComponent (g, true);
        }
        std::cout << name << " " << (nowMs() - start) << "\n";
    }
}

/** The same-work reference: a plain two-pass blur (along the rows, then down the columns) with the same 8 taps of
    the size-8, radius-4 Gaussian, over exactly what the strip keeps: the grey level and the alpha of the
    1,000 x 500 strip's interior left after its 24-pixel border is cut, read from the pixels the taps reach. The
    grey is the pixel desaturated and darkened as the strip's are, so the picture is the same. */
juce::Image sameWorkBlur (juce::Image thumbnail)
{
    constexpr int taps = 8, before = 4, border = 24, channels = 2;
    const juce::Rectangle<int> strip (0, 250, 1000, 500);
    static const auto darker = []
    {
        std::array<juce::uint8, 256> levels {};
        for (int level = 0; level < 256; ++level)
            levels[(size_t) level] = juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level).darker (0.4f).getRed();
        return levels;
    }();
    float weights[taps];
    double sum = 0;

    for (int i = 0; i < taps; ++i)
        sum += weights[i] = (float) std::exp (-1.0 / (4.0 * 4.0 * 2) * (i - before) * (i - before));

    for (auto& weight : weights)
        weight = (float) (weight / sum);

    const int outW = strip.getWidth() - 2 * border, outH = strip.getHeight() - 2 * border;
    const int inW = outW + taps - 1, inH = outH + taps - 1, rowFloats = outW * channels;
    const juce::Image::BitmapData src (thumbnail, strip.getX() + border - before, strip.getY() + border - before, inW, inH,
                                       juce::Image::BitmapData::readOnly);
    std::vector<float> grey ((size_t) (inW * channels));
    std::vector<float> across ((size_t) (inH * rowFloats), 0.0f);

    for (int y = 0; y < inH; ++y)
    {
        const auto* line = src.getLinePointer (y);

        for (int x = 0; x < inW; ++x)
        {
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (line + x * src.pixelStride);
            pixel.desaturate();
            const auto alpha = pixel.getAlpha();
            grey[(size_t) (x * channels)] = alpha == 0xff ? darker[pixel.getRed()]
                                                           : juce::Colour (pixel.getUnpremultiplied()).darker (0.4f).getPixelARGB().getRed();
            grey[(size_t) (x * channels + 1)] = alpha;
        }

        float* dest = across.data() + (size_t) y * (size_t) rowFloats;

        for (int k = 0; k < taps; ++k)
            for (int i = 0; i < rowFloats; ++i)
                dest[i] += weights[k] * grey[(size_t) (i + k * channels)];
    }

    juce::Image result (juce::Image::ARGB, outW, outH, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> column ((size_t) rowFloats);

    for (int y = 0; y < outH; ++y)
    {
        std::fill (column.begin(), column.end(), 0.0f);

        for (int k = 0; k < taps; ++k)
        {
            const float* row = across.data() + (size_t) (y + k) * (size_t) rowFloats;

            for (int i = 0; i < rowFloats; ++i)
                column[(size_t) i] += weights[k] * row[i];
        }

        auto* line = out.getLinePointer (y);

        for (int x = 0; x < outW; ++x)
        {
            auto* pixel = line + x * out.pixelStride;
            const auto level = (juce::uint8) juce::jmin (0xff, juce::roundToInt (column[(size_t) (x * channels)]));
            pixel[juce::PixelARGB::indexR] = pixel[juce::PixelARGB::indexG] = pixel[juce::PixelARGB::indexB] = level;
            pixel[juce::PixelARGB::indexA] = (juce::uint8) juce::jmin (0xff, juce::roundToInt (column[(size_t) (x * channels + 1)]));
        }
    }

    return result;
}

/** Whether two pictures are the same, pixel for pixel. */
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

void runBlur (int runs)
{
    juce::Image thumbnail (juce::Image::ARGB, 1000, 1000, true);
    {
        juce::Graphics g (thumbnail);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, 1000, 1000, false));
        g.fillAll();
    }
    if (!samePicture (BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (thumbnail, 0, true),
                      sameWorkBlur (thumbnail)))
    {
        std::cerr << "the same-work blur does not give the strip's picture\n";
        std::exit (1);
    }

    for (int run = 0; run < runs; ++run)
    {
        // The order turns round from run to run.
        for (int step = 0; step < 2; ++step)
        {
            if ((step + run) % 2 == 0)
            {
                const auto start = nowMs();
                const auto strip = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (thumbnail, 0, true);
                std::cout << "blur " << (nowMs() - start) << "\n";
            }
            else
            {
                const auto start = nowMs();
                const auto strip = sameWorkBlur (thumbnail);
                std::cout << "same-work-blur " << (nowMs() - start) << "\n";
            }
        }

        // The square kernel is slow: every third run.
        if (run % 3 == 0)
        {
            const auto start = nowMs();
            auto copy = thumbnail.getClippedImage ({ 0, 250, 1000, 500 }).createCopy();
            juce::Image blurred (copy.getFormat(), copy.getWidth(), copy.getHeight(), false);
            juce::ImageConvolutionKernel kernel (8);
            kernel.createGaussianBlur (4.0f);
            kernel.applyToImage (blurred, copy, copy.getBounds());
            std::cout << "bare-blur " << (nowMs() - start) << "\n";
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const int frames = argc > 1 ? juce::String (argv[1]).getIntValue() : 400;
    const int blurRuns = argc > 2 ? juce::String (argv[2]).getIntValue() : 15;

    juce::ScopedJuceInitialiser_GUI gui;
    {
        Items items;
        // Interleaved halves, so that a change of machine load touches both strips alike.
        for (int half = 0; half < 2 && frames > 0; ++half)
        {
            runFrames<WidgetRow> ("frame-widgets", frames / 2, items);
            runFrames<StockRow> ("frame-stock", frames / 2, items);
        }
        runBlur (blurRuns);
    }
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
