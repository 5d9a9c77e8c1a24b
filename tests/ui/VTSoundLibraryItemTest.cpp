// The side menu's "Browse" entry in the real main-window content, with the demo user signed in against the
// emulator: the category buttons in their stored order and by feature flag, their clicks on the real samples
// tab, the create menu (its entries as a table, and opened for real) with the dialogs it opens, the additional
// panel's layout, favourites opened through the item, and the screens.
#include "ui/mainwindow/VTSoundLibraryItem.h"

#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "core/VTXml.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTEditTagDialog.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/mainwindow/VTLaunchWindow.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/support/FlagStates.h"
#include "ui/support/Screens.h"
#include "ui/support/SignedInTest.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/widgets/VTMainTopBar.h"

#include <gtest/gtest.h>

using namespace vt::test;
using BrowseMenuWindow = VTPopupMenu::HelperClasses::MenuWindow;

namespace
{
// Takes the names in the tab bar's own order, so one string comparison checks which categories
// have a button and where each one stands.
juce::String categoryButtons (VTSoundLibraryItem& item)
{
    juce::StringArray names;
    for (auto* button : item.getTabBar()->m_buttons)
        names.add (button->getName());
    return names.joinIntoString (",");
}

/** The menu as "id:text" entries ("-" a separator, "~" a greyed entry). */
juce::String menuText (const VTPopupMenu& menu)
{
    // An enabled entry with id 1 and the text "New folder" becomes "1:New folder", a greyed one
    // "~1:New folder". With a separator and "New collection" behind it the result reads "1:New
    // folder|-|3:New collection".
    juce::StringArray texts;
    for (auto* item : menu.getItems())
        texts.add (item->isSeparator ? juce::String ("-")
                                     : (item->isEnabled ? "" : "~") + juce::String (item->itemId) + ":" + item->text);
    return texts.joinIntoString ("|");
}

/** Runs the script once a menu window is open (then closes every menu), or closes them after 3 s anyway:
    a menu runs modally and would otherwise keep the test waiting. */
struct WhileMenuOpen : juce::Timer
{
    // The timer ticks from construction on, so build this before the click that opens the menu.
    // The 3 s limit counts from here too, not from the click. The posted lambda keeps a plain
    // pointer to this object, so the caller has to wait for done before letting it go out of
    // scope.
    explicit WhileMenuOpen (std::function<void (BrowseMenuWindow&)> s) : script (std::move (s)) { startTimer (20); }

    void timerCallback() override
    {
        // Counts nominal ticks rather than real time, so a busy message loop stretches the 3 s
        // limit.
        elapsed += 20;
        // A window without a parent window is the root menu; submenus are passed over, so the
        // script gets the top level.
        for (auto* w : BrowseMenuWindow::getActiveWindows())
            if (w->parent == nullptr)
            {
                // Run from a posted message, not from inside the timer: the menu's own timers (its fade-in)
                // keep running while the script waits.
                stopTimer();
                // Set as soon as a window is found. A run that ends through the time limit leaves
                // it false, which is how a test tells a menu that opened from one that never did.
                ran = true;
                // The window may be gone by the time the message is delivered. The safe pointer is
                // null then, the script is skipped, and done is still set so the waiting test goes
                // on.
                juce::MessageManager::callAsync (
                    [this, window = juce::Component::SafePointer<BrowseMenuWindow> (w)]
                    {
                        if (window != nullptr)
                            script (*window);
                        VTPopupMenu::dismissAllActiveMenus();
                        // Set last, after the script and the dismissal, because the test reads the
                        // script's results as soon as it sees done.
                        done = true;
                    });
                return;
            }
        if (elapsed > 3000)
        {
            // Without stopping here the next tick would run into the limit again and dismiss menus
            // opened later.
            stopTimer();
            VTPopupMenu::dismissAllActiveMenus();
            done = true;
        }
    }

    std::function<void (BrowseMenuWindow&)> script;
    bool ran = false, done = false;
    int elapsed = 0;
};

struct VTSoundLibraryItemTest : SignedInTest
{
    void SetUp() override
    {
        // Set before the base class's SetUp, so whatever that builds already finds the four
        // features on. A test that needs other states changes them through the same member.
        ASSERT_TRUE (flags.set ({ { Feature::sharing, FeatureState::enabled },
                                  { Feature::soundSourcesBrowser, FeatureState::enabled },
                                  { Feature::folderCreate, FeatureState::enabled },
                                  { Feature::editTags, FeatureState::enabled } }));
        SignedInTest::SetUp();
        // A failed ASSERT in the base class returns from that function only. Without this check
        // the lines below would go on using settings that may not have been set up.
        if (HasFatalFailure())
            return;
        // No landing page over the tabbed panel.
        settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
        settings->save();
    }

    FlagStates flags;
};
} // namespace

// Four stages that build on each other: a new content for each stored order, an order text nested
// too deeply, a flag switched while an item is alive, and a swap of two buttons that has to be
// stored and read back by a second item.
TEST_F (VTSoundLibraryItemTest, TheCategoryButtonsFollowTheStoredOrderAndTheFlags)
{
    struct Case
    {
        const char* stored; // null: absent
        bool sharing, sources;
        const char* buttons;
    };
    // Second row traced: Liked and Home are taken in stored order, Trash is no known category and
    // is dropped, the second Liked is a repeat and is dropped, then the missing Factory, Saved,
    // Sources and Shared follow in default order. The fourth row shows that element names and
    // depth do not matter, only the texts in document order. In the last row the stored Shared
    // yields no button because sharing is off.
    const Case cases[] = {
        { nullptr, true, true, "Home,Factory,Saved,Sources,Shared,Liked" },
        { "<Order><Category>Liked</Category><Category>Home</Category><Category>Trash</Category><Category>Liked</Category></"
          "Order>",
          true, true, "Liked,Home,Factory,Saved,Sources,Shared" },
        { "<Order><Category>home</Category></Order>", true, true, "Home,Factory,Saved,Sources,Shared,Liked" },
        { "<X><Y>Saved</Y><Z><W>Liked</W></Z></X>", true, true, "Saved,Liked,Home,Factory,Sources,Shared" },
        { "not xml", true, true, "Home,Factory,Saved,Sources,Shared,Liked" },
        { nullptr, false, false, "Home,Factory,Saved,Liked" },
        { "<Order><Category>Shared</Category><Category>Sources</Category></Order>", false, true,
          "Sources,Home,Factory,Saved,Liked" },
    };
    for (const auto& c : cases)
    {
        // Both flags are set in each round, since the states of the round before would otherwise
        // carry over.
        ASSERT_TRUE (
            flags.set ({ { Feature::sharing, c.sharing ? FeatureState::enabled : FeatureState::disabled },
                         { Feature::soundSourcesBrowser, c.sources ? FeatureState::enabled : FeatureState::disabled } }));
        // Clearing removes the order stored by the previous case, so a null row really starts
        // without the key. It takes the landing page setting along, which is why that is written
        // again.
        settings->clear();
        settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
        if (c.stored != nullptr)
            settings->setValue (CATEGORY_ORDER_KEY, juce::String (c.stored));
        settings->save();

        // Built after the flags and settings are in place. The buttons are checked without running
        // the message loop, so they have to exist once the constructor returns.
        VTLaunchWindowInterface content (settings.get());
        auto& item = content.getSoundLibraryItem();
        EXPECT_EQ (categoryButtons (item), c.buttons) << (c.stored != nullptr ? c.stored : "absent");
        // The pointer follows the button, not a position: in the second case Home stands at index
        // 1 and is still the one found here.
        ASSERT_NE (item.m_homeButton, nullptr);
        EXPECT_EQ (item.m_homeButton->getName(), "Home");
        // The item counts a single tab whether it has four, five or six category buttons, because
        // the categories share one samples tab.
        EXPECT_EQ (item.getTabsCount(), 1);
        for (auto* button : item.getTabBar()->m_buttons)
        {
            // Buttons that toggle within one radio group switch each other off, which leaves one
            // category on at a time.
            EXPECT_EQ (button->getRadioGroupId(), 1);
            EXPECT_TRUE (button->getClickingTogglesState());
            // The samples tab looks its buttons up by name and has to hand back the very same
            // objects, not copies of its own.
            EXPECT_EQ (item.getSamplesTab()->getSoundLibraryButton (button->getName()), button);
        }
        // Reading never writes.
        EXPECT_EQ (makeSettings()->getValue (CATEGORY_ORDER_KEY, "<absent>"), c.stored != nullptr ? c.stored : "<absent>");
    }

    // A text nested deeper than the reader takes: the default order.
    const auto deep = juce::String::repeatedString ("<a>", 300) + juce::String::repeatedString ("</a>", 300);
    EXPECT_EQ (VTSoundLibraryItem::readCategoryOrder (deep).joinIntoString (","), "Home,Factory,Saved,Sources,Shared,Liked");

    // A category switched on while the item lives lands at its place in the merged order, nothing moves.
    ASSERT_TRUE (
        flags.set ({ { Feature::sharing, FeatureState::disabled }, { Feature::soundSourcesBrowser, FeatureState::disabled } }));
    // The flags are switched off before the content is built, so it starts with four buttons and
    // the later change has to add the fifth to a living item.
    settings->clear();
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    VTLaunchWindowInterface content (settings.get());
    auto& item = content.getSoundLibraryItem();
    EXPECT_EQ (categoryButtons (item), "Home,Factory,Saved,Liked");
    ASSERT_TRUE (
        flags.set ({ { Feature::sharing, FeatureState::enabled }, { Feature::soundSourcesBrowser, FeatureState::disabled } }));
    // The change is given time in the message loop, so the test waits for the count first and
    // compares the order after that.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return item.getTabBar()->getNumTabButtons() == 5; }, 3000));
    // Shared has index 4 in the default order (Home 0, Factory 1, Saved 2, Sources 3, Shared 4,
    // Liked 5). With Sources off the four existing buttons fill 0 to 3, so index 4 is the place
    // behind Liked.
    EXPECT_EQ (categoryButtons (item), "Home,Factory,Saved,Liked,Shared");
    // Switched off again: the button stays.
    ASSERT_TRUE (flags.set ({ { Feature::sharing, FeatureState::disabled } }));
    // There is no event to wait for when nothing should happen, so a fixed 100 ms gives a wrong
    // removal the chance to show.
    runMessageLoopFor (100);
    EXPECT_EQ (categoryButtons (item), "Home,Factory,Saved,Liked,Shared");

    // The order is written only after a drag, as one line of XML, and read back by the next item.
    EXPECT_EQ (makeSettings()->getValue (CATEGORY_ORDER_KEY, "<absent>"), "<absent>");
    auto* bar = item.getTabBar();
    // Swaps indices 3 and 0, giving Liked, Factory, Saved, Home, Shared. The notification is sent
    // by hand, as no mouse drag takes place here.
    bar->exchange (bar->getTabButton ("Liked"), bar->getTabButton ("Home"));
    bar->notifyOrderChanged();
    // Read through newly made settings each time, so the value has to have reached the store and
    // not just the object the item writes to.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return makeSettings()->getValue (CATEGORY_ORDER_KEY).isNotEmpty(); }, 2000));
    const auto written = makeSettings()->getValue (CATEGORY_ORDER_KEY);
    // Only categories that have a button are written: Sources is off and does not appear, while
    // Shared does, as its button stayed.
    EXPECT_EQ (written,
               "<Order><Category>Liked</Category><Category>Factory</Category><Category>Saved</Category>"
               "<Category>Home</Category><Category>Shared</Category></Order>");
    EXPECT_NE (VTXml::parse (written), nullptr);
    VTLaunchWindowInterface again (settings.get());
    // Sharing is off by now, so the new item leaves the stored Shared out, although the older item
    // beside it still shows that button.
    EXPECT_EQ (categoryButtons (again.getSoundLibraryItem()), "Liked,Factory,Saved,Home");
}

// The order of the steps matters: each click leaves the state that the next check starts from, and
// the listener's log is compared by length to tell silent changes from announced ones.
TEST_F (VTSoundLibraryItemTest, ClicksOnTheCategoriesDriveTheRealSamplesTab)
{
    VTLaunchWindowInterface content (settings.get());
    content.setSize (1050, 700);
    auto& item = content.getSoundLibraryItem();
    auto* samples = item.getSamplesTab();
    auto* panel = samples->getLibraryPanel();
    EXPECT_EQ (item.getContent(), samples);
    EXPECT_EQ (samples->getName(), "soundLibraryTab");
    // Indices 0 to 5 belong to the six categories and lead to the same samples tab. 6 and -1 lie
    // just outside on either side and give null.
    EXPECT_EQ (item.getContent (5), samples);
    EXPECT_EQ (item.getContent (6), nullptr);
    EXPECT_EQ (item.getContent (-1), nullptr);

    // A click reaches the button as a posted message.
    auto press = [] (juce::Button* button)
    {
        button->triggerClick();
        runMessageLoopFor (40);
    };

    // Keeps each index it is told, so a repeated notification for the same tab still makes the
    // list longer.
    struct Listener : VTLaunchWindowTabbedPanelItem::Listener
    {
        void activeTabChanged (VTLaunchWindowTabbedPanelItem*, int tab) override { tabs.add (tab); }
        juce::Array<int> tabs;
    } listener;
    item.addListener (&listener);

    // A category shows the library on it.
    press (item.getTabBar()->getTabButton ("Saved"));
    EXPECT_EQ (samples->getViewMode(), VTSamplesTab::LibraryView);
    EXPECT_EQ (panel->getCurrentCategoryName(), "Saved");
    // Saved is index 2 in the default order, after Home and Factory. The item's state and the last
    // notification have to agree on it.
    EXPECT_EQ (item.getActiveTab(), 2);
    EXPECT_EQ (listener.tabs.getLast(), 2);
    EXPECT_FALSE (samples->getOfflineScreen()->isVisible());
    press (item.getTabBar()->getTabButton ("Liked"));
    EXPECT_EQ (panel->getCurrentCategoryName(), "Liked");
    // Nothing switches Saved off explicitly; the shared radio group does it when Liked goes on.
    EXPECT_FALSE (item.getTabBar()->getTabButton ("Saved")->getToggleState());

    // Home: the home page, and its four models are loaded again from the service.
    demo->service().forgetRequests();
    press (item.m_homeButton);
    EXPECT_EQ (samples->getViewMode(), VTSamplesTab::HomePageView);
    EXPECT_EQ (item.getActiveTab(), 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return demo->service().recentRequests().size() >= 4; }, 10000));

    // The active button clicked again keeps it on and repeats its reaction; so does setActiveTab on it.
    demo->service().forgetRequests();
    press (item.m_homeButton);
    EXPECT_TRUE (item.m_homeButton->getToggleState());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return demo->service().recentRequests().size() >= 4; }, 10000));
    demo->service().forgetRequests();
    // The list already holds entries from the clicks above, so the call is judged by the
    // difference. No message loop runs before the comparison, so the notification has to come from
    // inside setActiveTab.
    const int notified = listener.tabs.size();
    item.setActiveTab (0);
    EXPECT_EQ (listener.tabs.size(), notified + 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return demo->service().recentRequests().size() >= 4; }, 10000));

    // Another index turns its button on silently; -1 or past the end turns Home on silently.
    press (item.getTabBar()->getTabButton ("Factory"));
    EXPECT_EQ (samples->getViewMode(), VTSamplesTab::LibraryView);
    const int before = listener.tabs.size();
    // From Factory (1) to Saved (2): the button state moves while the panel goes on showing
    // Factory, which is what silent means here.
    item.setActiveTab (2);
    EXPECT_EQ (item.getActiveTab(), 2);
    EXPECT_EQ (panel->getCurrentCategoryName(), "Factory");
    for (int tab : { -1, 6, 99 })
    {
        // Liked is switched on first in each round. Without that, Home would still be on from the
        // previous round and the fallback could not be seen.
        item.getTabBar()->getTabButton ("Liked")->setToggleState (true, juce::dontSendNotification);
        // With six buttons the last index is 5, so 6 is the first value past the end. The view
        // mode staying on the library shows that the home page is not opened.
        item.setActiveTab (tab);
        EXPECT_EQ (item.getActiveTab(), 0) << tab;
        EXPECT_EQ (samples->getViewMode(), VTSamplesTab::LibraryView) << tab;
    }
    // Covers setActiveTab (2) and the three fallbacks together: none of the four calls may have
    // told the listener.
    EXPECT_EQ (listener.tabs.size(), before);

    // The badges of the buttons.
    item.setNumEventsForTab (1, 3);
    // No button has index 7; the call has to be harmless and leave the count of index 1 as it was.
    item.setNumEventsForTab (7, 3);
    EXPECT_EQ (item.getNumEventsForTab (1), 3);
    EXPECT_EQ (item.getTabBar()->getTabButton (1)->m_numEvents, 3);
    // The item holds a plain pointer to the local listener, which is destroyed before the content,
    // so it is taken out here.
    item.removeListener (&listener);

    // The root breadcrumb entry goes back to Home.
    ASSERT_NE (item.m_rootCategory, nullptr);
    // Saved is opened first so that Home is off and the step back through the breadcrumb makes a
    // visible difference.
    press (item.getTabBar()->getTabButton ("Saved"));
    content.getTabbedPanel().getTopBar().firstCategoryClicked();
    runMessageLoopFor (40);
    EXPECT_TRUE (item.m_homeButton->getToggleState());
}

// Guards against letters getting lost while the page changes: the first letter starts the switch
// from the home page to the factory list, and the rest are typed during it.
TEST_F (VTSoundLibraryItemTest, TypingOnTheHomePageSearchesTheWholeWordInTheFactoryList)
{
    VTLaunchWindowInterface content (settings.get());
    content.setSize (1050, 700);
    auto& item = content.getSoundLibraryItem();
    auto* panel = item.getSamplesTab()->getLibraryPanel();
    item.m_homeButton->triggerClick();
    runMessageLoopFor (40);
    auto* bar = content.getTabbedPanel().getTopBar().getBorrowedSearchBar();
    ASSERT_NE (bar, nullptr);
    auto* field = bar->getTextEditor();

    // The first letter opens the factory list; the others come before the list has opened.
    demo->service().forgetRequests();
    field->insertTextAtCaret ("L");
    // One millisecond lets the first letter be handled. The three letters after it are inserted
    // without running the loop in between, so they land before the switch has settled.
    runMessageLoopFor (1);
    for (auto* letter : { "o", "o", "p" })
        field->insertTextAtCaret (letter);
    // Waits for the list's filter to hold the whole word. A search that stopped at "L" would never
    // satisfy this and would run into the 5 s limit.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->getListProxy()->m_name == "Loop"; }, 5000));
    EXPECT_EQ (panel->getCurrentCategoryName(), "Factory");
    // The field itself must keep the text as well, so opening the list may neither clear nor reset
    // it.
    EXPECT_EQ (field->getText(), "Loop");
}

// The menu is filled by a static function from two flag states and the permissions, so the table
// needs no window and no other signed-in user. The user names serve the failure message only.
TEST_F (VTSoundLibraryItemTest, TheCreateMenuEntriesFollowTheUserAndTheFlags)
{
    using S = FeatureState;
    struct Case
    {
        const char* user;
        int permissions;
        S folder, tags;
        const char* menu;
    };
    // A blocked folder entry stays but is greyed, a disabled one is left out; the tags entry is
    // left out in both states. Permissions 2 adds "New pack", 0 and 1 do not. The ids stay fixed
    // when entries are missing, so "New collection" is 3 in each row, and each entry brings its
    // own separator, even the last.
    const Case cases[] = {
        { "demo", 0, S::enabled, S::enabled, "1:New folder|-|3:New collection|-|4:New tags|-" },
        { "editor", 2, S::enabled, S::enabled, "1:New folder|-|2:New pack|-|3:New collection|-|4:New tags|-" },
        { "demo", 0, S::blocked, S::disabled, "~1:New folder|-|3:New collection|-" },
        { "editor", 2, S::disabled, S::blocked, "2:New pack|-|3:New collection|-" },
        { "demo", 0, S::disabled, S::disabled, "3:New collection|-" },
        { "other", 1, S::blocked, S::enabled, "~1:New folder|-|3:New collection|-|4:New tags|-" },
    };
    for (const auto& c : cases)
    {
        VTPopupMenu menu;
        VTSoundLibraryItem::fillCreateMenu (menu, c.folder, c.tags, c.permissions);
        EXPECT_EQ (menuText (menu), c.menu) << c.user << " " << (int)c.folder << " " << (int)c.tags;
        for (auto* menuEntry : menu.getItems())
            EXPECT_FALSE (menuEntry->isTicked);
    }
    // The signed-in demo user has no right to make packs.
    ASSERT_NE (MediaLibManager::currentProfile(), nullptr);
    // Ties the table to the running session: the value 0 is the one used in the rows for the demo
    // user.
    EXPECT_EQ (MediaLibManager::currentProfile()->permissions.load(), 0);
}

// Uses a real window because the menu's place is checked in screen coordinates. The menu is opened
// once by a click; the dialogs are then reached through performCreateMenuChoice, without a menu in
// between.
TEST_F (VTSoundLibraryItemTest, TheCreateMenuOpensAtTheGlyphAndEachEntryOpensItsDialog)
{
    VTLaunchWindow window (settings.get());
    window.setVisible (true);
    window.toFront (true);
    // The result is not checked: where the desktop does not bring the process to the front, this
    // costs 2 s and the test goes on.
    runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    auto& content = window.getInterface();
    auto& item = content.getSoundLibraryItem();
    auto* panel = item.getAdditionalPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing());
    auto& button = panel->getCreateButton();
    EXPECT_EQ (button.getButtonText(), "Create new");

    // The glyph box, in screen coordinates; the whole button when reduced.
    const auto glyph = item.getCreateMenuTargetArea();
    // The box is 26 x 26 and starts 34 px before the button's right edge, which leaves 8 px beside
    // it. On a button 40 px high it starts at y = (40 - 26) / 2 = 7.
    EXPECT_EQ (glyph,
               button.localAreaToGlobal (juce::Rectangle<int> (button.getWidth() - 34, (button.getHeight() - 26) / 2, 26, 26)));

    // Opened for real by a click on the button; the entries are the demo user's, nothing is chosen.
    juce::String shown;
    // Declared before the script object, which writes to both through references and so must not
    // outlive them.
    juce::Rectangle<int> menuBounds;
    WhileMenuOpen menuScript (
        [&] (BrowseMenuWindow& w)
        {
            juce::StringArray texts;
            for (auto* menuEntry : w.items)
                texts.add (menuEntry->item.isSeparator ? juce::String ("-") : menuEntry->item.text);
            shown = texts.joinIntoString ("|");
            // The panel lies 7 px inside the window, which draws its shadow around it.
            menuBounds = w.getScreenBounds().reduced (7);
        });
    button.triggerClick();
    // The 5 s here exceed the script's own 3 s limit, so done is reached by either route before
    // the object goes away.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return menuScript.done; }, 5000));
    runMessageLoopFor (50);
    EXPECT_TRUE (menuScript.ran);
    // The menu is filled with a separator behind its last entry, yet none is shown at the end of
    // the open window.
    EXPECT_EQ (shown, "New folder|-|New collection|-|New tags");
    // Two rectangles are apart if one lies wholly below, above, right or left of the other. Any of
    // these sides will do, as the menu may be placed differently where the screen has little room.
    EXPECT_TRUE (menuBounds.getY() >= glyph.getBottom() || menuBounds.getBottom() <= glyph.getY()
                 || menuBounds.getX() >= glyph.getRight() || menuBounds.getRight() <= glyph.getX())
        << menuBounds.toString() << " against " << glyph.toString();
    // The menu was dismissed without a choice, so no dialog may follow.
    EXPECT_EQ (content.getNumDialogs(), 0);

    // Each entry's dialog over the dark mask.
    struct Case
    {
        int choice;
        std::function<bool (IVTDialog*)> isExpected;
    };
    // Pack and collection share one dialog class, so for these two the cast proves the kind of
    // dialog but not which of the two forms it shows.
    const Case cases[] = {
        { VTSoundLibraryItem::newFolder, [] (IVTDialog* d) { return dynamic_cast<VTCreateFolderDialog*> (d) != nullptr; } },
        { VTSoundLibraryItem::newPack, [] (IVTDialog* d) { return dynamic_cast<VTCreateSoundPackDialog*> (d) != nullptr; } },
        { VTSoundLibraryItem::newCollection,
          [] (IVTDialog* d) { return dynamic_cast<VTCreateSoundPackDialog*> (d) != nullptr; } },
        { VTSoundLibraryItem::newTags, [] (IVTDialog* d) { return dynamic_cast<VTEditTagDialog*> (d) != nullptr; } },
    };
    for (const auto& c : cases)
    {
        item.performCreateMenuChoice (c.choice);
        ASSERT_EQ (content.getNumDialogs(), 1) << c.choice;
        EXPECT_TRUE (c.isExpected (content.getDialog (0))) << c.choice;
        EXPECT_TRUE (content.getMaskComponent()->isVisible()) << c.choice;
        // Closed, with time for the message loop, before the next choice; otherwise the next round
        // would not find exactly one dialog.
        content.getDialog (0)->close();
        runMessageLoopFor (50);
    }
    // The entries have the ids 1 to 4, so 0 stands for no choice and opens nothing.
    item.performCreateMenuChoice (0);
    EXPECT_EQ (content.getNumDialogs(), 0);

    // "New folder" goes into the shown folder, else into "User" with the shown pack.
    auto* user = demo->manager().m_userFolder;
    ASSERT_NE (user, nullptr);
    auto& packView = item.getSamplesTab()->getLibraryPanel()->getSoundPackView();
    // With the pack page hidden there is neither a folder nor a pack on show, so the target falls
    // back to the user folder with a null pack.
    packView.setVisible (false);
    EXPECT_EQ (item.getNewFolderTarget().first, user);
    EXPECT_EQ (item.getNewFolderTarget().second, nullptr);
    auto pack = firstLoadedPack (MediaType::Factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    ASSERT_NE (pack, nullptr);
    item.getSamplesTab()->openSoundPack (pack);
    ASSERT_TRUE (packView.isVisible());
    EXPECT_EQ (item.getNewFolderTarget().first, user);
    // The first half of the pair is the parent folder, the second the pack on show. Opening a pack
    // changes only the second.
    EXPECT_EQ (item.getNewFolderTarget().second, pack);
    item.performCreateMenuChoice (VTSoundLibraryItem::newFolder);
    ASSERT_EQ (content.getNumDialogs(), 1);
    content.getDialog (0)->close();

    // The reduced form places the menu against the whole 30 x 30 button.
    window.setSize (850, 700);
    runMessageLoopFor (300);
    // Checked before the bounds, so that a window still too wide for the reduced form fails here
    // and not with a puzzling rectangle below.
    ASSERT_TRUE (panel->getCreateButtonLookAndFeel().m_reduced);
    EXPECT_EQ (button.getWidth(), 30);
    EXPECT_EQ (item.getCreateMenuTargetArea(), button.getScreenBounds());
}

// Follows a new folder through two stages: a row appears in the list first, and the service's
// answer then has to turn that same object into the stored folder. The second half repeats this
// one level down, with the first folder as parent.
TEST_F (VTSoundLibraryItemTest, ANewFolderIsListedWhereItsParentIsShownOnceTheServiceHasIt)
{
    VTLaunchWindowInterface content (settings.get());
    content.setSize (1050, 700);
    auto& item = content.getSoundLibraryItem();
    auto* samples = item.getSamplesTab();
    auto* panel = samples->getLibraryPanel();
    samples->openGridOrListView (false);
    item.getTabBar()->getTabButton ("Saved")->triggerClick();
    auto& saved = *panel->getListProxy();
    // The click arrives as a posted message, so the category name is part of the condition.
    // Without it the test could take the list of the category shown before for the loaded one.
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return panel->getCurrentCategoryName() == "Saved" && !saved.isLoading() && saved.size() > 0; }, 15000));
    runMessageLoopFor (300);

    // Walks the rows and returns the first with this title, or null. A row without data is
    // skipped. The pointer belongs to the list's side, not to the caller.
    const auto rowTitled = [] (MediaLibListProxyModel& list, const juce::String& title) -> VTMediaLibFile*
    {
        for (int row = 0; row < list.size(); ++row)
            if (auto* shown = list.getDataPointer (row); shown != nullptr && shown->m_title == title)
                return shown;
        return nullptr;
    };
    // The body is form-encoded: "Fresh+Takes" has its plus signs turned into spaces, then the
    // percent escapes are decoded, and only then is the title looked for.
    const auto createdOnTheService = [&] (const juce::String& title)
    {
        for (const auto& request : demo->service().recentRequests())
            if (request["path"].toString().endsWith ("/sounds/personal/folder")
                && juce::URL::removeEscapeChars (request["body"].toString().replaceCharacter ('+', ' ')).contains (title))
                return true;
        return false;
    };
    // "New folder" as the create menu opens it, a title typed, DONE.
    const auto makeFolder = [&] (const juce::String& title)
    {
        item.performCreateMenuChoice (VTSoundLibraryItem::newFolder);
        auto* dialog = content.getNumDialogs() == 1 ? dynamic_cast<VTCreateFolderDialog*> (content.getDialog (0)) : nullptr;
        if (dialog == nullptr)
            return false;
        // The second argument sends the change notification, as typing would.
        dialog->getContent().getTitleEditor().setText (title, true);
        dialog->getContent().getCreateButton().triggerClick();
        return runMessageLoopUntil ([&] { return content.getNumDialogs() == 0; }, 5000);
    };

    // In Saved: listed, and still listed once the service has made it, as the service's folder.
    demo->service().forgetRequests();
    ASSERT_TRUE (makeFolder ("Fresh Takes"));
    VTMediaLibFile* made = nullptr;
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return (made = rowTitled (saved, "Fresh Takes")) != nullptr; }, 15000 * sanitizerSlowdown));
    ASSERT_NE (made, nullptr);
    // Two conditions, as a row alone may still be the local one: the request has to be on record
    // and the object no longer marked as local. The factor on the limit gives slower sanitizer
    // builds more time.
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return createdOnTheService ("Fresh Takes") && !made->m_local; }, 15000 * sanitizerSlowdown))
        << "the folder the service answered for";
    // Leaves time for a late refresh of the list. The pointer comparison after it then shows that
    // the row was kept and updated, not replaced by a second object.
    runMessageLoopFor (300);
    EXPECT_EQ (rowTitled (saved, "Fresh Takes"), made);

    // In an opened folder: the new folder inside it is listed on its page.
    panel->openSoundFolder (made);
    auto& page = panel->getSoundPackView();
    ASSERT_TRUE (page.isVisible());
    auto& inside = *page.getProxyModel();
    // Only the end of loading is awaited, not a row as above, because the folder has just been
    // made and is still empty.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !inside.isLoading(); }, 15000));
    runMessageLoopFor (300);
    // A folder on show takes precedence over the user folder as the parent.
    ASSERT_EQ (item.getNewFolderTarget().first, made);
    ASSERT_TRUE (makeFolder ("Second Takes"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rowTitled (inside, "Second Takes") != nullptr; }, 15000 * sanitizerSlowdown));
    // There is no wait here, so the request has to be on record by the time the row is listed.
    EXPECT_TRUE (createdOnTheService ("Second Takes"));
}

TEST_F (VTSoundLibraryItemTest, TheAdditionalPanelLaysOutTheButtonAndTheList)
{
    struct Case
    {
        int w, h;
        bool reduced;
        juce::Rectangle<int> button, viewport;
    };
    // Full form at 200 x 300: 16 px margins leave 200 - 32 = 168 for the button, and the list
    // starts 10 px below it at 50 with 250 left. Reduced: (200 - 30) / 2 = 85, list from 40 with
    // 260 left. When the panel is lower than the button, the button is centred and sticks out, (30
    // - 40) / 2 = -5, and the list gets height 0, never a negative one.
    const Case cases[] = {
        { 200, 300, false, { 16, 0, 168, 40 }, { 0, 50, 200, 250 } },
        { 200, 300, true, { 85, 0, 30, 30 }, { 0, 40, 200, 260 } },
        { 200, 30, false, { 16, -5, 168, 40 }, { 0, 30, 200, 0 } },
        { 200, 0, true, { 85, -15, 30, 30 }, { 0, 0, 200, 0 } },
    };
    SoundLibraryAdditionalPanel panel (settings.get());
    EXPECT_EQ (panel.getName(), "soundLibraryAdditionalPanel");
    EXPECT_EQ (panel.getViewport().getName(), "packsViewport");
    EXPECT_EQ (panel.getViewport().getViewedComponent(), &panel.getList());
    EXPECT_EQ (panel.getViewport().getBackgroundColour(), juce::Colours::transparentWhite);
    for (const auto& c : cases)
    {
        panel.m_reduced = c.reduced;
        panel.setSize (c.w, c.h);
        // Called by hand because setSize does nothing when the size stays the same. The second
        // case differs from the first only in m_reduced and would otherwise keep the old layout.
        panel.resized();
        EXPECT_EQ (panel.getCreateButton().getBounds(), c.button) << c.w << "x" << c.h << " " << (int)c.reduced;
        EXPECT_EQ (panel.getViewport().getBounds(), c.viewport) << c.w << "x" << c.h << " " << (int)c.reduced;
        EXPECT_EQ (panel.getList().getWidth(), c.w);
    }
}

// Mixes three entries that can be found with two that cannot, and clicks the unknown ones first,
// while no page is open, so that a wrongly opened page would be noticed.
TEST_F (VTSoundLibraryItemTest, FavouritesOpenThroughTheItemAndUnknownOnesOpenNothing)
{
    auto pack = firstLoadedPack (MediaType::Factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    auto factoryCollection
        = firstLoadedPack (MediaType::Collections, [] (const VTSoundPack& p) { return p.type == PackType::FactoryCollection; });
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (factoryCollection, nullptr);
    // The lambda keeps the lock just for reading the first folder, so it is released again before
    // the content is built.
    auto* folder = [&]() -> VTMediaLibFile*
    {
        auto folders = demo->manager().m_moveToFoldersModel;
        const juce::ScopedLock lock (folders->getLock());
        return folders != nullptr && folders->size() > 0 ? folders->getDataPointer (0) : nullptr;
    }();
    ASSERT_NE (folder, nullptr);

    // Row by row: 0 a pack, 1 a factory collection, 2 a collection id nobody has, 3 an existing
    // folder, 4 a folder id nobody has. The clicks below use these indices. Stored before the
    // content is built, because the list is expected to be filled straight after construction.
    settings->setValue (SIDE_MENU_KEY,
                        PersonalPacksListView::toStoredList (
                            { favEntry (pack->id, 1, pack->name), favEntry (factoryCollection->id, 2, factoryCollection->name),
                              favEntry (424242, 2, "Gone"), favEntry (folder->getLookupId(), 3, folder->m_title),
                              favEntry (987654321, 3, "Deleted folder") }));
    settings->save();
    VTLaunchWindowInterface content (settings.get());
    content.setSize (1050, 700);
    auto& item = content.getSoundLibraryItem();
    auto* list = item.getPersonalPacksList();
    ASSERT_NE (list, nullptr);
    // Entries that lead nowhere are listed as well; whether an entry can be opened is decided at
    // the click.
    ASSERT_EQ (list->getModel()->size(), 5);
    auto& packView = item.getSamplesTab()->getLibraryPanel()->getSoundPackView();
    // Gives a known starting point: the library view with no pack page over it.
    item.getTabBar()->getTabButton ("Saved")->triggerClick();
    runMessageLoopFor (40);
    ASSERT_FALSE (packView.isVisible());

    // Unknown entries: nothing opens, nothing changes, the rows stay.
    list->itemClicked (2, juce::sendNotification);
    list->itemClicked (4, juce::sendNotification);
    EXPECT_FALSE (packView.isVisible());
    EXPECT_EQ (item.getSamplesTab()->getViewMode(), VTSamplesTab::LibraryView);
    EXPECT_EQ (list->getModel()->size(), 5);

    // The three known entries are opened one after another without closing the page, so each click
    // has to replace what it showed before. The checks follow at once, without the message loop.
    list->itemClicked (0, juce::sendNotification);
    EXPECT_TRUE (packView.isVisible());
    EXPECT_EQ (packView.getPack(), pack);
    list->itemClicked (1, juce::sendNotification);
    EXPECT_EQ (packView.getPack(), factoryCollection);
    list->itemClicked (3, juce::sendNotification);
    EXPECT_EQ (packView.getFolder(), folder);
    EXPECT_TRUE (packView.isVisible());
}

// Produces pictures to be looked at. The checks cover how many were rendered or whether a file was
// written, not what they show.
TEST_F (VTSoundLibraryItemTest, ScreensOfTheBrowseEntry)
{
    auto pack = firstLoadedPack (MediaType::Factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    auto factoryCollection
        = firstLoadedPack (MediaType::Collections, [] (const VTSoundPack& p) { return p.type == PackType::FactoryCollection; });
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (factoryCollection, nullptr);
    settings->setValue (SIDE_MENU_KEY,
                        PersonalPacksListView::toStoredList ({ favEntry (pack->id, 1, pack->name),
                                                               favEntry (factoryCollection->id, 2, factoryCollection->name),
                                                               favEntry (3, 3, "Drum loops") }));
    settings->save();

    VTLaunchWindow window (settings.get());
    window.setVisible (true);
    window.toFront (true);
    runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    auto& content = window.getInterface();
    // A fixed pause for the contents to load and settle before the first picture is taken.
    runMessageLoopFor (1500);
    auto& item = content.getSoundLibraryItem();
    EXPECT_EQ (renderScreens (content, "browse-entry").size(), 2);
    EXPECT_EQ (renderScreens (*content.getSoundLibraryItem().getAdditionalPanel(), "browse-additional-panel").size(), 2);

    // The list while a tile is dragged over its second row.
    auto* list = item.getPersonalPacksList();
    // Called directly with a made-up drag at (60, 40) in the list; no mouse is involved. The mark
    // stays until itemDragExit, which therefore has to come before the later pictures.
    list->itemDragMove ({ "pack", list, { 60, 40 } });
    EXPECT_EQ (renderScreens (*item.getAdditionalPanel(), "browse-list-drop-line").size(), 2);
    list->itemDragExit ({ "pack", list, {} });

    // The create menu, open, in either theme (a theme change while it is open takes its focus away), drawn by
    // the application's look-and-feel as in the running application.
    AppLookAndFeel appLook;
    appLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    juce::LookAndFeel::setDefaultLookAndFeel (&appLook);
    auto* model = UIModel::VTUIModel::getInstance();
    // The model is shared by the whole process, so the theme found here is put back at the end;
    // later tests would otherwise run in the last one set.
    const auto previous = model->getAppColourTheme()->getKind();
    for (const auto night : { false, true })
    {
        model->setAppColourTheme (night ? UIModel::VTAppColourTheme::Night : UIModel::VTAppColourTheme::DefaultDay);
        runMessageLoopFor (150);
        bool written = false;
        // The 3 s limit starts now and also covers the wait for the keyboard focus below. If that
        // takes its full 2 s, about one second is left for the menu to open.
        WhileMenuOpen menuScript (
            [&] (BrowseMenuWindow& w)
            {
                // The menu's windows are children of the main window, in front of its content.
                juce::Component::SafePointer<juce::Component> menuWindow (&w);
                runMessageLoopFor (200); // the fade-in
                // A failure here leaves only the lambda. The caller still dismisses the menu and
                // sets done, and the test then fails on written, which stays false.
                ASSERT_NE (menuWindow, nullptr);
                EXPECT_EQ (menuWindow->getParentComponent(), &window);
                // The main window is drawn, not the menu: as its child the menu comes along in the
                // picture, over the content it covers.
                const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
                const auto file
                    = screensFolder().getChildFile (juce::String ("browse-create-menu-") + (night ? "night" : "day") + ".png");
                // A juce::FileOutputStream on an existing file appends to it, so a picture from an
                // earlier run has to go first.
                file.deleteFile();
                juce::FileOutputStream stream (file);
                written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
                std::cout << "screen: " << file.getFullPathName() << std::endl;
            });
        window.toFront (true);
        runMessageLoopUntil ([&] { return window.hasKeyboardFocus (true); }, 2000);
        item.getAdditionalPanel()->getCreateButton().triggerClick();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return menuScript.done; }, 8000));
        EXPECT_TRUE (menuScript.ran);
        EXPECT_TRUE (written);
    }
    model->setAppColourTheme (previous);
    // The look-and-feel is a local object, so it is withdrawn as the default before it is
    // destroyed. The window lives longer than it does and is told to pick up the change.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    window.sendLookAndFeelChange();
}
