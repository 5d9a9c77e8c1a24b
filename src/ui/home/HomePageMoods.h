#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HomePageSoundLibraryOpener;

/** The home page's "Moods" section. For now an empty band of its height (190 px) in the page's background. */
class HomePageMoods : public juce::Component
{
public:
    HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageMoods() override;

    HomePageSoundLibraryOpener* getOpener() const { return m_opener; }

private:
    HomePageSoundLibraryOpener* m_opener;

    JUCE_DECLARE_NON_COPYABLE (HomePageMoods)
};
