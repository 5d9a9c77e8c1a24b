// The side menu's favourites list with the demo user signed in against the emulator: the stored list read and
// written, the rows' layout, real pack tiles and folder rows dropped onto it (marked favourite on the service),
// rows reordered and dragged out with real mouse events (the favourite mark taken away, a factory collection
// too), clicks, the drop line, and a list gone before its model.
#include "ui/mainwindow/PersonalPacksListView.h"

#include "app/MediaLibHelper.h"
#include "app/StatusItem.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/support/Screens.h"
#include "ui/support/SignedInTest.h"
#include "ui/support/WindowedComponent.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct ListClicks : PersonalPacksListView::Listener
{
    void soundPackClicked (const SoundPackId& id) override { packs.add (id); }
    void folderClicked (long long id) override { folders.add (id); }
    juce::Array<SoundPackId> packs;
    juce::Array<juce::int64> folders;
};

juce::String listTitles (const PersonalPacksListView& list)
{
    juce::StringArray titles;
    for (auto* row : list.m_rows)
        titles.add (row->m_isDropRow ? "|" : row->m_title);
    return titles.joinIntoString (",");
}

juce::String entryText (const FavoriteItem& a)
{
    return juce::String (a.id) + "/" + juce::String (a.kind) + "/" + a.name;
}

juce::String entriesText (const juce::Array<FavoriteItem>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (entryText (item));
    return texts.joinIntoString (";");
}

/** The list (196 wide) beside a pack tile, in a drag-and-drop container on the desktop. */
struct ListDropHost : juce::Component, juce::DragAndDropContainer
{
};

struct PersonalPacksListViewTest : SignedInTest
{
    /** What the settings file holds now, as another reader would see it. */
    juce::String storedValue() const { return makeSettings()->getValue (SIDE_MENU_KEY, "<absent>"); }

    void store (const juce::Array<FavoriteItem>& items)
    {
        settings->setValue (SIDE_MENU_KEY, PersonalPacksListView::toStoredList (items));
        settings->save();
    }
};
} // namespace

TEST_F (PersonalPacksListViewTest, TheStoredListIsReadLeniently)
{
    struct Case
    {
        const char* text;
        const char* entries;
    };
    const juce::String deep = juce::String::repeatedString ("[", 200) + juce::String::repeatedString ("]", 200);
    const Case cases[] = {
        { "", "" },
        { "not json", "" },
        { "{\"other\":[]}", "" },
        { "{\"items\":{}}", "" },
        { "{\"items\":[]}", "" },
        { "[1,2]", "" },
        { "{\"items\":[{}]}", "0/0/" },
        { "{\"items\":[{\"id\":7,\"type\":1,\"title\":\"Deep Keys\"},{\"id\":-12,\"type\":3}]}", "7/1/Deep Keys;-12/3/" },
        { "{\"items\":[{\"id\":9007199254740993,\"type\":2,\"title\":\"Big\"}]}", "9007199254740993/2/Big" },
        { "{\"items\":[{\"id\":123456789012345678901234567890,\"type\":99999999999,\"title\":5}]}", "0/0/" },
        { "{\"items\":[{\"id\":9223372036854775807},{\"id\":9223372036854775808},{\"id\":-9223372036854775808}]}",
          "9223372036854775807/0/;0/0/;-9223372036854775808/0/" },
        // Digits inside a string are the title's, whatever their size.
        { R"({"items":[{"id":12,"title":"-99999999999999999999 \" 99999999999999999999"}]})",
          R"(12/0/-99999999999999999999 " 99999999999999999999)" },
        { "{\"items\":[{\"id\":\"7\",\"type\":1.5,\"title\":[\"x\"]}]}", "0/0/" },
        { "{\"items\":[{\"id\":1e300,\"type\":true,\"title\":null}]}", "0/0/" },
        { "{\"items\":[3, \"x\", null]}", "0/0/;0/0/;0/0/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (entriesText (PersonalPacksListView::parseStoredList (c.text)), c.entries) << c.text;
    EXPECT_EQ (PersonalPacksListView::parseStoredList ("{\"items\":" + deep + "}").size(), 0);

    // A huge text of entries is read whole, without a crash.
    juce::Array<FavoriteItem> many;
    for (int i = 0; i < 20000; ++i)
        many.add ({ i, 1 + i % 3, "Pack " + juce::String (i) });
    const auto text = PersonalPacksListView::toStoredList (many);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (entriesText (PersonalPacksListView::parseStoredList (text)), entriesText (many));

    // The value written: one line, "items" of {"id", "type", "title"} in this order.
    EXPECT_EQ (
        PersonalPacksListView::toStoredList ({ favEntry (5, 1, "A"), { -105, 3, "B \"q\"" } }),
        "{\"items\": [{\"id\": 5, \"type\": 1, \"title\": \"A\"}, {\"id\": -105, \"type\": 3, \"title\": \"B \\\"q\\\"\"}]}");

    // A list made over a bad stored value is empty, and writes the value again at its next change.
    settings->setValue (SIDE_MENU_KEY, "{\"items\": [");
    settings->save();
    PersonalPacksListView list (settings.get());
    EXPECT_EQ (list.getModel()->size(), 0);
    EXPECT_EQ (list.getNumRows(), 1);
    list.saveItemsOrder();
    EXPECT_EQ (storedValue(), "{\"items\": []}");
}

TEST_F (PersonalPacksListViewTest, RowsAreLaidOutThirtyTwoHighWithTheDropRowLast)
{
    // The model's entries become exactly the stored ones, whatever it held.
    auto model = demo->manager().m_favoritesModel;
    ASSERT_NE (model, nullptr);
    model->m_items.add (favEntry (99, 1, "Held before"));
    store ({ favEntry (1, 1, "One"), favEntry (2, 2, "Two"), favEntry (3, 3, "Three") });

    PersonalPacksListView list (settings.get());
    list.setSize (196, list.getHeight());
    ASSERT_EQ (list.getModel(), model);
    EXPECT_EQ (listTitles (list), "One,Two,Three,|");
    EXPECT_EQ (list.getHeight(), 128);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (list.getRow (i)->getBounds(), juce::Rectangle<int> (0, 32 * i, 196, 32)) << i;
        EXPECT_EQ (list.getRow (i)->getItemIndex(), i) << i;
        EXPECT_TRUE (list.getRow (i)->isVisible());
    }
    EXPECT_TRUE (list.getRow (3)->m_isDropRow);

    // Rows are reused, never deleted while the list lives.
    auto* first = list.getRow (0);
    model->removeItem ({ 2, 2, {} });
    EXPECT_EQ (listTitles (list), "One,Three,|");
    EXPECT_EQ (list.getHeight(), 96);
    EXPECT_EQ (list.getNumRows() + list.m_freeRows.size(), 4);
    EXPECT_TRUE (list.m_rows.contains (first) || list.m_freeRows.contains (first));
    for (auto* hidden : list.m_freeRows)
        EXPECT_FALSE (hidden->isVisible());

    // An empty list: the drop row only, 32 high and blank.
    model->m_items.clear();
    list.updateContent();
    EXPECT_EQ (listTitles (list), "|");
    EXPECT_EQ (list.getHeight(), 32);
    juce::Image image (juce::Image::ARGB, 196, 32, true);
    {
        juce::Graphics g (image);
        list.getRow (0)->paintEntireComponent (g, true);
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 196; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (PersonalPacksListViewTest, AClickOpensTheEntryAndWritesNothing)
{
    auto pack = firstLoadedPack (MediaType::Factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    auto factoryCollection
        = firstLoadedPack (MediaType::Collections, [] (const VTSoundPack& p) { return p.type == PackType::FactoryCollection; });
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (factoryCollection, nullptr);

    store ({ favEntry (pack->id, 1, pack->name), favEntry (factoryCollection->id, 2, factoryCollection->name),
             favEntry (77, 3, "A folder"), favEntry (424242, 2, "Gone") });
    PersonalPacksListView list (settings.get());
    ListClicks clicks, second;
    list.addListener (&clicks);
    list.addListener (&second);
    list.addListener (&second);
    EXPECT_EQ (list.getNumListeners(), 2);
    WindowedComponent host (list, 196, 160);

    settings->setValue (SIDE_MENU_KEY, "untouched");
    settings->save();
    for (int i = 0; i < 5; ++i)
        host.click (*list.getRow (i));

    // Kind 2 stands for both collection kinds: the factory collection is named as what it is; an unknown
    // collection keeps the plain collection kind.
    ASSERT_EQ (clicks.packs.size(), 3);
    EXPECT_TRUE (clicks.packs[0] == (SoundPackId { pack->id, PackType::Pack }));
    EXPECT_TRUE (clicks.packs[1] == (SoundPackId { factoryCollection->id, PackType::FactoryCollection }));
    EXPECT_TRUE (clicks.packs[2] == (SoundPackId { 424242, PackType::Collection }));
    EXPECT_EQ (clicks.folders, juce::Array<juce::int64> ({ 77 }));
    EXPECT_EQ (second.packs.size(), 3);
    EXPECT_EQ (storedValue(), "untouched");
    EXPECT_EQ (listTitles (list), juce::String (pack->name) + "," + factoryCollection->name + ",A folder,Gone,|");

    // Unknown kinds open as packs of the plain collection kind (nothing is found for them).
    EXPECT_EQ (PersonalPacksListView::findPack (factoryCollection->id, 2), factoryCollection);
    EXPECT_EQ (PersonalPacksListView::findPack (pack->id, 1), pack);
    EXPECT_EQ (PersonalPacksListView::findPack (424242, 2), nullptr);
    list.removeListener (&clicks);
    list.removeListener (&second);
}

TEST_F (PersonalPacksListViewTest, RowsAreReorderedOnlyStrictlyInsideAnotherRow)
{
    store ({ favEntry (1, 1, "A"), favEntry (2, 1, "B"), favEntry (3, 1, "C") });
    PersonalPacksListView list (settings.get());
    ListClicks clicks;
    list.addListener (&clicks);
    WindowedComponent host (list, 196, 160);
    auto at = [&] (int y) { return host.at (list, { 100, y }); };

    struct Case
    {
        int from, to;
        const char* order;
        bool written;
    };
    const Case cases[] = {
        { 48, 32, "A,B,C,|", false }, // on A's bottom edge: not strictly inside it
        { 48, 31, "B,A,C,|", true }, // strictly inside A
        { 16, 100, "B,A,C,|", false }, // onto the drop row: nothing
        { 80, 40, "B,C,A,|", true }, // C over A (second row)
    };
    for (const auto& c : cases)
    {
        settings->setValue (SIDE_MENU_KEY, "before");
        settings->save();
        host.drag ({ at (c.from), at (c.from + 3), at (c.to) });
        runMessageLoopFor (30);
        EXPECT_EQ (listTitles (list), c.order) << c.from << " to " << c.to;
        EXPECT_EQ (storedValue() != "before", c.written) << c.from << " to " << c.to;
        for (int i = 0; i < list.getNumRows(); ++i)
        {
            EXPECT_EQ (list.getRow (i)->getY(), 32 * i) << "snapped into its slot";
            EXPECT_EQ (list.getRow (i)->getItemIndex(), i);
            EXPECT_FALSE (list.getRow (i)->m_isDragged);
        }
        EXPECT_EQ (list.m_movingRow, nullptr);
    }
    // The model follows the rows.
    juce::StringArray modelOrder;
    for (const auto& item : list.getModel()->m_items)
        modelOrder.add (item.name);
    EXPECT_EQ (modelOrder.joinIntoString (","), "B,C,A");
    // Dragging is never a click; the drop row is never pressed.
    EXPECT_TRUE (clicks.packs.isEmpty());
    host.drag ({ at (100), at (104), at (10) });
    EXPECT_EQ (listTitles (list), "B,C,A,|");
    list.removeListener (&clicks);
}

TEST_F (PersonalPacksListViewTest, AnEntryDraggedOutSidewaysIsRemovedAndUnfavouritedOnTheService)
{
    auto pack = firstLoadedPack (MediaType::Factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    auto factoryCollection
        = firstLoadedPack (MediaType::Collections, [] (const VTSoundPack& p) { return p.type == PackType::FactoryCollection; });
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (factoryCollection, nullptr);
    // Both start as favourites on the service.
    for (const auto& p : { pack, factoryCollection })
    {
        SoundPacksManager::getInstance()->setPackFavAsync (p, true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p->favourite.load(); }, 10000)) << p->name;
    }

    store ({ favEntry (pack->id, 1, pack->name), favEntry (factoryCollection->id, 2, factoryCollection->name),
             favEntry (5, 1, "Kept") });
    PersonalPacksListView list (settings.get());
    WindowedComponent host (list, 196, 160);
    auto row = [&] (int index) { return host.at (list, { 100, 32 * index + 16 }); };
    auto x = [&] (int index, int xInList) { return host.at (list, { xInList, 32 * index + 16 }); };

    // Released at x 0 and at the list's width: kept.
    for (int edge : { 0, 196 })
    {
        host.drag ({ row (0), x (0, 150), x (0, edge) });
        EXPECT_EQ (list.getModel()->size(), 3) << edge;
    }
    EXPECT_TRUE (pack->favourite);

    // At -1: the pack goes, and the service hears of it.
    demo->service().forgetRequests();
    host.drag ({ row (0), x (0, 60), x (0, -1) });
    EXPECT_EQ (listTitles (list), juce::String (factoryCollection->name) + ",Kept,|");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !pack->favourite; }, 10000));
    EXPECT_FALSE (storedValue().contains (pack->name));

    // At the width + 1: the factory collection (kind 2) goes too, and is no favourite on the service any more.
    host.drag ({ row (0), x (0, 150), x (0, 197) });
    EXPECT_EQ (listTitles (list), "Kept,|");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !factoryCollection->favourite; }, 10000));
    bool told = false;
    for (const auto& request : demo->service().recentRequests())
        told = told || request["path"].toString().contains (juce::String (factoryCollection->id));
    EXPECT_TRUE (told);

    // An entry the packs manager does not know is removed all the same.
    host.drag ({ row (0), x (0, 150), x (0, 300) });
    EXPECT_EQ (listTitles (list), "|");
    EXPECT_EQ (storedValue(), "{\"items\": []}");
}

TEST_F (PersonalPacksListViewTest, DroppedPackTilesAndFolderRowsAreInsertedAndMarkedFavourite)
{
    auto packs = loadedPacks (MediaType::Factory);
    ASSERT_NE (packs, nullptr);
    juce::Array<std::shared_ptr<VTSoundPack>> candidates;
    for (int i = 0; i < packs->size(); ++i)
        if (auto p = packs->getDataPointer (i); p != nullptr && p->type == PackType::Pack)
            candidates.add (p);
    ASSERT_GE (candidates.size(), 2);
    auto first = candidates[0], last = candidates[1];
    for (const auto& p : { first, last })
        if (p->favourite)
        {
            SoundPacksManager::getInstance()->setPackFavAsync (p, false);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return !p->favourite; }, 10000));
        }

    store ({ favEntry (1, 1, "One") });
    PersonalPacksListView list (settings.get());
    VTSoundPackGridView view;
    VTSoundPackComponent tile (&view, view.getShadowCacher());
    tile.setSize (140, 220);
    tile.m_isDragEnabled = true;

    // A real tile dragged with the mouse from beside the list onto its rows.
    ListDropHost container;
    container.setSize (400, 240);
    container.addAndMakeVisible (tile);
    tile.setTopLeftPosition (220, 0);
    container.addAndMakeVisible (list);
    list.setBounds (0, 0, 196, list.getHeight());
    WindowedComponent host (container, 400, 240);
    auto dropOn = [&] (std::shared_ptr<VTSoundPack> p, int y)
    {
        tile.setData (p);
        // Pressed on the title, which stays where it is whether the tile shows its hover controls or not.
        const auto start = host.at (tile, tile.getTitleLabel().getBounds().getCentre());
        const auto end = host.at (list, { 100, y });
        // Hovered first: the tile shows its controls before the press, as under a real pointer.
        host.event (start, false);
        runMessageLoopFor (50);
        host.event (start, true);
        // The tile starts the drag once the pointer has moved far enough inside it.
        host.event (start + juce::Point<float> (0, 8), true);
        EXPECT_TRUE (container.isDragAndDropActive());
        // No message loop from the press to the release: the pointer warps reach the window as real motion
        // without the button and would end the drag early.
        for (int step = 1; step <= 8; ++step)
            host.event (start + (end - start) * (step / 8.0f), true);
        host.event (end, true);
        host.event (end, false);
        // The drag image fades out first: the next drag starts when it has gone.
        runMessageLoopUntil ([&] { return !container.isDragAndDropActive(); }, 3000);
    };

    ASSERT_TRUE (list.isInterestedInDragSource ({ "pack", &tile, {} }));
    dropOn (first, 16); // onto row 0: first
    EXPECT_EQ (listTitles (list), juce::String (first->name) + ",One,|");
    dropOn (last, list.getHeight() - 10); // onto the drop row: last
    EXPECT_EQ (listTitles (list), juce::String (first->name) + ",One," + last->name + ",|");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first->favourite && last->favourite; }, 10000));
    EXPECT_TRUE (storedValue().contains (last->name));
    EXPECT_EQ (list.m_dropTargetRow, nullptr);
    for (auto* row : list.m_rows)
        EXPECT_FALSE (row->m_isDropTarget);

    // A pack already listed: the list stays, the value is written again.
    settings->setValue (SIDE_MENU_KEY, "before");
    settings->save();
    dropOn (first, 80);
    EXPECT_EQ (listTitles (list), juce::String (first->name) + ",One," + last->name + ",|");
    EXPECT_TRUE (storedValue().contains (first->name));

    // A folder row of the library (kind 3), through the drop handler as the container would call it.
    auto* folder = [&]() -> VTMediaLibFile*
    {
        auto folders = demo->manager().m_moveToFoldersModel;
        const juce::ScopedLock lock (folders->getLock());
        return folders != nullptr && folders->size() > 0 ? folders->getDataPointer (0) : nullptr;
    }();
    ASSERT_NE (folder, nullptr);
    const bool wasFavourite = folder->m_favourite;
    VTSoundListItem folderRow (0, nullptr);
    folderRow.setData (folder, false);
    const juce::DragAndDropTarget::SourceDetails details ("row", &folderRow, { 100, 40 });
    EXPECT_TRUE (list.isInterestedInDragSource (details));
    list.itemDragMove (details);
    ASSERT_NE (list.m_dropTargetRow, nullptr);
    EXPECT_TRUE (list.m_dropTargetRow->m_isDropTarget);
    list.itemDropped (details);
    EXPECT_EQ (list.getRow (1)->m_kind, 3);
    EXPECT_EQ (list.getRow (1)->m_id, folder->getLookupId());
    EXPECT_TRUE (folder->m_favourite) << "was " << (int)wasFavourite;

    // Anything else is refused; a drop without a highlighted row does nothing.
    juce::Label other;
    EXPECT_FALSE (list.isInterestedInDragSource ({ "x", &other, {} }));
    EXPECT_FALSE (list.isInterestedInDragSource ({ "x", nullptr, {} }));
    const int before = list.getModel()->size();
    list.itemDropped ({ "pack", &tile, { 10, 10 } });
    EXPECT_EQ (list.getModel()->size(), before);
    // A move onto no row keeps the highlight; leaving takes it away.
    list.itemDragMove ({ "pack", &tile, { 10, 10 } });
    list.itemDragMove ({ "pack", &tile, { 10, 5000 } });
    ASSERT_NE (list.m_dropTargetRow, nullptr);
    list.itemDragExit ({ "pack", &tile, { 10, 5000 } });
    EXPECT_EQ (list.m_dropTargetRow, nullptr);
}

TEST_F (PersonalPacksListViewTest, TheDropLineIsDrawnOnlyOnRowsAtLeast41Wide)
{
    SideMenuComponent row (nullptr);
    row.m_isDropRow = true;
    row.m_isDropTarget = true;
    for (int width : { 40, 41, 196 })
    {
        row.setSize (width, 32);
        juce::Image image (juce::Image::ARGB, width, 32, true);
        {
            juce::Graphics g (image);
            row.paintEntireComponent (g, true);
        }
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < width; ++x)
                painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (painted, width >= 41 ? width - 40 : 0) << width;
        if (width >= 41)
        {
            EXPECT_GT (image.getPixelAt (20, 0).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (19, 0).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (width - 20, 0).getAlpha(), 0);
        }
    }
}

TEST_F (PersonalPacksListViewTest, AListGoneBeforeItsModelIsNoLongerCalled)
{
    auto model = demo->manager().m_favoritesModel;
    {
        store ({ favEntry (1, 1, "One") });
        PersonalPacksListView list (settings.get());
        EXPECT_EQ (list.getModel()->size(), 1);
    }
    // The list wrote its entries when it went.
    EXPECT_EQ (storedValue(), "{\"items\": [{\"id\": 1, \"type\": 1, \"title\": \"One\"}]}");
    // The model lives on (with the manager, or with whoever still holds it after the sign-out) and changes.
    model->insertItem (favEntry (2, 1, "Two"), 0);
    model->removeItem ({ 1, 1, {} });
    demo.reset();
    model->insertItem (favEntry (3, 1, "Three"), 0);
    EXPECT_EQ (model->size(), 2);
}
