// The import dialog in a real holder, the demo user signed in against the service emulator: its layout, the
// import's progress, the submit text, the follow-up action chosen for each kind of target with and without the
// upload, the dialog closing itself when nothing was imported (also hidden behind a folder dialog), the hover
// pairs, and targets whose ids do not fit into 32 bits.
#include "ui/dialogs/VTImportFilesDialog.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/PackListModel.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/support/ContentDialogsSupport.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

using namespace vt::test;

namespace
{
struct VTImportFilesDialogTest : DrawingTest
{
};

VTImportFilesDialog* openImportDialog (DialogWindow& window, VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task)
{
    auto* dialog = new VTImportFilesDialog();
    dialog->getContent().setInfo (folder, std::move (task));
    open (window.host, dialog);
    DialogWindow::waitForAnimations();
    return dialog;
}

/** Chooses the chooser's entry of that text as a click in its list does. */
bool chooseTarget (VTImportFilesDialogContent& content, const juce::String& text)
{
    auto& chooser = content.getChooser();
    auto& list = chooser.getListBox();
    list.updateData ({});
    for (int row = 0; row < list.getNumRows(); ++row)
        if (list.getRowText (row) == text)
        {
            list.selectRow (row);
            chooser.valueChosen (text);
            // The field's text change arrives later and opens the list again; the user then clicks elsewhere.
            runMessageLoopFor (30);
            chooser.setListBoxVisible (false);
            return true;
        }
    return false;
}

bool postActionSet (PostImportTask& task)
{
    const juce::ScopedLock lock (task.m_lock);
    return (bool)task.m_postAction;
}

/** The user's move-to folders and collections, as the dialog reads them, with the given entries added. */
void addFolderTarget (VTMediaLibFile* folder)
{
    auto model = MediaLibManager::getInstance()->m_moveToFoldersModel;
    const juce::ScopedLock lock (model->getLock());
    model->m_items.add (folder);
}

/** No import or upload of the library runs or waits any more. */
bool transfersEnded (MediaLibManager& manager)
{
    const juce::ScopedLock lock (manager.m_alerts.getLock());
    return manager.m_pullTasks.isEmpty();
}

std::shared_ptr<VTSoundPack> addPackTarget (int id, PackType type, const juce::String& name)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->type = type;
    pack->name = name;
    auto model = SoundPacksManager::getInstance()->getModel (MediaType::UserCollections);
    // The start-up's load of the collections replaces the list: the entry goes in after it.
    runMessageLoopUntil ([&] { return !model->isLoading(); }, 10000);
    runMessageLoopFor (200);
    const juce::ScopedLock lock (model->getLock());
    model->m_items.add (pack);
    return pack;
}
} // namespace

TEST_F (VTImportFilesDialogTest, TheLayoutAndTextsOfTheDialog)
{
    VTImportFilesDialog dialog;
    auto& content = dialog.getContent();
    EXPECT_EQ (dialog.getWidth(), 350);
    EXPECT_EQ (dialog.getHeight(), 410);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 350, 410));
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &content.getHeaderLabel(), { 65, 20, 220, 70 } },   { &content.getSpinner(), { 38, 99, 32, 44 } },
        { &content.getStatusLabel(), { 70, 99, 274, 44 } },   { &content.getChooser(), { 38, 148, 274, 38 } },
        { &content.getFolderIcon(), { 38, 200, 34, 34 } },    { &content.getCollectionIcon(), { 38, 250, 34, 34 } },
        { &content.getFolderLink(), { 76, 200, 180, 34 } },   { &content.getCollectionLink(), { 76, 250, 180, 34 } },
        { &content.getUploadSwitch(), { 42, 298, 140, 26 } }, { &content.getSubmitButton(), { 112, 350, 126, 42 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (content.getHeaderLabel().getText(), "Import files to your library");
    EXPECT_EQ (content.getStatusLabel().getText(), "Import of <number> files in progress");
    EXPECT_EQ (content.getChooser().getName(), "_dropdownList");
    EXPECT_EQ (content.getFolderLink().getButtonText(), "Import to a new folder");
    EXPECT_EQ (content.getCollectionLink().getButtonText(), "Import to a new collection");
    EXPECT_EQ (content.getUploadSwitch().getButtonText(), "Upload those files");
    EXPECT_FALSE (content.getUploadSwitch().getToggleState());
    EXPECT_EQ (content.getSubmitButton().getButtonText(), "SKIP");
    EXPECT_EQ (VTImportFilesDialogContent::statusText (1, false), "Import of 1 files in progress");
    EXPECT_EQ (VTImportFilesDialogContent::statusText (1, true), "Import of 1 files completed");
}

TEST_F (VTImportFilesDialogTest, ProgressThenCompletionAndTheSubmitText)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    auto& manager = demo.manager();
    uploadsOff (manager);
    const auto source = makeTempFolder ("drops").getChildFile ("one.wav");
    ASSERT_TRUE (writeWav (source));
    const auto items = importNow (manager, { source }, manager.m_userFolder);
    ASSERT_EQ (items.size(), 1);
    addPackTarget (5001, PackType::Collection, "Status target");

    auto task = std::make_shared<PostImportTask>();
    task->m_numOfFiles = 1;
    DialogWindow window;
    auto* dialog = openImportDialog (window, manager.m_userFolder, task);
    auto& content = dialog->getContent();
    EXPECT_EQ (content.getText(), "Import of 1 files in progress");
    EXPECT_TRUE (content.getSpinner().isVisible());
    EXPECT_TRUE (content.getSpinner().isAnimating());

    // The submit text: a chosen target and the upload switch say COMPLETE, the last chip deleted SKIP.
    ASSERT_TRUE (chooseTarget (content, "Status target"));
    EXPECT_EQ (content.getSubmitButton().getButtonText(), "COMPLETE");
    ASSERT_EQ (content.getChooser().getTagsComponent().getNumTags(), 1);
    clickOn (window, content.getChooser().getTagsComponent().getTag (0)->getDeleteButton());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return content.getSubmitButton().getButtonText() == "SKIP"; }, 2000));
    EXPECT_EQ (content.getChosenTarget(), nullptr) << "a deleted chip chooses nothing";
    // The press on the chips opened the list for editing; a press elsewhere in the dialog closes it.
    clickOn (window, content.getHeaderLabel());
    EXPECT_FALSE (content.getChooser().isListBoxVisible());
    clickOn (window, content.getUploadSwitch());
    clickOn (window, content.getUploadSwitch());
    EXPECT_FALSE (content.getUploadSwitch().getToggleState());
    EXPECT_EQ (content.getSubmitButton().getButtonText(), "COMPLETE") << "on and off again still says COMPLETE";

    task->taskCompleted (items);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return content.getText() == "Import of 1 files completed"; }, 3000));
    EXPECT_FALSE (content.getSpinner().isVisible());
    EXPECT_EQ (window.host.getNumDialogs(), 1) << "an import with items leaves the dialog open";

    // Opened after the end: completed at once, the spinner shown but still.
    {
        VTImportFilesDialog again;
        again.getContent().setInfo (manager.m_userFolder, task);
        EXPECT_EQ (again.getContent().getText(), "Import of 1 files completed");
        EXPECT_TRUE (again.getContent().getSpinner().isVisible());
        EXPECT_FALSE (again.getContent().getSpinner().isAnimating());
    }

    clickOn (window, content.getSubmitButton());
    EXPECT_TRUE (waitClosed (window)) << "the submit button always closes";
    EXPECT_FALSE (postActionSet (*task)) << "nothing chosen, the switch off: no action";
}

TEST_F (VTImportFilesDialogTest, TheFollowUpActionForEachTargetWithAndWithoutTheUpload)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    auto& manager = demo.manager();
    uploadsOff (manager);
    auto* user = manager.m_userFolder;
    // The dropped files lie where the user keeps them, outside the library: the uploads the dialog asks for send
    // them from there.
    const auto drops = makeTempFolder ("drops");
    ASSERT_FALSE (LibraryFiles::liesInsideUserFolder (drops.getChildFile ("item.wav")));
    const auto folderDirectory = drops.getChildFile ("Target folder");
    ASSERT_TRUE (folderDirectory.createDirectory());
    const auto madeFolders = importNow (manager, { folderDirectory }, user);
    ASSERT_EQ (madeFolders.size(), 1);
    auto* localFolder = madeFolders[0];
    ASSERT_TRUE ((bool)localFolder->m_local);
    addFolderTarget (localFolder);
    const std::shared_ptr<VTSoundPack> packs[]
        = { addPackTarget (6101, PackType::Pack, "A pack"), addPackTarget (6102, PackType::Collection, "A collection"),
            addPackTarget (6103, PackType::FactoryCollection, "A factory collection") };
    const auto keepTargets = [&]
    {
        // A reload of the collections after an addition replaces the list: the entries go in again.
        auto model = SoundPacksManager::getInstance()->getModel (MediaType::UserCollections);
        const juce::ScopedLock lock (model->getLock());
        for (const auto& pack : packs)
            if (!model->m_items.contains (pack))
                model->m_items.add (pack);
    };

    struct Case
    {
        const char* target; // null: none
        bool upload;
        bool action;
        PackType packType;
        int packId;
    };
    const Case cases[] = {
        { nullptr, false, false, PackType::Collection, 0 },
        { nullptr, true, true, PackType::Collection, 0 },
        { "Target folder", false, true, PackType::Collection, 0 },
        { "Target folder", true, true, PackType::Collection, 0 },
        { "A pack", false, true, PackType::Pack, 6101 },
        { "A collection", true, true, PackType::Collection, 6102 },
        { "A factory collection", false, true, PackType::FactoryCollection, 6103 },
    };
    // The waits last while the library's threads or the emulator work.
    const auto working = workOf ({ demo.service().pid() });
    int n = 0;
    for (const auto& c : cases)
    {
        const auto what = juce::String (c.target != nullptr ? c.target : "none") + (c.upload ? " + upload" : "");
        const auto source = drops.getChildFile ("item" + juce::String (++n) + ".wav");
        ASSERT_TRUE (writeWav (source));
        const auto items = importNow (manager, { source }, user);
        ASSERT_EQ (items.size(), 1) << what;

        auto task = std::make_shared<PostImportTask>();
        task->m_numOfFiles = 1;
        DialogWindow window;
        keepTargets();
        auto* dialog = openImportDialog (window, user, task);
        auto& content = dialog->getContent();
        if (c.target != nullptr)
        {
            ASSERT_TRUE (chooseTarget (content, c.target)) << what;
        }
        if (c.upload)
            clickOn (window, content.getUploadSwitch());
        clickOn (window, content.getSubmitButton());
        ASSERT_TRUE (waitClosed (window)) << what << " " << desktopWindows();
        EXPECT_EQ (postActionSet (*task), c.action) << what;

        task->taskCompleted (items); // the import ends after the dialog has gone
        if (c.target != nullptr && juce::String (c.target) == "Target folder")
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return items[0]->getParent() == localFolder; }, 5000))
                << "a local folder receives the items: " << what;
        }
        else
        {
            EXPECT_EQ (items[0]->getParent(), user) << what;
        }
        if (c.packId != 0)
        {
            const auto added = [&]
            {
                DBWrapper db;
                return db.getOfflinePackContent (c.packId, c.packType).contains (items[0]->getLookupId());
            };
            EXPECT_TRUE (runMessageLoopUntil (added, 5000)) << "added with its kind kept: " << what;
        }
        // The upload, and the synchronisation the import and a move into a local folder arm, run after the import's
        // end: the case ends only once they have (the armed synchronisation started and ended), so that neither
        // their results nor a report of a failure reaches the next case or test.
        if (c.upload)
        {
            EXPECT_TRUE (runMessageLoopWhileProgressing ([&] { return !items[0]->m_local && transfersEnded (manager); }, working))
                << "uploaded: " << what;
        }
        EXPECT_TRUE (runMessageLoopWhileProgressing (
            [&] { return !manager.m_offlineSyncTimer.isTimerRunning() && transfersEnded (manager); }, working))
            << what;
        deliverPostedMessages (10000);
        EXPECT_EQ (manager.m_alerts.getOpenAlertWindow(), nullptr) << "no failure reported: " << what << " " << desktopWindows();
    }
    auto model = manager.m_moveToFoldersModel;
    const juce::ScopedLock lock (model->getLock());
    model->m_items.removeAllInstancesOf (localFolder);
}

TEST_F (VTImportFilesDialogTest, TargetIdsKeepTheirWidthAndKind)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    VTMediaLibFile wide;
    wide.m_title = "Far folder";
    wide.m_isFolder = true;
    wide.m_local = true;
    wide.m_id = 3000000000LL;
    addFolderTarget (&wide);
    auto offline = addPackTarget (2147483000, PackType::FactoryCollection, "Far collection");
    offline->offline = true;

    {
        VTImportFilesDialog dialog;
        auto& content = dialog.getContent();
        ASSERT_TRUE (chooseTarget (content, "Far folder"));
        ASSERT_NE (content.getChosenTarget(), nullptr);
        EXPECT_EQ (content.getChosenTarget()->group, 1);
        EXPECT_EQ (content.getChosenTarget()->id, -3000000100LL) << "-100 - id, whole";
        ASSERT_TRUE (chooseTarget (content, "Far collection"));
        EXPECT_EQ (content.getChosenTarget()->group, 3);
        EXPECT_EQ (content.getChosenTarget()->id, -5LL - 2147483000LL);
        EXPECT_EQ (content.getChosenTarget()->type, PackType::FactoryCollection);
    }
    auto model = demo.manager().m_moveToFoldersModel;
    const juce::ScopedLock lock (model->getLock());
    model->m_items.removeAllInstancesOf (&wide);
}

TEST_F (VTImportFilesDialogTest, AnImportWithoutItemsClosesTheDialogAlsoBehindAFolderDialog)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    auto* user = demo.manager().m_userFolder;

    {
        auto task = std::make_shared<PostImportTask>();
        DialogWindow window;
        openImportDialog (window, user, task);
        task->taskCompleted (juce::Array<VTMediaLibFile*>());
        EXPECT_TRUE (waitClosed (window)) << "nothing imported: the dialog goes";
    }

    for (const bool collection : { false, true })
    {
        auto task = std::make_shared<PostImportTask>();
        task->m_folderName = "Dropped";
        DialogWindow window;
        auto* dialog = openImportDialog (window, user, task);
        auto& content = dialog->getContent();
        clickOn (window, collection ? (juce::Component&)content.getCollectionLink() : (juce::Component&)content.getFolderIcon());
        ASSERT_EQ (window.host.getNumDialogs(), 2) << desktopWindows();
        DialogWindow::waitForAnimations();
        EXPECT_FALSE (dialog->isVisible()) << "the import dialog waits hidden";
        auto* over = window.host.getDialog (1);
        EXPECT_TRUE (over->isVisible());
        if (collection)
        {
            ASSERT_NE (dynamic_cast<VTCreateSoundPackDialog*> (over), nullptr);
            EXPECT_EQ (dynamic_cast<VTCreateSoundPackDialog*> (over)->getContent().getTitleEditor().getText(), "Dropped");
        }
        else
        {
            ASSERT_NE (dynamic_cast<VTCreateFolderDialog*> (over), nullptr);
            EXPECT_EQ (dynamic_cast<VTCreateFolderDialog*> (over)->getContent().getTitleEditor().getText(), "Dropped");
        }

        task->taskCompleted (juce::Array<VTMediaLibFile*>());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 1; }, 3000));
        ASSERT_EQ (window.host.getDialog (0), over) << "the dialog the user works in stays";
        EXPECT_TRUE (over->isVisible());
        EXPECT_TRUE (window.host.getMaskComponent()->isVisible()) << "and the mask under it";
        over->close();
    }
}

TEST_F (VTImportFilesDialogTest, IconAndLinkHoverTogether)
{
    DialogWindow window;
    auto* dialog = new VTImportFilesDialog();
    open (window.host, dialog);
    DialogWindow::waitForAnimations();
    auto& content = dialog->getContent();
    struct Pair
    {
        juce::Button& a;
        juce::Button& b;
    };
    const Pair pairs[] = { { content.getFolderIcon(), content.getFolderLink() },
                           { content.getFolderLink(), content.getFolderIcon() },
                           { content.getCollectionIcon(), content.getCollectionLink() },
                           { content.getCollectionLink(), content.getCollectionIcon() } };
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "nothing blocks the dialog " << desktopWindows();
    // Buttons ask the pointer's live position, and other tests on the same display may move the real pointer:
    // each check follows its event at once, and a hover is made again (a few times at most) before the check
    // is given up.
    const auto hoverGives = [&] (juce::Component& target, auto&& holds)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            window.mouse (centreIn (content.getHeaderLabel(), window.top), {});
            window.mouse (centreIn (target, window.top), {});
            if (holds())
                return true;
        }
        return false;
    };
    for (const auto& p : pairs)
    {
        EXPECT_TRUE (hoverGives (
            p.a, [&] { return p.a.getState() == juce::Button::buttonOver && p.b.getState() == juce::Button::buttonOver; }))
            << p.a.getName() << " and its pair hovered together";
    }
    EXPECT_TRUE (hoverGives (content.getHeaderLabel(),
                             [&]
                             {
                                 return content.getFolderLink().getState() == juce::Button::buttonNormal
                                     && content.getFolderIcon().getState() == juce::Button::buttonNormal;
                             }))
        << "both leave the hover together";
}
