// The "Menus" demo view in the main window against the emulator: the bubble context menu with the demo user's collections in
// its "Add to" sub-menu and the sort box, chosen from with keys and rendered open, day and night.
#include "ui/pages/MenusPage.h"
#include "core/FoldersManager.h"
#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

namespace
{
struct MenusPageTest : vt::test::DrawingTest
{
    void TearDown() override
    {
        // Open menus go first, while the managers and the page's surroundings still exist.
        VTPopupMenu::dismissAllActiveMenus();
        FoldersManager::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};

// The last active window is the one opened last, so this is the sub-menu while one is open. Null
// when no menu is open.
VTPopupMenu::HelperClasses::MenuWindow* lastMenuWindow()
{
    const auto& windows = VTPopupMenu::HelperClasses::MenuWindow::getActiveWindows();
    return windows.isEmpty() ? nullptr : windows.getLast();
}

// Goes in through the window's peer, as a real key press does, so the component must be on the
// desktop itself; a child component would be no substitute for the top-level one.
void press (juce::Component& top, int key)
{
    top.getPeer()->handleKeyPress (juce::KeyPress (key));
}
} // namespace

TEST_F (MenusPageTest, TheContextMenuAndTheSortBoxOpenOnThePage)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    // The collections arrive through the message loop, so the test has to wait for them.
    SoundPacksManager::getInstance()->reloadCollections();
    std::shared_ptr<PackListModel> collections;
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            // Polling must not create the manager as a side effect.
            if (auto* packs = SoundPacksManager::getInstanceWithoutCreating())
                collections = packs->getModel (MediaType::UserCollections);
            // An empty list is not enough: the first collection is read and chosen below.
            return collections != nullptr && collections->size() > 0 && !collections->isLoading();
        },
        15000));
    const int count = collections->size();

    int chosen = -1;
    juce::String menuChoice, sortChoice;
    juce::StringArray subMenuNames;
    juce::Array<juce::File> menuScreens, boxScreens;
    const auto pageScreens = vt::test::renderInMainWindow (
        "Menus", 1000, 720,
        [&] (juce::Component& component)
        {
            auto* page = dynamic_cast<MenusPage*> (&component);
            // Leaves only this lambda. The checks after the rendering still run, with chosen at
            // -1.
            ASSERT_NE (page, nullptr);
            auto& top = *page->getTopLevelComponent();
            top.toFront (true);
            vt::test::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);

            // The context menu with its "Add to" sub-menu open, then a collection chosen.
            juce::MessageManager::callAsync (
                [&]
                {
                    vt::test::runMessageLoopFor (150); // the fade-in
                    press (top, juce::KeyPress::downKey);
                    press (top, juce::KeyPress::downKey);
                    press (top, juce::KeyPress::rightKey);
                    vt::test::runMessageLoopFor (150);
                    // A window with a parent is a sub-menu. Without this check the main menu's
                    // entries would be collected if the sub-menu had not opened.
                    if (auto* sub = lastMenuWindow(); sub != nullptr && sub->parent != nullptr)
                        for (auto* item : sub->items)
                            if (auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->item.customComponent.get()))
                                subMenuNames.add (entry->getText());
                    menuScreens = vt::test::renderScreens (top, "Menus-context-menu");
                    // Moves from "Add to new collection" to the first collection, and Return then
                    // closes the menus and lets openContextMenuAt return its id.
                    press (top, juce::KeyPress::downKey);
                    press (top, juce::KeyPress::returnKey);
                });
            chosen = page->openContextMenuAt (page->getMenuButton().getScreenBounds().getCentre());
            menuChoice = page->getLastChoice();

            // The sort box open, then "Size" chosen.
            juce::MessageManager::callAsync (
                [&]
                {
                    vt::test::runMessageLoopFor (150);
                    boxScreens = vt::test::renderScreens (top, "Menus-sort-box");
                    // Five presses reach "Size", the entry with the id 256.
                    for (int i = 0; i < 5; ++i)
                        press (top, juce::KeyPress::downKey);
                    press (top, juce::KeyPress::returnKey);
                });
            page->getSortBox().showPopup (nullptr, true);
            // The choice is reported only after showPopup has returned. Until then the last choice
            // is still the context menu's, hence the wait for the prefix.
            vt::test::runMessageLoopUntil ([&] { return page->getLastChoice().startsWith ("Sort box"); }, 2000);
            sortChoice = page->getLastChoice();
        });

    EXPECT_EQ (pageScreens.size(), 2);
    EXPECT_EQ (menuScreens.size(), 2);
    EXPECT_EQ (boxScreens.size(), 2);
    // "Add to new collection" and the user's collections, the first one chosen in group 9.
    ASSERT_EQ (subMenuNames.size(), count + 1);
    EXPECT_EQ (subMenuNames[0], "Add to new collection");
    EXPECT_EQ (subMenuNames[1], collections->getDataPointer (0)->name);
    EXPECT_EQ (chosen, collections->getDataPointer (0)->id);
    EXPECT_TRUE (menuChoice.endsWith ("group " + juce::String (MenusPage::addToGroup))) << menuChoice;
    EXPECT_EQ (sortChoice, "Sort box: 256");
}
