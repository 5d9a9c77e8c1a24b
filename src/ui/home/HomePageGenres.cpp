#include "ui/home/HomePageGenres.h"

HomePageGenres::HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : juce::Component (componentName), m_opener (opener)
{
    setInterceptsMouseClicks (false, false);
}

HomePageGenres::~HomePageGenres() = default;
