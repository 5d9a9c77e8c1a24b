/*
 * Runs the preview output on made-up device types, so that the results do not depend on a sound
 * card: a type that cannot open its device, with or without the null device behind it. A counting
 * source shows when the output prepares, pulls and releases what it is given. Further tests follow
 * the singleton through creation and deletion, and play a short file from the play manager through
 * to its end.
 */
#include "AudioTestSupport.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
/** A device type whose one device never opens. */
class BrokenDeviceType : public juce::AudioIODeviceType
{
public:
    BrokenDeviceType() : juce::AudioIODeviceType ("Broken") { }
    void scanForDevices() override { }
    // Lists one output and no input, so there is a device to try and the failure comes only when
    // it is created.
    juce::StringArray getDeviceNames (bool input) const override { return input ? juce::StringArray() : juce::StringArray ("Broken card"); }
    int getDefaultDeviceIndex (bool input) const override { return input ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Null here is what makes opening fail, although the type lists a device.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

/** Counts how often it is prepared. */
struct CountingSource : juce::AudioSource
{
    void prepareToPlay (int, double) override { ++prepared; }
    void releaseResources() override { ++released; }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        info.clearActiveBufferRegion();
        ++blocks;
    }
    // Atomic because the device's thread may count while the test thread reads.
    std::atomic<int> prepared { 0 }, released { 0 }, blocks { 0 };
};

PrelistenManager::DeviceTypes brokenThenNull()
{
    // The broken type goes first, with the null device behind it to fall back on.
    PrelistenManager::DeviceTypes types;
    types.push_back (std::make_unique<BrokenDeviceType>());
    types.push_back (PrelistenManager::createNullDeviceType());
    return types;
}
} // namespace

TEST (PrelistenManagerTest, ADeviceThatCannotOpenLeavesTheOutputOnTheNullDevice)
{
    PrelistenManager output (brokenThenNull());
    auto* device = output.getAudioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), PrelistenManager::nullDeviceTypeName);

    CountingSource source;
    output.getClientPlayer()->setSource (&source);
    EXPECT_TRUE (vt::test::waitUntil ([&] { return source.blocks > 3; })); // pulled at the device's pace
    EXPECT_EQ (source.prepared, 1);

    output.getClientPlayer()->setSource (&source); // the same source again: nothing
    EXPECT_EQ (source.prepared, 1);
    // Besides triggering the release, this detaches the source, which is declared after the output
    // and so is destroyed before it.
    output.getClientPlayer()->setSource (nullptr);
    EXPECT_EQ (source.released, 1);
}

TEST (PrelistenManagerTest, WithoutAnyDeviceASourceIsSwappedInUnprepared)
{
    PrelistenManager::DeviceTypes types;
    types.push_back (std::make_unique<BrokenDeviceType>());
    PrelistenManager output (std::move (types));
    EXPECT_EQ (output.getAudioDeviceManager().getCurrentAudioDevice(), nullptr);

    CountingSource source;
    output.getClientPlayer()->setSource (&source);
    // With no device there is no block size or sample rate to prepare for.
    EXPECT_EQ (source.prepared, 0);
    output.getClientPlayer()->setSource (nullptr);
}

TEST (PrelistenManagerTest, TheSingletonIsMadeOnFirstUseAndMadeAgainAfterItsDeletion)
{
    // Holds only if nothing earlier in the process left an instance behind, which is why this test
    // deletes its own at the end.
    EXPECT_EQ (PrelistenManager::getInstanceWithoutCreating(), nullptr);
    auto* first = PrelistenManager::singletonHolder.get();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first->getAudioDeviceManager().getCurrentAudioDevice(), nullptr); // a sound card, or the null device
    PrelistenManager::deleteInstance();
    EXPECT_EQ (PrelistenManager::getInstanceWithoutCreating(), nullptr);

    ASSERT_NE (PrelistenManager::singletonHolder.get(), nullptr);
    PrelistenManager::deleteInstance();
}

TEST (PrelistenManagerTest, APreviewPlaysThroughTheOutput)
{
    vt::test::ScopedUserFolders folders;
    PrelistenManager output (brokenThenNull());
    const auto file = vt::test::makeTempFolder ("out").getChildFile ("tone.wav");
    ASSERT_TRUE (vt::test::writeTone (file, "wav", 0.2));
    {
        AudioPlayManager manager;
        manager.setOutput (output.getClientPlayer());
        vt::test::RecordingListener bar;
        manager.addListener (&bar);
        auto entity = vt::test::entityForFile (file);
        manager.play (entity);
        // The first "stopped" comes from play() itself and the second from the end of the tone, so
        // waiting for one would return too early.
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return bar.count ("stopped") == 2; }));
        EXPECT_EQ (bar.count ("played"), 1);
        // The listener is declared after the manager and dies first, so it must leave the list
        // before the block ends.
        manager.getListeners().remove (&bar);
    }
    // The manager is gone by now but the output is not; messages still queued get their turn
    // before the output and the folders go.
    vt::test::runMessageLoopFor (20);
}
