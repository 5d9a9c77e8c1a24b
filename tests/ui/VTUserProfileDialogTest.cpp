// The creator's profile card: the name from the creator's fields, the fixed figures, the avatar or the
// silhouette, the layout inside its margins, buttons without action and the themed background.
#include "ui/dialogs/VTUserProfileDialog.h"
#include "app/MediaLibHelper.h"
#include "app/VTColourThemes.h"
#include "model/VTUser.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/widgets/VTIconWithTextButton.h"

using namespace vt::test;

namespace
{
// Fixture for the card's tests. A test makes its dialog directly, reads the children by name
// through child() and textOf(), or paints the content into an image and looks at single pixels.
struct VTUserProfileDialogTest : DrawingTest
{
    void TearDown() override
    {
        // The colour theme is shared by the whole application, so theme 0 is put back here even
        // when a test stops halfway. Otherwise the next test would start in the theme that was
        // left.
        setTheme (0);
        DrawingTest::TearDown();
    }
};

// Sets only the three fields that the name cases vary; the rest of the user keeps its defaults.
std::shared_ptr<VTUser> makeCreator (const juce::String& first, const juce::String& last, const juce::String& name)
{
    auto user = std::make_shared<VTUser>();
    user->firstName = first;
    user->lastName = last;
    user->name = name;
    return user;
}

// Looks among the direct children of the dialog's content only. A miss is recorded as a failure
// and an empty component comes back, so the caller can go on. A caller that casts the result to a
// Label reference then gets std::bad_cast.
juce::Component& child (VTUserProfileDialog& dialog, const juce::String& name)
{
    for (auto* c : dialog.getContent().getChildren())
        if (c->getName() == name)
            return *c;
    ADD_FAILURE() << "no " << name;
    // Static because it is returned by reference; an ordinary local would be gone when the caller
    // uses it.
    static juce::Component none;
    return none;
}

juce::String textOf (VTUserProfileDialog& dialog, const juce::String& name)
{
    auto& c = child (dialog, name);
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();
    return {};
}
} // namespace

TEST_F (VTUserProfileDialogTest, TheNameComesFromTheCreatorsFields)
{
    struct Case
    {
        std::shared_ptr<VTUser> creator;
        const char* expected;
    };
    // First and last name are joined by one space and a missing one leaves no space behind. Names
    // of spaces only count as missing, so "  " and " " fall back on "ada_l". With no name at all,
    // or no creator, the text is "User Name".
    const Case cases[] = {
        { makeCreator ("Ada", "Lovelace", "ada"), "Ada Lovelace" },
        { makeCreator ("Ada", "", "ada"), "Ada" },
        { makeCreator ("", "Lovelace", "ada"), "Lovelace" },
        { makeCreator ("", "", "ada_l"), "ada_l" },
        { makeCreator ("  ", " ", "ada_l"), "ada_l" },
        { makeCreator ("", "", ""), "User Name" },
        { nullptr, "User Name" },
    };
    for (const auto& c : cases)
    {
        VTUserProfileDialog dialog (c.creator);
        EXPECT_EQ (textOf (dialog, "userNameLabel"), c.expected);
        // The figures are expected unchanged for each case, the null creator included: they do not
        // depend on the user passed in.
        EXPECT_EQ (textOf (dialog, "collectionsLabel"), "Collections");
        EXPECT_EQ (textOf (dialog, "collectionsNumberLabel"), "12");
        EXPECT_EQ (textOf (dialog, "soundsLabel"), "Sounds");
        EXPECT_EQ (textOf (dialog, "soundsNumberLabel"), "125");
        EXPECT_EQ (textOf (dialog, "showAllSoundsButton"), "Show all sounds");
    }
}

TEST_F (VTUserProfileDialogTest, TheCardsLayoutInsideItsMargins)
{
    VTUserProfileDialog dialog (nullptr);
    EXPECT_EQ (dialog.getName(), "User Profile");
    EXPECT_EQ (dialog.getWidth(), 220);
    EXPECT_EQ (dialog.getHeight(), 326);
    EXPECT_FALSE (dialog.isAlwaysOnTop());
    // One pixel is kept free on each side: 220 - 2 = 218 and 326 - 2 = 324. The bounds below are
    // relative to this inner area.
    EXPECT_EQ (dialog.getContent().getBounds(), juce::Rectangle<int> (1, 1, 218, 324));

    // The name and both number labels end at the same right edge: 68 + 128 = 112 + 84 = 196, which
    // is 22 px from the content's edge at 218, like the left margin. The links follow each other
    // every 35 px.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "userNameLabel", { 68, 22, 128, 33 } },          { "collectionsLabel", { 22, 65, 90, 30 } },
        { "collectionsNumberLabel", { 112, 65, 84, 30 } }, { "soundsLabel", { 22, 95, 90, 30 } },
        { "soundsNumberLabel", { 112, 95, 84, 30 } },      { "showAllSoundsButton", { 22, 135, 120, 30 } },
        { "facebookButton", { 22, 185, 89, 20 } },         { "soundcloudButton", { 22, 220, 101, 20 } },
        { "instagramButton", { 22, 255, 90, 20 } },        { "websiteButton", { 22, 290, 80, 20 } },
    };
    for (const auto& [name, bounds] : expected)
    {
        // A link at its nominal width, or as wide as its glyph and text need when that is more.
        auto wanted = bounds;
        // The width a link needs depends on the font: a need of 95 px widens the 89 px Facebook
        // link to 95, a need of 80 leaves it at 89. The "Show all sounds" button is left out
        // because its 120 px are fixed.
        if (auto* link = dynamic_cast<VTIconWithTextButton*> (&child (dialog, name));
            link != nullptr && juce::String (name) != "showAllSoundsButton")
            wanted.setWidth (
                juce::jmax (bounds.getWidth(), link->getIconWithTextLookAndFeel().getWidthHolding (link->getButtonText(), 4)));
        EXPECT_EQ (child (dialog, name).getBounds(), wanted) << name;
    }
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (dialog, "soundsNumberLabel")).getJustificationType(),
               juce::Justification::centredRight);
}

TEST_F (VTUserProfileDialogTest, TheAvatarOrTheSilhouetteInTheCircle)
{
    VTUserProfileDialog silhouette (nullptr);
    const auto card = silhouette.getContent().createComponentSnapshot (silhouette.getContent().getLocalBounds());
    // Scaled to the circle's 33 px with a set resampling quality, since the pixels are compared
    // for equality.
    const auto expected = MediaLibHelper::getDefaulfUserImage().rescaled (33, 33, juce::Graphics::mediumResamplingQuality);
    // The picture starts at (22, 22). Column 16 is its middle, so rows 8 and 30 both lie inside
    // the circle.
    EXPECT_EQ (card.getPixelAt (22 + 16, 22 + 8), expected.getPixelAt (16, 8));
    EXPECT_EQ (card.getPixelAt (22 + 16, 22 + 30), expected.getPixelAt (16, 30));

    auto creator = makeCreator ("Ada", "", "");
    // The thumbnail gets its image before the dialog is made, so the snapshot needs no wait for a
    // download.
    setLoadedImage (*creator->getThumbnail(), twoColourImage (100, 100, juce::Colours::red, juce::Colours::red));
    VTUserProfileDialog avatar (creator);
    const auto withAvatar = avatar.getContent().createComponentSnapshot (avatar.getContent().getLocalBounds());
    EXPECT_EQ (withAvatar.getPixelAt (22 + 16, 22 + 16).getARGB(), juce::Colours::red.getARGB());
    // Outside the circle, in the square's corner, the card's background.
    EXPECT_NE (withAvatar.getPixelAt (23, 23).getARGB(), juce::Colours::red.getARGB());
}

TEST_F (VTUserProfileDialogTest, TheButtonsDoNothingAndTheCardDragsOutOfTheWindow)
{
    DialogWindow window;
    auto* dialog = new VTUserProfileDialog (nullptr);
    open (window.host, dialog);
    // The clicks and the drag are aimed at positions on screen, which hold only once the dialog
    // has come to rest.
    ASSERT_TRUE (DialogWindow::waitForAnimations());
    for (const auto* name : { "showAllSoundsButton", "facebookButton", "soundcloudButton", "instagramButton", "websiteButton" })
    {
        auto& button = child (*dialog, name);
        window.click (window.host.getLocalPoint (&button, button.getLocalBounds().getCentre()));
        // Stops the test if a click closed the dialog, because the next round would use the
        // pointer again.
        ASSERT_EQ (window.host.getNumDialogs(), 1) << name;
        EXPECT_TRUE (dialog->isVisible());
    }
    // In the content this is (207, 174): past the right edge of the rows at 196, and between the
    // button's bottom at 165 and the first link at 185.
    const auto from = dialog->getPosition() + juce::Point<int> (208, 175); // the background, right of the rows
    window.drag (from, from + juce::Point<int> (0, 500));
    EXPECT_GT (dialog->getBottom(), window.host.getHeight()) << "dragged partly out of the window";

    window.click ({ 10, 10 });
    EXPECT_EQ (window.host.getNumDialogs(), 0) << "a mask click still closes it";
}

TEST_F (VTUserProfileDialogTest, TheBackgroundFollowsTheThemeTheTextsDoNot)
{
    VTUserProfileDialog dialog (makeCreator ("Ada", "Lovelace", ""));
    auto& name = dynamic_cast<juce::Label&> (child (dialog, "userNameLabel"));
    // The same dialog is taken through both themes, so a colour fixed at construction would show.
    for (int theme : { 1, 0 })
    {
        setTheme (theme);
        const auto* colours = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto image = dialog.getContent().createComponentSnapshot (dialog.getContent().getLocalBounds());
        EXPECT_EQ (image.getPixelAt (200, 310), colours->getModalWindowBackgroundColour()) << "theme " << theme;
        EXPECT_EQ (name.findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (dynamic_cast<juce::Label&> (child (dialog, "soundsLabel")).findColour (juce::Label::textColourId),
                   juce::Colour (0xFF6E6F70));
    }
}

TEST_F (VTUserProfileDialogTest, OddNamesStayInTheirLabel)
{
    // Each text fills all three fields, so the long case asks the label to show two names of 10000
    // letters in 128 px.
    for (const auto& text : { juce::String::repeatedString ("M", 10000), juce::String ("\x01\x02\n\t\x1b") })
    {
        VTUserProfileDialog dialog (makeCreator (text, text, text));
        EXPECT_EQ (child (dialog, "userNameLabel").getBounds(), juce::Rectangle<int> (68, 22, 128, 33));
        // Painting is part of the check: the text must also get through drawing, not only through
        // layout.
        EXPECT_TRUE (dialog.getContent().createComponentSnapshot (dialog.getContent().getLocalBounds()).isValid());
    }
}
