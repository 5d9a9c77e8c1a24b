// A pack download cancelled from its pack against the emulator: from the cancel on, the pack never shows a download
// again (neither through a transfer's report on its way as the cancel comes, nor through the transfers
// that end after it), and once the download has ended neither the pack nor its sounds show one.
#include "../library/TransferTestSupport.h"
#include "app/MediaLibHelper.h"
#include "model/MediaLibListModel.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace vt::test;

namespace
{
/** A pack that notes every progress it is given once watched, with whether its download had been aborted then. It
    can hold the next report its download's transfers give it, past the task's check of its abort, until the abort
    comes (or half a second when it cannot), so that a report on its way as the cancel comes is made to happen. */
class WatchedPack : public VTSoundPack
{
public:
    using VTSoundPack::VTSoundPack;
    ~WatchedPack() override { endReport(); }

    struct Given
    {
        float value;
        bool afterTheAbort;
    };

    void setProgress (float value, juce::NotificationType notification) override
    {
        std::unique_lock lock (mutex);

        if (task != nullptr && holdNext && !juce::MessageManager::existsAndIsCurrentThread())
        {
            holdNext = false;
            holding = true;
            changed.notify_all();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
            while (!task->m_aborted && std::chrono::steady_clock::now() < until)
                changed.wait_for (lock, std::chrono::milliseconds (1));
        }

        lock.unlock();
        VTSoundPack::setProgress (value, notification);
        lock.lock();

        if (task != nullptr)
            given.push_back ({ value, task->m_aborted.load() });
    }

    /** Notes what the pack is given from now on, while the task is the pack's download. */
    void watch (VTServerTask* download)
    {
        const std::scoped_lock lock (mutex);
        task = download;
        given.clear();
    }

    /** Holds the next report given off the message thread; true once it is held. */
    bool holdNextReport (std::function<void()> report)
    {
        std::unique_lock lock (mutex);
        holdNext = true;
        holding = false;
        lock.unlock();
        reporter = std::thread (std::move (report));
        lock.lock();
        return changed.wait_for (lock, std::chrono::milliseconds (30000 * sanitizerSlowdown), [&] { return holding; });
    }

    void endReport()
    {
        if (reporter.joinable())
            reporter.join();
    }

    std::vector<Given> givenSinceWatched()
    {
        const std::scoped_lock lock (mutex);
        return given;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    VTServerTask* task = nullptr;
    std::vector<Given> given;
    bool holdNext = false;
    bool holding = false;
    std::thread reporter;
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
    // A transfer's report on its way, past the task's check of its abort, as the cancel comes.
    ASSERT_TRUE (pack->holdNextReport ([&] { download->addProcessedDataSize (0, true); }));
    MediaLibHelper::cancelDownloadingPack (pack);
    pack->endReport();
    EXPECT_LT (pack->getProgress(), 0.0f);

    ASSERT_TRUE (waitForTask (download));
    download.reset();

    const auto given = pack->givenSinceWatched();
    std::string shown;
    for (const auto& g : given)
        shown += std::to_string (g.value) + (g.afterTheAbort ? " (after the abort) " : " ");

    for (const auto& g : given)
    {
        if (g.afterTheAbort)
        {
            EXPECT_LT (g.value, 0.0f) << "the pack was given " << shown;
        }
    }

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
