// Badges, the size pie and its tooltip, the popularity glyph, placeholder rows and the blurred header strip.
#include "ui/widgets/ItemIndicators.h"
#include "app/MediaLibHelper.h"
#include "gallery/TextFit.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"
#include "ui/widgets/MediaItemPlaceHolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ItemIndicatorsTest : vt::test::DrawingTest
{
};

/** A placeholder row that counts its paints. */
struct PlaceholderRow : MediaItemPlaceHolder
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Sharp edges, fine stripes and noise in colour; opaque or partly transparent (ARGB), or without alpha. */
juce::Image noisyPicture (juce::Image::PixelFormat format, bool translucent, int width = 300, int height = 260)
{
    juce::Image image (format, width, height, true);
    juce::Random random (7);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto level = (juce::uint8) ((x / 3) % 2 == 0 ? 230 : 20);
            const auto colour
                = juce::Colour ((juce::uint8) (x < 150 ? level : random.nextInt (256)), (juce::uint8) (y * 255 / 260),
                                (juce::uint8)random.nextInt (256), (juce::uint8) (translucent ? 40 + (x + y) % 216 : 255));
            data.setPixelColour (x, y, colour);
        }
    return image;
}

/** A picture as a pack's artwork may be: a colour gradient, soft round shapes and a few hard-edged bars. */
juce::Image artworkPicture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203a8c), 0.0f, 0.0f, juce::Colour (0xffe0a040), (float)width,
                                             (float)height, false));
    g.fillAll();
    juce::Random random (11);
    for (int i = 0; i < 14; ++i)
    {
        g.setColour (juce::Colour (0xff000000 | (juce::uint32)random.nextInt (0xffffff)));
        const auto size = (float)height * (0.05f + 0.3f * random.nextFloat());
        g.fillEllipse (random.nextFloat() * (float)width, random.nextFloat() * (float)height, size, size);
    }
    g.setColour (juce::Colours::white);
    for (int i = 0; i < 10; ++i)
        g.fillRect (juce::Rectangle<float> ((float)width * (0.3f + 0.04f * (float)i), (float)height * 0.45f, (float)width * 0.02f,
                                            (float)height * 0.1f));
    return image;
}

/** How far two images of the same size and format differ: the mean and the largest difference of their bytes. */
std::pair<double, int> difference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0;
    int largest = 0, count = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width * da.pixelStride; ++x)
        {
            const auto d = std::abs ((int)da.getLinePointer (y)[x] - (int)db.getLinePointer (y)[x]);
            sum += d;
            largest = juce::jmax (largest, d);
            ++count;
        }
    return { count > 0 ? sum / count : 0.0, largest };
}
} // namespace

TEST_F (ItemIndicatorsTest, BadgesTakeTheirTextWidthAndColour)
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f);
    // A badge has its nominal width, or more where its font needs it: its text shows whole, 3 pixels (the
    // corners' radius) clear of each end. "UPDATED" needs more than its nominal 64 pixels.
    const auto widthOf = [&] (const char* text, int nominal)
    { return juce::jmax (nominal, (int)std::ceil (font.getStringWidthFloat (text) + 6.0f)); };

    ItemStatusLabel badge;
    badge.setTopLeftPosition (5, 7);
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (5, 7, widthOf ("NEW", 37), 19));

    struct Case
    {
        int status;
        const char* text;
        int nominalWidth;
        juce::uint32 colour;
    };
    for (const auto& c :
         { Case { 1, "NEW", 37, 0xFF2ADA89 }, Case { 2, "UPDATED", 64, 0xFF7070EE }, Case { 3, "DRAFT", 46, 0xFFF77151 } })
    {
        badge.setItemStatus (c.status);
        EXPECT_TRUE (badge.isVisible());
        EXPECT_EQ (badge.getText(), c.text);
        const auto width = widthOf (c.text, c.nominalWidth);
        EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (5, 7, width, 19));
        EXPECT_TRUE (
            gallery::fitsWhole (font, c.text, badge.getLocalBounds().reduced (3, 0), juce::Justification::centred, 1, 1.0f))
            << c.text << " in " << badge.getWidth();
        const auto image = vt::test::paintComponent (badge);
        EXPECT_EQ (vt::test::argbAt (image, width / 2, 1), c.colour) << c.text;
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x40) << "rounded corner";
        EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), juce::Colours::white, 4, 250)) << "white text";
        // No white ink reaches into the rounded ends.
        EXPECT_FALSE (vt::test::hasColourIn (image, { 0, 0, 3, 19 }, juce::Colours::white, 40, 1)) << c.text;
        EXPECT_FALSE (vt::test::hasColourIn (image, { width - 3, 0, 3, 19 }, juce::Colours::white, 40, 1)) << c.text;
    }

    // None hides it and keeps the last look; a text changes nothing else.
    badge.setItemStatus (0);
    EXPECT_FALSE (badge.isVisible());
    EXPECT_EQ (badge.getText(), "DRAFT");
    badge.setText ("1.2");
    EXPECT_EQ (badge.getWidth(), widthOf ("DRAFT", 46));
    badge.setItemStatus (2);
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (5, 7, widthOf ("UPDATED", 64), 19));
}

TEST_F (ItemIndicatorsTest, TheSizePieShowsTheShareOnDisk)
{
    const auto dir = vt::test::makeTempFolder ("components");
    VTMediaLibFile item;
    std::vector<std::unique_ptr<VTMediaLibFile>> parts;
    juce::Array<VTMediaLibFile*> components;
    for (int i = 0; i < 4; ++i)
    {
        auto& part = parts.emplace_back (std::make_unique<VTMediaLibFile>());
        part->m_localFile = dir.getChildFile ("part" + juce::String (i) + ".wav");
        if (i < 3)
        {
            ASSERT_TRUE (part->m_localFile.replaceWithText ("RIFF"));
        }
        components.add (part.get());
    }
    item.setComponents (components);

    VTSizeIndicator pie;
    pie.setSize (20, 20);
    const auto blank = [&] { return vt::test::inkBounds (vt::test::paintComponent (pie)).isEmpty(); };
    EXPECT_TRUE (blank()) << "no item";
    pie.setFile (&item);
    for (int state : { 0, 3 })
    {
        pie.setLocalState (state);
        EXPECT_TRUE (blank()) << state;
    }

    // Three of four: light grey over three quarters (clockwise from 12), the grey disc in the last quarter.
    pie.setLocalState (1);
    auto image = vt::test::paintComponent (pie);
    EXPECT_EQ (image.getPixelAt (14, 14).getARGB(), 0xFFC9C9C9u) << "lower right";
    EXPECT_EQ (image.getPixelAt (5, 14).getARGB(), 0xFFC9C9C9u) << "lower left";
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xFF939393u) << "upper left";

    // All of them: a full green disc.
    ASSERT_TRUE (parts[3]->m_localFile.replaceWithText ("RIFF"));
    item.sizeAndNumOfLocalComponents (true);
    pie.setLocalState (2);
    image = vt::test::paintComponent (pie);
    for (auto p : { juce::Point<int> (5, 5), juce::Point<int> (14, 5), juce::Point<int> (14, 14), juce::Point<int> (5, 14) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xFF29D385u);

    // The item goes: nothing is drawn and nothing reaches it.
    auto doomed = std::make_unique<VTMediaLibFile>();
    pie.setFile (doomed.get());
    doomed.reset();
    EXPECT_EQ (pie.getFile(), nullptr);
    EXPECT_TRUE (blank());
}

TEST_F (ItemIndicatorsTest, TheTooltipGetsAWindowOnlyWhenShown)
{
    VTSizeIndicator first, second;
    EXPECT_FALSE (first.getTooltip().isOnDesktop());
    EXPECT_FALSE (second.getTooltip().isOnDesktop());

    auto& tip = first.getTooltip();
    tip.text = "1.2 MB (600 KB on disk)";
    tip.setBounds (100, 100, 180, 36);
    tip.setVisible (true);
    EXPECT_TRUE (tip.isOnDesktop());
    EXPECT_TRUE (tip.isAlwaysOnTop());
    EXPECT_TRUE ((tip.getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0);
    EXPECT_FALSE (second.getTooltip().isOnDesktop());

    // The bubble in its dark fill with white text; the arrow's tip near the bottom middle.
    const auto image = vt::test::paintComponent (tip);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 20, 8, 20, 10 }, juce::Colour (0xFF353638), 1, 255));
    EXPECT_TRUE (vt::test::hasColourIn (image, { 0, 0, 180, 26 }, juce::Colours::white, 10, 250));
    EXPECT_TRUE (vt::test::hasColourIn (image, { 86, 30, 8, 3 }, juce::Colour (0xFF353638), 2, 200));
    tip.setVisible (false);
}

TEST_F (ItemIndicatorsTest, PopularityCoversItsBarsByLevel)
{
    VTPopularityComponent popularity;
    popularity.setSize (60, 30);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    UIModel::VTUIModel::getInstance()->setAppColourTheme (1);
    theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto background = theme->getPopularityIconBackgroundColour();
    const auto active = theme->getPopularityIconActiveColour();

    popularity.setLevel (0);
    auto image = vt::test::paintComponent (popularity);
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), background, 2, 250));
    EXPECT_FALSE (vt::test::hasColourIn (image, image.getBounds(), active, 2, 250));

    popularity.setLevel (5);
    popularity.setActive (true);
    image = vt::test::paintComponent (popularity);
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), background, 2, 250));
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), active, 2, 250));

    popularity.setLevel (10);
    image = vt::test::paintComponent (popularity);
    EXPECT_FALSE (vt::test::hasColourIn (image, image.getBounds(), background, 2, 250)) << "covered";
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), active, 2, 250));
    popularity.setLevel (12);
    EXPECT_EQ (popularity.getLevel(), 10);
    UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
}

TEST_F (ItemIndicatorsTest, PlaceholderFramesSweepInStep)
{
    MediaItemPlaceHolder plain;
    EXPECT_EQ (plain.getLayoutCornerSize(), 6);
    EXPECT_EQ (plain.m_stepCount, 20);

    PlaceHolderAnimatingController controller;
    PlaceholderRow a, b, gone;
    for (auto* row : { &a, &b, &gone })
    {
        controller.add (row);
        row->m_currentFrame = 7;
    }
    controller.add (&a);
    controller.remove (&gone);
    controller.remove (&gone);

    controller.start();
    EXPECT_EQ (a.m_currentFrame, 0);
    EXPECT_EQ (gone.m_currentFrame, 7) << "no longer animated";
    controller.stop();
    for (int tick = 1; tick <= 19; ++tick)
        controller.timerCallback();
    EXPECT_EQ (a.m_currentFrame, 19);
    EXPECT_EQ (b.m_currentFrame, 19);
    controller.timerCallback();
    EXPECT_EQ (a.m_currentFrame, 0);
    EXPECT_EQ (b.m_currentFrame, 0);

    // Started again while running: every row back at 0; on the timer the frames move every 50 ms.
    controller.timerCallback();
    controller.start();
    EXPECT_EQ (b.m_currentFrame, 0);
    EXPECT_TRUE (controller.isTimerRunning());
    EXPECT_EQ (controller.getTimerInterval(), 50);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return a.m_currentFrame >= 2; }));
    controller.stop();
    const auto kept = a.m_currentFrame;
    vt::test::runMessageLoopFor (120);
    EXPECT_EQ (a.m_currentFrame, kept) << "rows keep their last frame";

    // Another frame count; an empty set only counts.
    PlaceHolderAnimatingController custom (5);
    for (int i = 0; i < 6; ++i)
        custom.timerCallback();
    EXPECT_EQ (custom.getCurrentFrame(), 1);
    custom.start();
    EXPECT_EQ (custom.getTimerInterval(), 200);
    custom.stop();
}

TEST_F (ItemIndicatorsTest, TheBlurredStripIsCutFromTheMiddle)
{
    const auto solid = [] (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        return image;
    };

    struct Case
    {
        int w, h, resultW, resultH;
    };
    for (const auto& c :
         { Case { 400, 400, 352, 152 }, Case { 400, 150, 352, 102 }, Case { 97, 97, 0, 0 }, Case { 120, 1, 0, 0 } })
    {
        const auto result = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (
            solid (c.w, c.h, juce::Colours::orange), 0, true);
        if (c.resultW == 0)
        {
            EXPECT_FALSE (result.isValid()) << c.w;
        }
        else
            EXPECT_EQ (result.getBounds(), juce::Rectangle<int> (0, 0, c.resultW, c.resultH)) << c.w << "x" << c.h;
    }

    // The strip comes from y = 100 of a square: red above and below, grey in the middle band.
    auto source = solid (400, 400, juce::Colours::red);
    source.clear ({ 0, 100, 400, 200 }, juce::Colour (0xFF808080));
    const auto before = source.createCopy();
    const auto light = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (source, 0, false);
    const auto dark = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (source, 0, true);
    EXPECT_TRUE (vt::test::sameImage (source, before)) << "the image passed in is unchanged";
    const auto middle = light.getPixelAt (176, 76);
    EXPECT_EQ (middle.getRed(), middle.getGreen()) << "grey";
    EXPECT_NEAR (middle.getRed(), 0x80, 3) << "as light as the source";
    EXPECT_LE (dark.getPixelAt (176, 76).getRed(), 0x80 * 5 / 7 + 1) << "darkened";

    // A whole-image source (lower than half its width) is not changed either.
    auto low = solid (200, 80, juce::Colours::green);
    const auto lowBefore = low.createCopy();
    BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (low, 0, true);
    EXPECT_TRUE (vt::test::sameImage (low, lowBefore));

    // No thumbnail: the default item picture's strip.
    const auto fallback = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail ({}, 0, true);
    const auto defaultImage = MediaLibHelper::getDefaultThumbnail();
    EXPECT_EQ (fallback.getWidth(), defaultImage.getWidth() - 48);
    EXPECT_EQ (fallback.getHeight(), defaultImage.getWidth() / 2 - 48);
}

TEST_F (ItemIndicatorsTest, TheBlurredStripIsTheSquareGaussianWithinOneLevel)
{
    // The strip made the long way: the middle cut, desaturated, darkened pixel by pixel, JUCE's square size-8
    // Gaussian kernel applied into a second image, the border cut off.
    const auto squareKernelStrip = [] (const juce::Image& source, bool darken)
    {
        const int half = source.getWidth() / 2;
        const int top = juce::jmax (0, source.getHeight() - half) / 2;
        auto strip = source.getClippedImage ({ 0, top, source.getWidth(), half }).createCopy();
        strip.desaturate();
        if (darken)
            for (int y = 0; y < strip.getHeight(); ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    strip.setPixelAt (x, y, strip.getPixelAt (x, y).darker (0.4f));
        juce::Image blurred (strip.getFormat(), strip.getWidth(), strip.getHeight(), true);
        juce::ImageConvolutionKernel kernel (8);
        kernel.createGaussianBlur (4.0f);
        kernel.applyToImage (blurred, strip, strip.getBounds());
        return blurred.getClippedImage ({ 24, 24, strip.getWidth() - 48, strip.getHeight() - 48 });
    };

    struct Case
    {
        juce::Image::PixelFormat format;
        bool translucent, darken;
    };
    for (const auto& c : { Case { juce::Image::ARGB, false, true }, Case { juce::Image::ARGB, false, false },
                           Case { juce::Image::ARGB, true, true }, Case { juce::Image::RGB, false, true } })
    {
        const auto source = noisyPicture (c.format, c.translucent);
        const auto expected = squareKernelStrip (source, c.darken);
        const auto actual = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (source, 0, c.darken);
        ASSERT_EQ (actual.getBounds(), expected.getBounds());
        ASSERT_EQ (actual.getFormat(), expected.getFormat());

        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
        int largest = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width * a.pixelStride; ++x)
                largest = juce::jmax (largest, std::abs ((int)a.getLinePointer (y)[x] - (int)e.getLinePointer (y)[x]));
        EXPECT_LE (largest, 1) << "format " << (int)c.format << (c.translucent ? " translucent" : "")
                               << (c.darken ? " dark" : "");
    }
}

TEST_F (ItemIndicatorsTest, TheBlurredStripKeepsItsPictureByteForByte)
{
    // The digests (64-bit FNV-1a over the pixel bytes, row by row) of the strips the plain two-pass blur made
    // when they were first taken: a faster blur must give the very same bytes. Widths whose strip is no multiple
    // of four pixels wide are among them.
    struct Case
    {
        juce::Image::PixelFormat format;
        bool translucent, darken;
        int width;
        juce::uint64 digest;
    };
    for (const auto& c : { Case { juce::Image::ARGB, false, true, 300, 16519613585677053165ull },
                           Case { juce::Image::ARGB, false, false, 301, 14039239878614346053ull },
                           Case { juce::Image::ARGB, true, true, 302, 16762847408934058620ull },
                           Case { juce::Image::ARGB, true, false, 300, 3848083945565159408ull },
                           Case { juce::Image::RGB, false, true, 303, 16606382612977591748ull },
                           Case { juce::Image::RGB, false, false, 300, 2386693916556815ull } })
    {
        const auto strip = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (
            noisyPicture (c.format, c.translucent, c.width, 300), 0, c.darken);
        ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, c.width - 48, c.width / 2 - 48));
        ASSERT_EQ (strip.getFormat(), c.format);

        const juce::Image::BitmapData data (strip, juce::Image::BitmapData::readOnly);
        juce::uint64 digest = 0xcbf29ce484222325ull;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width * data.pixelStride; ++x)
                digest = (digest ^ data.getLinePointer (y)[x]) * 0x100000001b3ull;
        EXPECT_EQ (digest, c.digest) << "format " << (int)c.format << (c.translucent ? " translucent" : "")
                                     << (c.darken ? " dark" : "") << ", " << c.width << " wide";
    }
}

TEST_F (ItemIndicatorsTest, AStripForNarrowerHeadersShowsAsTheFullSizeStripWould)
{
    using Util = BlurredBackgroundThumbnailUtil;

    // A picture whose strip is no wider than the widest header (or with no limit) gives the very strip it gave.
    struct Narrow
    {
        int width, widest;
    };
    for (const auto& c : { Narrow { 300, 252 }, Narrow { 300, 1000 }, Narrow { 620, 0 } })
    {
        const auto picture = noisyPicture (juce::Image::ARGB, true, c.width, 260);
        EXPECT_TRUE (vt::test::sameImage (Util::makeStrip (picture, true, c.widest, {}),
                                          Util::generateBlurredBackgroundThumbnail (picture, 0, true)))
            << c.width << " for " << c.widest;
    }

    // A wider picture's strip is as wide as the widest header and as high as the full-size strip at that scale;
    // fitted to a header it shows what the full-size strip showed.
    struct Wide
    {
        int width, widest, header;
        bool darken;
    };
    for (const auto& c : { Wide { 4000, 1920, 1000, true }, Wide { 2480, 1200, 1200, false }, Wide { 3000, 640, 640, true } })
    {
        SCOPED_TRACE (juce::String (c.width) + " for " + juce::String (c.widest) + " in " + juce::String (c.header));
        const auto picture = artworkPicture (c.width, c.width / 2);
        const auto full = Util::generateBlurredBackgroundThumbnail (picture, 0, c.darken);
        const auto strip = Util::makeStrip (picture, c.darken, c.widest, {});
        EXPECT_EQ (strip.getWidth(), c.widest);
        EXPECT_NEAR (strip.getHeight(), full.getHeight() * c.widest / full.getWidth(), 1);

        const auto before = Util::fitToWidth (full, c.header);
        const auto after = Util::fitToWidth (strip, c.header);
        ASSERT_EQ (after.getBounds(), before.getBounds());
        // Within a third of a level on average, and no edge moved by more than a fraction of a pixel (the same
        // averaging with the full-size blur left on it differs by a level and more on average).
        const auto [mean, largest] = difference (before, after);
        EXPECT_LT (mean, 0.35);
        EXPECT_LE (largest, 48);
    }
}

TEST_F (ItemIndicatorsTest, AStripStopsAtTheRowBeforeWhichItIsToldTo)
{
    using Util = BlurredBackgroundThumbnailUtil;

    // The question is asked before each row: of the band averaged down (when the picture is wider than the
    // widest header's strip), then of the blur along the rows (the strip's rows and the blur's reach) and down
    // the columns.
    struct Case
    {
        int width, widest, rows;
    };
    // A 600 x 300 picture's own strip, 252 rows high; a 1200 x 600 one's band averaged down to 416 x 208 rows
    // for a strip 400 wide, with a cut of 8.
    for (const auto& c : { Case { 600, 1000, (252 + 7) + 252 }, Case { 1200, 400, 208 + (192 + 7) + 192 } })
    {
        SCOPED_TRACE (c.width);
        const auto picture = noisyPicture (juce::Image::RGB, false, c.width, c.width / 2);
        int asked = 0;
        const auto whole = Util::makeStrip (picture, false, c.widest,
                                            [&]
                                            {
                                                ++asked;
                                                return false;
                                            });
        ASSERT_TRUE (whole.isValid());
        EXPECT_EQ (asked, c.rows);

        for (const int stopAt : { 1, c.rows / 3, c.rows / 2 + 1, c.rows })
        {
            const auto stoppedBefore = Util::counts().stopped;
            int calls = 0;
            EXPECT_TRUE (Util::makeStrip (picture, false, c.widest, [&] { return ++calls >= stopAt; }).isNull()) << stopAt;
            EXPECT_EQ (calls, stopAt) << "no row after the stop";
            EXPECT_EQ (Util::counts().stopped, stoppedBefore + 1);
        }

        // Never told to stop: the whole strip.
        EXPECT_TRUE (vt::test::sameImage (Util::makeStrip (picture, false, c.widest, [] { return false; }), whole));
    }
}
