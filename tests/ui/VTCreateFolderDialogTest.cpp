// The folder dialog in a real holder, the demo user signed in against the service emulator: its layout, the
// title it refuses, the folder made on disk and in the library with its tags, sync and collection, the folder
// an import waits for, and the edit of a folder.
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "../library/ManagerTestFixture.h"
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "library/SoundPacksManager.h"
#include "ui/support/ContentDialogsSupport.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

using namespace vt::test;

namespace
{
// Each of these tests builds the real dialog, and those that save also press its DONE button and
// then look where the result should land: on disk, in the library tree or in the local database.
// Those tests sign in first, switch uploads off, and open the dialog through openFolderDialog into
// a DialogWindow. An accepted DONE closes the dialog while the library work may still be running,
// so they wait for the window to empty and then poll with runMessageLoopUntil, which keeps the
// message loop turning. Library folders and tags are held by pointer and compared by identity, so
// SignedInDemo has to outlive whatever is read from it.
struct VTCreateFolderDialogTest : DrawingTest
{
};

/** A folder dialog opened in the window as its callers open it. */
VTCreateFolderDialog* openFolderDialog (DialogWindow& window, VTMediaLibFile* folderToEdit, VTMediaLibFile* parent,
                                        std::shared_ptr<VTSoundPack> pack = nullptr,
                                        std::shared_ptr<PostImportTask> task = nullptr)
{
    // The pointer is raw and no test deletes it: the window's holder has the dialog from open()
    // on, so it must not be used once the window has been seen to close.
    auto* dialog = new VTCreateFolderDialog();
    // A null folderToEdit means a new folder inside parent; an edit passes the folder and a null
    // parent. The info is set before the dialog opens, so the form is already filled when it
    // shows.
    dialog->setInfo (folderToEdit, parent, std::move (pack), std::move (task));
    open (window.host, dialog);
    // Clicks are aimed at a control's place in the window, so the opening animation has to end
    // before a test works out such a point.
    DialogWindow::waitForAnimations();
    return dialog;
}

void clickDone (DialogWindow& window, VTCreateFolderDialog& dialog)
{
    // The button's centre is converted to window coordinates at the moment of the press, so DONE
    // goes through the same mouse path as a user's click instead of a direct call to the handler.
    window.click (centreIn (dialog.getContent().getCreateButton(), window.top));
}

void typeTitle (VTCreateFolderDialog& dialog, const juce::String& title)
{
    // The second argument asks the editor to send its change message, so listeners hear of the new
    // text as they would after typing.
    dialog.getContent().getTitleEditor().setText (title, true);
}

} // namespace

TEST_F (VTCreateFolderDialogTest, TheLayoutAtTheDialogsWidth)
{
    // No sign-in and no window are needed here: the constructor alone has to give the form its
    // size, bounds and texts.
    VTCreateFolderDialog dialog;
    auto& content = dialog.getContent();
    EXPECT_EQ (dialog.getName(), "Create folder");
    EXPECT_EQ (dialog.getWidth(), 330);
    EXPECT_EQ (dialog.getHeight(), 450);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 330, 450)) << "the content covers the dialog";
    EXPECT_FALSE (dialog.isVisible());

    // Bounds are relative to each component's parent. The columns are centred in the width of 330:
    // the fields run from 33 to 297, leaving 33 on the right, and DONE runs from 102 to 228,
    // leaving 102.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &content.getHeaderLabel(), { 55, 14, 220, 74 } },    { &content.getTitleEditor(), { 33, 99, 264, 38 } },
        { &content.getTagsEditor(), { 33, 148, 264, 38 } },    { &content.getSyncButton(), { 33, 200, 137, 26 } },
        { &content.getCreateButton(), { 102, 390, 126, 42 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (content.getHeaderLabel().getText(), "Create a new folder");
    EXPECT_EQ (content.getTitleEditor().getTextToShowWhenEmpty(), "Title ...");
    EXPECT_EQ (content.getCreateButton().getButtonText(), "DONE");
    EXPECT_EQ (content.getSyncButton().getButtonText(), "Sync this folder");
    EXPECT_EQ (content.getTagsEditor().getName(), "tagsDropdownList");
    EXPECT_TRUE (content.getTagsEditor().getDropdownButton().isVisible());
    // The cast gives null for any other look-and-feel class, so this fails if the tag field falls
    // back to a different one.
    EXPECT_NE (dynamic_cast<MyTagsTextEditLookAndFeel*> (&content.getTagsEditor().getTagsLookAndFeel()), nullptr);
}

TEST_F (VTCreateFolderDialogTest, TagChipsOfSeveralRowsShowWholeAboveTheSyncSwitch)
{
    VTCreateFolderDialog dialog;
    auto& content = dialog.getContent();
    auto& tags = content.getTagsEditor();
    auto& chips = tags.getTagsComponent();
    // The text is one comma-separated string; update() is what turns it into chips, so the count
    // is checked after it and not after setText alone.
    tags.setText ("Field recordings,Foley,Ambience,Nature,Rain,Birds,Wind");
    tags.update();
    ASSERT_EQ (chips.getNumTags(), 7);

    // The viewport's bounds are the part of the field that shows. A chip reaching past them would
    // be cut off even though it exists and has a size.
    const auto shown = tags.getContainerViewport().getBounds();
    for (int i = 0; i < chips.getNumTags(); ++i)
    {
        // A chip's bounds are relative to the chip component, while the viewport's are relative to
        // the field. Both must be in the field's coordinates before contains() means anything.
        const auto chip = tags.getLocalArea (&chips, chips.getTag (i)->getBounds());
        EXPECT_TRUE (shown.contains (chip)) << chips.getTag (i)->getText() << " at " << chip.toString();
    }
    EXPECT_GT (tags.getHeight(), 38) << "more than one row";
    // 38 is the height of a field with one row, as in the layout test; further rows may add only
    // whole multiples of rowStep.
    EXPECT_EQ ((tags.getHeight() - 38) % VTTagsComponent::rowStep, 0);
    // The gap of 14 comes from the single-row layout: the field ends at 148 + 38 = 186 and the
    // switch starts at 200.
    EXPECT_EQ (content.getSyncButton().getY(), tags.getBottom() + 14) << "under the field, as under a single row";
    EXPECT_LE (content.getSyncButton().getBottom() + 10, content.getCreateButton().getY());
    // This form does not grow with its tags. The extra rows use up the free space between the
    // switch, which ends at 226 with one row, and DONE at 390, so DONE and the dialog's height
    // stay put.
    EXPECT_EQ (content.getCreateButton().getBounds(), juce::Rectangle<int> (102, 390, 126, 42));
    EXPECT_EQ (dialog.getHeight(), 450);
}

TEST_F (VTCreateFolderDialogTest, TheTitleCheckKeepsNestedAndSpacedTitlesAndRefusesTheRest)
{
    struct Case
    {
        const char* title;
        bool accepted;
    };
    // A slash alone is fine, since it only nests folders. What is refused is a path that climbs
    // out, starts from the top or begins with a dot step, and a title with control characters.
    // "a/../../x" goes down one level and up two, so it ends beside the parent. Blanks alone count
    // as a title here.
    const Case cases[] = {
        { "Drums", true },      { "a/b", true },     { "   ", true },  { "Kit ~1", true },       { "../x", false },
        { "a/../../x", false }, { "/tmp/x", false }, { "./x", false }, { "line\nbreak", false }, { "tab\there", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VTCreateFolderDialogContent::checkTitle (c.title).isEmpty(), c.accepted) << c.title;
}

TEST_F (VTCreateFolderDialogTest, DoneMakesTheFolderInsideTheParentOrSaysWhyNot)
{
    SignedInDemo demo;
    // Declared after the demo, so it is destroyed before it, while the service and the library
    // still exist. The dialog window comes later still and goes first.
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto* user = manager.m_userFolder;
    ASSERT_NE (user, nullptr);
    const auto userDirectory = VTCreateFolderDialogContent::directoryOf (*user);
    // An empty file here would have an empty path, and the checks below would then look for "/a/b"
    // at the root of the disk.
    ASSERT_NE (userDirectory, juce::File());
    CapturedInputErrors errors;
    DialogWindow window;

    struct Case
    {
        juce::String title;
        juce::String message; // empty: accepted
        juce::String madeTitle; // the library item's title
        juce::String madeOnDisk; // below the parent's directory
    };
    // The absolute path points into a real temporary folder, so a dialog that followed it would
    // leave something the check after the loop can find.
    const auto outside = makeTempFolder ("outside");
    // In a nested title only the last part names the library item: "a/b" makes directory b inside
    // a, and the item looked up is "b". A title of three blanks is kept as typed, not trimmed to
    // nothing.
    const Case cases[] = {
        { "", "Please add a title", {}, {} },
        { "../x", "A folder title cannot lead out of its folder", {}, {} },
        { outside.getChildFile ("x").getFullPathName(), "A folder title cannot be a path from the top", {}, {} },
        { "a/b", {}, "b", "a/b" },
        { "   ", {}, "   ", "   " },
    };
    for (const auto& c : cases)
    {
        // The messages are cleared for each case, so the comparison below sees only what this
        // press of DONE reported.
        errors.messages.clear();
        auto* dialog = openFolderDialog (window, nullptr, user);
        typeTitle (*dialog, c.title);
        clickDone (window, *dialog);
        if (c.message.isNotEmpty())
        {
            // The wait gives the alert time to arrive, and gives a dialog that would wrongly close
            // time to do so before the count is taken.
            runMessageLoopFor (100);
            EXPECT_EQ (errors.messages, juce::StringArray (c.message)) << c.title;
            ASSERT_EQ (window.host.getNumDialogs(), 1) << "the dialog stays open: " << c.title;
            EXPECT_EQ (dialog->getContent().getTitleEditor().getText(), c.title) << "with what was typed";
            // A refused dialog is still in the holder. Left there, it would make the next refused
            // case count two dialogs instead of one.
            dialog->close();
            continue;
        }
        ASSERT_TRUE (waitClosed (window)) << c.title;
        EXPECT_TRUE (errors.messages.isEmpty()) << errors.messages.joinIntoString ("|");
        // The directory is checked without polling, so it has to exist by the time the dialog is
        // gone. The library learns of it later, which is why the next check waits up to 20
        // seconds.
        EXPECT_TRUE (juce::File (userDirectory.getFullPathName() + "/" + c.madeOnDisk).isDirectory()) << c.title;
        EXPECT_TRUE (runMessageLoopUntil ([&] { return childTitled (user, c.madeTitle) != nullptr; }, 20000))
            << "the library imports the new folder: " << c.title;
    }
    EXPECT_FALSE (outside.getChildFile ("x").exists()) << "nothing is made outside the parent";
    // "../x" would have landed here, beside the user's directory, so the parent is checked as well
    // as the outside folder.
    EXPECT_FALSE (userDirectory.getParentDirectory().getChildFile ("x").exists());
}

TEST_F (VTCreateFolderDialogTest, TheNewFolderTakesTheKnownTagsSyncsAndJoinsTheCollection)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto* user = manager.m_userFolder;
    // The two tags cover both kinds of id: 71 belongs to an offline tag, 9071 to one that is not
    // offline and also carries the alias "Dust". Both must be in the manager before the dialog
    // looks up what was typed.
    auto offlineTag = std::make_shared<VTMediaLibTag> (71, (TagType)1, "Vinyl", juce::StringArray(), 0);
    offlineTag->offline = true;
    auto onlineTag = std::make_shared<VTMediaLibTag> (9071, (TagType)1, "Dusty", juce::StringArray ("Dust"), 0);
    manager.addNewTags ({ offlineTag, onlineTag });

    // This pack is never saved anywhere. Its id and type are all the test gives it, and the same
    // two values are the key for reading the collection's content below.
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = 4242;
    pack->type = PackType::Collection;

    CapturedInputErrors errors;
    DialogWindow window;
    auto* dialog = openFolderDialog (window, nullptr, user, pack);
    auto& content = dialog->getContent();
    typeTitle (*dialog, "Crates");
    // Of the three texts, "vinyl" differs from its tag only in case, "DUST" is the alias of
    // "Dusty", and "Nonsense" matches nothing, so two tags are expected on the folder.
    content.getTagsEditor().setText ("vinyl,Nonsense,DUST");
    content.getTagsEditor().update();
    window.click (centreIn (content.getSyncButton(), window.top));
    // The click turns the switch over at once and its text then names the opposite action. Nothing
    // is synced yet, because no folder exists before DONE.
    EXPECT_TRUE (content.getSyncButton().getToggleState());
    EXPECT_EQ (content.getSyncButton().getButtonText(), "Unsync this folder");
    clickDone (window, *dialog);
    ASSERT_TRUE (waitClosed (window));

    VTMediaLibFile* made = nullptr;
    // The lambda stores the found item in made while it polls, so the pointer is set as soon as
    // the wait succeeds.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = childTitled (user, "Crates")) != nullptr; }, 20000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return made->m_synced; }, 5000)) << "synced once made";
    EXPECT_TRUE (made->m_tags.contains (offlineTag)) << "the offline tag goes by its negated id";
    EXPECT_TRUE (made->m_tags.contains (onlineTag)) << "found by its alias, case ignored";
    EXPECT_EQ (made->m_tags.size(), 2) << "the unknown text is dropped";

    const auto wireId = made->getLookupId();
    // Local items are written as -100 - id, so a local id of 7 becomes -107. A value below -100
    // therefore marks a local item and cannot be mistaken for a positive id.
    EXPECT_LT (wireId, -100) << "a local folder";
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            // A new DBWrapper is opened on each poll, so the check reads what was stored in the
            // database and not the pack object held by this test.
            DBWrapper db;
            return db.getOfflinePackContent (4242, PackType::Collection).contains (wireId);
        },
        5000))
        << "the folder joins the collection as -100 - id";
    EXPECT_TRUE (errors.messages.isEmpty());
}

TEST_F (VTCreateFolderDialogTest, DialogsShareOneTagVocabularyWhileTheTagsStayTheSame)
{
    // The tag field's vocabulary (the sorted values and their lower-cased texts) is made once for the tags the
    // library holds, not again by every dialog; a change of the tags makes a new one, which the open dialogs take.
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    demo.manager().addNewTags ({ std::make_shared<VTMediaLibTag> (9081, (TagType)1, "Tape Wobble", juce::StringArray(), 0) });

    // Both dialogs are built with no change of tags in between, which is the condition for sharing
    // one vocabulary.
    VTCreateFolderDialog first, second;
    const auto vocabulary = first.getContent().getTagsEditor().getListBox().getVocabulary();
    ASSERT_NE (vocabulary, nullptr);
    // This compares addresses, not contents: two equal but separately built vocabularies would
    // fail.
    EXPECT_EQ (second.getContent().getTagsEditor().getListBox().getVocabulary(), vocabulary);
    EXPECT_EQ (vocabulary->texts, VTContentDialogs::getTagVocabulary());
    // The two lists run in parallel, with a text and its lower-cased form at the same index. The
    // sizes must match before the loop below may index both.
    ASSERT_EQ (vocabulary->lowerTexts.size(), (size_t)vocabulary->texts.size());
    for (int i = 0; i < vocabulary->texts.size(); ++i)
        EXPECT_EQ (vocabulary->lowerTexts[(size_t)i], vocabulary->texts[i].toLowerCase().toStdString());
    EXPECT_TRUE (vocabulary->texts.contains ("Tape Wobble"));

    demo.manager().addNewTags ({ std::make_shared<VTMediaLibTag> (9082, (TagType)1, "Zither Drone", juce::StringArray(), 0) });
    VTCreateFolderDialog third;
    const auto changed = third.getContent().getTagsEditor().getListBox().getVocabulary();
    ASSERT_NE (changed, nullptr);
    // A change makes a new object and does not edit the old one, so a list box that still holds
    // the old vocabulary can go on reading it unchanged.
    EXPECT_NE (changed, vocabulary);
    EXPECT_TRUE (changed->texts.contains ("Zither Drone"));
    EXPECT_NE (std::find (changed->lowerTexts.begin(), changed->lowerTexts.end(), "zither drone"), changed->lowerTexts.end());
    EXPECT_FALSE (vocabulary->texts.contains ("Zither Drone")) << "the first dialogs' vocabulary is left as it was";

    // The dialogs open before the change follow it once it is reported, without reading the tag list themselves.
    for (auto* dialog : { &first, &second })
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return dialog->getContent().getTagsEditor().getListBox().getVocabulary() == changed; }, 5000));
}

TEST_F (VTCreateFolderDialogTest, AfterATagLoadTheDialogFindsTheVocabularyMadeWithoutReadingTheTags)
{
    // A tag load that renames a tag brings the vocabulary up to date on its own thread before it ends: a dialog
    // opened afterwards takes it without reading the tag list, whose lock another thread holds here meanwhile.
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto& m = demo.manager();
    // A tag load may still be running after the sign-in. It has to finish first, or it could
    // replace the vocabulary noted in before and mix with the load started below.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !m.m_loadTagsTask->isThreadRunning(); }, 20000));
    VTCreateFolderDialog earlier;
    const auto before = earlier.getContent().getTagsEditor().getListBox().getVocabulary();

    const auto tagFile = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true).getChildFile ("tags");
    // The stored answer of the last tag load serves as the template, so the injected answer
    // differs from it in a single value.
    auto answer = juce::JSON::parse (tagFile.loadFileAsString());
    auto* results = answer["results"].getArray();
    ASSERT_TRUE (results != nullptr && !results->isEmpty());
    // An entry from the middle is renamed, for example index 2 of 5. JUCE objects are shared by
    // reference, so the change is also in answer, which is sent as the body below.
    results->getReference (results->size() / 2).getDynamicObject()->setProperty ("value", "Renamed by the load");
    // Cuts the base off the API URL to get the path the fault rule matches. If what follows the
    // base is "api/v3/", the result is "/api/v3/sounds/styles".
    const auto styles
        = "/" + demo.service().apiUrl().fromFirstOccurrenceOf (demo.service().baseUrl(), false, false) + "sounds/styles";
    demo.service().injectFault (faultRule (styles, "body", juce::JSON::toString (answer, true)));
    m.m_loadTagsTask->start();
    // Both conditions are asked for, so no part of the load can still be running when the lock is
    // taken below.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return m.m_loadTagsTask->m_ended && !m.m_loadTagsTask->isThreadRunning(); }, 30000));

    juce::WaitableEvent held, release;
    std::atomic<bool> letGo { false };
    // The lock must be held by another thread, because a JUCE critical section lets its own thread
    // enter again and the dialog would then never block. The handshake is held, then the dialog's
    // construction, then release.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (m.m_tagsModel->getLock());
            held.signal();
            // The wait is bounded so that a dialog which does need the lock fails the test instead
            // of hanging it: its constructor would block until these 10 seconds run out.
            release.wait (10000);
            // Set while the lock is still held, since sl is released only at the end of the scope.
            // A constructor that had to wait for the lock therefore always finds letGo true
            // afterwards.
            letGo = true;
        });
    ASSERT_TRUE (held.wait (10000));
    auto dialog = std::make_unique<VTCreateFolderDialog>();
    // Must be read before release is signalled; after that the holder sets letGo whether or not
    // the dialog had to wait.
    const bool madeWhileHeld = !letGo;
    release.signal();
    // The thread is joined before the checks below, so the tag lock is free again when
    // getTagVocabulary is called at the end.
    holder.join();

    EXPECT_TRUE (madeWhileHeld) << "the dialog read the tag list: its vocabulary was not made by the load";
    const auto vocabulary = dialog->getContent().getTagsEditor().getListBox().getVocabulary();
    ASSERT_NE (vocabulary, nullptr);
    EXPECT_TRUE (vocabulary->texts.contains ("Renamed by the load"));
    EXPECT_NE (vocabulary, before);
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return earlier.getContent().getTagsEditor().getListBox().getVocabulary() == vocabulary; }, 5000))
        << "the dialog open during the load takes the vocabulary the load made once the load is reported";
    EXPECT_EQ (vocabulary->texts, VTContentDialogs::getTagVocabulary());
}

TEST_F (VTCreateFolderDialogTest, AnImportsFolderWaitsForTheImportAndReceivesItsItems)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto* user = manager.m_userFolder;
    const auto drops = makeTempFolder ("drops");
    CapturedInputErrors errors;

    // DONE can be pressed on either side of the import's end, so both orders are run. The round's
    // name goes into the file and the folder, which keeps the second round from finding the first
    // one's folder.
    for (const bool finishedFirst : { false, true })
    {
        const juce::String name = finishedFirst ? "Finished" : "Running";
        const auto source = drops.getChildFile (name + ".wav");
        ASSERT_TRUE (writeWav (source));
        // The file is imported into the user folder itself, so a real library item exists whose
        // later move into the new folder can be seen through getParent().
        const auto imported = importNow (manager, { source }, user);
        ASSERT_EQ (imported.size(), 1);

        auto import = std::make_shared<PostImportTask>();
        import->m_numOfFiles = 1;
        import->m_folderName = name + " folder";
        // The test plays the importer and calls taskCompleted itself. In this round the result is
        // delivered before the dialog is given the task, so the dialog must take a result already
        // there and not wait for another call.
        if (finishedFirst)
            import->taskCompleted (imported);

        DialogWindow window;
        auto* dialog = openFolderDialog (window, nullptr, user, nullptr, import);
        EXPECT_EQ (dialog->getContent().getTitleEditor().getText(), name + " folder") << "the dropped folder's name";
        clickDone (window, *dialog);
        ASSERT_TRUE (waitClosed (window)) << errors.messages.joinIntoString ("|");

        if (!finishedFirst)
        {
            // The dialog has closed by now, so only the pending action could make the folder. Half
            // a second without one shows that it waits for the import.
            runMessageLoopFor (500);
            EXPECT_EQ (childTitled (user, name + " folder"), nullptr) << "nothing before the import ends";
            import->taskCompleted (imported);
        }

        VTMediaLibFile* made = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = childTitled (user, name + " folder")) != nullptr; }, 20000))
            << name;
        // The folder appears first and the item moves afterwards, so the move has a wait of its
        // own.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return imported[0]->getParent() == made; }, 10000))
            << "the imported item moves into the new folder: " << name;
    }

    // An import that delivered nothing still gets its folder, empty.
    auto empty = std::make_shared<PostImportTask>();
    // No folder name is set on this task, so the title has to be typed. The empty array is a
    // finished import with no items, which differs from one that has not finished.
    empty->taskCompleted (juce::Array<VTMediaLibFile*>());
    DialogWindow window;
    auto* dialog = openFolderDialog (window, nullptr, user, nullptr, empty);
    typeTitle (*dialog, "Nothing came");
    clickDone (window, *dialog);
    ASSERT_TRUE (waitClosed (window));
    VTMediaLibFile* made = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = childTitled (user, "Nothing came")) != nullptr; }, 20000));
    // Gives a stray item time to arrive before the folder is declared empty. The content is then
    // read under its own lock, as other threads may change it.
    runMessageLoopFor (200);
    const juce::ScopedLock sl (made->m_contentLock);
    EXPECT_TRUE (made->m_content.isEmpty());
}

TEST_F (VTCreateFolderDialogTest, TheDialogGoneBeforeTheImportEndsLeavesTheActionWhole)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto* user = manager.m_userFolder;
    const auto source = makeTempFolder ("drops").getChildFile ("late.wav");
    ASSERT_TRUE (writeWav (source));
    const auto imported = importNow (manager, { source }, user);
    ASSERT_EQ (imported.size(), 1);

    auto import = std::make_shared<PostImportTask>();
    {
        // The window lives only in this inner scope. It is destroyed before taskCompleted is
        // called, so whatever waits for the import must hold all it needs, the title and the
        // parent folder included, and nothing of the dialog.
        DialogWindow window;
        auto* dialog = openFolderDialog (window, nullptr, user, nullptr, import);
        typeTitle (*dialog, "Late");
        clickDone (window, *dialog);
        ASSERT_TRUE (waitClosed (window));
    } // the window, its holder and every dialog are gone
    import->taskCompleted (imported);
    VTMediaLibFile* made = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = childTitled (user, "Late")) != nullptr; }, 20000));
    // Finding the folder is not enough: the item must also be moved into it, which shows that both
    // halves of the action outlive the dialog.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return imported[0]->getParent() == made; }, 10000));
}

TEST_F (VTCreateFolderDialogTest, EditModeFillsTheFormAndStoresTheChanges)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto* user = manager.m_userFolder;
    // The three tags play different parts: keep is on the folder before and after the edit, drop
    // only before, fresh only after.
    auto keep = std::make_shared<VTMediaLibTag> (9081, (TagType)1, "Lukewarm", juce::StringArray(), 0);
    auto drop = std::make_shared<VTMediaLibTag> (9082, (TagType)1, "Icecold", juce::StringArray(), 0);
    auto fresh = std::make_shared<VTMediaLibTag> (9083, (TagType)1, "Freshest", juce::StringArray(), 0);
    manager.addNewTags ({ keep, drop, fresh });

    const auto directory = makeTempFolder ("folders").getChildFile ("Edit me");
    ASSERT_TRUE (directory.createDirectory());
    // Importing a real directory gives a local folder, one the service does not know. The title
    // check further down depends on that.
    const auto made = importNow (manager, { directory }, user);
    ASSERT_EQ (made.size(), 1);
    auto* folder = made[0];
    folder->addTag (keep);
    folder->addTag (drop);

    // The order matters beyond this loop: the last round leaves the folder synced, so the single
    // click on the switch further down turns the sync off.
    for (const bool synced : { false, true })
    {
        manager.syncFolders ({ folder }, synced);
        DialogWindow window;
        auto* dialog = openFolderDialog (window, folder, nullptr);
        auto& content = dialog->getContent();
        EXPECT_TRUE (content.isEditing());
        EXPECT_EQ (content.getTitleEditor().getText(), folder->m_title);
        EXPECT_EQ (content.getTagsEditor().getText(), "Lukewarm,Icecold,") << "each tag followed by the separator";
        EXPECT_EQ (content.getTagsEditor().getTagsComponent().getNumTags(), 2);
        EXPECT_EQ (content.getSyncButton().getToggleState(), synced);
        EXPECT_EQ (content.getSyncButton().getButtonText(), synced ? "Unsync this folder" : "Sync this folder");
        EXPECT_EQ ((int)content.getSyncButton().getIconWithTextLookAndFeel().m_toggledIcon, synced ? 0xE949 : 0xE948);
        dialog->close();
    }

    // Erasing the title: the alert, nothing changed.
    CapturedInputErrors errors;
    DialogWindow window;
    auto* dialog = openFolderDialog (window, folder, nullptr);
    typeTitle (*dialog, "");
    clickDone (window, *dialog);
    runMessageLoopFor (100);
    EXPECT_EQ (errors.messages, juce::StringArray ("Please add a title"));
    EXPECT_EQ (folder->m_title, "Edit me");
    // The same dialog is used again below, so the test must stop here if the holder no longer has
    // it.
    ASSERT_EQ (window.host.getNumDialogs(), 1);

    // A new title and the sync switched off: stored once DONE is pressed.
    typeTitle (*dialog, "Edited");
    window.click (centreIn (dialog->getContent().getSyncButton(), window.top));
    // "lukewarm" and "FRESHEST" match their tags in spite of the case, "unknown" matches none, and
    // "Icecold" is left out, so the folder should end with keep and fresh.
    dialog->getContent().getTagsEditor().setText ("lukewarm,FRESHEST,unknown");
    dialog->getContent().getTagsEditor().update();
    clickDone (window, *dialog);
    ASSERT_TRUE (waitClosed (window));
    // The sync flag and the tags are read straight after the dialog closes, without polling, so an
    // edit has to apply them in memory by then.
    EXPECT_FALSE (folder->m_synced);
    EXPECT_TRUE (folder->m_tags.contains (keep));
    EXPECT_TRUE (folder->m_tags.contains (fresh)) << "the new tag is bound in memory at once";
    EXPECT_FALSE (folder->m_tags.contains (drop)) << "the tag no longer typed is unbound";
    EXPECT_EQ (folder->m_title, "Edit me") << "a local folder unknown to the service keeps its title";

    // A folder of the service is renamed once the service took the name.
    auto folders = manager.m_moveToFoldersModel;
    ASSERT_NE (folders, nullptr);
    // The list of folders may still be filling after the sign-in, so the first entry is taken only
    // once there is one.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return folders->size() > 0; }, 10000)) << "the demo user's folders";
    auto* cloud = folders->getDataPointer (0);
    ASSERT_NE (cloud, nullptr);
    // A local folder would keep its old title, as just seen, and the rename below could then never
    // succeed.
    ASSERT_FALSE ((bool)cloud->m_local);
    auto* edit = openFolderDialog (window, cloud, nullptr);
    typeTitle (*edit, "Edited on the service");
    clickDone (window, *edit);
    ASSERT_TRUE (waitClosed (window));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return cloud->m_title == "Edited on the service"; }, 10000)) << "renamed by its task";
}

TEST_F (VTCreateFolderDialogTest, ARenameTheServiceRefusesIsToldAndOneWithoutTheServiceIsKept)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto& manager = demo.manager();
    auto folders = manager.m_moveToFoldersModel;
    ASSERT_NE (folders, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return folders->size() > 0; }, 10000)) << "the demo user's folders";
    auto* cloud = folders->getDataPointer (0);
    ASSERT_NE (cloud, nullptr);
    ASSERT_FALSE ((bool)cloud->m_local);
    // The title is copied before any edit, so the refused rename can be compared with what the
    // folder was really called.
    const auto title = cloud->m_title;
    const auto path = "/api/v3/sounds/" + juce::String (cloud->m_id);
    CapturedInputErrors errors;
    DialogWindow window;

    // Refused by the service: the title stays and the user is told.
    demo.service().injectFault (faultRule (path, "status", 403, 1, "PATCH"));
    auto* refused = openFolderDialog (window, cloud, nullptr);
    typeTitle (*refused, "Refused title");
    clickDone (window, *refused);
    ASSERT_TRUE (waitClosed (window));
    // The refusal arrives after the dialog has closed, so the alert is polled for and there is no
    // form left to keep.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !errors.messages.isEmpty(); }, 10000));
    EXPECT_EQ (errors.messages, juce::StringArray ("The folder could not be renamed: the service did not accept the new title"));
    EXPECT_EQ (cloud->m_title, title);

    // The service out of reach: the new title shows and waits for its return; no alert.
    errors.messages.clear();
    // The connection is reset in place of an answer. That is the difference under test: a status
    // is the service's decision, while no answer only means the change has to wait.
    demo.service().injectFault (faultRule (path, "reset", true, 0, "PATCH"));
    auto* offline = openFolderDialog (window, cloud, nullptr);
    typeTitle (*offline, "Renamed away");
    clickDone (window, *offline);
    ASSERT_TRUE (waitClosed (window));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return cloud->m_title == "Renamed away"; }, 10000));
    const auto kept = manager.getDB()->getEditedSounds();
    // Exactly one entry also shows that the refused title from the first part was not kept for a
    // later synchronisation.
    ASSERT_EQ (kept.size(), 1) << "kept for the synchronisation";
    EXPECT_EQ (kept[0]["title"].toString(), "Renamed away");
    // An alert would come late, as it did for the refusal, so the loop runs a little longer before
    // its absence is accepted.
    runMessageLoopFor (200);
    EXPECT_TRUE (errors.messages.isEmpty());
    demo.service().clearFaults();
}

TEST_F (VTCreateFolderDialogTest, ClosingByTheMaskChangesNothing)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    auto* user = demo.manager().m_userFolder;
    DialogWindow window;
    auto* dialog = openFolderDialog (window, nullptr, user);
    typeTitle (*dialog, "Never made");
    // The point lies near the window's corner, outside the centred dialog, so the click lands on
    // the mask and not on the form.
    window.click ({ 5, 5 });
    ASSERT_TRUE (waitClosed (window));
    // Closing is no proof that nothing was started, so the loop runs on before the disk and the
    // library are both checked for the typed title.
    runMessageLoopFor (300);
    EXPECT_FALSE (VTCreateFolderDialogContent::directoryOf (*user).getChildFile ("Never made").exists());
    EXPECT_EQ (childTitled (user, "Never made"), nullptr);
}
