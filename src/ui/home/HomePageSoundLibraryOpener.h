#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class VTSoundPack;

/** Opens the sound library tab: a category, a category filtered by a tag, or a pack (the home page, the sound
    page and the library panel navigate through it). */
class HomePageSoundLibraryOpener
{
public:
    virtual ~HomePageSoundLibraryOpener() = default;

    /** Opens the tab of the category, in grid view or list view, with the given sorting. */
    virtual void openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting) = 0;
    /** Opens the category and selects the tag of that name in the tag filters. */
    virtual void openSoundLibraryTabAndFilter (const juce::String& category, bool gridView, const juce::String& tagName) = 0;
    /** Leaves only the opened pack of the library panel on show. */
    virtual void openSoundLibraryTabForSoundPackView() = 0;
    /** Opens the pack in the library panel. */
    virtual void openSoundPack (const std::shared_ptr<VTSoundPack>& pack) = 0;
    /** Switches the library between grid and list; nothing by default. */
    virtual void openGridOrListView (bool gridView) { juce::ignoreUnused (gridView); }
};

/** Goes back to the home page. */
class HomePageOpener
{
public:
    virtual ~HomePageOpener() = default;
    virtual void openHomePage() = 0;
};
