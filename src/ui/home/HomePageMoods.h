#pragma once

#include "ui/home/HomePageTagSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The home page's "Moods" section: the title and a pair of arrows above one horizontally scrolling row of picture
    buttons, one per mood tag of the library that has a picture, each captioned in white. A button opens the
    "Factory" category in list view filtered by its mood; the arrows page the row and wrap at the ends. Message
    thread. */
class HomePageMoods : public HomePageTagSection
{
public:
    HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageMoods() override;

    static constexpr int buttonWidth = 180;
    static constexpr int buttonHeight = 102;
    static constexpr int buttonGap = 12;

    class MoodsGridView;

private:
    void initializeUI();

    JUCE_DECLARE_NON_COPYABLE (HomePageMoods)
};
