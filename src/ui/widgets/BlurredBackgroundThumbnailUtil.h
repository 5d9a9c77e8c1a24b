#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes the wide, grey, blurred strip that pack headers draw behind their content. */
class BlurredBackgroundThumbnailUtil
{
public:
    BlurredBackgroundThumbnailUtil() = delete;

    /** The strip cut from the middle of the thumbnail (the default item thumbnail when it is null): half as high
        as it is wide, desaturated, darkened when asked, blurred, with the 24-pixel border where the blur fades
        cut off. Null when nothing is left. The thumbnail itself is not changed; the int is not used. */
    static juce::Image generateBlurredBackgroundThumbnail (const juce::Image& thumbnail, int unused = 0, bool darken = true);
};
