// The share dialog of a collection in a real holder: its layout, the two exclusive choices and their tick,
// buttons that change nothing, the pictures taken once, and the colours of both themes.
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "app/VTAppColours.h"
#include "app/VTColourThemes.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

using namespace vt::test;

namespace
{
// The fixture puts theme 0 back after each test. The theme belongs to the one shared model, so a
// theme left at 1 would carry over into whatever test runs next.
struct VTShareCollectionDialogTest : DrawingTest
{
    void TearDown() override
    {
        setTheme (0);
        DrawingTest::TearDown();
    }
};

// Gives the centre of `c` in the coordinates of `top`. Clicks go to the host window, while a
// component's own bounds are relative to its parent.
juce::Point<int> shareCentreOf (juce::Component& c, juce::Component& top)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}
} // namespace

TEST_F (VTShareCollectionDialogTest, TheLayoutOfTheDialogAndItsCard)
{
    auto pack = makeDialogPack ("Late Night Ideas", "ignored", "ignored");
    VTShareCollectionDialog dialog (pack);
    auto& content = dialog.getContent();
    auto& info = content.getInfo();
    EXPECT_EQ (dialog.getName(), "Share Collection");
    EXPECT_EQ (dialog.getBounds().getWidth(), 354);
    EXPECT_EQ (dialog.getBounds().getHeight(), 398);
    // The content sits one pixel inside the dialog on every side: 354 - 2 = 352 and 398 - 2 = 396.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (1, 1, 352, 396));

    const auto title = content.getTitleLabel().getBounds();
    EXPECT_EQ (title.getY(), 25);
    EXPECT_EQ (title.getHeight(), 28);
    EXPECT_NEAR (title.getCentreX(), 176, 1) << "centred in the row";
    EXPECT_EQ (content.getTitleLabel().getText(), "Share Collection");

    // Bounds are relative to the direct parent: the first four rows are placed in the content, the
    // last three in the card. The share button is centred, as 108 + 136 / 2 = 176 is half of 352.
    // The card's labels end at 107 + 204 = 311, 12 short of the card's right edge at 323.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &info, { 13, 77, 326, 109 } },
        { content.getCheckBox (0), { 13, 210, 326, 36 } },
        { content.getCheckBox (1), { 13, 260, 326, 36 } },
        { &content.getShareButton(), { 108, 329, 136, 42 } },
        { &info.getTitleLabel(), { 107, 12, 204, 22 } },
        { &info.getSubTitleLabel(), { 107, 34, 204, 22 } },
        { &info.getEditButton(), { 107, 62, 150, 30 } },
    };
    for (const auto& [component, bounds] : expected)
    {
        if (component == &info.getEditButton())
        {
            // 150, or what its glyph and text need when that is more, within the card's inner width.
            auto& edit = info.getEditButton();
            const auto holding = edit.getIconWithTextLookAndFeel().getWidthHolding (edit.getButtonText(), 4);
            // Only position and height are compared here, since withWidth overwrites the real
            // width. The next check covers the width: a needed 120 gives 150, 180 stays 180 and
            // 260 is cut to 204.
            EXPECT_EQ (edit.getBounds().withWidth (150), bounds);
            EXPECT_EQ (edit.getWidth(), juce::jmin (204, juce::jmax (150, holding)));
            continue;
        }
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        // Bounds can be set on a component that was never added to a parent and so would never be
        // drawn; this catches that.
        EXPECT_EQ (component->getParentComponent() != nullptr, true) << component->getName();
    }
    EXPECT_EQ (info.getCardArea(), juce::Rectangle<int> (3, 0, 320, 104));
    EXPECT_EQ (info.getThumbnailArea(), juce::Rectangle<int> (15, 12, 80, 80));

    EXPECT_EQ (info.getTitleLabel().getText(), "Late Night Ideas");
    EXPECT_EQ (info.getSubTitleLabel().getText(), "5 loops, 54 one-shots, 20 presets.");
    EXPECT_EQ (content.getCheckBox (0)->getButtonText(), "Collaborative: Users can add files to your");
    EXPECT_EQ (content.getCheckBox (1)->getButtonText(), "Read only: Users can only download your");
    EXPECT_EQ (info.getEditButton().getButtonText(), "Edit collection details");
}

TEST_F (VTShareCollectionDialogTest, TheChoicesExcludeEachOtherAndTheButtonsChangeNothing)
{
    DialogWindow window;
    auto* dialog = new VTShareCollectionDialog (makeDialogPack ("Mine", {}, {}));
    open (window.host, dialog);
    // Click points are worked out from where the components are at that moment, so the dialog has
    // to be at rest first.
    ASSERT_TRUE (DialogWindow::waitForAnimations());
    auto& content = dialog->getContent();
    auto* collaborative = content.getCheckBox (0);
    auto* readOnly = content.getCheckBox (1);
    // Neither choice is made at the start, so exclusive means at most one ticked, not exactly one.
    EXPECT_FALSE (collaborative->getToggleState());
    EXPECT_FALSE (readOnly->getToggleState());

    struct Step
    {
        int box;
        bool collaborative, readOnly;
    };
    // The steps build on each other in one dialog. The repeated click on box 1 shows that clicking
    // a ticked box leaves it ticked, and the last step leaves Collaborative on for the checks
    // after the buttons.
    for (const auto& step :
         { Step { 0, true, false }, Step { 1, false, true }, Step { 1, false, true }, Step { 0, true, false } })
    {
        window.click (shareCentreOf (*content.getCheckBox (step.box), window.host));
        EXPECT_EQ (collaborative->getToggleState(), step.collaborative);
        EXPECT_EQ (readOnly->getToggleState(), step.readOnly);
    }

    window.click (shareCentreOf (content.getShareButton(), window.host));
    window.click (shareCentreOf (content.getInfo().getEditButton(), window.host));
    // Still one dialog means that Share did not close it and Edit opened no second one. It is an
    // ASSERT because the lines below go on using the dialog pointer.
    ASSERT_EQ (window.host.getNumDialogs(), 1);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (collaborative->getToggleState());
    EXPECT_FALSE (readOnly->getToggleState());
    EXPECT_EQ (content.getInfo().getSubTitleLabel().getText(), "5 loops, 54 one-shots, 20 presets.");
}

TEST_F (VTShareCollectionDialogTest, ATickedBoxDrawsItsTickInTheHighlightColour)
{
    VTShareCollectionDialog dialog (makeDialogPack ("Mine", {}, {}));
    auto* box = dialog.getContent().getCheckBox (1);
    const auto unticked = box->createComponentSnapshot (box->getLocalBounds());
    // The control for the check below: if the unticked box already held the highlight colour,
    // finding it later would prove nothing about the tick.
    EXPECT_FALSE (holdsColour (unticked, VTAppColours::DefaultHighlightColour));
    box->setToggleState (true, juce::dontSendNotification);
    const auto ticked = box->createComponentSnapshot (box->getLocalBounds());
    EXPECT_TRUE (holdsColour (ticked.getClippedImage ({ 4, 3, 18, 18 }), VTAppColours::DefaultHighlightColour));
    // The region check accepts the colour anywhere in its 18 by 18 pixels; this single pixel also
    // pins where the tick is drawn.
    EXPECT_EQ (ticked.getPixelAt (12, 16).getARGB(), 0xFF7070EEu);
}

TEST_F (VTShareCollectionDialogTest, PicturesAreTakenOnceAndAMissingOneFallsBackToTheDefault)
{
    const auto square = twoColourImage (200, 200, juce::Colours::red, juce::Colours::blue);
    auto loaded = makeDialogPack ("With picture", {}, {}, square);
    VTShareCollectionDialog withPicture (loaded);
    auto& info = withPicture.getContent().getInfo();
    // juce::Image compares by shared pixel data, not by content, so this passes only if the card
    // holds this very image and not an equal copy.
    EXPECT_EQ (info.getThumbnail(), square);
    const auto expected = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (square, 0, true);
    ASSERT_TRUE (info.getBackground().isValid());
    // The expected background is a separately generated image, so == would fail even for equal
    // pixels. Size and one sample pixel are compared instead.
    EXPECT_EQ (info.getBackground().getBounds(), expected.getBounds());
    EXPECT_EQ (info.getBackground().getPixelAt (50, 20), expected.getPixelAt (50, 20));

    // A later picture is not followed.
    setLoadedImage (*loaded->getThumbnail(), twoColourImage (10, 10, juce::Colours::green, juce::Colours::green));
    EXPECT_EQ (info.getThumbnail(), square);

    VTShareCollectionDialog without (makeDialogPack ("No picture yet", {}, {}));
    auto& empty = without.getContent().getInfo();
    EXPECT_FALSE (empty.getThumbnail().isValid());
    const auto fallback = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail ({}, 0, true);
    // With no picture loaded, the background must match what the generator makes from a null
    // image, although the thumbnail itself stays invalid.
    EXPECT_EQ (empty.getBackground().getPixelAt (30, 30), fallback.getPixelAt (30, 30));
    // The circle stays empty: the card shows the blurred background there.
    const auto card = empty.createComponentSnapshot (empty.getLocalBounds());
    // The point is the centre of the thumbnail area: 15 + 40 = 55 and 12 + 40 = 52. Alpha above
    // zero means something was painted there.
    EXPECT_TRUE (card.getPixelAt (55, 52).getAlpha() > 0);
}

TEST_F (VTShareCollectionDialogTest, EachThemeColoursTheTextsAndTheBackground)
{
    VTShareCollectionDialog dialog (makeDialogPack ("Mine", {}, {}));
    auto& content = dialog.getContent();
    // One dialog lives through both changes, so the colours must follow a theme switch and not
    // just be set when the dialog is built.
    for (int theme : { 1, 0 })
    {
        setTheme (theme);
        // Fetched again on each pass, after setTheme, so that the expected colours are those of
        // the theme just chosen.
        const auto* colours = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        EXPECT_EQ (content.getTitleLabel().findColour (juce::Label::textColourId), colours->getModalWindowTitleFontColour());
        EXPECT_EQ (content.getCheckBox (0)->findColour (juce::ToggleButton::tickColourId),
                   colours->getModalWindowTitleFontColour());
        EXPECT_EQ (content.getCheckBox (1)->findColour (juce::ToggleButton::textColourId),
                   colours->getShareCollectionFontColour());
        auto& info = content.getInfo();
        EXPECT_EQ (info.getTitleLabel().findColour (juce::Label::textColourId), colours->getShareCollectionOptionFontColour());
        EXPECT_EQ (info.getEditButton().findColour (juce::TextButton::textColourOffId),
                   colours->getShareCollectionOptionFontColour());
        // Unlike the other text colours checked here, this one is a constant and stays the same in
        // both themes.
        EXPECT_EQ (info.getEditButton().findColour (juce::TextButton::textColourOnId), VTAppColours::DefaultHighlightColour);

        const auto image = content.createComponentSnapshot (content.getLocalBounds());
        // A spot of bare background: x 8 is left of the boxes, which start at 13, and y 300 lies
        // between the second box's bottom at 296 and the share button's top at 329.
        EXPECT_EQ (image.getPixelAt (8, 300), colours->getModalWindowBackgroundColour()) << "theme " << theme;
    }
}

TEST_F (VTShareCollectionDialogTest, OddNamesStayInsideTheCard)
{
    // A very long name, one of control characters and line breaks, and an empty one. The title's
    // bounds must not depend on the text.
    for (const auto& name : { juce::String::repeatedString ("W", 10000),
                              juce::String ("\t\x01\x1b\n\r") + juce::String::repeatedString ("\n", 50), juce::String() })
    {
        VTShareCollectionDialog dialog (makeDialogPack (name, {}, {}));
        auto& info = dialog.getContent().getInfo();
        EXPECT_EQ (info.getTitleLabel().getBounds(), juce::Rectangle<int> (107, 12, 204, 22));
        // Taking the snapshot runs the painting code with the odd name, which reading the bounds
        // alone would not do.
        const auto image = dialog.getContent().createComponentSnapshot (dialog.getContent().getLocalBounds());
        EXPECT_TRUE (image.isValid());
    }
    // A null pack must still give a complete dialog, with an empty title.
    VTShareCollectionDialog none (nullptr);
    EXPECT_EQ (none.getContent().getInfo().getTitleLabel().getText(), "");
}
