#pragma once

#include "model/TagsListModel.h"
#include "model/VTMediaLibTag.h"
#include "ui/collections/VTTagsTextEditor.h"
#include "ui/lookandfeel/VTTagsTextEditLookAndFeel.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tag field's frame in the content dialogs (import, folder, collection): a dark fill with rounded corners
    whose bottom corners turn square while the autocompletion list hangs below, and a translucent outline that
    lightens while the field (or a parent) is disabled. The inner text field draws no fill of its own. */
class MyTagsTextEditLookAndFeel : public VTTagsTextEditLookAndFeel
{
public:
    ~MyTagsTextEditLookAndFeel() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTagsTextEditorBackground (juce::Graphics&, int width, int height, VTTagsTextEditor&) override;
    void drawTagsTextEditorOutline (juce::Graphics&, int width, int height, VTTagsTextEditor&) override;

    /** The frame: inset by half a pixel, corner 7, the bottom corners square while the list is open. */
    static juce::Path getFramePath (int width, int height, bool listBoxVisible);
    /** The outline colour of an enabled or disabled field, at alpha 0xCC. */
    static juce::Colour getOutlineColour (bool enabled);

private:
    void strokeFrame (juce::Graphics&, int width, int height, const juce::Component&) const;
};

/** The drop-down arrow of the tag field: one glyph, pointing up while the list is open, brighter under the
    mouse; the button's own text never shows. */
class MyComboBoxButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    ~MyComboBoxButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override { }

    static constexpr int arrowDownGlyph = 0xE98A;
    static constexpr int arrowUpGlyph = 0xE98D;

    static int getArrowGlyph (bool listOpen) { return listOpen ? arrowUpGlyph : arrowDownGlyph; }
    static juce::Colour getArrowColour (bool highlighted);
};

/** Watches a whole dialog content: a press anywhere but on the tag field's own parts (whose names begin with
    "tag" or "delete") makes the field rebuild its chips. */
class HideListBoxMouseListener : public juce::MouseListener
{
public:
    explicit HideListBoxMouseListener (VTTagsTextEditor& editor) : m_editor (editor) { }

    void mouseDown (const juce::MouseEvent& e) override;

    /** Whether a press on a component of that name is one of the field's own. */
    static bool isEditorPart (const juce::String& componentName);

private:
    VTTagsTextEditor& m_editor;
};

/** What the three content dialogs share: their picture, the dress of their tag field, the tag vocabulary, and
    the alert and file chooser they use (both asynchronous; tests replace them). */
namespace VTContentDialogs
{
/** The field's fill: the dark grey of the modal text editors. */
juce::Colour getTextEditorBackgroundColour();

/** The dialogs' background picture (662 x 1012), decoded once. */
juce::Image getBackgroundImage();

/** The grey translucent rounded fill, then the picture stretched over it, clipped to corner 7. */
void paintBackground (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::Image& picture);

/** Dresses the field as the dialogs show it (frame, arrow, the arrow shown) and registers the listener. */
void installTagsEditor (VTTagsTextEditor& editor, VTTagsTextEditor::Listener* listener);

/** Makes the switch's text font small enough that the glyph and the longest of the texts fit side by side
    in the width (the look draws the glyph at the left edge and the text against the right edge). */
void fitSwitchText (VTIconWithTextToggleButton& button, int width, const juce::StringArray& texts);

/** The values of the tags the library knows now, each once, in ascending code-point order. */
juce::Array<juce::String> getTagVocabulary();
/** The same values as a tag field's vocabulary, with their lower-cased texts: one object, shared by the fields of
    every dialog opened while the library's tags stay the same. */
std::shared_ptr<const VTObjectTextEditorListBox::Vocabulary> getTagFieldVocabulary();

/** Keeps a dialog's tag field on the library's tags: each change of the tag list, told on the message thread once
    its writer has made the new vocabulary, gives the field that one. Made after the field, gone before it. */
class TagVocabularyFollower : private ListModelListener
{
public:
    explicit TagVocabularyFollower (VTTagsTextEditor& field);
    ~TagVocabularyFollower() override;

private:
    void modelChanged() override;

    VTTagsTextEditor& m_field;
    std::shared_ptr<TagsListModel> m_tags;

    JUCE_DECLARE_NON_COPYABLE (TagVocabularyFollower)
};

/** The known tags that the texts name (value or alias, case ignored), in typed order; texts naming none are
    dropped. Each found tag comes with the text as typed. */
struct FoundTag
{
    std::shared_ptr<VTMediaLibTag> tag;
    juce::String text;
};
juce::Array<FoundTag> findTags (const std::vector<juce::String>& texts);

/** The id a tag is sent under: its id, negated for an offline tag. */
int wireIdOf (const VTMediaLibTag& tag);

/** Shows an "Input error" alert with the message (over the component, when given); never blocks. */
using InputErrorSink = std::function<void (const juce::String& message, juce::Component* associated)>;
InputErrorSink& inputErrorSink();
void showInputError (const juce::String& message, juce::Component* associated);

/** Opens a file chooser for one existing file and hands over the choice (an empty file when cancelled). */
using FileChooser = std::function<void (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                        std::function<void (const juce::File&)> done)>;
FileChooser& fileChooser();
} // namespace VTContentDialogs
