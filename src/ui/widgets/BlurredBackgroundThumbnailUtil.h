#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Makes the wide, grey, blurred strip that pack headers draw behind their content. */
class BlurredBackgroundThumbnailUtil
{
public:
    BlurredBackgroundThumbnailUtil() = delete;

    /** The strip cut from the middle of the thumbnail (the default item thumbnail when it is null): half as high
        as it is wide, desaturated, darkened when asked, blurred, with the 24-pixel border where the blur fades
        cut off. Null when nothing is left. The thumbnail itself is not changed; the int is not used. */
    static juce::Image generateBlurredBackgroundThumbnail (const juce::Image& thumbnail, int unused = 0, bool darken = true);

    /** Asked between rows of a long piece of work: true when the work is to stop (its result is then null). */
    using ShouldStop = std::function<bool()>;

    /** The strip of a picture for headers at most `widest` pixels wide. A picture whose strip would be wider has
        its middle band averaged down first, so that the strip is `widest` wide, with the border and the blur
        scaled alike: shown at a header's width it looks as the full-size strip would, and a large picture costs
        no full-size strip. A picture no wider gives the very strip of generateBlurredBackgroundThumbnail. Null
        when nothing is left, or when `shouldStop` (asked before each row; may be empty) said stop. */
    static juce::Image makeStrip (const juce::Image& picture, bool darken, int widest, const ShouldStop& shouldStop);

    /** The strip fitted to a header's width: the band of it that keeps the proportions of width x 260, a third
        of the way down the rest, scaled to width x 260. Null for a null strip or no width. */
    static juce::Image fitToWidth (const juce::Image& strip, int width);

    /** How many strips and fits have been made in this process, and how many of them on the message thread. */
    struct Counts
    {
        int strips = 0, fits = 0, onMessageThread = 0;
        /** Strips left unfinished because they were told to stop. */
        int stopped = 0;
    };
    static Counts counts();
};
