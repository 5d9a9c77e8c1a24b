#pragma once

// A row of glyph-and-text buttons laid out at their nominal places (the places and sizes the owner gives them) when
// the room allows, and shared out across the room when it does not: each button keeps its text whole beside its
// glyphs, the texts step down together in half points (not below the smallest size) until the row fits, and the
// room left is shared among the gaps in proportion to the nominal ones. When even the smallest size leaves the row
// too long, a text of several words goes onto two lines in its button where the button's height holds them, and
// then, where the owner offers the room, the row breaks into two rows. No button vanishes, none lies over another
// and the order is kept.
#include "ui/lookandfeel/VTIconWithTextLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

struct VTButtonRowSlot
{
    juce::Component* button;
    VTIconWithTextLookAndFeel* look;
    juce::StringArray texts; ///< the texts the button must hold whole
    int nominalX; ///< from the row's nominal start
    int nominalWidth;
    float nominalFontHeight;
};

/** Two rows that a row too long for its room may break into: the first at firstY, reaching from the row's left to
    firstRight, and the second at secondY, between the row's left and right (what follows the row sits after its
    last button). */
struct VTButtonRowBreak
{
    int firstY;
    int secondY;
    int firstRight;
};

/** Places the slots' buttons in the row (y, height) between left and right. At the nominal start, the row keeps
    its nominal places (each button widened to hold its texts when its width is too narrow for our fonts); when it
    reaches past one end it moves in as a whole; when it is wider than the room it is shared out as described
    above, with gaps of at least `smallestGap`. */
void layOutButtonRow (const std::vector<VTButtonRowSlot>& slots, int nominalStart, int left, int right, int y, int height,
                      int smallestGap = 6, float smallestFont = 12.0f, std::optional<VTButtonRowBreak> rowBreak = {});
