// The download control of sound rows, pack tiles and pack headers: its state from progress and what is on disk,
// the child shown for each state and style, its colours and ring, clicks, and items that go away while bound.
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include <gtest/gtest.h>

namespace
{
using State = VTSoundItemDownloadComponent::DownloadState;
using Style = VTSoundItemDownloadComponent::Style;

/** Records what the control tells its owner. */
struct DownloadOwner : VTSoundItemDownloadComponent::Listener
{
    void downloadButtonClicked() override { events.add ("download"); }
    void cancelButtonClicked() override { events.add ("cancel"); }
    void downloadStateChanged (State state) override
    {
        states.add ((int) state);
        events.add ("state:" + juce::String ((int) state));
    }

    juce::StringArray events;
    juce::Array<int> states;
};

struct ItemDownloadControlTest : vt::test::DrawingTest
{
    juce::File dir = vt::test::makeTempFolder ("downloads");
    std::vector<std::unique_ptr<VTMediaLibFile>> items;

    /** An item whose file is (or is not) on disk. */
    VTMediaLibFile* item (const juce::String& name, bool onDisk)
    {
        auto* file = items.emplace_back (std::make_unique<VTMediaLibFile> (juce::var (new juce::DynamicObject()), nullptr)).get();
        file->m_localFile = dir.getChildFile (name + ".wav");
        if (onDisk)
        {
            EXPECT_TRUE (file->m_localFile.replaceWithText ("RIFF"));
        }
        return file;
    }

    static std::shared_ptr<VTSoundPack> pack (int itemCount, int offlineCount = 0)
    {
        auto p = std::make_shared<VTSoundPack>();
        p->items = itemCount;
        p->offlineItems = offlineCount;
        return p;
    }

    /** The names of the visible children. */
    static juce::StringArray shown (VTSoundItemDownloadComponent& control)
    {
        juce::StringArray names;
        for (auto* child : control.getChildren())
            if (child->isVisible())
                names.add (child->getName().isNotEmpty() ? child->getName() : juce::String (child == control.getChildren().getLast() ? "spinner" : "ring"));
        return names;
    }
};
} // namespace

TEST_F (ItemDownloadControlTest, ANewControlShowsOnlyTheDownloadButton)
{
    for (auto style : { Style::PLAIN, Style::CIRCLED, Style::LARGE })
    {
        VTSoundItemDownloadComponent control ("download", style);
        EXPECT_EQ (control.getDownloadState(), State::NOT_DOWNLOADED);
        EXPECT_EQ (shown (control), juce::StringArray ("ignDownloadButon"));
        // The children in their order, bottom to top.
        juce::StringArray order;
        for (auto* child : control.getChildren())
            order.add (child->getName());
        EXPECT_EQ (order, juce::StringArray ({ "ignDownloadButon", "ignFailedDownloadButton", "", "ignCanceldButon", "ignCompletedButton", "" }));
    }
}

TEST_F (ItemDownloadControlTest, AnItemsProgressFileAndCancelIdGiveTheStateAndItsChild)
{
    struct Case
    {
        float progress;
        bool onDisk;
        const char* cancelId;
        State state;
        const char* child;
    };
    const Case cases[] = {
        { -1.0f, false, "", State::NOT_DOWNLOADED, "ignDownloadButon" },
        { -1.0f, false, "request-1", State::FAILED, "ignFailedDownloadButton" },
        { 0.0f, false, "request-1", State::PENDING, "spinner" },
        { 0.0f, true, "request-1", State::PENDING, "spinner" }, // exactly 0 wins over the file
        { 0.5f, false, "request-1", State::DOWNLOADING, "ring" },
        { 1.0f, false, "request-1", State::DOWNLOADING, "ring" }, // full ring until the file is there
        { 1.0f, true, "", State::DOWNLOADED, "ignCompletedButton" },
        { -1.0f, true, "", State::DOWNLOADED, "ignCompletedButton" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (n);
        auto* file = item ("case" + juce::String (n++), c.onDisk);
        file->m_cancelId.set (c.cancelId);
        file->setProgress (c.progress, juce::dontSendNotification);

        VTSoundItemDownloadComponent control ("download", Style::PLAIN);
        DownloadOwner owner;
        control.addListener (&owner);
        control.updateMediaFile (file);
        EXPECT_EQ (control.getDownloadState(), c.state);
        EXPECT_EQ (shown (control), juce::StringArray (c.child));
        EXPECT_EQ (owner.states.size(), c.state == State::NOT_DOWNLOADED ? 0 : 1);
        if (c.progress >= 0.0f)
        {
            EXPECT_EQ (control.getProgressValue(), (int) (c.progress * 100.0f));
        }
    }
}

TEST_F (ItemDownloadControlTest, ADownloadFollowsTheItemsNoticesAndTellsEachChangeOnce)
{
    auto* file = item ("kick", false);
    VTSoundItemDownloadComponent control ("download", Style::PLAIN);
    DownloadOwner owner;
    control.addListener (&owner);
    control.addListener (&owner); // once only
    control.updateMediaFile (file);
    EXPECT_TRUE (owner.events.isEmpty());

    // The owner asks for the download when the button is clicked: pending first, then the owner hears it.
    dynamic_cast<juce::Button*> (control.getChildComponent (0))->triggerClick();
    vt::test::runMessageLoopUntil ([&] { return owner.events.contains ("download"); });
    EXPECT_EQ (owner.events, juce::StringArray ({ "state:1", "download" }));

    // The request marks the item; the task's posted progress moves the ring; the file arrives.
    file->m_cancelId.set ("request-7");
    file->setProgress (0.0f, juce::sendNotification);
    file->setProgress (0.25f, juce::sendNotificationAsync);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return control.getProgressValue() == 25; }));
    file->setProgress (0.5f, juce::sendNotificationAsync);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return control.getProgressValue() == 50; }));
    ASSERT_TRUE (file->m_localFile.replaceWithText ("RIFF"));
    file->m_cancelId.set ("");
    file->setProgress (-1.0f, juce::sendNotificationAsync);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return control.getDownloadState() == State::DOWNLOADED; }));
    EXPECT_EQ (owner.states, juce::Array<int> ({ 1, 2, 3 }));

    // Binding it again tells nothing new; a click on the completed glyph does nothing.
    control.updateMediaFile (file);
    dynamic_cast<juce::Button*> (control.getChildComponent (4))->triggerClick();
    vt::test::runMessageLoopFor (20);
    EXPECT_EQ (owner.states.size(), 3);
    EXPECT_EQ (owner.events.size(), 4);
}

TEST_F (ItemDownloadControlTest, AFailedDownloadAsksAgainAndCancelIsReported)
{
    auto* file = item ("snare", false);
    file->m_cancelId.set ("request-3");
    file->setProgress (-1.0f, juce::dontSendNotification);
    VTSoundItemDownloadComponent control ("download", Style::PLAIN);
    DownloadOwner owner;
    control.addListener (&owner);
    control.updateMediaFile (file);
    ASSERT_EQ (control.getDownloadState(), State::FAILED);

    dynamic_cast<juce::Button*> (control.getChildComponent (1))->triggerClick();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return owner.events.contains ("download"); }));
    EXPECT_EQ (control.getDownloadState(), State::PENDING);

    dynamic_cast<juce::Button*> (control.getChildComponent (3))->triggerClick();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return owner.events.contains ("cancel"); }));
    EXPECT_EQ (control.getDownloadState(), State::PENDING) << "the next notice moves it";

    // On disk or local-only: nothing to fetch, nothing told.
    auto* local = item ("local", false);
    local->m_local = true;
    VTSoundItemDownloadComponent other ("download", Style::PLAIN);
    DownloadOwner quiet;
    other.addListener (&quiet);
    other.updateMediaFile (local);
    other.downloadItem();
    other.updateMediaFile (item ("there", true));
    quiet.events.clear();
    other.downloadItem();
    EXPECT_TRUE (quiet.events.isEmpty());
}

TEST_F (ItemDownloadControlTest, PacksFollowTheirCountsAndProgress)
{
    // At progress 0 a pack shows an empty ring, not the spinner.
    auto running = pack (3);
    running->progress = 0.0f;
    VTSoundItemDownloadComponent control ("download", Style::CIRCLED);
    control.updatePack (running);
    EXPECT_EQ (control.getDownloadState(), State::DOWNLOADING);
    EXPECT_EQ (control.getProgressValue(), 0);
    EXPECT_EQ (shown (control), juce::StringArray ({ "ring", "ignCanceldButon" }));

    running->setProgress (1.0f, juce::sendNotification);
    EXPECT_EQ (control.getDownloadState(), State::DOWNLOADED);

    // An empty pack is never downloaded and its button does nothing.
    auto empty = pack (0);
    empty->progress = 1.0f;
    DownloadOwner owner;
    control.addListener (&owner);
    control.updatePack (empty);
    EXPECT_EQ (control.getDownloadState(), State::DOWNLOADING);
    owner.events.clear();
    control.downloadItem();
    EXPECT_TRUE (owner.events.isEmpty());

    // Every sound on disk: downloaded whatever the progress, and a request still goes to the owner.
    auto complete = pack (1, 1);
    VTMediaLibFile a, b;
    a.m_id = 1;
    b.m_id = 2;
    complete->addDownloadedItem (&a);
    complete->addDownloadedItem (&b);
    complete->localFilesCount = 2;
    control.updatePack (complete);
    EXPECT_EQ (control.getDownloadState(), State::DOWNLOADED);
    owner.events.clear();
    control.downloadItem();
    EXPECT_EQ (owner.events, juce::StringArray ({ "state:1", "download" }));

    // The previous pack's notices no longer reach the control.
    const auto value = control.getProgressValue();
    running->setProgress (0.5f, juce::sendNotification);
    EXPECT_EQ (control.getProgressValue(), value);
}

TEST_F (ItemDownloadControlTest, RebindingAndDeletingItemsLeavesThemAlone)
{
    auto* first = item ("first", false);
    auto* second = item ("second", false);
    VTSoundItemDownloadComponent control ("download", Style::PLAIN);
    control.updateMediaFile (first);
    control.updateMediaFile (second);
    first->setProgress (0.4f, juce::sendNotification);
    EXPECT_EQ (control.getDownloadState(), State::NOT_DOWNLOADED);
    second->setProgress (0.4f, juce::sendNotification);
    EXPECT_EQ (control.getProgressValue(), 40);

    // The user deletes the bound sound: the control lets it go and is never again called through it.
    items.erase (items.begin() + 1);
    EXPECT_EQ (control.getMediaFile(), nullptr);
    control.downloadItem();
    control.progressChanged (0.1f);
    EXPECT_EQ (control.getDownloadState(), State::DOWNLOADING);
}

TEST_F (ItemDownloadControlTest, HoverSwapsTheRingForCancelOnlyInThePlainStyle)
{
    for (auto style : { Style::PLAIN, Style::CIRCLED, Style::LARGE })
    {
        SCOPED_TRACE ((int) style);
        auto* file = item ("hover" + juce::String ((int) style), false);
        file->setProgress (0.3f, juce::dontSendNotification);
        VTSoundItemDownloadComponent control ("download", style);
        control.setSize (30, 30);
        control.updateMediaFile (file);
        vt::test::DesktopHost host (control);

        const auto idle = shown (control);
        host.hover ({ 15, 15 });
        const auto hovered = shown (control);
        host.moveOutside();
        const auto left = shown (control);

        if (style == Style::PLAIN)
        {
            EXPECT_EQ (idle, juce::StringArray ("ring"));
            EXPECT_EQ (hovered, juce::StringArray ("ignCanceldButon")) << hovered.joinIntoString (",");
        }
        else
        {
            EXPECT_EQ (idle, juce::StringArray ({ "ring", "ignCanceldButon" }));
            EXPECT_EQ (hovered, idle);
        }
        EXPECT_EQ (left, idle);
    }

    // A waiting control: spinner, cancel under the pointer.
    auto* waiting = item ("waiting", false);
    waiting->setProgress (0.0f, juce::dontSendNotification);
    VTSoundItemDownloadComponent control ("download", Style::PLAIN);
    control.setSize (30, 30);
    control.updateMediaFile (waiting);
    vt::test::DesktopHost host (control);
    EXPECT_EQ (shown (control), juce::StringArray ("spinner"));
    host.hover ({ 10, 10 });
    EXPECT_EQ (shown (control), juce::StringArray ("ignCanceldButon"));
}

TEST_F (ItemDownloadControlTest, ColoursAndRingByPixels)
{
    const juce::Colour accent (0xFF7070EE);

    // Pack tile: the completed glyph sits on a green disc.
    auto done = pack (2);
    done->progress = 1.0f;
    VTSoundItemDownloadComponent tile ("download", Style::CIRCLED);
    tile.setSize (40, 40);
    tile.updatePack (done);
    auto image = vt::test::paintComponent (tile);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 4, 18, 6, 4 }, juce::Colour (0xFF69D690), 2, 250));

    // An empty pack's tile: a grey disc under a black glyph.
    VTSoundItemDownloadComponent emptyTile ("download", Style::CIRCLED);
    emptyTile.setSize (40, 40);
    emptyTile.updatePack (pack (0));
    image = vt::test::paintComponent (emptyTile);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 4, 18, 6, 4 }, juce::Colour (0xFF8F8F8F), 2, 250));

    // A sound row at half way: the accent arc over the right half of the grey track, the left half grey only.
    auto* file = item ("ring", false);
    file->setProgress (0.5f, juce::dontSendNotification);
    VTSoundItemDownloadComponent row ("download", Style::PLAIN);
    row.setSize (30, 30);
    row.updateMediaFile (file);
    ASSERT_EQ (row.getProgressValue(), 50);
    image = vt::test::paintComponent (row);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 23, 10, 4, 10 }, accent, 6, 200)) << "right half";
    EXPECT_FALSE (vt::test::hasColourIn (image, { 3, 10, 5, 10 }, accent, 6, 200)) << "left half";
    EXPECT_TRUE (vt::test::hasColourIn (image, { 3, 10, 5, 10 }, juce::Colour (0xFF939393), 6, 150));

    // The plain download glyph in the base colour, then in a new base colour after an update.
    VTSoundItemDownloadComponent plain ("download", Style::PLAIN);
    plain.setSize (30, 30);
    image = vt::test::paintComponent (plain);
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), juce::Colour (0xFFAFB5D3), 4, 250));
    plain.setBaseColour (juce::Colours::red);
    EXPECT_TRUE (vt::test::hasColourIn (vt::test::paintComponent (plain), image.getBounds(), juce::Colour (0xFFAFB5D3), 4, 250))
        << "stored only";
    plain.updateColours();
    image = vt::test::paintComponent (plain);
    EXPECT_FALSE (vt::test::hasColourIn (image, image.getBounds(), juce::Colour (0xFFAFB5D3), 4, 250));
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), juce::Colours::red, 4, 250));
}
