/*
 * Checks that objects derived from FeatureFlaggable share one FeatureManager and get flag changes
 * as merged updates on the message thread. The fixture starts the shared manager with a fake
 * source; the tests then report changes through LDClientHolder's static callbacks from a second
 * thread and run the message loop to let the updates out. Until that loop runs, a report is only
 * pending, and destroying the flaggable drops it.
 */
#include "core/FeatureFlaggable.h"
#include "core/LDClientHolder.h"
#include "support/FeatureFlagFakes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using vt::test::FakeFlagSource;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
// The counter belongs to the test and is held by reference, so it can still be read after the
// flaggable is gone. A plain int is enough because updates run on the message thread, as the check
// inside asserts.
struct CountingFlaggable : FeatureFlaggable
{
    explicit CountingFlaggable (int& counter) : updates (counter) { }

    void updateFeaturesState() override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        lastSharing = m_featureManager->getFeatureState (Feature::sharing);
        ++updates;
    }

    FeatureManager& sharedManager() { return m_featureManager.get(); }

    int& updates;
    FeatureState lastSharing = FeatureState::disabled;
};

// Reports from the flag client's side, as its thread would.
void reportChangesFromAnotherThread (int count)
{
    // The status report counts as the first change and the loop starts at 1, so a count of 5 gives
    // one status and four flag reports. Joining makes sure that all of them were made before the
    // caller goes on.
    std::thread client (
        [count]
        {
            LDClientHolder::clientStatusCallback (1);
            for (int i = 1; i < count; ++i)
                LDClientHolder::clientFeatureFlagListener ("harbex-sharing", 0);
        });
    client.join();
}

struct FeatureFlaggableTest : ::testing::Test
{
    void SetUp() override
    {
        source->setFlags (R"({"harbex-sharing": "blocked"})");
        auto config = juce::DynamicObject::Ptr (new juce::DynamicObject());
        // An hour between polls keeps the source's own requests from adding updates during a test.
        config->setProperty ("flagsPollIntervalMs", 3600000);
        config->setProperty ("flagSource", juce::var (source.get()));
        manager->init (juce::var (config.get()), nullptr);

        // Let the update that the start itself triggered go by.
        runMessageLoopFor (20);
    }

    FakeFlagSource::Ptr source { new FakeFlagSource() };
    // The manager lives while at least one such pointer exists, so it goes with the fixture and
    // its flaggables, and the next test can init a new one.
    juce::SharedResourcePointer<FeatureManager> manager;
};
} // namespace

TEST_F (FeatureFlaggableTest, FiveChangesMakeOneUpdateOnTheMessageThread)
{
    int updates = 0;
    CountingFlaggable flaggable (updates);

    reportChangesFromAnotherThread (5);
    EXPECT_EQ (updates, 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return updates == 1; }));
    // The extra time would let a second, unmerged update show itself.
    runMessageLoopFor (50);
    EXPECT_EQ (updates, 1);
    EXPECT_EQ (flaggable.lastSharing, FeatureState::blocked);
}

TEST_F (FeatureFlaggableTest, NoUpdateAfterDestruction)
{
    int updates = 0;
    auto flaggable = std::make_unique<CountingFlaggable> (updates);

    reportChangesFromAnotherThread (3);
    flaggable.reset();

    runMessageLoopFor (50);
    EXPECT_EQ (updates, 0);
}

TEST_F (FeatureFlaggableTest, ReadsStatesThroughTheSharedManager)
{
    int updates = 0;
    const CountingFlaggable flaggable (updates);

    EXPECT_EQ (flaggable.getFeatureState (Feature::sharing), FeatureState::blocked);

    for (const auto feature : { Feature::soundLibrarySettings, Feature::backendSwitcher, Feature::sharing })
        EXPECT_EQ (flaggable.getFeatureState (feature), manager->getFeatureState (feature));
}

// This is a plain TEST because the fixture would init the manager. Here the flaggable's own
// pointer brings it into being, uninitialised.
TEST (FeatureFlaggable, EveryFeatureReadsDisabledBeforeTheManagerIsInitialised)
{
    int updates = 0;
    const CountingFlaggable flaggable (updates);

    for (const auto feature : { Feature::soundLibrarySettings, Feature::backendSwitcher, Feature::sharing })
        EXPECT_EQ (flaggable.getFeatureState (feature), FeatureState::disabled);
}

TEST_F (FeatureFlaggableTest, SharesTheOneManager)
{
    int updates = 0;
    const auto before = manager.getReferenceCount();
    {
        CountingFlaggable a (updates), b (updates);
        EXPECT_EQ (&a.sharedManager(), &manager.get());
        EXPECT_EQ (manager.getReferenceCount(), before + 2);
    }
    EXPECT_EQ (manager.getReferenceCount(), before);
}

TEST_F (FeatureFlaggableTest, FlaggablesComingAndGoingWhileChangesArrive)
{
    std::atomic<bool> stop { false };
    std::thread client (
        [&]
        {
            while (!stop)
                LDClientHolder::clientFeatureFlagListener ("harbex-sharing", 0);
        });

    int updates = 0;
    // Each round registers and destroys a flaggable while the other thread reports without pause,
    // so both collide with running callbacks. The brief loop run lets some updates through.
    for (int i = 0; i < 500; ++i)
    {
        CountingFlaggable flaggable (updates);
        runMessageLoopFor (0);
    }

    stop = true;
    client.join();

    // Whatever was still pending when its object went never arrives.
    const auto settled = updates;
    runMessageLoopFor (50);
    EXPECT_EQ (updates, settled);
}
