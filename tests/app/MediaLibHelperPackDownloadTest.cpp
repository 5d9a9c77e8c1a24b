// A pack download cancelled from its pack against the emulator: from the cancel on, the pack never shows a download
// again (neither through a transfer that reports its bytes as the cancel resets the pack, nor through the transfers
// that end after it), and once the download has ended neither the pack nor its sounds show one.
#include "../library/TransferTestSupport.h"
#include "app/MediaLibHelper.h"
#include "model/MediaLibListModel.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace vt::test;

namespace
{
/** A pack that notes every progress it is given once watched. When the message thread resets it while its
    download's task still runs, it waits there for the transfers' next report, so that a report arriving while the
    cancel runs is made to happen rather than left to chance. */
class WatchedPack : public VTSoundPack
{
public:
    using VTSoundPack::VTSoundPack;

    void setProgress (float value, juce::NotificationType notification) override
    {
        VTSoundPack::setProgress (value, notification);
        std::unique_lock lock (mutex);

        if (task == nullptr)
            return;

        given.push_back (value);
        reported.notify_all();

        if (value < 0.0f && !task->m_aborted && juce::MessageManager::existsAndIsCurrentThread())
        {
            const auto seen = given.size();
            reported.wait_for (lock, std::chrono::milliseconds (60000 * sanitizerSlowdown), [&] { return given.size() > seen; });
        }
    }

    /** Notes what the pack is given from now on, while the task is the pack's download. */
    void watch (VTServerTask* download)
    {
        const std::scoped_lock lock (mutex);
        task = download;
        given.clear();
    }

    std::vector<float> givenSinceWatched()
    {
        const std::scoped_lock lock (mutex);
        return given;
    }

private:
    std::mutex mutex;
    std::condition_variable reported;
    VTServerTask* task = nullptr;
    std::vector<float> given;
};

class MediaLibHelperPackDownloadTest : public LibraryTransfersTest
{
protected:
    /** A pack of the emulator's test route with short one-shots. */
    std::shared_ptr<WatchedPack> testPack (int sounds)
    {
        const auto answer = juce::JSON::parse (
            service->send ("POST", "/_test/library/pack", "{\"sounds\": " + juce::String (sounds) + ", \"ms\": 20}").body);
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", answer["pack"]);
        object->setProperty ("type", "pack");
        object->setProperty ("name", "Test pack");
        return std::make_shared<WatchedPack> (juce::var (object));
    }
};
} // namespace

TEST_F (MediaLibHelperPackDownloadTest, ACancelledPackDownloadShowsNoDownloadAgain)
{
    auto& m = manager();
    auto pack = testPack (4);
    // Every file sends half of itself and then nothing for a while: its transfer has reported bytes and is still
    // running when the cancel comes, and then ends.
    service->injectFault (faultRule ("/files/content/*", "stall_ms", 10000));

    MediaLibHelper::downloadPackContent (pack);
    auto download = std::dynamic_pointer_cast<MediaLibPullTask> (
        m.m_cancellableTasks.get (MediaLibHelper::getCancellationTaskIdFromPack (pack.get()), nullptr));
    ASSERT_NE (download, nullptr);
    ASSERT_TRUE (runMessageLoopWhileProgressing ([&] { return pack->getProgress() > 0.0f; },
                                                 [&] { return progressOf (*download); }, 30000));

    pack->watch (download.get());
    MediaLibHelper::cancelDownloadingPack (pack);
    EXPECT_LT (pack->getProgress(), 0.0f);

    ASSERT_TRUE (waitForTask (download));
    download.reset();

    const auto given = pack->givenSinceWatched();
    std::string shown;
    for (auto value : given)
        shown += std::to_string (value) + " ";

    for (auto value : given)
        EXPECT_LT (value, 0.0f) << "the pack was given " << shown;

    EXPECT_LT (pack->getProgress(), 0.0f);
    auto model = pack->getModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->size(), 4);

    for (int i = 0; i < model->size(); ++i)
    {
        const auto* item = model->getDataPointer (i);
        ASSERT_NE (item, nullptr);
        EXPECT_LT (item->getProgress(), 0.0f) << item->m_fileName;
    }

    pack->watch (nullptr);
}
