// The dialog text button, link buttons, and the rounded, circle-icon and switch buttons, painted at rest and
// under a pointer that reaches them through a real window.
#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTRoundedButton.h"

#include <gtest/gtest.h>

using vt::test::argbAt;
using vt::test::DesktopHost;
using vt::test::inkBounds;
using vt::test::paintComponent;

namespace
{
// The fixture adds nothing to its base. Each test builds its own button, and a test that needs the
// pointer also builds a window host for it, so no widget state passes from one test to the next.
struct ButtonsTest : public vt::test::DrawingTest
{
};

/** The ink of the text colour only, over whatever background. */
juce::Rectangle<int> textInk (const juce::Image& image, juce::Colour colour)
{
    // The mask starts transparent, so only matching pixels become ink. Alpha is ignored but red,
    // green and blue must match exactly: letter edges blended into a filled background drop out.
    // An empty pixel reads as black once its alpha is replaced, so the colour searched for must
    // not be black.
    juce::Image mask (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).withAlpha (1.0f) == colour.withAlpha (1.0f))
                mask.setPixelAt (x, y, juce::Colours::black);
    return inkBounds (mask);
}
} // namespace

TEST_F (ButtonsTest, DialogTextButtonLightensOnHoverAndDarkensWhenPressed)
{
    VTModalWindowsTextButton button ("ok", "OK");
    button.setSize (120, 44);
    // Declared after the button, so it is destroyed first and never outlives the component it
    // refers to.
    DesktopHost host (button);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::uint32 fill;
    };
    // The rows form one sequence, not independent cases: the press follows the hover, and the
    // release needs that press. The last row lets go at (60, 22), still over the button, and only
    // then moves away.
    const Case cases[] = {
        { "at rest", [&] { host.moveOutside(); }, 0xFF7070EE },
        { "hovered", [&] { host.hover ({ 60, 22 }); }, 0xFF9898F2 },
        { "pressed", [&] { host.press ({ 60, 22 }); }, 0xFF5050AA },
        { "released outside", [&] { host.release ({ 60, 22 }); host.moveOutside(); }, 0xFF7070EE },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        const auto image = paintComponent (button);
        EXPECT_EQ (argbAt (image, 8, 22), c.fill);
        EXPECT_EQ (argbAt (image, 0, 0) >> 24, 0u); // the pill's corner shows the parent
    }

    // Toggled on looks like off; disabled is lighter, its text darker.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (argbAt (paintComponent (button), 8, 22), 0xFF7070EEu);
    button.setEnabled (false);
    // One image serves both checks, because the disabled fill equals the hovered fill, 0xFF9898F2.
    // The text colour is what tells the two states apart.
    const auto disabled = paintComponent (button);
    EXPECT_EQ (argbAt (disabled, 8, 22), 0xFF9898F2u);
    // Darkening white by 0.4 divides each channel by 1.4, so 255 becomes 182, a grey of
    // 0xFFB6B6B6.
    EXPECT_FALSE (textInk (disabled, juce::Colours::white.darker (0.4f)).isEmpty());

    // A corner size of 0 fills the corners.
    button.setCornerSize (0.0f);
    // The button is still disabled here, hence the lighter fill rather than 0xFF7070EE.
    EXPECT_EQ (argbAt (paintComponent (button), 0, 0), 0xFF9898F2u);
}

TEST_F (ButtonsTest, LinkButtonsUnderlineWhenHoveredOrAlways)
{
    VTModalWindowsLinkButton link ("more", "See more", false);
    link.setSize (160, 30);
    link.getLinkLookAndFeel().m_font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    link.getLinkLookAndFeel().m_useGraphicsFont = false;
    DesktopHost host (link);

    // The pointer must be away first, or the resting image could already hold the underline that
    // the hovered one is compared with.
    host.moveOutside();
    const auto rest = textInk (paintComponent (link), juce::Colours::white);
    host.hover ({ 20, 15 });
    const auto hovered = textInk (paintComponent (link), juce::Colours::white);
    EXPECT_GT (hovered.getBottom(), rest.getBottom()); // the underline lies below the letters
    EXPECT_GT (hovered.getWidth(), rest.getWidth() - 2);
    EXPECT_LT (rest.getX(), 4);                        // left-aligned
    // Half of the 30-pixel height is 15; the tolerance leaves room for letters whose ink is not
    // symmetrical about the middle.
    EXPECT_NEAR (rest.getCentreY(), 15, 4);            // vertically centred

    host.moveOutside();
    link.getLinkLookAndFeel().m_alwaysUnderlined = true;
    // With the pointer outside, ink reaching as low as in the hovered image can only come from the
    // flag.
    EXPECT_EQ (textInk (paintComponent (link), juce::Colours::white).getBottom(), hovered.getBottom());

    // With the graphics context's font, the link font plays no part.
    link.getLinkLookAndFeel().m_useGraphicsFont = true;
    // Kept as the reference: the link font is then changed to a much larger and heavier one, and
    // an identical image shows that it was not used.
    const auto graphicsFont = paintComponent (link);
    link.getLinkLookAndFeel().m_font = VTFonts::getInstance()->getFont (VTFonts::RobotoBlack).withHeight (30.0f);
    EXPECT_TRUE (vt::test::sameImage (paintComponent (link), graphicsFont));

    // A text wider than the button ends in an ellipsis inside it.
    link.getLinkLookAndFeel().m_useGraphicsFont = false;
    // The link font is still the 30-pixel one set above, which makes this long text overflow the
    // 160-pixel button by a wide margin.
    link.setButtonText ("See more about this pack and all of its sounds");
    EXPECT_LE (textInk (paintComponent (link), juce::Colours::white).getRight(), 160);
}

TEST_F (ButtonsTest, RoundedButtonOutlineShadowAndHover)
{
    VTRoundedButton button ("location", "Change");
    button.setSize (100, 30);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::yellow);
    const auto outline = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getRoundedButtonOutlineColour();

    auto image = paintComponent (button);
    // The searched strip covers rows 0 to 2 in the middle of the top edge, away from the rounded
    // corners.
    EXPECT_TRUE (vt::test::hasColourIn (image, { 40, 0, 20, 3 }, outline, 16, 0x60)); // the 1-px frame at y 1

    button.setOutlineVisible (false);
    image = paintComponent (button);
    EXPECT_FALSE (vt::test::hasColourIn (image, { 40, 0, 20, 3 }, outline, 16, 0x60));
    // Row 29 is the last of the 30. It is checked empty before the shadow is turned on, so the ink
    // found afterwards must be the shadow.
    EXPECT_EQ (argbAt (image, 50, 29) >> 24, 0u); // no shadow below the body
    button.setShadowVisible (true);
    EXPECT_GT (argbAt (paintComponent (button), 50, 29) >> 24, 0u);

    DesktopHost host (button);
    host.hover ({ 50, 15 });
    // The toggle state is off, yet the fill is the "on" colour: hovering alone selects it.
    EXPECT_EQ (argbAt (paintComponent (button), 10, 15), 0xFFFFFF00u);

    // Narrower than 2 px: the body is empty (its width clamped to 0).
    host.moveOutside();
    // The pointer has to leave first: a hovered body would be yellow, and the search for white
    // would then find nothing whatever was painted.
    button.setSize (1, 30);
    EXPECT_FALSE (vt::test::hasColourIn (paintComponent (button), { 0, 0, 1, 30 }, juce::Colours::white, 8, 0x40));
}

TEST_F (ButtonsTest, CircleIconButtonTurnsTheHighlightColourUnderThePointer)
{
    VTCircleIconButton button ("back", (VTIcomoonIcons::ICON) 0xE98C, true);
    button.setSize (28, 28);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);

    // Painted before the pointer is involved and kept for the comparison at the end of the test.
    const auto rest = paintComponent (button);
    EXPECT_EQ (argbAt (rest, 4, 13), 0xFFFFFFFFu);
    EXPECT_GT (argbAt (rest, 14, 27) >> 24, 0u); // the shadow 2 px below the shape

    DesktopHost host (button);
    host.hover ({ 13, 13 });
    EXPECT_EQ (argbAt (paintComponent (button), 4, 13), VTAppColours::DefaultHighlightColour.getARGB());

    // Clicking toggles the state but not the look.
    host.press ({ 13, 13 });
    host.release ({ 13, 13 });
    host.moveOutside();
    // This shows that the click arrived; without it, the unchanged image below would prove
    // nothing.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (vt::test::sameImage (paintComponent (button), rest));
}

TEST_F (ButtonsTest, SwitchThumbRestsAtTheEndOfItsState)
{
    VTSwitchButton button ("option");
    button.setSize (120, 21);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    // The track's left edge: 120 - 27 = 93. The thumb's centre is then at x 98 when off (93 - 1 +
    // 6) and 113 when on (93 + 14 + 6), with y at 7 - 3 + 6 = 10.
    const auto tx = 120 - 27;
    const auto thumbCentreY = (21 - 7) / 2 - 3 + 6;

    struct Case
    {
        const char* what;
        bool on;
        bool hovered;
        int thumbCentreX;
        juce::uint32 thumb;
    };
    // The third row separates colour from position: hovering gives the thumb the "on" colour but
    // leaves it at the "off" end.
    const Case cases[] = {
        { "off", false, false, tx - 1 + 6, 0xFF0000FF },
        { "on", true, false, tx + 14 + 6, 0xFFFF0000 },
        { "off, hovered", false, true, tx - 1 + 6, 0xFFFF0000 },
    };
    DesktopHost host (button);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row sets both the toggle and the pointer, so the rows don't depend on their order.
        // Painting follows at once, so the thumb must already stand at its end.
        button.setToggleState (c.on, juce::dontSendNotification);
        if (c.hovered)
            host.hover ({ 110, 10 });
        else
            host.moveOutside();
        const auto image = paintComponent (button);
        EXPECT_EQ (argbAt (image, c.thumbCentreX, thumbCentreY), c.thumb);
        EXPECT_EQ (argbAt (image, 40, 10) >> 24, 0u); // the left part stays empty
    }

    // The track lies against the right edge in the theme's slot colour.
    host.moveOutside();
    // The sample at x 115 would fall on the thumb when on, centred at 113; switched off, the thumb
    // is at 98 and leaves the slot bare.
    button.setToggleState (false, juce::dontSendNotification);
    const auto slot = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSwitchButtonSlotColour();
    EXPECT_EQ (argbAt (paintComponent (button), tx + 22, 10), slot.getARGB());

    // A text shows at the left.
    button.setButtonText ("Sync");
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    // Without a text the left part is empty, so ink starting before x 4 must be the caption.
    EXPECT_LT (inkBounds (paintComponent (button)).getX(), 4);
}

TEST_F (ButtonsTest, LabelsStartInRoboto)
{
    RobotoBoldLabel bold ("title", "Sounds");
    RobotoRegularLabel regular ("caption", "Tags");
    EXPECT_EQ (bold.getFont().getTypefaceName(), "Roboto");
    EXPECT_EQ (bold.getFont().getTypefaceStyle(), "Bold");
    EXPECT_EQ (regular.getFont().getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (regular.getFont().getHeight(), 14.0f);

    // Changing the text must keep the font, while an explicit setFont replaces it: Roboto is only
    // the starting font.
    bold.setText ("Packs", juce::dontSendNotification);
    EXPECT_EQ (bold.getFont().getTypefaceStyle(), "Bold");
    bold.setFont (juce::Font (20.0f));
    EXPECT_NE (bold.getFont().getTypefaceName(), "Roboto");
}
