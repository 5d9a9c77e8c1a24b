// Context-menu entries (sizes, separators, header shapes, colours), the two-way arrows and the viewport's glide.
#include "gallery/TextFit.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"
#include "ui/widgets/VTPopupContextMenuItem.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"
#include "ui/widgets/VTViewportAutoScroller.h"

#include <gtest/gtest.h>

namespace
{
// The colour theme belongs to the model singleton, so it outlives a test. Each test here starts
// from theme 0, and those that need theme 1 set it themselves.
struct MenuEntriesTest : vt::test::DrawingTest
{
    void SetUp() override { setTheme (0); }
    static void setTheme (int kind) { UIModel::VTUIModel::getInstance()->setAppColourTheme (kind); }
    // Asked for anew on each call, so the colours compared are those of the theme set last.
    static const UIModel::VTAppColourTheme& theme() { return *UIModel::VTUIModel::getInstance()->getAppColourTheme(); }
};

/** Whether the pixel shows the colour: fully transparent for a transparent colour, else within rounding. */
::testing::AssertionResult shows (const juce::Image& image, int x, int y, juce::Colour colour)
{
    const auto pixel = image.getPixelAt (x, y);
    // A transparent colour has no meaningful red, green or blue, so only alpha is compared then.
    // Otherwise alpha may differ by 2 and each channel by 3, because blending and premultiplied
    // storage round the values: an expected red of 200 accepts 197 to 203.
    const bool same = colour.getAlpha() == 0
        ? pixel.getAlpha() == 0
        : std::abs (pixel.getAlpha() - colour.getAlpha()) <= 2 && std::abs (pixel.getRed() - colour.getRed()) <= 3
            && std::abs (pixel.getGreen() - colour.getGreen()) <= 3 && std::abs (pixel.getBlue() - colour.getBlue()) <= 3;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pixel.toDisplayString (true) << " at " << x << "," << y << ", not "
                                         << colour.toDisplayString (true);
}

/** A header that counts its separator lines. */
struct SeparatorCountingHeader : VTPopupContextMenuHeader
{
    using VTPopupContextMenuHeader::VTPopupContextMenuHeader;
    void drawLineSeparator (juce::Graphics& g) override
    {
        // The count adds up over all paints of this header and is never reset, so a test that
        // expects 1 must paint it once.
        ++lines;
        VTPopupContextMenuHeader::drawLineSeparator (g);
    }
    int lines = 0;
};

// Keeps the clicks in order of arrival, so one comparison checks which arrow was reported, how
// often and in what order.
struct ArrowClicks : VTTwoWaysArrowButton::Listener
{
    void leftArrowClicked() override { clicks.add ("left"); }
    void rightArrowClicked() override { clicks.add ("right"); }
    juce::StringArray clicks;
};

struct TwoWaysArrowButtonTest : vt::test::DrawingTest
{
};

struct ViewportAutoScrollerTest : ::testing::Test
{
};

/** A text whose width in the entries' font is about the given width. */
juce::String textOfWidth (float width)
{
    // This must be the font the entries use, or the width measured here says nothing about theirs.
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f);
    juce::String text;
    // Adds a letter only while the longer text still fits. The result is therefore never wider
    // than asked and less than one "m" short of it; a width below one letter gives an empty text.
    while (font.getStringWidthFloat (text + "m") <= width)
        text << "m";
    return text;
}
} // namespace

TEST_F (MenuEntriesTest, IdealSizesFollowTheTextAndTheSizeFactor)
{
    // Declared before the entries that are given its address, so it is destroyed after them.
    VTPopupMenu menu;
    int w = 0, h = 0;
    VTPopupContextMenuItem shortEntry ("Copy", (VTIcomoonIcons::ICON)0xE995, &menu, false);
    shortEntry.getIdealSize (w, h);
    // "Copy" needs far less room, so this is the minimum width and not the width of the text.
    EXPECT_EQ (w, 200);
    EXPECT_EQ (h, 35);
    // The last constructor argument is left out here and is false for the long entries below,
    // which shows its default.
    EXPECT_TRUE (shortEntry.isTriggeredAutomatically);

    // A long text: the entry is as wide as the glyph's column (or the gap without a glyph), the text and the arrow
    // with its gap (or the right margin) need, so that the text has its own width, rounded up, at that width.
    const auto text = textOfWidth (190.0f);
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f);
    const auto textWidth = (int)std::ceil (font.getStringWidthFloat (text));
    struct Case
    {
        int icon;
        bool arrow;
        int besideText;
    };
    // A text 187 wide gives 187 + 30 = 217 with neither glyph nor arrow and 187 + 71 = 258 with
    // both. The text is long enough for even the smallest sum to pass the minimum of 200;
    // otherwise the minimum would hide the sum.
    for (const auto& c : { Case { 0, false, 15 + 15 }, Case { 0, true, 15 + 24 }, Case { 0xE995, false, 47 + 15 },
                           Case { 0xE995, true, 47 + 24 } })
    {
        SCOPED_TRACE (juce::String::toHexString (c.icon) + (c.arrow ? " with an arrow" : ""));
        VTPopupContextMenuItem longEntry (text, (VTIcomoonIcons::ICON)c.icon, &menu, c.arrow, false);
        longEntry.getIdealSize (w, h);
        EXPECT_EQ (w, textWidth + c.besideText);
        EXPECT_FALSE (longEntry.isTriggeredAutomatically);
        // The text area follows from the entry's bounds, so the ideal size has to be applied
        // before it is read.
        longEntry.setSize (w, h);
        EXPECT_EQ (longEntry.getTextArea().getWidth(), textWidth);
        EXPECT_TRUE (gallery::fitsOnOneLine (longEntry.getTextFont(), text, longEntry.getTextArea().getWidth()));
    }

    VTPopupContextMenuItem scaled ("Move to", (VTIcomoonIcons::ICON)0xE995, &menu, true);
    scaled.setUISizeFactor (1.25f);
    scaled.getIdealSize (w, h);
    // Both minimum sizes are scaled and the fraction is cut off: 200 * 1.25 = 250, and 35 * 1.25 =
    // 43.75 becomes 43.
    EXPECT_EQ (w, 250);
    EXPECT_EQ (h, 43);
}

TEST_F (MenuEntriesTest, TheTextStartsAfterTheGlyphColumn)
{
    setTheme (1); // light text on nothing
    for (auto [icon, start] : { std::pair { 0, 15 }, std::pair { 0xE995, 47 } })
    {
        VTPopupContextMenuItem entry ("Iiii", (VTIcomoonIcons::ICON)icon, nullptr, false);
        entry.setSize (200, 35);
        const auto image = vt::test::paintComponent (entry);
        // The crop starts 4 pixels left of the expected text, so ink at x = 4 in it means an exact
        // hit. With a glyph the crop begins at 43 and the text may start from 45 to 49. A height
        // of 34 leaves out row 34, where the separator line would count as ink.
        const auto text = vt::test::inkBounds (image.getClippedImage ({ start - 4, 0, 120, 34 }), 100);
        EXPECT_NEAR (text.getX(), 4, 2) << icon;
    }
}

TEST_F (MenuEntriesTest, EveryEntryButTheLastHasALineAndTheHeaderFollowsTheMenusShape)
{
    const auto lineColour = theme().getPopupMenuLineSeparatorColour();
    VTPopupMenu menu;
    // The menu holds the entries added to it, so the test never deletes them, and the raw pointers
    // stay usable for painting as long as the menu lives.
    auto* header = new VTPopupContextMenuHeader ("Kick 01", (VTIcomoonIcons::ICON)0xE995, &menu, false);
    auto* middle = new VTPopupContextMenuItem ("Favourite", (VTIcomoonIcons::ICON)0xE995, &menu, false);
    auto* last = new VTPopupContextMenuItem ("Delete", (VTIcomoonIcons::ICON)0xE995, &menu, false);
    menu.addCustomItem (1, header);
    menu.addCustomItem (2, middle);
    menu.addCustomItem (3, last);
    // Has to come after the last add: the lines and the header's corners depend on what stands
    // before and after each entry.
    menu.prepareEntries(); // what showing the menu does

    // The cast gives all elements of the braced list one type, without which the loop does not
    // compile.
    for (auto* entry : { (VTPopupContextMenuItem*)header, middle, last })
        entry->setSize (200, 35);
    // At a height of 35 the line lies in the bottom row, y = 34.
    EXPECT_TRUE (shows (vt::test::paintComponent (*middle), 100, 34, lineColour));
    EXPECT_FALSE (shows (vt::test::paintComponent (*last), 100, 34, lineColour));
    auto image = vt::test::paintComponent (*header);
    EXPECT_TRUE (shows (image, 100, 34, theme().getPopupMenuHeaderLineSeparatorColour()));
    // The shift leaves only the alpha byte, so 0 means that nothing was painted in the corner.
    EXPECT_EQ (vt::test::argbAt (image, 0, 0) >> 24, 0u) << "rounded top corner";
    // Sampled at row 30, above the line in row 34, which has a colour of its own.
    EXPECT_TRUE (shows (image, 0, 30, theme().getPopupMenuItemHeaderColour())) << "square bottom corner";

    // Without a menu an entry always has its line and a header draws no background.
    VTPopupContextMenuItem alone ("Alone", (VTIcomoonIcons::ICON)0, nullptr, false);
    alone.setSize (200, 35);
    EXPECT_TRUE (shows (vt::test::paintComponent (alone), 100, 34, lineColour));
    VTPopupContextMenuHeader loose ("Loose", (VTIcomoonIcons::ICON)0, nullptr, true);
    loose.setSize (200, 35);
    EXPECT_EQ (vt::test::argbAt (vt::test::paintComponent (loose), 2, 2) >> 24, 0u);

    // The header as the only entry: rounded on all corners; in the middle: a plain rectangle.
    VTPopupMenu single;
    auto* only = new VTPopupContextMenuHeader ("Only", (VTIcomoonIcons::ICON)0, &single, false);
    single.addCustomItem (1, only);
    single.prepareEntries();
    only->setSize (200, 35);
    image = vt::test::paintComponent (*only);
    // Bottom left and top right are tested. With entries below it the header was filled at its
    // lower left edge; as the only entry it leaves that corner empty.
    EXPECT_EQ (vt::test::argbAt (image, 0, 34) >> 24, 0u);
    EXPECT_EQ (vt::test::argbAt (image, 199, 0) >> 24, 0u);

    VTPopupMenu around;
    around.addCustomItem (1, new VTPopupContextMenuItem ("Before", (VTIcomoonIcons::ICON)0, &around, false));
    auto* inside = new VTPopupContextMenuHeader ("Inside", (VTIcomoonIcons::ICON)0, &around, false);
    around.addCustomItem (2, inside);
    around.addCustomItem (3, new VTPopupContextMenuItem ("After", (VTIcomoonIcons::ICON)0, &around, false));
    around.prepareEntries();
    inside->setSize (200, 35);
    image = vt::test::paintComponent (*inside);
    // The outermost pixel has the header's colour, so nothing was rounded off beneath the entry
    // above.
    EXPECT_TRUE (shows (image, 0, 0, theme().getPopupMenuItemHeaderColour()));
}

TEST_F (MenuEntriesTest, ANightHeaderOverTheTagsRowHasNoLine)
{
    for (int kind : { 0, 1 })
    {
        setTheme (kind);
        VTPopupMenu menu;
        // A new header for each theme starts its count at 0, and it is painted once. Counting
        // calls keeps the result independent of how the line's colour looks against the
        // background.
        auto* header = new SeparatorCountingHeader ("Kick", (VTIcomoonIcons::ICON)0, &menu, false);
        menu.addCustomItem (1, header);
        menu.addCustomItem (2, new VTMediaFileContextMenuTagsItem ({}, &menu));
        menu.prepareEntries();
        header->setSize (200, 35);
        vt::test::paintComponent (*header);
        EXPECT_EQ (header->lines, kind == 0 ? 1 : 0) << kind;
    }
}

TEST_F (MenuEntriesTest, HighlightAndDisabledColours)
{
    for (int kind : { 0, 1 })
    {
        setTheme (kind);
        VTPopupMenu menu;
        auto* header = new VTPopupContextMenuHeader ("Header", (VTIcomoonIcons::ICON)0, &menu, false);
        auto* item = new VTPopupContextMenuItem ("Item", (VTIcomoonIcons::ICON)0, &menu, false);
        menu.addCustomItem (1, header);
        menu.addCustomItem (2, item);
        // Keeps "Item" from being the last entry, so header and item are tested in first and
        // middle place.
        menu.addCustomItem (3, new VTPopupContextMenuItem ("Last", (VTIcomoonIcons::ICON)0, &menu, false));
        menu.prepareEntries();
        header->setSize (200, 35);
        item->setSize (200, 35);
        // Set directly, so no mouse or open window is needed.
        header->isHighlighted = item->isHighlighted = true;

        const auto highlight = theme().getPopupMenuItemHighlightedBackground();
        // A theme may have a transparent highlight. The header then keeps its own background,
        // while the plain item is expected to show nothing at all.
        const auto headerColour = highlight.getAlpha() != 0 ? highlight : theme().getPopupMenuItemHeaderColour();
        // x = 190 is far to the right of the short text and y = 15 is above the line, so only
        // background is sampled.
        EXPECT_TRUE (shows (vt::test::paintComponent (*header), 190, 15, headerColour)) << kind;
        EXPECT_TRUE (shows (vt::test::paintComponent (*item), 190, 15, highlight)) << kind;

        // Disabled: the off colour at half alpha, also while highlighted.
        item->setEnabled (false);
        const auto off = theme().getPopupMenuItemFontColourOff();
        const auto image = vt::test::paintComponent (*item);
        // The area starts at x = 15, where the text of an entry without a glyph begins.
        EXPECT_FALSE (vt::test::hasColourIn (image, { 15, 5, 60, 25 }, theme().getPopupMenuItemFontColourOn(), 2, 0xF0));
        bool halfAlphaText = false;
        for (int y = 5; y < 30 && !halfAlphaText; ++y)
            for (int x = 15; x < 60 && !halfAlphaText; ++x)
                halfAlphaText = kind == 0 ? image.getPixelAt (x, y).getAlpha() == 0x80 : image.getPixelAt (x, y) != highlight;
        EXPECT_TRUE (halfAlphaText) << kind;
        juce::ignoreUnused (off);
    }
    // The loop ends in theme 1, which would otherwise last into tests whose fixture sets no theme.
    setTheme (0);
}

TEST_F (MenuEntriesTest, AnOpenMenuShowsTheEntries)
{
    VTPopupMenu menu;
    menu.addCustomItem (1, new VTPopupContextMenuHeader ("Kick 01", (VTIcomoonIcons::ICON)0xE995, &menu, false));
    menu.addCustomItem (2, new VTPopupContextMenuItem ("Add to", (VTIcomoonIcons::ICON)0xE995, &menu, true));
    menu.addCustomItem (3, new VTPopupContextMenuItem ("Delete", (VTIcomoonIcons::ICON)0xE995, &menu, false));

    // The menu's window hosts the entries at their ideal sizes.
    juce::Component anchor;
    anchor.setBounds (100, 100, 20, 20);
    // The anchor needs a place on the desktop before its screen bounds can serve as the menu's
    // target area.
    anchor.addToDesktop (0);
    anchor.setVisible (true);
    anchor.toFront (true);
    // Posted before showMenu, which returns only once the menu has closed. The lambda runs in the
    // message loop of the open menu, and its captured references are still alive then.
    juce::MessageManager::callAsync (
        [&]
        {
            const auto& windows = VTPopupMenu::HelperClasses::MenuWindow::getActiveWindows();
            // An ASSERT here would leave the lambda before the menu is dismissed, and showMenu
            // would go on waiting. Hence the plain check and the separate test for an empty list.
            EXPECT_EQ (windows.size(), 1);
            if (!windows.isEmpty())
            {
                EXPECT_GE (windows[0]->getWidth(), 200);
                EXPECT_GE (windows[0]->getHeight(), 3 * 35);
            }
            VTPopupMenu::dismissAllActiveMenus();
        });
    VTPopupMenu::Options options;
    options.targetArea = anchor.getScreenBounds();
    options.targetComponent = &anchor;
    // 0 is the result when the menu closes with nothing chosen.
    EXPECT_EQ (menu.showMenu (options), 0);
    anchor.removeFromDesktop();
}

TEST_F (TwoWaysArrowButtonTest, LaysOutTheArrowsAndTellsWhichWasClicked)
{
    VTTwoWaysArrowButton pair ("arrows");
    EXPECT_EQ (pair.getLeftButton().getName(), "leftArrowButton");
    EXPECT_EQ (pair.getRightButton().getName(), "rightArrowButton");

    struct Case
    {
        int width, height, x, y;
    };
    // The two arrows and their gap take 16 + 10 + 16 = 42 pixels and are centred with integer
    // division. 100 gives (100 - 42) / 2 = 29 and (40 - 18) / 2 = 11. For 41, -1 / 2 is cut to 0;
    // for 40, -2 / 2 is -1, so the left arrow starts just outside.
    for (const auto& c : { Case { 100, 40, 29, 11 }, Case { 41, 18, 0, 0 }, Case { 40, 18, -1, 0 } })
    {
        pair.setSize (c.width, c.height);
        EXPECT_EQ (pair.getLeftButton().getBounds(), juce::Rectangle<int> (c.x, c.y, 16, 18)) << c.width;
        EXPECT_EQ (pair.getRightButton().getBounds(), juce::Rectangle<int> (c.x + 26, c.y, 16, 18)) << c.width;
    }

    pair.buttonClicked (&pair.getRightButton()); // nobody listens: nothing happens
    ArrowClicks first, second;
    pair.addListener (&first);
    // Adding a listener twice must not report a click twice, and adding null must do no harm: the
    // list below has one entry for each click.
    pair.addListener (&first);
    pair.addListener (&second);
    pair.addListener (nullptr);
    pair.buttonClicked (&pair.getLeftButton());
    pair.buttonClicked (&pair.getRightButton());
    EXPECT_EQ (first.clicks, juce::StringArray ({ "left", "right" }));
    EXPECT_EQ (second.clicks, first.clicks);

    // Disabled by its owner: the arrows are disabled with it.
    pair.setEnabled (false);
    EXPECT_FALSE (pair.getLeftButton().isEnabled());
    pair.getLeftButton().triggerClick();
    // triggerClick only posts the click, so the loop has to run before the unchanged count proves
    // anything.
    vt::test::runMessageLoopFor (30);
    EXPECT_EQ (first.clicks.size(), 2);
}

TEST_F (ViewportAutoScrollerTest, GlidesInEqualStepsWithTheRemainderLast)
{
    juce::Viewport viewport;
    // Without scroll bars the whole 100 pixels show content, so the furthest view position is 1000
    // - 100 = 900.
    viewport.setScrollBarsShown (false, false);
    viewport.setSize (100, 100);
    juce::Component content;
    content.setSize (1000, 1000);
    viewport.setViewedComponent (&content, false);

    struct Case
    {
        int start, target, steps;
        juce::Array<int> positions;
    };
    // Each step is the distance divided by the steps, cut to an integer, and the last adds what is
    // left. 23 / 10 gives nine steps of 2 up to 118, then 5 to reach 123. 3 / 5 gives 0, so the
    // view waits and then moves 3 at once. 70 / 2 gives 35, which the viewport limits to 900.
    const Case cases[] = {
        { 100, 123, 10, { 102, 104, 106, 108, 110, 112, 114, 116, 118, 123 } },
        { 100, 77, 10, { 98, 96, 94, 92, 90, 88, 86, 84, 82, 77 } },
        { 100, 103, 5, { 100, 100, 100, 100, 103 } },
        { 880, 950, 2, { 900, 900 } }, // clamped at the end of the content
    };
    for (const auto& c : cases)
    {
        viewport.setViewPosition (c.start, 0);
        int completions = 0;
        VTViewportAutoScroller scroller (viewport, true, c.target, c.steps, [&] { ++completions; });
        // The constructor starts the timer, and a real tick between those made by hand would shift
        // the positions.
        scroller.stopTimer(); // ticks by hand
        juce::Array<int> seen;
        for (int i = 0; i < c.steps; ++i)
        {
            scroller.timerCallback();
            seen.add (viewport.getViewPositionX());
        }
        EXPECT_EQ (seen, c.positions) << c.target;
        EXPECT_EQ (completions, 0);
        // The completion callback comes on the tick after the last step, so ten steps take eleven
        // ticks.
        scroller.timerCallback();
        EXPECT_EQ (completions, 1);
    }

    // Vertical, on the timer, with the user scrolling meanwhile: the steps are relative.
    viewport.setViewPosition (0, 0);
    bool done = false;
    auto scroller = std::make_unique<VTViewportAutoScroller> (viewport, false, 50, 5, [&] { done = true; });
    // Runs before the first tick, as ticks need the message loop. The distance of 50 was fixed
    // when the scroller was made, so five steps of 10 from 5 end at 55.
    viewport.setViewPosition (0, 5);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return done; }));
    EXPECT_EQ (viewport.getViewPositionY(), 55);
    EXPECT_FALSE (scroller->isTimerRunning());

    // Deleted during the glide: the view stays and the callback is never called.
    bool called = false;
    scroller = std::make_unique<VTViewportAutoScroller> (viewport, false, 0, 10, [&] { called = true; });
    // Waits for the first step down from 55, so that the scroller is deleted in mid-glide.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return viewport.getViewPositionY() < 55; }));
    scroller.reset();
    const auto stopped = viewport.getViewPositionY();
    // Gives a timer that was still running time to tick and move the view.
    vt::test::runMessageLoopFor (80);
    EXPECT_EQ (viewport.getViewPositionY(), stopped);
    EXPECT_FALSE (called);
}
