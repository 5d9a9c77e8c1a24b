// The look-and-feels of call-out boxes, sound-library screens, dialog windows, sliders, the autocompletion
// toggle and the tags editor, painted into images.
#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTComboBoxWithAutocompletionLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/lookandfeel/VTSliderLookAndFeel.h"
#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"
#include "ui/lookandfeel/VTUnderlinedLabelLookAndFeel.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/lookandfeel/Cursors.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <gtest/gtest.h>

using vt::test::argbAt;
using vt::test::hasColourIn;
using vt::test::inkBounds;
using vt::test::paintComponent;
using vt::test::paintInto;

namespace
{
// Every test paints through a look-and-feel into an image and reads pixels back, and the expected
// colours come from the theme or from fixed values.
struct LookAndFeelsTest : public vt::test::DrawingTest
{
    // Asks the model at each call instead of keeping a reference, so an expectation written after
    // setAppColourTheme compares with the theme then in force.
    static const UIModel::VTAppColourTheme& theme() { return *UIModel::VTUIModel::getInstance()->getAppColourTheme(); }
};

// Compares channel by channel, alpha included, and the tolerance itself still counts as near. With
// the default of 3, an opaque pixel matches an expected alpha of 0xFE. Callers that care only
// about the hue make both sides opaque first.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    // The 8-bit channels are promoted to int before the subtraction, so a smaller value minus a
    // larger one goes negative and does not wrap round.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

// The cache image is the state that runs through this test: a null one makes the look create the
// shadow, a valid one is used as it stands. Passing a valid but transparent image therefore
// isolates the body from its shadow.
TEST_F (LookAndFeelsTest, CallOutBodiesAndTheirCachedShadow)
{
    juce::Component parent, content;
    parent.setSize (400, 400);
    content.setSize (100, 60);
    juce::CallOutBox box (content, { 150, 10, 20, 20 }, &parent);
    juce::Path path;
    // The body is inset by 20 px on every side, so x = 21 and x = width - 22 are each the second
    // column inside the left and right edges, the two ends of the gradient.
    path.addRectangle (20.0f, 20.0f, (float) box.getWidth() - 40.0f, (float) box.getHeight() - 40.0f);

    // Paints the whole box and returns one pixel at mid-height. The cache is taken by reference,
    // so a shadow made in one call is there for the next call with the same image.
    const auto bodyAt = [&] (juce::LookAndFeel& lookAndFeel, juce::Image& cache, int x) {
        return paintInto (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g) {
                   lookAndFeel.drawCallOutBoxBackground (box, g, path, cache);
               }).getPixelAt (x, box.getHeight() / 2);
    };

    // Dark: a gradient across the box in the theme's filter pop-up colours at alpha 0xF2.
    VTDarkCallOutBoxLookAndFeel dark;
    juce::Image cache;
    const auto colours = theme().getFilterPopupMenuBackgroundColours();
    const auto left = bodyAt (dark, cache, 21);
    EXPECT_GT (left.getAlpha(), 0xF2); // over its shadow
    // The shadow under the translucent body shifts its colour a little, hence the wider tolerance
    // of 8. Forcing both sides opaque leaves only the colour channels to compare.
    EXPECT_TRUE (near (left.withAlpha (1.0f), colours.first.withAlpha (1.0f), 8));
    // Copying a juce::Image shares its pixel data, so this copy keeps hold of the first shadow. If
    // the next paint replaced the cache, the two pixel data pointers would differ.
    const auto shadow = cache;
    EXPECT_TRUE (shadow.isValid());
    bodyAt (dark, cache, 21);
    EXPECT_EQ (cache.getPixelData(), shadow.getPixelData()); // made once per box

    // Over a shadow already made (here: none), the body alone shows its alpha.
    juce::Image noShadow (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    // With nothing beneath it, the body's own alpha comes back exactly, where the same pixel over
    // a real shadow was higher.
    EXPECT_EQ (bodyAt (dark, noShadow, 21).getAlpha(), 0xF2);
    EXPECT_TRUE (near (bodyAt (dark, noShadow, 21).withAlpha (1.0f), colours.first.withAlpha (1.0f), 2));
    EXPECT_TRUE (near (bodyAt (dark, noShadow, box.getWidth() - 22).withAlpha (1.0f), colours.second.withAlpha (1.0f), 3));

    // Night gives the same colour twice: a flat body.
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    juce::Image nightCache (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    EXPECT_EQ (bodyAt (dark, nightCache, 21), bodyAt (dark, nightCache, box.getWidth() - 22));
    EXPECT_EQ (bodyAt (dark, nightCache, 21).getAlpha(), 0xF2);

    // Soft: the pop-up menu colour as it is.
    VTSoftCallOutBoxLookAndFeel soft;
    juce::Image softCache;
    // The null cache means a shadow is made and painted first, so exact equality here needs a body
    // that covers it fully. The theme is still Night at this point, and theme() reads its colours.
    EXPECT_EQ (bodyAt (soft, softCache, 60).getARGB(), theme().getPopupMenuBackgroundColour().getARGB());
    // The theme belongs to the shared model and not to this test's objects, so it is put back once
    // the last comparison under Night is done.
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);

    // An empty path paints the shadow image only (here: nothing, as the shadow of nothing is empty).
    juce::Image emptyCache;
    path.clear();
    EXPECT_TRUE (inkBounds (paintInto (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g) {
                     soft.drawCallOutBoxBackground (box, g, path, emptyCache);
                 })).isEmpty());
}

TEST_F (LookAndFeelsTest, SoundLibraryTickBoxEditorComboAndImageButtons)
{
    VTSoundLibLookAndFeel lookAndFeel;

    // A toggle button taller than 15 px gets a 15 × 15 box, vertically centred; ticked, a centred mark.
    juce::ToggleButton toggle ("t");
    toggle.setSize (60, 31);
    const auto box = paintInto (60, 31, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    EXPECT_EQ (inkBounds (box), juce::Rectangle<int> (0, 0, 15, 16)); // the tick box draws at its component's corner
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto ticked = paintInto (60, 31, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    // The area is the inside of the box, away from its outline. Checking the same area of the
    // unticked image shows that the dark pixels come from the mark alone.
    EXPECT_TRUE (hasColourIn (ticked, { 2, 2, 11, 11 }, juce::Colour (0xFF333333), 40, 0xC0));
    EXPECT_FALSE (hasColourIn (box, { 2, 2, 11, 11 }, juce::Colour (0xFF333333), 40, 0xC0));
    const auto mark = VTSoundLibLookAndFeel::getCheckMarkImage();
    EXPECT_EQ (mark.getWidth(), 20);
    EXPECT_EQ (mark.getHeight(), 16);

    // Rules at the top and bottom, in the editor's outline colour or the default grey when it has none.
    juce::TextEditor editor;
    // A fully transparent outline colour counts as having none, which selects the grey fallback;
    // the opaque red set further down replaces it.
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    auto rules = paintInto (80, 20, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 80, 20, editor); });
    EXPECT_TRUE (near (rules.getPixelAt (40, 0), juce::Colour (0xFED8D8D8)));
    EXPECT_TRUE (near (rules.getPixelAt (40, 19), juce::Colour (0xFED8D8D8)));
    // The left edge halfway down stays empty, so the outline consists of the two horizontal rules
    // without sides.
    EXPECT_EQ (argbAt (rules, 0, 10) >> 24, 0u);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    rules = paintInto (80, 20, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 80, 20, editor); });
    EXPECT_EQ (argbAt (rules, 40, 19), 0xFFFF0000u);

    // The combo box's small triangle, right corner at 70 % of the button area.
    juce::ComboBox combo;
    // The button area starts at x = 80 and is 20 wide, so 70 % of it puts the triangle's right
    // corner at 80 + 14 = 94. Pixel 89 lies inside the triangle, 95 just past the corner, and row
    // 15 below it.
    const auto comboImage = paintInto (100, 20, [&] (juce::Graphics& g) {
        lookAndFeel.drawComboBox (g, 100, 20, false, 80, 0, 20, 20, combo);
    });
    EXPECT_TRUE (near (comboImage.getPixelAt (89, 9), juce::Colour (0xFE888888), 6));
    EXPECT_FALSE (near (comboImage.getPixelAt (95, 9), juce::Colour (0xFE888888), 6));
    EXPECT_FALSE (near (comboImage.getPixelAt (89, 15), juce::Colour (0xFE888888), 6));

    // Image buttons: nothing in the base style; the header-bar style paints its two-state background, and
    // an opaque overlay draws only the image's shape.
    juce::ImageButton imageButton;
    imageButton.setSize (20, 20);
    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    // Only the left half of the picture is filled. Stretched from 10 to 20 px, the shape covers
    // columns 0 to 9 and leaves columns 10 to 19 transparent.
    picture.clear ({ 0, 0, 5, 10 }, juce::Colours::green);
    EXPECT_TRUE (inkBounds (paintInto (20, 20, [&] (juce::Graphics& g) {
                     lookAndFeel.drawImageButton (g, &picture, 0, 0, 20, 20, {}, 1.0f, imageButton);
                 })).isEmpty());
    VTSoundLibHeaderBarLookAndFeel headerBar;
    imageButton.setToggleState (true, juce::dontSendNotification);
    const auto overlaid = paintInto (20, 20, [&] (juce::Graphics& g) {
        headerBar.drawImageButton (g, &picture, 0, 0, 20, 20, juce::Colours::blue, 1.0f, imageButton);
    });
    // Column 5 is inside the picture's shape and shows the overlay's blue with none of the green;
    // column 15 is outside it, so the selected background shows there.
    EXPECT_EQ (argbAt (overlaid, 5, 10), 0xFF0000FFu);
    EXPECT_TRUE (near (overlaid.getPixelAt (15, 10), VTAppColours::ChatButtonSelectedBackgroundColour));
}

// The two looks share the layout of a row but take opposite ways for inactive text: the header-bar
// style brightens its grey, the soft style darkens the theme's colour.
TEST_F (LookAndFeelsTest, PopupMenuItems)
{
    VTSoundLibHeaderBarLookAndFeel headerBar;
    // Paints a single row 24 px high. The two flags fixed to false are the tick and the submenu
    // arrow, so the text or the separator is all there is to find.
    const auto item = [] (juce::LookAndFeel& lookAndFeel, int width, bool separator, bool active, bool highlighted) {
        return paintInto (width, 24, [&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, 24 }, separator, active, highlighted, false, false, "Sort by name",
                                           {}, nullptr, nullptr);
        });
    };

    EXPECT_TRUE (hasColourIn (item (headerBar, 200, false, true, true), { 12, 0, 100, 24 }, VTAppColours::DefaultHighlightColour, 2, 0xF0));
    EXPECT_TRUE (hasColourIn (item (headerBar, 200, false, true, false), { 12, 0, 100, 24 }, VTAppColours::GlobalGrey, 2, 0xF0));
    EXPECT_TRUE (hasColourIn (item (headerBar, 200, false, false, false), { 12, 0, 100, 24 },
                              VTAppColours::GlobalGrey.brighter (0.4f), 2, 0xF0));
    // The separator is a 1-px line inset by 12 px on both sides: 200 - 24 = 176.
    EXPECT_EQ (inkBounds (item (headerBar, 200, true, true, false)), juce::Rectangle<int> (12, 0, 176, 1));
    // At a width of 23 the two insets need 24 px, so the length would be -1 and no line is drawn.
    EXPECT_TRUE (inkBounds (item (headerBar, 23, true, true, false)).isEmpty());

    VTSoftPopupMenuLookAndFeel soft;
    soft.m_textColourOn = juce::Colours::red;
    soft.m_scale = 2.0f;
    EXPECT_FLOAT_EQ (soft.getPopupMenuFont().getHeight(), 31.0f);
    // At scale 2 the inset doubles to 24 px, which leaves 200 - 48 = 152, while the line stays 1
    // px thick.
    EXPECT_EQ (inkBounds (item (soft, 200, true, true, false)), juce::Rectangle<int> (24, 0, 152, 1));
    EXPECT_TRUE (hasColourIn (item (soft, 300, false, true, true), { 24, 0, 200, 24 }, juce::Colours::red, 2, 0xF0));
    EXPECT_TRUE (hasColourIn (item (soft, 300, false, false, false), { 24, 0, 200, 24 },
                              theme().getCallOutBoxFontColourOff().darker (0.4f), 2, 0xF0));

    const auto background = paintInto (100, 100, [&] (juce::Graphics& g) { soft.drawPopupMenuBackground (g, 100, 100); });
    EXPECT_EQ (argbAt (background, 50, 50), theme().getPopupMenuBackgroundColour().getARGB());
    EXPECT_EQ (argbAt (paintInto (100, 100, [&] (juce::Graphics& g) { headerBar.drawPopupMenuBackground (g, 100, 100); }), 50, 50),
               0xFFFFFFFFu);
}

// The buttons are first made and placed by hand for several scales and title bar heights, then
// through a real window, which shows that the framework's own route gives the same close button
// and no others.
TEST_F (LookAndFeelsTest, DialogWindowHasOnlyACloseButtonAtTheRight)
{
    VTModalWindowLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.m_closeButtonColourOff.getARGB(), 0xFFB6B6B6u);

    struct Case
    {
        float scale;
        int titleBarHeight;
        juce::Rectangle<int> bounds;
        float glyphHeight;
    };
    // The button measures 20 px times the scale and keeps the same distance from the right edge:
    // 400 - 40 at scale 1, 400 - 60 at 1.5. Its top is half the spare height, (100 - 20) / 2 = 40,
    // but at least one button size. The glyph is 95 % of the button, so 30 px gives 28.5.
    const Case cases[] = {
        { 1.0f, 10, { 400 - 40, 20, 20, 20 }, 19.0f }, // raised to one button size
        { 1.0f, 60, { 400 - 40, 20, 20, 20 }, 19.0f },
        { 1.0f, 100, { 400 - 40, 40, 20, 20 }, 19.0f },
        { 1.5f, 10, { 400 - 60, 30, 30, 30 }, 28.5f },
    };
    juce::DocumentWindow window ("Tags", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // Must be set before the button is made and placed, as both the glyph height and the
        // bounds depend on it; this is why each case makes a new button.
        lookAndFeel.m_scale = c.scale;
        // The framework's factory method hands ownership to its caller, so the button is held here
        // and freed at the end of each case.
        std::unique_ptr<juce::Button> close (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
        // The two null pointers stand for the minimise and maximise buttons, which the look must
        // accept as absent. The final true asks for buttons on the left, yet the expected bounds
        // stay on the right.
        lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 400, c.titleBarHeight, nullptr, nullptr, close.get(), true);
        EXPECT_EQ (close->getBounds(), c.bounds);
        auto* iconButton = dynamic_cast<VTIconWithTextButton*> (close.get());
        // The checks below go through this pointer, so a button of another class has to end the
        // test here.
        ASSERT_NE (iconButton, nullptr);
        EXPECT_EQ (iconButton->getName(), "closeButton");
        EXPECT_FLOAT_EQ (iconButton->getIconWithTextLookAndFeel().m_iconHeight, c.glyphHeight);
        EXPECT_EQ (iconButton->getIconWithTextLookAndFeel().m_icon, 0xE90F);
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOffId), lookAndFeel.m_closeButtonColourOff);
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOnId), lookAndFeel.m_closeButtonColourOn);
    }

    // A window asking for all three buttons gets only the close button.
    lookAndFeel.m_scale = 1.0f;
    // The framework creates title bar buttons only for a title bar it draws itself. Setting the
    // look then makes it build them anew, and setting the bounds lays them out, so the order of
    // these three calls matters.
    window.setUsingNativeTitleBar (false);
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 400, 300);
    EXPECT_EQ (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    ASSERT_NE (window.getCloseButton(), nullptr);
    // Measured from the title bar area and not from the window, so a border around the window does
    // not change the expected gap of one button size.
    EXPECT_EQ (window.getCloseButton()->getRight(), window.getTitleBarArea().getRight() - 20);
    window.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelsTest, WhiteDialogScrollbar)
{
    VTWhiteModalScrollbarLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 6);
    juce::ScrollBar bar (true);
    // A translucent thumb makes the hover effect measurable. Over the white track an alpha of 0x40
    // leaves green at 255 - 64 = 191, and the doubled 0x80 leaves 127.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x40FF0000));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::white);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::green);

    // The thumb starts at 20, so with a size of 30 it covers rows 20 to 50. Row 35 is then on the
    // thumb and row 60 on the bare track.
    const auto draw = [&] (bool vertical, int thumbSize, bool over) {
        return paintInto (6, 100, [&] (juce::Graphics& g) {
            lookAndFeel.drawScrollbar (g, bar, 0, 0, 6, 100, vertical, 20, thumbSize, over, false);
        });
    };
    // A horizontal bar and a thumb of size zero both leave the image empty: the track is not drawn
    // either.
    EXPECT_TRUE (inkBounds (draw (false, 30, false)).isEmpty());
    EXPECT_TRUE (inkBounds (draw (true, 0, false)).isEmpty());

    const auto image = draw (true, 30, false);
    // 5 % of the 100-px length is 5, and half of the 2-px outline lies outside the shape, so the
    // first inked row is 5 - 1 = 4.
    EXPECT_EQ (inkBounds (image).getY(), 4); // inset by 5 % (the 2-px outline reaches 1 px out)
    const auto overThumb = draw (true, 30, true).getPixelAt (3, 35);
    const auto restThumb = image.getPixelAt (3, 35);
    EXPECT_LT (overThumb.getGreen(), restThumb.getGreen()); // alpha doubled over the white track
    EXPECT_EQ (image.getPixelAt (3, 60).getARGB(), 0xFFFFFFFFu);
}

TEST_F (LookAndFeelsTest, SliderBarAndKnobOnHover)
{
    VTSliderLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 100.0, 5.0);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::blue);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
    slider.setSize (200, 20);

    slider.setValue (0.0);
    auto image = paintComponent (slider);
    EXPECT_TRUE (hasColourIn (image, { 0, 0, 200, 20 }, juce::Colours::blue, 2, 0xF0));
    // The search runs from x = 20 to 180 and leaves out both ends of the bar, where the track may
    // still show at the limits of the range.
    EXPECT_FALSE (hasColourIn (image, { 20, 0, 160, 20 }, juce::Colours::red, 2, 0xF0));
    slider.setValue (100.0);
    image = paintComponent (slider);
    EXPECT_FALSE (hasColourIn (image, { 20, 0, 160, 20 }, juce::Colours::blue, 2, 0xF0));

    // The knob only under the pointer (its gradient colours), not at rest.
    slider.setValue (50.0);
    const auto thumbColours = theme().getSliderThumbColours();
    // Taken before the slider is hosted, so no pointer is over it. The later paints are compared
    // with this image, which makes any visible difference the knob.
    const auto rest = paintComponent (slider);
    {
        vt::test::DesktopHost host (slider);
        // At the value 50 of 0 to 100 the knob belongs near the middle of the 200-px slider, and
        // the pointer is put there.
        host.hover ({ 100, 10 });
        EXPECT_TRUE (slider.isMouseOver (false));
        EXPECT_FALSE (vt::test::sameImage (paintComponent (slider), rest));
        host.moveOutside();
        EXPECT_TRUE (vt::test::sameImage (paintComponent (slider), rest));

        // A drag that starts on the slider keeps the knob while the pointer leaves it.
        host.press ({ 100, 10 });
        // The slider is 20 px high, so y = 30 is below it. The pointer no longer counts as over
        // the slider, and only the held button can keep the knob visible.
        host.mouseAt ({ 100, 30 }, juce::ModifierKeys::leftButtonModifier);
        EXPECT_FALSE (slider.isMouseOver (false));
        EXPECT_FALSE (vt::test::sameImage (paintComponent (slider), rest));
        // Released outside, the slider is neither hovered nor dragged, so the image returns to the
        // one at rest.
        host.release ({ 100, 30 });
        EXPECT_TRUE (vt::test::sameImage (paintComponent (slider), rest));
    }
    juce::ignoreUnused (thumbColours);

    // Other styles draw nothing.
    slider.setLookAndFeel (nullptr);
    // The slider itself remains LinearHorizontal; the style passed as an argument decides that
    // nothing is drawn.
    EXPECT_TRUE (inkBounds (paintInto (200, 20, [&] (juce::Graphics& g) {
                     lookAndFeel.drawLinearSlider (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::TwoValueHorizontal,
                                                   slider);
                 })).isEmpty());
}

TEST_F (LookAndFeelsTest, AutocompletionToggleIsABareTriangle)
{
    VTComboBoxWithAutocompletionLookAndFeel lookAndFeel;
    // The look recognises its toggle by the button's name. The renamed button at the end of the
    // test gets neither background nor triangle.
    juce::TextButton button (VTComboBoxWithAutocompletionLookAndFeel::dropDownButtonName);
    button.setSize (20, 20);
    const auto draw = [&] (bool over, bool down) {
        return paintInto (20, 20, [&] (juce::Graphics& g) {
            // Red is handed in as the background colour and must not show: the ink found is no
            // larger than the triangle.
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, over, down);
            lookAndFeel.drawButtonText (g, button, over, down);
        });
    };

    const auto image = draw (false, false);
    EXPECT_EQ (inkBounds (image), juce::Rectangle<int> (6, 8, 8, 4)); // corners (10, 12), (14, 8), (6, 8)
    EXPECT_TRUE (near (image.getPixelAt (10, 9), juce::Colour (0xFE888888)));
    EXPECT_TRUE (vt::test::sameImage (draw (true, true), image));

    button.setName ("combobox dropdown button");
    EXPECT_TRUE (inkBounds (draw (false, false)).isEmpty());
}

// The outline has three states, read from the component passed in: idle, darker with focus,
// lighter when disabled. The images of the first two become the reference for a plain editor drawn
// by the same look.
TEST_F (LookAndFeelsTest, TagsFieldOutlineFollowsFocusAndEnabledState)
{
    juce::Component parent;
    parent.setSize (300, 60);
    VTTagsTextEditor tags ("tags", "Add your tags");
    tags.setBounds (0, 0, 300, 40);
    parent.addAndMakeVisible (tags);
    juce::TextEditor plain;
    plain.setBounds (0, 45, 300, 15);
    parent.addAndMakeVisible (plain);
    VTTagsTextEditLookAndFeel lookAndFeel;

    const auto outline = VTAppColours::TextEditorOutlineColour;
    const auto outlineOf = [] (juce::Component& c) { return paintComponent (c).getPixelAt (c.getWidth() / 2, 0); };
    const auto tagsOutline = [&] {
        return paintInto (300, 40, [&] (juce::Graphics& g) { lookAndFeel.drawTagsTextEditorOutline (g, 300, 40, tags); })
            .getPixelAt (150, 0);
    };
    // Recorded before the window exists, while nothing can hold the keyboard focus.
    const auto idle = tagsOutline();
    vt::test::DesktopHost host (parent);
    host.getWindow().toFront (true);

    // Focus on the inner editor darkens the whole field's outline; a disabled parent lightens it.
    tags.getTextEditor().grabKeyboardFocus();
    // The argument true counts focus in a child, since the inner editor holds it and not the
    // field. Focus from the window system can arrive later, so messages are processed until it
    // does; without it the comparison below would mean nothing.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return tags.hasKeyboardFocus (true); }));
    const auto focused = tagsOutline();
    EXPECT_LT (focused.getBrightness(), idle.getBrightness());
    // A component counts as disabled when its parent is, so the field needs no call of its own.
    parent.setEnabled (false);
    EXPECT_GT (tagsOutline().getBrightness(), idle.getBrightness());
    parent.setEnabled (true);
    juce::ignoreUnused (outline, outlineOf);

    // A plain editor drawn with this look: darker when focused and editable, plain when read-only.
    const auto plainOutline = [&] {
        return paintInto (300, 15, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 300, 15, plain); })
            .getPixelAt (150, 0);
    };
    plain.grabKeyboardFocus();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return plain.hasKeyboardFocus (true); }));
    // Exact equality with the colours recorded from the tags field ties both drawing methods to
    // the same palette.
    EXPECT_EQ (plainOutline(), focused);
    plain.setReadOnly (true);
    // The editor still has the focus here, so being read-only outweighs it.
    EXPECT_EQ (plainOutline(), idle);

    // Square right corners: the field reaches the top-right corner; the left stays rounded.
    const auto background = [&] {
        return paintInto (300, 40, [&] (juce::Graphics& g) { lookAndFeel.drawTagsTextEditorBackground (g, 300, 40, tags); });
    };
    const auto rounded = background();
    lookAndFeel.m_squareRightCorners = true;
    const auto square = background();
    // Brightness is the largest channel over 255, so one level is about 0.0039. The margin of
    // 0.005 asks for at least two levels and ignores a rounding difference of one.
    EXPECT_GT (square.getPixelAt (298, 1).getBrightness(), rounded.getPixelAt (298, 1).getBrightness() + 0.005f);
    EXPECT_TRUE (near (square.getPixelAt (298, 1), VTAppColours::TextEditorBackgroundColour));
    EXPECT_EQ (square.getPixelAt (1, 1), rounded.getPixelAt (1, 1));
    EXPECT_LT (square.getPixelAt (1, 1).getBrightness(), square.getPixelAt (298, 1).getBrightness());

    // The editor copies its own setting into its look-and-feel at each paint; the list flag draws nothing.
    tags.setSquareRightCorners (true);
    paintComponent (tags);
    EXPECT_TRUE (tags.getTagsLookAndFeel().m_squareRightCorners);
    const auto before = paintComponent (tags);
    tags.setAutocompletionListVisible (true);
    // Checked without a paint in between: unlike the corner setting, this flag has to reach the
    // look-and-feel as soon as it is set.
    EXPECT_TRUE (tags.getTagsLookAndFeel().m_listBoxVisible);
    EXPECT_TRUE (vt::test::sameImage (paintComponent (tags), before));
}

// A label one line high shows a text with line breaks, tabs and escapes on that line, each control drawn as a blank
// (the framework would break it into lines centred on the label, the first ones above it); a taller label still
// breaks its lines.
TEST_F (LookAndFeelsTest, OneLineLabelsDrawControlsAsBlanks)
{
    AppLookAndFeel app;
    VTUnderlinedLabelLookAndFeel underlined;
    VTSoundLibLookAndFeel soundLib;
    // Holds a lone line feed, a carriage return with line feed, a tab and an escape character. The
    // characters after the escape are ordinary text and stay visible.
    const juce::String hostile ("Dusty\nHouse\r\nGrooves\t\x1b[31mVol 2");
    // One blank for each control and no merging: the carriage return and line feed give two, the
    // tab and escape another two. Collapsing them would shift the rest of the text and fail the
    // image comparison.
    const juce::String blanked ("Dusty House  Grooves  [31mVol 2");

    const auto paintLabel = [] (juce::LookAndFeel& lookAndFeel, const juce::String& text, int height)
    {
        juce::Label label ("label", text);
        label.setLookAndFeel (&lookAndFeel);
        label.setFont (juce::Font (15.0f));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setSize (300, height);
        auto image = paintComponent (label);
        // Detaches the look before the label goes, as the look belongs to the caller and serves
        // several labels.
        label.setLookAndFeel (nullptr);
        return image;
    };

    for (auto* lookAndFeel : std::initializer_list<juce::LookAndFeel*> { &app, &underlined, &soundLib })
    {
        const auto shown = paintLabel (*lookAndFeel, hostile, 20);
        EXPECT_TRUE (vt::test::sameImage (shown, paintLabel (*lookAndFeel, blanked, 20)));
        EXPECT_FALSE (inkBounds (shown).isEmpty());

        // At a 15-px font a single line cannot fill more than 20 px, so taller ink means that the
        // text was broken into two lines.
        const auto tall = inkBounds (paintLabel (*lookAndFeel, "Dusty\nHouse", 60));
        EXPECT_GT (tall.getHeight(), 20) << "two lines where two fit";
    }
}

// Whether a one-line label cuts its text agrees with what it paints: a label that shows its text whole paints what
// a much wider one paints over its width, one that cuts it paints something else there (dots for the end).
TEST_F (LookAndFeelsTest, OneLineLabelsTellWhetherTheyCutTheirText)
{
    AppLookAndFeel app;
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f);
    // Returns both the answer of cutsText and the painted image from one label, so the two are
    // based on the same font, border, scale and size.
    const auto paintLabel = [&] (const juce::String& text, int width)
    {
        juce::Label label ("label", text);
        label.setLookAndFeel (&app);
        label.setFont (font);
        // Without a border the label's width is exactly what the text gets. The minimum horizontal
        // scale of 1 below also matters: a smaller one would let the framework squeeze the text
        // before cutting it.
        label.setBorderSize (juce::BorderSize<int> (0));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setMinimumHorizontalScale (1.0f);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setSize (width, 16);
        const auto cut = OneLineLabels::cutsText (app, label);
        auto image = paintComponent (label);
        label.setLookAndFeel (nullptr);
        return std::make_pair (cut, image);
    };

    // Beside a plain sentence these cover controls, blanks at both ends, a text that already ends
    // in dots and could be mistaken for a cut one, and the empty text.
    const char* texts[]
        = { "Hand-picked sounds from across the library.", "Tabs\tand\nbreaks on one line", "  spaced out  ", "WWW...", "" };
    for (const auto* text : texts)
    {
        const auto measured = (int)std::ceil (font.getStringWidthFloat (juce::String (text).trim()));
        int cut = 0, whole = 0;
        // Steps pixel by pixel from 30 below the measured width to 10 above it, across the point
        // where the answer changes. The lower limit of 1 keeps the label from having no width: the
        // empty text runs from 1 to 10.
        for (int width = juce::jmax (1, measured - 30); width <= measured + 10; ++width)
        {
            const auto [saysCut, narrow] = paintLabel (text, width);
            // With 300 px more the text has room to be shown whole. It is left-aligned in both
            // labels, so the first columns of the wide image are what an uncut narrow label must
            // show.
            const auto wide = paintLabel (text, width + 300).second.getClippedImage ({ 0, 0, width, 16 });
            EXPECT_EQ (saysCut, !vt::test::sameImage (narrow, wide)) << juce::String (text).quoted() << " at " << width;
            (saysCut ? cut : whole)++;
        }
        // Guards against a range that misses the change: each text must have been seen whole at
        // least once, and each one that has a width must also have been cut.
        EXPECT_GT (whole, 0) << text;
        if (measured > 0)
        {
            EXPECT_GT (cut, 0) << text;
        }
    }
}

TEST_F (LookAndFeelsTest, CopyingPointerIsAnArrowFromItsHotSpotWithAPlus)
{
    const auto picture = Cursors::drawCopyingPicture();
    // The pixel positions below are meant for a 24 × 24 picture, so another size ends the test at
    // once.
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (24, 24));

    EXPECT_GT (picture.getPixelAt (1, 1).getAlpha(), 128) << "the tip lies on the hot spot";
    EXPECT_EQ (picture.getPixelAt (0, 23).getAlpha(), 0) << "transparent around the arrow";
    // The plus: white at its centre and along its bars, on the dark disc.
    for (const auto spot : { juce::Point<int> (17, 17), juce::Point<int> (15, 17), juce::Point<int> (17, 15) })
        EXPECT_TRUE (near (picture.getPixelAt (spot.x, spot.y), juce::Colours::white, 60)) << spot.toString();
    // Three pixels left of and above the plus's centre lies between its bars, where the disc
    // shows. The comparison includes alpha, so the disc has to be nearly opaque as well as dark.
    EXPECT_TRUE (near (picture.getPixelAt (14, 14), juce::Colours::black, 60));

    const auto cursor = Cursors::copying();
    // A cursor made from a picture differs from every standard one; equality would mean that a
    // system pointer was returned in place of the drawn one.
    EXPECT_TRUE (cursor != juce::MouseCursor::NormalCursor);
    EXPECT_TRUE (cursor != juce::MouseCursor::CopyingCursor);
}
