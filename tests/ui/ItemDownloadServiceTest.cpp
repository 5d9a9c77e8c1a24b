// The download control of a sound row against the emulator: a click runs a real download (waiting, done); a
// transfer the service breaks leaves the failed glyph, whose click asks again.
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
    void downloadStateChanged (State state) override { states.add ((int) state); }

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
        EXPECT_EQ (row.states.getFirst(), (int) State::PENDING);
        EXPECT_EQ (row.states.getLast(), (int) State::DOWNLOADED);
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
    EXPECT_TRUE (row.states.contains ((int) State::FAILED));
    EXPECT_EQ (row.states.getLast(), (int) State::DOWNLOADED);
}
