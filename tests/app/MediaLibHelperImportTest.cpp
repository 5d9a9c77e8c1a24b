// Files dropped on the library through the shared item actions, against the real media library manager and the
// service emulator: recordings become previews, a drop on the User folder shows the import dialog from the
// nearest dialog holder, and the import runs whether or not a dialog could be shown.
#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "library/LibraryFiles.h"
#include "library/TransferTestSupport.h"
#include "model/MediaLibListModel.h"
#include "model/PostImportTask.h"
#include "server/VTAPI.h"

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
