// The information block of the full pack header: the first line of the description, the creator row by
// category and address (unsafe addresses never offered nor opened), the sound count, the layout, and "See more"
// opening the read-more dialog in a real holder.
#include "ui/packs/VTSoundPackHeaderInfoComponent.h"
#include "core/FoldersManager.h"
#include "core/UrlOpener.h"
#include "support/LogCapture.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/HeadersSupport.h"
#include "ui/support/PaintSupport.h"

using namespace vt::test;

namespace headers_info
{
struct VTSoundPackHeaderInfoComponentTest : DrawingTest
{
    void SetUp() override { setTheme (0); }
    void TearDown() override
    {
        UrlOpener::setLauncher (nullptr);
        setTheme (0);
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    static juce::Font font() { return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f); }
};

/** The launcher of the tests: records what it is asked to start and starts nothing. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        UrlOpener::setLauncher (
            [this] (const juce::StringArray& arguments)
            {
                launched.add (arguments.joinIntoString ("|"));
                return true;
            });
    }
    juce::StringArray launched;
};

/** The characters, blanks aside, that the label's text shows when the framework lays it out in the label's
    text area as it draws a one-line label: a text that does not fit loses its end and gains dots. */
juce::String drawnInk (juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (label.getFont(), label.getText(), (float)area.getX(), (float)area.getY(), (float)area.getWidth(),
                               (float)area.getHeight(), label.getJustificationType(), 1, label.getMinimumHorizontalScale());
    juce::String ink;
    for (const auto& glyph : arrangement)
        if (!glyph.isWhitespace())
            ink += glyph.getCharacter();
    return ink;
}

juce::String inkOf (const juce::String& text)
{
    return text.removeCharacters (" \t");
}
} // namespace headers_info

using namespace headers_info;

TEST_F (VTSoundPackHeaderInfoComponentTest, FirstDescriptionLine)
{
    // A width that holds about 40 average characters of the sample texts.
    const auto f = font();
    struct Case
    {
        const char* description;
        const char* expected;
        bool seeMore;
    } cases[] = {
        { "Fits on one line.", "Fits on one line.", false },
        { "First line fits.\nAnd a second one.", "First line fits. ...", true },
        { "Trailing break\n", "Trailing break ...", true },
        { "Windows\r\nline ends", "Windows ...", true },
        { "Old Mac\rline ends", "Old Mac ...", true },
        { "\n   \n\t\n", " ...", true },
        { "   \n  Indented second line", "  Indented second line ...", true },
        { "Ends with dots...", "Ends with dots...", true },
        { "", "", false },
    };
    for (const auto& c : cases)
    {
        const auto line = VTSoundPackHeaderInfoComponent::firstDescriptionLine (c.description, f, 400);
        EXPECT_EQ (line, juce::String (c.expected)) << juce::String (c.description).quoted();
        EXPECT_EQ (line.endsWith ("..."), c.seeMore) << juce::String (c.description).quoted();
    }

    // A long line is cut at its last space within the characters that fit, then " ..." follows.
    const juce::String words ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho");
    const auto cut = VTSoundPackHeaderInfoComponent::firstDescriptionLine (words, f, 200);
    EXPECT_TRUE (cut.endsWith (" ...")) << cut;
    const auto kept = cut.dropLastCharacters (4);
    EXPECT_TRUE (words.startsWith (kept)) << cut;
    EXPECT_EQ (words[kept.length()], ' ') << "cut before a space";
    EXPECT_LE (f.getStringWidthFloat (kept), 200.0f);

    // No width holds nothing of the line; 100,000 characters are measured once and cut like any other.
    EXPECT_EQ (VTSoundPackHeaderInfoComponent::firstDescriptionLine ("Some text", f, 0), " ...");
    const auto huge = juce::String::repeatedString ("lorem ipsum ", 8334).substring (0, 100000);
    const auto hugeLine = VTSoundPackHeaderInfoComponent::firstDescriptionLine (huge, f, 400);
    EXPECT_TRUE (hugeLine.endsWith (" ..."));
    EXPECT_LT (hugeLine.length(), 80);
}

TEST_F (VTSoundPackHeaderInfoComponentTest, WhateverTheDescriptionLineCannotShowOffersSeeMore)
{
    // One-line descriptions as the service's collections carry them, at every width of a header: the line drawn
    // in the description's own (narrower) label is either whole without "See more" or offers "See more".
    const char* descriptions[] = {
        "Hand-picked sounds from across the library.",
        "Things to try after midnight.",
        "Warm tape loops, dusty drums and a few surprises from the archive shelves.",
        "Wide wide wide wide MMMM WWWW",
        "iiii llll iiii llll iiii llll iiii llll iiii llll iiii",
    };
    FixedCategory panel (MediaType::Collections);
    for (const auto* description : descriptions)
    {
        VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
        auto pack = makeHeaderPack (PackType::Collection, 31, 7, "Staff Picks: Heavy Basslines");
        pack->description = description;
        block.setSize (600, 82);
        block.setSoundPack (pack);
        int offered = 0, whole = 0;
        juce::StringArray wrong;
        for (int width = 120; width <= 900; ++width)
        {
            block.setSize (width, 82);
            auto& label = block.getDescriptionLabel();
            ASSERT_TRUE (label.isVisible());
            const auto shown = label.getText();
            const bool seeMore = block.getSeeMoreButton().isVisible();
            const bool showsAll = shown == juce::String (description) && drawnInk (label) == inkOf (shown);
            (showsAll ? whole : offered)++;
            // A shorter line says so itself, a line the label cuts may not.
            if (seeMore == showsAll || (!showsAll && shown != juce::String (description) && !shown.endsWith (" ...")))
                wrong.add (juce::String (width) + ": " + shown.quoted() + (seeMore ? " with" : " without") + " See more");
        }
        EXPECT_TRUE (wrong.isEmpty()) << description << " at " << wrong.size() << " widths, first "
                                      << wrong.joinIntoString ("; ").substring (0, 400);
        // The sweep reaches both sides: widths too narrow for the sentence and widths that show it whole.
        EXPECT_GT (whole, 0) << description;
        EXPECT_GT (offered, 0) << description;
    }

    // The demo collection in a header whose description line is a little narrower than its sentence (the
    // subtitle line beside it being wider): "See more" is there and painted, night and day.
    VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
    auto pack = makeHeaderPack (PackType::Collection, 31, 7, "Staff Picks: Heavy Basslines");
    pack->description = descriptions[0];
    const auto sentence = (int)std::ceil (font().getStringWidthFloat (pack->description));
    // The description label is 92 narrower than the block, the subtitle line 12.
    block.setSize (sentence + 92 - 24, 82);
    block.setSoundPack (pack);
    ASSERT_LT (block.getDescriptionLabel().getWidth(), sentence);
    ASSERT_GT (block.getSubtitleLabel().getWidth(), sentence);
    EXPECT_NE (drawnInk (block.getDescriptionLabel()), inkOf (block.getDescriptionLabel().getText()));
    EXPECT_TRUE (block.getSeeMoreButton().isVisible());
    for (int theme : { 0, 1 })
    {
        setTheme (theme);
        const auto ink = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSoundPackHeaderFontColour();
        const auto image = paintComponent (block);
        EXPECT_TRUE (hasColourIn (image, block.getSeeMoreButton().getBounds(), ink, 40, 100)) << theme;
    }
}

TEST_F (VTSoundPackHeaderInfoComponentTest, CreatorRowByCategoryAndAddress)
{
    CapturingLogger log;
    ScopedLogLevel level (LogLevel::Info);
    struct Case
    {
        MediaType category;
        const char* url;
        bool creatorRow;
    } cases[] = {
        { MediaType::Factory, "https://creator.example/page", true },
        { MediaType::Collections, "https://creator.example/page", true },
        { MediaType::Saved, "https://creator.example/page", false },
        { MediaType::Shared, "https://creator.example/page", false },
        { MediaType::Factory, "", false },
        { MediaType::Collections, "", false },
        // Addresses the opener refuses are not offered.
        { MediaType::Factory, "https://x.example/$(touch /tmp/owned)", false },
        { MediaType::Factory, "https://x.example/a b", false },
        { MediaType::Factory, "javascript:alert(1)", false },
        { MediaType::Factory, "file:///etc/passwd", false },
        { MediaType::Factory, "http://creator.example/", false },
        { MediaType::Factory, " https://creator.example/", false },
        { MediaType::Factory, "creator.example", false },
    };
    for (const auto& c : cases)
    {
        FixedCategory panel (c.category);
        VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
        block.setSize (600, 82);
        auto pack = makeHeaderPack (PackType::Pack);
        pack->userName = "Ilse Marten";
        pack->userUrl = c.url;
        block.setSoundPack (pack);
        SCOPED_TRACE (juce::String ((int)c.category) + " " + juce::String (c.url).quoted());
        EXPECT_EQ (block.getByLabel().isVisible(), c.creatorRow);
        EXPECT_EQ (block.getUsernameButton().isVisible(), c.creatorRow);
        EXPECT_EQ (block.getActionButton().isVisible(), c.creatorRow);
        EXPECT_EQ (block.getDescriptionLabel().isVisible(), !c.creatorRow);
        EXPECT_EQ (block.getActionButton().getButtonText(), "Creator website");
        EXPECT_EQ (block.getUsernameButton().getButtonText(), "Ilse Marten");
        if (c.creatorRow)
        {
            EXPECT_FALSE (block.getSeeMoreButton().isVisible());
        }
    }
    // Every hidden unsafe address left a line in the log.
    int refused = 0;
    for (const auto& record : log.getRecords())
        if (record.contains ("creator's web address"))
            ++refused;
    EXPECT_EQ (refused, 7);
}

TEST_F (VTSoundPackHeaderInfoComponentTest, CreatorWebsiteOpensThroughTheOpenerAndTheNameDoesNothing)
{
    RecordingLauncher launcher;
    FixedCategory panel (MediaType::Factory);
    VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
    block.setSize (600, 82);
    auto pack = makeHeaderPack (PackType::Pack);
    pack->userUrl = "https://creator.example/ilse";
    pack->userName = "Ilse";
    block.setSoundPack (pack);

    block.getUsernameButton().triggerClick();
    runMessageLoopFor (20);
    EXPECT_TRUE (launcher.launched.isEmpty());

    block.getActionButton().triggerClick();
    runMessageLoopFor (20);
    ASSERT_EQ (launcher.launched.size(), 1);
    EXPECT_EQ (launcher.launched[0], "xdg-open|https://creator.example/ilse");

    // An address that turned hostile after the row was shown is still refused when clicked.
    pack->userUrl = "https://x.example/`id`";
    block.getActionButton().triggerClick();
    runMessageLoopFor (20);
    EXPECT_EQ (launcher.launched.size(), 1);
}

TEST_F (VTSoundPackHeaderInfoComponentTest, SoundCountLayoutAndPaint)
{
    FixedCategory panel (MediaType::Saved);
    VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
    EXPECT_TRUE (block.getSubtitleLabel().isVisible());
    EXPECT_FALSE (block.getDescriptionLabel().isVisible());
    EXPECT_EQ (block.getNumSoundsText().getText(), "") << "no pack, no text";

    // An empty pointer is ignored.
    block.setSoundPack (nullptr);
    EXPECT_EQ (block.getSoundPack(), nullptr);

    auto pack = makeHeaderPack (PackType::Collection);
    pack->description = "One line\nand another";
    block.setSize (600, 82);
    block.setSoundPack (pack);
    const auto& text = block.getNumSoundsText();
    EXPECT_EQ (text.getText(), "15 sounds included") << "12 + 3, never singular";
    ASSERT_EQ (text.getNumAttributes(), 2);
    const auto colour = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSoundPackHeaderFontColour();
    EXPECT_EQ (text.getAttribute (0).colour, colour);
    EXPECT_EQ (text.getAttribute (1).colour, colour.withAlpha ((juce::uint8)0x80));
    EXPECT_EQ (text.getAttribute (1).range, juce::Range<int> (9, 18));

    // No creator row: the count at y 4, the subtitle below the 26 band, then the description line and "See more".
    EXPECT_EQ (block.getNumSoundsArea(), juce::Rectangle<int> (0, 4, 588, 18));
    EXPECT_EQ (block.getSubtitleLabel().getBounds(), juce::Rectangle<int> (0, 32, 588, 16));
    EXPECT_EQ (block.getDescriptionLabel().getBounds(), juce::Rectangle<int> (0, 54, 508, 16));
    EXPECT_EQ (block.getSeeMoreButton().getBounds(), juce::Rectangle<int> (508, 54, 75, 16));
    EXPECT_EQ (block.getSubtitleLabel().getText(), pack->subtitle);
    EXPECT_EQ (block.getDescriptionLabel().getText(), "One line ...");
    EXPECT_TRUE (block.getSeeMoreButton().isVisible());

    // With the creator row: the row of 30 first, the subtitle beside the (hidden) "See more" column.
    FixedCategory factory (MediaType::Factory);
    VTSoundPackHeaderInfoComponent withCreator ("infoComponent", &factory);
    withCreator.setSize (600, 82);
    pack->userUrl = "https://creator.example/";
    pack->userName = "Noor";
    withCreator.setSoundPack (pack);
    EXPECT_EQ (withCreator.getNumSoundsArea(), juce::Rectangle<int> (0, 34, 588, 18));
    const auto byWidth = (int)std::ceil (withCreator.getByLabel().getFont().getStringWidthFloat ("By")) + 10;
    EXPECT_EQ (withCreator.getByLabel().getBounds(), juce::Rectangle<int> (0, 0, byWidth, 30));
    EXPECT_EQ (withCreator.getUsernameButton().getBounds(), juce::Rectangle<int> (byWidth, 0, 76, 30));
    EXPECT_EQ (withCreator.getActionButton().getBounds(), juce::Rectangle<int> (byWidth + 76, 0, 115, 30));
    EXPECT_EQ (withCreator.getSubtitleLabel().getBounds(), juce::Rectangle<int> (0, 62, 508, 16));
    EXPECT_FALSE (withCreator.getSeeMoreButton().isVisible());

    // A narrow block: nothing shown wider than what is left, nothing negative.
    withCreator.setSize (40, 20);
    for (auto* child : withCreator.getChildren())
    {
        if (!child->isVisible())
            continue;
        EXPECT_GE (child->getWidth(), 0) << child->getName();
        EXPECT_LE (child->getRight(), 40) << child->getName();
    }

    // The count is painted in the header font colour, night and day.
    for (int theme : { 0, 1 })
    {
        setTheme (theme);
        const auto ink = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSoundPackHeaderFontColour();
        EXPECT_EQ (block.getNumSoundsText().getAttribute (0).colour, ink) << theme;
        EXPECT_EQ (block.getSubtitleLabel().findColour (juce::Label::textColourId), ink) << theme;
        const auto image = paintComponent (block);
        EXPECT_TRUE (hasColourIn (image, block.getNumSoundsArea(), ink, 40, 100)) << theme;
    }
}

TEST_F (VTSoundPackHeaderInfoComponentTest, SeeMoreOpensTheReadMoreDialogInTheHolder)
{
    DialogWindow window;
    FixedCategory panel (MediaType::Saved);
    VTSoundPackHeaderInfoComponent block ("infoComponent", &panel);
    window.host.addAndMakeVisible (block);
    block.setBounds (100, 100, 600, 82);
    auto pack = makeHeaderPack (PackType::Collection);
    pack->description = juce::String::repeatedString ("A long story about tapes. ", 200);
    block.setSoundPack (pack);
    ASSERT_TRUE (block.getSeeMoreButton().isVisible());

    block.getSeeMoreButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 1; }, 2000));
    auto* dialog = dynamic_cast<VTReadMoreDialog*> (window.host.getDialog (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getContent().getTitleLabel().getText(), pack->name);
    window.waitForAnimations();
    EXPECT_TRUE (dialog->isVisible());
    window.host.removeChildComponent (&block);
}
