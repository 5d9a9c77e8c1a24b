// Files dropped on the library through the shared item actions, against the real media library manager and the
// service emulator: recordings become previews, a drop on the User folder shows the import dialog from the
// nearest dialog holder, and the import runs whether or not a dialog could be shown.
#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "library/TransferTestSupport.h"
#include "model/PostImportTask.h"

using namespace vt::test;

namespace
{
struct RecordingDialog : IVTDialog
{
    void setDarkTopMaskMainWindowVisible (bool visible) override { maskOn = visible; }
    void show() override { shown = true; }
    bool maskOn = false, shown = false;
};

struct DialogHost : juce::Component, VTDialogHolder
{
    void addDialog (IVTDialog* dialog) override
    {
        dialogs.add (dialog);
        addChildComponent (dialog);
    }
    juce::OwnedArray<IVTDialog> dialogs;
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
        MediaLibHelper::makeImportFilesDialog = [this] (VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task) -> IVTDialog*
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
    EXPECT_EQ (made[0].task->m_folderName, "");
    EXPECT_EQ (made[0].task->m_numOfFiles, 2);
    const auto names = namesIn (userFolder);
    EXPECT_TRUE (names.contains ("hat.aif") && names.contains ("ride.aif")) << names.joinIntoString (",");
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
