#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HomePageSoundLibraryOpener;

/** The slideshow at the top of the home page, in its least form: a band that moves to its next slide on each
    timer tick (the samples tab starts the timer with a period of 6500 ms while the home page shows). */
class HomePageSlideshow : public juce::Component, public juce::Timer
{
public:
    HomePageSlideshow (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageSlideshow() override;

    int getCurrentSlide() const { return m_currentSlide; }
    static constexpr int numSlides = 3;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

private:
    HomePageSoundLibraryOpener* m_opener;
    int m_currentSlide = 0;

    JUCE_DECLARE_NON_COPYABLE (HomePageSlideshow)
};
