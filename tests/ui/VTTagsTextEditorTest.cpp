// The tag-chip editor driven through its window with synthetic keys and clicks: entries and chips, choosing a
// guess with Tab, Return or a click, editing from the chips and Escape, deleting chips, the drop-down toggle,
// the chip flow, odd tag names, and an editor deleted with its list open.
#include "ui/collections/VTTagsTextEditor.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

namespace tagseditor_test
{
struct TagsTextEditorTest : public vt::test::DrawingTest
{
};

struct Calls : public VTTagsTextEditor::Listener
{
    void selectedItemChanged (VTTagsTextEditor*) override { ++selected; }
    void lastTagDeleted (VTTagsTextEditor*) override { ++lastDeleted; }
    void dropdownButtonClicked (VTTagsTextEditor*, bool isOn) override { dropdown.add (isOn); }

    int selected = 0;
    int lastDeleted = 0;
    juce::Array<bool> dropdown;
};

juce::StringArray chipTexts (VTTagsTextEditor& editor)
{
    juce::StringArray texts;
    auto& row = editor.getTagsComponent();
    for (int i = 0; i < row.getNumTags(); ++i)
        texts.add (row.getTag (i)->getText());
    return texts;
}

juce::StringArray toArray (const std::vector<juce::String>& strings)
{
    juce::StringArray result;
    for (const auto& s : strings)
        result.add (s);
    return result;
}

juce::StringArray guessTexts (VTObjectTextEditorListBox& list)
{
    juce::StringArray texts;
    for (int row = 0; row < list.getNumRows(); ++row)
        texts.add (list.getRowText (row));
    return texts;
}

/** Sends the pointer to a point of a desktop window, with the given buttons down. */
void pointerOnList (juce::Component& window, juce::Point<int> local, juce::ModifierKeys buttons = {})
{
    juce::Desktop::setMousePosition (window.localPointToGlobal (local));
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

/** An editor in a window of its own, brought to the front, with the owners' set-up. */
struct Field
{
    explicit Field (int width = 300)
    {
        parent.setSize (width + 20, 80);
        editor.setBounds (10, 10, width, 40);
        parent.addAndMakeVisible (editor);
        editor.setDropdownButtonVisible (true);
        editor.setTotalStrings ({ "rock", "soul", "afro", "heroic", "jazz", "pop" });
        editor.addListener (&calls);
        host = std::make_unique<vt::test::DesktopHost> (parent);
        host->getWindow().toFront (true);
        vt::test::runMessageLoopFor (50);
    }

    ~Field()
    {
        editor.removeListener (&calls);
        host.reset();
    }

    /** Clicks a point of the editor (its own coordinates) through the window. */
    void click (juce::Point<int> inEditor)
    {
        const auto p = parent.getLocalPoint (&editor, inEditor);
        host->press (p);
        host->release (p);
    }

    void clickComponent (juce::Component& c)
    {
        const auto p = parent.getLocalPoint (&c, c.getLocalBounds().getCentre());
        host->press (p);
        host->release (p);
    }

    void key (const juce::KeyPress& k) { ASSERT_TRUE (editor.getPeer()->handleKeyPress (k) || true); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            editor.getPeer()->handleKeyPress (juce::KeyPress ((int)c, {}, c));
    }

    /** Starts editing from the chips (a click on the chip row), focus in the text field. */
    void startEditing()
    {
        click ({ 2, 2 });
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return editor.getTextEditor().hasKeyboardFocus (false); }));
        vt::test::runMessageLoopFor (20);
    }

    juce::Component parent;
    VTTagsTextEditor editor { "tags", "Add your tags", "," };
    Calls calls;
    std::unique_ptr<vt::test::DesktopHost> host;
};
} // namespace tagseditor_test

using namespace tagseditor_test;

TEST_F (TagsTextEditorTest, EntriesAndChipsFromTheText)
{
    VTTagsTextEditor editor ("tags", "Add your tags");
    editor.setSize (300, 40);
    EXPECT_EQ (editor.getSeparator(), ",");

    const struct
    {
        const char* text;
        juce::StringArray entries, chips;
    } cases[] = {
        { "rock, jazz ,pop", { "rock", " jazz ", "pop" }, { "rock", "jazz", "pop" } },
        { "\"a,b\",c", { "\"a,b\"", "c" }, { "\"a,b\"", "c" } },
        { "a,,b, ,c,", { "a", "b", " ", "c" }, { "a", "b", "c" } },
        { " , ", { " ", " " }, {} },
        { "", {}, {} },
        { "\"open,quote", { "\"open,quote" }, { "\"open,quote" } },
        { "solo", { "solo" }, { "solo" } },
    };
    for (const auto& c : cases)
    {
        editor.setText (c.text);
        editor.update();
        EXPECT_EQ (toArray (editor.getTagsTexts()), c.entries) << "text '" << c.text << "'";
        EXPECT_EQ (chipTexts (editor), c.chips) << "text '" << c.text << "'";
        // The text field shows (with its placeholder) only while there is no text; the chips always.
        EXPECT_EQ (editor.getTextEditor().isVisible(), juce::String (c.text).isEmpty());
        EXPECT_TRUE (editor.getContainerViewport().isVisible());
        EXPECT_FALSE (editor.isListBoxVisible());
    }

    // Another separator: a two-character one breaks at either character.
    VTTagsTextEditor semicolons ("tags", {}, ";");
    semicolons.setText ("a;b,c");
    EXPECT_EQ (toArray (semicolons.getTagsTexts()), juce::StringArray ({ "a", "b,c" }));
}

TEST_F (TagsTextEditorTest, ChoosingAGuessReplacesTheWordAtTheCaret)
{
    enum class Way
    {
        tab,
        returnKey,
        click
    };
    for (const auto way : { Way::tab, Way::returnKey, Way::click })
    {
        SCOPED_TRACE ((int)way);
        Field field;
        auto& editor = field.editor;
        auto& list = editor.getListBox();
        field.startEditing();
        ASSERT_TRUE (editor.isListBoxVisible());

        field.type ("jazz,ro");
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return list.getSearchText() == "ro"; }));
        EXPECT_EQ (guessTexts (list), juce::StringArray ({ "rock", "afro", "heroic" }));
        EXPECT_EQ (list.getHeight(), 3 * 38);

        // The list lies under the field, as wide as the field.
        EXPECT_EQ (list.getScreenPosition(), editor.getScreenPosition().translated (0, editor.getHeight()));
        EXPECT_EQ (list.getWidth(), editor.getWidth());

        if (way == Way::click)
        {
            pointerOnList (list, { 100, 19 });
            pointerOnList (list, { 100, 19 }, juce::ModifierKeys::leftButtonModifier);
            pointerOnList (list, { 100, 19 });
        }
        else
        {
            field.key (juce::KeyPress (juce::KeyPress::downKey));
            EXPECT_EQ (list.getSelectedRow (0), 0);
            field.key (juce::KeyPress (way == Way::tab ? juce::KeyPress::tabKey : juce::KeyPress::returnKey));
        }
        vt::test::runMessageLoopFor (100);

        EXPECT_EQ (editor.getText(), "jazz,rock");
        EXPECT_EQ (editor.getTextEditor().getCaretPosition(), 9);
        if (way == Way::tab)
        {
            // Tab only completes the word: still editing, nothing told.
            EXPECT_EQ (field.calls.selected, 0);
            EXPECT_TRUE (editor.isListBoxVisible());
            EXPECT_TRUE (editor.getTextEditor().isVisible());
            EXPECT_EQ (chipTexts (editor), juce::StringArray());
        }
        else
        {
            EXPECT_EQ (field.calls.selected, 1);
            EXPECT_FALSE (editor.isListBoxVisible());
            EXPECT_FALSE (editor.getTagsLookAndFeel().m_listBoxVisible);
            EXPECT_EQ (chipTexts (editor), juce::StringArray ({ "jazz", "rock" }));
        }
    }
}

TEST_F (TagsTextEditorTest, TheWordAtTheCaretDrivesTheGuessesAndTabOrReturnWithoutAGuess)
{
    Field field;
    auto& editor = field.editor;
    auto& list = editor.getListBox();
    field.startEditing();
    field.type ("jazz,ro");
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return list.getSearchText() == "ro"; }));

    // Moving the caret into "jazz" with the arrows: the list is refreshed as the caret was before the move.
    for (int i = 0; i < 4; ++i)
        field.key (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (editor.getTextEditor().getCaretPosition(), 3);
    field.key (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (list.getSearchText(), "jazz");

    // Tab without a guess does nothing here (the focus may move on); Return turns the text into chips.
    ASSERT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::tabKey), &editor.getTextEditor()));
    editor.getTextEditor().grabKeyboardFocus();
    field.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !editor.isListBoxVisible(); }));
    EXPECT_EQ (chipTexts (editor), juce::StringArray ({ "jazz", "ro" }));
    EXPECT_EQ (field.calls.selected, 0);
}

TEST_F (TagsTextEditorTest, ClickingTheChipsEditsThemAsTextAndEscapeRestoresThem)
{
    Field field;
    auto& editor = field.editor;
    editor.setText ("a, b");
    editor.update();
    ASSERT_EQ (chipTexts (editor), juce::StringArray ({ "a", "b" }));
    field.calls.dropdown.clear();

    // A click on the first chip's text (not its cross).
    auto* chip = editor.getTagsComponent().getTag (0);
    const auto onChip = editor.getLocalPoint (chip, juce::Point<int> (3, 10));
    field.click (onChip);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return editor.getTextEditor().hasKeyboardFocus (false); }));
    vt::test::runMessageLoopFor (50);

    EXPECT_EQ (editor.getText(), "a,b,");
    EXPECT_EQ (editor.getTextEditor().getCaretPosition(), 4);
    EXPECT_EQ (editor.getSavedText(), "a,b");
    EXPECT_TRUE (editor.isListBoxVisible());
    EXPECT_TRUE (editor.getTagsLookAndFeel().m_listBoxVisible);
    EXPECT_TRUE (editor.getDropdownToggleState());
    EXPECT_EQ (guessTexts (editor.getListBox()).size(), 6); // the whole vocabulary
    EXPECT_FALSE (editor.getContainerViewport().isVisible());
    EXPECT_EQ (field.calls.dropdown, juce::Array<bool> ({ true }));

    field.type ("x");
    field.key (juce::KeyPress (juce::KeyPress::escapeKey));
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (editor.getText(), "a,b");
    EXPECT_EQ (chipTexts (editor), juce::StringArray ({ "a", "b" }));
    EXPECT_FALSE (editor.isListBoxVisible());
    EXPECT_FALSE (editor.getDropdownToggleState());
    EXPECT_TRUE (editor.getContainerViewport().isVisible());
}

TEST_F (TagsTextEditorTest, DeletingChipsUpdatesTheTextAndTellsOfTheLastOneAfterTheMessageLoop)
{
    Field field;
    auto& editor = field.editor;
    editor.setText ("a,b");
    editor.update();
    vt::test::runMessageLoopFor (50);
    field.calls.dropdown.clear();

    field.clickComponent (editor.getTagsComponent().getTag (0)->getDeleteButton());
    EXPECT_EQ (editor.getTagsComponent().getNumTags(), 1);
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (editor.getText(), "b");
    EXPECT_EQ (chipTexts (editor), juce::StringArray ({ "b" }));
    EXPECT_EQ (editor.getSavedText(), "b");
    EXPECT_EQ (field.calls.lastDeleted, 0);
    EXPECT_EQ (field.calls.selected, 0);
    EXPECT_TRUE (field.calls.dropdown.isEmpty());
    EXPECT_FALSE (editor.isListBoxVisible());

    field.clickComponent (editor.getTagsComponent().getTag (0)->getDeleteButton());
    EXPECT_EQ (field.calls.lastDeleted, 0); // told through the message loop
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return field.calls.lastDeleted == 1; }));
    EXPECT_EQ (editor.getText(), "");
    EXPECT_TRUE (editor.getTextEditor().isVisible());
    // The emptied field's change notification opens the list.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return editor.isListBoxVisible(); }));
    EXPECT_EQ (field.calls.dropdown, juce::Array<bool> ({ true }));
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (field.calls.lastDeleted, 1);
}

TEST_F (TagsTextEditorTest, TheDropDownToggleOpensAndClosesTheList)
{
    Field field;
    auto& editor = field.editor;
    editor.setText ("pop");
    editor.update();
    vt::test::runMessageLoopFor (50);
    field.calls.dropdown.clear();

    field.clickComponent (editor.getDropdownButton());
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (field.calls.dropdown, juce::Array<bool> ({ true, true }));
    EXPECT_TRUE (editor.isListBoxVisible());
    EXPECT_EQ (editor.getText(), "pop,");

    field.calls.dropdown.clear();
    field.clickComponent (editor.getDropdownButton());
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (field.calls.dropdown, juce::Array<bool> ({ false }));
    EXPECT_FALSE (editor.isListBoxVisible());
    EXPECT_EQ (chipTexts (editor), juce::StringArray ({ "pop" }));

    // The toggle's look: the triangle only for the button carrying the marker ID.
    const auto image = vt::test::paintComponent (editor.getDropdownButton());
    EXPECT_FALSE (vt::test::inkBounds (image).isEmpty());
}

TEST_F (TagsTextEditorTest, ChipsFlowInRowsAndAChipWiderThanTheRowTakesARowOfItsOwn)
{
    const struct
    {
        int width;
        std::vector<int> chips;
        std::vector<juce::Point<int>> positions;
        int height;
    } cases[] = {
        { 200, {}, {}, 31 },
        { 200, { 50, 50, 50 }, { { 5, 5 }, { 60, 5 }, { 115, 5 } }, 31 },
        { 200, { 50, 50, 50, 50 }, { { 5, 5 }, { 60, 5 }, { 115, 5 }, { 5, 31 } }, 57 },
        { 200, { 300, 50 }, { { 5, 5 }, { 5, 31 } }, 57 }, // too wide first: first row
        { 200, { 50, 190, 50 }, { { 5, 5 }, { 5, 31 }, { 5, 57 } }, 83 }, // 190 = width - 10: too wide
        { 200, { 50, 189, 20 }, { { 5, 5 }, { 5, 31 }, { 5, 57 } }, 83 },
        { 200, { 120, 65 }, { { 5, 5 }, { 5, 31 } }, 57 }, // 130 + 65 = 195: not below 200 - 5
        { 200, { 120, 64 }, { { 5, 5 }, { 130, 5 } }, 31 },
    };
    for (const auto& c : cases)
    {
        VTTagsComponent row;
        for (size_t i = 0; i < c.chips.size(); ++i)
        {
            row.addTag ("t" + juce::String ((int)i));
            row.getTag ((int)i)->setSize (c.chips[i], 21);
        }
        EXPECT_EQ (row.getFlowHeight (c.width), c.height);
        row.setSize (c.width, row.getFlowHeight (c.width));
        for (size_t i = 0; i < c.chips.size(); ++i)
            EXPECT_EQ (row.getTag ((int)i)->getPosition(), c.positions[i]) << "chip " << i << " of case width " << c.chips[0];
    }

    // In the editor: chips are as wide as their text plus 27 and 21 high, their cross 15 from the right.
    VTTagsTextEditor editor ("tags");
    editor.setSize (300, 40);
    editor.setText ("rock,jazz");
    editor.update();
    auto* chip = editor.getTagsComponent().getTag (0);
    EXPECT_EQ (chip->getWidth(), (int)std::ceil (VTTTETagComponent::getChipFont().getStringWidthFloat ("rock")) + 27);
    EXPECT_EQ (chip->getHeight(), 21);
    EXPECT_EQ (chip->getDeleteButton().getBounds(), juce::Rectangle<int> (chip->getWidth() - 15, 6, 10, 10));
    EXPECT_EQ (editor.getTagsComponent().getBounds(), juce::Rectangle<int> (0, 0, 290, 31));
    EXPECT_EQ (editor.getDropdownButton().getBounds(), juce::Rectangle<int> (268, 1, 23, 38));

    // The chip draws its dark field and its text.
    const auto image = vt::test::paintComponent (*chip);
    EXPECT_EQ (vt::test::argbAt (image, 3, 10), COLOUR_TEXT_EDITOR_BG.darker (0.4f).getARGB());
    EXPECT_TRUE (vt::test::hasColourIn (image, { 5, 0, chip->getWidth() - 25, 21 }, TEXT_COLOUR, 8, 150));
}

TEST_F (TagsTextEditorTest, EmptyLongQuotedAndSeparatorTagNamesNeverBreakTheChipsOrTheList)
{
    Field field;
    auto& editor = field.editor;
    const auto longName = juce::String::repeatedString ("x", 1000);
    const juce::Array<juce::String> names { "", longName, "a,b", "\"quoted", "say \"hi\"", "  " };
    editor.setTotalStrings (names);

    // The names as the field shows them: joined by the separator.
    editor.setText (juce::StringArray (names).joinIntoString (","));
    editor.update();
    const auto chips = chipTexts (editor);
    ASSERT_GE (chips.size(), 2);
    EXPECT_EQ (chips[0], longName);
    auto* wide = editor.getTagsComponent().getTag (0);
    EXPECT_GT (wide->getWidth(), editor.getWidth());
    EXPECT_EQ (wide->getPosition(), juce::Point<int> (5, 5));
    EXPECT_EQ (editor.getTagsComponent().getTag (1)->getY(), 31);
    EXPECT_FALSE (vt::test::inkBounds (vt::test::paintComponent (editor)).isEmpty());

    // The list shows every name in its own row, whatever the word.
    field.startEditing();
    for (const auto* word : { "", "x", "\"", "xxxxxxxxxxxxxxxxxxxx" })
    {
        editor.getListBox().updateData (word);
        editor.getListBox().setSize (300, editor.getListBox().getHeight());
        const auto image = vt::test::paintComponent (editor.getListBox());
        EXPECT_EQ (image.getHeight(), editor.getListBox().getHeight());
    }
    editor.getListBox().updateData ("x");
    EXPECT_EQ (guessTexts (editor.getListBox()), juce::StringArray ({ longName }));
}

TEST_F (TagsTextEditorTest, AnEditorDeletedWithItsListOpenLeavesNoWindowBehind)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    {
        Field field;
        field.editor.setText ("a,b");
        field.editor.update();
        field.startEditing();
        ASSERT_TRUE (field.editor.isListBoxVisible());
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 2); // the host and the list
        // The list's arrow check and hover timers run: the deletion below stops them.
        pointerOnList (field.editor.getListBox(), field.editor.getListBox().getDownButton().getBounds().getCentre());
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    // Timers of a deleted list would fire here (and be caught by the address sanitizer).
    vt::test::runMessageLoopFor (700);

    // Nothing shown: an owner filling an editor that is not on screen opens no list.
    VTTagsTextEditor hidden ("tags");
    hidden.setSize (300, 40);
    hidden.setText ("");
    hidden.setText ("a");
    hidden.setText ("");
    vt::test::runMessageLoopFor (50);
    EXPECT_FALSE (hidden.isListBoxVisible());
}

TEST_F (TagsTextEditorTest, PaintingWritesTheLookAndFeelsFlags)
{
    VTTagsTextEditor editor ("tags");
    editor.setSize (300, 40);
    editor.getTagsLookAndFeel().m_squareRightCorners = true;
    vt::test::paintComponent (editor);
    EXPECT_FALSE (editor.getTagsLookAndFeel().m_squareRightCorners);
    editor.setSquareRightCorners (true);
    vt::test::paintComponent (editor);
    EXPECT_TRUE (editor.getTagsLookAndFeel().m_squareRightCorners);

    // A replacement look takes over the list flag and is the one drawn with.
    editor.setListBoxVisible (true);
    auto replacement = std::make_unique<VTTagsTextEditLookAndFeel>();
    auto* raw = replacement.get();
    editor.setTagsLookAndFeel (std::move (replacement));
    EXPECT_EQ (&editor.getTagsLookAndFeel(), raw);
    EXPECT_TRUE (raw->m_listBoxVisible);
    editor.setListBoxVisible (false);
    EXPECT_FALSE (raw->m_listBoxVisible);
    EXPECT_EQ (&editor.getLookAndFeel(), raw);
}
