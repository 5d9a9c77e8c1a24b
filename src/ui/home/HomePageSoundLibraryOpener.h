#pragma once

#include <juce_core/juce_core.h>

/** Opens the sound library tab of a category (typing on the home page goes there). */
class HomePageSoundLibraryOpener
{
public:
    virtual ~HomePageSoundLibraryOpener() = default;

    /** Opens the tab of the category, in grid view or list view, with the given sorting. */
    virtual void openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting) = 0;
};
