// The dark and the white dialog text editors: fill, outline by state, placeholders, and the white editor
// following the theme without touching its text.
#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <gtest/gtest.h>

using vt::test::argbAt;
using vt::test::paintComponent;

namespace
{
struct TextEditorsTest : public vt::test::DrawingTest
{
};

struct ChangeCounter : public juce::TextEditor::Listener
{
    void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
    int changes = 0;
};

/** The outline's colour halfway along the top edge (the stroke covers row 0 fully at its centre). */
juce::Colour outlineAt (juce::TextEditor& editor)
{
    return paintComponent (editor).getPixelAt (editor.getWidth() / 2, 0);
}
} // namespace

TEST_F (TextEditorsTest, DarkEditorOutlineFollowsEnabledFocusAndReadOnly)
{
    juce::Component parent;
    parent.setSize (300, 100);
    VTModalWindowsTextEditor editor ("email", "E-mail");
    editor.setBounds (0, 0, 300, 44);
    parent.addAndMakeVisible (editor);

    const auto field = juce::Colour (0xFF383B48);
    const auto image = paintComponent (editor);
    EXPECT_EQ (argbAt (image, 150, 22), field.getARGB()); // the field is opaque
    EXPECT_EQ (argbAt (image, 0, 0) >> 24, 0u);          // the corners show the parent

    // The outline blends 0xCC of its colour with what lies under it; compare against the field's own.
    const auto idle = outlineAt (editor);
    editor.setEnabled (false);
    const auto disabled = outlineAt (editor);
    editor.setEnabled (true);

    vt::test::DesktopHost host (parent);
    host.getWindow().toFront (true);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (true); }));
    const auto focused = outlineAt (editor);
    editor.setReadOnly (true);
    const auto focusedReadOnly = outlineAt (editor);

    // The Tab key moves the focus on to the next editor, whose outline darkens in turn.
    VTModalWindowsTextEditor next ("password", "Password");
    next.setBounds (0, 50, 300, 44);
    parent.addAndMakeVisible (next);
    const auto nextIdle = outlineAt (next);
    ASSERT_NE (editor.getPeer(), nullptr);
    editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (next.hasKeyboardFocus (true));
    EXPECT_LT (outlineAt (next).getBrightness(), nextIdle.getBrightness());

    EXPECT_GT (disabled.getBrightness(), idle.getBrightness());
    EXPECT_LT (focused.getBrightness(), idle.getBrightness());
    EXPECT_EQ (focusedReadOnly, idle);

    // Hidden, the outline is not drawn: the top edge is the field's own antialiased edge only.
    editor.setOutlineHidden (true);
    EXPECT_NE (outlineAt (editor), focusedReadOnly);
    editor.setCornerRadius (0.0f);
    EXPECT_EQ (argbAt (paintComponent (editor), 1, 1), field.getARGB());
}

TEST_F (TextEditorsTest, MultiLinePlaceholderShowsOnlyWhileEmptyAndUnfocused)
{
    VTModalWindowsTextEditor editor ("description", "Describe your pack");
    editor.setMultiLine (true);
    editor.setSize (300, 100);
    editor.setOutlineHidden (true);

    const auto placeholderColour = juce::Colour (0xFEA1A1A1).brighter (0.4f);
    const auto withPlaceholder = paintComponent (editor);
    EXPECT_TRUE (vt::test::hasColourIn (withPlaceholder, { 20, 10, 200, 25 }, placeholderColour, 2, 0xF0));
    EXPECT_FALSE (vt::test::hasColourIn (withPlaceholder, { 0, 0, 19, 100 }, placeholderColour, 2, 0xF0));

    editor.setText ("x", false);
    EXPECT_FALSE (vt::test::hasColourIn (paintComponent (editor), { 20, 10, 200, 25 }, placeholderColour, 2, 0xF0));
}

TEST_F (TextEditorsTest, WhiteEditorFollowsTheThemeWithoutTouchingItsText)
{
    auto* model = UIModel::VTUIModel::getInstance();
    VTWhiteModalWindowsTextEditor editor ("tags", "Add your tags");
    editor.setSize (200, 40);
    ChangeCounter counter;
    editor.addListener (&counter);

    editor.setText ("drums, bass", false);
    editor.setCaretPosition (3);
    editor.insertTextAtCaret ("!");
    const auto dayText = model->getAppColourTheme()->getAddTagsTextFontColour();
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), dayText);

    // No background is painted, however the background colour is set.
    EXPECT_EQ (argbAt (paintComponent (editor), 190, 20) >> 24, 0u);
    EXPECT_EQ (argbAt (paintComponent (editor), 100, 0), model->getAppColourTheme()->getAddTagsTextEditorOutlineColour().getARGB());

    const auto changesBefore = counter.changes;
    model->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    const auto nightText = model->getAppColourTheme()->getAddTagsTextFontColour();
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), nightText);
    EXPECT_EQ (counter.changes, changesBefore);
    EXPECT_EQ (editor.getText(), "dru!ms, bass");
    EXPECT_EQ (editor.getCaretPosition(), 4);

    // The existing text is drawn in the night colour, and the typing before the switch can still be undone.
    EXPECT_TRUE (vt::test::hasColourIn (paintComponent (editor), { 20, 5, 150, 30 }, nightText, 2, 0xF0));
    editor.undo();
    EXPECT_EQ (editor.getText(), "drums, bass");
    editor.removeListener (&counter);
    model->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay);
}
