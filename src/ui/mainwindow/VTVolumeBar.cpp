/*
 * Wraps one slider with its own look-and-feel and repaints it in the theme's colours whenever the
 * theme changes; the slider's listeners are registered on the slider itself, so their callbacks
 * carry the slider and not this component.
 */
#include "ui/mainwindow/VTVolumeBar.h"

VTVolumeBar::VTVolumeBar()
    : m_sliderLookAndFeel (std::make_unique<VTSliderLookAndFeel>())
    , m_slider (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox))
{
    // The interval snaps every value set, also from code: 42 becomes 40.
    m_slider->setRange (0.0, 100.0, 5.0);
    m_slider->setLookAndFeel (m_sliderLookAndFeel.get());
    addAndMakeVisible (*m_slider);
    applyColours();
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTVolumeBar::~VTVolumeBar()
{
    UIModel::VTUIModel::getInstance()->removeListener (this);
    // The slider goes before the look-and-feel it draws with.
    m_slider.reset();
    m_sliderLookAndFeel.reset();
}

void VTVolumeBar::resized()
{
    m_slider->setBounds (getLocalBounds());
}

void VTVolumeBar::applyColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_slider->setColour (juce::Slider::backgroundColourId, theme->getSliderTrackBackgroundColour());
    m_slider->setColour (juce::Slider::trackColourId, theme->getSliderTrackForegroundColour());
}

void VTVolumeBar::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void VTVolumeBar::removeListener (juce::Slider::Listener* listener)
{
    m_slider->removeListener (listener);
}

// The slider does not own the look-and-feel, so the caller must pass null before deleting one it
// installed.
void VTVolumeBar::setVolumeSliderLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    m_slider->setLookAndFeel (lookAndFeel);
}
