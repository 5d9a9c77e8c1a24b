#pragma once

// Whether the texts of a page, as they are painted, stand clear: the page is painted once through a context that
// notes every glyph (of the texts and of the icon font) and every shape, with the component that painted it and
// the clip it was painted in. Reported are
//   - a glyph cut by the edge of its component or of a parent (a letter shown in part, an icon's sliver, a text
//     running on beyond its box without an ellipsis), or by the edge of the page (the window); a parent that
//     scrolls may cut rows above and below it;
//   - two texts, or a text and an icon (a glyph of the icon font or a picture), that overlap or touch;
//   - a text that crosses or touches the outline of its box, a shape drawn under it by its component or a parent
//     (a frame, a pill), or reaches into a pill's rounded end;
//   - an in-window dialog that does not lie wholly inside its window.
#include "TextFit.h"

namespace gallery
{
/** The painted texts of the root and of the visible components under it that do not stand clear. */
std::vector<CutText> findTextCollisions (juce::Component& root);
} // namespace gallery
