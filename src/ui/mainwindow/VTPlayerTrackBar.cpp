/*
 * Mirrors the state of an audio preview in a row of buttons, a thumbnail, a name, an elapsed time
 * and a seek bar held elsewhere. Clicks and arrow keys only pass requests to the manager or its
 * current play list. The display changes when the manager calls back: goToPlay shows the spinner,
 * played the pause button, paused and stopped the play button. The same callbacks run the hide
 * timer, which paused and stopped start and played ends.
 */
#include "ui/mainwindow/VTPlayerTrackBar.h"

#include "app/MediaLibHelper.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTButtonedProgressBar.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <cmath>

namespace
{
constexpr auto playGlyph = static_cast<VTIcomoonIcons::ICON> (0xE9D7);
constexpr auto pauseGlyph = static_cast<VTIcomoonIcons::ICON> (0xE9D5);
constexpr auto nextGlyph = static_cast<VTIcomoonIcons::ICON> (0xE9C0);
constexpr auto prevGlyph = static_cast<VTIcomoonIcons::ICON> (0xE9EF);

std::unique_ptr<juce::Label> createTextLabel (const juce::String& name)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f));
    // Without a border the text starts at the label's edge, so the width resized measures from the
    // font alone is enough for the time.
    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}

std::unique_ptr<VTIconWithTextButton> createButton (const juce::String& name, VTIcomoonIcons::ICON glyph, float height)
{
    return std::make_unique<VTIconWithTextButton> (name, glyph, height, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
}

/** The name up to its last dot: "a.b.wav" gives "a.b", a name without a dot stays whole. */
juce::String nameWithoutExtension (const juce::String& name)
{
    const auto dot = name.lastIndexOfChar ('.');
    // A name whose only dot comes first, such as ".wav", becomes empty.
    return dot < 0 ? name : name.substring (0, dot);
}
} // namespace

// With minimumFields 2, 5 gives "0:05", 65 gives "1:05" and 3725 gives "1:02:05"; with
// minimumFields 1, 5 gives just "5". Negative input counts as 0. The first field written is not
// padded, the ones after it have two digits.
juce::String valueToString_secsec (juce::int64 seconds, juce::uint8& minimumFields, bool keepFormat)
{
    seconds = juce::jmax<juce::int64> (0, seconds);
    const auto hours = seconds / 3600;
    const auto minutes = (seconds % 3600) / 60;
    const auto secs = seconds % 60;

    const bool writeHours = seconds >= 3600 || minimumFields >= 3;
    const bool writeMinutes = minutes != 0 || writeHours || minimumFields >= 2;

    juce::String text;

    if (writeHours)
        text << juce::String (hours) << ":";

    if (writeMinutes)
        text << (writeHours ? juce::String (minutes).paddedLeft ('0', 2) : juce::String (minutes)) << ":";

    // A seconds field after a minutes field always has two digits ("1:05", never "1:5").
    text << (writeMinutes || minimumFields >= 2 ? juce::String (secs).paddedLeft ('0', 2) : juce::String (secs));

    // A caller that passes the same byte again keeps the width reached so far: after 3600 it holds
    // 3, and 59 is then written as "0:00:59".
    if (!keepFormat)
        minimumFields = static_cast<juce::uint8> (writeHours ? 3 : (writeMinutes ? 2 : 1));

    return text;
}

VTPlayerTrackBar::VTPlayerTrackBar (VTButtonedProgressBar* seekBar, AudioPlayManager* manager)
    : m_seekBar (seekBar), m_manager (manager)
{
    m_playButton = createButton ("playButton", playGlyph, 32.0f);
    m_pauseButton = createButton ("pauseButton", pauseGlyph, 32.0f);
    m_nextButton = createButton ("nextButton", nextGlyph, 22.0f);
    m_prevButton = createButton ("prevButton", prevGlyph, 22.0f);

    // addChildComponent leaves the buttons hidden. Pause stays hidden until the manager reports
    // that something plays, since it shares its place with play and the spinner.
    for (auto* button : { m_playButton.get(), m_pauseButton.get(), m_nextButton.get(), m_prevButton.get() })
    {
        button->addListener (this);
        addChildComponent (*button);
    }

    m_playButton->setVisible (true);
    m_nextButton->setVisible (true);
    m_prevButton->setVisible (true);

    m_fileIcon = std::make_unique<juce::ImageComponent> ("fileIcon");
    m_fileIcon->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    m_fileIcon->setImage (MediaLibHelper::getDefaultThumbnail());
    // Clicks on the picture go to the image component, not to the bar; listening to it brings them
    // to mouseUp with the picture as eventComponent.
    m_fileIcon->addMouseListener (this, true);
    addAndMakeVisible (*m_fileIcon);

    m_fileNameLabel = createTextLabel ("fileNameLabel");
    addAndMakeVisible (*m_fileNameLabel);
    m_elapsedTimeLabel = createTextLabel ("elapsedTimeLabel");
    addAndMakeVisible (*m_elapsedTimeLabel);

    m_spinner = std::make_unique<LoadingAnimating> (22, 22);
    addChildComponent (*m_spinner);

    // Must come after the children are made: setProgress writes the time label and calls resized,
    // which places the buttons, spinner, picture and labels without null checks.
    setProgress (0.0, 0.0, 0.0);
    if (m_manager != nullptr)
        m_manager->addListener (this);
    addKeyListener (this);
    UIModel::VTUIModel::getInstance()->addListener (this);
    updateColours();
}

VTPlayerTrackBar::~VTPlayerTrackBar()
{
    // The thumbnail is shared and may outlive the bar, so it must not keep a pointer to it.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);

    // Callbacks the manager has queued for this bar are dropped with it.
    if (m_manager != nullptr)
        m_manager->getListeners().remove (this);

    removeKeyListener (this);

    for (auto* button : { m_playButton.get(), m_pauseButton.get(), m_nextButton.get(), m_prevButton.get() })
        button->removeListener (this);

    stopTimer();
    m_listeners.clear();
    m_goToCallback = nullptr;
    m_thumbnail.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

juce::Button* VTPlayerTrackBar::getPlayButton() const
{
    return m_playButton.get();
}
juce::Button* VTPlayerTrackBar::getPauseButton() const
{
    return m_pauseButton.get();
}
juce::Button* VTPlayerTrackBar::getNextButton() const
{
    return m_nextButton.get();
}
juce::Button* VTPlayerTrackBar::getPrevButton() const
{
    return m_prevButton.get();
}

void VTPlayerTrackBar::resized()
{
    auto area = getLocalBounds();
    auto block = area.removeFromLeft (juce::jmin (area.getWidth(), 150));
    const auto blockRight = block.getRight();

    // With the full 150 pixels, previous takes x 20 to 42, next 108 to 130, and the 17-pixel gaps
    // leave 59 to 91 for the middle, 32 pixels wide like the height given to the play and pause
    // glyphs.
    block.removeFromLeft (20);
    block.removeFromRight (20);
    m_prevButton->setBounds (block.removeFromLeft (22));
    m_nextButton->setBounds (block.removeFromRight (22));
    block.removeFromLeft (17);
    block.removeFromRight (17);

    // Play, pause and spinner lie on top of each other; callers of showStateButtons show exactly
    // one of them at a time.
    for (juce::Component* middle :
         { static_cast<juce::Component*> (m_playButton.get()), static_cast<juce::Component*> (m_pauseButton.get()),
           static_cast<juce::Component*> (m_spinner.get()) })
        middle->setBounds (block);

    const auto h = getHeight();
    auto icon = juce::Rectangle<int> (blockRight, 0, juce::jmax (0, getWidth() - blockRight), h);
    icon = icon.removeFromLeft (juce::jmin (icon.getWidth(), 50));
    // setTop keeps the bottom edge, so the picture becomes 5 pixels shorter instead of moving
    // down.
    icon.setTop (juce::jmin (h, 5));
    m_fileIcon->setBounds (icon);

    const auto font = m_elapsedTimeLabel->getFont();
    // The width is that of the widest layout, not of the current text, so the time and the name
    // beside it do not shift while the seconds run.
    const auto timeWidth = static_cast<int> (std::ceil (font.getStringWidthFloat ("00:00:00")));
    const auto textHeight = static_cast<int> (std::ceil (font.getHeight()));
    const auto textY = (h - textHeight) / 2;
    const auto timeX = getWidth() - timeWidth - 12;
    m_elapsedTimeLabel->setBounds (timeX, textY, timeWidth, textHeight);

    // The name ends 12 pixels before the elapsed time (as it starts 12 after the icon): a long name, shortened to
    // its box, would otherwise run under the time, whose text starts at its label's left.
    const auto nameX = juce::jmin (icon.getRight() + 12, juce::jmax (icon.getRight(), timeX - 12));
    // In a bar 500 wide with a time 60 wide, the time starts at 428 and the name runs from 212 to
    // 416. At 240 wide the time would start at 168, left of the picture's right edge at 200; both
    // ends of the name then fall on 200, giving width 0 and not a negative one.
    const auto nameRight = juce::jmax (nameX, timeX - 12);
    m_fileNameLabel->setBounds (nameX, textY, nameRight - nameX, textHeight);
}

void VTPlayerTrackBar::buttonClicked (juce::Button* button)
{
    if (m_manager == nullptr)
        return;

    if (button == m_playButton.get())
    {
        // Play only resumes what the manager already has current; with no current thread the click
        // does nothing. The buttons are not switched here but in the callbacks, so they show what
        // the manager reported, not what was asked.
        if (m_manager->getCurrentThread() != nullptr)
            m_manager->resume();
    }
    else if (button == m_pauseButton.get())
    {
        if (m_manager->getCurrentThread() != nullptr)
            m_manager->pause();
    }
    else if (button == m_nextButton.get())
    {
        if (auto* list = m_manager->getCurrentPlayList())
            list->playNext();
    }
    else if (button == m_prevButton.get())
    {
        if (auto* list = m_manager->getCurrentPlayList())
            list->playPrevious();
    }
}

bool VTPlayerTrackBar::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The arrows trigger the buttons, so they take the same path through buttonClicked as the
    // mouse. Only the key code is compared, so modifier keys make no difference; other keys return
    // false and stay available to other handlers.
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        m_nextButton->triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        m_prevButton->triggerClick();
        return true;
    }

    return false;
}

void VTPlayerTrackBar::mouseUp (const juce::MouseEvent& e)
{
    // On the bar itself only the left button counts, on the picture any button does. The callback
    // is null until goToPlay has supplied one.
    if ((e.mods.isLeftButtonDown() || e.eventComponent == m_fileIcon.get()) && m_goToCallback != nullptr)
    {
        // The callback may replace itself (a new preview): call a copy.
        auto callback = m_goToCallback;
        callback();
    }
}

void VTPlayerTrackBar::showStateButtons (bool playVisible, bool pauseVisible, bool spinnerVisible)
{
    m_playButton->setVisible (playVisible);
    m_pauseButton->setVisible (pauseVisible);
    m_spinner->setVisible (spinnerVisible);
}

// Each pause or stop starts a full new period. timerCallback does not stop the timer, so the
// signal repeats until played or the destructor ends it.
void VTPlayerTrackBar::restartHideTimer()
{
    stopTimer();
    startTimer (hidePeriodMs);
}

// Runs from goToPlay and again from loadingImageFinished, so a picture that arrives late replaces
// the one shown first. It reads m_thumbnail, not the thumbnail passed to the callback; without one
// the default picture is used.
void VTPlayerTrackBar::showThumbnailImage()
{
    juce::Image image;

    if (m_thumbnail != nullptr)
    {
        m_thumbnail->load (false);
        image = m_thumbnail->getImage();
    }
    else
    {
        image = MediaLibHelper::getDefaultThumbnail();
    }

    // Comparing two juce::Image objects tells whether they share the same pixel data, not whether
    // the pixels look alike. It is cheap and spares a repaint when nothing was replaced.
    if (!(image == m_fileIcon->getImage()))
        m_fileIcon->setImage (image);
}

void VTPlayerTrackBar::goToPlay (const juce::String& name, std::shared_ptr<VTThumbnail> thumbnail, std::function<void()> callback)
{
    m_goToCallback = std::move (callback);

    // The bar leaves the old thumbnail before the pointer is overwritten, as it could not reach it
    // afterwards. Passing the same thumbnail again is harmless: it is removed, then added once.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);

    m_thumbnail = std::move (thumbnail);

    if (m_thumbnail != nullptr)
        m_thumbnail->addListener (this);

    showStateButtons (false, false, true);
    showThumbnailImage();
    m_fileNameLabel->setText (nameWithoutExtension (name), juce::dontSendNotification);
    resized();
}

void VTPlayerTrackBar::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    showThumbnailImage();
}

void VTPlayerTrackBar::played (AudioPlayManager*)
{
    // Ends the hide signal of an earlier pause or stop, which would otherwise go on while the
    // preview plays.
    stopTimer();
    showStateButtons (false, true, false);
    m_listeners.call ([] (Listener& l) { l.soundFilePlayed (true); });
}

void VTPlayerTrackBar::paused (AudioPlayManager*)
{
    showStateButtons (true, false, false);
    resized();
    restartHideTimer();
}

void VTPlayerTrackBar::stopped (AudioPlayManager*)
{
    showStateButtons (true, false, false);

    // A transport that already stands needs no stop: stopping a playing one waits for the audio callback to
    // acknowledge, which an output that has no device never does.
    if (m_manager != nullptr && m_manager->getPlayer().isPlaying())
        m_manager->getPlayer().stop();

    resized();
    restartHideTimer();
}

void VTPlayerTrackBar::timerCallback()
{
    m_listeners.call ([] (Listener& l) { l.soundFilePlayed (false); });
}

void VTPlayerTrackBar::progressChanged (double position, double length, double loaded)
{
    setProgress (position, length, loaded);
}

void VTPlayerTrackBar::setProgress (double position, double length, double)
{
    if (m_seekBar != nullptr)
    {
        m_seekBar->m_maximum = length;
        // 30 of 120 seconds gives 0.25 and 130 of 120 is limited to 1. A zero, negative or NaN
        // length gives 0, and the NaN test catches a NaN position or infinity divided by infinity,
        // which jlimit would not put right.
        const auto fraction = length > 0.0 ? position / length : 0.0;
        m_seekBar->m_value = std::isnan (fraction) ? 0.0 : juce::jlimit (0.0, 1.0, fraction);
        m_seekBar->resized();
        m_seekBar->repaint();
    }

    juce::String text;
    // The value is limited before the cast because converting a double beyond the range of int64
    // is undefined. The cast drops fractions, so a length of 0.5 counts as 0, as does an infinite
    // one.
    const auto wholeLength
        = std::isfinite (length) ? static_cast<juce::int64> (juce::jlimit (-1.0, 1.0e12, length)) : juce::int64 (0);

    // Three cases: a length under one whole second shows "0:00", one up to longestShownLength
    // shows the position, and a longer one leaves the text empty.
    if (wholeLength <= 0)
    {
        text = "0:00";
    }
    else if (wholeLength <= longestShownLength)
    {
        // Two fields at least, so 5 seconds reads "0:05" as in the "0:00" shown for no length.
        juce::uint8 fields = 2;
        const auto wholePosition
            = std::isfinite (position) ? static_cast<juce::int64> (juce::jlimit (0.0, 1.0e12, position)) : juce::int64 (0);
        text = valueToString_secsec (wholePosition, fields, true);
    }

    m_elapsedTimeLabel->setText (text, juce::sendNotification);
    m_elapsedTimeLabel->repaint();
    resized();
}

void VTPlayerTrackBar::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_fileNameLabel->setColour (juce::Label::textColourId, theme->getPlayerTrackBarTitleFontColour());
    m_elapsedTimeLabel->setColour (juce::Label::textColourId, theme->getPlayerIconOnColour());

    for (auto* button : { m_playButton.get(), m_pauseButton.get(), m_nextButton.get(), m_prevButton.get() })
    {
        button->setColour (juce::TextButton::textColourOnId, theme->getPlayerIconOnColour());
        button->setColour (juce::TextButton::textColourOffId, theme->getPlayerIconOffColour());
    }
}

void VTPlayerTrackBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}
