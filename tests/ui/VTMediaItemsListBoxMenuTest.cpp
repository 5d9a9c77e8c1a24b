// The media list's item menu: which entries it offers for the list, the user and the item (tables), the menu
// itself for an item's state, the refusal while an item is being processed, the dispatch of every choice
// (against hooks, and against the real manager and the service emulator's request log), and the menu's nested
// loop changing the list under it.
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "core/FoldersManager.h"
#include "gallery/TextFit.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PostImportTask.h"
#include "model/VTUser.h"
#include "server/VTAPI.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/MediaListSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <functional>

#include <gtest/gtest.h>

namespace
{
using Menu = VTMediaFileContextMenu;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

/** Items made here, in a model as the manager would fill it. */
struct MenuItems
{
    // The item stays alive as long as this struct does, because `owned` holds it, while the model
    // gets only the raw pointer. A test can therefore take an item out of the model and still hold
    // a valid pointer to it.
    VTMediaLibFile* add (const juce::String& title, juce::int64 id, juce::int64 owner)
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        auto* item = owned.back().get();
        item->m_title = title;
        item->m_id = id;
        item->m_owner = owner;
        item->m_mainType = MediaMainType::OneShots;
        model->m_items.add (item);
        return item;
    }

    // Declared before the model so that it is destroyed after it: the raw pointers in the model do
    // not outlive their items. Tests declare MenuItems before the list for the same reason.
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
};

/** A signed-in profile for the scope (the one the edit rules read), put back afterwards. */
struct ScopedUser
{
    // `previous` is read in the initialiser, before the body replaces the signed-in user, so
    // scopes can nest. Items count as the user's own when their owner equals this id.
    ScopedUser (int id, int permissions) : previous (VTUser::getSignedInUser())
    {
        auto user = std::make_shared<VTUser>();
        user->id = id;
        user->permissions = permissions;
        VTUser::setSignedInUser (user);
    }
    ~ScopedUser() { VTUser::setSignedInUser (previous); }
    std::shared_ptr<VTUser> previous;
};

/** The (id, group, text) of each entry of a menu, in order. */
juce::StringArray entriesOf (const VTPopupMenu& menu)
{
    // An entry reads "id text", or "id/group text" when it has a group: id 55 in group 9 gives
    // "55/9 ...", while "Add to" with id 7 and no group gives "7 Add to". Comparing whole arrays
    // therefore checks the order and the number of entries too.
    juce::StringArray entries;
    for (auto* item : menu.getItems())
    {
        // The plain item text is only the fallback. An entry drawn by a custom component shows
        // that component's own text, so that is what gets compared.
        juce::String text = item->text;
        if (auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->customComponent.get()))
            text = entry->getText();
        entries.add (juce::String (item->itemId) + (item->groupId != 0 ? "/" + juce::String (item->groupId) : "") + " " + text);
    }
    return entries;
}

struct VTMediaItemsListBoxMenuTest : vt::test::DrawingTest
{
    void TearDown() override
    {
        // The singleton goes before the base fixture is torn down, so a folders manager made by
        // one test is not carried over into the next.
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};
} // namespace

// The first half feeds contexts made by hand to menuFlagsFor, which needs no list and no user. The
// second half checks that a real list fills such a context from its pack, the signed-in user and
// the item.
TEST_F (VTMediaItemsListBoxMenuTest, FlagsForTheListTheUserAndTheItem)
{
    using C = VTMediaItemsListBox::MenuContext;
    const auto list = [] (bool mayEdit, bool onDisk, int category, bool folderView, bool moveTo, bool tags)
    {
        C c;
        c.mayEdit = mayEdit;
        c.fileOnDisk = onDisk;
        c.mediaCategory = category;
        c.isFolderView = folderView;
        c.moveToEnabled = moveTo;
        c.editTagsEnabled = tags;
        return c;
    };
    // Category 4, move-to and folder view are switched on for every pack context. A result without
    // 16 and 4 thus shows that a pack view ignores them, and not merely that they were off.
    const auto pack = [] (int type, int permissions, bool onDisk, bool mayEdit)
    {
        C c;
        c.isPackView = true;
        c.packType = type;
        c.permissions = permissions;
        c.fileOnDisk = onDisk;
        c.mayEdit = mayEdit;
        // What only counts outside a pack view.
        c.mediaCategory = 4;
        c.moveToEnabled = c.editTagsEnabled = c.isFolderView = true;
        return c;
    };

    struct Case
    {
        const char* what;
        C context;
        int flags;
    };
    // Expected values are sums of bits. Outside a pack view 8 needs either edit rights or a file
    // on disk, 16 needs edit rights, category 4 and move-to together, 4 needs edit rights in a
    // folder view and 32 edit rights with tags enabled. "Editable, everything" is 8 + 16 + 4 + 32
    // = 60. In a pack view, 1 or 2 comes from the pack type and the permissions: a factory
    // collection gives 0 at permissions 0 and 2 from permissions 1 upwards.
    const Case cases[] = {
        { "not editable, file on disk", list (false, true, 4, true, true, true), 8 },
        { "not editable, no file", list (false, false, 4, true, true, true), 0 },
        { "editable, Saved, move-to on", list (true, false, 4, false, true, false), 8 | 16 },
        { "editable, Saved, move-to off", list (true, false, 4, false, false, false), 8 },
        { "editable, another category, move-to on", list (true, false, 2, false, true, false), 8 },
        { "editable, in a folder", list (true, false, 3, true, false, false), 8 | 4 },
        { "editable, edit tags on", list (true, false, 3, false, false, true), 8 | 32 },
        { "editable, everything", list (true, true, 4, true, true, true), 8 | 16 | 4 | 32 },
        { "pack, permissions 0", pack (1, 0, false, false), 0 },
        { "pack, permissions 1", pack (1, 1, false, false), 1 },
        { "pack, permissions 2", pack (1, 2, false, false), 1 },
        { "collection, permissions 0", pack (0, 0, false, false), 2 },
        { "collection, permissions 1", pack (0, 1, false, false), 2 },
        { "collection, permissions 2", pack (0, 2, false, false), 2 },
        { "factory collection, permissions 0", pack (2, 0, false, false), 0 },
        { "factory collection, permissions 1", pack (2, 1, false, false), 2 },
        { "factory collection, permissions 2", pack (2, 2, false, false), 2 },
        { "no pack", pack (-1, 2, false, false), 0 },
        { "pack, file on disk, editable", pack (1, 1, true, true), 1 | 8 | 32 },
        { "collection, file on disk", pack (0, 0, true, false), 2 | 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VTMediaItemsListBox::menuFlagsFor (c.context), c.flags) << c.what;

    // The list reads its own fields and the item for the context.
    ScopedUser user (5, 1);
    MenuItems items;
    auto* mine = items.add ("Mine", 10, 5);
    auto* theirs = items.add ("Theirs", 11, 6);
    VTMediaItemsListBox box (nullptr);
    box.m_isPackView = true;
    box.m_pack = std::make_shared<VTSoundPack>();
    // The context carries the type as a number, so this must come out as the 2 that the factory
    // rows of the table use.
    box.m_pack->type = PackType::FactoryCollection;
    auto context = box.menuContextFor (*mine);
    EXPECT_TRUE (context.isPackView);
    EXPECT_EQ (context.packType, 2);
    EXPECT_EQ (context.permissions, 1);
    EXPECT_TRUE (context.mayEdit);
    EXPECT_FALSE (context.fileOnDisk);
    // The same list and user give another answer for an item with owner 6, so edit rights are
    // worked out for each item and not once for the list.
    EXPECT_FALSE (box.menuContextFor (*theirs).mayEdit);
}

// Two inputs meet here: the flags decide which optional entries appear, and the item's own state
// picks others and their wording, such as Like or Unlike and the three forms of Delete.
TEST_F (VTMediaItemsListBoxMenuTest, TheMenuOffersWhatTheItemsStateAllows)
{
    ScopedUser user (5, 0);
    MenuItems items;
    auto* sound = items.add ("Kick", 10, 5);
    auto* theirs = items.add ("Snare", 11, 6);
    theirs->m_favourite = true;
    theirs->m_shared = true;
    auto* folder = items.add ("Drums", 12, 5);
    folder->m_isFolder = true;
    folder->m_synced = true;
    auto* local = items.add ("Take", 13, 5);
    local->m_local = true;

    struct Case
    {
        const char* what;
        VTMediaLibFile* item;
        int flags;
        juce::StringArray entries;
    };
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, every flag at once, which none of the contexts in the table
    // above produces. The pack and collection entries then appear together and share id 15, so the
    // id alone does not tell them apart. The first row has no flag 8 and so no delete entry,
    // although the user owns the sound.
    const Case cases[] = {
        { "an own sound, not downloaded", sound, 0, { "-2 Kick", "3 Download", "18 Upload", "4 Like", "7 Add to" } },
        { "another's shared favourite with every flag",
          theirs,
          63,
          { "-2 Snare", "3 Download", "4 Unlike", "13 Unshare from ALL", "14 Unshare from Users", "6 Edit tags", "7 Add to",
            "15 Remove from Pack", "15 Remove from Collection", "16 Remove from Folder", "11 Move to", "5 Delete file" } },
        { "an own synced folder",
          folder,
          8,
          { "-2 Drums", "17 Unsync", "2 Edit", "3 Download", "4 Like", "7 Add to", "5 Delete from cloud" } },
        { "an own local item",
          local,
          8,
          { "-2 Take", "3 Download", "18 Upload", "4 Like", "7 Add to", "5 Delete from library" } },
    };
    for (const auto& c : cases)
    {
        Menu menu (c.item, c.flags, 1.0f);
        EXPECT_EQ (entriesOf (menu), c.entries) << c.what;
    }

    // "Add to" opens the user's packs and collections after "Add to new collection"; nothing is loaded here.
    std::unique_ptr<VTPopupMenu> packets (Menu::getPacketsMenu (true));
    EXPECT_EQ (entriesOf (*packets), juce::StringArray ("10 Add to new collection"));
    // The argument alone decides whether "Add to new collection" is offered. Without it, and with
    // no packs loaded, the menu has no entries at all. The returned menu belongs to the caller,
    // hence the unique_ptr.
    std::unique_ptr<VTPopupMenu> bare (Menu::getPacketsMenu (false));
    EXPECT_TRUE (bare->getItems().isEmpty());
}

// The list is asked for its menu in the normal way, but the hook opens a second one with all flags
// set in its place. The text widths are measured in the real window, while that menu's own loop is
// running.
TEST_F (VTMediaItemsListBoxMenuTest, EveryEntryOfTheOpenMenuShowsItsTextWhole)
{
    // The menu with every entry that flags add, in the window the list opens with its own options, at the default
    // size.
    ScopedUser user (5, 0);
    MenuItems items;
    auto* sound = items.add ("Snare", 11, 6);
    sound->m_shared = true;
    VTMediaItemsListBox list (nullptr);
    list.setSize (900, 300);
    list.setMediaItemsModel (items.model, nullptr);

    juce::StringArray shown;
    list.m_runMenu = [&] (Menu&, const VTPopupMenu::Options& options)
    {
        Menu every (sound, 63, 1.0f);
        auto withEvery = options;
        // The options come in naming the list's own menu as receiver. The copy is redirected to
        // the menu that is really shown; everything else stays as the list set it.
        withEvery.resultReceiver = &every;
        // Must be queued before showMenu, which does not return until the menu is closed. The
        // callback runs inside that loop, so the locals it captures by reference are still alive.
        juce::MessageManager::callAsync (
            [&]
            {
                for (auto* window : VTPopupMenu::HelperClasses::MenuWindow::getActiveWindows())
                    for (auto* item : window->items)
                        if (auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->item.customComponent.get()))
                        {
                            shown.add (entry->getText());
                            const auto area = entry->getTextArea();
                            EXPECT_TRUE (gallery::fitsOnOneLine (entry->getTextFont(), entry->getText(), area.getWidth()))
                                << entry->getText() << " in " << area.getWidth() << " pixels";
                        }
                // Ends the nested loop. Without it showMenu below would wait for a choice that
                // nobody makes.
                VTPopupMenu::dismissAllActiveMenus();
            });
        return every.showMenu (withEvery);
    };
    list.showPopupMenuFor ({ sound }, 0, {});
    // Guards against a pass with nothing measured: had no window or entry been found, the loop
    // above would have checked nothing. These are entries that only the added flags bring.
    for (const auto* text : { "Remove from Pack", "Remove from Collection", "Remove from Folder", "Unshare from Users" })
        EXPECT_TRUE (shown.contains (text)) << text;
}

// Uploading and Syncing count as busy, Local and Remote do not. A busy item gives exactly one
// alert and no menu, any other item a menu and no alert.
TEST_F (VTMediaItemsListBoxMenuTest, AnItemStillBeingProcessedShowsOnlyOneMoment)
{
    EXPECT_EQ (VTMediaItemsListBox::busyAlert.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (VTMediaItemsListBox::busyAlert.title, "One moment");
    EXPECT_EQ (VTMediaItemsListBox::busyAlert.message,
               "We're working on your files right now, hold-on for a sec and they will be ready for you");

    MenuItems items;
    auto* first = items.add ("First", 1, 0);
    items.add ("Second", 2, 0);
    VTMediaItemsListBox list (nullptr);
    list.setSize (900, 300);
    list.setMediaItemsModel (items.model, nullptr);

    int menus = 0;
    juce::StringArray alerts;
    // Returning 0 stands for a dismissed menu, so no choice is carried out and only the number of
    // menus counts.
    list.m_runMenu = [&] (Menu&, const VTPopupMenu::Options&)
    {
        ++menus;
        return 0;
    };
    list.m_showAlert = [&] (const VTMediaItemsListBox::Alert& alert) { alerts.add (alert.title); };

    struct Case
    {
        MediaFileState state;
        bool busy;
    };
    for (const auto& c : { Case { MediaFileState::Uploading, true }, Case { MediaFileState::Local, false },
                           Case { MediaFileState::Remote, false }, Case { MediaFileState::Syncing, true } })
    {
        // Counted afresh for each state, since the expectations below are per state and not
        // running totals.
        menus = 0;
        alerts.clear();
        first->m_fileState = c.state;
        EXPECT_EQ (VTMediaItemsListBox::isBeingProcessed (*first), c.busy);
        list.showPopupMenuFor ({ first }, 0, {});
        EXPECT_EQ (menus, c.busy ? 0 : 1) << (int)c.state;
        EXPECT_EQ (alerts, c.busy ? juce::StringArray ("One moment") : juce::StringArray()) << (int)c.state;
    }

    // No items, or a row without a component on screen: nothing at all.
    menus = 0;
    list.showPopupMenuFor ({}, 0, {});
    list.showPopupMenuFor ({ first }, 40, {});
    EXPECT_EQ (menus, 0);
}

// Choices are handed straight to performMenuChoice, so no menu is opened. Hooks and the log stand
// in for the results: what is revealed, asked or passed on is recorded, not carried out.
TEST_F (VTMediaItemsListBoxMenuTest, ChoicesReachTheirActionsAndRefuseWhatTheUserMayNotChange)
{
    ScopedUser user (5, 0);
    MenuItems items;
    auto* root = items.add ("User", -7, 5);
    root->m_isFolder = true;
    auto* folder = items.add ("Drums", 20, 5);
    folder->m_isFolder = true;
    folder->m_parent = root;
    auto* mine = items.add ("Kick", 21, 5);
    mine->m_parent = folder;
    auto* theirs = items.add ("Snare", 22, 6);
    theirs->m_parent = folder;
    auto* topLevel = items.add ("Top", 23, 5);
    topLevel->m_parent = root;
    // Id 0 and not marked local: the service does not know this item and it is not a local one
    // either, which the tag and reveal cases below depend on.
    auto* unknown = items.add ("New", 0, 5);

    VTSoundLibraryHeaderBar headerBar;
    VTMediaItemsListBox list (&headerBar);
    list.setSize (900, 400);
    list.setMediaItemsModel (items.model, folder);
    juce::Array<juce::File> revealed;
    list.m_revealFile = [&] (const juce::File& file) { revealed.add (file); };

    // The records looked for below are written at Info, so the level is set before anything is
    // captured.
    vt::test::ScopedLogLevel level (LogLevel::Info);
    vt::test::CapturingLogger log;

    // Group choices log their group first.
    list.performMenuChoice ({ mine }, 77, 5);
    EXPECT_EQ (log.recordsContaining ("VTPopupMenu GROUP selected: 5").size(), 1);
    EXPECT_TRUE (log.recordsContaining ("Tag editor").isEmpty());

    // Edit tags: the header bar gets only the items the user may change; an item neither local nor known to the
    // service, or a list without a header bar, gets nothing.
    struct TagsCase
    {
        const char* what;
        juce::Array<VTMediaLibFile*> chosen;
        bool withHeaderBar;
        juce::String logged;
    };
    // An empty `logged` means that no record may appear. The first two rows hold the same items in
    // opposite order and both expect 1, so the filter looks at each item and not just at the first
    // one.
    const TagsCase tagsCases[] = {
        { "own and another's", { mine, theirs }, true, "Tag editor asked for 1 item(s)" },
        { "only another's", { theirs, mine }, true, "Tag editor asked for 1 item(s)" },
        { "another's alone", { theirs }, true, {} },
        { "unknown to the service", { unknown }, true, {} },
        { "no header bar", { mine }, false, {} },
    };
    for (const auto& c : tagsCases)
    {
        log.clear();
        list.m_headerBar = c.withHeaderBar ? &headerBar : nullptr;
        list.performMenuChoice (c.chosen, Menu::editTagsId, 0);
        const auto found = log.recordsContaining ("Tag editor asked for");
        EXPECT_EQ (found.size(), c.logged.isEmpty() ? 0 : 1) << c.what;
        if (c.logged.isNotEmpty() && found.size() == 1)
        {
            EXPECT_TRUE (found[0].contains (c.logged)) << c.what;
        }
    }
    list.m_headerBar = &headerBar;

    // Show in folder: the first item's file, never an item without one.
    list.performMenuChoice ({ unknown }, Menu::showInFolderId, 0);
    EXPECT_TRUE (revealed.isEmpty());
    unknown->m_localFile = juce::File ("/tmp/somewhere/new.wav");
    // Both items are chosen but only the first one's path is revealed. The hook records the path
    // as it was set on the item; the test does not create that file.
    list.performMenuChoice ({ unknown, mine }, Menu::showInFolderId, 0);
    EXPECT_EQ (revealed, juce::Array<juce::File> ({ juce::File ("/tmp/somewhere/new.wav") }));

    // Ids that only open sub-menus, the header, the tags row and a dismissed menu do nothing.
    log.clear();
    for (const auto id : { 0, -1, -2, 7, 11, 13, 14, 99 })
        list.performMenuChoice ({ mine }, id, 0);
    EXPECT_TRUE (log.getRecords().isEmpty());
    EXPECT_TRUE (revealed.size() == 1);

    // Editing a folder opens the folder dialog from the nearest holder, only for a folder the user owns.
    VTDialogHost host;
    host.setSize (1000, 700);
    // The dialog's holder is looked for from the list upwards, so the list has to be a child of
    // the host before a folder is edited.
    host.addAndMakeVisible (list);
    // Kick belongs to the user but is not a folder, so ownership alone opens nothing. The next
    // step tries the opposite: a folder with owner 6 while user 5 is signed in.
    list.performMenuChoice ({ mine }, Menu::editId, 0);
    EXPECT_EQ (host.getNumDialogs(), 0);
    folder->m_owner = 6;
    list.performMenuChoice ({ folder }, Menu::editId, 0);
    EXPECT_EQ (host.getNumDialogs(), 0);
    folder->m_owner = 5;
    list.performMenuChoice ({ folder }, Menu::editId, 0);
    ASSERT_EQ (host.getNumDialogs(), 1);
    EXPECT_NE (dynamic_cast<VTCreateFolderDialog*> (host.getDialog (0)), nullptr);
    EXPECT_TRUE (host.isMaskVisible());
    // The host is declared after the list and so goes first. Taking the list out leaves it without
    // a holder again for the steps below.
    host.removeChildComponent (&list);

    // Add to new collection opens the collection dialog with the items as its task.
    std::shared_ptr<PostImportTask> task;
    MediaLibHelper::makeCreateSoundPackDialog
        = [&] (PackType, std::shared_ptr<VTSoundPack>, std::shared_ptr<PostImportTask> t) -> IVTDialog*
    {
        task = t;
        // No dialog is made; the hook only keeps the task it was given, which is enough to show
        // that the choice got this far.
        return nullptr;
    };
    list.performMenuChoice ({ mine, theirs }, Menu::addToNewCollectionId, 0);
    // The hook is shared by the whole program and captures this test's locals by reference, so it
    // must be cleared before they go out of scope.
    MediaLibHelper::makeCreateSoundPackDialog = nullptr;
    EXPECT_NE (task, nullptr);

    // Delete asks first (and goes no further when the answer is no).
    juce::StringArray asked;
    // Kept so that the real question comes back afterwards. The replacement captures `asked` by
    // reference and must not outlive this test.
    const auto previousConfirm = MediaLibHelper::confirm;
    MediaLibHelper::confirm = [&] (const juce::String&, const juce::String& message)
    {
        asked.add (message);
        return false;
    };
    list.performMenuChoice ({ mine, theirs }, Menu::deleteId, 0);
    MediaLibHelper::confirm = previousConfirm;
    // One question for the whole selection, with the titles joined by a line break. Snare is named
    // too, although its owner is 6 and the user is 5.
    EXPECT_EQ (asked, juce::StringArray ("Kick\nSnare"));
}

// showPopupMenuFor is given raw pointers, then runs a loop in which anything may happen. Each hook
// below makes one such change and still returns "edit tags", so only the checks made after the
// loop decide what is done.
TEST_F (VTMediaItemsListBoxMenuTest, TheMenusLoopMayChangeTheListUnderIt)
{
    ScopedUser user (5, 0);
    MenuItems items;
    auto* a = items.add ("A", 1, 5);
    auto* b = items.add ("B", 2, 5);
    auto* c = items.add ("C", 3, 5);

    VTSoundLibraryHeaderBar headerBar;
    // Held by a unique_ptr so that the last hook can destroy the list from inside its own menu.
    auto list = std::make_unique<VTMediaItemsListBox> (&headerBar);
    list->setSize (900, 300);
    list->setMediaItemsModel (items.model, nullptr);
    vt::test::ScopedLogLevel level (LogLevel::Info);
    vt::test::CapturingLogger log;

    // While the menu is open B leaves the model: the tag editor is asked for A and C only.
    list->m_runMenu = [&] (Menu& menu, const VTPopupMenu::Options& options)
    {
        EXPECT_EQ (options.resultReceiver, &menu);
        EXPECT_EQ (options.minWidth, 200);
        EXPECT_EQ (options.maxHeight, 400);
        EXPECT_EQ (options.maxColumns, 1);
        EXPECT_EQ (options.standardItemHeight, 35);
        EXPECT_TRUE (options.withArrow);
        EXPECT_TRUE (options.shadowInset);
        // B stays alive in `items`, so its pointer is still valid. It is left out because it is no
        // longer in the model: three items chosen, two reach the tag editor.
        items.model->m_items.removeFirstMatchingValue (b);
        items.model->notifyModelChanged (false);
        return (int)Menu::editTagsId;
    };
    list->showPopupMenuFor ({ a, b, c }, 0, {});
    EXPECT_EQ (log.recordsContaining ("Tag editor asked for 2 item(s)").size(), 1);

    // Every item left: nothing is done.
    log.clear();
    list->m_runMenu = [&] (Menu&, const VTPopupMenu::Options&)
    {
        // Nothing chosen is left in the model, so the tag editor must not even be asked for 0
        // items.
        items.model->m_items.clear();
        items.model->notifyModelChanged (false);
        return (int)Menu::editTagsId;
    };
    list->showPopupMenuFor ({ a, c }, 0, {});
    EXPECT_TRUE (log.recordsContaining ("Tag editor").isEmpty());

    // The list goes while its menu is open: nothing is done afterwards, and nothing crashes.
    items.model->m_items.addArray ({ a, c });
    items.model->notifyModelChanged (false);
    list->m_runMenu = [&] (Menu&, const VTPopupMenu::Options&)
    {
        // Once this has run, the call to showPopupMenuFor is still on the stack but its object is
        // gone. Code after the menu loop must find out whether the list still exists before it
        // touches any member.
        list.reset();
        return (int)Menu::editTagsId;
    };
    auto* raw = list.get();
    raw->showPopupMenuFor ({ a, c }, 0, {});
    EXPECT_EQ (list, nullptr);
    EXPECT_TRUE (log.recordsContaining ("Tag editor").isEmpty());
}

//==============================================================================
// Against the demo account's library on the service emulator.
namespace
{
/** The demo account's saved items as the manager loads them into a list of this test. */
struct SavedItems
{
    // The proxy gets its model and the list gets the proxy before loading starts, so the list is
    // connected when items arrive. `loaded` stays false after a timeout, and tests must assert it
    // before they use find().
    explicit SavedItems (VTMediaItemsListBox& list)
    {
        proxy->m_mediaType = MediaType::Saved;
        proxy->setModel (model);
        list.setSize (900, 47 * 12);
        list.setMediaItemsModel (proxy, nullptr);
        MediaLibManager::getInstance()->loadSoundsAsync (model, proxy->getFilterModel (true));
        // Both conditions are needed: the loading flag alone would also be false for a load that
        // has brought nothing. The short run afterwards lets messages that are still queued be
        // handled.
        loaded = runMessageLoopUntil ([&] { return !model->isLoadingMediaItems && proxy->size() > 0; }, 15000);
        runMessageLoopFor (50);
    }

    // Walks the rows in the order shown and gives null when nothing matches. `skip--` is reached
    // only for an item that passes the test, so with skip 1 the first match lowers it to 0 and the
    // second match is returned.
    VTMediaLibFile* find (const std::function<bool (VTMediaLibFile&)>& test, int skip = 0) const
    {
        for (int row = 0; row < proxy->size(); ++row)
            if (auto* item = proxy->getDataPointer (row); item != nullptr && test (*item) && skip-- == 0)
                return item;
        return nullptr;
    }

    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
    std::shared_ptr<MediaLibListProxyModel> proxy = std::make_shared<MediaLibListProxyModel>();
    bool loaded = false;
};

} // namespace

// The same entry point as in the hook tests, now judged by the requests that arrive at the
// emulator. The items are real ones of the signed-in user with an id above 0, since the expected
// paths are built from those ids.
TEST_F (VTMediaItemsListBoxMenuTest, ChoicesReachTheServiceThroughTheManager)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();
    VTMediaItemsListBox list (nullptr);
    SavedItems saved (list);
    ASSERT_TRUE (saved.loaded);
    auto* sound = saved.find ([&] (VTMediaLibFile& f) { return !f.m_isFolder && f.m_owner == userId && f.m_id > 0; });
    auto* other = saved.find ([&] (VTMediaLibFile& f) { return !f.m_isFolder && f.m_owner == userId && f.m_id > 0; }, 1);
    auto* folder = saved.find ([&] (VTMediaLibFile& f) { return f.m_isFolder && f.m_owner == userId && f.m_id > 0; });
    ASSERT_NE (sound, nullptr);
    ASSERT_NE (other, nullptr);
    ASSERT_NE (folder, nullptr);
    const auto s = juce::String (sound->m_id.load());
    const auto f = juce::String (folder->m_id.load());
    // Removing from the list takes the target from here: id 77 and the type Collection lead to
    // "sounds/collection/77/...".
    list.m_pack = std::make_shared<VTSoundPack>();
    list.m_pack->id = 77;
    list.m_pack->type = PackType::Collection;

    struct Case
    {
        const char* what;
        int id, group;
        juce::String method, path;
    };
    // The service takes the ids of the items as a list.
    const Case cases[] = {
        { "a collection of the add-to menu", 55, 9, "POST", "sounds/collection/55/sound/[" + s + "]" },
        { "a pack of the add-to menu", 66, 8, "POST", "sounds/pack/66/sound/[" + s + "]" },
        { "a folder of the move-to menu", (int)folder->m_id.load(), 11, "GET", "sounds/[" + s + "]/folder/" + f },
        { "like", Menu::likeId, 0, sound->m_favourite ? "DELETE" : "POST", "sounds/favorites/" },
        { "remove from the list's collection", Menu::removeFromPackId, 0, "DELETE", "sounds/collection/77/sound/[" + s + "]" },
        { "download", Menu::downloadId, 0, "", "sounds/download" },
    };
    vt::test::ScopedLogLevel level (LogLevel::Info);
    vt::test::CapturingLogger log;
    for (const auto& c : cases)
    {
        // Each case starts with an empty request log, so a request left by the previous one cannot
        // satisfy it.
        demo.service().forgetRequests();
        list.performMenuChoice ({ sound }, c.id, c.group);
        // Asked again and again while the message loop runs, since the request may arrive only
        // after performMenuChoice has returned.
        const auto seen = [&]
        {
            if (c.method.isNotEmpty())
                return !vt::test::requestsSeen (demo.service(), c.path, c.method).isEmpty();
            return !vt::test::requestsSeen (demo.service(), c.path, "GET").isEmpty()
                || !vt::test::requestsSeen (demo.service(), c.path, "POST").isEmpty();
        };
        EXPECT_TRUE (runMessageLoopUntil (seen, 15000)) << c.what << ": " << c.method << " " << c.path;
    }

    // A collection chosen in the add-to menu is logged with its group at Info.
    EXPECT_EQ (log.recordsContaining ("VTPopupMenu GROUP selected: 9").size(), 1);
    EXPECT_EQ (log.recordsContaining ("VTPopupMenu GROUP selected: 8").size(), 1);

    // Sync and unsync a folder.
    const auto synced = (bool)folder->m_synced;
    // One id serves both directions. The item's flag has already changed when the call returns,
    // with no message loop in between, so the second call turns it back.
    list.performMenuChoice ({ folder }, Menu::syncId, 0);
    EXPECT_EQ ((bool)folder->m_synced, !synced);
    list.performMenuChoice ({ folder }, Menu::syncId, 0);
    EXPECT_EQ ((bool)folder->m_synced, synced);

    // Moves and syncs leave out the items the user may not change.
    demo.service().forgetRequests();
    const auto owner = other->m_owner;
    // Only the local copy changes owner, which is enough to make the signed-in user a stranger to
    // it.
    other->m_owner = userId + 1000;
    list.performMenuChoice ({ other }, (int)folder->m_id.load(), 11);
    // There is no event to wait for when nothing should be sent, so the loop runs for a fixed half
    // second before the log is checked. GET is the method a permitted move used in the table
    // above.
    runMessageLoopFor (500);
    EXPECT_TRUE (vt::test::requestsSeen (demo.service(), "/folder/", "GET").isEmpty());
    other->m_owner = owner;
}

// An item whose file name is refused must behave as one without a file everywhere: drag, reveal,
// menu flags and delete. It can still be deleted on the service.
TEST_F (VTMediaItemsListBoxMenuTest, ItemsWhoseNamesAreRefusedHaveNoFileToDragRevealOrDelete)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);

    // Three of the user's sounds whose file names the service now gives as "..", an absolute path and nothing
    // (chosen from the service's own list, before the application has seen them).
    juce::Array<juce::int64> ids;
    {
        VTAPI::Params params;
        params.insert ({ "page", { "1", TextPart } });
        params.insert ({ "num_per_page", { "50", TextPart } });
        const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getSounds, { "personal" }, params, nullptr));
        if (const auto* results = answer["results"].getArray())
            for (const auto& result : *results)
                if (ids.size() < 3 && !(bool)result["folder"] && (juce::int64)result["owner"] == userId)
                    ids.add ((juce::int64)result["id"]);
    }
    // Stops the test here when there are fewer than three, as ids[0] to ids[2] are indexed next.
    ASSERT_EQ (ids.size(), 3);
    vt::test::changeServiceItem (demo.service(), ids[0], vt::test::jsonObject ({ { "filename", ".." } }));
    vt::test::changeServiceItem (demo.service(), ids[1], vt::test::jsonObject ({ { "filename", "/etc/passwd" } }));
    // Changes no field and removes "filename" altogether, the case of an item that comes without a
    // name.
    vt::test::changeServiceItem (demo.service(), ids[2], {}, { "filename" });

    VTMediaItemsListBox list (nullptr);
    SavedItems saved (list);
    ASSERT_TRUE (saved.loaded);
    juce::Array<VTMediaLibFile*> refused;
    // Looked up by id, so the test does not depend on the order in which the list shows them.
    for (const auto id : ids)
        if (auto* item = saved.find ([id] (VTMediaLibFile& f) { return f.m_id.load() == id; }))
            refused.add (item);
    ASSERT_EQ (refused.size(), 3);

    juce::Array<juce::File> revealed;
    list.m_revealFile = [&] (const juce::File& file) { revealed.add (file); };
    for (auto* item : refused)
    {
        SCOPED_TRACE (item->m_title.toStdString());
        EXPECT_EQ (item->getItemAsFile(), juce::File());
        EXPECT_TRUE (MediaLibHelper::filesForDragOut ({ item }).isEmpty());
        list.performMenuChoice ({ item }, Menu::showInFolderId, 0);
        EXPECT_FALSE (list.menuContextFor (*item).fileOnDisk);
        // Follows the list's own path from item to context, flags and entries, so a file wrongly
        // reported at any step would show up as "Show in folder".
        Menu menu (item, VTMediaItemsListBox::menuFlagsFor (list.menuContextFor (*item)), 1.0f);
        EXPECT_FALSE (entriesOf (menu).joinIntoString ("|").contains ("Show in folder"));
    }
    EXPECT_TRUE (revealed.isEmpty());

    // A delete is asked for, and goes to the service through the manager, which touches no file for them.
    const auto previousConfirm = MediaLibHelper::confirm;
    // Answers yes, so the delete goes all the way, unlike in the hook test. It is put back right
    // after the call, which is when the question is asked.
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
    demo.service().forgetRequests();
    list.performMenuChoice (refused, Menu::deleteId, 0);
    MediaLibHelper::confirm = previousConfirm;
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return vt::test::requestsSeen (demo.service(), "sounds/", "DELETE").size() >= 1; }, 15000));
    // Gives whatever follows the request time to run, so that the two checks below look at the
    // state after the delete and not before it.
    runMessageLoopFor (300);
    // ".." taken relative to the user's folder would mean its parent, and deleting that would take
    // this folder along. The folder still being there, like the file at the absolute path, shows
    // that neither name was followed.
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_TRUE (juce::File ("/etc/passwd").existsAsFile());
}
