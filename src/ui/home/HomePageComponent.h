#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageSlideshow;
class HomePageSoundLibraryOpener;

/** The home page in its least form: a title, the slideshow, and one button per library category that opens the
    category through the opener. */
class HomePageComponent : public juce::Component, private juce::Button::Listener
{
public:
    HomePageComponent (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageComponent() override;

    HomePageSlideshow* getSlideshow() const { return m_slideshow.get(); }
    /** The category buttons, named after their category. */
    juce::Button* getCategoryButton (const juce::String& category) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;

    HomePageSoundLibraryOpener* m_opener;
    std::unique_ptr<HomePageSlideshow> m_slideshow;
    juce::OwnedArray<juce::TextButton> m_categoryButtons;

    JUCE_DECLARE_NON_COPYABLE (HomePageComponent)
};
