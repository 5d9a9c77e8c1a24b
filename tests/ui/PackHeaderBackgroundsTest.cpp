// The pack headers' backgrounds as the worker keeps them: no picture held once its strip is made, what is kept
// bounded by the widest header however large the pictures, a strip that serves headers up to its own width, and a
// strip being made stopped between two rows when the application ends the views' work.
#include "ui/packs/PackHeaderBackgrounds.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/ShellViews.h"
#include "ui/support/DrawingTest.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
struct PackHeaderBackgroundsTest : vt::test::DrawingTest
{
    // Backgrounds that earlier tests asked for (and did not wait for) are dropped.
    void SetUp() override { PackHeaderBackgrounds::deleteInstance(); }

    void TearDown() override
    {
        PackHeaderBackgrounds::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};

/** Runs the message loop until the condition holds while this process works: the worker's strips take long on a
    loaded machine (or under a sanitizer) without stopping. */
bool whileWorking (const std::function<bool()>& condition)
{
    return vt::test::runMessageLoopWhileProgressing (
        condition, [] { return juce::String (vt::test::processorTicksOf ((int)::getpid())); }, 10000, 600000);
}

/** The width of the widest display: the widest a header is made for. */
int widestDisplay()
{
    int widest = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        widest = juce::jmax (widest, display.totalArea.getWidth());
    return widest;
}

/** A picture as large as the service may send (the picture reader's bound); its cleared pixels take no memory
    until they are written. */
juce::Image largePicture()
{
    return juce::Image (juce::Image::RGB, 8192, 4096, true);
}

/** Asks for the picture's background at the width and waits for it (true when it came). */
bool fetchAndWait (const juce::Image& picture, int width, PackHeaderBackgrounds::Background& background)
{
    bool handed = false;
    PackHeaderBackgrounds::getInstance()->fetch (picture, true, width,
                                                 [&] (const PackHeaderBackgrounds::Background& made)
                                                 {
                                                     background = made;
                                                     handed = true;
                                                 });
    return whileWorking ([&] { return handed; });
}
} // namespace

TEST_F (PackHeaderBackgroundsTest, KeepsNoPictureAndNoMoreThanTheWidestHeaderShows)
{
    constexpr int width = 1000;
    const auto widest = juce::jmax (width, widestDisplay());

    // Five pictures opened one after the other, each let go by its page once its background has arrived.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto picture = largePicture();
        PackHeaderBackgrounds::Background background;
        ASSERT_TRUE (fetchAndWait (picture, width, background));
        EXPECT_EQ (background.strip.getWidth(), widest);
        EXPECT_EQ (background.fitted.getBounds(), juce::Rectangle<int> (0, 0, width, 260));
        // Nothing but the page (here the test) holds the picture once its strip is made (the finished job lets
        // its copy go just after it has handed the background).
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return picture.getReferenceCount() == 1; }))
            << picture.getReferenceCount() - 1 << " other holders";
    }

    // What stays kept after the pages let go: the last few strips, each no wider than the widest header (and
    // half as high), and their fits; not the pictures' sizes.
    const auto perPicture = (size_t)4 * ((size_t)widest * (size_t)widest / 2 + (size_t)width * 260);
    const auto kept = PackHeaderBackgrounds::getInstance()->keptBytes();
    EXPECT_GT (kept, 0u);
    EXPECT_LE (kept, PackHeaderBackgrounds::keptPictures * perPicture);
}

TEST_F (PackHeaderBackgroundsTest, AStripServesHeadersUpToItsWidthAndAWiderOneHasItMadeAgain)
{
    const auto widest = juce::jmax (1000, widestDisplay());
    const auto picture = largePicture();
    const auto strips = [before = BlurredBackgroundThumbnailUtil::counts().strips]
    { return BlurredBackgroundThumbnailUtil::counts().strips - before; };

    PackHeaderBackgrounds::Background background;
    ASSERT_TRUE (fetchAndWait (picture, 1000, background));
    EXPECT_EQ (background.strip.getWidth(), widest);
    EXPECT_EQ (strips(), 1);

    // A narrower header, and one as wide as the strip: fitted from the kept strip.
    for (const int width : { 800, widest })
    {
        ASSERT_TRUE (fetchAndWait (picture, width, background));
        EXPECT_EQ (background.fitted.getWidth(), width);
        EXPECT_EQ (strips(), 1) << width;
    }

    // A window wider than its display: the strip is made again from the picture, as wide as that header.
    ASSERT_TRUE (fetchAndWait (picture, widest + 200, background));
    EXPECT_EQ (background.strip.getWidth(), widest + 200);
    EXPECT_EQ (background.fitted.getWidth(), widest + 200);
    EXPECT_EQ (strips(), 2);

    // And it serves the narrower widths from then on.
    ASSERT_TRUE (fetchAndWait (picture, 1000, background));
    EXPECT_EQ (background.strip.getWidth(), widest + 200);
    EXPECT_EQ (strips(), 2);
}

TEST_F (PackHeaderBackgroundsTest, EndingTheViewsWorkStopsAStripBetweenTwoRows)
{
    const auto picture = largePicture();
    const auto before = BlurredBackgroundThumbnailUtil::counts();
    bool handed = false;

    // A header as wide as the picture: the whole picture's strip, the longest the worker makes.
    PackHeaderBackgrounds::getInstance()->fetch (picture, true, picture.getWidth(),
                                                 [&] (const PackHeaderBackgrounds::Background&) { handed = true; });
    ASSERT_TRUE (whileWorking ([&] { return BlurredBackgroundThumbnailUtil::counts().strips > before.strips; }));

    // What the application's shutdown calls once the windows have gone.
    ShellViews().endViewWork();

    EXPECT_EQ (PackHeaderBackgrounds::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (BlurredBackgroundThumbnailUtil::counts().stopped, before.stopped + 1) << "the strip was left unfinished";
    EXPECT_TRUE (vt::test::deliverPostedMessages());
    EXPECT_FALSE (handed);
}
