// The media file context menu: the entries an item's state and the caller's flags give (ids, texts, glyphs,
// order), the add-to and move-to sub-menus against the demo user's managers, the scale, and the tags row's
// arrows, scrolling and highlight.
#include "ui/tags/VTMediaFileContextMenu.h"
#include "core/FoldersManager.h"
#include "gallery/TextInk.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/VTUser.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
// Gives each test a temporary folder of its own and clears the global state that the tests touch:
// the signed-in user and the FoldersManager instance. A test may therefore sign a user in without
// signing out again.
struct VTMediaFileContextMenuTest : DrawingTest
{
    void SetUp() override
    {
        // createTempFile() only picks an unused name; the directory exists after the next call.
        folder = juce::File::createTempFile ("menu");
        folder.createDirectory();
    }

    void TearDown() override
    {
        // Signed-in user, manager and folder are cleared first, while what DrawingTest set up is
        // still in place; the base class goes last.
        VTUser::setSignedInUser (nullptr);
        FoldersManager::deleteInstance();
        folder.deleteRecursively();
        DrawingTest::TearDown();
    }

    juce::File folder;
};

// Only the id and the name matter to these tests, so the type is always Genre and the rest is left
// empty or 0.
std::shared_ptr<VTMediaLibTag> contextTag (int id, const juce::String& name)
{
    return std::make_shared<VTMediaLibTag> (id, TagType::Genre, name, juce::StringArray(), 0);
}

// A menu item reduced to values that can be compared and written as literals. A glyph of 0 means
// no icon. Ids are not unique within a menu, so the text is needed to tell some entries apart.
struct ContextMenuEntry
{
    int id;
    juce::String text;
    int glyph;
    int group;

    bool operator== (const ContextMenuEntry& o) const
    {
        return id == o.id && text == o.text && glyph == o.glyph && group == o.group;
    }
};

// Lets gtest print readable entries when two lists differ. The glyph is printed in hex like the
// literals in the tests, and std::dec is restored because std::hex would otherwise stick to the
// group and to later output.
std::ostream& operator<< (std::ostream& os, const ContextMenuEntry& e)
{
    return os << e.id << ":" << e.text << ":" << std::hex << e.glyph << std::dec << ":" << e.group;
}

// Flattens the top level of a menu in its order, without going into sub-menus. The tags row has no
// single text, so it is recorded as "<tags>" with glyph 0. Items with another custom component, or
// with none, are left out, so the lists say nothing about them.
std::vector<ContextMenuEntry> contextMenuEntries (const VTPopupMenu& menu)
{
    std::vector<ContextMenuEntry> entries;
    for (auto* item : menu.getItems())
    {
        auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->customComponent.get());
        if (entry != nullptr)
            entries.push_back ({ item->itemId, entry->getText(), (int)entry->getIcon(), item->groupId });
        else if (dynamic_cast<VTMediaFileContextMenuTagsItem*> (item->customComponent.get()) != nullptr)
            entries.push_back ({ item->itemId, "<tags>", 0, item->groupId });
    }
    return entries;
}
} // namespace

TEST_F (VTMediaFileContextMenuTest, EntriesByItemStateAndFlags)
{
    auto user = std::make_shared<VTUser>();
    // Ownership is decided against this id: files below get owner 77 when they are the user's own
    // and 5 when they are not.
    user->id = 77;
    VTUser::setSignedInUser (user);

    const auto existing = folder.getChildFile ("kick.wav");
    // The file just has to exist; its four bytes are not a playable sound.
    existing.replaceWithText ("RIFF");

    // The item's state picks among alternatives as well as adding entries. A missing file offers
    // "Download" and an existing one "Show in folder"; a liked item offers "Unlike"; a synced
    // folder offers "Unsync". The delete text varies too: "Delete from library" for the local
    // sound, "Delete from cloud" for the own cloud folder, "Delete file" for someone else's. The
    // title (id -2) carries the glyph of the main type, or 0 for None. Flags of 0x3F set all six
    // low bits, and id 15 then appears twice, for the pack and for the collection.
    struct Case
    {
        const char* name;
        bool isFolder, synced, own, exists, local, favourite, shared, tags;
        int flags;
        MediaMainType mainType;
        std::vector<ContextMenuEntry> entries;
    } cases[] = {
        { "a cloud sound of someone else, missing on disk",
          false,
          false,
          false,
          false,
          false,
          false,
          false,
          false,
          0,
          MediaMainType::Loops,
          { { -2, "Kick", 0xE9CD, 0 }, { 3, "Download", 0xE92A, 0 }, { 4, "Like", 0xE929, 0 }, { 7, "Add to", 0xE9BF, 0 } } },
        { "an own local liked shared sound on disk, every flag",
          false,
          false,
          true,
          true,
          true,
          true,
          true,
          true,
          0x3F,
          MediaMainType::OneShots,
          { { -2, "Kick", 0xE9BC, 0 },
            { -1, "<tags>", 0, 0 },
            { 18, "Upload", 0xE948, 0 },
            { 4, "Unlike", 0xE929, 0 },
            { 13, "Unshare from ALL", 0, 0 },
            { 14, "Unshare from Users", 0, 0 },
            { 6, "Edit tags", 0xEA00, 0 },
            { 7, "Add to", 0xE9BF, 0 },
            { 15, "Remove from Pack", 0xE90F, 0 },
            { 15, "Remove from Collection", 0xE90F, 0 },
            { 16, "Remove from Folder", 0xE90F, 0 },
            { 11, "Move to", 0xE9D0, 0 },
            { 12, "Show in folder", 0xE9B8, 0 },
            { 5, "Delete from library", 0xE98F, 0 } } },
        { "an own synced cloud folder",
          true,
          true,
          true,
          false,
          false,
          false,
          false,
          false,
          8,
          MediaMainType::None,
          { { -2, "Kick", 0, 0 },
            { 17, "Unsync", 0xE949, 0 },
            { 2, "Edit", 0xE9B4, 0 },
            { 3, "Download", 0xE92A, 0 },
            { 4, "Like", 0xE929, 0 },
            { 7, "Add to", 0xE9BF, 0 },
            { 5, "Delete from cloud", 0xE98F, 0 } } },
        { "someone else's folder",
          true,
          false,
          false,
          false,
          false,
          false,
          false,
          false,
          8,
          MediaMainType::Instruments,
          { { -2, "Kick", 0xE9C8, 0 },
            { 17, "Sync", 0xE948, 0 },
            { 3, "Download", 0xE92A, 0 },
            { 4, "Like", 0xE929, 0 },
            { 7, "Add to", 0xE9BF, 0 },
            { 5, "Delete file", 0xE98F, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VTMediaLibFile file;
        file.m_title = "Kick";
        file.m_isFolder = c.isFolder;
        file.m_synced = c.synced;
        file.m_owner = c.own ? 77 : 5;
        file.m_local = c.local;
        file.m_favourite = c.favourite;
        file.m_shared = c.shared;
        file.m_mainType = c.mainType;
        // The second path is never created, so the file counts as missing even though the folder
        // exists.
        file.m_localFile = c.exists ? existing : folder.getChildFile ("missing.wav");
        // Without tags the list stays empty and the "<tags>" row must be absent, as the other
        // three cases expect.
        if (c.tags)
            file.m_tags = { contextTag (1, "Drums"), contextTag (2, "Dark") };

        VTMediaFileContextMenu menu (&file, c.flags, 1.0f);
        // Compares whole lists, so an extra, missing or misplaced entry fails as well as a wrong
        // text.
        EXPECT_EQ (contextMenuEntries (menu), c.entries);
    }
}

TEST_F (VTMediaFileContextMenuTest, ScaleTwoGivesEntriesOfAtLeast400By70)
{
    VTMediaLibFile file;
    file.m_title = "A sound with a name";
    file.m_localFile = folder.getChildFile ("missing.wav");
    file.m_tags = { contextTag (1, "Drums") };
    VTMediaFileContextMenu menu (&file, 0x3F, 2.0f);
    // Called before the sizes are asked for, as in the rendering test below; the tests that just
    // list entries read the menu straight after construction.
    menu.prepareEntries();
    for (auto* item : menu.getItems())
    {
        // Both start below the expected minimum, so the checks pass only if getIdealSize() writes
        // larger values.
        int w = 80, h = 16;
        item->customComponent->getIdealSize (w, h);
        EXPECT_GE (w, 400) << item->itemId;
        EXPECT_GE (h, 70) << item->itemId;
    }
    // The tags row on its own has exact sizes: 200 by 35 at factor 1 becomes 400 by 70 at factor
    // 2, and the label takes the full height.
    VTMediaFileContextMenuTagsItem row ({ contextTag (1, "Drums") }, nullptr);
    row.setUISizeFactor (2.0f);
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (w, 400);
    EXPECT_EQ (h, 70);
    EXPECT_EQ (row.getLabel().getHeight(), 70);
    EXPECT_FLOAT_EQ (row.getLabel().getFont().getHeight(), 30.0f);
}

TEST_F (VTMediaFileContextMenuTest, TagsRowArrowsScrollTenPixelsPer100MsAndHighlight)
{
    // Twelve long names make a line far wider than the 200 pixels given to the row, leaving room
    // for all the scrolling below.
    juce::Array<std::shared_ptr<VTMediaLibTag>> many;
    for (int i = 1; i <= 12; ++i)
        many.add (contextTag (i, "Tag number " + juce::String (i)));

    // A short line shows no arrow.
    VTMediaFileContextMenuTagsItem shortRow ({ contextTag (1, "Dark") }, nullptr);
    shortRow.setSize (200, 35);
    EXPECT_FALSE (shortRow.getLeftButton().isVisible());
    EXPECT_FALSE (shortRow.getRightButton().isVisible());
    EXPECT_EQ (shortRow.getLabel().getText(), "Dark");

    // A long one: the right arrow, the viewport between the margin and the arrow.
    VTMediaFileContextMenuTagsItem row (many, nullptr);
    EXPECT_TRUE (row.getLabel().getText().startsWith ("Tag number 1, Tag number 2, "));
    // The row needs a parent that can be put on the desktop, so that the host can send it mouse
    // movement.
    juce::Component window;
    window.setSize (200, 35);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 200, 35);
    DesktopHost host (window);
    EXPECT_FALSE (row.getLeftButton().isVisible());
    EXPECT_TRUE (row.getRightButton().isVisible());
    EXPECT_EQ (row.getRightButton().getBounds(), juce::Rectangle<int> (180, 0, 20, 35));
    // The width comes to 161: 200 less the left margin of 15, the arrow of 20 and a gap of 4.
    EXPECT_EQ (row.getViewport().getBounds(), juce::Rectangle<int> (15, 0, 200 - 15 - 20 - 4, 35));
    // The line ends in an ellipsis where it goes on out of view, never in a letter cut by the viewport.
    const auto standsClear = [&] (const char* when)
    {
        // Adds a failure for each fault found instead of stopping, so one run shows them all along
        // with the moment they occurred.
        for (const auto& fault : gallery::findTextCollisions (window))
            ADD_FAILURE() << when << ": " << fault.component << " \"" << fault.text << "\": " << fault.why;
    };
    standsClear ("at the start");

    // Resting on the right arrow: 10 px per 100 ms; the left arrow appears once the line has moved.
    host.hover (row.getRightButton().getBounds().getCentre());
    EXPECT_TRUE (row.isShowingHighlight());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // 30 pixels are three steps of 10, about 300 ms. The lower bound of 250 leaves room for a
    // first step that was already under way when the clock was read, yet still fails if the line
    // moves much faster.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row.getViewport().getViewPositionX() >= 30; }, 3000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (elapsed, 250.0);
    // The line moves in whole steps, so a position such as 34 would be wrong.
    EXPECT_EQ (row.getViewport().getViewPositionX() % 10, 0);
    EXPECT_TRUE (row.getLeftButton().isVisible());
    EXPECT_EQ (row.getLeftButton().getBounds(), juce::Rectangle<int> (0, 0, 20, 35));
    for (int step = 0; step < 7; ++step)
    {
        // Called directly, so seven more positions are checked without waiting for the timer. The
        // button passed in gives the direction.
        row.scroll (&row.getRightButton());
        standsClear ("scrolled");
    }

    // Leaving stops it; the left arrow brings the line back until its x is 0, which hides the arrow.
    host.moveOutside();
    EXPECT_FALSE (row.isShowingHighlight());
    // Read after the pointer has left. The 250 ms that follow would hold at least two more steps
    // if the scrolling were still running.
    const auto stopped = row.getViewport().getViewPositionX();
    runMessageLoopFor (250);
    EXPECT_EQ (row.getViewport().getViewPositionX(), stopped);
    // Ends because a step with the left button lowers x; it relies on scroll() moving the line on
    // every call until x is 0.
    while (row.getViewport().getViewPositionX() > 0)
        row.scroll (&row.getLeftButton());
    EXPECT_FALSE (row.getLeftButton().isVisible());
    // The window does not own the row, a local of this test, so the two are parted before either
    // is destroyed.
    window.removeChildComponent (&row);
}

TEST_F (VTMediaFileContextMenuTest, AddToAndMoveToSubMenusOfTheDemoUser)
{
    // The sub-menus read their contents from the managers, so a signed-in demo user is needed
    // before those are used.
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto* packs = SoundPacksManager::getInstance();
    auto model = packs->m_addToCollectionsModel;

    // Builds a pack with just the fields that the sub-menu's ids, groups and texts are checked
    // against.
    const auto pack = [] (int id, PackType type, bool offline, const char* name)
    {
        auto p = std::make_shared<VTSoundPack>();
        p->id = id;
        p->type = type;
        p->offline = offline;
        p->name = name;
        return p;
    };
    juce::Array<std::shared_ptr<VTSoundPack>> saved;
    {
        // The list is shared with the manager, so it is swapped under the model's lock. The block
        // ends before the menu is built, and the old contents are kept for the end of the test.
        const juce::ScopedLock sl (model->getLock());
        saved = model->m_items;
        model->m_items = { pack (11, PackType::Pack, false, "A pack"), pack (12, PackType::Collection, false, "A collection"),
                           pack (3, PackType::Collection, true, "An offline collection") };
    }

    // The caller owns the returned menu, hence the unique_ptr. Passing true puts "Add to new
    // collection" in front, so three packs give four entries; false below gives three.
    std::unique_ptr<VTPopupMenu> addTo (VTMediaFileContextMenu::getPacketsMenu (true));
    auto entries = contextMenuEntries (*addTo);
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0], (ContextMenuEntry { 10, "Add to new collection", 0xE9BF, 0 }));
    // Looked up by name because the order of the packs is not part of this check. A name that is
    // missing yields an entry of zeros, which fails the comparisons below.
    std::map<juce::String, ContextMenuEntry> byName;
    for (const auto& e : entries)
        byName[e.text] = e;
    EXPECT_EQ (byName["A pack"].id, 11);
    // The group tells the kinds apart: 8 for a pack, 9 for a collection.
    EXPECT_EQ (byName["A pack"].group, 8);
    EXPECT_EQ (byName["A collection"].group, 9);
    // An offline pack answers -5 - id, here -8, so it can't be mistaken for an online pack with
    // the same id.
    EXPECT_EQ (byName["An offline collection"].id, -5 - 3);
    std::unique_ptr<VTPopupMenu> withoutHeader (VTMediaFileContextMenu::getPacketsMenu (false));
    EXPECT_EQ (contextMenuEntries (*withoutHeader).size(), 3u);

    // Move to: a cloud item is not offered local folders; a local folder answers -100 - id.
    auto folders = demo.manager().m_moveToFoldersModel;
    // The model stores plain pointers to these two locals, so its former list has to be back
    // before they go out of scope.
    VTMediaLibFile cloudFolder, localFolder;
    cloudFolder.m_id = 41;
    cloudFolder.m_title = "Cloud folder";
    cloudFolder.m_isFolder = true;
    localFolder.m_id = 42;
    localFolder.m_local = true;
    localFolder.m_title = "Local folder";
    localFolder.m_isFolder = true;
    juce::Array<VTMediaLibFile*> savedFolders;
    {
        const juce::ScopedLock sl (folders->getLock());
        savedFolders = folders->m_items;
        folders->m_items = { &cloudFolder, &localFolder };
    }

    for (bool local : { false, true })
    {
        SCOPED_TRACE (local);
        VTMediaLibFile item;
        item.m_title = "Kick";
        item.m_local = local;
        // Flag 0x10 is enough to bring in "Move to", whose item has id 11 and carries the folders
        // as its sub-menu.
        VTMediaFileContextMenu menu (&item, 0x10, 1.0f);
        const VTPopupMenu* moveTo = nullptr;
        for (auto* i : menu.getItems())
            if (i->itemId == 11)
                moveTo = i->subMenu.get();
        ASSERT_NE (moveTo, nullptr);
        // The cloud folder keeps its own id and is offered to both items. The local one is added
        // for a local item alone, with -100 - 42 = -142.
        std::vector<ContextMenuEntry> expected { { 41, "Cloud folder", 0, 11 } };
        if (local)
            expected.push_back ({ -100 - 42, "Local folder", 0, 11 });
        EXPECT_EQ (contextMenuEntries (*moveTo), expected);
    }

    {
        // Puts the manager's own folders back, under the same lock as the swap.
        const juce::ScopedLock sl (folders->getLock());
        folders->m_items = savedFolders;
    }
    {
        const juce::ScopedLock sl (model->getLock());
        model->m_items = saved;
    }
}

TEST_F (VTMediaFileContextMenuTest, TheMenuOfAnOwnTaggedSoundRendered)
{
    auto user = std::make_shared<VTUser>();
    user->id = 77;
    VTUser::setSignedInUser (user);
    VTMediaLibFile file;
    file.m_title = "Kick 01.wav";
    file.m_owner = 77;
    file.m_mainType = MediaMainType::OneShots;
    file.m_shared = true;
    file.m_localFile = folder.getChildFile ("missing.wav");
    // The ids run from 1 to 7, as the size is read before the tag is added.
    for (auto name : { "Drums", "Kick", "Punchy", "Techno", "Dry", "Analog", "Warm" })
        file.m_tags.add (contextTag (file.m_tags.size() + 1, name));

    VTMediaFileContextMenu menu (&file, 0x3F, 1.0f);
    menu.prepareEntries();

    // The entries stacked as the menu's window shows them.
    juce::Component stack;
    // The width grows to that of the widest entry while y adds up the heights, so the final width
    // is known only after the first pass.
    int y = 0, width = 0;
    for (auto* item : menu.getItems())
    {
        int w = 80, h = 16;
        item->customComponent->getIdealSize (w, h);
        width = juce::jmax (width, w);
        item->customComponent->setBounds (0, y, w, h);
        y += h;
        stack.addAndMakeVisible (item->customComponent.get());
    }
    // A second pass stretches the entries to the common width, which the first could not do;
    // heights and positions stay as they are.
    for (auto* item : menu.getItems())
        item->customComponent->setSize (width, item->customComponent->getHeight());
    stack.setSize (width, y);
    // Two images are expected from the one stack.
    EXPECT_EQ (renderScreens (stack, "media-file-context-menu").size(), 2);

    // The tags row shows its right arrow (seven tags do not fit in 200 px).
    auto* row = dynamic_cast<VTMediaFileContextMenuTagsItem*> (menu.getItems()[1]->customComponent.get());
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (row->getRightButton().isVisible());
    // The components belong to the menu's items and were only lent to the stack; this detaches
    // them without deleting them.
    stack.removeAllChildren();
}
