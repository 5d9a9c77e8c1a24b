#include "ui/home/HomePageSlideshow.h"

#include "app/VTUIModel.h"

HomePageSlideshow::HomePageSlideshow (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : juce::Component (componentName), m_opener (opener)
{
}

HomePageSlideshow::~HomePageSlideshow()
{
    stopTimer();
}

void HomePageSlideshow::timerCallback()
{
    m_currentSlide = (m_currentSlide + 1) % numSlides;
    repaint();
}

void HomePageSlideshow::paint (juce::Graphics& g)
{
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto gradient = theme.getDetailPageHeaderBackgroundGradient();
    g.setGradientFill (
        juce::ColourGradient (gradient.first, 0.0f, 0.0f, gradient.second, (float)getWidth(), (float)getHeight(), false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // One dot per slide, the current one filled.
    const auto dot = 8.0f;
    auto x = (float)getWidth() / 2.0f - (float)numSlides * dot;
    for (int i = 0; i < numSlides; ++i, x += dot * 2.0f)
    {
        g.setColour (theme.getMainTitleFontColour().withAlpha (i == m_currentSlide ? 1.0f : 0.35f));
        g.fillEllipse (x, (float)getHeight() - 2.5f * dot, dot, dot);
    }
}
