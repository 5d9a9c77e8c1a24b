// The glyph-and-text buttons: where each layout puts glyph and text, the colours of each state, the
// rounded background's widening of the areas, a text on two lines beside its glyph, the backgrounds, and hover
// through a real window.
#include "ui/support/PaintSupport.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <gtest/gtest.h>

using vt::test::inkBounds;
using vt::test::paintInto;
using Layout = VTIconWithTextLookAndFeel::TEXT_POSITION;

namespace
{
const auto chevron = (VTIcomoonIcons::ICON) 0xE98A;
const auto upChevron = (VTIcomoonIcons::ICON) 0xE98D;
const juce::Colour offColour { 0xFFFF0000 };
const juce::Colour onColour { 0xFF00FF00 };

struct IconButtonTest : public ::testing::Test
{
    void TearDown() override { VTFonts::deleteInstance(); }

    static void colour (juce::Button& button)
    {
        button.setColour (juce::TextButton::textColourOffId, offColour);
        button.setColour (juce::TextButton::textColourOnId, onColour);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    }

    /** The button drawn by its look-and-feel as the framework would, hovered and pressed as given. */
    static juce::Image draw (VTIconWithTextButton& button, bool over = false, bool down = false)
    {
        return paintInto (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            button.getIconWithTextLookAndFeel().drawButtonText (g, button, over, down);
        });
    }

    static juce::Image draw (VTIconWithTextToggleButton& button, bool over = false, bool down = false)
    {
        return paintInto (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            button.getIconWithTextLookAndFeel().drawToggleButton (g, button, over, down);
        });
    }

    /** The glyph alone (empty text) and the text alone (no glyph) of a 200 × 40 button in the layout. */
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> glyphAndText (Layout layout)
    {
        VTIconWithTextButton glyphOnly ("g", chevron, 20.0f, {}, layout);
        VTIconWithTextButton textOnly ("t", VTIcomoonIcons::NONE, 20.0f, "Loops", layout);
        for (auto* b : { &glyphOnly, &textOnly })
        {
            colour (*b);
            b->setSize (200, 40);
            b->getIconWithTextLookAndFeel().m_textX = 35;
        }
        return { inkBounds (draw (glyphOnly)), inkBounds (draw (textOnly)) };
    }

    static juce::uint8 maxAlpha (const juce::Image& image)
    {
        juce::uint8 alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, image.getPixelAt (x, y).getAlpha());
        return alpha;
    }

    /** The colour of the most opaque pixel. */
    static juce::Colour strongest (const juce::Image& image)
    {
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    }
};
} // namespace

TEST_F (IconButtonTest, EachLayoutPlacesGlyphAndText)
{
    const auto centred = [] (juce::Rectangle<int> r) { return std::abs (r.getCentreX() - 100) <= 4; };

    auto [glyph, text] = glyphAndText (Layout::TEXT_LEFT);
    EXPECT_LT (text.getX(), 6);
    EXPECT_GT (glyph.getRight(), 194);

    std::tie (glyph, text) = glyphAndText (Layout::TEXT_RIGHT);
    EXPECT_LT (glyph.getX(), 6);
    EXPECT_GT (text.getRight(), 194);

    std::tie (glyph, text) = glyphAndText (Layout::TEXT_BELOW);
    EXPECT_TRUE (centred (glyph));
    EXPECT_TRUE (centred (text));
    EXPECT_LT (glyph.getY(), text.getY());
    EXPECT_LT (glyph.getY(), 8);
    EXPECT_GT (text.getBottom(), 32);

    std::tie (glyph, text) = glyphAndText (Layout::TEXT_AFTER_ICON);
    EXPECT_LT (glyph.getX(), 6);
    EXPECT_NEAR (text.getX(), 35, 3);

    std::tie (glyph, text) = glyphAndText (Layout::TEXT_ONLY);
    EXPECT_TRUE (glyph.isEmpty());
    EXPECT_TRUE (centred (text));

    std::tie (glyph, text) = glyphAndText (Layout::ICON_ONLY);
    EXPECT_TRUE (centred (glyph));
    EXPECT_TRUE (text.isEmpty());

    // A value outside the six layouts paints the background only.
    VTIconWithTextButton odd ("o", chevron, 20.0f, "Loops", (Layout) 9);
    colour (odd);
    odd.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    odd.getIconWithTextLookAndFeel().m_drawBackground = true;
    odd.setSize (60, 20);
    const auto image = draw (odd);
    for (int x = 0; x < 60; x += 7)
        EXPECT_EQ (image.getPixelAt (x, 10).getARGB(), 0xFF0000FFu);
}

TEST_F (IconButtonTest, ATextOfSeveralWordsGoesOntoTwoLinesBesideItsGlyph)
{
    VTIconWithTextToggleButton textOnly ("t", VTIcomoonIcons::NONE, 16.0f, "Tempo & Key", Layout::TEXT_LEFT);
    VTIconWithTextToggleButton glyphOnly ("g", (VTIcomoonIcons::ICON) 0xE98B, 16.0f, {}, Layout::TEXT_LEFT);
    auto& look = textOnly.getIconWithTextLookAndFeel();
    look.m_font = look.m_font.withHeight (12.0f);
    look.m_icon = glyphOnly.getIconWithTextLookAndFeel().m_icon;

    const auto width = look.getWidthOnTwoLines ("Tempo & Key", 24);
    ASSERT_GT (width, 0);
    EXPECT_LT (width, look.getWidthFitting ({ "Tempo & Key" }));

    // Drawn at that width, "Tempo" fills the upper line and "& Key" the lower one, both clear of the glyph.
    look.m_showIcon = false;
    for (auto* b : { &textOnly, &glyphOnly })
    {
        colour (*b);
        b->setSize (width, 24);
    }
    const auto text = draw (textOnly);
    const auto upper = inkBounds (text.getClippedImage ({ 0, 0, width, 12 }));
    const auto lower = inkBounds (text.getClippedImage ({ 0, 12, width, 12 }));
    EXPECT_NEAR (upper.getWidth(), look.m_font.getStringWidthFloat ("Tempo"), 3.0f);
    EXPECT_NEAR (lower.getWidth(), look.m_font.getStringWidthFloat ("& Key"), 3.0f);
    EXPECT_GE (inkBounds (draw (glyphOnly)).getX(), juce::jmax (upper.getRight(), lower.getRight()) + 2);

    // A single word, a height that holds fewer than two lines of the font, or a layout whose text keeps one line.
    look.m_showIcon = true;
    EXPECT_EQ (look.getWidthOnTwoLines ("Genre", 24), 0);
    EXPECT_EQ (look.getWidthOnTwoLines ("Tempo & Key", 23), 0);
    look.m_font = look.m_font.withHeight (14.0f);
    EXPECT_EQ (look.getWidthOnTwoLines ("Tempo & Key", 24), 0);
    look.m_font = look.m_font.withHeight (12.0f);
    look.m_textPosition = Layout::TEXT_AFTER_ICON;
    EXPECT_EQ (look.getWidthOnTwoLines ("Tempo & Key", 24), 0);
}

TEST_F (IconButtonTest, StatesChooseTheColoursAndGlyphs)
{
    VTIconWithTextButton button ("b", chevron, 20.0f, {}, Layout::ICON_ONLY);
    colour (button);
    button.setSize (40, 40);
    auto& lookAndFeel = button.getIconWithTextLookAndFeel();

    struct Case
    {
        const char* what;
        bool over, down, hoverCountsAsOn;
        juce::Colour expected;
    };
    const Case cases[] = {
        { "at rest", false, false, true, offColour },
        { "hovered", true, false, true, onColour },
        { "pressed", false, true, true, onColour },
        { "hovered, hover not counted", true, false, false, offColour },
        { "pressed, hover not counted", true, true, false, onColour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lookAndFeel.m_hoverCountsAsOn = c.hoverCountsAsOn;
        EXPECT_EQ (strongest (draw (button, c.over, c.down)).getARGB(), c.expected.getARGB());
    }
    lookAndFeel.m_hoverCountsAsOn = true;

    // Toggled on: the toggled glyph, in the normal colours of a text button.
    const auto plain = draw (button);
    lookAndFeel.m_toggledIcon = upChevron;
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = draw (button);
    EXPECT_EQ (strongest (toggled).getARGB(), offColour.getARGB());
    lookAndFeel.m_icon = upChevron;
    lookAndFeel.m_toggledIcon = VTIcomoonIcons::NONE;
    EXPECT_EQ (inkBounds (draw (button)), inkBounds (toggled));
    EXPECT_NE (inkBounds (plain), inkBounds (toggled));

    // A toggle button counts its toggle state as on; disabled, it draws the off colour at alpha 0.4.
    VTIconWithTextToggleButton toggle ("t", chevron, 20.0f, {}, Layout::ICON_ONLY);
    colour (toggle);
    toggle.setSize (40, 40);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (strongest (draw (toggle)).getARGB(), onColour.getARGB());
    toggle.setEnabled (false);
    const auto disabled = draw (toggle);
    EXPECT_EQ (maxAlpha (disabled), 102);
    EXPECT_EQ (strongest (disabled).withAlpha (1.0f).getARGB(), offColour.getARGB());

    // A disabled button's state-following background uses the on colour at alpha 0.4.
    toggle.getIconWithTextLookAndFeel().m_drawBackground = true;
    toggle.getIconWithTextLookAndFeel().m_backgroundFollowsState = true;
    toggle.setColour (juce::TextButton::buttonOnColourId, juce::Colours::blue);
    const auto background = draw (toggle).getPixelAt (2, 2);
    EXPECT_EQ (background.getAlpha(), 102);
    EXPECT_EQ (background.getBlue(), 255);

    // No glyph, or the glyph hidden: nothing is drawn.
    lookAndFeel.m_showIcon = false;
    EXPECT_TRUE (inkBounds (draw (button)).isEmpty());
    lookAndFeel.m_showIcon = true;
    lookAndFeel.m_icon = VTIcomoonIcons::NONE;
    EXPECT_TRUE (inkBounds (draw (button)).isEmpty());
}

TEST_F (IconButtonTest, ARoundedBackgroundWidensTheAreas)
{
    // Text at the left, glyph at the right: both move by the area's x change, the glyph also by its width change.
    struct Case
    {
        float cornerSize;
        int dx, dw;
    };
    const Case cases[] = { { 0.0f, 0, 0 }, { 10.0f, -3, 6 }, { 2.0f, -2, 4 }, { 1.0f, -1, 2 } };

    const auto measure = [] (float cornerSize) {
        VTIconWithTextButton button ("b", chevron, 20.0f, {}, Layout::TEXT_LEFT);
        VTIconWithTextButton text ("t", VTIcomoonIcons::NONE, 20.0f, "Loops", Layout::TEXT_LEFT);
        for (auto* b : { &button, &text })
        {
            colour (*b);
            b->setSize (200, 40);
            auto& lookAndFeel = b->getIconWithTextLookAndFeel();
            lookAndFeel.m_margin = 10;
            lookAndFeel.m_drawBackground = true;
            lookAndFeel.m_cornerSize = cornerSize;
        }
        return std::make_pair (inkBounds (draw (text)).getX(), inkBounds (draw (button)).getRight());
    };

    const auto [textX, glyphRight] = measure (0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cornerSize);
        const auto [x, right] = measure (c.cornerSize);
        EXPECT_EQ (x - textX, c.dx);
        EXPECT_EQ (right - glyphRight, c.dx - c.dw);
    }
}

TEST_F (IconButtonTest, TextAfterIconEndsInAnEllipsisAndTheTrailingGlyphFollows)
{
    VTIconWithTextButton button ("b", VTIcomoonIcons::NONE, 24.0f, "Loops", Layout::TEXT_AFTER_ICON);
    colour (button);
    button.setSize (200, 24);
    auto& lookAndFeel = button.getIconWithTextLookAndFeel();
    lookAndFeel.m_textX = 35;
    const auto textOnly = draw (button);
    EXPECT_NEAR (inkBounds (textOnly).getX(), 35, 3);

    lookAndFeel.m_trailingIcon = chevron;
    lookAndFeel.m_trailingIconHeight = 16.0f;
    lookAndFeel.m_trailingIconGap = 5;
    const auto withTrailing = draw (button);
    juce::Image trailing (juce::Image::ARGB, 200, 24, true);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            if (withTrailing.getPixelAt (x, y) != textOnly.getPixelAt (x, y))
                trailing.setPixelAt (x, y, juce::Colours::black);
    const auto expectedX = 35 + (int) lookAndFeel.m_font.getStringWidthFloat ("Loops") + 5;
    EXPECT_GE (inkBounds (trailing).getX(), expectedX - 1);
    EXPECT_LT (inkBounds (trailing).getX(), expectedX + 4);

    // Toggled on, the toggled trailing glyph is drawn; the leading glyph never changes.
    lookAndFeel.m_toggledTrailingIcon = upChevron;
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (vt::test::sameImage (draw (button), withTrailing));

    // Too long a text stops at the button's end.
    button.setButtonText ("Loops and one shots and instruments");
    lookAndFeel.m_trailingIcon = VTIcomoonIcons::NONE;
    button.setSize (100, 24);
    EXPECT_LE (inkBounds (draw (button)).getRight(), 100);
}

TEST_F (IconButtonTest, Backgrounds)
{
    VTIconWithTextButton button ("b", VTIcomoonIcons::NONE, 20.0f, {}, Layout::ICON_ONLY);
    colour (button);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    button.setSize (40, 20);
    auto& lookAndFeel = button.getIconWithTextLookAndFeel();

    // Square outline: a 1.5-px frame, and a 5 % tint inside while on.
    lookAndFeel.m_drawBackground = true;
    lookAndFeel.m_backgroundIsOutline = true;
    auto image = draw (button);
    EXPECT_EQ (image.getPixelAt (0, 10).getBlue(), 255);
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0);
    image = draw (button, true);
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0x0D);

    // Rounded outline, on: a 10 % tint inside the inset rectangle.
    lookAndFeel.m_cornerSize = 4.0f;
    image = draw (button, true);
    EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0x1A);
    EXPECT_EQ (image.getPixelAt (0, 10).getAlpha(), 0); // the 1.5-px inset

    // An ellipse fills the bounds' ellipse only.
    lookAndFeel.m_backgroundIsOutline = false;
    lookAndFeel.m_backgroundIsEllipse = true;
    image = draw (button);
    EXPECT_EQ (image.getPixelAt (20, 10).getARGB(), 0xFF0000FFu);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);

    // A background on hover only.
    lookAndFeel.m_drawBackground = false;
    lookAndFeel.m_backgroundIsEllipse = false;
    lookAndFeel.m_drawBackgroundOnHover = true;
    lookAndFeel.m_cornerSize = 0.0f;
    EXPECT_EQ (draw (button).getPixelAt (20, 10).getAlpha(), 0);
    EXPECT_EQ (draw (button, true).getPixelAt (20, 10).getARGB(), 0xFF0000FFu);
}

TEST_F (IconButtonTest, HoverAndPressThroughAWindow)
{
    VTIconWithTextButton button ("b", chevron, 20.0f, {}, Layout::ICON_ONLY);
    colour (button);
    button.setSize (40, 40);
    vt::test::DesktopHost host (button);

    EXPECT_EQ (strongest (vt::test::paintComponent (button)).getARGB(), offColour.getARGB());
    host.hover ({ 20, 20 });
    EXPECT_TRUE (button.isOver());
    EXPECT_EQ (strongest (vt::test::paintComponent (button)).getARGB(), onColour.getARGB());
    host.moveOutside();
    EXPECT_FALSE (button.isOver());
    EXPECT_EQ (strongest (vt::test::paintComponent (button)).getARGB(), offColour.getARGB());

    // A toggle button flips on a click and keeps the on look after the pointer leaves.
    VTIconWithTextToggleButton toggle ("t", chevron, 20.0f, {}, Layout::ICON_ONLY);
    colour (toggle);
    toggle.setSize (40, 40);
    vt::test::DesktopHost toggleHost (toggle);
    toggleHost.press ({ 20, 20 });
    toggleHost.release ({ 20, 20 });
    toggleHost.moveOutside();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (strongest (vt::test::paintComponent (toggle)).getARGB(), onColour.getARGB());
}
