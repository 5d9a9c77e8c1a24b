// The main window and its content with the demo user signed in against the emulator: the window's size, stored
// state and closing; the display check; the content's layout (compact at 850, the side panel widening under the
// mouse), the side-menu entry and tab restored and stored, the landing pages of a first start, window drags that
// click nothing and restore what each component had, the preview player its views find, and the screens.
#include "ui/mainwindow/VTLaunchWindow.h"
#include "app/MediaLibHelper.h"
#include "app/StatusItem.h"
#include "audio/AudioPlayManager.h"
#include "audio/PrelistenManager.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTPreferencesDialog.h"
#include "ui/mainwindow/VTAdditionalPanel.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowSidePanel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTPluginsItem.h"
#include "ui/mainwindow/VTSoundLibraryItem.h"
#include "ui/support/Screens.h"
#include "ui/support/SignedInTest.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/widgets/VTMainTopBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct VTLaunchWindowTest : SignedInTest
{
    // trayHostRunning is a static hook that decides whether closing may hide the window. Answering
    // yes makes the tests independent of the desktop they run on.
    void SetUp() override
    {
        SignedInTest::SetUp();
        VTLaunchWindow::trayHostRunning = [] { return true; };
    }

    // Puts the real check back, since the hook is static and would stay replaced for later tests.
    // It also covers the test that sets it to false, even when that one ends early on a failed
    // assertion.
    void TearDown() override
    {
        VTLaunchWindow::trayHostRunning = [] { return StatusItem::isTrayHostRunning(); };
        SignedInTest::TearDown();
    }

    /** A pointer event at a point of the window, as the display sends it. */
    static void mouse (juce::Component& window, juce::Point<int> local, juce::ModifierKeys buttons)
    {
        // Shared by all calls. Every event is stamped at least 50 ms after the one before, and
        // never earlier than the clock, so a burst of calls does not give JUCE several events with
        // one time.
        static juce::int64 time = juce::Time::currentTimeMillis();
        // Moves the real pointer too, because code may ask the desktop for the mouse position
        // instead of using the event's.
        juce::Desktop::setMousePosition (window.localPointToGlobal (local));
        // The peer works out what happened from the change of the buttons: none to left is a
        // press, left to left a drag, left to none a release. A click is therefore three calls:
        // move, press, release. The window must have a peer, so it has to be on the desktop first.
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), buttons,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            time = std::max (time + 50, juce::Time::currentTimeMillis()));
    }
};

} // namespace

TEST_F (VTLaunchWindowTest, TheDisplayHoldingMostOfTheWindowWinsALaterOneOnATie)
{
    juce::Array<juce::Rectangle<int>> displays;
    for (const auto& area : { juce::Rectangle<int> (0, 0, 1000, 800), juce::Rectangle<int> (1000, 0, 1000, 800),
                              juce::Rectangle<int> (2000, 0, 1600, 1000) })
        displays.add (area);
    // The displays lie side by side at x 0 to 1000, 1000 to 2000 and 2000 to 3600. A window at x
    // 900 to 1300 has 100 columns on the first and 300 on the second, so the second wins. At 800
    // to 1200 it is 200 each, and at 1900 to 2100 it is 100 each: the later display wins. A window
    // that touches none gives -1.
    struct Case
    {
        juce::Rectangle<int> window;
        int display;
    };
    for (const auto& c :
         { Case { { 100, 100, 400, 300 }, 0 }, Case { { 900, 100, 400, 300 }, 1 }, Case { { 800, 100, 400, 300 }, 1 },
           Case { { 1900, 0, 200, 100 }, 2 }, Case { { 5000, 0, 200, 100 }, -1 } })
        EXPECT_EQ (VTLaunchWindow::pickDisplay (displays, c.window), c.display) << c.window.toString();
    // No displays at all gives the same answer as a window off all of them.
    EXPECT_EQ (VTLaunchWindow::pickDisplay ({}, { 0, 0, 10, 10 }), -1);
}

TEST_F (VTLaunchWindowTest, AWindowOnADisplayOfAnotherSizeKeepsItsShareAndIsCentredVertically)
{
    // The size is scaled by display over last, separately for width and height. In the second case
    // 1000 / 1920 * 960 falls just short of 500 and becomes 499, and 800 / 1080 * 540 is 400. The
    // horizontal centre stays at the window's own 100 + 500 = 600, the vertical one becomes the
    // display's 270, which gives { 351, 70, 499, 400 }.
    struct Case
    {
        juce::Rectangle<int> window, display, last, expected;
    };
    for (const auto& c : {
             // Same size: nothing moves.
             Case { { 100, 50, 1050, 700 }, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, { 100, 50, 1050, 700 } },
             // Half the display: half the size (in single precision: 499); horizontal centre kept, vertical centre the display's.
             Case { { 100, 50, 1000, 800 },
                    { 1920, 0, 960, 540 },
                    { 0, 0, 1920, 1080 },
                    juce::Rectangle<int> (499, 400).withCentre ({ 600, 270 }) },
             // Truncated toward zero in single precision.
             Case { { 0, 0, 1050, 700 },
                    { 0, 100, 1366, 768 },
                    { 0, 0, 1920, 1080 },
                    juce::Rectangle<int> (747, 497).withCentre ({ 525, 484 }) },
             // No last known display (none was marked main): nothing to scale by.
             Case { { 10, 20, 1050, 700 }, { 0, 0, 1366, 768 }, {}, { 10, 20, 1050, 700 } },
         })
        EXPECT_EQ (VTLaunchWindow::refitToDisplay (c.window, c.display, c.last), c.expected) << c.display.toString();
}

TEST_F (VTLaunchWindowTest, TheWindowStartsCentredAtItsDefaultSizeAndStoresItsStateOnlyWhenItGoes)
{
    {
        // The windows of this test live in blocks of their own because the state is written when a
        // window is destroyed; what was stored can only be checked after the closing brace.
        VTLaunchWindow window (settings.get());
        EXPECT_EQ (window.getName(), "Velkora Harbex ");
        EXPECT_EQ (window.getWidth(), 1050);
        EXPECT_EQ (window.getHeight(), 700);
        // The user area leaves out task bars and docks, so the centre can differ from that of the
        // whole display. One pixel is allowed for the rounding of halves.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_LE (std::abs (window.getBounds().getCentreX() - screen.getCentreX()), 1);
        EXPECT_EQ (window.getContentComponent(), &window.getInterface());
        EXPECT_EQ (window.getInterface().getName(), "launchWindowInterface");
        EXPECT_EQ (window.getBorderThickness(), juce::BorderSize<int> (2));
        EXPECT_EQ (window.getContentComponentBorder(), juce::BorderSize<int> (0));
        window.setVisible (true);
        window.setBounds (40, 30, 900, 680);
        // Lets anything the move has posted run, so that a state stored late on a resize would be
        // caught by the next check.
        runMessageLoopFor (30);
        EXPECT_TRUE (makeSettings()->getValue (WINDOW_STATE_PROPERTY).isEmpty());
    }
    const auto stored = makeSettings()->getValue (WINDOW_STATE_PROPERTY);
    ASSERT_TRUE (stored.isNotEmpty());
    {
        // Reads the state the first window left. The position is not compared, only the size.
        VTLaunchWindow window (settings.get());
        EXPECT_EQ (window.getWidth(), 900) << stored;
        EXPECT_EQ (window.getHeight(), 680) << stored;
        // Too small when it goes (never laid out): the stored state stays.
        window.setResizeLimits (100, 100, 4000, 4000);
        // The window goes with this size at the end of the block, and the comparison below shows
        // that it did not replace the 900 x 680 state.
        window.setBounds (0, 0, 500, 400);
    }
    EXPECT_EQ (makeSettings()->getValue (WINDOW_STATE_PROPERTY), stored);

    // The first text cannot be parsed. The second has the form JUCE writes, with fs for full
    // screen, but places the window off every display. Both have to end at the default size and
    // not at 900 x 680.
    for (const auto* bad : { "not a state", "fs 90000 90000 900 680" })
    {
        settings->setValue (WINDOW_STATE_PROPERTY, juce::String (bad));
        VTLaunchWindow window (settings.get());
        EXPECT_EQ (window.getWidth(), 1050) << bad;
        EXPECT_EQ (window.getHeight(), 700) << bad;
        window.setBounds (0, 0, 599, 700); // not stored
    }
}

TEST_F (VTLaunchWindowTest, CloseHidesOrMinimisesWithoutATrayAndAnyThreadBringsItBack)
{
    VTLaunchWindow window (settings.get());
    window.setVisible (true);
    runMessageLoopFor (50);

    // The fixture answers that a tray host runs, so closing hides the window instead of destroying
    // it or ending the program.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());

    // Asks for the window from a thread that is not the message thread, where JUCE does not allow
    // a component to be shown directly.
    struct Shower : juce::Thread
    {
        explicit Shower (VTLaunchWindow& w) : juce::Thread ("shower"), window (w) { }
        void run() override { window.setVisibleWithDock (true); }
        VTLaunchWindow& window;
    } shower (window);
    shower.startThread();
    // The message thread is blocked during this wait and dispatches nothing. setVisibleWithDock
    // therefore has to hand its work over and return; if it waited for the message thread, the two
    // would block each other until the 2 seconds ran out.
    EXPECT_TRUE (shower.waitForThreadToExit (2000));
    // The handed-over work is done only once the message loop runs again, so the window is not
    // expected to be visible before this.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isVisible() && window.isOnDesktop(); }, 3000));
    EXPECT_FALSE (window.isMinimised());
    // Either answer will do, since it depends on the window manager whether a window brought to
    // the front also gets the keyboard focus.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window.hasKeyboardFocus (true) || window.isActiveWindow(); }, 3000));

    // Without a tray host, hiding would leave no way back: the window stays (minimised where a window manager
    // runs).
    VTLaunchWindow::trayHostRunning = [] { return false; };
    window.closeButtonPressed();
    EXPECT_TRUE (window.isVisible());
}

TEST_F (VTLaunchWindowTest, TheSidePanelIsCompactAtMost850WideAndWidensUnderTheMouse)
{
    VTLaunchWindowInterface content (settings.get());
    // At 850 and below the side panel is 68 wide and reduced, from 851 on it is 196. A content
    // narrower than 68 gives it all its width, so at 50 the tabbed panel starts at x 50 and is 0
    // wide.
    struct Case
    {
        int width;
        int sideWidth, tabbedX;
        bool reduced;
    };
    for (const auto& c : { Case { 1050, 196, 196, false }, Case { 851, 196, 196, false }, Case { 850, 68, 68, true },
                           Case { 600, 68, 68, true }, Case { 50, 50, 50, true } })
    {
        // One content goes through all widths in turn, so the steps also cover the change from
        // wide to compact without the window animation.
        content.setSize (c.width, 700);
        EXPECT_EQ (content.getSidePanel().getWidth(), c.sideWidth) << c.width;
        EXPECT_EQ (content.getSidePanel().m_reduced, c.reduced) << c.width;
        EXPECT_EQ (content.getTabbedPanel().getBounds(), juce::Rectangle<int> (c.tabbedX, 0, c.width - c.tabbedX, 700))
            << c.width;
        // The mask has to cover exactly the tabbed panel, whereas the top mask covers the side
        // panel as well.
        EXPECT_EQ (content.getTabbedPanelMask().getBounds(), content.getTabbedPanel().getBounds());
        EXPECT_EQ (content.getMaskComponent()->getBounds(), content.getLocalBounds());
        EXPECT_EQ (content.getSoundLibraryItem().getAdditionalPanel()->m_reduced, c.reduced);
    }

    // In a window: the pointer over the column widens it over the tabbed panel, leaving shrinks it back.
    VTLaunchWindow window (settings.get());
    // 850 is the widest compact size. The content border is 0, so the content is as wide as the
    // window and the side panel starts at 68.
    window.setBounds (20, 20, 850, 700);
    window.setVisible (true);
    auto& inner = window.getInterface();
    runMessageLoopFor (50);
    ASSERT_EQ (inner.getSidePanel().getWidth(), 68);

    // The pointer is first put outside the column, so that the next move is a real entry whatever
    // position it had before.
    mouse (window, { 600, 400 }, {});
    mouse (window, { 30, 400 }, {});
    EXPECT_TRUE (inner.m_mouseOverSidePanel);
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return inner.getSidePanel().getWidth() == 196; }, 1000));
    // Reaching 196 alone would also be true of a jump; the lower limit on the time tells the
    // animation apart from it.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 50u); // animated, not set at once
    // The tabbed panel keeps its place at 68. The widened column lies over it, so the content is
    // not laid out again each time the mouse passes.
    EXPECT_EQ (inner.getTabbedPanel().getX(), 68);
    EXPECT_FALSE (inner.getSidePanel().m_reduced);

    mouse (window, { 600, 400 }, {});
    // The flag changes with the mouse event itself, while the width and the reduced form follow
    // with the animation.
    EXPECT_FALSE (inner.m_mouseOverSidePanel);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return inner.getSidePanel().getWidth() == 68; }, 1000));
    EXPECT_TRUE (inner.getSidePanel().m_reduced);
    EXPECT_EQ (inner.getTabbedPanel().getX(), 68);
}

TEST_F (VTLaunchWindowTest, TheLastViewedEntryAndTabAreRestoredAndStored)
{
    // Null leaves the key out. "x" is read as 0, which is a valid entry, so the stored tab 2 still
    // applies to it; a number that names no item is a different case with its own test.
    struct Case
    {
        const char* parent; // null: absent
        const char* tab;
        int shown, shownTab;
    };
    for (const auto& c : { Case { nullptr, nullptr, 0, 0 }, Case { "0", "0", 0, 0 }, Case { "0", "2", 0, 2 },
                           Case { "1", "0", 1, 0 }, Case { "x", "2", 0, 2 } })
    {
        settings->clear();
        // Starts at 0 so that the check at the end of the round can tell the two entries apart:
        // the sound library turns it into 1, the plugins entry leaves it at 0.
        settings->setValue (LANDING_PAGE_PLUGINS_TAG, "0");
        if (c.parent != nullptr)
            settings->setValue (LAST_VIEWED_PARENT_TAB, juce::String (c.parent));
        if (c.tab != nullptr)
            settings->setValue (LAST_VIEWED_ACTIVE_TAB, juce::String (c.tab));
        // Written out before the content is built, so the later reads through makeSettings() start
        // from the same values.
        settings->saveIfNeeded();

        VTLaunchWindowInterface content (settings.get());
        const auto label = juce::String (c.parent != nullptr ? c.parent : "absent") + "/" + (c.tab != nullptr ? c.tab : "absent");
        EXPECT_EQ (content.getSidePanel().m_sideMenu->getActivePanel(), c.shown) << label;
        EXPECT_EQ (content.getTabbedPanel().getActiveLayer(), c.shown) << label;
        auto* item = content.getSidePanel().m_items[c.shown];
        EXPECT_EQ (item->getActiveTab(), c.shownTab) << label;
        // The side menu, the active layer and the shown content are kept by different objects.
        // Checking all of them shows that the restore went through to the tabbed panel and did not
        // only mark a button.
        EXPECT_EQ (content.getTabbedPanel().getCurrentContent(), item->getContent()) << label;
        // Showing the sound library brings the plugins landing page back for the next visit.
        EXPECT_EQ (makeSettings()->getIntValue (LANDING_PAGE_PLUGINS_TAG), c.shown == 0 ? 1 : 0) << label;
    }

    // A tab picked by the user is stored with its entry.
    settings->clear();
    VTLaunchWindowInterface content (settings.get());
    content.getSoundLibraryItem().getTabBar()->getTabButton ("Saved")->triggerClick();
    // The click is posted, so the stored tab appears only after the loop has run. "Saved" is the
    // third tab and is stored as index 2.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return makeSettings()->getIntValue (LAST_VIEWED_ACTIVE_TAB) == 2; }, 2000));
    EXPECT_EQ (makeSettings()->getIntValue (LAST_VIEWED_PARENT_TAB), 0);
}

TEST_F (VTLaunchWindowTest, AStoredEntryThatNamesNoItemShowsTheFirstItemAtItsFirstTab)
{
    // The first tab is picked, not only shown as active: picking it is what puts the item's content in the tabbed
    // panel, which would otherwise stay empty.
    for (const auto* parent : { "5", "-1" })
    {
        settings->clear();
        settings->setValue (LANDING_PAGE_PLUGINS_TAG, "0");
        settings->setValue (LAST_VIEWED_PARENT_TAB, juce::String (parent));
        settings->setValue (LAST_VIEWED_ACTIVE_TAB, "2");
        settings->saveIfNeeded();

        VTLaunchWindowInterface content (settings.get());
        auto* first = content.getSidePanel().m_items[0];
        EXPECT_EQ (content.getSidePanel().m_sideMenu->getActivePanel(), 0) << parent;
        EXPECT_EQ (content.getTabbedPanel().getActiveLayer(), 0) << parent;
        EXPECT_EQ (first->getActiveTab(), 0) << parent;
        // Checked on its own so that an empty tabbed panel is reported as such and not as a mere
        // difference between two pointers.
        ASSERT_NE (content.getTabbedPanel().getCurrentContent(), nullptr) << parent;
        EXPECT_EQ (content.getTabbedPanel().getCurrentContent(), first->getContent()) << parent;
    }
}

TEST_F (VTLaunchWindowTest, PickingThePluginEntryShowsItsLandingPageOverAnEmptyContent)
{
    // Both pages are stored as closed, so the sound library's content is visible from the start
    // and the plugins page can appear later only because its value was changed.
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    settings->setValue (LANDING_PAGE_PLUGINS_TAG, "0");
    VTLaunchWindow window (settings.get());
    window.setVisible (true);
    window.toFront (true);
    // The clicks below go through the window's peer, so the window has to be on the screen before
    // the first of them.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }, 3000));
    auto& content = window.getInterface();
    auto& panel = content.getTabbedPanel();
    auto& side = content.getSidePanel();
    auto& plugins = content.getPluginsItem();
    // Kept from before the switch, to show afterwards that this very component was taken out and
    // later put back.
    auto* soundLibraryContent = content.getSoundLibraryItem().getContent();
    ASSERT_EQ (panel.getCurrentContent(), soundLibraryContent);
    // Showing the sound library has brought the plugins page back for the next visit.
    EXPECT_EQ (makeSettings()->getIntValue (LANDING_PAGE_PLUGINS_TAG), 1);

    // The entry is only its header: no tab button under it.
    ASSERT_EQ (plugins.getTabBar()->getNumTabButtons(), 0);
    EXPECT_EQ (plugins.getTabBar()->getHeight(), 0);
    auto* header = side.m_sideMenu->getHeader (1);
    ASSERT_NE (header, nullptr);

    // Goes through the window's own mouse handling, so the header is hit only if nothing lies over
    // it. The centre is worked out anew for every click, because the menu's headers can move when
    // another entry opens.
    const auto clickAt = [&] (juce::Component& target)
    {
        const auto p = window.getLocalPoint (&target, target.getLocalBounds().getCentre());
        mouse (window, p, {});
        mouse (window, p, juce::ModifierKeys::leftButtonModifier);
        mouse (window, p, {});
    };
    clickAt (*header);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getActiveLayer() == 1; }, 2000));
    EXPECT_EQ (side.m_sideMenu->getActivePanel(), 1);
    EXPECT_TRUE (header->isActive());
    EXPECT_EQ (panel.m_currentLandingPage, panel.getLandingPage (LANDING_PAGE_PLUGINS_TAG));
    // Visible although 0 was stored at the start: showing the sound library had already turned
    // that into 1.
    EXPECT_TRUE (panel.m_currentLandingPage->isVisible());
    EXPECT_FALSE (panel.getTopBar().isVisible());
    EXPECT_FALSE (panel.getContentHolder().isVisible());
    // Under the page the holder holds the entry's empty content, not the sound library's.
    EXPECT_EQ (panel.getCurrentContent(), plugins.getContent());
    // The plugins entry has a content of its own without children. It replaces the sound library's
    // in the holder, so nothing of the other entry stays behind the page.
    EXPECT_EQ (plugins.getContent()->getNumChildComponents(), 0);
    EXPECT_EQ (soundLibraryContent->getParentComponent(), nullptr);
    EXPECT_TRUE (plugins.m_rootCategory->getCategoryName().isEmpty());
    // Only a tab pick is stored: the header leaves the last viewed entry as it was.
    EXPECT_EQ (makeSettings()->getIntValue (LAST_VIEWED_PARENT_TAB), 0);
    EXPECT_EQ (renderScreens (content, "main-window-plugins").size(), 2);

    // Back on the sound library, its own content returns.
    clickAt (*side.m_sideMenu->getHeader (0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getActiveLayer() == 0; }, 2000));
    EXPECT_EQ (panel.getCurrentContent(), soundLibraryContent);
    EXPECT_TRUE (panel.getContentHolder().isVisible());
    // The switch back takes the plugins content out again: the holder keeps one content at a time.
    EXPECT_EQ (plugins.getContent()->getParentComponent(), nullptr);
}

TEST_F (VTLaunchWindowTest, AFirstStartShowsTheLandingPageAndClosingItStoresThatAndOpensHome)
{
    {
        // Nothing is stored yet, and an absent value counts as a page that was not closed.
        VTLaunchWindowInterface content (settings.get());
        content.setSize (1050, 700);
        auto& panel = content.getTabbedPanel();
        ASSERT_NE (panel.m_currentLandingPage, nullptr);
        EXPECT_TRUE (panel.m_currentLandingPage->isVisible());
        EXPECT_FALSE (panel.getTopBar().isVisible());

        // Start on another category: closing presses Home.
        content.getSoundLibraryItem().setActiveTab (1);
        // The panel knows only the common type of its pages, and the button belongs to this one.
        // The cast also proves that the first start shows the sound library's page.
        auto* landing = dynamic_cast<VTSoundLibraryLandingPage*> (panel.m_currentLandingPage);
        ASSERT_NE (landing, nullptr);
        landing->getStartBrowsingButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !panel.m_currentLandingPage->isVisible(); }, 2000));
        EXPECT_TRUE (panel.getTopBar().isVisible());
        EXPECT_TRUE (panel.getContentHolder().isVisible());
        // The second tab was active before the click, so 0 here comes from closing the page and
        // not from the start value.
        EXPECT_EQ (content.getSoundLibraryItem().getActiveTab(), 0);
        EXPECT_EQ (content.getSoundLibraryItem().getSamplesTab()->getViewMode(), VTSamplesTab::HomePageView);
        // The default of -1 tells a stored 0 from a missing value, which would otherwise read as 0
        // as well.
        EXPECT_EQ (makeSettings()->getIntValue (LANDING_PAGE_SOUND_LIBRARY_TAG, -1), 0);
    }
    {
        // A second content on the same settings stands for the next start and has to find the
        // stored 0.
        VTLaunchWindowInterface content (settings.get());
        EXPECT_FALSE (content.getTabbedPanel().m_currentLandingPage->isVisible());
    }
    // Without settings the page is not shown at all.
    VTLaunchWindowInterface without (nullptr);
    EXPECT_FALSE (without.getTabbedPanel().m_currentLandingPage->isVisible());
}

TEST_F (VTLaunchWindowTest, ADragFromATopBarButtonMovesTheWindowClicksNothingAndRestoresItsClickHandling)
{
    // With the landing page open the top bar is hidden, and there would be nothing to drag from.
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    VTLaunchWindow window (settings.get());
    window.setBounds (100, 80, 1050, 700);
    window.setVisible (true);
    runMessageLoopFor (50);
    auto& content = window.getInterface();
    auto& topBar = content.getTabbedPanel().getTopBar();
    ASSERT_TRUE (topBar.isShowing());

    // A button whose label child is built not to take clicks (and the button not to pass them on).
    juce::TextButton button ("drag handle");
    juce::Label label ("label", "drag");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // This pair of values, and the one of the label below, differ from juce's defaults of true and
    // true. A drag that simply switched everything back on afterwards would be noticed.
    button.setInterceptsMouseClicks (true, false);
    label.setInterceptsMouseClicks (false, false);
    button.addAndMakeVisible (label);
    // The label covers the point (20, 10) that the test presses. Since it takes no clicks, the
    // press still has to land on the button, which the check of getComponentAt confirms.
    label.setBounds (0, 0, 60, 20);
    topBar.addAndMakeVisible (button);
    button.setBounds (300, 10, 80, 30);

    // A press without a drag still clicks.
    runMessageLoopFor (600);
    const auto again = window.getLocalPoint (&button, juce::Point<int> (20, 10));
    ASSERT_EQ (window.getComponentAt (again), &button);
    mouse (window, again, {});
    mouse (window, again, juce::ModifierKeys::leftButtonModifier);
    mouse (window, again, {});
    runMessageLoopFor (20);
    EXPECT_EQ (clicks, 1);
    // Cleared after the plain click, so that the drag starts from zero.
    clicks = 0;

    const auto onButton = window.getLocalPoint (&button, juce::Point<int> (20, 10));
    // Kept in screen coordinates. The window moves along with the pointer, so a point relative to
    // the window would shift with every step.
    const auto startScreen = window.localPointToGlobal (onButton);
    mouse (window, onButton, {});
    mouse (window, onButton, juce::ModifierKeys::leftButtonModifier);
    // The flag is set by the press, before the pointer has moved at all.
    EXPECT_TRUE (content.m_isDragging);
    for (int step = 1; step <= 4; ++step)
    {
        const auto target = startScreen + juce::Point<int> (10 * step, 8 * step);
        // The window has moved since the last step, so the local point is worked out from its
        // present position each time.
        mouse (window, target - window.getScreenPosition(), juce::ModifierKeys::leftButtonModifier);
    }
    // Released where the last step ended, so that the release adds no movement of its own.
    mouse (window, startScreen + juce::Point<int> (40, 32) - window.getScreenPosition(), {});
    runMessageLoopFor (50);

    EXPECT_FALSE (content.m_isDragging);
    const auto moved = window.getPosition();
    // Four steps of (10, 8) make (40, 32), added to the start at (100, 80). Any drift from the
    // window moving under the pointer would show here.
    EXPECT_EQ (moved, juce::Point<int> (140, 112));
    EXPECT_EQ (clicks, 0);
    // Both start as the opposite of what is expected, so the check fails if the call does not fill
    // them in.
    bool self = false, children = true;
    button.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
    label.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // Clicks reach the button again.
    runMessageLoopFor (600);
    const auto after = window.getLocalPoint (&button, juce::Point<int> (20, 10));
    ASSERT_EQ (window.getComponentAt (after), &button);
    mouse (window, after, {});
    mouse (window, after, juce::ModifierKeys::leftButtonModifier);
    mouse (window, after, {});
    runMessageLoopFor (20);
    EXPECT_EQ (clicks, 1);

    // The button belongs to the test and not to the top bar, so it is taken out before it goes.
    topBar.removeChildComponent (&button);
}

TEST_F (VTLaunchWindowTest, TheAudioOutputOpensAfterTheWindowOffTheMessageThread)
{
    // Drops an instance that an earlier test may have left, so that this content has to open the
    // output itself.
    PrelistenManager::deleteInstance();
    {
        VTLaunchWindowInterface content (settings.get());
        // The message loop has not run since the constructor, so the manager is still without an
        // output: building the content does not wait for the device.
        EXPECT_EQ (content.getManager()->getOutput(), nullptr);
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return content.getManager()->getOutput() != nullptr; }, 5000 * sanitizerSlowdown));
        // getInstance would create a missing manager here, on the message thread, and spoil the
        // check. This call returns null instead.
        auto* output = PrelistenManager::getInstanceWithoutCreating();
        ASSERT_NE (output, nullptr);
        EXPECT_EQ (content.getManager()->getOutput(), output->getClientPlayer());
        EXPECT_FALSE (output->wasMadeOnMessageThread());
    }

    // A content gone before the output opened leaves nothing behind it waiting.
    PrelistenManager::deleteInstance();
    {
        VTLaunchWindowInterface content (settings.get());
        // Ends as soon as the manager exists, which can be before its output has reached the
        // content. The content then goes at the brace with that step possibly still waiting.
        runMessageLoopUntil ([] { return PrelistenManager::getInstanceWithoutCreating() != nullptr; }, 5000 * sanitizerSlowdown);
    }
    // Runs whatever is still queued now that the content is gone. A message that kept a plain
    // pointer to it would use it here.
    runMessageLoopFor (30);
    PrelistenManager::deleteInstance();
}

TEST_F (VTLaunchWindowTest, TheViewsFindTheContentsPlayerAndDialogsGoOverTheTopMask)
{
    VTLaunchWindowInterface content (settings.get());
    auto* samples = content.getSoundLibraryItem().getSamplesTab();
    auto* holder = samples->findParentComponentOfClass<PlayerManagerHolder>();
    // The cast matters for the comparison: the holder is one base of the content among others, and
    // its address need not be that of the content itself.
    ASSERT_EQ (holder, static_cast<PlayerManagerHolder*> (&content));
    EXPECT_EQ (holder->getManager(), content.getManager());
    EXPECT_NE (content.getManager(), nullptr);

    // Children from the back: tabbed panel, its mask, side panel, top mask.
    ASSERT_EQ (content.getNumChildComponents(), 4);
    EXPECT_EQ (content.getChildComponent (0), &content.getTabbedPanel());
    EXPECT_EQ (content.getChildComponent (1), &content.getTabbedPanelMask());
    EXPECT_EQ (content.getChildComponent (2), &content.getSidePanel());
    EXPECT_EQ (content.getChildComponent (3), content.getMaskComponent());

    struct MaskListener : VTMaskComponent::Listener
    {
        void topMaskChanged (bool visible) override { changes.add (visible); }
        juce::Array<bool> changes;
    } listener;
    content.setTabbedPanelMaskVisible (true, &listener);
    // Showing the mask again with the same listener must not register it twice, so the count below
    // stays at 1.
    content.setTabbedPanelMaskVisible (true, &listener);
    EXPECT_TRUE (content.getTabbedPanelMask().isVisible());
    EXPECT_EQ (content.getTabbedPanelMask().getNumListeners(), 1);
    // No listener is named when hiding, yet the one registered before has to hear of the change.
    content.setTabbedPanelMaskVisible (false, nullptr);
    EXPECT_FALSE (content.getTabbedPanelMask().isVisible());
    EXPECT_EQ (listener.changes.getLast(), false);

    // The side panel's stand-in buttons open their dialogs over the top mask.
    content.setSize (1050, 700);
    content.getSidePanel().getButton ("Preferences")->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content.getNumDialogs() == 1; }, 2000));
    // In JUCE a higher child index lies further to the front, so the dialog is above the mask that
    // covers the rest.
    EXPECT_GT (content.getIndexOfChildComponent (content.getDialog (0)),
               content.getIndexOfChildComponent (content.getMaskComponent()));
}

TEST_F (VTLaunchWindowTest, ScreensOfTheSignedInWindow)
{
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    VTLaunchWindow window (settings.get());
    window.setVisible (true);
    auto& content = window.getInterface();
    // The later screens rely on this size: 1050 is the wide layout, and 850 further down is the
    // widest compact one.
    ASSERT_EQ (content.getWidth(), 1050);
    EXPECT_EQ (content.getSidePanel().getWidth(), 196);
    EXPECT_EQ (content.getTabbedPanel().getTopBar().getHeight(), 50);
    EXPECT_FALSE (content.getTabbedPanel().getPlayerBar().isVisible());
    // Gives pending messages and timers time to finish, so that the screen shows the settled
    // window.
    runMessageLoopFor (1500);
    EXPECT_EQ (renderScreens (content, "main-window").size(), 2);

    window.setSize (850, 700);
    // Lets the change to the compact column settle before it is measured and drawn.
    runMessageLoopFor (300);
    EXPECT_EQ (content.getSidePanel().getWidth(), 68);
    EXPECT_EQ (renderScreens (content, "main-window-compact").size(), 2);

    window.setSize (1050, 700);
    content.getSidePanel().getButton ("Preferences")->triggerClick();
    // The dialog opens through a posted click; it has to exist before the short wait that precedes
    // the picture.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content.getNumDialogs() == 1; }, 2000));
    runMessageLoopFor (400);
    EXPECT_EQ (renderScreens (content, "main-window-dialog").size(), 2);

    // A first start: the landing page over the tabbed panel.
    window.setVisible (false);
    // With the values gone, the landing page counts as never closed, so the new window below opens
    // with it as on a first start.
    settings->clear();
    VTLaunchWindow first (settings.get());
    first.setVisible (true);
    runMessageLoopFor (300);
    EXPECT_EQ (renderScreens (first.getInterface(), "main-window-landing").size(), 2);
}
