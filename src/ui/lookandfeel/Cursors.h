#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's own mouse pointers, drawn here. The framework's standard copying pointer is not used: on this
    platform the framework decodes it from a GIF picture, and its GIF reader indexes before the start of its code
    table on every picture it decodes. */
namespace Cursors
{
/** The picture of the copying pointer: an arrow whose tip is at (1, 1), with a white plus on a dark disc at its
    lower right, on a transparent ground. */
juce::Image drawCopyingPicture();

/** The pointer of a drag that copies (files leaving the application, items dropped into a pack). */
juce::MouseCursor copying();
} // namespace Cursors
