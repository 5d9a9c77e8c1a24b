// Files dropped on the library through the shared item actions, against the real media library manager and the
// service emulator: recordings become previews, a drop on the User folder shows the import dialog from the
// nearest dialog holder, and the import runs whether or not a dialog could be shown.
#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/TransferTestSupport.h"
#include "model/MediaLibListModel.h"
#include "model/PostImportTask.h"
#include "server/VTAPI.h"

#include <climits>
#include <cstdlib>

using namespace vt::test;

namespace
{
struct RecordingDialog : IVTDialog
{
    void show() override
    {
        shown = true;
        maskOn = getMask() != nullptr && getMask()->isVisible() && getMask()->isListening (this);
    }
    bool maskOn = false, shown = false;
};

struct DialogHost : juce::Component, VTDialogHolder
{
    DialogHost() { addChildComponent (mask); }
    ~DialogHost() override { deleteAllDialogs(); }
    using VTDialogHolder::deleteAllDialogs;
    VTMaskComponent* getMaskComponent() override { return &mask; }
    juce::Component* getMainWindow() override { return this; }

    /** The open dialogs, as an array reads them. */
    struct Dialogs
    {
        DialogHost& host;
        int size() const { return host.getNumDialogs(); }
        IVTDialog* operator[] (int i) const { return host.getDialog (i); }
    };

    VTMaskComponent mask;
    Dialogs dialogs { *this };
};

struct MadeDialog
{
    VTMediaLibFile* folder;
    std::shared_ptr<PostImportTask> task;
};

/** The path as the file system resolves it (links followed). */
juce::String realPath (const juce::File& file)
{
    char resolved[PATH_MAX + 1] {};
    return ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved)
                                                                                 : juce::String();
}

juce::StringArray namesIn (VTMediaLibFile* folder)
{
    juce::StringArray names;
    const juce::ScopedLock sl (folder->m_contentLock);
    for (auto* item : folder->m_content)
        names.add (item->m_fileName);
    names.sort (false);
    return names;
}

class MediaLibHelperImportTest : public LibraryTransfersTest
{
protected:
    void SetUp() override
    {
        LibraryTransfersTest::SetUp();
        drops = makeTempFolder ("drops");
        MediaLibHelper::makeImportFilesDialog
            = [this] (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task) -> IVTDialog*
        {
            made.push_back ({ folder, task });
            return new RecordingDialog();
        };
    }

    void TearDown() override
    {
        MediaLibHelper::makeImportFilesDialog = nullptr;
        LibraryTransfersTest::TearDown();
    }

    juce::File dropFile (const juce::String& path, const juce::String& text = "audio")
    {
        auto file = drops.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    /** Drops the files, then waits for the import task the drop queued. */
    void dropAndWait (const juce::StringArray& paths, VTMediaLibFile* folder, juce::Component* origin)
    {
        auto& m = manager();
        std::shared_ptr<MediaLibPullTask> task;
        {
            const juce::ScopedLock sl (m.m_alerts.getLock());
            const int before = m.m_pullTasks.size();
            ASSERT_TRUE (MediaLibHelper::importFiles (paths, folder, origin));
            ASSERT_EQ (m.m_pullTasks.size(), before + 1) << "no import was queued";
            task = m.m_pullTasks.getLast();
        }
        ASSERT_TRUE (waitForTask (task));
    }

    juce::File drops;
    std::vector<MadeDialog> made;
};
} // namespace

TEST_F (MediaLibHelperImportTest, OneFolderOnTheUserFolderShowsTheDialogFromTheNearestHolder)
{
    auto* userFolder = manager().m_userFolder;
    ASSERT_NE (userFolder, nullptr);
    dropFile ("Drums/kick.aif");
    dropFile ("Drums/snare.aif");

    DialogHost host;
    juce::Component inner;
    host.addAndMakeVisible (inner);

    dropAndWait ({ drops.getChildFile ("Drums").getFullPathName() }, nullptr, &inner);

    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0].folder, userFolder);
    EXPECT_EQ (made[0].task->m_folderName, "Drums");
    EXPECT_EQ (made[0].task->m_numOfFiles, 1);
    ASSERT_EQ (host.dialogs.size(), 1);
    auto* dialog = dynamic_cast<RecordingDialog*> (host.dialogs[0]);
    EXPECT_TRUE (dialog->maskOn);
    EXPECT_TRUE (dialog->shown);
    EXPECT_TRUE (made[0].task->m_completed) << "the dialog's task follows the import";
}

TEST_F (MediaLibHelperImportTest, WithoutAHolderNoDialogIsShownAndTheImportStillRuns)
{
    auto* userFolder = manager().m_userFolder;
    const auto first = dropFile ("hat.aif"), second = dropFile ("ride.aif");

    juce::Component noHolder;
    dropAndWait ({ first.getFullPathName(), second.getFullPathName() }, nullptr, &noHolder);

    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0].folder, userFolder);
    EXPECT_EQ (made[0].task->m_folderName, "");
    EXPECT_EQ (made[0].task->m_numOfFiles, 2);

    // No dialog asks the user, so the import uploads the new items at once and its task gets them once that is
    // done. Uploaded, they leave the folder's local content (the folder lists them from the service from then on).
    juce::Array<VTMediaLibFile*> items;
    {
        const juce::ScopedLock sl (made[0].task->m_lock);
        ASSERT_TRUE (made[0].task->m_completed);
        items = made[0].task->m_files;
    }
    juce::StringArray names;
    for (auto* item : items)
    {
        names.add (item->m_fileName);
        const auto file = item->m_fileName == "hat.aif" ? first : second;
        EXPECT_EQ (item->getParent(), userFolder) << item->m_fileName;
        EXPECT_FALSE (item->m_local) << item->m_fileName << " was not uploaded";
        EXPECT_GT (item->m_id.load(), 0) << item->m_fileName;
        EXPECT_EQ (item->m_hash, LibraryFiles::sha256Of (file)) << item->m_fileName;
        EXPECT_EQ (item->getItemAsFile(), file) << "the file stays where the user keeps it";
    }
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "hat.aif", "ride.aif" }));
}

// With the import dialog up, the import still uploads its items by the user's "Files uploads" setting; the upload
// the dialog's switch asks for sends what that one has not, so that every file goes once; the request is kept
// with the files (marked synced), for the offline synchronisation to take it up again when it is cut off.
TEST_F (MediaLibHelperImportTest, WithTheDialogUpTheImportUploadsByTheSettingAndAnAskedUploadSendsEachFileOnce)
{
    auto& m = manager();
    DialogHost host;
    juce::Component inner;
    host.addAndMakeVisible (inner);

    // No import, upload, request keeping or synchronisation left running or armed.
    const auto settled = [&]
    {
        {
            const juce::ScopedLock sl (m.m_runningTasks.getLock());
            for (const auto& task : m.m_runningTasks)
                if (!task->m_ended || task->isThreadRunning())
                    return false;
        }
        const juce::ScopedLock sl (m.m_alerts.getLock());
        return m.m_pullTasks.isEmpty() && !m.m_offlineSyncTimer.isTimerRunning() && isIdle (*m.m_offlineSyncTask);
    };

    struct Case
    {
        const char* what;
        bool setting;
    };
    const Case cases[] = { { "uploads on", true }, { "uploads off", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, c.setting);
        service->forgetRequests();
        const auto prefix = juce::String (c.setting ? "on " : "off ");
        const auto first = dropFile (prefix + "tom.aif", prefix + "tom"), second = dropFile (prefix + "clap.aif", prefix + "clap");

        dropAndWait ({ first.getFullPathName(), second.getFullPathName() }, nullptr, &inner);
        ASSERT_FALSE (made.empty());
        auto task = made.back().task;
        EXPECT_EQ (host.dialogs.size(), 1) << "the dialog is up";
        juce::Array<VTMediaLibFile*> items;
        {
            const juce::ScopedLock sl (task->m_lock);
            ASSERT_TRUE (task->m_completed);
            items = task->m_files;
        }
        ASSERT_EQ (items.size(), 2);
        for (auto* item : items)
            EXPECT_EQ ((bool)item->m_local, !c.setting) << item->m_fileName << ": the import's own upload follows the setting";
        EXPECT_EQ (requestsTo ("/files/upload/", "PUT").size(), c.setting ? 2 : 0);

        // "Upload those files" and COMPLETE, as the dialog does: the request is kept, the upload sends what is left.
        task->requestUpload ([&m] (const juce::Array<VTMediaLibFile*>& files) { m.keepForUpload (files); });
        m.uploadRequested (items);
        EXPECT_TRUE (runMessageLoopUntil (settled, 30000));
        for (auto* item : items)
        {
            EXPECT_FALSE (item->m_local) << item->m_fileName;
            EXPECT_EQ ((bool)item->m_synced, !c.setting) << item->m_fileName << ": kept with the request while local";
        }
        EXPECT_EQ (requestsTo ("/files/upload/", "PUT").size(), 2) << "each file sent once";
        EXPECT_TRUE (alerts->lines().isEmpty()) << alerts->lines().joinIntoString ("\n");
        host.deleteAllDialogs();
    }
    m.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, true);
}

// A dropped link is taken as the place it leads to; one that leads out of the home folder and the mounted volumes,
// or a system folder dropped as it is, is refused, and the user is told which.
TEST_F (MediaLibHelperImportTest, ADroppedLinkIsTakenWhereItLeadsAndOneToASystemFolderIsRefusedWithAMessage)
{
    auto& m = manager();
    const auto takes = drops.getChildFile ("Takes");
    const auto take = dropFile ("Takes/take.aif");
    const auto takesLink = drops.getChildFile ("Takes link"), etcLink = drops.getChildFile ("System"),
               chain = drops.getChildFile ("Chain");
    ASSERT_TRUE (takes.createSymbolicLink (takesLink, true));
    ASSERT_TRUE (juce::File ("/etc").createSymbolicLink (etcLink, true));
    ASSERT_TRUE (etcLink.createSymbolicLink (chain, true)); // a link to a link to /etc

    const auto kept
        = MediaLibHelper::filesForDrop ({ takesLink.getFullPathName(), etcLink.getFullPathName(), chain.getFullPathName(),
                                          "/etc", take.getFullPathName() });
    juce::StringArray expected;
    expected.add (realPath (takes));
    expected.add (take.getFullPathName());
    EXPECT_EQ (kept, expected)
        << "the link handed on as its folder, the file as it is";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !alerts->lines().isEmpty(); }, 5000));
    {
        const juce::ScopedLock sl (alerts->lock);
        EXPECT_EQ (alerts->titles, juce::StringArray (MediaLibHelper::refusedDropTitle));
    }
    const auto lines = alerts->lines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith (etcLink.getFullPathName() + " lies outside your home folder")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith (chain.getFullPathName() + " ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("/etc ")) << lines[2];

    // Nothing at all when everything is refused: the import never starts.
    EXPECT_TRUE (MediaLibHelper::filesForDrop ({ etcLink.getFullPathName() }).isEmpty());
    juce::ignoreUnused (m);
}

TEST (MediaLibHelperDrop, EachPathIsJudgedByWhereItLeads)
{
    const auto base = makeTempFolder ("areas");
    const auto home = base.getChildFile ("home"), volume = base.getChildFile ("media/stick"), other = base.getChildFile ("other");
    for (const auto& folder : { home, volume, other })
        ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (home.getChildFile ("a.aif").replaceWithText ("a"));
    ASSERT_TRUE (other.getChildFile ("b.aif").replaceWithText ("b"));
    ASSERT_TRUE (volume.createSymbolicLink (home.getChildFile ("To the stick"), true));
    ASSERT_TRUE (other.createSymbolicLink (home.getChildFile ("To other"), true));
    ASSERT_TRUE (other.createSymbolicLink (volume.getChildFile ("Back out"), true));
    ASSERT_TRUE (home.createSymbolicLink (other.getChildFile ("Home from outside"), true));
    const juce::StringArray areas { realPath (home), realPath (base.getChildFile ("media")) };

    struct Case
    {
        juce::File path;
        juce::String kept; // empty: refused
    };
    const Case cases[] = {
        { home, home.getFullPathName() },
        { home.getChildFile ("a.aif"), home.getChildFile ("a.aif").getFullPathName() },
        { volume, volume.getFullPathName() },
        { home.getChildFile ("To the stick"), realPath (volume) },
        { home.getChildFile ("To other"), {} },
        { home.getChildFile ("To other/b.aif"), {} },
        { volume.getChildFile ("Back out"), {} },
        { other.getChildFile ("Home from outside"), realPath (home) },
        { other, {} },
        { base, {} },
    };
    for (const auto& c : cases)
    {
        const auto check = MediaLibHelper::checkDrop ({ c.path.getFullPathName() }, areas);
        if (c.kept.isEmpty())
        {
            EXPECT_TRUE (check.kept.isEmpty()) << c.path.getFullPathName();
            EXPECT_EQ (check.refused, juce::StringArray (c.path.getFullPathName()));
        }
        else
        {
            EXPECT_EQ (check.kept, juce::StringArray (c.kept)) << c.path.getFullPathName();
            EXPECT_TRUE (check.refused.isEmpty()) << c.path.getFullPathName();
        }
    }
    // A path that leads nowhere is neither.
    const auto gone = MediaLibHelper::checkDrop ({ home.getChildFile ("gone").getFullPathName() }, areas);
    EXPECT_TRUE (gone.kept.isEmpty() && gone.refused.isEmpty());
}

TEST_F (MediaLibHelperImportTest, ARecordingAmongTheDropMakesEveryFilePreviewsAndImportsNothing)
{
    auto* userFolder = manager().m_userFolder;
    const auto before = namesIn (userFolder);
    const auto recording = dropFile ("kick.WAV"), other = dropFile ("pad.aif");

    auto& m = manager();
    int pullTasks = 0;
    {
        const juce::ScopedLock sl (m.m_alerts.getLock());
        pullTasks = m.m_pullTasks.size();
    }
    EXPECT_TRUE (MediaLibHelper::importFiles ({ recording.getFullPathName(), other.getFullPathName() }, nullptr, nullptr));
    {
        const juce::ScopedLock sl (m.m_alerts.getLock());
        EXPECT_EQ (m.m_pullTasks.size(), pullTasks) << "an import was queued";
    }
    runMessageLoopFor (300);
    EXPECT_TRUE (made.empty());
    EXPECT_EQ (namesIn (userFolder), before);

    // An empty drop does nothing at all.
    EXPECT_TRUE (MediaLibHelper::importFiles ({}, nullptr, nullptr));
    EXPECT_TRUE (made.empty());
}

namespace
{
/** The id of one of the demo account's own collections on the service. */
int firstOwnCollection()
{
    VTAPI::Params params;
    params.insert ({ "type", { "user", TextPart } });
    const auto answer = juce::JSON::parse (VTAPI::call (VTAPI::getCollections, {}, params, nullptr));
    return answer["results"].size() > 0 ? (int)answer["results"][0]["id"] : 0;
}

std::shared_ptr<VTSoundPack> collectionNamed (int id)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("type", "collection");
    return std::make_shared<VTSoundPack> (juce::var (object));
}

bool modelHolds (MediaLibListModel& model, VTMediaLibFile* item)
{
    const juce::ScopedLock sl (model.getLock());
    return model.m_items.contains (item);
}
} // namespace

// Onto a pack, recordings still become previews while the other files are imported, added to the pack and
// appended to its open list; a removal leaves the open list before the service answers.
TEST_F (MediaLibHelperImportTest, FilesDroppedOnAPackJoinItAndRemovalsLeaveItsListAtOnce)
{
    const int collectionId = firstOwnCollection();
    ASSERT_GT (collectionId, 0);
    auto pack = collectionNamed (collectionId);
    auto model = pack->getModel();
    ASSERT_NE (model, nullptr);

    const auto recording = dropFile ("take.wav"), sound = dropFile ("bell.aif");
    auto& m = manager();
    std::shared_ptr<MediaLibPullTask> task;
    {
        const juce::ScopedLock sl (m.m_alerts.getLock());
        const int before = m.m_pullTasks.size();
        MediaLibHelper::importFilesToPack ({ recording.getFullPathName(), sound.getFullPathName() }, pack);
        ASSERT_GE (m.m_pullTasks.size(), before + 1);
        task = m.m_pullTasks.getLast();
    }
    ASSERT_TRUE (waitForTask (task));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return model->size() == 1; }, 10000));

    VTMediaLibFile* added = nullptr;
    {
        const juce::ScopedLock sl (model->getLock());
        added = model->m_items.getFirst();
    }
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->m_fileName, "bell.aif") << "only the file that is not a recording joins the pack";

    juce::Array<VTMediaLibFile*> removed { added };
    EXPECT_TRUE (MediaLibHelper::removeFromPack (removed, pack));
    EXPECT_FALSE (modelHolds (*model, added)) << "left the open list before the service answered";
    EXPECT_FALSE (MediaLibHelper::removeFromPack (removed, nullptr));
}

// A new collection for chosen items: the dialog gets a task that already holds the items; without a holder
// nothing is shown.
TEST (MediaLibHelperNewCollection, TheDialogHoldsTheItemsAndNeedsAHolder)
{
    std::vector<std::pair<PackType, std::shared_ptr<PostImportTask>>> made;
    MediaLibHelper::makeCreateSoundPackDialog
        = [&made] (PackType type, std::shared_ptr<VTSoundPack> pack, std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        EXPECT_EQ (pack, nullptr);
        made.emplace_back (type, task);
        return new RecordingDialog();
    };

    VTMediaLibFile first (juce::var (new juce::DynamicObject()), nullptr),
        second (juce::var (new juce::DynamicObject()), nullptr);
    juce::Array<VTMediaLibFile*> items { &first, &second };

    DialogHost host;
    MediaLibHelper::addToNewPack (items, &host);
    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0].first, PackType::Collection);
    EXPECT_TRUE (made[0].second->m_completed);
    EXPECT_EQ (made[0].second->m_files, items);
    ASSERT_EQ (host.dialogs.size(), 1);
    EXPECT_TRUE (dynamic_cast<RecordingDialog*> (host.dialogs[0])->shown);

    juce::Component alone;
    MediaLibHelper::addToNewPack (items, &alone);
    EXPECT_EQ (made.size(), 2u);
    EXPECT_EQ (host.dialogs.size(), 1) << "no holder: nothing shown";

    MediaLibHelper::makeCreateSoundPackDialog = nullptr;
}
