/*
 * Draws the tag field and backdrop of the content dialogs and feeds that field its autocompletion
 * words. One vocabulary lives for the whole process: a change handler installed during static
 * initialisation refreshes it after each write of the library's tag list, and a follower then
 * hands the refreshed object to its open field. Painting goes through one frame path and one
 * outline colour, so fill and stroke match. The alert and the file chooser are reached through
 * replaceable function objects.
 */
#include "ui/dialogs/VTContentDialogWidgets.h"

#include "core/VTIcomoonIcons.h"
#include "library/MediaLibManager.h"
#include "ui/dialogs/TagFieldVocabulary.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <BinaryData.h>

//==============================================================================
MyTagsTextEditLookAndFeel::~MyTagsTextEditLookAndFeel() = default;

// The half-pixel inset lets the one-pixel outline, which straddles the path, land on whole pixels:
// at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100. Fill and outline
// both take this path, so they must be given the same size and list state.
juce::Path MyTagsTextEditLookAndFeel::getFramePath (int width, int height, bool listBoxVisible)
{
    juce::Path path;
    path.addRoundedRectangle (0.5f, 0.5f, (float)width - 1.0f, (float)height - 1.0f, 7.0f, 7.0f, true, true, !listBoxVisible,
                              !listBoxVisible);
    return path;
}

juce::Colour MyTagsTextEditLookAndFeel::getOutlineColour (bool enabled)
{
    const auto base = VTContentDialogs::getTextEditorBackgroundColour();
    return (enabled ? base : base.brighter (0.4f)).withAlpha ((juce::uint8)0xCC);
}

void MyTagsTextEditLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The inner field is transparent over the frame's fill.
}

void MyTagsTextEditLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The component's own enabled state decides the colour, and JUCE reports a component as
    // disabled when a parent is.
    strokeFrame (g, width, height, editor);
}

void MyTagsTextEditLookAndFeel::drawTagsTextEditorBackground (juce::Graphics& g, int width, int height, VTTagsTextEditor&)
{
    if (g.isClipEmpty())
        return;
    const auto path = getFramePath (width, height, m_listBoxVisible);
    if (path.isEmpty())
        return;
    g.setColour (VTContentDialogs::getTextEditorBackgroundColour());
    g.fillPath (path);
}

void MyTagsTextEditLookAndFeel::drawTagsTextEditorOutline (juce::Graphics& g, int width, int height, VTTagsTextEditor& editor)
{
    strokeFrame (g, width, height, editor);
}

void MyTagsTextEditLookAndFeel::strokeFrame (juce::Graphics& g, int width, int height, const juce::Component& component) const
{
    g.setColour (getOutlineColour (component.isEnabled()));
    g.strokePath (getFramePath (width, height, m_listBoxVisible),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
MyComboBoxButtonLookAndFeel::~MyComboBoxButtonLookAndFeel() = default;

juce::Colour MyComboBoxButtonLookAndFeel::getArrowColour (bool highlighted)
{
    return highlighted ? juce::Colours::white : juce::Colours::white.darker (0.4f);
}

void MyComboBoxButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                        bool highlighted, bool)
{
    // The glyph is a code point of the icon font, so this font has to be set before the text is
    // drawn. The direction comes from the button's toggle state, which therefore has to follow the
    // list being open.
    g.setFont (VTIcomoonIcons::getFont().withHeight (18.0f));
    g.setColour (getArrowColour (highlighted));
    g.drawFittedText (juce::String::charToString ((juce::juce_wchar)getArrowGlyph (button.getToggleState())),
                      juce::Rectangle<int> (0, 0, button.getWidth(), button.getHeight()), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
bool HideListBoxMouseListener::isEditorPart (const juce::String& componentName)
{
    // The match is case-sensitive and on the prefix: "tag3" counts as a part of the field, "Tag3"
    // does not. An empty name matches neither prefix, so a press on an unnamed component updates
    // the field.
    return componentName.startsWith ("tag") || componentName.startsWith ("delete");
}

void HideListBoxMouseListener::mouseDown (const juce::MouseEvent& e)
{
    // The component first pressed is asked for, not the one this listener is attached to, since a
    // listener on the whole content also hears its children's presses.
    const auto* origin = e.originalComponent;
    if (isEditorPart (origin != nullptr ? origin->getName() : juce::String()))
        return;
    m_editor.update();
}

//==============================================================================
namespace VTContentDialogs
{
juce::Colour getTextEditorBackgroundColour()
{
    return COLOUR_TEXT_EDITOR_BG;
}

juce::Image getBackgroundImage()
{
    // Decoded once and kept for the process: the image cache lets go of a picture no one has held for a few
    // seconds, and decoding this one again (2.7 MB of pixels, mapped afresh) would delay each dialog opened later.
    static const juce::Image kept
        = juce::ImageCache::getFromMemory (BinaryData::DialogBackground_png, BinaryData::DialogBackground_pngSize);
    return kept;
}

void paintBackground (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::Image& picture)
{
    const auto area = bounds.toFloat();
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8)0xCC));
    g.fillRoundedRectangle (area, 7.0f);

    juce::Path clip;
    clip.addRoundedRectangle (area, 7.0f);
    // The state is saved before the clip is narrowed, so the caller gets its own clip back on
    // return. With no valid picture the grey fill drawn above remains as the background.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    if (picture.isValid())
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
}

void installTagsEditor (VTTagsTextEditor& editor, VTTagsTextEditor::Listener* listener)
{
    // Each field gets a frame look of its own, because the look holds whether the list is open; a
    // shared one would square the corners of every field using it.
    editor.setTagsLookAndFeel (std::make_unique<MyTagsTextEditLookAndFeel>());
    editor.setDropdownButtonLookAndFeel (std::make_unique<MyComboBoxButtonLookAndFeel>());
    editor.setDropdownButtonVisible (true);
    if (listener != nullptr)
        editor.addListener (listener);
}

// The font shrinks in half-point steps and never grows: from 12 it tries 11.5, then 11, and stops
// there even if a text is still too wide. With no texts it stays as it was.
void fitSwitchText (VTIconWithTextToggleButton& button, int width, const juce::StringArray& texts)
{
    auto& look = button.getIconWithTextLookAndFeel();
    const auto fits = [&]
    {
        for (const auto& text : texts)
            if (look.getWidthHolding (text, 6) > width)
                return false;
        return true;
    };
    while (!fits() && look.m_font.getHeight() > 11.0f)
        look.m_font = look.m_font.withHeight (look.m_font.getHeight() - 0.5f);
}

namespace
{
/** Kept for the process: most dialogs find the library's tags as they were and share one vocabulary, and a change
    of a few tags updates it rather than sorting and lower-casing a large list again. */
TagFieldVocabulary& keptVocabulary()
{
    // Built on first use, so the handler installed during static initialisation can call this
    // whatever the order in which other statics are made.
    static TagFieldVocabulary kept;
    return kept;
}

std::shared_ptr<TagsListModel> libraryTags()
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->m_tagsModel : nullptr;
}

/** After each write of the library's tag list, the vocabulary is brought up to date on the writer's thread, so a
    dialog finds it made. While the manager is being made (it writes the stored list then), its list is the one
    written. */
[[maybe_unused]] const bool updatedByTheListsWriters = []
{
    TagsListModel::setChangeHandler (
        [] (TagsListModel& list)
        {
            auto* manager = MediaLibManager::getInstanceWithoutCreating();
            // Other tag lists are ignored: the vocabulary publishes one list at a time, so taking
            // in another would displace the library's and make the next dialog read the list
            // itself.
            if (manager == nullptr || manager->m_tagsModel.get() == &list)
                keptVocabulary().update (list);
        });
    return true;
}();
} // namespace

std::shared_ptr<const VTObjectTextEditorListBox::Vocabulary> getTagFieldVocabulary()
{
    // The temporary shared pointer keeps the list alive for the whole call. Without a manager the
    // list is null and the result is an empty vocabulary, not a null pointer, so callers may
    // dereference it.
    return keptVocabulary().of (libraryTags().get());
}

// The list is taken once, here, and held, so the destructor unregisters from the same list. If
// there is no manager yet, nothing is registered and the field is not followed later.
TagVocabularyFollower::TagVocabularyFollower (VTTagsTextEditor& field) : m_field (field), m_tags (libraryTags())
{
    if (m_tags != nullptr)
        m_tags->addListener (this);
}

TagVocabularyFollower::~TagVocabularyFollower()
{
    if (m_tags != nullptr)
        m_tags->removeListener (this);
}

void TagVocabularyFollower::modelChanged()
{
    auto vocabulary = getTagFieldVocabulary();
    // Comparing addresses is enough: a vocabulary that is still handed out is not changed in
    // place, so the same object means the same texts.
    if (vocabulary.get() != m_field.getListBox().getVocabulary().get())
        m_field.setTotalStrings (std::move (vocabulary));
}

juce::Array<juce::String> getTagVocabulary()
{
    return getTagFieldVocabulary()->texts;
}

juce::Array<FoundTag> findTags (const std::vector<juce::String>& texts)
{
    juce::Array<FoundTag> found;
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return found;
    // Two texts naming the same tag give two entries; duplicates are not merged here.
    for (const auto& text : texts)
        if (auto tag = manager->getTagByName (text))
            found.add ({ tag, text });
    return found;
}

int wireIdOf (const VTMediaLibTag& tag)
{
    // An offline tag with id 42 gives -42, an online one 42.
    return tag.offline ? -tag.id : tag.id;
}

InputErrorSink& inputErrorSink()
{
    // Returned by reference, so assigning to the result replaces the alert for all later calls.
    static InputErrorSink sink = [] (const juce::String& message, juce::Component* associated)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Input error")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (associated),
                                      nullptr);
    };
    return sink;
}

void showInputError (const juce::String& message, juce::Component* associated)
{
    // An emptied sink drops the message; calling an empty std::function would throw.
    if (auto& sink = inputErrorSink())
        sink (message, associated);
}

FileChooser& fileChooser()
{
    static FileChooser chooser = [] (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                     std::function<void (const juce::File&)> done)
    {
        auto fc = std::make_shared<juce::FileChooser> (title, start, patterns, true, false);
        // The launch returns at once, so the callback captures the shared pointer to keep the
        // chooser alive until the user has answered; otherwise it would be destroyed on leaving
        // this function.
        fc->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [fc, done] (const juce::FileChooser& c) { done (c.getResult()); });
    };
    return chooser;
}
} // namespace VTContentDialogs
