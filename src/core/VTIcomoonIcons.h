#pragma once

/** The glyphs of the application's icon font. */
struct VTIcomoonIcons
{
    /** A glyph, as its code point in the icon font; 0 stands for no glyph. */
    enum ICON : int
    {
        NONE = 0, ///< no glyph: a row that receives it shows no icon
        QUEUED = 0xE995 ///< shown with a task that waits for its turn
    };
};
