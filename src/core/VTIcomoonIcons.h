#pragma once

namespace juce
{
class Font;
}

/** The glyphs of the application's icon font, and the font itself. */
struct VTIcomoonIcons
{
    /** A glyph, as its code point in the icon font; 0 stands for no glyph. */
    enum ICON : int
    {
        NONE = 0, ///< no glyph: a row that receives it shows no icon
        QUEUED = 0xE995 ///< shown with a task that waits for its turn
    };

    /** A copy of the icon font at its default height; the caller sets the height it draws at.
        The typeface is made from the embedded font once, on the first call (include juce_graphics to use it). */
    static juce::Font getFont();

    VTIcomoonIcons() = delete;
};
