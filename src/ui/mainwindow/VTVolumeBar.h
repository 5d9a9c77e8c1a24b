#pragma once

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The preview player's volume slider: a linear slider from 0 to 100 in steps of 5 over the whole component, in
    the theme's slider colours. It also keeps the level the mute button returns to. */
class VTVolumeBar : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    VTVolumeBar();
    ~VTVolumeBar() override;

    void resized() override;
    void appColourThemeChanged() override;

    void addListener (juce::Slider::Listener* listener) { m_slider->addListener (listener); }
    void removeListener (juce::Slider::Listener* listener);
    /** Installs a look-and-feel on the slider (null: the default one). */
    void setVolumeSliderLookAndFeel (juce::LookAndFeel* lookAndFeel);

    juce::Slider& getSlider() noexcept { return *m_slider; }

    /** The level to return to when the mute button is pressed again. */
    double m_savedLevel = 0.0;

private:
    void applyColours();

    std::unique_ptr<VTSliderLookAndFeel> m_sliderLookAndFeel;
    std::unique_ptr<juce::Slider> m_slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTVolumeBar)
};
