// The gallery's check of painted texts on small views made here: each kind of fault it reports, and the same
// view drawn clear of it, which it does not report.
#include "gallery/TextInk.h"
#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"

#include <functional>

using namespace vt::test;

namespace
{
using Draw = std::function<void (juce::Graphics&, juce::Component&)>;

/** A view that paints with the function given. */
struct Painted : juce::Component
{
    explicit Painted (Draw f) : draw (std::move (f)) { }
    void paint (juce::Graphics& g) override { draw (g, *this); }
    Draw draw;
};

/** A white parent of the size given holding the child at the bounds given. */
struct Holder : juce::Component
{
    Holder (int width, int height, std::unique_ptr<juce::Component> child, juce::Rectangle<int> at) : held (std::move (child))
    {
        setSize (width, height);
        held->setBounds (at);
        addAndMakeVisible (*held);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    std::unique_ptr<juce::Component> held;
};

std::unique_ptr<juce::Component> view (int width, int height, Draw draw)
{
    auto made = std::make_unique<Painted> (std::move (draw));
    made->setSize (width, height);
    return made;
}

std::unique_ptr<juce::Component> holding (std::unique_ptr<juce::Component> child, juce::Rectangle<int> at)
{
    return std::make_unique<Holder> (at.getRight() + 20, at.getBottom() + 10, std::move (child), at);
}

juce::Font textFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.0f);
}

int wordWidth()
{
    return (int)std::ceil (textFont().getStringWidthFloat ("Percussion"));
}

/** A line of text from x in a box of the width, shortened to it with an ellipsis or else running on beyond it. */
void text (juce::Graphics& g, const juce::String& line, int x, int width, bool ellipsis = false)
{
    g.setColour (juce::Colours::black);
    g.setFont (textFont());
    g.drawText (line, x, 0, width, 30, juce::Justification::centredLeft, ellipsis);
}

/** "Percussion", then a second text from x. */
std::unique_ptr<juce::Component> twoTexts (const juce::String& second, int x)
{
    return view (300, 30,
                 [second, x] (juce::Graphics& g, juce::Component&)
                 {
                     text (g, "Percussion", 0, wordWidth());
                     text (g, second, x, 80);
                 });
}

/** The play glyph, then "Preview" from the glyph's ink plus the gap. */
std::unique_ptr<juce::Component> glyphAndWord (int gap)
{
    return view (200, 30,
                 [gap] (juce::Graphics& g, juce::Component&)
                 {
                     const auto font = VTIcomoonIcons::getFont().withHeight (14.0f);
                     const auto glyph = juce::String::charToString ((juce::juce_wchar)0xE90E);
                     juce::GlyphArrangement laidOut;
                     laidOut.addLineOfText (font, glyph, 0.0f, 20.0f);
                     g.setFont (font);
                     laidOut.draw (g);
                     juce::Path ink;
                     laidOut.createPath (ink);
                     text (g, "Preview", (int)ink.getBounds().getRight() + gap, 100);
                 });
}

/** A tag line in a view 60 wide, shortened with an ellipsis or running on. */
std::unique_ptr<juce::Component> tagLine (bool ellipsis)
{
    return holding (view (60, 30,
                          [ellipsis] (juce::Graphics& g, juce::Component& c)
                          { text (g, "Loop, Cinematic, Aggressive", 0, ellipsis ? c.getWidth() : 300, ellipsis); }),
                    { 0, 0, 60, 30 });
}

/** The add-to glyph in a control of the width, as a narrow row gives it. */
std::unique_ptr<juce::Component> glyphIn (int width)
{
    return holding (view (width, 47,
                          [] (juce::Graphics& g, juce::Component& c)
                          {
                              g.setFont (VTIcomoonIcons::getFont().withHeight (26.0f));
                              g.drawText (juce::String::charToString ((juce::juce_wchar)0xE9BF),
                                          c.getLocalBounds().withSizeKeepingCentre (26, 47), juce::Justification::centred, false);
                          }),
                    { 40, 0, width, 47 });
}

/** A filled pill of the width with the text fitted into its whole width. */
std::unique_ptr<juce::Component> pill (int width, const juce::String& line)
{
    return holding (view (width, 30,
                          [line] (juce::Graphics& g, juce::Component& c)
                          {
                              g.setColour (juce::Colour (0xFF7070EE));
                              g.fillRoundedRectangle (c.getLocalBounds().toFloat(), 15.0f);
                              g.setColour (juce::Colours::white);
                              g.setFont (textFont());
                              g.drawFittedText (line, c.getLocalBounds(), juce::Justification::centred, 1);
                          }),
                    { 20, 10, width, 30 });
}

/** An in-window dialog at the bounds given in a window of 600 x 660. */
std::unique_ptr<juce::Component> dialogAt (juce::Rectangle<int> at)
{
    auto dialog = std::make_unique<juce::DocumentWindow> ("dialog", juce::Colours::grey, 0, false);
    dialog->setVisible (true);
    return std::make_unique<Holder> (600, 660, std::move (dialog), at);
}

struct Case
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> build;
    const char* fault; ///< a part of the report expected, or null for none
};
} // namespace

struct TextInkTest : DrawingTest
{
};

TEST_F (TextInkTest, EachKindOfFaultIsReportedAndTheSameViewDrawnClearIsNot)
{
    const Case cases[] = {
        // Two texts of one line: run together, a column's gap apart, or one over the other.
        { "texts run together", [] { return twoTexts ("93Bpm", wordWidth() - 2); }, "touches" },
        { "texts a gap apart", [] { return twoTexts ("93Bpm", wordWidth() + 15); }, nullptr },
        { "texts over each other", [] { return twoTexts ("1:05", wordWidth() / 2); }, "overlaps the text" },
        // A glyph of the icon font against a word, or a gap before it.
        { "icon against a word", [] { return glyphAndWord (0); }, "touches" },
        { "icon a gap before a word", [] { return glyphAndWord (6); }, nullptr },
        // A line longer than its view: cut, or shortened with an ellipsis.
        { "line cut by its view", [] { return tagLine (false); }, "cut by its component's bounds" },
        { "line shortened with an ellipsis", [] { return tagLine (true); }, nullptr },
        // An icon in a control given two pixels, or its whole width.
        { "icon's sliver", [] { return glyphIn (2); }, "shows an icon in part" },
        { "icon whole", [] { return glyphIn (32); }, nullptr },
        // A text in a pill: over its rounded ends, or on its straight part.
        { "text over a pill's ends", [] { return pill (126, "Check sounds integrity"); }, "rounded end" },
        { "text on a pill's straight part", [] { return pill (100, "DONE"); }, nullptr },
        // An in-window dialog wider than its window, or within it.
        { "dialog outside its window",
          [] {
              return dialogAt ({ -47, 100, 695, 487 });
          },
          "outside its window" },
        { "dialog inside its window",
          [] {
              return dialogAt ({ 0, 100, 600, 487 });
          },
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto built = c.build();
        juce::StringArray reports;
        for (const auto& f : gallery::findTextCollisions (*built))
            reports.add (f.component + " \"" + f.text + "\": " + f.why);
        if (c.fault == nullptr)
            EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
        else
            EXPECT_TRUE (reports.joinIntoString ("\n").contains (c.fault)) << "expected \"" << c.fault << "\" in:\n"
                                                                           << reports.joinIntoString ("\n");
    }
}
