// The preview button of items and packs: the glyph of each preview state, its flags and listeners, and previews
// started, paused and ended through the preview manager of the window around it.
#include "../audio/AudioTestSupport.h"
#include "audio/PlayerManagerHolder.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"

#include <gtest/gtest.h>

namespace
{
/** What a sound row does: previews through the control when play is clicked, pauses the manager on pause. */
struct PreviewRow : VTSoundItemPlayerComponent::Listener
{
    PreviewRow (VTSoundItemPlayerComponent& c, AudioPlayManager* m) : control (c), manager (m) {}

    void playButtonClicked() override
    {
        ++plays;
        control.playItem (nullptr, nullptr);
    }
    void pauseButtonClicked() override
    {
        ++pauses;
        if (manager != nullptr)
            manager->pause();
    }
    void playerStateChanged() override { ++changes; }

    VTSoundItemPlayerComponent& control;
    AudioPlayManager* manager;
    int plays = 0, pauses = 0, changes = 0;
};

/** A window that previews: it holds the preview manager for the controls inside it. */
struct PreviewWindow : juce::Component, PlayerManagerHolder
{
    AudioPlayManager* getManager() override { return manager; }
    AudioPlayManager* manager = nullptr;
};

/** Which of play, spinner, pause are visible, as "P", "S", "||" joined. */
juce::String shownGlyphs (VTSoundItemPlayerComponent& control)
{
    juce::StringArray shown;
    if (control.getPlayButton().isVisible())
        shown.add ("P");
    if (control.getSpinner().isVisible())
        shown.add ("S");
    if (control.getPauseButton().isVisible())
        shown.add ("||");
    return shown.joinIntoString ("+");
}

struct ItemPlayControlTest : vt::test::DrawingTest
{
    juce::File dir = vt::test::makeTempFolder ("previews");
    std::vector<std::unique_ptr<VTMediaLibFile>> items;

    VTMediaLibFile* item (const juce::String& name, double previewSeconds)
    {
        auto* file = items.emplace_back (std::make_unique<VTMediaLibFile> (juce::var (new juce::DynamicObject()), nullptr)).get();
        file->m_title = name;
        file->m_localFile = dir.getChildFile (name + ".wav");
        if (previewSeconds > 0)
        {
            EXPECT_TRUE (vt::test::writeTone (file->m_localFile, "wav", 0.1));
            EXPECT_TRUE (vt::test::writeTone (file->getPreviewFile(), "ogg", previewSeconds));
        }
        return file;
    }
};
} // namespace

TEST_F (ItemPlayControlTest, TheGlyphAndFlagsFollowTheBoundObjectsState)
{
    VTSoundItemPlayerComponent control ("play", 30.0f);
    EXPECT_EQ (shownGlyphs (control), "P");
    EXPECT_FALSE (control.m_isPlayable);
    EXPECT_FALSE (control.m_isPlaying);

    // Nothing to preview: no glyph at all.
    control.updateMediaFile (item ("silent", 0));
    EXPECT_EQ (shownGlyphs (control), "");
    EXPECT_TRUE (control.m_isStopped);
    EXPECT_FALSE (control.m_isPlayable);

    auto* file = item ("kick", 0.2);
    PreviewRow row (control, nullptr);
    control.addListener (&row);
    control.addListener (&row);
    control.updateMediaFile (file);
    EXPECT_EQ (row.changes, 1);

    struct Step
    {
        SoundsPlayerState state;
        const char* shown;
        bool playing, stopped;
    };
    const Step steps[] = { { SoundsPlayerState::Stopped, "P", false, true },   { SoundsPlayerState::Loading, "S", true, false },
                           { SoundsPlayerState::Playing, "||", true, false },  { SoundsPlayerState::Playing, "||", true, false },
                           { SoundsPlayerState::Paused, "P", false, false },   { SoundsPlayerState::Stopped, "P", false, true } };
    int told = row.changes;
    for (const auto& step : steps)
    {
        file->setPlayerState (step.state, juce::sendNotification);
        EXPECT_EQ (shownGlyphs (control), step.shown) << (int) step.state;
        EXPECT_TRUE (control.m_isPlayable);
        EXPECT_EQ (control.m_isPlaying, step.playing);
        EXPECT_EQ (control.m_isStopped, step.stopped);
        EXPECT_EQ (row.changes, ++told) << "told once per announcement";
    }

    // A pack with a preview: its state; a pack without one: nothing.
    VTSoundItemPlayerComponent tile ("play", 38.0f);
    auto pack = std::make_shared<VTSoundPack>();
    tile.updatePack (pack);
    EXPECT_EQ (shownGlyphs (tile), "");
    pack->previewHash = "abc";
    pack->playerState = SoundsPlayerState::Playing;
    tile.updatePack (pack);
    EXPECT_EQ (shownGlyphs (tile), "||");
    pack->setProgress (0.2f, juce::sendNotification);
    pack->listeners.call (&VTSoundPack::Listener::updatePlayerState, pack.get());
    EXPECT_EQ (shownGlyphs (tile), "||");
}

TEST_F (ItemPlayControlTest, ClicksSetKeepShownAndReachTheOwner)
{
    VTSoundItemPlayerComponent control ("play", 30.0f);
    control.updateMediaFile (item ("snare", 0.2));

    // Without a listener only the flag changes.
    control.buttonClicked (&control.getPlayButton());
    EXPECT_TRUE (control.m_keepShown);
    EXPECT_EQ (shownGlyphs (control), "P");
    control.buttonClicked (&control.getPauseButton());
    EXPECT_FALSE (control.m_keepShown);

    // Without a window that previews, playItem does nothing and says why.
    vt::test::CapturingLogger log;
    PreviewRow row (control, nullptr);
    control.addListener (&row);
    control.buttonClicked (&control.getPlayButton());
    EXPECT_EQ (row.plays, 1);
    EXPECT_EQ (shownGlyphs (control), "P");
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("no preview manager"));
}

TEST_F (ItemPlayControlTest, APreviewRunsThroughTheWindowsManager)
{
    vt::test::ScopedUserFolders folders;
    vt::test::PullOutput output { 4.0 };
    auto* file = item ("loop", 3.0);
    auto manager = std::make_unique<AudioPlayManager>();
    manager->setOutput (&output);
    manager->setAlertHandler ([] (const juce::String&, const juce::String&) {});

    {
        PreviewWindow window;
        window.manager = manager.get();
        window.setSize (60, 60);
        auto holder = std::make_unique<juce::Component>(); // the control sits deeper than the holder's child
        holder->setBounds (0, 0, 60, 60);
        VTSoundItemPlayerComponent control ("play", 30.0f);
        control.setBounds (10, 10, 40, 40);
        holder->addAndMakeVisible (control);
        window.addAndMakeVisible (*holder);
        PreviewRow row (control, manager.get());
        control.addListener (&row);
        control.updateMediaFile (file);
        vt::test::DesktopHost host (window);

        // A click on play: the spinner at once, the pause glyph once it plays, sound reaching the output.
        host.press ({ 30, 30 });
        host.release ({ 30, 30 });
        EXPECT_EQ (row.plays, 1);
        EXPECT_EQ (shownGlyphs (control), "S");
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return shownGlyphs (control) == "||"; }));
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return output.getAudibleBlocks() > 0; }));

        // Pause: the play glyph, not stopped.
        host.press ({ 30, 30 });
        host.release ({ 30, 30 });
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return shownGlyphs (control) == "P"; }));
        EXPECT_FALSE (control.m_isStopped);
        EXPECT_FALSE (control.m_keepShown);

        // Resumed, then played to its end: the play glyph again and stopped.
        host.press ({ 30, 30 });
        host.release ({ 30, 30 });
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return shownGlyphs (control) == "||"; }));
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return control.m_isStopped; }, 15000));
        EXPECT_EQ (shownGlyphs (control), "P");
        host.moveOutside();
        holder->removeChildComponent (&control);
    }
    manager.reset();
    vt::test::runMessageLoopFor (20);
}

TEST_F (ItemPlayControlTest, ADeletedItemIsLeftAlone)
{
    VTSoundItemPlayerComponent control ("play", 30.0f);
    auto* file = item ("gone", 0.2);
    control.updateMediaFile (file);
    file->setPlayerState (SoundsPlayerState::Playing, juce::sendNotification);
    ASSERT_EQ (shownGlyphs (control), "||");
    items.clear();
    control.updatePlayerButtonState();
    EXPECT_FALSE (control.m_isPlayable);
    EXPECT_EQ (shownGlyphs (control), "");
}
