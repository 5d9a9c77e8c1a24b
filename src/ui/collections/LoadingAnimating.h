#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTAnimatedComponent.h"

/** The loading spinner: a 2-px arc of 300 degrees, centred in the component, that turns anticlockwise by
    3 hundredths of a turn every 40 ms. It runs from construction and whenever it is made visible, and stops
    when hidden. Its colour is the theme's spinner colour, or its logo colour, or the spinner's own colour;
    owners set the public members after construction. */
class LoadingAnimating : public VTAnimatedComponent, public juce::ReferenceCountedObject, public UIModel::VTUIModelDefaultListener
{
public:
    /** The arc's own colour until an owner sets another. */
    static constexpr juce::uint32 DEFAULT_LOADING_COLOUR = 0xFF939393;
    /** The period of a frame. */
    static constexpr int framePeriodMs = 40;

    /** The arc fits a box of width × height centred in the component, which takes that size; the image is not
        drawn. */
    LoadingAnimating (int width = 22, int height = 22, juce::Image image = {});
    ~LoadingAnimating() override;

    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics& g) override;
    void resized() override { }
    /** One frame: the phase drops by 3, wrapping below 0 to below 100. */
    void update() override;
    void appColourThemeChanged() override { repaint(); }

    /** Draw in the theme's logo colour instead of its spinner colour. */
    void setUseLogoColour (bool useLogoColour) { m_useLogoColour = useLogoColour; }
    /** Draw in m_customColour instead of a theme colour (the logo colour included). */
    void setUseFixedColour (bool useFixedColour) { m_useCustomColour = useFixedColour; }
    void setFixedColour (juce::Colour colour) { m_customColour = colour; }

    /** Starts the frames (true) or stops them, putting the phase back to 0 and repainting (false). */
    void setRunning (bool shouldRun);
    bool isAnimating() const { return isTimerRunning(); }
    /** The colour of the next paint. */
    juce::Colour getArcColour() const;
    /** The rotation of the arc in radians. */
    float getAngle() const { return m_phase / 100.0f * juce::MathConstants<float>::twoPi; }

    /** Rotation in hundredths of a turn, 0 <= phase < 100 after the first frame. */
    float m_phase = 0.0f;
    /** True while the frames run (the owner may clear it with setRunning). */
    bool m_running = true;
    /** Fill the component with m_backgroundColour before drawing the arc. */
    bool m_drawBackground = true;
    bool m_useLogoColour = false;
    bool m_useCustomColour = false;
    juce::Colour m_customColour { DEFAULT_LOADING_COLOUR };
    int m_spinnerWidth;
    int m_spinnerHeight;
    juce::Colour m_backgroundColour { juce::Colours::transparentWhite };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingAnimating)
};
