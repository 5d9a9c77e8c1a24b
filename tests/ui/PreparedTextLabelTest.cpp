// The label that keeps its laid-out text: it draws what a label drawn by the application's look-and-feel draws, and
// lays its text out again only when something the layout depends on changed.
#include "ui/widgets/PreparedTextLabel.h"
#include "ui/lookandfeel/OneLineLabels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vt::test;

namespace
{
struct PreparedTextLabelTest : DrawingTest
{
};

juce::Font rowFont (float height)
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height);
}

/** A plain label and a prepared one alike: font, justification, border and colour. */
void setUp (juce::Label& label, const juce::String& text, int width, int height, juce::Justification justification, int border)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (rowFont (15.5f));
    label.setJustificationType (justification);
    label.setBorderSize (juce::BorderSize<int> (border));
    label.setMinimumHorizontalScale (1.0f);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (width, height);
}
} // namespace

TEST_F (PreparedTextLabelTest, DrawsWhatTheApplicationsLabelsDraw)
{
    // Short and cut texts, one line and the lines the height holds, a text with a line break shown on one line.
    const struct
    {
        const char* text;
        int width, height, border;
        juce::Justification justification;
    } cases[] = {
        { "120Bpm", 60, 47, 0, juce::Justification::centredLeft },
        { "G#m", 28, 47, 0, juce::Justification::centredLeft },
        { "3.2 MB", 65, 47, 0, juce::Justification::centredRight },
        { "Deep Kick Loop 01 With A Title Much Longer Than Its Column", 139, 20, 0, juce::Justification::centredLeft },
        { "two\nlines", 120, 20, 1, juce::Justification::centred },
    };

    juce::LookAndFeel_V4 lookAndFeel;
    for (const auto& c : cases)
    {
        juce::Label plain;
        PreparedTextLabel prepared;
        setUp (plain, c.text, c.width, c.height, c.justification, c.border);
        setUp (prepared, c.text, c.width, c.height, c.justification, c.border);
        const auto expected
            = paintInto (c.width, c.height, [&] (juce::Graphics& g) { OneLineLabels::drawLabel (lookAndFeel, g, plain); });
        EXPECT_TRUE (sameImage (paintComponent (prepared), expected)) << c.text;
    }
}

TEST_F (PreparedTextLabelTest, LaysOutAgainOnlyWhenTheTextFontSizeOrPlacementChanged)
{
    PreparedTextLabel label;
    setUp (label, "Deep Kick", 200, 47, juce::Justification::centredLeft, 0);
    paintComponent (label);
    ASSERT_EQ (label.getLayoutCount(), 1);

    // Painting again, in another colour, moved, or drawn by an owner: the kept glyphs.
    paintComponent (label);
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    label.setTopLeftPosition (30, 10);
    paintComponent (label);
    paintInto (300, 60, [&] (juce::Graphics& g) { label.drawTextAt (g, juce::Colours::white, label.getPosition()); });
    EXPECT_EQ (label.getLayoutCount(), 1);

    const std::function<void()> changes[] = {
        [&] { label.setText ("Snare", juce::dontSendNotification); },
        [&] { label.setFont (rowFont (17.0f)); },
        [&] { label.setSize (120, 47); },
        [&] { label.setJustificationType (juce::Justification::centredRight); },
        [&] { label.setBorderSize (juce::BorderSize<int> (2)); },
        [&] { label.setMinimumHorizontalScale (0.7f); },
        [&] { label.setOneLine (true); },
    };
    auto expected = 1;
    for (const auto& change : changes)
    {
        change();
        paintComponent (label);
        paintComponent (label);
        EXPECT_EQ (label.getLayoutCount(), ++expected);
    }
}
