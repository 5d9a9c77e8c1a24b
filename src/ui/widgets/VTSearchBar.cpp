/*
 * Builds a pill-shaped search field from a text editor, a clear button and a painted magnifier.
 * The editor's own background and outlines are transparent, so the pill drawn by paint shows
 * through it. Colours are pushed into the children by updateColours, once at construction and
 * again when the theme changes, while the pill reads the theme as it paints. The layout constants
 * are shared by resized and getWidthHolding, and the two must change together. A click on the
 * clear button empties the editor, whose own listeners learn of it as they would of typing.
 */
#include "ui/widgets/VTSearchBar.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
constexpr auto magnifierGlyph = (VTIcomoonIcons::ICON) 0xE956;
constexpr auto clearGlyph = (VTIcomoonIcons::ICON) 0xEA0D;

const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// The layout of resized(): the magnifier's room at the left, the clear button's at the right, the gap before
// it, and the field's own indent before its text.
constexpr int magnifierRoom = 30, clearButtonRoom = 24, clearButtonGap = 6, textIndent = 4;
constexpr float fontHeight = 18.5f, minimumFontHeight = 12.0f;
} // namespace

const juce::String VTSearchBar::hintText { "Search..." };

VTSearchBar::VTSearchBar()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    // The editor gets its own plain look-and-feel, so one set on a parent does not alter it.
    editorLookAndFeel = std::make_unique<juce::LookAndFeel_V3>();
    searchTextEditor = std::make_unique<juce::TextEditor> ("searchTextEditor");
    searchTextEditor->setLookAndFeel (editorLookAndFeel.get());
    searchTextEditor->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProRegularItalic).withHeight (fontHeight));
    searchTextEditor->setMultiLine (false);
    searchTextEditor->setIndents (textIndent, 8);
    // Without a border the text starts exactly textIndent pixels into the editor, which
    // getWidthHolding and resized count on.
    searchTextEditor->setBorder (juce::BorderSize<int> (0));
    addAndMakeVisible (*searchTextEditor);

    closeButton = std::make_unique<VTIconWithTextButton> ("closeButton", clearGlyph, 15.0f, juce::String(),
                                                          VTIconWithTextLookAndFeel::ICON_ONLY);
    closeButton->getIconWithTextLookAndFeel().m_drawBackground = true;
    closeButton->getIconWithTextLookAndFeel().m_backgroundIsEllipse = true;
    closeButton->addListener (this);
    addChildComponent (*closeButton);

    updateColours();
}

// The editor is detached from its look-and-feel and destroyed before that object goes, so it is
// not left with a dangling pointer.
VTSearchBar::~VTSearchBar()
{
    closeButton->removeListener (this);
    closeButton.reset();
    searchTextEditor->setLookAndFeel (nullptr);
    searchTextEditor.reset();
    editorLookAndFeel.reset();
}

void VTSearchBar::updateColours()
{
    const auto& theme = appTheme();
    const auto text = theme.getSearchBarTextColour();

    searchTextEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentWhite);
    searchTextEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    searchTextEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    searchTextEditor->setColour (juce::TextEditor::textColourId, text);
    searchTextEditor->setColour (juce::CaretComponent::caretColourId, text);
    searchTextEditor->setColour (juce::TextEditor::highlightColourId, theme.getSearchBarHighlightColour());
    // The editor stores the hint together with its colour, so the hint must be set again for a new
    // theme to reach it.
    searchTextEditor->setTextToShowWhenEmpty (hintText, text);
    // Text already typed keeps the colour it was typed in: recolour it too.
    searchTextEditor->applyColourToAllText (text, true);

    closeButton->setColour (juce::TextButton::textColourOffId, text);
    closeButton->setColour (juce::TextButton::textColourOnId, text.brighter (0.4f));
    closeButton->setColour (juce::TextButton::buttonColourId, theme.getSearchBarButtonColour());
}

void VTSearchBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTSearchBar::buttonClicked (juce::Button* button)
{
    // The notification tells the editor's listeners about the emptied text, so an owner that
    // filters by it can react.
    if (button == closeButton.get())
        searchTextEditor->setText (juce::String(), juce::sendNotification);
}

// Points in the corners outside the pill do not count as hits and go to whatever lies behind. In a
// 200 by 30 bar the pill has radius 14 around (15, 15) at the left end, so (2, 2), about 18 pixels
// away, misses.
bool VTSearchBar::hitTest (int x, int y)
{
    const auto w = getWidth() - 2, h = getHeight() - 2;
    if (w <= 0 || h <= 0)
        return false;

    juce::Path pill;
    pill.addRoundedRectangle (1.0f, 1.0f, (float) w, (float) h, (float) h / 2.0f);
    return pill.contains ((float) x, (float) y);
}

void VTSearchBar::paint (juce::Graphics& g)
{
    const auto& theme = appTheme();
    const auto w = getWidth(), h = getHeight();

    g.setColour (theme.getSearchBarColour());
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, (float) h / 2.0f);

    g.setColour (theme.getSearchBarTextColour());
    g.setFont (VTIcomoonIcons::getFont().withHeight (15.0f * scale));
    g.drawFittedText (juce::String::charToString ((juce::juce_wchar) magnifierGlyph), (int) (10.0f * scale), 0, h, h,
                      juce::Justification::centredLeft, 1, 1.0f);
}

// Measures at the full font height even if the field is currently shrunk. A text 80.2 pixels wide
// gives 30 + 4 + 81 + 6 + 24 = 145; at that width resized makes the editor 85 wide, which leaves
// 81 after the indent.
int VTSearchBar::getWidthHolding (const juce::String& text) const
{
    return magnifierRoom + textIndent
        + (int)std::ceil (searchTextEditor->getFont().withHeight (fontHeight).getStringWidthFloat (text)) + clearButtonGap
        + clearButtonRoom;
}

void VTSearchBar::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto left = juce::jmin (w, magnifierRoom);
    const auto rest = w - left;
    const auto b = juce::jmin (rest, clearButtonRoom);

    // The button keeps its size of 24 and is shifted 5 pixels left of its room. At width 200 it
    // starts at 171, just after the editor's end at 170. At width 40 only 10 pixels of room are
    // left, and it is centred on them before the shift, starting at 18.
    closeButton->setBounds (w - b - (clearButtonRoom - b) / 2 - 5, (h - clearButtonRoom) / 2, clearButtonRoom, clearButtonRoom);
    const auto editorWidth = juce::jmax (0, rest - b - clearButtonGap);
    searchTextEditor->setBounds (left, -1, editorWidth, h);

    // In a narrow field the text is made smaller, by half points and not below 12, until "Search..." shows whole.
    auto font = searchTextEditor->getFont().withHeight (fontHeight);
    while (font.getHeight() > minimumFontHeight && font.getStringWidthFloat (hintText) > (float)(editorWidth - textIndent) + 1.0f)
        font = font.withHeight (font.getHeight() - 0.5f);
    if (font.getHeight() != searchTextEditor->getFont().getHeight())
    {
        // setFont affects text entered later, and applyFontToAllText changes what is already
        // there, so both are needed.
        searchTextEditor->setFont (font);
        searchTextEditor->applyFontToAllText (font);
    }
}
