/*
 * Provides two rounded text fields, one with fixed dark colours and one whose text and outline
 * follow the app theme. They share font, indents and outline shape, but each paints through its
 * own look and feel, which the editor owns. Corner and outline settings are read at paint time, so
 * changing them only takes a repaint, whereas text colours are stored with the text and have to be
 * reapplied.
 */
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
// The alpha just below full keeps JUCE from treating the editor as opaque, so the parent still
// shows outside the rounded corners.
const juce::Colour BACKGROUND_COLOUR { 0xFE383B48 };
const juce::Colour HIGHLIGHT_COLOUR { 0xFED0E5FE };
const juce::Colour WHITE_BACKGROUND_COLOUR { 0xFEFFFFFF };

constexpr int fieldLeftIndent = 20;
constexpr int fieldTopIndent = 10;

juce::Font editorFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
}

juce::Path fieldShape (int width, int height, float radius)
{
    juce::Path shape;
    // The half pixel inset keeps a 1 pixel stroke, centred on the path, inside the bounds: at
    // width 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    shape.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, radius);
    return shape;
}
} // namespace

//==============================================================================
class VTModalWindowsTextEditor::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&) override
    {
        // Fills with the shared constant, so setting backgroundColourId on the editor does not
        // change the painted colour.
        g.setColour (COLOUR_TEXT_EDITOR_BG.withAlpha (1.0f));
        g.fillPath (fieldShape (width, height, m_cornerRadius));
    }

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override
    {
        if (m_outlineHidden)
            return;

        auto colour = COLOUR_TEXT_EDITOR_BG;
        // Disabled takes precedence over focus, and a focused read-only field keeps the plain
        // colour.
        if (! editor.isEnabled())
            colour = colour.brighter (0.4f);
        else if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
            colour = colour.darker (0.4f);

        // 0xCC is 204 of 255, so the outline is 80% opaque.
        g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
        g.strokePath (fieldShape (width, height, m_cornerRadius), juce::PathStrokeType (1.0f));
    }

    float m_cornerRadius = 22.0f;
    bool m_outlineHidden = false;
};

VTModalWindowsTextEditor::VTModalWindowsTextEditor (const juce::String& componentName, const juce::String& placeholderText,
                                                    juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter),
      m_lookAndFeel (std::make_unique<LookAndFeel>()),
      m_placeholder (placeholderText)
{
    setIndents (fieldLeftIndent, fieldTopIndent);
    setFont (editorFont());
    setColour (textColourId, TEXT_COLOUR);
    setColour (backgroundColourId, BACKGROUND_COLOUR);
    setColour (highlightColourId, HIGHLIGHT_COLOUR);
    setTextToShowWhenEmpty (m_placeholder, TEXT_COLOUR.brighter (0.4f));
    setLookAndFeel (m_lookAndFeel.get());
}

VTModalWindowsTextEditor::~VTModalWindowsTextEditor()
{
    setLookAndFeel (nullptr);
}

void VTModalWindowsTextEditor::paintOverChildren (juce::Graphics& g)
{
    // For a single line the base class paints both placeholder and outline. The multi-line branch
    // does not call it, so it has to paint both itself, starting the placeholder at the text
    // indents.
    if (! isMultiLine())
    {
        juce::TextEditor::paintOverChildren (g);
        return;
    }

    if (m_placeholder.isNotEmpty() && ! hasKeyboardFocus (false) && getTotalNumChars() == 0)
    {
        g.setColour (TEXT_COLOUR.brighter (0.4f));
        g.setFont (getFont());
        g.drawText (m_placeholder, juce::Rectangle<int> (fieldLeftIndent, fieldTopIndent, getWidth(), getHeight()),
                    juce::Justification::topLeft, true);
    }

    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}

// Fill and outline both read this radius, so they keep the same shape.
void VTModalWindowsTextEditor::setCornerRadius (float radius)
{
    m_lookAndFeel->m_cornerRadius = radius;
    repaint();
}

void VTModalWindowsTextEditor::setOutlineHidden (bool hidden)
{
    m_lookAndFeel->m_outlineHidden = hidden;
    repaint();
}

//==============================================================================
class VTWhiteModalWindowsTextEditor::LookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Left empty so that whatever lies behind the field shows through.
    void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId, true));
        g.strokePath (fieldShape (width, height, m_cornerRadius), juce::PathStrokeType (1.0f));
    }

    float m_cornerRadius = 7.0f;
};

VTWhiteModalWindowsTextEditor::VTWhiteModalWindowsTextEditor (const juce::String& componentName,
                                                              const juce::String& placeholderText)
    : juce::TextEditor (componentName), m_lookAndFeel (std::make_unique<LookAndFeel>()), m_placeholder (placeholderText)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setIndents (fieldLeftIndent, fieldTopIndent);
    setFont (editorFont());
    // Needs the font and the placeholder to be set already, because it restyles the text with
    // getFont() and passes the placeholder on again.
    applyThemeColours();
    setLookAndFeel (m_lookAndFeel.get());
}

VTWhiteModalWindowsTextEditor::~VTWhiteModalWindowsTextEditor()
{
    setLookAndFeel (nullptr);
}

void VTWhiteModalWindowsTextEditor::applyThemeColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto textColour = theme->getAddTagsTextFontColour();
    setColour (textColourId, textColour);
    setColour (backgroundColourId, WHITE_BACKGROUND_COLOUR);
    setColour (outlineColourId, theme->getAddTagsTextEditorOutlineColour());
    // The placeholder's colour is handed over by value, so it has to be sent again whenever the
    // theme changes.
    setTextToShowWhenEmpty (m_placeholder, textColour.brighter (0.4f));
    // Text already in the field keeps the colour it was entered with until it is restyled, so this
    // comes after the new text colour is set.
    refreshTextStyle();
}

void VTWhiteModalWindowsTextEditor::appColourThemeChanged()
{
    applyThemeColours();
    repaint();
}

// The true argument applies the current textColourId along with the font to all existing text.
void VTWhiteModalWindowsTextEditor::refreshTextStyle()
{
    // Restyles the text in place: clearing and setting it again would notify listeners twice, move the caret
    // and drop the undo history.
    applyFontToAllText (getFont(), true);
}
