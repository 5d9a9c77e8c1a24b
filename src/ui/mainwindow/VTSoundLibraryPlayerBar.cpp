/*
 * Keeps one volume level in step between a slider, a mute button, the player's gain and the
 * listeners. Every change of level goes through the slider: the mute button only sets the slider's
 * value, and sliderValueChanged then applies the gain, tells the listeners and picks the glyph.
 * Seeking runs apart from that, from the seek bar straight to the manager. A null manager is
 * allowed; gain and seeking then do nothing.
 */
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"

#include "audio/AudioPlayManager.h"
#include "ui/mainwindow/VTVolumeBar.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <cmath>

namespace
{
// NaN needs a test of its own because it fails both comparisons in jlimit and would come out
// unchanged.
double saneLevel (double level)
{
    return std::isnan (level) ? VTSoundLibraryPlayerBar::defaultLevel : juce::jlimit (0.0, 100.0, level);
}
} // namespace

// Accepts the text only when the whole of it is one finite number: " 140 " gives 100 and "-3"
// gives 0, while "abc", "12x" and "inf" give 15.
double VTSoundLibraryPlayerBar::levelFromStoredText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return defaultLevel;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The three tests catch text with no number at its start, text left over after the number, and
    // a value that is infinite or NaN. "1e999" overflows to infinity and so gives the default
    // rather than 100.
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite (value))
        return defaultLevel;

    return saneLevel (value);
}

// The seek bar is made first because the track bar is given a pointer to it. updateColours comes
// last because it uses all four children.
VTSoundLibraryPlayerBar::VTSoundLibraryPlayerBar (AudioPlayManager* manager, double level)
    : m_volumeLevel (saneLevel (level)), m_manager (manager)
{
    m_zeroVolume = m_volumeLevel <= 0.0;

    m_seekBar = std::make_unique<VTButtonedProgressBar>();
    m_seekBar->setName ("PB");
    m_seekBar->addListener (this);
    addAndMakeVisible (*m_seekBar);
    m_seekBar->toFront (false);

    m_trackBar = std::make_unique<VTPlayerTrackBar> (m_seekBar.get(), m_manager);
    m_trackBar->setName ("playerTrackBar");
    // The player takes the starting level here, since the slider is set below without a
    // notification.
    setGain (m_volumeLevel);
    m_trackBar->addListener (this);
    addAndMakeVisible (*m_trackBar);
    m_trackBar->toBack();

    m_muteButton = std::make_unique<VTIconWithTextButton> ("toggleVolumeBarButton", volumeGlyph, 20.0f, juce::String(),
                                                           VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_muteButton->addListener (this);
    // With true, events from the button's own children arrive too, so mouseEnter and mouseExit
    // notice the pointer anywhere on the button.
    m_muteButton->addMouseListener (this, true);
    addAndMakeVisible (*m_muteButton);
    // A bar that starts silent shows the silent glyph.
    if (m_zeroVolume)
        setMuteGlyph (mutedGlyph);

    m_volumeBar = std::make_unique<VTVolumeBar>();
    m_volumeBar->setName ("volumeBar");
    m_volumeBar->getSlider().setValue (m_volumeLevel, juce::dontSendNotification);
    m_volumeBar->addListener (this);
    addAndMakeVisible (*m_volumeBar);

    m_shadow.radius = 20;
    m_shadow.offset = { 0, 0 };
    UIModel::VTUIModel::getInstance()->addListener (this);
    updateColours();
}

// Listeners are removed while the children still exist, and the track bar goes before the seek bar
// it points to.
VTSoundLibraryPlayerBar::~VTSoundLibraryPlayerBar()
{
    m_trackBar->removeListener (this);
    m_seekBar->removeListener (this);
    m_muteButton->removeListener (this);
    m_muteButton->removeMouseListener (this);
    m_volumeBar->removeListener (this);
    m_volumeBar->setVolumeSliderLookAndFeel (nullptr);
    m_shadower.reset();
    m_volumeBar.reset();
    m_muteButton.reset();
    m_trackBar.reset();
    m_seekBar.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// Level 15 becomes gain 0.3, 50 becomes 1 and 100 becomes 2.
void VTSoundLibraryPlayerBar::setGain (double level)
{
    if (m_manager != nullptr)
        m_manager->getPlayer().setGain (levelToGain (level));
}

VTIcomoonIcons::ICON VTSoundLibraryPlayerBar::getMuteGlyph() const
{
    return m_muteButton->getIconWithTextLookAndFeel().m_icon;
}

void VTSoundLibraryPlayerBar::setMuteGlyph (VTIcomoonIcons::ICON glyph)
{
    m_muteButton->getIconWithTextLookAndFeel().m_icon = glyph;
    m_muteButton->repaint();
}

void VTSoundLibraryPlayerBar::soundFilePlayed (bool played)
{
    m_listeners.call ([played] (Listener& l) { l.updateVisibilityForPlayerBar (played); });
}

// The one place where a new level takes effect. Muting at 40 brings a 0 here: the gain drops to 0
// and m_muted stays set. Moving the slider to 25 while muted ends the mute and makes 25 the saved
// level.
void VTSoundLibraryPlayerBar::sliderValueChanged (juce::Slider* slider)
{
    const auto level = saneLevel (slider->getValue());
    m_volumeLevel = level;
    setGain (level);
    m_listeners.call ([level] (Listener& l) { l.playerVolumeLevelChanged (level); });
    m_zeroVolume = level <= 0.0;

    // buttonClicked clears m_muted before it restores a level, so a restore does not enter this
    // branch.
    if (m_muted && level > 0.0)
    {
        m_muted = false;
        m_volumeBar->m_savedLevel = level;
    }

    setMuteGlyph (m_zeroVolume ? mutedGlyph : volumeGlyph);
}

// Only flips m_muted and moves the slider; gain, listeners and glyph follow in sliderValueChanged
// when the asynchronous notification arrives.
void VTSoundLibraryPlayerBar::buttonClicked (juce::Button* button)
{
    if (button != m_muteButton.get())
        return;

    m_muted = !m_muted;
    auto& slider = m_volumeBar->getSlider();

    if (m_muted)
    {
        // Must be read before the slider goes to 0, or the level to return to is lost.
        m_volumeBar->m_savedLevel = slider.getValue();
        slider.setValue (0.0, juce::sendNotificationAsync);
    }
    else
    {
        // A level of 0 to return to (a bar that started silent) would leave the button doing nothing.
        const auto saved = m_volumeBar->m_savedLevel > 0.0 ? m_volumeBar->m_savedLevel : defaultLevel;
        slider.setValue (saved, juce::sendNotificationAsync);
    }
}

void VTSoundLibraryPlayerBar::progressHasChanged (VTButtonedProgressBar* bar)
{
    if (bar == nullptr || bar->getName() != "PB" || m_manager == nullptr)
        return;

    // The product is the position in seconds: 0.25 with a maximum of 240 seeks to 60. A product
    // that is not finite is dropped and a negative one becomes 0.
    const auto seconds = bar->m_value * bar->m_maximum;

    if (std::isfinite (seconds))
        m_manager->seek (juce::jmax (0.0, seconds));
}

// Hovering only previews the muted glyph and leaves the volume alone. When muted or at 0 that
// glyph is already shown, so there is nothing to preview.
void VTSoundLibraryPlayerBar::mouseEnter (const juce::MouseEvent&)
{
    if (!m_muted && !m_zeroVolume && m_muteButton->isMouseOver (true))
        setMuteGlyph (mutedGlyph);
}

void VTSoundLibraryPlayerBar::mouseExit (const juce::MouseEvent&)
{
    if (!m_muted && !m_zeroVolume && !m_muteButton->isMouseOver (true))
        setMuteGlyph (volumeGlyph);
}

// At a width of 600 the right block starts at 429, the button column covers 455 to 475 and the
// slider column 483 to 573. The track bar gets what is left, 0 to 429. The jmin calls keep the
// columns from going negative in a narrow bar.
void VTSoundLibraryPlayerBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    m_seekBar->setBounds (0, 0, w, 7);

    const auto rightWidth = juce::jmin (w, 171);
    auto right = juce::Rectangle<int> (w - rightWidth, 0, rightWidth, h);
    right.removeFromLeft (26);
    const auto buttonColumn = right.removeFromLeft (juce::jmin (right.getWidth(), 20));
    right.removeFromLeft (8);
    const auto sliderColumn = right.removeFromLeft (juce::jmin (right.getWidth(), 90));

    m_muteButton->setBounds (juce::Rectangle<int> (20, 20).withCentre ({ buttonColumn.getCentreX(), h / 2 }));
    m_volumeBar->setBounds (juce::Rectangle<int> (90, 20).withCentre ({ sliderColumn.getCentreX(), h / 2 }));
    m_trackBar->setBounds (0, 0, w - rightWidth, h);
}

void VTSoundLibraryPlayerBar::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    g.fillAll (theme->getMainTopBarBackgroundColour());

    if (getHeight() > 0)
    {
        g.setColour (theme->getPlayerLineColour());
        // The dividing line follows the track bar's right edge, so it depends on the layout made
        // in resized.
        g.fillRect (m_trackBar->getRight(), 0, 1, getHeight());
    }
}

void VTSoundLibraryPlayerBar::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_seekBar->repaint();
    m_trackBar->updateColours();
    m_muteButton->setColour (juce::TextButton::textColourOnId, theme->getPlayerIconOnColour());
    m_muteButton->setColour (juce::TextButton::textColourOffId, theme->getPlayerIconLightOffColour());
    m_volumeBar->getSlider().setColour (juce::Slider::backgroundColourId, theme->getSliderTrackBackgroundColour());
    m_volumeBar->getSlider().setColour (juce::Slider::trackColourId, theme->getSliderTrackForegroundColour());
    m_shadow.colour = theme->getShadowColour();
    // The shadower copies the shadow it is given, so a new colour needs a new shadower.
    m_shadower = std::make_unique<juce::DropShadower> (m_shadow);
    m_shadower->setOwner (this);
}

void VTSoundLibraryPlayerBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}
