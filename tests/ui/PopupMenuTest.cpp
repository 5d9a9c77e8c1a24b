// The popup menu: its data, the layout and placement of its windows as functions, and the windows themselves
// driven by keys and the mouse under the test display.
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <gtest/gtest.h>

namespace
{
using MenuWindow = VTPopupMenu::HelperClasses::MenuWindow;

// Fixture for the menu tests. It starts each test on colour theme 0 and leaves no open menu or
// pressed mouse button behind, because both live in static state that the next test would inherit.
struct PopupMenuTest : vt::test::DrawingTest
{
    void SetUp() override { UIModel::VTUIModel::getInstance()->setAppColourTheme (0); }
    // The order matters: menus are dismissed first, then the message loop runs for 20 ms so that
    // pending messages are handled while the test display still exists, and the base class is torn
    // down last. The modifiers are cleared because MenuHost::mouse writes that global.
    void TearDown() override
    {
        VTPopupMenu::dismissAllActiveMenus();
        vt::test::runMessageLoopFor (20);
        juce::ModifierKeys::currentModifiers = {};
        vt::test::DrawingTest::TearDown();
    }
};

/** A fixed-size entry. */
struct SizedEntry : VTPopupMenu::CustomComponent
{
    // Pass false for triggers to get a display-only entry, one that can be highlighted but does
    // not close the menu when it is triggered.
    SizedEntry (int w, int h, bool triggers = true) : VTPopupMenu::CustomComponent (triggers), width (w), height (h) { }
    void getIdealSize (int& w, int& h) override
    {
        w = width;
        h = height;
    }
    int width, height;
};

/** A focused window on the desktop that menus are shown in (or against); keys reach the modal menu through its peer. */
struct MenuHost
{
    // The window must own the keyboard focus before a script sends keys, so the constructor waits
    // for the process to come to the foreground. The wait gives up after 2000 ms and its result is
    // ignored, so a test then carries on without the focus.
    MenuHost (int w = 800, int h = 700)
    {
        window.setBounds (50, 50, w, h);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        vt::test::runMessageLoopUntil ([&] { return juce::Process::isForegroundProcess(); }, 2000);
    }
    ~MenuHost() { window.removeFromDesktop(); }

    // Sends a key through the window's peer, as a real key press would arrive, and returns whether
    // something used it. The text character is 0, so only the key code and the modifiers count.
    bool key (int code, juce::ModifierKeys mods = {})
    {
        return window.getPeer()->handleKeyPress (juce::KeyPress (code, mods, 0));
    }

    /** The pointer at a screen point with the buttons, as the display would report it. */
    void mouse (juce::Point<int> screen, juce::ModifierKeys buttons = {})
    {
        // The global modifiers, the desktop's mouse position and the event itself are all set to
        // the same state, since code may read any of the three. Calling this with buttons and then
        // without them makes a press and a release; without a button held it is a plain move.
        juce::ModifierKeys::currentModifiers = buttons;
        juce::Desktop::setMousePosition (screen);
        // The peer expects a position relative to its window. With the window at (50, 50), the
        // screen point (700, 650) becomes (650, 600).
        const auto local = window.getLocalPoint (nullptr, screen).toFloat();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, buttons,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    juce::Component window;
};

// Returns the root window of the open menu: sub-menu windows are in the same list but have a
// parent. Returns null when no menu is open.
MenuWindow* topWindow()
{
    for (auto* w : MenuWindow::getActiveWindows())
        if (w->parent == nullptr)
            return w;
    return nullptr;
}

/** Shows the menu and runs the script inside its modal loop (the menu is then closed if still open). A script
    that runs the message loop after closing the menu finds its window deleted. */
int showWith (VTPopupMenu& menu, const VTPopupMenu::Options& options, const std::function<void (MenuWindow&)>& script)
{
    // Set by the queued callback, so that a menu that returns before its script has run fails the
    // test instead of passing with nothing checked.
    bool ran = false;
    // The callback must be queued before showMenu, which blocks in its modal loop; that loop then
    // delivers it once the window is up. Capturing by reference works because this function's
    // locals stay alive while showMenu blocks.
    juce::MessageManager::callAsync (
        [&]
        {
            ran = true;
            if (auto* window = topWindow())
                script (*window);
            else
                ADD_FAILURE() << "no menu window";
            // Reached even when an ASSERT in the script fails, as that returns from the script's
            // lambda only. Without this call showMenu would go on waiting for a choice.
            VTPopupMenu::dismissAllActiveMenus();
        });
    const int result = menu.showMenu (options);
    EXPECT_TRUE (ran);
    return result;
}

// Item sizes for the layout functions, which take plain sizes and so can be tested without a
// window.
juce::Array<juce::Point<int>> sizesOf (int count, int w, int h)
{
    juce::Array<juce::Point<int>> sizes;
    for (int i = 0; i < count; ++i)
        sizes.add ({ w, h });
    return sizes;
}
} // namespace

TEST_F (PopupMenuTest, DataSeparatorsCopiesAndHeaders)
{
    struct SeparatorCase
    {
        juce::StringArray calls; // "item" or "sep"
        // Separators are counted here too: item, sep, sep, item leaves three entries, one of them
        // a separator.
        int items;
        int separators;
    };
    // A separator is dropped when the menu is still empty or when the last entry is already a
    // separator, so two in a row become one.
    const SeparatorCase cases[] = {
        { { "sep" }, 0, 0 },
        { { "sep", "item" }, 1, 0 },
        { { "item", "sep", "sep", "item" }, 3, 1 },
        { { "item", "sep" }, 2, 1 }, // kept as data; the window shows no component for it
    };
    for (const auto& c : cases)
    {
        VTPopupMenu menu;
        for (const auto& call : c.calls)
            call == "sep" ? menu.addSeparator() : menu.addItem (1, "A");
        int separators = 0;
        for (auto* item : menu.getItems())
            separators += item->isSeparator ? 1 : 0;
        EXPECT_EQ (menu.getItems().size(), c.items) << c.calls.joinIntoString (",");
        EXPECT_EQ (separators, c.separators) << c.calls.joinIntoString (",");
    }

    // A copied sub-menu does not follow the caller's menu.
    VTPopupMenu menu;
    {
        // The inner scope destroys this menu before the checks below, so they pass only if the
        // entry holds a copy of its own. The copy is taken when the entry is added, which is why
        // "Later" is missing from it and the size stays 1.
        VTPopupMenu sub;
        sub.addItem (10, "First");
        menu.addCustomItem (3, new SizedEntry (100, 20), &sub, 9);
        sub.addItem (11, "Later");
    }
    // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE (menu.getItems()[0]->subMenu, nullptr);
    EXPECT_EQ (menu.getItems()[0]->subMenu->getItems().size(), 1);
    EXPECT_EQ (menu.getItems()[0]->groupId, 9);

    // A null component gives a plain enabled item; a section header is a non-triggering entry named by its text.
    menu.addCustomItem (4, nullptr);
    // Index 1, since the entry with the sub-menu is already at index 0.
    EXPECT_EQ (menu.getItems()[1]->customComponent, nullptr);
    EXPECT_TRUE (menu.getItems()[1]->isEnabled);
    menu.addSectionHeader ("Sort by");
    const auto* header = menu.getItems().getLast();
    EXPECT_EQ (header->itemId, VTPopupMenu::sectionHeaderId);
    ASSERT_NE (header->customComponent, nullptr);
    EXPECT_EQ (header->customComponent->getName(), "Sort by");
    EXPECT_FALSE (header->customComponent->isTriggeredAutomatically);

    // A copy has fresh results.
    menu.callBack (5, 6);
    // The menu is itself a result receiver, and callBack has just stored 5 and 6 in its itemId and
    // groupId. The copy takes the entries but must start from zeros, or it would report a choice
    // that was never made in it.
    VTPopupMenu copy (menu);
    EXPECT_EQ (copy.itemId, 0);
    EXPECT_EQ (copy.groupId, 0);
}

// Checks the window position as a pure function of item sizes, options, target and area. No window
// is opened, so the numbers do not depend on the display.
TEST_F (PopupMenuTest, PlacementAsData)
{
    const juce::Rectangle<int> P (0, 0, 1000, 800);
    struct Case
    {
        const char* name;
        juce::Rectangle<int> target;
        bool aligned;
        std::function<void (VTPopupMenu::Options&)> set;
        juce::Rectangle<int> expected;
    };
    // Three rows of 100 by 20 stack to a body of 100 by 60; the expected rectangles below are
    // built from that size.
    const auto three = sizesOf (3, 100, 20);
    // Under the first target the window starts at 100 + 20 = 120. At the bottom, 780 + 60 would
    // pass 800, so the window goes above the target, at 760 - 60 = 700. Beside the rectangle near
    // the right edge, 990 + 100 would pass 1000, so it goes to the left, at 950 - 100 = 850. With
    // placedAtTarget it is not pushed back: it stays at (990, 795) although it then leaves the
    // area.
    const Case cases[] = {
        { "under a rectangle", { 100, 100, 50, 20 }, true, [] (auto&) {}, { 100, 120, 100, 60 } },
        { "over a rectangle at the bottom", { 100, 760, 50, 20 }, true, [] (auto&) {}, { 100, 700, 100, 60 } },
        { "centred under, inset",
          { 107, 107, 200, 30 },
          true,
          [] (auto& o)
          {
              // The inset adds 7 px on each side, so a body of 200 by 60 needs a window of 214 by
              // 74. The body lies at x 107, in line with the target, and at y 107 + 30 = 137;
              // subtracting the 7 px gives the window's (93, 130).
              o.centredOnTarget = true;
              o.shadowInset = true;
              o.minWidth = 200;
          },
          { 93, 130, 214, 74 } }, // the content (7 px in) lines up with the box
        { "beside a point, arrow", { 300, 200, 0, 0 }, false, [] (auto& o) { o.withArrow = true; }, { 300, 187, 100, 60 } },
        { "beside a point, arrow and inset",
          { 300, 200, 0, 0 },
          false,
          [] (auto& o)
          {
              // Without the inset the window starts 13 px above the point, at 187. With it, the
              // window starts at 173 and its body at 180. The x stays at the target's 300 in both
              // cases.
              o.withArrow = true;
              o.shadowInset = true;
          },
          { 300, 173, 114, 74 } },
        { "lower half, arrow", { 300, 600, 0, 0 }, false, [] (auto& o) { o.withArrow = true; }, { 300, 553, 100, 60 } },
        { "lower half, arrow and inset",
          { 300, 600, 0, 0 },
          false,
          [] (auto& o)
          {
              // In the lower half the bottom edge is the fixed one: 553 + 60 and 539 + 74 both
              // give 613, so the inset makes the window grow upwards.
              o.withArrow = true;
              o.shadowInset = true;
          },
          { 300, 539, 114, 74 } },
        { "beside a rectangle, left at the right edge", { 950, 100, 40, 20 }, false, [] (auto&) {}, { 850, 100, 100, 60 } },
        { "placed at target off the area",
          { 990, 790, 10, 5 },
          true,
          [] (auto& o) { o.placedAtTarget = true; },
          { 990, 795, 100, 60 } },
    };
    for (const auto& c : cases)
    {
        VTPopupMenu::Options options;
        c.set (options);
        // The last argument is an empty chain, meaning a root menu with no parent window to take
        // into account.
        const auto placement = VTPopupMenuLayout::place (three, options, c.target, P, c.target, c.aligned, {});
        EXPECT_EQ (placement.windowPos, c.expected) << c.name;
    }

    // The arrow's point in the upper half: the body (inset by 7) starts 20 px above it; in the lower half the
    // window's bottom is 13 px below it.
    VTPopupMenu::Options arrow;
    arrow.withArrow = arrow.shadowInset = true;
    EXPECT_EQ (VTPopupMenuLayout::place (three, arrow, { 300, 200, 0, 0 }, P, {}, false, {}).windowPos.getY() + 7, 200 - 20);
    EXPECT_EQ (VTPopupMenuLayout::place (three, arrow, { 300, 600, 0, 0 }, P, {}, false, {}).windowPos.getBottom(), 613);

    // A sub-menu window covering its parent hides when the mouse leaves it.
    VTPopupMenuLayout::Chain chain;
    chain.isSubMenu = true;
    // The parent's window is exactly as wide as the target row, so a sub-menu beside the row does
    // not cover it.
    chain.parentWindowPos = { 100, 100, 100, 60 };
    EXPECT_FALSE (VTPopupMenuLayout::place (three, {}, { 100, 100, 100, 20 }, P, {}, false, chain).hideOnExit);
    // Now the parent spans x 150 to 350. A 100 px wide window to the right of the target takes x
    // 200 to 300, which lies on top of the parent, so it has to hide on exit to uncover the parent
    // again.
    chain.parentWindowPos = { 150, 100, 200, 60 };
    EXPECT_TRUE (VTPopupMenuLayout::place (three, {}, { 100, 100, 100, 20 }, P, {}, false, chain).hideOnExit);
}

TEST_F (PopupMenuTest, ColumnsAsData)
{
    // One row of the column test: the item sizes, the limits put into the options, and the layout
    // expected from them.
    struct Case
    {
        const char* name;
        juce::Array<juce::Point<int>> sizes;
        // A 0 in the first four leaves that limit unset: the number of columns is then chosen by
        // the layout, and the width follows the items. maxHeight is not an option but the height
        // passed to the layout call.
        int maxColumns, minWidth, maxWidth, standardHeight, maxHeight;
        // contentHeight is the height of the tallest column, visibleHeight the part of it that is
        // shown. They differ only in the cases that scroll.
        int columns, width, contentHeight, visibleHeight;
        bool scrolls;
    };
    // 100 rows of 30 px need 3000 px. In one column, 776 px of that are shown and the rest
    // scrolls. Left free, the layout takes four columns of 25 rows: 25 * 30 = 750 fits, while
    // three columns would need 34 rows, or 1020 px. The width is then 4 * 120 = 480.
    const Case cases[] = {
        { "fits", sizesOf (5, 120, 30), 0, 0, 0, 0, 776, 1, 120, 150, 150, false },
        { "one column overflowing scrolls", sizesOf (100, 120, 30), 1, 0, 0, 0, 776, 1, 120, 3000, 776, true },
        { "spread over columns", sizesOf (100, 120, 30), 0, 0, 0, 0, 776, 4, 480, 750, 750, false },
        { "minimum width", sizesOf (2, 50, 20), 0, 200, 0, 0, 776, 1, 200, 40, 40, false },
        { "maximum width", sizesOf (2, 5000, 20), 1, 0, 300, 0, 776, 1, 300, 40, 40, false },
        { "standard height is the least width", sizesOf (2, 10, 20), 0, 0, 0, 35, 776, 1, 35, 40, 40, false },
        { "5,000 rows in one column", sizesOf (5000, 200, 35), 1, 0, 0, 0, 400, 1, 200, 175000, 400, true },
    };
    for (const auto& c : cases)
    {
        VTPopupMenu::Options options;
        options.maxColumns = c.maxColumns;
        options.minWidth = c.minWidth;
        options.maxWidth = c.maxWidth;
        options.standardItemHeight = c.standardHeight;
        // 976 is the width available to all columns together; the four columns of 120 px stay well
        // below it.
        const auto columns = VTPopupMenuLayout::layoutMenuItems (c.sizes, options, 976, c.maxHeight);
        EXPECT_EQ (columns.numColumns, c.columns) << c.name;
        EXPECT_EQ (columns.width, c.width) << c.name;
        EXPECT_EQ (columns.contentHeight, c.contentHeight) << c.name;
        EXPECT_EQ (columns.visibleHeight, c.visibleHeight) << c.name;
        EXPECT_EQ (columns.needsToScroll, c.scrolls) << c.name;
    }

    // Bringing an item into view: the window moves as far as the area allows, the rest is scrolled.
    const juce::Rectangle<int> U (0, 0, 1000, 800);
    auto scrolled = VTPopupMenuLayout::bringIntoView ({ 100, 100, 200, 400 }, 0, 1000, 30, -1, U);
    EXPECT_EQ (scrolled.windowPos.getY(), 0);
    // The item should end up 346 px down the 400 px window, which leaves 24 px under its 30 px.
    // From 1000 that is a move of 654 px: the window covers 100 of them by going from y 100 to 0,
    // and the remaining 554 are scrolled.
    EXPECT_EQ (scrolled.childYOffset, 1000 - 346 - 100);
    scrolled = VTPopupMenuLayout::bringIntoView ({ 100, 100, 200, 400 }, 0, 30, 30, -1, U); // already in view
    EXPECT_EQ (scrolled.windowPos.getY(), 100);
    EXPECT_EQ (scrolled.childYOffset, 0);
    // At a height of 90 px the window is left unscrolled even though the item at 1000 is far
    // outside it.
    scrolled = VTPopupMenuLayout::bringIntoView ({ 100, 100, 200, 90 }, 0, 1000, 30, -1, U); // too small to bother
    EXPECT_EQ (scrolled.childYOffset, 0);
}

TEST_F (PopupMenuTest, AWindowShowsItsItemsButATrailingSeparator)
{
    MenuHost host;
    VTPopupMenu menu;
    menu.addItem (1, "One");
    menu.addSeparator();
    menu.addItem (2, "Two");
    menu.addSeparator();
    VTPopupMenu::Options options;
    options.targetArea = { 200, 200, 40, 20 };
    showWith (menu, options,
              [] (MenuWindow& w)
              {
                  // Four entries were added but only three get a component, as the last separator
                  // has nothing to divide. The ASSERT also guards the index used next.
                  ASSERT_EQ (w.items.size(), 3);
                  EXPECT_TRUE (w.items[1]->item.isSeparator);
                  EXPECT_EQ (w.getName(), "menu");
                  EXPECT_TRUE (w.isOnDesktop());
                  EXPECT_EQ (w.getY(), 220); // under the target
              });
}

TEST_F (PopupMenuTest, OneColumnOverflowingScrollsWithTheDownArrowOnly)
{
    MenuHost host;
    VTPopupMenu menu;
    // Enough items to overflow the 700 px host whatever the height of a row.
    for (int i = 1; i <= 200; ++i)
        menu.addItem (i, "Item " + juce::String (i));
    VTPopupMenu::Options options;
    options.targetArea = { 100, 10, 0, 0 };
    options.maxColumns = 1;
    // With a parent component the menu is a child of the host window, so its size is limited by
    // the host and not by the screen.
    options.parentComponent = &host.window;
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  EXPECT_EQ (w.numColumns, 1);
                  EXPECT_TRUE (w.needsToScroll);
                  // 24 px of the host's height are kept free: 700 - 24 = 676.
                  EXPECT_EQ (w.getHeight(), host.window.getHeight() - 24);
                  EXPECT_FALSE (w.isTopScrollZoneActive());
                  EXPECT_TRUE (w.isBottomScrollZoneActive());
                  const auto now = juce::Time::getCurrentTime();
                  // The event is built by hand and given straight to the window, so the test does
                  // not depend on where the pointer is.
                  const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                                0.0f, &w, &w, now, {}, now, 1, false);
                  // A negative delta scrolls down; -0.1 moves the content by 24 px. As soon as the
                  // offset is above 0 there is something hidden at the top, so the upper zone
                  // becomes active as well.
                  w.mouseWheelMove (event, { 0.0f, -0.1f, false, false, false });
                  EXPECT_EQ (w.childYOffset, 24);
                  EXPECT_TRUE (w.isTopScrollZoneActive());
              });
}

// Drives the menu through the host's peer, so the keys take the same way to the modal menu as real
// ones. Only the ids 7 and 30 can be chosen in the root menu, which makes each step of the
// highlight predictable.
TEST_F (PopupMenuTest, KeysMoveChooseOpenAndClose)
{
    MenuHost host;
    VTPopupMenu menu;
    menu.addSectionHeader ("Header");
    menu.addItem (0, "No id");
    menu.addItem (5, "Disabled", false);
    menu.addSeparator();
    menu.addItem (7, "Seven");
    VTPopupMenu sub;
    // The id 0 makes this entry unselectable, so opening the sub-menu has to land on 21 and not on
    // the first row.
    sub.addItem (0, "Sub header-like");
    sub.addItem (21, "Collection A");
    sub.addItem (22, "Collection B");
    // Both an entry with a sub-menu and a choosable one: Right opens the sub-menu, while Return on
    // the entry itself reports 30 with group 9.
    menu.addCustomItem (30, new SizedEntry (150, 25), &sub, 9);

    VTPopupMenu::Options options;
    options.targetArea = { 300, 300, 0, 0 };
    options.parentComponent = &host.window;
    // The menu serves as its own receiver, so the choice can be read back from menu.itemId and
    // menu.groupId.
    options.resultReceiver = &menu;

    // Down skips the header, the id 0, the disabled item and the separator; Return reports id and group.
    int result = showWith (menu, options,
                           [&] (MenuWindow& w)
                           {
                               EXPECT_TRUE (host.key (juce::KeyPress::downKey));
                               // Nothing is highlighted until the first key or mouse move, so the
                               // pointer is checked before it is used.
                               ASSERT_NE (w.currentChild, nullptr);
                               EXPECT_EQ (w.currentChild->item.itemId, 7);
                               host.key (juce::KeyPress::downKey);
                               EXPECT_EQ (w.currentChild->item.itemId, 30);
                               host.key (juce::KeyPress::downKey); // round to the first choosable item
                               EXPECT_EQ (w.currentChild->item.itemId, 7);
                               host.key (juce::KeyPress::upKey);
                               EXPECT_EQ (w.currentChild->item.itemId, 30);

                               // Right opens the sub-menu on its first selectable item; Left closes it and keeps the parent's
                               // item.
                               EXPECT_TRUE (host.key (juce::KeyPress::rightKey));
                               ASSERT_TRUE (w.isSubMenuVisible());
                               ASSERT_NE (w.activeSubMenu->currentChild, nullptr);
                               EXPECT_EQ (w.activeSubMenu->currentChild->item.itemId, 21);
                               EXPECT_TRUE (host.key (juce::KeyPress::leftKey));
                               EXPECT_FALSE (w.isSubMenuVisible());
                               EXPECT_EQ (w.currentChild->item.itemId, 30);
                               // The reopened sub-menu starts on 21 again, so a single Down
                               // reaches 22. Return there closes the whole chain, not just the
                               // sub-menu.
                               host.key (juce::KeyPress::rightKey);
                               host.key (juce::KeyPress::downKey);
                               EXPECT_EQ (w.activeSubMenu->currentChild->item.itemId, 22);
                               EXPECT_TRUE (host.key (juce::KeyPress::returnKey));
                           });
    EXPECT_EQ (result, 22);
    EXPECT_EQ (menu.itemId, 22);
    // The group belongs to the chosen entry: 22 was added without one, and the 9 of its parent
    // entry 30 is not passed on.
    EXPECT_EQ (menu.groupId, 0);

    // Escape: nothing chosen, a fresh receiver keeps its zeros.
    VTPopupResult receiver;
    // A new receiver is needed because the menu still holds 22 from the run above, which would
    // hide whether Escape writes anything.
    options.resultReceiver = &receiver;
    result = showWith (menu, options,
                       [&] (MenuWindow&)
                       {
                           host.key (juce::KeyPress::downKey);
                           EXPECT_TRUE (host.key (juce::KeyPress::escapeKey));
                       });
    EXPECT_EQ (result, 0);
    EXPECT_EQ (receiver.itemId, 0);
    EXPECT_EQ (receiver.groupId, 0);

    // Return on the custom item with a group reports that group.
    result = showWith (menu, options,
                       [&] (MenuWindow&)
                       {
                           // With nothing highlighted yet, Up goes to the last choosable entry,
                           // which is 30.
                           host.key (juce::KeyPress::upKey);
                           host.key (juce::KeyPress::returnKey);
                       });
    EXPECT_EQ (result, 30);
    EXPECT_EQ (receiver.groupId, 9);
}

TEST_F (PopupMenuTest, UnusedKeysGoToTheKeyTarget)
{
    MenuHost host;
    // Records each key that reaches it and replies with answer, so the test can tell whether the
    // menu passes the reply on.
    struct Target : juce::Component
    {
        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.add (key.getKeyCode());
            return answer;
        }
        juce::Array<int> keys;
        bool answer = true;
    } target;

    VTPopupMenu menu;
    menu.addItem (1, "One");
    VTPopupMenu::Options options;
    options.targetArea = { 300, 300, 0, 0 };
    options.keyTarget = &target;
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  // The window's handler is called directly, because its return value is what is
                  // tested: it must be the target's own answer, first true and then false.
                  EXPECT_TRUE (w.keyPressed (juce::KeyPress ('a')));
                  target.answer = false;
                  EXPECT_FALSE (w.keyPressed (juce::KeyPress ('b')));
                  // Down is used by the menu itself. It returns true although the target would
                  // answer false, and the list of keys checked below shows that the target never
                  // saw it.
                  EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
              });
    EXPECT_EQ (target.keys, juce::Array<int> ({ 'a', 'b' }));

    // Without a key target the key is not used.
    options.keyTarget = nullptr;
    showWith (menu, options, [&] (MenuWindow& w) { EXPECT_FALSE (w.keyPressed (juce::KeyPress ('a'))); });
}

TEST_F (PopupMenuTest, UnchoosableItemsAndNonTriggeringEntriesNeverClose)
{
    MenuHost host;
    // The plain pointer is kept only to look at the entry from the script, which runs while the
    // menu holding it is still open.
    auto* display = new SizedEntry (150, 30, false);
    VTPopupMenu menu;
    menu.addItem (0, "No id");
    menu.addItem (4, "Disabled", false);
    menu.addSectionHeader ("Header");
    menu.addCustomItem (8, display);
    VTPopupMenu::Options options;
    options.targetArea = { 300, 300, 0, 0 };
    options.parentComponent = &host.window;
    const int result = showWith (menu, options,
                                 [&] (MenuWindow& w)
                                 {
                                     // Each entry is highlighted and triggered by direct calls,
                                     // since the keys would skip most of these. The display-only
                                     // entry has a valid id, 8, so it is its non-triggering flag
                                     // alone that keeps the menu open.
                                     for (auto* item : w.items)
                                     {
                                         w.setCurrentlyHighlightedChild (item);
                                         w.triggerCurrentlyHighlightedItem();
                                         EXPECT_TRUE (w.isVisible());
                                         EXPECT_FALSE (w.exitingModalState) << item->item.text;
                                     }
                                     // The display-only entry was highlighted like any other.
                                     EXPECT_TRUE (display->isHighlighted);
                                 });
    // The menu was closed by showWith and not by a choice, so the result is 0.
    EXPECT_EQ (result, 0);
}

TEST_F (PopupMenuTest, MouseReleaseGraceHoverScrollAndClicks)
{
    MenuHost host;
    VTPopupMenu menu;
    // Sixty rows do not fit into the 300 px set below, so the same menu serves for the clicks and
    // for the scrolling.
    for (int i = 1; i <= 60; ++i)
        menu.addItem (i, "Row " + juce::String (i));
    VTPopupMenu::Options options;
    options.targetArea = { 300, 60, 0, 0 };
    options.maxColumns = 1;
    options.maxHeight = 300;
    options.parentComponent = &host.window;

    // A press and release at once over an item neither chooses nor closes; later it chooses.
    int result = showWith (menu, options,
                           [&] (MenuWindow& w)
                           {
                               // A point 50 px below the top edge lies over one of the first rows
                               // of the unscrolled list.
                               const auto over = w.getScreenBounds().getPosition() + juce::Point<int> (20, 50);
                               host.mouse (over, juce::ModifierKeys::leftButtonModifier);
                               host.mouse (over);
                               // Gives the menu time to act on the click, so that a late close
                               // would be noticed; the time is kept short to stay within the grace
                               // period.
                               vt::test::runMessageLoopFor (60);
                               EXPECT_FALSE (w.exitingModalState);
                               ASSERT_NE (w.currentChild, nullptr);
                               const int under = w.currentChild->item.itemId;
                               EXPECT_GT (under, 0);
                               // Together with the 60 ms before, at least 320 ms have now passed
                               // since the first click, and the same press and release counts as a
                               // choice.
                               vt::test::runMessageLoopFor (260);
                               host.mouse (over, juce::ModifierKeys::leftButtonModifier);
                               host.mouse (over);
                               // Checked before the message loop runs again, while the closing
                               // window still exists.
                               EXPECT_TRUE (w.exitingModalState);
                           });
    EXPECT_GT (result, 0);
    // The row's exact id depends on the row height, so the test only asks for one near the top.
    EXPECT_LT (result, 10);

    // Resting in the bottom zone scrolls faster and faster and stops at the end.
    result = showWith (menu, options,
                       [&] (MenuWindow& w)
                       {
                           // 5 px above the bottom edge, inside the zone that scrolls while the
                           // pointer rests in it. No button is pressed, so nothing is chosen.
                           const auto zone = w.getScreenBounds().getBottomLeft() + juce::Point<int> (20, -5);
                           // Every step of the scroll moves the items' holder: each offset is seen, however many
                           // steps a busy machine fits between two looks of the wait below.
                           juce::Array<int> offsets { w.childYOffset };
                           // A local class cannot capture variables, so the window and the list
                           // are handed to it as references.
                           struct Steps : juce::ComponentListener
                           {
                               MenuWindow& window;
                               juce::Array<int>& seen;
                               Steps (MenuWindow& m, juce::Array<int>& s) : window (m), seen (s) { }
                               void componentMovedOrResized (juce::Component&, bool moved, bool) override
                               {
                                   // Resizes are ignored, and so is a move that leaves the offset
                                   // as it was; a repeated value would otherwise count as a step
                                   // of 0 rows.
                                   if (moved)
                                       seen.addIfNotAlreadyThere (window.childYOffset);
                               }
                           } steps (w, offsets);
                           w.itemParent().addComponentListener (&steps);
                           host.mouse (zone);
                           // The largest possible offset: the height of all rows less the part
                           // that is visible.
                           const auto limit = w.contentHeight - w.visibleItemHeight();
                           vt::test::runMessageLoopUntil ([&] { return w.childYOffset >= limit; }, 10000);
                           // The listener lives on this script's stack while the window outlives
                           // the script, so it must be removed before the script ends.
                           w.itemParent().removeComponentListener (&steps);
                           EXPECT_EQ (w.childYOffset, limit);
                           EXPECT_FALSE (w.isBottomScrollZoneActive());
                           // Three offsets are the least with which the loop below checks
                           // anything: two steps, of which the last is skipped.
                           EXPECT_GE (offsets.size(), 3);
                           const int step = w.items[0]->getHeight();
                           // The last step is left out, because it is cut off at the limit and
                           // need not be a whole number of rows. With rows of 20 px and offsets 0,
                           // 20, 60, 95, the steps 20 and 40 are checked and the 35 is not.
                           for (int i = 1; i + 1 < offsets.size(); ++i)
                           {
                               EXPECT_EQ ((offsets[i] - offsets[i - 1]) % step, 0) << "whole rows";
                               EXPECT_LE (offsets[i] - offsets[i - 1], 4 * step);
                           }
                           // The pointer is still in the zone, so a scroll that ran past the end
                           // would show up during this wait.
                           vt::test::runMessageLoopFor (100);
                           EXPECT_EQ (w.childYOffset, limit);
                       });
    EXPECT_EQ (result, 0);
}

TEST_F (PopupMenuTest, TheAttachedComponentAndFocusCloseTheMenu)
{
    MenuHost host;
    juce::Component button;
    button.setBounds (10, 10, 80, 30);
    host.window.addAndMakeVisible (button);
    VTPopupMenu menu;
    menu.addItem (1, "One");
    VTPopupMenu::Options options;
    options.targetArea = button.getScreenBounds();
    options.targetComponent = &button;

    // A click on the attached component goes through the dismiss command, after the click.
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  const auto onButton = button.getScreenBounds().getCentre();
                  host.mouse (onButton, juce::ModifierKeys::leftButtonModifier);
                  // The press alone must leave the menu open; it closes only after the release, by
                  // a message that the wait below lets through.
                  EXPECT_FALSE (w.exitingModalState);
                  host.mouse (onButton);
                  // The wait runs the message loop, which can delete the closed window. The safe
                  // pointer turns null in that case, and null has to be tested before the window
                  // is read.
                  EXPECT_TRUE (vt::test::runMessageLoopUntil ([closing = juce::Component::SafePointer<MenuWindow> (&w)]
                                                              { return closing == nullptr || closing->exitingModalState; },
                                                              2000));
              });

    // A click elsewhere closes it at once.
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  // Inside the host window, which spans 50 to 850 across and 50 to 750 down, but
                  // away from both the button and the menu. The press is enough to close the menu.
                  host.mouse ({ 700, 650 }, juce::ModifierKeys::leftButtonModifier);
                  EXPECT_TRUE (w.exitingModalState);
                  // Releases the button, so that the next menu does not open with it still held
                  // down.
                  host.mouse ({ 700, 650 });
              });

    // The attached component deleted while the menu is open: the next tick closes it with no choice.
    auto doomed = std::make_unique<juce::Component>();
    // Held by a unique_ptr so that the script can delete the component while the menu is showing.
    doomed->setBounds (10, 60, 80, 30);
    host.window.addAndMakeVisible (*doomed);
    options.targetComponent = doomed.get();
    options.resultReceiver = &menu;
    // Sets the receiver to zeros before the run, so that a choice made during it would show as a
    // non-zero id.
    menu.callBack (0, 0);
    const int result
        = showWith (menu, options,
                    [&] (MenuWindow& w)
                    {
                        // Highlights the item first, so that there is a candidate which the forced
                        // close could wrongly report.
                        host.key (juce::KeyPress::downKey);
                        doomed.reset();
                        EXPECT_TRUE (vt::test::runMessageLoopUntil ([closing = juce::Component::SafePointer<MenuWindow> (&w)]
                                                                    { return closing == nullptr || closing->exitingModalState; },
                                                                    2000));
                    });
    EXPECT_EQ (result, 0);
    EXPECT_EQ (menu.itemId, 0);
}

TEST_F (PopupMenuTest, EntriesDrawTheirLinesInTheMenuTheyAreShownIn)
{
    MenuHost host;
    // These entries are built while the menu is still being filled, so "Drums" cannot know at that
    // point that others follow it. They are also given a pointer to this menu, although the window
    // will show the copy made when it is added below.
    VTPopupMenu sub;
    for (auto name : { "Drums", "Keys", "Vox" })
        sub.addCustomItem (100 + sub.getItems().size(), new VTPopupContextMenuItem (name, (VTIcomoonIcons::ICON)0, &sub, false),
                           nullptr, 9);
    VTPopupMenu menu;
    menu.addCustomItem (1, new VTPopupContextMenuHeader ("Kick 01", (VTIcomoonIcons::ICON)0xE995, &menu, false));
    menu.addCustomItem (2, new VTPopupContextMenuItem ("Add to", (VTIcomoonIcons::ICON)0xE995, &menu, true), &sub);
    menu.addCustomItem (3, new VTPopupContextMenuItem ("Delete", (VTIcomoonIcons::ICON)0xE995, &menu, false));

    VTPopupMenu::Options options;
    options.targetArea = { 200, 150, 0, 0 };
    options.arrowTarget = { 200, 150 };
    options.parentComponent = &host.window;
    options.withArrow = options.shadowInset = true;
    options.maxColumns = 1;
    options.standardItemHeight = 35;
    // Taken from the current theme, so the test looks for the same colour that the entries draw
    // with.
    const auto line = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getPopupMenuLineSeparatorColour();

    // For each entry from the given index on, tells whether it draws a separator line. Each one is
    // painted on its own and only its lowest pixel row is searched for the line colour.
    const auto linesOf = [&] (MenuWindow& w, int from)
    {
        juce::Array<bool> lines;
        for (auto* item : w.items)
        {
            if (w.items.indexOf (item) < from)
                continue;
            auto* entry = item->item.customComponent.get();
            const auto image = vt::test::paintComponent (*entry);
            lines.add (vt::test::hasColourIn (image, { 0, entry->getHeight() - 1, entry->getWidth(), 1 }, line, 3, 0xF0));
        }
        return lines;
    };
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  // Starts at 1 to leave out the header. "Add to" has an entry below it and draws
                  // a line, "Delete" is the last and draws none.
                  EXPECT_EQ (linesOf (w, 1), juce::Array<bool> ({ true, false }));
                  // The first Down lands on the header entry, which was added with the id 1, and
                  // the second on "Add to".
                  host.key (juce::KeyPress::downKey);
                  host.key (juce::KeyPress::downKey);
                  ASSERT_EQ (w.currentChild->item.itemId, 2);
                  host.key (juce::KeyPress::rightKey);
                  ASSERT_TRUE (w.isSubMenuVisible());
                  // The sub-menu's entries read the sub-menu they are shown in: the last has no line.
                  EXPECT_EQ (linesOf (*w.activeSubMenu, 0), juce::Array<bool> ({ true, true, false }));
                  // Goes through the entry back to its menu: it must find all three entries there,
                  // since its place among them decides whether it draws a line.
                  EXPECT_EQ (w.activeSubMenu->items[0]->item.customComponent->getMenu()->getItems().size(), 3);
              });
}

TEST_F (PopupMenuTest, CustomEntriesGetTheWidthTheyAskFor)
{
    // The item inset around a custom entry is added to the entry's own width, never taken from it.
    MenuHost host;
    VTPopupMenu menu;
    // Two different widths show both effects: the column takes the wider one, and the entry of 150
    // px is stretched to 230 as well.
    menu.addCustomItem (1, new SizedEntry (150, 28));
    menu.addCustomItem (2, new SizedEntry (230, 28));
    // The shadow inset makes the window larger. Running both settings shows that this space is not
    // taken from the entries.
    for (const bool shadowInset : { false, true })
    {
        VTPopupMenu::Options options;
        options.targetArea = { 200, 200, 40, 20 };
        options.shadowInset = shadowInset;
        showWith (menu, options,
                  [&] (MenuWindow& w)
                  {
                      ASSERT_EQ (w.items.size(), 2);
                      for (auto* item : w.items)
                          EXPECT_EQ (item->item.customComponent->getWidth(), 230) << shadowInset;
                  });
    }
}

TEST_F (PopupMenuTest, BadCollectionNamesStayOnOneLineWithinTheWidth)
{
    MenuHost host (900, 700);
    juce::String controls;
    // Starts at 1 because a character 0 would end the string.
    for (juce::juce_wchar c = 1; c < 32; ++c)
        controls += juce::String::charToString (c);
    // An empty name, one far wider than the menu, a UTF-8 name given as bytes, and one with each
    // control character from 1 to 31 followed by text with a tab and a newline.
    const juce::StringArray names { "", juce::String::repeatedString ("x", 10000),
                                    juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d"),
                                    controls + "Tab\tNewline\nEnd" };
    VTPopupMenu menu;
    for (int i = 0; i < names.size(); ++i)
        menu.addCustomItem (100 + i, new VTPopupContextMenuItem (names[i], (VTIcomoonIcons::ICON)0, &menu, false), nullptr, 9);

    VTPopupMenu::Options options;
    options.targetArea = { 200, 150, 0, 0 };
    options.parentComponent = &host.window;
    options.maxColumns = 1;
    options.maxWidth = 320;
    options.shadowInset = true;
    showWith (menu, options,
              [&] (MenuWindow& w)
              {
                  // The maximum applies to the content; the shadow inset adds 7 px on each side,
                  // so the window may be 334 px wide.
                  EXPECT_LE (w.getWidth(), 320 + 14);
                  for (auto* item : w.items)
                  {
                      auto* entry = item->item.customComponent.get();
                      EXPECT_LE (entry->getRight(), 320);
                      const auto image = vt::test::paintComponent (*entry);
                      // The lowest pixel row is cut off because the separator line is drawn there
                      // and would stretch the bounds of the text down to it.
                      const auto ink
                          = vt::test::inkBounds (image.getClippedImage ({ 0, 0, image.getWidth(), image.getHeight() - 1 }), 0x40);
                      // A second line of text would make the bounds taller than this.
                      EXPECT_LE (ink.getHeight(), 22) << "one line";
                  }
              });

    // 5,000 of them scroll in one column.
    VTPopupMenu many;
    // The ids start at 1, since an entry with the id 0 cannot be chosen. The options of the menu
    // above are used again, so the single column and the maximum width still apply.
    for (int i = 0; i < 5000; ++i)
        many.addCustomItem (i + 1,
                            new VTPopupContextMenuItem ("Collection " + juce::String (i), (VTIcomoonIcons::ICON)0, &many, false),
                            nullptr, 9);
    showWith (many, options,
              [&] (MenuWindow& w)
              {
                  EXPECT_EQ (w.numColumns, 1);
                  EXPECT_TRUE (w.needsToScroll);
                  // The window is a child of the host, so its bottom edge is measured in the
                  // host's coordinates and can be compared with the host's height.
                  EXPECT_LE (w.getBottom(), host.window.getHeight());
              });
}

TEST_F (PopupMenuTest, DismissingAllClosesMenusInWindowsAndOnTheDesktop)
{
    MenuHost host;
    VTPopupMenu menu;
    menu.addItem (1, "One");
    VTPopupMenu::Options options;
    options.targetArea = { 300, 300, 0, 0 };
    // The first round has no parent, so the menu opens as a desktop window; in the second it is a
    // child of the host. The cast gives both elements the same type, which the list needs.
    for (auto* parent : { (juce::Component*)nullptr, &host.window })
    {
        options.parentComponent = parent;
        // Queued before showMenu blocks, so it runs inside the modal loop. It is the only thing
        // that can end the loop here, as no key or click is sent.
        juce::MessageManager::callAsync ([&] { VTPopupMenu::dismissAllActiveMenus(); });
        EXPECT_EQ (menu.showMenu (options), 0);
        // The closed window must also have left the list of active windows, or topWindow could
        // hand it to the next menu's script.
        EXPECT_TRUE (MenuWindow::getActiveWindows().isEmpty());
    }
}
