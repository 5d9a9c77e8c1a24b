// The download control of a sound row against the emulator: a click runs a real download (waiting, done); a
// transfer the service breaks leaves the failed glyph, whose click asks again; the rows of a whole pack
// download end done, not waiting.
#include "../library/TransferTestSupport.h"
#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

using namespace vt::test;

namespace
{
using State = VTSoundItemDownloadComponent::DownloadState;

/** A sound row on the desktop: its control bound to the item, downloading it through the shared actions when
    asked and recording the states it is told. */
struct DownloadingRow : VTSoundItemDownloadComponent::Listener
{
    explicit DownloadingRow (VTMediaLibFile* rowItem) : item (rowItem)
    {
        control.setSize (30, 30);
        control.addListener (this);
        control.updateMediaFile (item);
        host = std::make_unique<DesktopHost> (control);
    }

    ~DownloadingRow() override { host.reset(); }

    void downloadButtonClicked() override { MediaLibHelper::downloadFiles ({ item }); }
    void cancelButtonClicked() override { MediaLibHelper::cancelDownloadingFiles ({ item }); }
    void downloadStateChanged (State state) override { states.add ((int)state); }

    VTMediaLibFile* item;
    VTSoundItemDownloadComponent control { "download", VTSoundItemDownloadComponent::PLAIN };
    std::unique_ptr<DesktopHost> host;
    juce::Array<int> states;
};

class ItemDownloadServiceTest : public LibraryTransfersTest
{
protected:
    void TearDown() override
    {
        LibraryTransfersTest::TearDown();
        UIModel::VTUIModel::deleteInstance();
        VTFonts::deleteInstance();
    }

    VTMediaLibFile* looseSound (int index)
    {
        int seen = 0;
        for (const auto& e : serviceList ("factory", "sound", 40))
            if (seen++ == index)
                return cloudItem (e);
        return nullptr;
    }

    /** A pack of the emulator's test route with short one-shots, and the manager's items for its sounds. */
    std::shared_ptr<VTSoundPack> testPack (int sounds, juce::Array<VTMediaLibFile*>& items)
    {
        const auto answer = juce::JSON::parse (
            service->send ("POST", "/_test/library/pack", "{\"sounds\": " + juce::String (sounds) + ", \"ms\": 20}").body);

        for (const auto& id : *answer["sounds"].getArray())
            items.add (cloudItem (juce::JSON::parse (
                VTAPI::call (VTAPI::getSoundDetail, { juce::String ((juce::int64)id) }, {}, nullptr))["results"]));

        auto* object = new juce::DynamicObject();
        object->setProperty ("id", answer["pack"]);
        object->setProperty ("type", "pack");
        object->setProperty ("name", "Test pack");
        return std::make_shared<VTSoundPack> (juce::var (object));
    }

    /** Clicks the control's visible button (as the pointer would, on its own message). */
    static void click (VTSoundItemDownloadComponent& control)
    {
        for (auto* child : control.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
                return button->triggerClick();
        ADD_FAILURE() << "no button shown";
    }
};
} // namespace

TEST_F (ItemDownloadServiceTest, AClickDownloadsTheSoundAndAFailedTransferIsAskedForAgain)
{
    manager();
    auto* first = looseSound (0);
    auto* second = looseSound (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    {
        DownloadingRow row (first);
        auto& control = row.control;
        ASSERT_EQ (control.getDownloadState(), State::NOT_DOWNLOADED);

        click (control);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return control.getDownloadState() == State::DOWNLOADED; }, 30000));
        EXPECT_EQ (row.states.getFirst(), (int)State::PENDING);
        EXPECT_EQ (row.states.getLast(), (int)State::DOWNLOADED);
        EXPECT_TRUE (first->getItemAsFile().existsAsFile());
    }

    // The service breaks the transfer: the failed glyph; its click asks again and the sound arrives.
    service->injectFault (faultRule ("/files/content/" + juce::String (second->m_id) + "/*", "status", 500));
    DownloadingRow row (second);
    auto& control = row.control;

    click (control);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return control.getDownloadState() == State::FAILED; }, 30000));
    EXPECT_FALSE (second->getItemAsFile().existsAsFile());

    service->clearFaults();
    click (control);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return control.getDownloadState() == State::DOWNLOADED; }, 30000));
    EXPECT_TRUE (row.states.contains ((int)State::FAILED));
    EXPECT_EQ (row.states.getLast(), (int)State::DOWNLOADED);
}

TEST_F (ItemDownloadServiceTest, TheRowsOfAWholePackDownloadEndDoneNotWaiting)
{
    auto& m = manager();
    juce::Array<VTMediaLibFile*> items;
    auto pack = testPack (3, items);
    ASSERT_EQ (items.size(), 3);

    std::vector<std::unique_ptr<DownloadingRow>> rows;
    for (auto* item : items)
    {
        ASSERT_NE (item, nullptr);
        ASSERT_FALSE (item->getItemAsFile().exists());
        rows.push_back (std::make_unique<DownloadingRow> (item));
        ASSERT_EQ (rows.back()->control.getDownloadState(), State::NOT_DOWNLOADED);
    }

    auto task = m.downloadPackAsync (pack, "pack:rows", nullptr);
    ASSERT_TRUE (waitForTask (task));
    task.reset();

    // Everything the job told the items was posted before it ended: let it all arrive.
    bool drained = false;
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return drained; }, 10000));

    EXPECT_EQ (pack->getProgress(), -1.0f);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE ((int)i);
        auto& row = *rows[i];
        EXPECT_TRUE (row.item->getItemAsFile().existsAsFile());
        EXPECT_EQ (m.m_filesById.get (row.item->m_id, nullptr), row.item); // the rows watch the pack's own items
        EXPECT_EQ (row.control.getDownloadState(), State::DOWNLOADED);
        EXPECT_EQ (row.states.getLast(), (int)State::DOWNLOADED);
    }

    // A row made for an item afterwards shows it done as well.
    DownloadingRow later (items.getFirst());
    EXPECT_EQ (later.control.getDownloadState(), State::DOWNLOADED);
}
