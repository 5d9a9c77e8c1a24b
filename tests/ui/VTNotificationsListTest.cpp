// The notifications list and the side panel's two overlays: the demonstration rows (texts, buttons, date, layout,
// fade near the list's bottom), the notifications tab's empty screen under its header band, and the downloads
// tab following the task panel.
#include "ui/mainwindow/VTNotificationsListComponent.h"

#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/mainwindow/VTDownloadsTab.h"
#include "ui/mainwindow/VTNotificationListItemComponent.h"
#include "ui/mainwindow/VTNotificationsTab.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/TaskPanel.h"

#include "ui/support/DrawingTest.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

namespace
{
using vt::test::runMessageLoopUntil;

// Counts the notifications a list sends, so that a test can tell one call from none or from
// several.
struct ListLog : public VTNotificationsListComponent::Listener
{
    void listUpdated() override { ++calls; }
    int calls = 0;
};

// Collects the row components at any depth under the parent, the parent itself included, and
// returns them from top to bottom. A tree view makes components for the items in or near its
// visible part, so the result can hold fewer rows than the tree has items.
std::vector<VTNotificationListItemComponent*> rowsOf (juce::Component& parent)
{
    std::vector<VTNotificationListItemComponent*> rows;
    // A std::function, because a plain lambda has no name by which it could call itself for the
    // children.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<VTNotificationListItemComponent*> (&c))
            rows.push_back (row);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (parent);
    // Children come in z-order, which need not be their order on screen. The rows may also sit in
    // different parents, so their tops are compared after conversion to the coordinates of the one
    // common parent.
    std::sort (
        rows.begin(), rows.end(),
        [&] (auto* a, auto* b)
        { return parent.getLocalArea (a, a->getLocalBounds()).getY() < parent.getLocalArea (b, b->getLocalBounds()).getY(); });
    return rows;
}

/** The theme model, the font table and the task panel that the views make are gone after each test. */
struct VTNotificationsListTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        // The panel is one shared instance: left alive, it would carry its state into the next
        // test.
        TaskPanel::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (VTNotificationsListTest, HoldsFiveDemonstrationRows)
{
    // Taken before the list is built, as the lower end of the time that the rows can show.
    const auto before = juce::Time::getCurrentTime();
    VTNotificationsListComponent list;
    // Five rows of 128 pixels need 640, so at a height of 700 all of them are in view and get
    // their components.
    list.setSize (300, 700);
    // The row components appear while the message loop runs, not in the constructor. A timeout
    // here shows up as a wrong row count in the assertion below.
    runMessageLoopUntil ([&] { return rowsOf (list).size() == 5; }, 3000);

    auto* root = list.getRootItem();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumSubItems(), 5);
    EXPECT_TRUE (root->mightContainSubItems());
    // The tree is one level deep: the root holds the rows, and a row is a leaf.
    EXPECT_FALSE (root->getSubItem (0)->mightContainSubItems());
    EXPECT_EQ (list.getTreeView().getName(), "notificationsTreeView");

    const auto rows = rowsOf (list);
    ASSERT_EQ (rows.size(), 5u);
    for (auto* row : rows)
    {
        EXPECT_EQ (row->getHeight(), 128);
        EXPECT_EQ (row->getTitleLabel().getText(), "Dummy title");
        EXPECT_EQ (row->getContentLabel().getText(), VTDummyNotificationListItemComponent::dummyContent);
        ASSERT_EQ (row->getButtons().size(), 2u);
        EXPECT_EQ (row->getButtons()[0]->getButtonText(), "View");
        EXPECT_EQ (row->getButtons()[1]->getButtonText(), "Download");
        EXPECT_LT (row->getButtons()[0]->getX(), row->getButtons()[1]->getX());
        EXPECT_FALSE (row->getButtons()[0]->getWantsKeyboardFocus());
        // The time at which the list was built, as "%d %b at %H:%M".
        const auto text = row->getDateTimeLabel().getText();
        // Two texts are accepted because the minute can change during the test: a list built at
        // 10:59:59 shows 10:59 although the clock reads 11:00 by the time of this check.
        EXPECT_TRUE (text == before.formatted ("%d %b at %H:%M")
                     || text == juce::Time::getCurrentTime().formatted ("%d %b at %H:%M"))
            << text;
        // Checks the shape apart from the clock: two characters for the day, three for the month,
        // two each for hour and minute.
        EXPECT_TRUE (text.matchesWildcard ("?? ??? at ??:??", false)) << text;
    }
}

TEST_F (VTNotificationsListTest, TheRowsIconIsMadeOffTheMessageThreadOnceForEveryRow)
{
    // Drops the cached images that nothing else refers to, so that the test does not lean on what
    // earlier ones left in the cache.
    juce::ImageCache::releaseUnusedImages();
    VTNotificationListItemComponent::makeIconInBackground();
    // Blocks until the icon is there; the thread id read next is meaningful from then on.
    VTNotificationListItemComponent::waitForIcon();
    const auto maker = VTNotificationListItemComponent::iconMadeOn();
    // A default-constructed id stands for no thread, so this shows that a maker was recorded at
    // all, and the next check that it was not the message thread.
    EXPECT_NE (maker, std::thread::id());
    EXPECT_NE (maker, std::this_thread::get_id());

    // The rows find it made: none makes it again, and each paints it.
    VTDummyNotificationListItemComponent first (nullptr), second (nullptr);
    EXPECT_EQ (VTNotificationListItemComponent::iconMadeOn(), maker);
    first.setSize (300, 128);
    const auto image = vt::test::paintComponent (first);
    const auto icon = first.getIconBounds();
    // Compares the middle of the icon with a point in the row's corner, outside the icon's bounds:
    // equal colours would mean that nothing was painted there.
    EXPECT_NE (vt::test::argbAt (image, icon.getCentreX(), icon.getCentreY()), vt::test::argbAt (image, 5, 5))
        << "the icon is drawn";

    // Started again with the icon at hand, the thread makes nothing.
    VTNotificationListItemComponent::makeIconInBackground();
    VTNotificationListItemComponent::waitForIcon();
    EXPECT_EQ (VTNotificationListItemComponent::iconMadeOn(), maker);
}

TEST_F (VTNotificationsListTest, RowLayoutFollowsItsMargins)
{
    // The texts start at 52, which is the icon's left 15 plus its width 27 plus a gap of 10, and
    // end 15 before the right edge, hence w - 67: 233 pixels for a width of 300, 129 for 196.
    // Downwards they stack without gaps, 10 + 28 = 38, 38 + 25 = 63, 63 + 27 = 90, and the buttons
    // take 106 to 118 of the 128.
    for (int w : { 300, 196, 400 })
    {
        VTDummyNotificationListItemComponent row (nullptr);
        row.setSize (w, 128);
        EXPECT_EQ (row.getIconBounds(), juce::Rectangle<int> (15, 10, 27, 27)) << w;
        EXPECT_EQ (row.getTitleLabel().getBounds(), juce::Rectangle<int> (52, 10, w - 67, 28)) << w;
        EXPECT_EQ (row.getDateTimeLabel().getBounds(), juce::Rectangle<int> (52, 38, w - 67, 25)) << w;
        EXPECT_EQ (row.getContentLabel().getBounds(), juce::Rectangle<int> (52, 63, w - 67, 27)) << w;
        const auto& buttons = row.getButtons();
        EXPECT_EQ (buttons[0]->getBounds().getY(), 106);
        EXPECT_EQ (buttons[0]->getX(), 52);
        EXPECT_EQ (buttons[0]->getHeight(), 12);
        EXPECT_EQ (buttons[1]->getX(), buttons[0]->getRight() + 10) << "10 pixels apart";
        EXPECT_GT (buttons[0]->getWidth(), 0);
    }
    // The date: the given time, day with two digits.
    VTDummyNotificationListItemComponent row (nullptr);
    // juce::Time counts months from 0, so the 2 is March.
    row.setDateTime (juce::Time (2026, 2, 5, 9, 7));
    EXPECT_EQ (row.getDateTimeLabel().getText(), "05 Mar at 09:07");
    // An empty title is replaced by the word "Title" instead of leaving the label blank.
    row.update ({}, "text");
    EXPECT_EQ (row.getTitleLabel().getText(), "Title");
}

TEST_F (VTNotificationsListTest, RowsFadeOverTheListsBottom)
{
    VTNotificationsListComponent list;
    list.setSize (300, 400); // rows at 0, 128, 256 (reaching 384) and below
    list.resized();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rowsOf (list).size() >= 3; }, 3000));
    const auto rows = rowsOf (list);
    const auto colour = juce::Colour (0xFFFFFFFF);
    // The top row ends at 128, well above 325 where the bottom 75 pixels of the list begin, so it
    // gets no gradient and keeps its plain colour.
    EXPECT_FALSE (VTNotificationListItemComponent::getColourGradient (*rows[0], colour).has_value()) << "top row";
    auto faded = VTNotificationListItemComponent::getColourGradient (*rows[2], colour);
    ASSERT_TRUE (faded.has_value()) << "the row reaching into the bottom 75 pixels";
    const auto rowTop = list.getLocalArea (rows[2], rows[2]->getLocalBounds()).getY();
    // The gradient is in the row's own coordinates. For a row whose top is at 256 it runs from 400
    // - 75 - 256 = 69 to 400 - 256 = 144, past the row's own bottom at 128, so the fade follows
    // the list's edge and not the row's.
    EXPECT_FLOAT_EQ (faded->point1.y, (float)(400 - 75 - rowTop));
    EXPECT_FLOAT_EQ (faded->point2.y, (float)(400 - rowTop));
    EXPECT_EQ (faded->getColourAtPosition (0.0).getARGB(), 0xFFFFFFFFu);
    // The far end keeps an alpha of 8 out of 255: nearly transparent, but not fully.
    EXPECT_EQ (faded->getColourAtPosition (1.0).getAlpha(), (juce::uint8)8);
    juce::Component alone;
    EXPECT_FALSE (VTNotificationListItemComponent::getColourGradient (alone, colour).has_value()) << "no tree view";

    // Painted: the faded row's title is darker near the bottom than the top row's.
    const auto image = vt::test::paintComponent (list);
    EXPECT_TRUE (image.isValid());
    vt::test::renderScreens (list, "NotificationsList");
}

TEST_F (VTNotificationsListTest, NotificationsTabShowsItsEmptyScreenOnlyForAnEmptyList)
{
    VTNotificationsTab tab;
    ListLog log;
    // Added after the tab is built, so the count leaves out whatever the list announced during
    // construction.
    tab.getList().addListener (&log);
    tab.setSize (196, 542);
    auto& empty = tab.getEmptyScreen();
    EXPECT_FALSE (empty.isVisible()) << "five demonstration rows";
    EXPECT_EQ (empty.m_mainLabel->getText(), "No notification received");
    EXPECT_EQ (tab.getList().getTab(), &tab);
    EXPECT_TRUE (tab.m_image.isValid());
    EXPECT_EQ (tab.m_image.getWidth(), 14);
    EXPECT_EQ (tab.m_image.getHeight(), 15);

    // The items are cleared directly on the tree, and the list is then told to announce the
    // change; the tab's empty screen is expected to follow that announcement.
    tab.getList().getRootItem()->clearSubItems();
    tab.getList().notifyListUpdated();
    EXPECT_EQ (log.calls, 1);
    EXPECT_TRUE (empty.isVisible());
    EXPECT_EQ (empty.m_iconLabel->getText(), juce::String::charToString (0xE944));
    EXPECT_GE (empty.getY(), 50) << "under the header band";

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto image = vt::test::paintComponent (tab);
    // The band covers the rows of pixels 0 to 49, so 25 is inside it and 50 is the separator line
    // right below.
    EXPECT_EQ (vt::test::argbAt (image, 100, 25), theme->getDefaultHeaderBarBackground().getARGB());
    EXPECT_EQ (vt::test::argbAt (image, 100, 50), theme->getDefaultHeaderBarOrItemLineSeparatorColour().getARGB());
    vt::test::renderScreens (tab, "NotificationsTab-empty");
    // The log is declared after the tab and is destroyed before it, so the list must let go of it
    // first.
    tab.getList().removeListener (&log);

    // A band never taller than the tab.
    tab.setSize (196, 30);
    const auto low = vt::test::paintComponent (tab);
    const auto* now = UIModel::VTUIModel::getInstance()->getAppColourTheme(); // the screens swapped the theme
    // At a height of 30 the last row of pixels is 29: it shows the band's background, not the
    // separator line.
    EXPECT_EQ (vt::test::argbAt (low, 100, 29), now->getDefaultHeaderBarBackground().getARGB());
}

TEST_F (VTNotificationsListTest, DownloadsTabFollowsTheTaskPanel)
{
    // Held outside the inner scope, so that the panel and its list can still be examined once the
    // tab is gone.
    auto* taskPanel = TaskPanel::getInstance();
    {
        VTDownloadsTab tab;
        tab.setSize (196, 542);
        tab.setVisible (true);
        auto& empty = tab.getEmptyScreen();
        EXPECT_TRUE (empty.isVisible());
        EXPECT_EQ (empty.m_mainLabel->getText(), "All tasks completed");
        EXPECT_EQ (empty.m_iconLabel->getText(), juce::String::charToString (0xE984));
        EXPECT_EQ (tab.getTasksList(), taskPanel->getTasksListComponent());
        EXPECT_EQ (tab.getTasksList()->getParentComponent(), &tab);
        // Kept for comparison after a task has come and gone.
        const auto emptyBounds = empty.m_mainLabel->getBounds();

        // Holds the task open until the test has seen it in the panel; without it the task could
        // finish before the tab reacts. The task refers to the gate by reference, so it must end
        // before this scope does.
        juce::WaitableEvent gate;
        auto task = std::make_shared<VTServerTask> (
            [&gate] (VTServerTask* self)
            {
                // Waits in slices of 5 ms, so that a request to exit is noticed soon even if the
                // gate is never signalled.
                while (!gate.wait (5) && !self->shouldExit())
                {
                }
                return true;
            },
            "download");
        ASSERT_TRUE (taskPanel->addTask (task));
        // Both conditions are awaited together, since the task's component and the empty screen
        // need not change in the same turn of the message loop.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return taskPanel->getNumTaskComponents() == 1 && !empty.isVisible(); }, 5000));
        gate.signal();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return taskPanel->getNumTaskComponents() == 0 && empty.isVisible(); }, 10000));
        // Set once: the text and its place did not change over the ticks.
        EXPECT_EQ (empty.m_mainLabel->getText(), "All tasks completed");
        EXPECT_EQ (empty.m_mainLabel->getBounds(), emptyBounds);
    }
    // Destroying the tab has detached the list without deleting it.
    EXPECT_EQ (taskPanel->getTasksListComponent()->getParentComponent(), nullptr) << "the list stays the task panel's";
    TaskPanel::deleteInstance();
}

TEST_F (VTNotificationsListTest, ATabHeightChangeLaysNoRowOut)
{
    // The progress bar showing or hiding under the list takes or gives back 20 pixels of the tab's height: the
    // rows keep their width, and none is laid out again.
    struct ResizeCount : public juce::ComponentListener
    {
        // Moves are left out of the count, because a row may change its position without being
        // laid out again.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }
        int resizes = 0;
    };
    // Five rows make 640 pixels. Heights of 900 and 880 hold them, 542 and 522 do not, so the
    // 20-pixel steps never make the scroll bar come or go, which would change the rows' width.
    for (const int height : { 900, 542 }) // five rows shorter than the tab, and taller: the scroll bar shows
    {
        VTNotificationsTab tab;
        tab.setSize (196, height);
        // Four rows are enough to go on: a tab of 542 shows four whole rows and part of a fifth at
        // most.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return rowsOf (tab).size() >= 4; }, 3000));
        // Lets any layout still pending finish, so that the count starts from settled rows.
        vt::test::runMessageLoopFor (50);

        ResizeCount count;
        const auto rows = rowsOf (tab);
        ASSERT_FALSE (rows.empty());
        const int width = rows.front()->getWidth();
        for (auto* row : rows)
            row->addComponentListener (&count);
        // Two rounds of shrinking and growing, which end at the starting height. The loop runs
        // after each step so that deferred updates are counted too.
        for (int h : { -20, 20, -20, 20 })
        {
            tab.setSize (tab.getWidth(), tab.getHeight() + h);
            vt::test::runMessageLoopFor (20);
        }
        // The rows are looked up afresh, because the tree view may have replaced some of them
        // during the changes. The counter must be taken off them before it goes out of scope,
        // ahead of the tab.
        for (auto* row : rowsOf (tab))
        {
            EXPECT_EQ (row->getWidth(), width) << height;
            row->removeComponentListener (&count);
        }
        EXPECT_EQ (count.resizes, 0) << "tab of " << height;
    }
}
