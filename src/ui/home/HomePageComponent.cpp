#include "ui/home/HomePageComponent.h"

#include "app/VTUIModel.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

HomePageComponent::HomePageComponent (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : juce::Component (componentName), m_opener (opener)
{
    m_slideshow = std::make_unique<HomePageSlideshow> ("slideshow", opener);
    addAndMakeVisible (*m_slideshow);

    for (auto* category : { "Factory", "Sources", "Saved" })
    {
        auto* button = m_categoryButtons.add (new juce::TextButton (category, category));
        button->addListener (this);
        addAndMakeVisible (button);
    }
    setSize (800, 520);
}

HomePageComponent::~HomePageComponent()
{
    for (auto* button : m_categoryButtons)
        button->removeListener (this);
}

juce::Button* HomePageComponent::getCategoryButton (const juce::String& category) const
{
    for (auto* button : m_categoryButtons)
        if (button->getName() == category)
            return button;
    return nullptr;
}

void HomePageComponent::buttonClicked (juce::Button* button)
{
    if (m_opener != nullptr)
        m_opener->openSoundLibraryTab (button->getName(), true, "Recent");
}

void HomePageComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
    g.setColour (theme().getMainTitleFontColour());
    g.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (32.0f));
    g.drawText ("Home", getLocalBounds().reduced (32, 19).removeFromTop (45), juce::Justification::centredLeft, false);
}

void HomePageComponent::resized()
{
    auto area = getLocalBounds().reduced (32, 19);
    area.removeFromTop (45);
    m_slideshow->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 300)));
    area.removeFromTop (20);
    auto row = area.removeFromTop (34);
    for (auto* button : m_categoryButtons)
    {
        button->setBounds (row.removeFromLeft (140));
        row.removeFromLeft (15);
    }
}
