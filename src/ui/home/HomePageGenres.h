#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HomePageSoundLibraryOpener;

/** The home page's "Instruments" section. For now an empty band of its height (325 px) in the page's background. */
class HomePageGenres : public juce::Component
{
public:
    HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageGenres() override;

    HomePageSoundLibraryOpener* getOpener() const { return m_opener; }

private:
    HomePageSoundLibraryOpener* m_opener;

    JUCE_DECLARE_NON_COPYABLE (HomePageGenres)
};
