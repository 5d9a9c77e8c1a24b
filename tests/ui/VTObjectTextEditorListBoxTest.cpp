// The autocompletion list: matching, highlighting by pixels, heights and arrows, hover scrolling, the
// vocabulary's ids and the selection, and long or odd entries kept inside their rows.
#include "ui/collections/VTObjectTextEditorListBox.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <gtest/gtest.h>

namespace autocompletion_test
{
struct AutocompletionListTest : public vt::test::DrawingTest
{
};

struct ChoiceRecorder : public VTObjectTextEditorListBox::Listener
{
    void valueChosen (const juce::String& text) override { chosen.add (text); }
    juce::StringArray chosen;
};

/** A list set up as the tag editor sets it up: rows of 38, full height 190, arrows watched. */
void configure (VTObjectTextEditorListBox& list, int width = 300)
{
    list.setMaxHeight (190);
    list.setRowHeight (38);
    list.setMouseMoveSelectsRows (true);
    list.getViewport()->setScrollBarsShown (false, false, true, false);
    list.getUpButton().setVisible (true);
    list.getDownButton().setVisible (true);
    list.startScrollerChecker();
    list.setSize (width, list.getHeight());
}

juce::StringArray rowTexts (VTObjectTextEditorListBox& list)
{
    juce::StringArray texts;
    for (int row = 0; row < list.getNumRows(); ++row)
        texts.add (list.getRowText (row));
    return texts;
}

juce::Array<juce::String> genres()
{
    return { "Rock", "Soul", "Afro", "Heroic", "Hip hop", "Jazz", "Pop" };
}

/** Sends the pointer to a point of a desktop window, with the given buttons down. */
void pointerAt (juce::Component& window, juce::Point<int> local, juce::ModifierKeys buttons = {})
{
    juce::Desktop::setMousePosition (window.localPointToGlobal (local));
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}
} // namespace autocompletion_test

using namespace autocompletion_test;

TEST_F (AutocompletionListTest, RowsAreTheEntriesContainingTheWordInVocabularyOrder)
{
    VTObjectTextEditorListBox list;
    configure (list);
    list.setTotalStrings (genres());

    const struct
    {
        const char* word;
        juce::StringArray rows;
    } cases[] = {
        { "", { "Rock", "Soul", "Afro", "Heroic", "Hip hop", "Jazz", "Pop" } },
        { "ro", { "Rock", "Afro", "Heroic" } },
        { "RO", { "Rock", "Afro", "Heroic" } },
        { "o", { "Rock", "Soul", "Afro", "Heroic", "Hip hop", "Pop" } },
        { " h", { "Hip hop" } }, // the word after a comma and a space keeps its space
        { "zz", { "Jazz" } },
        { "xyz", {} },
    };
    for (const auto& c : cases)
    {
        list.updateData (c.word);
        EXPECT_EQ (rowTexts (list), c.rows) << "word '" << c.word << "'";
        EXPECT_EQ (list.getNumRows(), c.rows.size());
        EXPECT_EQ (list.getSearchText(), juce::String (c.word));
    }
}

TEST_F (AutocompletionListTest, MatchesAreDrawnInTheHighlightColourAndTheRestInDarkGrey)
{
    VTObjectTextEditorListBox list;
    configure (list);
    list.setTotalStrings (genres());
    list.updateData ("ro");
    ASSERT_EQ (rowTexts (list), juce::StringArray ({ "Rock", "Afro", "Heroic" }));

    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    const auto highlight = juce::Colour (0xFF3B9BC8);
    const auto paintRow = [&] (int row, bool selected)
    { return vt::test::paintInto (300, 38, [&] (juce::Graphics& g) { list.paintListBoxItem (row, g, 300, 38, selected); }); };

    // "Rock": the first two letters in the highlight colour, the rest dark grey (selected or not).
    for (const auto selected : { false, true })
    {
        const auto rock = paintRow (0, selected);
        const auto split = 20 + (int)font.getStringWidthFloat ("Ro");
        EXPECT_TRUE (vt::test::hasColourIn (rock, { 20, 0, split - 20, 38 }, highlight, 12, 200));
        EXPECT_FALSE (vt::test::hasColourIn (rock, { split + 2, 0, 100, 38 }, highlight, 12, 200));
        EXPECT_TRUE (vt::test::hasColourIn (rock, { split + 2, 0, 100, 38 }, juce::Colours::darkgrey, 12, 200));
        EXPECT_FALSE (vt::test::hasColourIn (rock, { 20, 0, 200, 38 }, juce::Colours::white, 4, 250));
    }

    // "Afro": the match is at the end.
    const auto afro = paintRow (1, false);
    const auto matchStart = 20 + (int)font.getStringWidthFloat ("Af");
    EXPECT_FALSE (vt::test::hasColourIn (afro, { 20, 0, matchStart - 22, 38 }, highlight, 12, 200));
    EXPECT_TRUE (vt::test::hasColourIn (afro, { matchStart, 0, 40, 38 }, highlight, 12, 200));

    // The row's field and its separator line at the bottom.
    const auto image = paintRow (2, false);
    EXPECT_EQ (vt::test::argbAt (image, 5, 5), COLOUR_TEXT_EDITOR_BG.getARGB());
    EXPECT_EQ (vt::test::argbAt (image, 150, 37), COLOUR_TEXT_EDITOR_BG.darker (0.4f).getARGB());

    // Without a word: plain text, white when selected, the list's text colour otherwise.
    list.updateData ({});
    EXPECT_TRUE (vt::test::hasColourIn (paintRow (0, true), { 20, 0, 100, 38 }, juce::Colours::white, 4, 250));
    EXPECT_FALSE (vt::test::hasColourIn (paintRow (0, false), { 20, 0, 100, 38 }, highlight, 12, 200));
    EXPECT_TRUE (vt::test::hasColourIn (paintRow (0, false), { 20, 0, 100, 38 }, TEXT_COLOUR, 6, 200));
}

TEST_F (AutocompletionListTest, HeightFollowsTheRowsUpToTheFullHeightAndTheArrowsFollowTheScrollPosition)
{
    VTObjectTextEditorListBox list;
    configure (list);
    juce::Array<juce::String> vocabulary;
    for (int i = 0; i < 7; ++i)
        vocabulary.add ("tag " + juce::String (i) + (i < 3 ? " ro" : ""));
    list.setTotalStrings (vocabulary);
    list.setTopLeftPosition (100, 100);
    list.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    list.setVisible (true);

    list.updateData ("ro");
    EXPECT_EQ (list.getHeight(), 114);
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return !list.getUpButton().isVisible() && !list.getDownButton().isVisible(); }, 2000));

    list.updateData ({});
    EXPECT_EQ (list.getHeight(), 190);
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return !list.getUpButton().isVisible() && list.getDownButton().isVisible(); }, 2000));
    EXPECT_EQ (list.getDownButton().getBounds(), juce::Rectangle<int> (0, 175, 300, 15));
    EXPECT_EQ (list.getUpButton().getBounds(), juce::Rectangle<int> (0, 0, 300, 15));

    // Scrolled to the end: only the up arrow; in the middle: both.
    list.getViewport()->setViewPosition (0, 7 * 38 - 190);
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return list.getUpButton().isVisible() && !list.getDownButton().isVisible(); }, 2000));
    list.getViewport()->setViewPosition (0, 20);
    ASSERT_TRUE (
        vt::test::runMessageLoopUntil ([&] { return list.getUpButton().isVisible() && list.getDownButton().isVisible(); }, 2000));

    // A height set from outside snaps back to the rows' height.
    list.setSize (300, 150);
    EXPECT_EQ (list.getHeight(), 190);
    list.setMaxHeight (10);
    EXPECT_EQ (list.getMaxHeight(), 38);
    EXPECT_EQ (list.getHeight(), 38);
    list.removeFromDesktop();
}

// A word that matches nothing leaves the list as high as its window, which is at least a pixel high: the window
// paints the list at the ratio of their heights.
TEST_F (AutocompletionListTest, WithoutGuessesTheListIsAsHighAsItsWindowAndPaintsAtItsScale)
{
    VTObjectTextEditorListBox list;
    configure (list);
    list.setTotalStrings (juce::Array<juce::String> { "rock", "jazz" });
    list.setTopLeftPosition (100, 100);
    list.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    list.setVisible (true);
    auto* window = list.getPeer();
    ASSERT_NE (window, nullptr);

    list.updateData ("zzz");
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_EQ (list.getHeight(), 1);
    EXPECT_EQ (window->getBounds().getHeight(), list.getHeight());

    juce::Image image (juce::Image::ARGB, 300, 1, true);
    juce::LowLevelGraphicsSoftwareRenderer context (image);
    window->handlePaint (context);
    EXPECT_EQ (context.getClipBounds(), juce::Rectangle<int> (0, 0, 300, 1));

    list.updateData ("ro");
    EXPECT_EQ (list.getHeight(), 38);
    EXPECT_EQ (window->getBounds().getHeight(), 38);
    list.removeFromDesktop();
}

TEST_F (AutocompletionListTest, HoveringAnArrowScrolls20PixelsPerTickUntilTheEnd)
{
    VTObjectTextEditorListBox list;
    configure (list);
    juce::Array<juce::String> vocabulary;
    for (int i = 0; i < 12; ++i)
        vocabulary.add ("entry " + juce::String (i));
    list.setTotalStrings (vocabulary);
    list.setTopLeftPosition (100, 100);
    list.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    list.setVisible (true);
    list.toFront (false);
    ASSERT_EQ (list.getHeight(), 190);
    auto* viewport = list.getViewport();
    const auto end = 12 * 38 - 190;

    // Over the down arrow: every change of the position is one 20-pixel step, at most 125 ms apart.
    pointerAt (list, { 150, 100 });
    pointerAt (list, list.getDownButton().getBounds().getCentre());
    ASSERT_TRUE (list.isTimerRunning());
    EXPECT_TRUE (list.isScrollingDown());

    juce::Array<int> positions { viewport->getViewPositionY() };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            const auto y = viewport->getViewPositionY();
            if (y != positions.getLast())
                positions.add (y);
            return y == end;
        },
        8000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    for (int i = 1; i < positions.size(); ++i)
        EXPECT_EQ (positions[i], juce::jmin (positions[i - 1] + 20, end)) << "step " << i;
    // 14 steps of at least about 125 ms (timers never fire early by much).
    EXPECT_GE (elapsed, 13 * 110.0);
    vt::test::runMessageLoopFor (300);
    EXPECT_EQ (viewport->getViewPositionY(), end);

    // Leaving the arrow stops the scrolling; the up arrow scrolls back.
    pointerAt (list, { 150, 100 });
    EXPECT_FALSE (list.isTimerRunning());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return list.getUpButton().isVisible(); }, 2000));
    pointerAt (list, list.getUpButton().getBounds().getCentre());
    EXPECT_FALSE (list.isScrollingDown());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return viewport->getViewPositionY() == 0; }, 8000));
    pointerAt (list, { 150, 100 });
    list.removeFromDesktop();
}

TEST_F (AutocompletionListTest, IdsAreUniquePerPairAndTheSelectionGivesThemBack)
{
    VTObjectTextEditorListBox list;
    configure (list);
    EXPECT_EQ (list.getSelectedId(), (std::pair<int, int> { 0, 0 }));

    list.addItem ("Drums", 1, 2);
    list.addItem ("Other text", 1, 2); // same pair: ignored
    list.addItem ("Drums", 3, 2); // same text, other id: added
    list.addItem ("Bass", 1, 3);
    list.updateData ({});
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ "Drums", "Drums", "Bass" }));

    EXPECT_EQ (list.getSelectedId(), (std::pair<int, int> { 0, 0 }));
    list.selectRow (1);
    EXPECT_EQ (list.getSelectedId(), (std::pair<int, int> { 3, 2 }));
    list.updateData ("bass");
    EXPECT_EQ (list.getSelectedId(), (std::pair<int, int> { 0, 0 })); // row 1 is gone
    list.selectRow (0);
    EXPECT_EQ (list.getSelectedId(), (std::pair<int, int> { 1, 3 }));

    // Texts set as a whole carry no ids.
    VTObjectTextEditorListBox plain;
    configure (plain);
    plain.setTotalStrings (genres());
    plain.selectRow (2);
    EXPECT_EQ (plain.getRowText (2), "Afro");
    EXPECT_EQ (plain.getSelectedId(), (std::pair<int, int> { 0, 0 }));
}

TEST_F (AutocompletionListTest, ListsGivenOneVocabularyShareItAndAddTheirOwnEntriesAfterIt)
{
    const auto vocabulary = VTObjectTextEditorListBox::Vocabulary::of ({ "Rock", "Electro", "Hip Hop" });
    EXPECT_EQ (vocabulary->lowerTexts, (std::vector<std::string> { "rock", "electro", "hip hop" }));

    VTObjectTextEditorListBox first, second;
    configure (first);
    configure (second);
    first.setTotalStrings (vocabulary);
    second.setTotalStrings (vocabulary);
    EXPECT_EQ (first.getVocabulary(), vocabulary) << "shared, not copied";
    first.addItem ("Rocksteady", 7, 1);

    first.updateData ("ROCK");
    EXPECT_EQ (rowTexts (first), juce::StringArray ({ "Rock", "Rocksteady" }));
    first.updateData ("p h");
    EXPECT_EQ (rowTexts (first), juce::StringArray ({ "Hip Hop" }));
    first.updateData ({});
    EXPECT_EQ (rowTexts (first), juce::StringArray ({ "Rock", "Electro", "Hip Hop", "Rocksteady" }));

    second.updateData ("rock");
    EXPECT_EQ (rowTexts (second), juce::StringArray ({ "Rock" })) << "the other list does not see the first one's entry";
    EXPECT_EQ (vocabulary->texts.size(), 3);

    // A vocabulary given again replaces the entries added since the last one.
    first.setTotalStrings (vocabulary);
    first.updateData ("rock");
    EXPECT_EQ (rowTexts (first), juce::StringArray ({ "Rock" }));
}

TEST_F (AutocompletionListTest, RowsLeadToTheVocabularysOwnTextsInsteadOfCopies)
{
    // An empty word lists the whole vocabulary, tens of thousands of entries in a tag field, of which a few rows
    // are ever painted: a row is the entry's place in the texts, not a copy of its text.
    juce::Array<juce::String> texts;
    for (int i = 0; i < 300; ++i)
        texts.add ("Tag " + juce::String (i));
    const auto vocabulary = VTObjectTextEditorListBox::Vocabulary::of (texts);
    const auto* first = vocabulary->texts.begin();
    const auto* last = vocabulary->texts.end();

    VTObjectTextEditorListBox list;
    configure (list);
    list.setTotalStrings (vocabulary);
    struct Case
    {
        const char* word;
        int rows;
    };
    for (const auto& c : { Case { "", 300 }, Case { "TAG 2", 111 }, Case { "g 29", 11 } })
    {
        SCOPED_TRACE (c.word);
        list.updateData (c.word);
        ASSERT_EQ (list.getNumRows(), c.rows);
        for (int row = 0; row < list.getNumRows(); ++row)
        {
            const juce::String& text = list.getRowText (row);
            ASSERT_TRUE (&text >= first && &text < last) << "row " << row << " holds a copy of " << text;
        }
    }
}

TEST_F (AutocompletionListTest, SelectionIsKeptByRowIndexWhenTheRowsChange)
{
    VTObjectTextEditorListBox list;
    configure (list);
    list.setTotalStrings (genres());
    list.selectRow (1);
    ASSERT_EQ (list.getRowText (list.getSelectedRow (0)), "Soul");

    list.updateData ("o"); // Rock, Soul, Afro, Heroic, Hip hop, Pop
    EXPECT_EQ (list.getSelectedRow (0), 1);
    list.updateData ("ro"); // Rock, Afro, Heroic: row 1 is now another entry
    EXPECT_EQ (list.getSelectedRow (0), 1);
    EXPECT_EQ (list.getRowText (1), "Afro");
    list.updateData ("rock");
    EXPECT_EQ (list.getNumSelectedRows(), 0);

    // Choosing: a click or Return on a row tells the listeners (the last added first); outside rows nothing.
    ChoiceRecorder first, second;
    list.addListener (&first);
    list.addListener (&second);
    list.addListener (&first);
    list.updateData ("ro");
    list.returnKeyPressed (2);
    list.listBoxItemClicked (0,
                             juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                               0.0f, &list, &list, juce::Time(), {}, juce::Time(), 1, false));
    list.returnKeyPressed (3);
    list.returnKeyPressed (-1);
    EXPECT_EQ (first.chosen, juce::StringArray ({ "Heroic", "Rock" }));
    EXPECT_EQ (second.chosen, first.chosen);
}

TEST_F (AutocompletionListTest, EmptyLongAndOddEntriesStayInsideTheirRows)
{
    VTObjectTextEditorListBox list;
    configure (list);
    const auto longEntry = juce::String::repeatedString ("rockabilly ", 100);
    list.setTotalStrings ({ "", longEntry, "a,b", "\"quoted\"", "ro\"ck", juce::String::charToString (0x00E9) + "ro" });

    for (const auto* word : { "", "ro", "\"", ",", "rockabilly rockabilly" })
    {
        list.updateData (word);
        for (int row = 0; row < list.getNumRows(); ++row)
        {
            // Painted at the top of a taller image (the field's fill covers it all): no text lands below the row.
            const auto image = vt::test::paintInto (
                300, 3 * 38, [&] (juce::Graphics& g) { list.paintListBoxItem (row, g, 300, 38, row == 0); });
            bool plainBelow = true;
            for (int y = 38; y < image.getHeight() && plainBelow; ++y)
                for (int x = 0; x < image.getWidth() && plainBelow; ++x)
                    plainBelow = vt::test::argbAt (image, x, y) == COLOUR_TEXT_EDITOR_BG.getARGB();
            EXPECT_TRUE (plainBelow) << "word '" << word << "' row " << row;
        }
    }
    list.updateData ("rockabilly rockabilly");
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ longEntry }));
    list.updateData ("\"");
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ "\"quoted\"", "ro\"ck" }));
    // A row outside the range paints nothing.
    EXPECT_TRUE (vt::test::inkBounds (
                     vt::test::paintInto (300, 38, [&] (juce::Graphics& g) { list.paintListBoxItem (7, g, 300, 38, false); }))
                     .isEmpty());
}
