#pragma once

// Whether the texts of a page show whole: every label, every empty text editor's hint and every glyph-and-text
// button, measured in the font it draws with and laid out as it lays its text out. A text that the component
// would shorten (an ellipsis in place of its end, lines dropped) or that its glyph would cover is reported, and so
// is a shown text or control laid out with no room, and a control that lies over another one beside it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace gallery
{
struct CutText
{
    juce::String component; ///< the component's path of names from the page down
    juce::String text;
    juce::String why;
};

/** The component's path of names from the root down, and its bounds in the root. */
juce::String pathOf (const juce::Component& component, const juce::Component& root);

/** Marks a component whose texts are data that it shortens on purpose when long (a breadcrumb squeezed on
    purpose, a long title): its texts and its children's are not checked. */
void mayShorten (juce::Component& component);

/** Marks every component under the root with that name as mayShorten does. */
void mayShortenNamed (juce::Component& root, const juce::String& name);

/** The texts of the visible components under the root that do not show whole. */
std::vector<CutText> findCutTexts (juce::Component& root);

/** True when the text, fitted into the area as Graphics::drawFittedText fits it, keeps every one of its
    characters (apart from white space). */
bool fitsWhole (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                int maximumLines, float minimumHorizontalScale);

/** True when the text, drawn on one line into the width as Graphics::drawText draws it, is not shortened. */
bool fitsOnOneLine (const juce::Font& font, const juce::String& text, int width);
} // namespace gallery
