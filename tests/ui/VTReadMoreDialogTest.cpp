// The read-more dialog: how the description is split when there is no subtitle, the layout in its 598 x 388
// content, the strip's picture, the colours of both themes and texts too large or odd for its bounds.
#include "ui/dialogs/VTReadMoreDialog.h"
#include "app/VTColourThemes.h"
#include "gallery/TextFit.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

using namespace vt::test;

namespace
{
// Puts theme 0 back after each test, since the theme is shared through the VTUIModel singleton and
// would otherwise reach the tests that follow.
struct VTReadMoreDialogTest : DrawingTest
{
    void TearDown() override
    {
        setTheme (0);
        DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (VTReadMoreDialogTest, TheFirstLineTakesTheSubtitlesPlaceOnlyWithoutOne)
{
    struct Case
    {
        const char* subtitle;
        const char* description;
        // Depends on the subtitle alone: with an empty one the label is visible even if the
        // description has no text to put in it.
        bool firstLineShown;
        const char* firstLine;
        const char* box;
    };
    // With a subtitle the description goes into the box untouched. Without one, blank lines before
    // the heading and between it and the rest are dropped, along with the spaces that start the
    // rest: "First line\n\n  Second paragraph\nthird" gives "First line" and "Second
    // paragraph\nthird". Later line breaks stay, \r\n counts as one break, and a description of
    // nothing but whitespace leaves both parts empty.
    const Case cases[] = {
        { "Sub", "Line one\nLine two", false, "", "Line one\nLine two" },
        { "", "First line\nSecond paragraph", true, "First line", "Second paragraph" },
        { "", "First line\n\n  Second paragraph\nthird", true, "First line", "Second paragraph\nthird" },
        { "", "\n  \n\nHeading\n\nRest here", true, "Heading", "Rest here" },
        { "", "Only line", true, "Only line", "" },
        { "", "Windows\r\nLines", true, "Windows", "Lines" },
        { "", "", true, "", "" },
        { "", "  \n\t\n ", true, "", "" },
    };
    for (const auto& c : cases)
    {
        VTReadMoreDialog dialog (makeDialogPack ("Pack", c.subtitle, c.description));
        auto& content = dialog.getContent();
        const juce::String where = juce::String ("description ") + juce::String (c.description).quoted();
        EXPECT_EQ (content.getSubtitleLabel().getText(), c.subtitle) << where;
        EXPECT_EQ (content.getFirstLineLabel().isVisible(), c.firstLineShown) << where;
        EXPECT_EQ (content.getFirstLineLabel().getText(), c.firstLine) << where;
        EXPECT_EQ (content.getDescriptionBox().getText(), c.box) << where;
        EXPECT_TRUE (content.getDescriptionBox().isReadOnly());
    }
}

TEST_F (VTReadMoreDialogTest, TheLayoutWithAndWithoutTheFirstLine)
{
    VTReadMoreDialog withFirst (makeDialogPack ("Pack", "", "Heading\nBody"));
    VTReadMoreDialog withSubtitle (makeDialogPack ("Pack", "Subtitle", "Body"));
    EXPECT_EQ (withFirst.getName(), "Read more");
    // The content's 598 x 388 plus one pixel on each side, which is why the content sits at (1,
    // 1).
    EXPECT_EQ (withFirst.getWidth(), 600);
    EXPECT_EQ (withFirst.getHeight(), 390);

    auto& a = withFirst.getContent();
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (1, 1, 598, 388));
    // The title (210 + 358) and the texts below it (160 + 408) share the right edge 568, 30 pixels
    // short of the content's width. Downwards, the title ends at 72, the subtitle starts at 93 and
    // the first line follows directly at 93 + 19 = 112. The subtitle label keeps its place even
    // when it is empty.
    const std::pair<juce::Component*, juce::Rectangle<int>> first[] = {
        { &a.getSideImage(), { 0, 0, 130, 388 } },          { &a.getTitleLabel(), { 210, 21, 358, 51 } },
        { &a.getSubtitleLabel(), { 160, 93, 408, 19 } },    { &a.getFirstLineLabel(), { 160, 112, 408, 21 } },
        { &a.getDescriptionBox(), { 160, 150, 408, 241 } },
    };
    for (const auto& [component, bounds] : first)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    EXPECT_EQ (a.getThumbnailArea(), juce::Rectangle<int> (160, 30, 33, 33));

    auto& b = withSubtitle.getContent();
    // With a subtitle there is no first line to make room for, so the box moves up from 150 to
    // 118, six pixels under the subtitle's bottom edge at 112.
    EXPECT_EQ (b.getDescriptionBox().getBounds(), juce::Rectangle<int> (160, 118, 408, 243));
    EXPECT_EQ (b.getSubtitleLabel().getBounds(), juce::Rectangle<int> (160, 93, 408, 19));
}

TEST_F (VTReadMoreDialogTest, ALongNameWrapsOntoTheLinesItNeedsAndWhatFollowsMovesDown)
{
    // The dialog shows the whole text: a collection's name cut its one-line title ("Staff Picks: Heav...").
    VTReadMoreDialog shortName (makeDialogPack ("Pack", "", "Heading\nBody"));
    auto& one = shortName.getContent();
    struct Case
    {
        const char* name;
        // The number of lines the title is expected to wrap onto at its width of 358.
        int lines;
    };
    for (const auto& c : { Case { "Staff Picks: Heavy Drums", 2 }, Case { "Staff Picks: Shimmering Basslines", 3 },
                           Case { "Staff Picks: Late Night Textures for Small Hours", 3 } })
        for (const auto* subtitle : { "", "Subtitle" })
        {
            VTReadMoreDialog dialog (makeDialogPack (c.name, subtitle, "Heading\nBody"));
            auto& content = dialog.getContent();
            auto& title = content.getTitleLabel();
            const juce::String where = juce::String (c.name) + ", subtitle " + juce::String (subtitle).quoted();
            // Asks the label's own look and feel, because that is what draws the text and decides
            // whether it fits.
            EXPECT_FALSE (OneLineLabels::cutsText (title.getLookAndFeel(), title)) << where;
            // Looks through the whole content, not just the title, and reports each cut text as a
            // failure of its own.
            for (const auto& cut : gallery::findCutTexts (content))
                ADD_FAILURE() << where << ": " << cut.component << " \"" << cut.text << "\": " << cut.why;
            // The title grows by whole lines; the texts below move down by as much and the box keeps its bottom.
            const auto added = (c.lines - 1) * 39;
            EXPECT_EQ (title.getBounds(), juce::Rectangle<int> (210, 21, 358, 51 + added)) << where;
            EXPECT_EQ (content.getSubtitleLabel().getY(), one.getSubtitleLabel().getY() + added) << where;
            EXPECT_GE (content.getSubtitleLabel().getY(), title.getBottom()) << where;
            // The box gives up the height that the title gains: its top moves down while its
            // bottom stays. With a subtitle that bottom is 118 + 243 = 361, as in the layout test.
            EXPECT_EQ (content.getDescriptionBox().getBottom(),
                       (juce::String (subtitle).isEmpty() ? one.getDescriptionBox().getBottom() : 361))
                << where;
            EXPECT_GT (content.getDescriptionBox().getY(), content.getSubtitleLabel().getBottom()) << where;
        }
}

TEST_F (VTReadMoreDialogTest, TheStripComesFromTheHeaderDarkenedOrFromTheSquareThumbnailNot)
{
    // The two pictures have no colour in common, so a strip made from the wrong one shows up in
    // the compared pixels.
    const auto square = twoColourImage (300, 300, juce::Colours::orange, juce::Colours::purple);
    const auto header = twoColourImage (600, 200, juce::Colours::cyan, juce::Colours::yellow);

    struct Case
    {
        // The source is the picture that the strip should be made from: the header if there is
        // one, otherwise the square thumbnail, otherwise a null image.
        juce::Image square, header, source;
        bool darken;
    };
    for (const auto& c :
         { Case { square, header, header, true }, Case { square, {}, square, false }, Case { {}, {}, {}, false } })
    {
        VTReadMoreDialog dialog (makeDialogPack ("Pack", "Sub", "Text", c.square, c.header));
        const auto strip = dialog.getContent().getSideImage().getImage();
        // Built with the same helper as the strip, so this test pins which source and darkening
        // the dialog passes on, not what the blur looks like.
        const auto expected = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (c.source, 0, c.darken);
        // Holds for the pack without pictures as well: a null source still has to give a strip
        // that can be drawn.
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getBounds(), expected.getBounds());
        for (auto point : { juce::Point<int> (10, 10), juce::Point<int> (strip.getWidth() / 2, strip.getHeight() / 2) })
            EXPECT_EQ (strip.getPixelAt (point.x, point.y), expected.getPixelAt (point.x, point.y)) << "darken " << c.darken;
        // The thumbnail is the square picture even where the strip comes from the header. JUCE
        // images are equal when they share the same pixel data, so a copy with the same pixels
        // would fail.
        EXPECT_EQ (dialog.getContent().getThumbnail(), c.square);
    }
}

TEST_F (VTReadMoreDialogTest, EachThemeColoursTheLabelsTheTextAndTheCard)
{
    VTReadMoreDialog dialog (makeDialogPack ("Pack", "", "Heading\nBody text"));
    auto& content = dialog.getContent();
    // The dialog is built once, before the loop, so the colours must follow a theme change on an
    // existing dialog. Starting with 1 moves away from the theme 0 that TearDown restores.
    for (int theme : { 1, 0 })
    {
        setTheme (theme);
        const auto* colours = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        for (auto* label : { &content.getTitleLabel(), &content.getSubtitleLabel(), &content.getFirstLineLabel() })
            EXPECT_EQ (label->findColour (juce::Label::textColourId), colours->getModalWindowTitleFontColour());
        auto& box = content.getDescriptionBox();
        EXPECT_EQ (box.findColour (juce::TextEditor::textColourId), colours->getReadMoreDescriptionTextFontColour());
        EXPECT_EQ (box.findColour (juce::TextEditor::backgroundColourId), colours->getModalWindowBackgroundColour());

        const auto image = content.createComponentSnapshot (content.getLocalBounds());
        // Right of the text column, which ends at 568, so only the card's background can be here.
        EXPECT_EQ (image.getPixelAt (590, 10), colours->getModalWindowBackgroundColour()) << "theme " << theme;
        EXPECT_EQ (image.getPixelAt (400, 300), colours->getModalWindowBackgroundColour()) << "an empty part of the text box";
        // The text is drawn in the description colour over the box's background (anti-aliased edges aside,
        // some pixel has it exactly).
        const auto ink = colours->getModalWindowBackgroundColour().overlaidWith (colours->getReadMoreDescriptionTextFontColour());
        // The snapshot has the content's own coordinates, so the box's bounds can cut it directly.
        // The top 20 pixels are enough for the single line "Body text".
        EXPECT_TRUE (holdsColour (image.getClippedImage (box.getBounds().withHeight (20)), ink, 2)) << "theme " << theme;
    }
}

TEST_F (VTReadMoreDialogTest, HugeAndOddTextsStayInTheirBounds)
{
    // The phrase has 22 characters, so 47662 repeats come to just under a megabyte.
    const auto megabyte = juce::String::repeatedString ("All work and no play. ", 1024 * 1024 / 22);
    struct Case
    {
        juce::String name, subtitle, description;
        int titleHeight; ///< a name that no line count shows whole takes the most lines
    };
    // The unbroken run of 10000 letters cannot be shown whole, so its title stops growing at
    // titleLines lines of 39 plus the fixed 12. The name of control characters stays at one line,
    // 39 + 12 = 51.
    for (const auto& c :
         { Case { juce::String::repeatedString ("N", 10000), "", megabyte, 39 * VTReadMoreDialogContent::titleLines + 12 },
           Case { "\x01\x02\x1b[31m", "\t\r\x7f", juce::String ("\x01\n\x02\n") + megabyte, 51 } })
    {
        // Taken before the dialog is built, so the limit covers splitting and laying out the text
        // as well as drawing it.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        VTReadMoreDialog dialog (makeDialogPack (c.name, c.subtitle, c.description));
        auto& content = dialog.getContent();
        EXPECT_EQ (content.getTitleLabel().getBounds(), juce::Rectangle<int> (210, 21, 358, c.titleHeight));
        EXPECT_EQ (content.getDescriptionBox().getWidth(), 408);
        // Drawing the content makes the huge texts go through painting too, not only through
        // layout.
        const auto image = content.createComponentSnapshot (content.getLocalBounds());
        EXPECT_TRUE (image.isValid());
        // A bound against a freeze (a layout that grows with the square of the text), stretched where a
        // ThreadSanitizer build checks every access.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0 * vt::test::sanitizerSlowdown);
    }
}

TEST_F (VTReadMoreDialogTest, ASizeFactorScalesTheDialogAndItsFonts)
{
    VTReadMoreDialog dialog (makeDialogPack ("Pack", "Sub", "Body"));
    // A corner away from the origin shows that scaling changes the size only: 600 x 390 becomes
    // 900 x 585 while (40, 50) stays.
    dialog.setTopLeftPosition (40, 50);
    dialog.applyUISizeFactor (1.5f);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (40, 50, 900, 585));
    // The title font is 39 high at factor 1, and 39 * 1.5 = 58.5.
    EXPECT_FLOAT_EQ (dialog.getContent().getTitleLabel().getFont().getHeight(), 58.5f);
    EXPECT_EQ (dialog.getUISizeFactor(), 1.0f) << "the slide distance keeps its factor";
    // The strip inside scales with the dialog: 130 * 1.5 = 195.
    EXPECT_EQ (dialog.getContent().getSideImage().getWidth(), 195);
}
