#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTAnimatedComponent.h"

/** The loading spinner: an arc of 300 degrees that turns every 40 ms while the component is visible, in the
    theme's spinner colour (or its logo colour, or a fixed colour). */
class LoadingAnimating : public VTAnimatedComponent, public UIModel::VTUIModelDefaultListener
{
public:
    /** The arc fits a box of width × height centred in the component; the image is not drawn. */
    LoadingAnimating (int width = 22, int height = 22, juce::Image image = {});
    ~LoadingAnimating() override;

    void paint (juce::Graphics& g) override;
    void setVisible (bool shouldBeVisible) override;
    void update() override;
    void appColourThemeChanged() override { repaint(); }

    /** Draw in the theme's logo colour instead of its spinner colour. */
    void setUseLogoColour (bool useLogoColour) { m_useLogoColour = useLogoColour; }
    /** Draw in the colour given to setFixedColour instead of a theme colour. */
    void setUseFixedColour (bool useFixedColour) { m_useFixedColour = useFixedColour; }
    void setFixedColour (juce::Colour colour) { m_fixedColour = colour; }

    bool isAnimating() const { return isTimerRunning(); }
    /** The colour of the next paint. */
    juce::Colour getArcColour() const;
    float getAngle() const { return m_angle; }

private:
    int m_arcWidth, m_arcHeight;
    bool m_useLogoColour = false;
    bool m_useFixedColour = false;
    juce::Colour m_fixedColour;
    float m_angle = 0.0f;
};
