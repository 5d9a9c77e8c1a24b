#include "TextFit.h"

#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"

namespace gallery
{
namespace
{
juce::String withoutWhiteSpace (const juce::String& text)
{
    juce::String kept;
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c))
            kept << juce::String::charToString (c);
    return kept;
}

/** True when the component and every parent below the root is visible and has an area (the root itself need not
    be on the screen). */
bool shows (const juce::Component& component, const juce::Component& root)
{
    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        if (! c->isVisible() || c->getWidth() <= 0 || c->getHeight() <= 0)
            return false;
    return true;
}

juce::String need (const juce::Font& font, const juce::String& text, int width)
{
    return "needs " + juce::String (font.getStringWidthFloat (text), 1) + " px in " + font.getTypefaceName() + " "
         + juce::String (font.getHeight(), 1) + ", has " + juce::String (width);
}

void checkLabel (juce::Label& label, const juce::Component& root, std::vector<CutText>& found)
{
    if (label.isBeingEdited() || label.getText().isEmpty())
        return;

    auto& look = label.getLookAndFeel();
    const auto font = look.getLabelFont (label);
    const auto area = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    if (! fitsWhole (font, label.getText(), area, label.getJustificationType(), lines, label.getMinimumHorizontalScale()))
        found.push_back ({ pathOf (label, root), label.getText(),
                           need (font, label.getText(), area.getWidth()) + " on " + juce::String (lines) + " line(s)" });
}

void checkEditorHint (juce::TextEditor& editor, const juce::Component& root, std::vector<CutText>& found)
{
    const auto hint = editor.getTextToShowWhenEmpty();
    if (hint.isEmpty() || editor.getTotalNumChars() > 0)
        return;

    const auto width = editor.getWidth() - editor.getLeftIndent();
    if (! fitsOnOneLine (editor.getFont(), hint, width))
        found.push_back ({ pathOf (editor, root), hint, need (editor.getFont(), hint, width) });
}

/** How far a rounded background insets the text and glyph areas of a glyph-and-text button: x and width. */
std::pair<int, int> cornerInset (const VTIconWithTextLookAndFeel& look)
{
    if (! (look.m_drawBackground || look.m_drawBackgroundOnHover) || look.m_cornerSize <= 0.0f)
        return { 0, 0 };
    const auto t = juce::jmin (1.5f, look.m_cornerSize / 2.0f);
    return { -(int) (2.0f * t), (int) (4.0f * t) };
}

/** A text laid out as Graphics::drawFittedText lays it out (minimum horizontal scale 1). */
struct FittedText
{
    bool whole = false;       ///< every character apart from white space shows
    bool wordBroken = false;  ///< a line ends inside a word
    float smallestFont = 0.0f;
    juce::Rectangle<float> ink; ///< the bounds of the glyphs that are not white space
};

FittedText layOutFitted (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines)
{
    FittedText laid;
    laid.smallestFont = font.getHeight();
    if (area.isEmpty())
        return laid;

    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                               (float) area.getHeight(), justification, maximumLines, 1.0f);
    // A line ends inside a word when no white space of the text lies between its last glyph and the next line's
    // first (the framework leaves out the space at which it breaks a line).
    juce::String shown;
    const auto trimmed = text.trim();
    int position = -1;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto& glyph = arrangement.getGlyph (i);
        shown << juce::String::charToString (glyph.getCharacter());
        laid.smallestFont = juce::jmin (laid.smallestFont, glyph.getBounds().getHeight());
        const auto next = trimmed.indexOfChar (position + 1, glyph.getCharacter());
        if (i > 0 && glyph.getBaselineY() != arrangement.getGlyph (i - 1).getBaselineY() && next > position
            && ! trimmed.substring (position + 1, next).containsAnyOf (" \t"))
            laid.wordBroken = true;
        position = juce::jmax (position, next);
        if (! glyph.isWhitespace())
            laid.ink = laid.ink.isEmpty() ? glyph.getBounds() : laid.ink.getUnion (glyph.getBounds());
    }
    laid.whole = withoutWhiteSpace (shown) == withoutWhiteSpace (text);
    return laid;
}

void checkGlyphButton (juce::Button& button, VTIconWithTextLookAndFeel& look, const juce::Component& root,
                       std::vector<CutText>& found)
{
    const auto text = button.getButtonText();
    if (text.isEmpty())
        return;

    using L = VTIconWithTextLookAndFeel;
    switch (look.m_textPosition)
    {
        case L::TEXT_LEFT:
        case L::TEXT_RIGHT:
        {
            // The glyph sits at one end and the text, fitted on up to two lines, at the other: every character shows,
            // a line breaks only between words, the text is not made smaller than 12 and the glyph does not meet it.
            const auto textLeft = look.m_textPosition == L::TEXT_LEFT;
            const auto [dx, dw] = cornerInset (look);
            const juce::Rectangle<int> area (look.m_margin + dx, 0, button.getWidth() - 2 * look.m_margin - dw, button.getHeight());
            const auto laid = layOutFitted (look.m_font, text, area,
                                            textLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2);
            const auto glyph = look.getGlyphInkWidth();
            const auto clear = textLeft ? laid.ink.getRight() + 2.0f <= (float) area.getRight() - glyph
                                        : laid.ink.getX() >= (float) area.getX() + glyph + 2.0f;
            if (! laid.whole)
                found.push_back ({ pathOf (button, root), text, need (look.m_font, text, area.getWidth()) + " on 2 line(s)" });
            else if (laid.wordBroken)
                found.push_back ({ pathOf (button, root), text, "a word is broken between two lines" });
            else if (laid.smallestFont < 12.0f)
                found.push_back ({ pathOf (button, root), text,
                                   "is drawn at " + juce::String (laid.smallestFont, 1) + " to fit its lines" });
            else if (! clear)
                found.push_back ({ pathOf (button, root), text,
                                   "the glyph covers the text: its ink reaches " + laid.ink.toString() + " in a button "
                                       + juce::String (button.getWidth()) + " wide" });
            break;
        }
        case L::TEXT_AFTER_ICON:
        {
            const auto width = button.getWidth() - look.m_textX;
            if (! fitsOnOneLine (look.m_font, text, width))
                found.push_back ({ pathOf (button, root), text, need (look.m_font, text, width) });
            break;
        }
        case L::TEXT_ONLY:
        case L::TEXT_BELOW:
        {
            const juce::Rectangle<int> area (look.m_margin, 0, button.getWidth() - 2 * look.m_margin, button.getHeight());
            if (! fitsWhole (look.m_font, text, area, juce::Justification::centred, 2, 1.0f))
                found.push_back ({ pathOf (button, root), text, need (look.m_font, text, area.getWidth()) });
            break;
        }
        case L::ICON_ONLY:
        default:
            break;
    }
}

const juce::Identifier mayShortenProperty ("galleryMayShorten");

/** A control the user reads or clicks: a button, a combo box, a text editor, or a field that holds one (a search
    field). */
bool isControl (const juce::Component& component)
{
    if (dynamic_cast<const juce::Button*> (&component) != nullptr || dynamic_cast<const juce::ComboBox*> (&component) != nullptr
        || dynamic_cast<const juce::TextEditor*> (&component) != nullptr)
        return true;
    for (auto* child : component.getChildren())
        if (dynamic_cast<const juce::TextEditor*> (child) != nullptr)
            return true;
    return false;
}

/** The text a control shows, for the report. */
juce::String textOf (const juce::Component& component)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText();
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText();
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&component))
        return box->getText();
    return {};
}

/** A text, or a field the user types into or picks from, that is meant to show but was laid out with no room at
    all (a glyph-only button may give way in a narrow row). */
void checkRoom (juce::Component& component, const juce::Component& root, std::vector<CutText>& found)
{
    const auto text = textOf (component);
    const auto isField = isControl (component) && dynamic_cast<const juce::Button*> (&component) == nullptr;
    if ((text.isNotEmpty() || isField) && (component.getWidth() <= 0 || component.getHeight() <= 0))
        found.push_back ({ pathOf (component, root), text, "is shown but given no room" });
}

/** Controls side by side in one parent must not lie over each other. */
void checkOverlaps (juce::Component& parent, const juce::Component& root, std::vector<CutText>& found)
{
    std::vector<juce::Component*> controls;
    for (auto* child : parent.getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty() && ! child->getProperties().contains (mayShortenProperty)
            && isControl (*child))
            controls.push_back (child);

    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            // One control set inside another (a close button in the corner of a panel) is placed there on purpose.
            if (const auto a = controls[i]->getBounds(), b = controls[j]->getBounds();
                a.intersects (b) && ! a.contains (b) && ! b.contains (a))
                found.push_back ({ pathOf (*controls[j], root), textOf (*controls[j]),
                                   "lies over " + pathOf (*controls[i], root)
                                       + (textOf (*controls[i]).isNotEmpty() ? " \"" + textOf (*controls[i]) + "\"" : juce::String()) });
}

void visit (juce::Component& component, const juce::Component& root, std::vector<CutText>& found)
{
    if (component.getProperties().contains (mayShortenProperty))
        return;
    if (&component != &root && component.isVisible() && component.getParentComponent() != nullptr
        && shows (*component.getParentComponent(), root) && (component.getWidth() <= 0 || component.getHeight() <= 0))
    {
        checkRoom (component, root, found);
        return;
    }
    if (! shows (component, root))
        return;

    checkOverlaps (component, root, found);

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        checkLabel (*label, root, found);
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        checkEditorHint (*editor, root, found);
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
        if (auto* look = dynamic_cast<VTIconWithTextLookAndFeel*> (&button->getLookAndFeel()))
            checkGlyphButton (*button, *look, root, found);

    for (auto* child : component.getChildren())
        visit (*child, root, found);
}
} // namespace

juce::String pathOf (const juce::Component& component, const juce::Component& root)
{
    juce::StringArray names;
    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        names.insert (0, c->getName().isNotEmpty() ? c->getName() : juce::String ("(unnamed)"));
    return names.joinIntoString ("/") + " at " + root.getLocalArea (&component, component.getLocalBounds()).toString();
}

void mayShorten (juce::Component& component)
{
    component.getProperties().set (mayShortenProperty, true);
}

void mayShortenNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            mayShorten (*child);
        mayShortenNamed (*child, name);
    }
}

bool fitsWhole (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                int maximumLines, float minimumHorizontalScale)
{
    if (area.isEmpty())
        return text.trim().isEmpty();

    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                               (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
    juce::String shown;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        shown << juce::String::charToString (arrangement.getGlyph (i).getCharacter());
    return withoutWhiteSpace (shown) == withoutWhiteSpace (text);
}

bool fitsOnOneLine (const juce::Font& font, const juce::String& text, int width)
{
    // The framework shortens a line whose glyphs run more than a pixel past the width.
    return font.getStringWidthFloat (text) <= (float) width + 1.0f;
}

std::vector<CutText> findCutTexts (juce::Component& root)
{
    std::vector<CutText> found;
    visit (root, root, found);
    return found;
}
} // namespace gallery
