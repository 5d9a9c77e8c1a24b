// The preview player bar: volume and mute, the track bar's states from the real preview manager, its texts,
// layout, clicks and keys, the hide signal, the main window's tabbed panel that shows it and stores its volume, and its screens.
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"
#include "../audio/AudioTestSupport.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "gallery/TextInk.h"
#include "model/VTThumbnail.h"
#include "support/DevService.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTVolumeBar.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
// Keeps the bar's callbacks in the order they arrive, visibility as the words "show" and "hide",
// so that a test can check the last one, the count or the whole sequence.
struct BarListener : VTSoundLibraryPlayerBar::Listener
{
    void updateVisibilityForPlayerBar (bool visible) override { visibility.add (visible ? "show" : "hide"); }
    void playerVolumeLevelChanged (double level) override { levels.add (level); }
    juce::StringArray visibility;
    juce::Array<double> levels;
};

/** A play list of the test's own: counts the steps. */
struct CountingList : AudioPlayList
{
    // Counts first and compares after, so the answer is true from the first step on, as from a
    // list that has another entry to go to.
    bool playNext() override { return ++next > 0; }
    bool playPrevious() override { return ++previous > 0; }
    int next = 0, previous = 0;
};

/** "P", "S", "||": which of play, spinner and pause the track bar shows. */
juce::String transport (VTPlayerTrackBar& bar)
{
    // Visible parts are joined with "+", so two at once read as "P+S" and fail a comparison with a
    // single state. Nothing visible gives an empty string.
    juce::StringArray shown;
    if (bar.getPlayButton()->isVisible())
        shown.add ("P");
    if (bar.getSpinner().isVisible())
        shown.add ("S");
    if (bar.getPauseButton()->isVisible())
        shown.add ("||");
    return shown.joinIntoString ("+");
}

double gainOf (AudioPlayManager& manager)
{
    return manager.getPlayer().getGain();
}

// Gives each test a manager of its own. The bars get it as a plain pointer, so a bar made in a
// test body has to be gone before TearDown resets the manager, which holds for locals of the body.
struct VTSoundLibraryPlayerBarTest : DrawingTest
{
    void TearDown() override
    {
        // The manager goes first, while the folders and the base fixture still stand. The short
        // run of the message loop then delivers what was still queued before FoldersManager is
        // deleted.
        manager.reset();
        runMessageLoopFor (20);
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    // The output outlives the manager that plays through it.
    PullOutput output { 1.0 };
    // Members are destroyed in reverse order of declaration, so this one has to stay below output.
    // Swapping the two would destroy the output first whenever TearDown had not already reset the
    // manager.
    std::unique_ptr<AudioPlayManager> manager = std::make_unique<AudioPlayManager>();
};
} // namespace

// Nothing plays here: setProgress is called directly with a position and a length in seconds, and
// the label and the seek bar are read straight after.
TEST_F (VTSoundLibraryPlayerBarTest, ElapsedTimeTextsAndTheSeekBarFollowTheProgress)
{
    struct Case
    {
        double position, length;
        const char* text;
    };
    // Fractions of a second are cut, not rounded: 5.9 reads 0:05. The hour field appears at 3600,
    // and 39999 is 11 hours (39600) plus 399 seconds, so 11:06:39. A length of 40000 still gets a
    // text while 40001 gets an empty one. Positions that are negative or not a number read 0:00.
    const Case cases[]
        = { { 0, 100, "0:00" },      { 5.9, 100, "0:05" },         { 65, 100, "1:05" },       { 600, 1000, "10:00" },
            { 3599, 4000, "59:59" }, { 3600, 4000, "1:00:00" },    { 3725, 4000, "1:02:05" }, { 0.4, 0.5, "0:00" },
            { 12, 0.5, "0:00" },     { 39999, 40000, "11:06:39" }, { 10, 40001, "" },         { 10, 0, "0:00" },
            { -3, 10, "0:00" },      { std::nan (""), 10, "0:00" } };

    VTSoundLibraryPlayerBar bar (manager.get(), 15);
    auto& track = bar.getTrackBar();
    EXPECT_EQ (track.getElapsedTimeLabel().getText(), "0:00");
    for (const auto& c : cases)
    {
        track.setProgress (c.position, c.length, 0.5);
        EXPECT_EQ (track.getElapsedTimeLabel().getText(), c.text) << c.position << " of " << c.length;
    }

    // The seek bar's fraction: limited to 0..1, nothing for a length of 0.
    const struct
    {
        double position, length, value;
    } fractions[] = { { 5, 10, 0.5 }, { 15, 10, 1.0 }, { -5, 10, 0.0 }, { 3, 0, 0.0 } };
    for (const auto& f : fractions)
    {
        track.setProgress (f.position, f.length, 0);
        // m_value is the fraction and m_maximum the length in seconds: 5 of 10 gives 0.5 and 10.
        // With a length of 0 the fraction has to be 0 too, not the result of a division by zero.
        EXPECT_DOUBLE_EQ (bar.getSeekBar().m_value, f.value) << f.position << " of " << f.length;
        EXPECT_DOUBLE_EQ (bar.getSeekBar().m_maximum, f.length);
    }

    // A position past the length draws the whole track in the played colour.
    bar.setBounds (0, 0, 600, 55);
    track.setProgress (20, 10, 1);
    const auto image = paintComponent (bar.getSeekBar());
    // The bar is 600 wide, so x = 2 and x = 597 are near its two ends. Equal colours there mean
    // that no unplayed rest is left on the right.
    EXPECT_EQ (argbAt (image, 2, 3), argbAt (image, 597, 3));

    // The fields byte: kept with keepFormat, the fields written otherwise.
    juce::uint8 fields = 2;
    // The byte says how many fields the text has: 2 gives minutes and seconds, 1 gives the bare
    // "7", and 3 writes the hour even for 65 seconds, as 0:01:05. It is read again after each
    // call, since the call may write to it.
    EXPECT_EQ (valueToString_secsec (7, fields, true), "0:07");
    EXPECT_EQ (fields, 2);
    fields = 1;
    EXPECT_EQ (valueToString_secsec (7, fields, false), "7");
    EXPECT_EQ (fields, 1);
    fields = 3;
    EXPECT_EQ (valueToString_secsec (65, fields, false), "0:01:05");
    EXPECT_EQ (fields, 3);
}

// Calls goToPlay on the track bar itself, with no manager playing, so the state stays at the
// spinner: no report that playing has begun ever comes to replace it.
TEST_F (VTSoundLibraryPlayerBarTest, ANewPreviewShowsItsNameThumbnailAndTheSpinner)
{
    VTSoundLibraryPlayerBar bar (manager.get(), 15);
    bar.setBounds (0, 0, 1050, 55);
    auto& track = bar.getTrackBar();
    EXPECT_EQ (transport (track), "P");
    EXPECT_TRUE (track.getFileIcon().getImage().isValid());
    EXPECT_TRUE (track.getFileNameLabel().getText().isEmpty());

    // The name is cut at its last dot, so earlier dots stay: "loop.120bpm.wav" keeps ".120bpm".
    // Without a dot the name stays whole, and with the only dot in front nothing is left of it.
    const std::pair<const char*, const char*> names[] = { { "kick.wav", "kick" },
                                                          { "a.b.wav", "a.b" },
                                                          { "loop.120bpm.wav", "loop.120bpm" },
                                                          { "no dot here", "no dot here" },
                                                          { ".hidden", "" } };
    for (const auto& [name, shown] : names)
    {
        track.goToPlay (name, nullptr, nullptr);
        EXPECT_EQ (track.getFileNameLabel().getText(), shown) << name;
        EXPECT_EQ (transport (track), "S");
        // Without a thumbnail the default picture.
        EXPECT_TRUE (track.getFileIcon().getImage() == MediaLibHelper::getDefaultThumbnail());
    }

    // A thumbnail without a picture yet clears the icon; its picture shows when its load reports.
    auto thumbnail = std::make_shared<VTThumbnail>();
    track.goToPlay ("x.wav", thumbnail, nullptr);
    EXPECT_FALSE (track.getFileIcon().getImage().isValid());
    juce::Image picture (juce::Image::RGB, 8, 8, true);
    thumbnail->setImage (picture);
    // Called directly in place of a finished load. It gets the same thumbnail that goToPlay was
    // given, which by now has its picture.
    track.loadingImageFinished (thumbnail);
    // Comparing two juce::Image objects tells whether they share the same pixel data, not whether
    // they look alike, so this passes only if the icon holds this very picture.
    EXPECT_TRUE (track.getFileIcon().getImage() == picture);
}

// The gain is the level divided by 50: 15 gives 0.3, 50 leaves the sound as it is and 100 doubles
// it. The gain is read from the manager's player, the level from the slider.
TEST_F (VTSoundLibraryPlayerBarTest, VolumeLevelsGainsAndTheMuteButton)
{
    // Level to gain.
    for (const auto& [level, gain] : { std::pair { 0.0, 0.0 }, { 15.0, 0.3 }, { 50.0, 1.0 }, { 100.0, 2.0 } })
    {
        // A new bar is made on the same manager for each level, so the gain checked next has to
        // come from the constructor, with no move of the slider.
        VTSoundLibraryPlayerBar bar (manager.get(), level);
        EXPECT_NEAR (gainOf (*manager), gain, 1e-6) << level;
        EXPECT_EQ (bar.getVolumeBar().getSlider().getValue(), level);
        EXPECT_EQ (bar.getMuteGlyph(), level == 0.0 ? VTSoundLibraryPlayerBar::mutedGlyph : VTSoundLibraryPlayerBar::volumeGlyph);
        EXPECT_EQ (bar.isZeroVolume(), level == 0.0);
    }

    VTSoundLibraryPlayerBar bar (manager.get(), 35);
    BarListener listener;
    bar.addListener (&listener);
    auto& slider = bar.getVolumeBar().getSlider();
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getInterval(), 5.0);
    // The slider goes in steps of 5, so 42 lands on 40, and 40 / 50 is a gain of 0.8. With the
    // synchronous notification the listeners have run when setValue returns, so the gain can be
    // read at once.
    slider.setValue (42.0, juce::sendNotificationSync);
    EXPECT_EQ (slider.getValue(), 40.0);
    EXPECT_NEAR (gainOf (*manager), 0.8, 1e-6);
    // Back to 35, the level that the mute below has to return to.
    slider.setValue (35.0, juce::sendNotificationSync);

    // triggerClick only posts the click, so the message loop has to run before its effect can be
    // checked.
    auto click = [&]
    {
        bar.getMuteButton().triggerClick();
        runMessageLoopFor (30);
    };

    // Mute from 35 and back.
    click();
    EXPECT_TRUE (bar.isMuted());
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (gainOf (*manager), 0.0);
    EXPECT_EQ (bar.getMuteGlyph(), VTSoundLibraryPlayerBar::mutedGlyph);
    // Listeners hear of a mute as a plain level of 0, and of its end as the level that came back.
    EXPECT_EQ (listener.levels.getLast(), 0.0);
    click();
    EXPECT_FALSE (bar.isMuted());
    EXPECT_EQ (slider.getValue(), 35.0);
    EXPECT_EQ (bar.getMuteGlyph(), VTSoundLibraryPlayerBar::volumeGlyph);
    EXPECT_EQ (listener.levels.getLast(), 35.0);

    // Moving to 20 while muted clears the mute; muting again keeps 20 to return to.
    click();
    slider.setValue (20.0, juce::sendNotificationSync);
    EXPECT_FALSE (bar.isMuted());
    // The level to return to is now 20, no longer the 35 from before the mute. Otherwise the last
    // click below would bring back 35.
    EXPECT_EQ (bar.getVolumeBar().m_savedLevel, 20.0);
    click();
    EXPECT_EQ (slider.getValue(), 0.0);
    click();
    EXPECT_EQ (slider.getValue(), 20.0);
    // The listener is declared after the bar and so is destroyed before it. Removing it here keeps
    // the bar from holding a pointer to an object that is gone.
    bar.removeListener (&listener);

    // A bar that starts silent: the button brings the default level.
    VTSoundLibraryPlayerBar silent (manager.get(), 0);
    // The result is checked after two clicks, not after the first. A gain of 0.3 is level 15
    // divided by 50.
    silent.getMuteButton().triggerClick();
    runMessageLoopFor (30);
    silent.getMuteButton().triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (silent.getVolumeBar().getSlider().getValue(), VTSoundLibraryPlayerBar::defaultLevel);
    EXPECT_NEAR (gainOf (*manager), 0.3, 1e-6);

    // Stored levels.
    const std::pair<const char*, double> stored[]
        = { { "", 15 },    { "35", 35 },  { "-4", 0 },     { "250", 100 }, { "loud", 15 },
            { "nan", 15 }, { "inf", 15 }, { "12abc", 15 }, { " 60 ", 60 } };
    // Numbers outside the range are limited to it: -4 becomes 0 and 250 becomes 100. Text that is
    // not wholly a finite number gives 15, so "12abc" is not read as 12 and "inf" does not become
    // 100. Spaces around a number do no harm.
    for (const auto& [text, level] : stored)
        EXPECT_EQ (VTSoundLibraryPlayerBar::levelFromStoredText (text), level) << text;
    // The constructor keeps the same rules for a level passed as a number: not a number gives 15,
    // and 300 is limited to 100.
    EXPECT_EQ (VTSoundLibraryPlayerBar (manager.get(), std::nan ("")).getVolumeLevel(), 15.0);
    EXPECT_EQ (VTSoundLibraryPlayerBar (manager.get(), 300).getVolumeLevel(), 100.0);
}

TEST_F (VTSoundLibraryPlayerBarTest, HoveringTheMuteButtonShowsTheMutedGlyphOnlyWhenSoundIsOn)
{
    VTSoundLibraryPlayerBar bar (manager.get(), 35);
    bar.setBounds (0, 0, 400, 55);
    DesktopHost host (bar);
    // In a bar 400 wide the button starts at 400 - 145 = 255 and is 20 wide, so its centre is at x
    // = 265. The other two hover points, x = 5 and x = 200, are both clear of it.
    const auto onButton = bar.getMuteButton().getBounds().getCentre();

    // The glyph expected with the mouse on the button (over) and after it has left (away). The two
    // differ only where there is sound to mute: at level 0 or when muted, the muted glyph stays
    // throughout.
    struct Case
    {
        double level;
        bool mute;
        VTIcomoonIcons::ICON over, away;
    };
    const Case cases[] = { { 35, false, VTSoundLibraryPlayerBar::mutedGlyph, VTSoundLibraryPlayerBar::volumeGlyph },
                           { 0, false, VTSoundLibraryPlayerBar::mutedGlyph, VTSoundLibraryPlayerBar::mutedGlyph },
                           { 35, true, VTSoundLibraryPlayerBar::mutedGlyph, VTSoundLibraryPlayerBar::mutedGlyph },
                           { 50, false, VTSoundLibraryPlayerBar::mutedGlyph, VTSoundLibraryPlayerBar::volumeGlyph } };
    for (const auto& c : cases)
    {
        // A case has to start unmuted: with a mute carried over from the one before, the click
        // meant to mute would unmute instead.
        if (bar.isMuted())
        {
            bar.getMuteButton().triggerClick();
            runMessageLoopFor (30);
        }
        // The level is set before the mute, because moving the slider while muted clears the mute.
        bar.getVolumeBar().getSlider().setValue (c.level, juce::sendNotificationSync);
        if (c.mute)
        {
            bar.getMuteButton().triggerClick();
            runMessageLoopFor (30);
        }
        // The mouse first goes to a spot off the button, so that the next move really enters it.
        host.hover ({ 5, 30 });
        host.hover (onButton);
        EXPECT_EQ (bar.getMuteGlyph(), c.over) << c.level << (c.mute ? " muted" : "");
        host.hover ({ 200, 30 });
        EXPECT_EQ (bar.getMuteGlyph(), c.away) << c.level << (c.mute ? " muted" : "");
    }
}

TEST_F (VTSoundLibraryPlayerBarTest, LayoutAtTheUsualSizeAndOnANarrowBar)
{
    // The expected numbers hang together: the right block takes 171 of the 1050, which leaves 879
    // for the track bar. The mute button then starts at 905 and the volume bar at 933, ending 27
    // before the edge.
    VTSoundLibraryPlayerBar bar (manager.get(), 15);
    bar.setBounds (0, 0, 1050, 55);
    auto& track = bar.getTrackBar();
    const int w = 1050;
    EXPECT_EQ (bar.getSeekBar().getBounds(), juce::Rectangle<int> (0, 0, w, 7));
    EXPECT_EQ (track.getBounds(), juce::Rectangle<int> (0, 0, w - 171, 55));
    EXPECT_EQ (bar.getMuteButton().getBounds(), juce::Rectangle<int> (w - 145, 17, 20, 20));
    EXPECT_EQ (bar.getVolumeBar().getBounds(), juce::Rectangle<int> (w - 117, 17, 90, 20));
    EXPECT_EQ (track.getPrevButton()->getBounds(), juce::Rectangle<int> (20, 0, 22, 55));
    EXPECT_EQ (track.getPlayButton()->getBounds(), juce::Rectangle<int> (59, 0, 32, 55));
    // Play and pause share one place, so they must not be visible together.
    EXPECT_EQ (track.getPauseButton()->getBounds(), track.getPlayButton()->getBounds());
    EXPECT_EQ (track.getNextButton()->getBounds(), juce::Rectangle<int> (108, 0, 22, 55));
    EXPECT_EQ (track.getFileIcon().getBounds(), juce::Rectangle<int> (150, 5, 50, 50));
    // The icon ends at 150 + 50 = 200, and a gap of 12 puts the name at 212.
    EXPECT_EQ (track.getFileNameLabel().getX(), 212);
    EXPECT_EQ (track.getElapsedTimeLabel().getRight(), track.getWidth() - 12);
    // The name ends 12 before the elapsed time, as it starts 12 after the icon.
    EXPECT_EQ (track.getFileNameLabel().getRight(), track.getElapsedTimeLabel().getX() - 12);
    EXPECT_EQ (track.getElapsedTimeLabel().getY(), (55 - track.getElapsedTimeLabel().getHeight()) / 2);
    // The seek bar lies over the track bar.
    EXPECT_GT (bar.getIndexOfChildComponent (&bar.getSeekBar()), bar.getIndexOfChildComponent (&track));

    // Collects the component names of the direct children of both bars. Only the names listed
    // below have to be there; further children do not fail the test.
    juce::StringArray names;
    for (auto* child : bar.getChildren())
        names.add (child->getName());
    for (auto* child : track.getChildren())
        names.add (child->getName());
    for (auto* name : { "PB", "playerTrackBar", "toggleVolumeBarButton", "volumeBar", "playButton", "pauseButton", "nextButton",
                        "prevButton", "fileIcon", "fileNameLabel", "elapsedTimeLabel" })
        EXPECT_TRUE (names.contains (name)) << name;

    // The line at the track bar's right edge.
    const auto image = paintComponent (bar);
    const auto line = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getPlayerLineColour();
    // getRight is the first column past the track bar, here x = 879, so the line belongs to the
    // bar around it and not to the track bar.
    EXPECT_EQ (argbAt (image, track.getRight(), 30), line.getARGB());

    // A bar 100 pixels wide: the right block takes it all.
    bar.setBounds (0, 0, 100, 55);
    // 100 is less than the 171 of the right block, so the track bar has to stop at 0 and not get a
    // negative width.
    EXPECT_EQ (track.getWidth(), 0);
    EXPECT_EQ (bar.getMuteButton().getBounds(), juce::Rectangle<int> (26, 17, 20, 20));
    // What is left for the volume bar runs from 54 to 100, 46 wide, so its centre is 54 + 23 = 77.
    EXPECT_EQ (bar.getVolumeBar().getBounds().getCentreX(), 54 + 23);
    for (auto* child : track.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST_F (VTSoundLibraryPlayerBarTest, TheElapsedTimeStandsClearOfALongNameAtEveryWidth)
{
    // A long name, shortened to its box, ends before the elapsed time begins, so that the time never stands over
    // it (the bars of the main window from its narrowest, 600, to its default size, 1050).
    VTSoundLibraryPlayerBar bar (manager.get(), 15);
    auto& track = bar.getTrackBar();
    track.goToPlay ("dark.percussion.groove.93bpm.wav", std::make_shared<VTThumbnail>(), {});
    // 3725 seconds reads 1:02:05. With its hour field this is a wide text, which leaves less room
    // for the name.
    track.setProgress (3725.0, 4000.0, 1.0);
    // The steps of 5 go from 532 to 1047. A fault is added without leaving the loop, so one run
    // reports all widths that fail.
    for (int width = 532; width <= 1050; width += 5)
    {
        bar.setBounds (0, 0, width, 55);
        for (const auto& fault : gallery::findTextCollisions (bar))
            ADD_FAILURE() << width << " wide: " << fault.component << " \"" << fault.text << "\": " << fault.why;
    }
}

// One long run through a preview's life, in which the steps build on each other: the pauses need a
// playing preview, the click on the seek bar needs the length to be known, and the bar is
// destroyed at the end while playing.
TEST_F (VTSoundLibraryPlayerBarTest, ARealPreviewDrivesTheTrackBarAndItsButtonsKeysAndClicks)
{
    ScopedUserFolders folders;
    manager->setOutput (&output);
    juce::StringArray alerts;
    manager->setAlertHandler ([&] (const juce::String& t, const juce::String&) { alerts.add (t); });

    auto dir = makeTempFolder ("playerbar");
    const auto file = dir.getChildFile ("loop.120bpm.wav");
    ASSERT_TRUE (writeTone (file, "wav", 20.0));

    // Held by pointer so that the bar can be destroyed in the middle of the test, before the
    // manager.
    auto bar = std::make_unique<VTSoundLibraryPlayerBar> (manager.get(), 50);
    bar->setBounds (0, 0, 1050, 55);
    BarListener listener;
    bar->addListener (&listener);
    auto& track = bar->getTrackBar();

    CountingList list;
    int goneTo = 0;
    auto entity = entityForFile (file, "loop.120bpm.wav");
    // The entity carries a plain pointer to the list and a lambda that refers to goneTo, so both
    // have to outlive the playing.
    entity.playList = &list;
    entity.showCallback = [&goneTo] { ++goneTo; };

    auto desktop = std::make_unique<DesktopHost> (*bar);
    auto& host = *desktop;
    manager->play (entity);
    // Playing starts through the message loop, so the pause button is waited for; the spinner may
    // show in the meantime.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "||"; }));
    EXPECT_EQ (track.getFileNameLabel().getText(), "loop.120bpm");
    EXPECT_TRUE (listener.visibility.contains ("show"));

    // Pause and resume through the buttons.
    track.getPauseButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "P"; }));
    EXPECT_TRUE (manager->isPaused());
    track.getPlayButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "||"; }));

    // Next and previous: the buttons and the arrow keys; other keys are not used.
    track.getNextButton()->triggerClick();
    track.getPrevButton()->triggerClick();
    // The result tells whether the key was used. The left key comes with the play button as its
    // origin, so the arrows have to work when a child has the focus too.
    EXPECT_TRUE (track.keyPressed (juce::KeyPress (juce::KeyPress::rightKey), &track));
    EXPECT_TRUE (track.keyPressed (juce::KeyPress (juce::KeyPress::leftKey), track.getPlayButton()));
    EXPECT_FALSE (track.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &track));
    // One step from a button and one from a key make 2 in each direction. The wait is needed
    // because the button clicks arrive through the message loop.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.next == 2 && list.previous == 2; }));

    // A click on the seek bar at x: the player moves to x / width of the length.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar->getSeekBar().m_maximum > 19.0; }));
    const auto length = manager->getPlayer().getLengthInSeconds();
    host.press ({ 525, 3 });
    host.release ({ 525, 3 });
    // Half of the width is half of the 20 seconds, so about 10. The tolerance of 0.5 leaves room
    // for the player moving on after the click.
    EXPECT_NEAR (manager->getPlayer().getPosition(), 525.0 / 1050.0 * length, 0.5);

    // Right-button release on the background: nothing; on the icon: the go-to callback; left on the background too.
    const juce::Point<int> background { 400, 50 };
    // Makes sure that no child lies at this point; otherwise the clicks below would test that
    // child and not the background.
    ASSERT_EQ (track.getComponentAt (background), &track);
    host.mouseAt (background, juce::ModifierKeys::rightButtonModifier);
    host.release (background);
    EXPECT_EQ (goneTo, 0);
    // This point is inside the icon, which covers x from 150 to 200 and y from 5 to 55.
    host.mouseAt ({ 175, 30 }, juce::ModifierKeys::rightButtonModifier);
    host.release ({ 175, 30 });
    EXPECT_EQ (goneTo, 1);
    host.press (background);
    host.release (background);
    EXPECT_EQ (goneTo, 2);

    // Paused: the hide signal from the timer, repeatedly until played; a played cancels it.
    track.getPauseButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "P"; }));
    EXPECT_TRUE (track.isTimerRunning());
    listener.visibility.clear();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.visibility.size() == 1; }, 8000));
    EXPECT_EQ (listener.visibility[0], "hide");
    // Called by hand to get the second signal without waiting for the timer again. It shows that
    // the first "hide" did not use the signal up.
    track.timerCallback();
    EXPECT_EQ (listener.visibility.joinIntoString (","), "hide,hide");
    track.getPlayButton()->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "||"; }));
    EXPECT_FALSE (track.isTimerRunning());
    EXPECT_EQ (listener.visibility[listener.visibility.size() - 1], "show");

    // Stopped at the end of what plays: the play button, and the message thread held only briefly.
    manager->seek (length - 0.2);
    // After the seek only 0.2 seconds are left to play, so the end is reached by itself. Both
    // conditions are awaited, as the button and the manager need not change at the same moment.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (track) == "P" && !manager->isPlaying(); }, 8000));
    const auto before = juce::Time::getMillisecondCounterHiRes();
    // Called directly on the message thread, so the time measured is how long the call keeps that
    // thread from other work.
    track.stopped (manager.get());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 500.0);
    EXPECT_TRUE (alerts.isEmpty());

    // The bar goes while a preview plays and its callbacks are queued: nothing reaches it.
    manager->play (entity);
    // The message loop does not run between here and the end of the bar, so what these calls queue
    // is still waiting when the bar is gone.
    manager->notifyProgressChanged (1, 2, 1);
    manager->notifyPlayed();
    bar->removeListener (&listener);
    // The host was made with a reference to the bar, so it has to go first.
    desktop.reset();
    bar.reset();
    // Delivers the queued callbacks. One that still used the bar would reach a destroyed object
    // here.
    runMessageLoopFor (200);
    manager->pause();
    runMessageLoopFor (50);
}

TEST_F (VTSoundLibraryPlayerBarTest, TheTabbedPanelShowsTheBarWhileAPreviewPlaysAndStoresItsVolume)
{
    ScopedUserFolders folders;
    auto dir = makeTempFolder ("playerbarhost");
    juce::PropertiesFile::Options options;
    options.folderName = dir.getFullPathName();
    juce::PropertiesFile settings (dir.getChildFile ("settings.xml"), options);
    // Written before the panel is made, because the player bar takes its starting level from the
    // settings then.
    settings.setValue (LAST_PLAYER_VOLUME_LEVEL_TAG, "40");

    const auto file = dir.getChildFile ("kick.wav");
    ASSERT_TRUE (writeTone (file, "wav", 5.0));
    // This local manager hides the fixture's member of the same name. It is declared outside the
    // inner scope because both panels, the first and the one after the restart, use it.
    AudioPlayManager manager;
    manager.setOutput (&output);
    {
        // The inner scope ends this panel before the second one is made, as in a restart, while
        // the settings and the manager live on.
        VTLaunchWindowTabbedPanel panel (nullptr, &settings, &manager);
        panel.setBounds (0, 0, 800, 500);
        panel.resized();
        auto& bar = panel.getPlayerBar();
        EXPECT_FALSE (bar.isVisible());
        EXPECT_EQ (bar.getVolumeLevel(), 40.0);
        EXPECT_NEAR (gainOf (manager), 0.8, 1e-6);

        auto entity = entityForFile (file, "kick.wav");
        manager.setAlertHandler ([] (const juce::String&, const juce::String&) {});
        manager.play (entity);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.isVisible(); }));
        // The bar has to end up along the bottom at y = 445, and the content above it has to end
        // there too. Both places are awaited, as they need not be reached at once.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.getBounds() == juce::Rectangle<int> (0, 500 - 55, 800, 55); }, 2000));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getContentHolder().getBottom() == 500 - 55; }, 2000));

        bar.getVolumeBar().getSlider().setValue (65.0, juce::sendNotificationSync);
        // Read from the settings object in memory. Whether the level also reaches the file is
        // checked by the second panel at the end.
        EXPECT_EQ (settings.getDoubleValue (LAST_PLAYER_VOLUME_LEVEL_TAG), 65.0);

        // Hidden when the track bar says so: the content takes the whole height again.
        bar.soundFilePlayed (false);
        EXPECT_FALSE (bar.isVisible());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getContentHolder().getBottom() == 500; }, 2000));
        panel.resized(); // a resize lets the resize-hiding views hide again
        manager.pause();
        runMessageLoopFor (50);
    }

    // The stored level comes back in a new panel (a restart).
    juce::PropertiesFile reread (dir.getChildFile ("settings.xml"), options);
    // The second settings object reads the file while the first is still alive, so a save in the
    // first one's destructor cannot help: the 65 must have been written before.
    VTLaunchWindowTabbedPanel again (nullptr, &reread, &manager);
    EXPECT_EQ (again.getPlayerBar().getVolumeLevel(), 65.0);
}

TEST_F (VTSoundLibraryPlayerBarTest, AFailedStreamedPreviewLeavesTheBarIdle)
{
    ScopedUserFolders folders;
    DevService service;
    manager->setOutput (&output);
    juce::StringArray alerts;
    manager->setAlertHandler ([&] (const juce::String& t, const juce::String&) { alerts.add (t); });
    VTSoundLibraryPlayerBar bar (manager.get(), 15);
    bar.setBounds (0, 0, 1050, 55);

    // kind names the property of the fault rule and value what it is set to. A null kind injects
    // no fault, and the content of the file itself is what goes wrong.
    struct Case
    {
        const char* name;
        const char* kind;
        juce::var value;
    };
    const Case cases[] = { { "missing.wav", "status", 404 },
                           { "refused.wav", "status", 500 },
                           { "cut.wav", "truncate", true },
                           { "garbage.wav", nullptr, {} } };

    const auto folder = service.dataFolder().getChildFile ("files");
    folder.createDirectory();
    // The cut case needs real audio, so that the stream starts properly and then breaks off. The
    // garbage is 5000 characters of text under a .wav name.
    ASSERT_TRUE (writeTone (folder.getChildFile ("cut.wav"), "wav", 3.0));
    ASSERT_TRUE (folder.getChildFile ("garbage.wav").replaceWithText (juce::String::repeatedString ("not audio ", 500)));

    for (const auto& c : cases)
    {
        alerts.clear();
        if (c.kind != nullptr)
        {
            // The juce::var made from the rule takes shared ownership of it, so there is no delete
            // here.
            auto* rule = new juce::DynamicObject();
            rule->setProperty ("path", juce::String ("/files/static/") + c.name);
            rule->setProperty (juce::Identifier (c.kind), c.value);
            service.injectFault (juce::var (rule));
        }
        auto entity = entityForUrl (service.signedUrl (juce::String ("files/static/") + c.name), ".wav");
        manager->play (entity);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !manager->isPlaying() && transport (bar.getTrackBar()) == "P"; }, 10000))
            << c.name;
        // Gives late alerts and callbacks time to arrive before the alerts are counted and the
        // state is checked once more.
        runMessageLoopFor (100);
        // One alert for a refused preview, at most one for a body that breaks off or is no audio.
        if (c.kind != nullptr && juce::String (c.kind) == "status")
            EXPECT_EQ (alerts.size(), 1) << c.name;
        else
            EXPECT_LE (alerts.size(), 1) << c.name;
        EXPECT_EQ (transport (bar.getTrackBar()), "P") << c.name;
        EXPECT_FALSE (bar.getTrackBar().getSpinner().isVisible()) << c.name;
        // Without this the rule would stay in the service for the cases that follow.
        service.clearFaults();
    }
}

TEST_F (VTSoundLibraryPlayerBarTest, ScreensOfTheBarAfterAStreamedPreviewStarted)
{
    ScopedUserFolders folders;
    DevService service;
    manager->setOutput (&output);
    manager->setAlertHandler ([] (const juce::String&, const juce::String&) {});

    const auto file = service.dataFolder().getChildFile ("files").getChildFile ("dusty-keys.wav");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeTone (file, "wav", 30.0));

    VTSoundLibraryPlayerBar bar (manager.get(), 35);
    bar.setBounds (0, 0, 1050, 55);
    auto entity = entityForUrl (service.signedUrl ("files/static/dusty-keys.wav"), ".wav");
    // Sets the name to show apart from the file name in the address, which is "dusty-keys.wav".
    entity.name = "Dusty Keys.wav";
    manager->play (entity);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return transport (bar.getTrackBar()) == "||"; }, 10000));
    // After one of 30 seconds the played part of the seek bar is about 35 of 1050 pixels wide, so
    // the screens have something to show there.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return manager->getPlayer().getPosition() > 1.0; }, 10000));

    const auto files = renderScreens (bar, "PlayerBar");
    ASSERT_EQ (files.size(), 2);

    // The theme colours of the transport buttons (on, off), by pixel where they are drawn, day and night.
    for (const auto& [theme, off] : { std::pair { UIModel::VTAppColourTheme::DefaultDay, 0xFFA9AFCBu },
                                      std::pair { UIModel::VTAppColourTheme::Night, 0xFF828282u } })
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (theme);
        // The loop runs after the change of theme, before the buttons' colours are read and the
        // bar is painted.
        runMessageLoopFor (20);
        auto& track = bar.getTrackBar();
        for (auto* button : { track.getPauseButton(), track.getNextButton(), track.getPrevButton() })
        {
            // The "on" colour is the same in both themes; only the "off" colour differs between
            // day and night.
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId).getARGB(), 0xFF7070EEu);
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId).getARGB(), off);
        }
        const auto image = paintComponent (bar);
        EXPECT_TRUE (hasColourIn (image, track.getNextButton()->getBounds(), juce::Colour (off), 40));
        EXPECT_TRUE (hasColourIn (image, track.getPauseButton()->getBounds(), juce::Colour (off), 40));
        // The played part of the seek bar along the top.
        EXPECT_GT (manager->getPlayer().getPosition(), 0.0);
    }
    // The theme belongs to a shared instance that outlives this test, so the day theme is put back
    // for the tests that run after it.
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
    manager->pause();
    runMessageLoopFor (50);
}
