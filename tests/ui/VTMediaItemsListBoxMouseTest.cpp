// The media list under a real pointer (synthetic events through the window's peer under Xvfb): selection by
// presses with and without modifiers, the scroll bar strip, the drag threshold, dragging items onto a folder
// row (moved through the manager, seen in the service emulator's request log), the menu of a right click,
// dragging files out of the window, and files dropped on the list from outside (with the rows' look through such a drop
// and its alert).
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "library/LibraryFiles.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PostImportTask.h"
#include "model/VTUser.h"
#include "support/FeatureFlagSwitch.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/pages/SoundsPage.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/MediaListSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/widgets/VTAlertWindow.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

namespace
{
using vt::test::DemoList;
using vt::test::ListWindow;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

/** Items made here, in a model as the manager would fill it. */
struct OwnItems
{
    explicit OwnItems (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            owned.push_back (std::make_unique<VTMediaLibFile>());
            auto* item = owned.back().get();
            item->m_title = "Sound " + juce::String (i);
            item->m_id = 100 + i;
            item->m_mainType = MediaMainType::OneShots;
            item->m_local = true; // nothing to download or fetch
            model->m_items.add (item);
        }
    }

    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
};

struct VTMediaItemsListBoxMouseTest : vt::test::DrawingTest
{
    void TearDown() override
    {
        MediaLibHelper::makeImportFilesDialog = nullptr;
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

constexpr int ctrlKey = juce::ModifierKeys::commandModifier;
constexpr int shiftKey = juce::ModifierKeys::shiftModifier;
} // namespace

TEST_F (VTMediaItemsListBoxMouseTest, PressesSelectByWhereTheyLandAndTheKeysHeld)
{
    OwnItems items (12);
    ListWindow window;
    window.list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);
    auto& w = window;

    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::Array<int> selected;
    };
    const Step steps[] = {
        { "a plain press selects the row alone", [&] { w.click (w.plainSpot (2)); }, { 2 } },
        { "Ctrl adds a row", [&] { w.click (w.plainSpot (4), ctrlKey); }, { 2, 4 } },
        { "Ctrl removes a selected row", [&] { w.click (w.plainSpot (2), ctrlKey); }, { 4 } },
        { "Shift selects from the previous press", [&] { w.click (w.plainSpot (6), shiftKey); }, { 2, 3, 4, 5, 6 } },
        { "a further Shift press extends from the same row", [&] { w.click (w.plainSpot (0), shiftKey); }, { 0, 1, 2 } },
        { "on the title of a selected row the selection stays", [&] { w.click (w.titleSpot (1)); }, { 0, 1, 2 } },
        { "on the artwork of a selected row too", [&] { w.click (w.onRow (0, 10)); }, { 0, 1, 2 } },
        { "on the title of an unselected row it alone", [&] { w.click (w.titleSpot (5)); }, { 5 } },
        { "the 10-pixel strip at the right does nothing", [&] { w.click (w.onRow (3, 895)); }, { 5 } },
        { "just left of the strip counts", [&] { w.click (w.onRow (3, 889)); }, { 3 } },
        { "a plain press on a selected row keeps it alone", [&] { w.click (w.plainSpot (3)); }, { 3 } },
        { "the download control is the row's own",
          [&]
          {
              auto* row = dynamic_cast<VTSoundListItem*> (w.list.getComponentForRowNumber (7));
              w.click (w.list.getLocalPoint (row, row->m_downloadComponent->getBounds().getCentre()));
          },
          { 3 } },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_EQ (w.selected(), step.selected) << step.what;
    }
}

TEST_F (VTMediaItemsListBoxMouseTest, AnItemDragStartsAfterMoreThanFivePixels)
{
    OwnItems items (6);
    ListWindow window;
    window.list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);
    auto& list = window.list;

    const auto from = window.titleSpot (1);
    window.send (window.getLocalPoint (&list, from), {});
    window.press (from);
    EXPECT_TRUE (list.m_itemDragArmed);
    window.dragTo (from + juce::Point<int> (3, 5));
    EXPECT_FALSE (list.m_internalDragActive);
    EXPECT_TRUE (list.m_itemDragArmed);
    window.dragTo (from + juce::Point<int> (3, 6));
    EXPECT_TRUE (list.m_internalDragActive);
    EXPECT_FALSE (list.m_itemDragArmed);
    EXPECT_EQ (list.m_draggedItems, juce::Array<VTMediaLibFile*> ({ items.owned[1].get() }));
    auto* pressed = list.getComponentForRowNumber (1);
    EXPECT_NE (pressed->getMouseCursor(), juce::MouseCursor()) << "the copying pointer shows";
    EXPECT_TRUE (pressed->getMouseCursor() != juce::MouseCursor::CopyingCursor) << "the application's own";
    // A release on a row that is no folder moves nothing and ends the gesture.
    window.release (window.plainSpot (4));
    EXPECT_FALSE (list.m_internalDragActive);
    EXPECT_TRUE (list.m_draggedItems.isEmpty());
    EXPECT_EQ (pressed->getMouseCursor(), juce::MouseCursor());
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 1 }));

    // A press right of the title arms a range drag instead: dragging selects from the pressed row.
    window.press (window.plainSpot (1));
    window.dragTo (window.plainSpot (2));
    window.dragTo (window.plainSpot (4));
    EXPECT_FALSE (list.m_internalDragActive);
    window.release (window.plainSpot (4));
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 1, 2, 3, 4 }));
}

TEST_F (VTMediaItemsListBoxMouseTest, ARightClickOpensTheMenuForTheSelection)
{
    OwnItems items (6);
    ListWindow window;
    window.list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);
    auto& list = window.list;

    juce::StringArray menus;
    VTPopupMenu::Options shownWith;
    list.m_runMenu = [&] (VTMediaFileContextMenu& menu, const VTPopupMenu::Options& options)
    {
        shownWith = options;
        juce::StringArray selection;
        for (auto* item : list.getSelectedData())
            selection.add (item->m_title);
        auto* header = dynamic_cast<VTPopupContextMenuItem*> (menu.getItems().getFirst()->customComponent.get());
        menus.add ((header != nullptr ? header->getText() : juce::String()) + ": " + selection.joinIntoString (","));
        return 0;
    };

    window.click (window.plainSpot (1));
    window.click (window.plainSpot (3), 0, true);
    EXPECT_EQ (menus, juce::StringArray ("Sound 3: Sound 3")) << "an unselected row is selected alone first";
    const auto at = window.list.localPointToGlobal (window.plainSpot (3));
    EXPECT_EQ (shownWith.targetArea, juce::Rectangle<int> (at.x, at.y, 0, 0));
    EXPECT_EQ (shownWith.arrowTarget, at);

    menus.clear();
    window.click (window.plainSpot (4), ctrlKey);
    window.click (window.plainSpot (5), ctrlKey);
    window.click (window.plainSpot (4), 0, true);
    EXPECT_EQ (menus, juce::StringArray ("Sound 3: Sound 3,Sound 4,Sound 5")) << "a selected row keeps the selection";

    // Below the rows there is nothing to act on.
    menus.clear();
    OwnItems few (2);
    list.setMediaItemsModel (few.model, nullptr);
    runMessageLoopFor (30);
    window.click (window.onRow (4, 400), 0, true);
    EXPECT_TRUE (menus.isEmpty());
}

TEST_F (VTMediaItemsListBoxMouseTest, FilesLeaveTheWindowOnlyWhenTheyMay)
{
    const auto root = vt::test::makeTempFolder ("dragout-list");
    FoldersManager::getInstance()->setUserFolders ("list@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto downloaded = user.getChildFile ("User/kick.aif");
    ASSERT_TRUE (downloaded.create());

    OwnItems items (3);
    items.owned[0]->m_relativePath = RelativePath ("User/kick.aif");
    items.owned[1]->m_relativePath = RelativePath ("User/not-downloaded.aif");
    // items[2] has no file name at all.
    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);

    juce::Array<juce::StringArray> dragged;
    list.m_dragFilesOut = [&] (const juce::StringArray& files, const juce::StringArray&) { dragged.add (files); };

    const auto dragOut = [&] (juce::Array<int> rows)
    {
        window.click (window.plainSpot (rows[0]));
        for (int i = 1; i < rows.size(); ++i)
            window.click (window.plainSpot (rows[i]), ctrlKey);
        const auto from = window.titleSpot (rows[0]);
        window.press (from);
        window.dragTo (from + juce::Point<int> (0, 8));
        window.dragTo (from + juce::Point<int> (0, 12));
        EXPECT_TRUE (list.m_internalDragActive);
        // Out past the window's bottom edge: the drag starts once the files are known, the button still down.
        window.dragTo ({ 300, window.getHeight() + 40 });
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !list.m_internalDragActive; }, 5000));
        EXPECT_FALSE (list.m_externalDragActive);
        window.release ({ 300, window.getHeight() + 40 });
        juce::DragAndDropContainer* container = &window;
        runMessageLoopUntil ([&] { return !container->isDragAndDropActive(); }, 2000);
    };

    dragOut ({ 0, 1, 2 });
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_EQ (dragged[0], juce::StringArray (downloaded.getFullPathName()));

    dragOut ({ 1, 2 });
    EXPECT_EQ (dragged.size(), 1) << "nothing may leave: no drag at all";
}

TEST_F (VTMediaItemsListBoxMouseTest, ADragOutStartsWhenItsFilesAreFoundWhileTheButtonIsDown)
{
    const auto root = vt::test::makeTempFolder ("dragout-wait");
    FoldersManager::getInstance()->setUserFolders ("wait@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    OwnItems items (4);
    juce::StringArray onDisk;
    for (int i = 0; i < 4; ++i)
    {
        const auto relative = "User/sound " + juce::String (i) + ".aif";
        items.owned[(size_t)i]->m_relativePath = RelativePath (relative);
        ASSERT_TRUE (user.getChildFile (relative).create());
        onDisk.add (user.getChildFile (relative).getFullPathName());
    }
    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);

    // The searches are held here, to run when the test says: none runs on the message thread meanwhile.
    std::vector<std::function<void()>> searches;
    list.m_runDragOutJob = [&] (std::function<void()> job)
    {
        searches.push_back (std::move (job));
        return true;
    };
    juce::Array<juce::StringArray> dragged;
    list.m_dragFilesOut = [&] (const juce::StringArray& files, const juce::StringArray&) { dragged.add (files); };
    // Runs the held searches in turn on a thread of their own and waits until their answers have reached the list.
    const auto finishSearch = [&]
    {
        ASSERT_FALSE (searches.empty());
        auto jobs = std::move (searches);
        searches.clear();
        std::thread worker ([&jobs] { for (auto& job : jobs) job(); });
        worker.join();
        bool answered = false;
        juce::MessageManager::callAsync ([&] { answered = true; });
        EXPECT_TRUE (runMessageLoopUntil ([&] { return answered; }, 5000));
    };
    const juce::Point<int> outside { 300, window.getHeight() + 40 };
    const auto startGesture = [&] (int toRow)
    {
        window.click (window.plainSpot (0));
        window.click (window.plainSpot (toRow), shiftKey);
        const auto from = window.titleSpot (0);
        window.press (from);
        window.dragTo (from + juce::Point<int> (0, 8));
        EXPECT_TRUE (list.m_internalDragActive);
        EXPECT_EQ (searches.size(), 1u) << "the search starts with the gesture";
    };

    // Found while the pointer is still inside: the drag starts as the pointer leaves, with every file.
    startGesture (3);
    finishSearch();
    EXPECT_TRUE (dragged.isEmpty());
    window.dragTo (outside);
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_EQ (dragged[0], onDisk);
    window.release (outside);

    // Outside before the files are known: it waits, then starts with the button still down.
    startGesture (1);
    window.dragTo (outside);
    window.dragTo (outside + juce::Point<int> (10, 0));
    EXPECT_EQ (dragged.size(), 1) << "nothing is looked at on the message thread";
    EXPECT_TRUE (list.m_externalDragActive);
    finishSearch();
    ASSERT_EQ (dragged.size(), 2);
    EXPECT_EQ (dragged[1], juce::StringArray (onDisk[0], onDisk[1]));
    EXPECT_FALSE (list.m_internalDragActive);
    window.release (outside);

    // Released before the files are known: no drag, and the late answer starts none.
    startGesture (2);
    window.dragTo (outside);
    window.release (outside);
    EXPECT_FALSE (list.m_internalDragActive);
    EXPECT_FALSE (list.m_externalDragActive);
    finishSearch();
    EXPECT_EQ (dragged.size(), 2);

    // The selection changed by the time the pointer left: a new search, for what is selected then (the answer to
    // the first one comes first and is dropped).
    startGesture (3);
    list.deselectRow (3);
    window.dragTo (outside);
    EXPECT_EQ (searches.size(), 2u);
    finishSearch();
    ASSERT_EQ (dragged.size(), 3);
    EXPECT_EQ (dragged[2], juce::StringArray (onDisk[0], onDisk[1], onDisk[2]));
    window.release (outside);
}

// The in-window picture of the dragged rows is a child of the window, which shows only the part of it that lies
// inside: once the rows' files are handed to the system drag, which shows the pointer from there on, the picture
// shows nothing in the window (it would stay behind at the window's edge, by its top-left corner when the
// pointer leaves that way).
TEST_F (VTMediaItemsListBoxMouseTest, TheDragPictureLeavesTheWindowWithTheFiles)
{
    const auto root = vt::test::makeTempFolder ("dragout-picture");
    FoldersManager::getInstance()->setUserFolders ("picture@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    OwnItems items (6);
    items.owned[3]->m_relativePath = RelativePath ("User/kick.aif");
    ASSERT_TRUE (user.getChildFile ("User/kick.aif").create());
    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (items.model, nullptr);
    runMessageLoopFor (30);
    juce::Array<juce::StringArray> dragged;
    list.m_dragFilesOut = [&] (const juce::StringArray& files, const juce::StringArray&) { dragged.add (files); };

    const auto before = window.getChildren();
    const auto picture = [&]() -> juce::Component*
    {
        for (auto* child : window.getChildren())
            if (!before.contains (child))
                return child;
        return nullptr;
    };
    const auto shownInWindow = [&] (juce::Component* c)
    { return c != nullptr && c->isVisible() && !c->getBounds().getIntersection (window.getLocalBounds()).isEmpty(); };

    const auto from = window.titleSpot (3);
    window.press (from);
    window.dragTo (from + juce::Point<int> (0, 8));
    window.dragTo (from + juce::Point<int> (0, 12));
    ASSERT_TRUE (shownInWindow (picture())) << "the picture follows the pointer inside";

    // Out past the window's left edge near its top: the files are handed over, the picture goes.
    window.dragTo ({ -60, 20 });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !list.m_internalDragActive; }, 5000));
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_FALSE (shownInWindow (picture()));
    window.dragTo ({ -150, 60 });
    EXPECT_FALSE (shownInWindow (picture()));

    window.release ({ -150, 60 });
    juce::DragAndDropContainer* container = &window;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !container->isDragAndDropActive(); }, 5000));
}

//==============================================================================
// Against the demo account's library on the service emulator.
namespace
{
} // namespace

TEST_F (VTMediaItemsListBoxMouseTest, SoundsDraggedOntoAFolderMoveIntoIt)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();
    ListWindow window (10);
    DemoList demoList (window);
    ASSERT_TRUE (demoList.loaded);
    auto& list = window.list;

    const auto folderRow = demoList.rowOf ([&] (VTMediaLibFile& f) { return f.m_isFolder && f.m_owner == userId && f.m_id > 0; });
    const auto soundRow = demoList.rowOf ([&] (VTMediaLibFile& f) { return !f.m_isFolder && f.m_owner == userId && f.m_id > 0; });
    ASSERT_GE (folderRow, 0);
    ASSERT_GE (soundRow, 0);
    ASSERT_LT (juce::jmax (folderRow, soundRow), 10) << "both rows on screen";
    auto* folder = demoList.proxy->getDataPointer (folderRow);
    auto* sound = demoList.proxy->getDataPointer (soundRow);
    const auto soundId = sound->m_id.load();
    const auto folderId = folder->m_id.load();

    // Dragging a folder onto itself moves nothing.
    demo.service().forgetRequests();
    const auto fromFolder = window.titleSpot (folderRow);
    window.click (fromFolder);
    window.press (fromFolder);
    window.dragTo (fromFolder + juce::Point<int> (0, 7));
    window.dragTo (fromFolder + juce::Point<int> (0, 9));
    window.release (fromFolder + juce::Point<int> (0, 9));
    runMessageLoopFor (300);
    EXPECT_TRUE (vt::test::requestsSeen (demo.service(), "/folder/", "GET").isEmpty());

    // The sound onto the folder: moved through the service, the folder selected alone.
    const auto from = window.titleSpot (soundRow);
    window.click (window.plainSpot (soundRow));
    window.press (from);
    window.dragTo (from + juce::Point<int> (0, 6 * (folderRow > soundRow ? 1 : -1) + (folderRow > soundRow ? 1 : -1)));
    EXPECT_TRUE (list.m_internalDragActive);
    const auto target = window.plainSpot (folderRow);
    window.dragTo (target);
    window.release (target);
    // The service takes the moved ids as a list.
    const auto moved = "sounds/[" + juce::String (soundId) + "]/folder/" + juce::String (folderId);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !vt::test::requestsSeen (demo.service(), moved, "GET").isEmpty(); }, 15000))
        << moved;

    runMessageLoopFor (100);
    const auto j = demoList.proxy->getIndexOf (folder);
    ASSERT_GE (j, 0);
    EXPECT_EQ (window.selected(), juce::Array<int> ({ j }));
    EXPECT_FALSE (list.m_internalDragActive);
}

TEST_F (VTMediaItemsListBoxMouseTest, FilesDroppedFromOutsideAreImportedIntoTheFolderUnderThem)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    vt::test::FeatureFlagSwitch importDnd (Feature::importDnd, "harbex-import_dnd");
    const auto userId = (juce::int64)VTUser::getSignedInUser()->id.load();
    ListWindow window (10);
    DemoList demoList (window);
    ASSERT_TRUE (demoList.loaded);
    auto& list = window.list;
    auto& manager = demo.manager();
    // No dialog follows these imports, so the dropped files are uploaded at once: the notice that they were
    // imported, and any alert, stays out of the way.
    manager.m_alerts.setWindowFactory ([] (const juce::String&, const juce::String&)
                                       { return std::unique_ptr<juce::Component>(); });
    manager.m_alerts.setNotifier ([] (const juce::String&, const juce::String&) {});

    const auto folderRow = demoList.rowOf ([&] (VTMediaLibFile& f) { return f.m_isFolder && f.m_owner == userId && f.m_id > 0; });
    const auto soundRow = demoList.rowOf ([&] (VTMediaLibFile& f) { return !f.m_isFolder; });
    ASSERT_GE (folderRow, 0);
    ASSERT_GE (soundRow, 0);
    auto* folder = demoList.proxy->getDataPointer (folderRow);

    const auto drops = vt::test::makeTempFolder ("drops");
    const auto pad = drops.getChildFile ("pad.aif");
    ASSERT_TRUE (pad.replaceWithText ("audio"));
    const auto pipe = drops.getChildFile ("pipe.aif");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::StringArray files { pad.getFullPathName() };

    // The list takes file drags only with the feature on and a folder to drop into, and only of real files.
    ASSERT_TRUE (importDnd.set (false));
    list.m_folder = manager.m_userFolder;
    EXPECT_FALSE (list.isInterestedInFileDrag (files));
    ASSERT_TRUE (importDnd.set (true));
    EXPECT_TRUE (list.isInterestedInFileDrag (files));
    EXPECT_FALSE (
        list.isInterestedInFileDrag ({ pipe.getFullPathName(), drops.getChildFile ("gone.aif").getFullPathName(), "/dev/null" }));
    list.m_folder = nullptr;
    EXPECT_FALSE (list.isInterestedInFileDrag (files));
    list.m_folder = manager.m_userFolder;

    // Hovering selects the row under the files.
    const auto over = window.plainSpot (folderRow);
    list.fileDragEnter (files, over.x, over.y);
    EXPECT_EQ (window.selected(), juce::Array<int> ({ folderRow }));

    // Each drop into the user's folders makes the import dialog's task, which no dialog follows here: the import
    // then uploads the new items at once, and the task gets them once that is done. An uploaded item leaves its
    // folder's local content (the folder lists it from the service from then on), so the items are read from
    // the task.
    struct Import
    {
        VTMediaLibFile* folder = nullptr;
        std::shared_ptr<PostImportTask> task;
    };
    std::vector<Import> imports;
    MediaLibHelper::makeImportFilesDialog = [&] (VTMediaLibFile* target, std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        imports.push_back ({ target, task });
        return nullptr;
    };
    const auto completed = [] (PostImportTask& task)
    {
        const juce::ScopedLock sl (task.m_lock);
        return task.m_completed;
    };
    const auto imported = [] (PostImportTask& task)
    {
        const juce::ScopedLock sl (task.m_lock);
        return task.m_files;
    };
    const auto namesOf = [] (const juce::Array<VTMediaLibFile*>& items)
    {
        juce::StringArray names;
        for (auto* item : items)
            names.add (item->m_fileName);
        return names;
    };
    const auto expectUploadedFrom = [&] (const juce::Array<VTMediaLibFile*>& items, VTMediaLibFile* into, const juce::File& file)
    {
        ASSERT_EQ (items.size(), 1);
        auto* item = items[0];
        EXPECT_EQ (item->m_fileName, file.getFileName());
        EXPECT_EQ (item->getParent(), into);
        EXPECT_FALSE (item->m_local) << "not uploaded";
        EXPECT_GT (item->m_id.load(), 0);
        EXPECT_EQ (item->m_hash, LibraryFiles::sha256Of (file));
        EXPECT_EQ (item->getItemAsFile(), file) << "the file stays where the user keeps it";
    };

    // Dropped on the folder row: into that folder (the special file among them is left out).
    list.filesDropped ({ pad.getFullPathName(), pipe.getFullPathName() }, over.x, over.y);
    ASSERT_EQ (imports.size(), 1u);
    EXPECT_EQ (imports[0].folder, folder);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*imports[0].task); }, 15000));
    EXPECT_FALSE (namesOf (imported (*imports[0].task)).contains ("pipe.aif"));
    expectUploadedFrom (imported (*imports[0].task), folder, pad);

    // Dropped on a sound row: into the list's folder.
    const auto hat = drops.getChildFile ("hat.aif");
    ASSERT_TRUE (hat.replaceWithText ("audio"));
    const auto onSound = window.plainSpot (soundRow);
    list.filesDropped ({ hat.getFullPathName() }, onSound.x, onSound.y);
    ASSERT_EQ (imports.size(), 2u);
    EXPECT_EQ (imports[1].folder, manager.m_userFolder);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*imports[1].task); }, 15000));
    expectUploadedFrom (imported (*imports[1].task), manager.m_userFolder, hat);
    MediaLibHelper::makeImportFilesDialog = nullptr;
}

// Files dragged from another program over the list and dropped on a row, as the framework hands such a drag to the
// window: while the other program holds the pointer the window hears only the drag's positions, and of the pointer
// only once the drop is made. The row under the files shows its selection; a row is lit as under the pointer only
// while the pointer is over it, under the alert that refuses the drop and after it.
TEST_F (VTMediaItemsListBoxMouseTest, ARowFilesAreDroppedOnFromAnotherProgramIsLitOnlyWhileThePointerIsOverIt)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    vt::test::FeatureFlagSwitch importDnd (Feature::importDnd, "harbex-import_dnd");
    ASSERT_TRUE (importDnd.set (true));
    OwnItems items (8);
    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (items.model, nullptr);
    list.m_folder = demo.manager().m_userFolder;
    runMessageLoopFor (30);

    // The refusal's alert covers the window with its button, as the application's covers its main window.
    VTAlertWindow* alert = nullptr;
    demo.manager().m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String& text)
        {
            auto made = std::make_unique<VTAlertWindow> (title, text, &window, false);
            made->addButton ("OK", 0);
            alert = made.get();
            return std::unique_ptr<juce::Component> (made.release());
        });
    const auto alertShown = [&] { return alert != nullptr && alert->isCurrentlyModal(); };
    const auto noneModal = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; };

    const auto lit = [&]
    {
        juce::Array<int> rows;
        for (int r = 0; r < 8; ++r)
            if (auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (r));
                row != nullptr && row->m_isHighlighted)
                rows.add (r);
        return rows;
    };

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    juce::ComponentPeer::DragInfo drag;
    drag.files = { "/etc" }; // outside the home folder: refused with an alert
    const auto dragOver = [&] (juce::Point<int> inList)
    {
        juce::Desktop::setMousePosition (list.localPointToGlobal (inList));
        drag.position = window.getLocalPoint (&list, inList);
        return peer->handleDragMove (drag);
    };
    const auto drop = [&] (juce::Point<int> inList)
    {
        const auto taken = peer->handleDragDrop (drag);
        // The other program lets the pointer go: the window hears it where the files were dropped, before the drop
        // is handed to the list by a posted message.
        window.send (window.getLocalPoint (&list, inList), {});
        return taken;
    };

    // The pointer crosses row 1 and leaves the window for the other program's.
    window.send (window.getLocalPoint (&list, window.plainSpot (1)), {});
    EXPECT_EQ (lit(), juce::Array<int> ({ 1 }));
    window.send ({ -30, -30 }, {});
    EXPECT_EQ (lit(), juce::Array<int>());

    // Dragged over row 2 and dropped on row 4.
    EXPECT_TRUE (dragOver (window.plainSpot (2)));
    const auto dropAt = window.plainSpot (4);
    EXPECT_TRUE (dragOver (dropAt));
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 4 })) << "the row under the files is marked by its selection";
    EXPECT_EQ (lit(), juce::Array<int>()) << "no row is lit while the window hears nothing of the pointer";
    EXPECT_TRUE (drop (dropAt));
    EXPECT_EQ (lit(), juce::Array<int> ({ 4 }));
    ASSERT_TRUE (runMessageLoopUntil (alertShown, 5000));
    runMessageLoopFor (100);
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 4 }));
    EXPECT_EQ (lit(), juce::Array<int>()) << "under the alert no row is lit";

    // Dismissed with the pointer still on the dropped-on row (as by its key): that row is lit, the pointer is over it.
    alert->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil (noneModal, 5000));
    runMessageLoopFor (100);
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 4 }));
    EXPECT_EQ (lit(), juce::Array<int> ({ 4 }));

    // A second drop, on row 1, and the alert dismissed by its button: the row under the button is lit, the
    // dropped-on row keeps only its selection.
    alert = nullptr;
    window.send ({ -30, -30 }, {});
    EXPECT_TRUE (dragOver (window.plainSpot (1)));
    EXPECT_TRUE (drop (window.plainSpot (1)));
    ASSERT_TRUE (runMessageLoopUntil (alertShown, 5000));
    runMessageLoopFor (100);
    EXPECT_EQ (lit(), juce::Array<int>()) << "under the alert no row is lit";
    auto* button = alert->getLastButton();
    ASSERT_NE (button, nullptr);
    const auto onButton = window.getLocalPoint (button, button->getLocalBounds().getCentre());
    const auto rowUnderButton = list.getRowContainingPosition (onButton.x, onButton.y);
    ASSERT_NE (rowUnderButton, 1);
    window.send (onButton, {});
    window.send (onButton, juce::ModifierKeys::leftButtonModifier);
    window.send (onButton, {});
    ASSERT_TRUE (runMessageLoopUntil (noneModal, 5000));
    runMessageLoopFor (100);
    EXPECT_EQ (window.selected(), juce::Array<int> ({ 1 }));
    EXPECT_EQ (lit(), juce::Array<int> ({ rowUnderButton }));

    demo.manager().m_alerts.setWindowFactory (GroupedAlerts::makeAlertWindow);
}

TEST_F (VTMediaItemsListBoxMouseTest, ScreensOfTheItemMenuOverTheSoundsPageAndOfTheProfileCard)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // The sounds list in the real main window: its content holds the dialogs over its top mask.
    vt::test::ViewInMainWindow window (vt::test::makeDemoView ("Sounds"));
    window.show (1000, 720);
    auto& holder = window.content();
    auto& page = dynamic_cast<SoundsPage&> (window.view());
    auto& list = page.getList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.getNumRows() > 3 && list.getPlaceholderRows() == 0; }, 15000));
    runMessageLoopFor (300);

    juce::int64 time = juce::Time::currentTimeMillis();
    const auto click = [&] (juce::Point<int> inList, juce::ModifierKeys button)
    {
        const auto p = holder.getLocalPoint (&list, inList);
        for (const auto mods : { juce::ModifierKeys(), button, juce::ModifierKeys() })
        {
            juce::Desktop::setMousePosition (holder.localPointToGlobal (p));
            holder.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, time += 30);
        }
        time += 1000;
    };

    // The menu of a sound, shown inside the window so that the screens hold it.
    int soundRow = -1;
    for (int row = 0; row < 8 && soundRow < 0; ++row)
        if (auto* item = page.getProxy()->getDataPointer (row); item != nullptr && !item->m_isFolder)
            soundRow = row;
    ASSERT_GE (soundRow, 0);
    juce::Array<juce::File> menuScreens;
    int entries = 0;
    list.m_runMenu = [&] (VTMediaFileContextMenu& menu, const VTPopupMenu::Options& options)
    {
        auto inside = options;
        inside.parentComponent = &holder;
        inside.targetArea = holder.getLocalArea (nullptr, options.targetArea);
        inside.arrowTarget = holder.getLocalPoint (nullptr, options.arrowTarget);
        entries = menu.getItems().size();
        juce::MessageManager::callAsync (
            [&]
            {
                menuScreens = vt::test::renderScreens (holder, "Sounds-item-menu", 300);
                VTPopupMenu::dismissAllActiveMenus();
            });
        return menu.showMenu (inside);
    };
    auto* soundComponent = dynamic_cast<VTMediaItemComponent*> (list.getComponentForRowNumber (soundRow));
    ASSERT_NE (soundComponent, nullptr);
    click ({ soundComponent->getTitleRightX() + 60, soundRow * VTMediaItemsListBox::rowHeight + 23 },
           juce::ModifierKeys::rightButtonModifier);
    runMessageLoopFor (100);
    EXPECT_GE (entries, 4);
    EXPECT_EQ (menuScreens.size(), 2);

    // The creator's card over the mask, from the avatar column of the creators' view.
    page.setShowCreators (true);
    runMessageLoopFor (100);
    auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (soundRow));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->m_avatarButton->isVisible());
    click (list.getLocalPoint (row, row->m_avatarButton->getBounds().getCentre()), juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ (holder.getNumDialogs(), 1);
    runMessageLoopFor (400); // the card slides into place
    EXPECT_EQ (vt::test::renderScreens (holder, "Sounds-profile-card", 300).size(), 2);
    holder.setMaskVisible (false);
    runMessageLoopUntil ([&] { return holder.getNumDialogs() == 0; }, 3000);
}

