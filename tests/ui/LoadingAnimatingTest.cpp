// The spinner: its arc's centre and radius from the box it is given, its phase frame by frame, the colour it
// chooses and its background, and its timer from construction.
#include "ui/collections/LoadingAnimating.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <cmath>

using namespace vt::test;

namespace
{
using LoadingAnimatingTest = DrawingTest;

/** The point of a circle at an angle measured clockwise from twelve o'clock, in degrees. */
juce::Point<int> onCircle (juce::Point<float> centre, float radius, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return juce::Point<float> (centre.x + radius * std::sin (a), centre.y - radius * std::cos (a)).roundToInt();
}

/** The highest alpha of the pixels around a point (the stroke is antialiased). */
int alphaAround (const juce::Image& image, juce::Point<int> p)
{
    int highest = 0;
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x)
            if (image.getBounds().contains (x, y))
                highest = juce::jmax (highest, (int)image.getPixelAt (x, y).getAlpha());
    return highest;
}

bool inked (const juce::Image& image, juce::Point<int> p)
{
    return alphaAround (image, p) > 0xB0;
}

bool blank (const juce::Image& image, juce::Point<int> p)
{
    return alphaAround (image, p) < 0x20;
}
} // namespace

TEST_F (LoadingAnimatingTest, TheBoxWidthGivesTheRadiusAndTheBoxCentresTheArcInTheComponent)
{
    // A 25 × 10 box in a 40 × 40 component: box at (7, 15), centre 12.5 and 5 further, radius 9.5.
    LoadingAnimating spinner (25, 10, {});
    EXPECT_EQ (spinner.getBounds(), juce::Rectangle<int> (0, 0, 25, 10));
    spinner.setSize (40, 40);
    spinner.m_useCustomColour = true;
    spinner.m_customColour = juce::Colours::red;

    const auto image = paintComponent (spinner);
    const juce::Point<float> centre (7.0f + 12.5f, 15.0f + 5.0f);

    // Phase 0: the arc runs clockwise from twelve o'clock for 300 degrees, leaving a gap before it.
    for (auto degrees : { 0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 290.0f })
        EXPECT_TRUE (inked (image, onCircle (centre, 9.5f, degrees))) << degrees;
    EXPECT_TRUE (blank (image, onCircle (centre, 9.5f, 330.0f)));

    // The stroke lies on radius 9.5 only.
    for (auto degrees : { 90.0f, 180.0f })
    {
        EXPECT_TRUE (blank (image, onCircle (centre, 5.5f, degrees))) << degrees;
        EXPECT_TRUE (blank (image, onCircle (centre, 13.5f, degrees))) << degrees;
    }
    EXPECT_TRUE (hasColourIn (image, image.getBounds(), juce::Colours::red, 4, 0xC0));

    // A quarter turn of phase turns the gap a quarter turn clockwise.
    spinner.m_phase = 25.0f;
    const auto turned = paintComponent (spinner);
    EXPECT_TRUE (blank (turned, onCircle (centre, 9.5f, 330.0f + 90.0f)));
    EXPECT_TRUE (inked (turned, onCircle (centre, 9.5f, 330.0f)));
}

TEST_F (LoadingAnimatingTest, ThePhaseDropsByThreeEachFrameAndWraps)
{
    LoadingAnimating spinner;
    EXPECT_EQ (spinner.m_phase, 0.0f);

    struct Expected
    {
        int ticks;
        float phase;
    };

    int done = 0;
    for (const auto& expected : { Expected { 1, 97.0f }, Expected { 33, 1.0f }, Expected { 34, 98.0f }, Expected { 100, 0.0f } })
    {
        while (done < expected.ticks)
        {
            spinner.update();
            ++done;
        }
        EXPECT_FLOAT_EQ (spinner.m_phase, expected.phase) << expected.ticks;
    }

    // The angle the phase stands for: hundredths of a turn.
    spinner.m_phase = 25.0f;
    EXPECT_FLOAT_EQ (spinner.getAngle(), juce::MathConstants<float>::halfPi);
}

TEST_F (LoadingAnimatingTest, TheTimerRunsFromConstructionAndStopsWhenHiddenOrStopped)
{
    LoadingAnimating spinner;
    EXPECT_TRUE (spinner.isAnimating());
    EXPECT_TRUE (spinner.m_running);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return spinner.m_phase != 0.0f; }, 2000));

    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isAnimating());
    const auto kept = spinner.m_phase;
    runMessageLoopFor (100);
    EXPECT_EQ (spinner.m_phase, kept); // kept across a stop

    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
    spinner.setRunning (false);
    EXPECT_FALSE (spinner.isAnimating());
    EXPECT_FALSE (spinner.m_running);
    EXPECT_EQ (spinner.m_phase, 0.0f);

    // A spinner added hidden keeps running until it is hidden through setVisible.
    juce::Component parent;
    LoadingAnimating child;
    parent.addChildComponent (child);
    EXPECT_TRUE (child.isAnimating());
}

TEST_F (LoadingAnimatingTest, TheColourChoiceAndTheBackground)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();

    struct Case
    {
        bool logo, custom;
        juce::Colour expected;
    };

    const Case cases[] = {
        { false, false, theme->getLoadingAnimatingColour() },
        { true, false, theme->getLoadingAnimatingLogoColour() },
        { false, true, juce::Colours::green },
        { true, true, juce::Colours::green }, // the custom colour beats the logo colour
    };

    for (const auto& c : cases)
    {
        LoadingAnimating spinner (22, 22, {});
        spinner.m_useLogoColour = c.logo;
        spinner.m_useCustomColour = c.custom;
        spinner.m_customColour = juce::Colours::green;
        EXPECT_EQ (spinner.getArcColour(), c.expected);
        const auto image = paintComponent (spinner);
        EXPECT_TRUE (hasColourIn (image, image.getBounds(), c.expected, 4, 0xC0)) << c.logo << c.custom;
    }

    // The default custom colour and the thin setters of the controls write the same members.
    LoadingAnimating spinner (22, 22, {});
    EXPECT_EQ (spinner.m_customColour, juce::Colour (0xFF939393));
    spinner.setUseFixedColour (true);
    spinner.setFixedColour (juce::Colours::orange);
    spinner.setUseLogoColour (true);
    EXPECT_TRUE (spinner.m_useCustomColour);
    EXPECT_TRUE (spinner.m_useLogoColour);
    EXPECT_EQ (spinner.getArcColour(), juce::Colours::orange);

    // The background fills the component when asked; without it only the arc is drawn.
    EXPECT_FALSE (spinner.isOpaque());
    EXPECT_EQ (argbAt (paintComponent (spinner), 11, 11), 0u); // the default fill is transparent
    spinner.m_backgroundColour = juce::Colours::black;
    EXPECT_EQ (argbAt (paintComponent (spinner), 11, 11), 0xFF000000u);
    spinner.m_drawBackground = false;
    EXPECT_EQ (argbAt (paintComponent (spinner), 11, 11), 0u);
}
