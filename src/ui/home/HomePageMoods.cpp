#include "ui/home/HomePageMoods.h"

HomePageMoods::HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : juce::Component (componentName), m_opener (opener)
{
    setInterceptsMouseClicks (false, false);
}

HomePageMoods::~HomePageMoods() = default;
