/*
 * Stacks the home page's sections in one column. The constructor creates them and gives them their
 * fixed heights, from which updateFeaturesState derives the page height; parentSizeChanged then
 * takes the parent's width and places the sections from top to bottom. The height must be set
 * before that layout, because sections are cut to the space the page has.
 */
#include "ui/home/HomePageComponent.h"

#include "core/Feature.h"
#include "ui/home/HomePageGenres.h"
#include "ui/home/HomePageMoods.h"
#include "ui/home/HomePagePacks.h"
#include "ui/home/HomePagePopularSounds.h"
#include "ui/home/HomePageSlideshow.h"

HomePageComponent::HomePageComponent (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : juce::Component (componentName)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_slideshow = std::make_unique<HomePageSlideshow> ("Slideshow", opener);
    m_recentPacks = std::make_unique<HomePageRecentPacks> ("Latest Releases", opener);
    // HomePageGenres does this in its own constructor; the pack rows have it called here, once
    // they are constructed.
    m_recentPacks->initializeUI();
    m_popularPacks = std::make_unique<HomePagePopularPacks> ("Popular Velkoras", opener);
    m_popularPacks->initializeUI();
    m_popularSounds = std::make_unique<HomePagePopularSounds> ("Popular Sounds", opener);
    m_curatedCollections = std::make_unique<HomePageCuratedCollections> ("Curated Collections", opener);
    m_curatedCollections->initializeUI();
    m_genres = std::make_unique<HomePageGenres> ("Genres", opener);
    m_moods = std::make_unique<HomePageMoods> ("Moods", opener);

    const std::pair<juce::Component*, int> sections[] = {
        { m_slideshow.get(), slideshowHeight },
        { m_recentPacks.get(), recentPacksHeight },
        { m_popularPacks.get(), popularPacksHeight },
        { m_popularSounds.get(), popularSoundsHeight },
        { m_curatedCollections.get(), curatedCollectionsHeight },
        { m_genres.get(), genresHeight },
        { m_moods.get(), moodsHeight },
    };
    for (const auto& [section, height] : sections)
    {
        // The width of 0 is provisional until the page is laid out in a parent. The height must be
        // set now, because updateFeaturesState sums the actual heights.
        section->setSize (0, height);
        addAndMakeVisible (*section);
    }

    updateFeaturesState();
}

// Defined here, where the section types are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
HomePageComponent::~HomePageComponent()
{
    m_moods.reset();
    m_genres.reset();
    m_curatedCollections.reset();
    m_popularSounds.reset();
    m_popularPacks.reset();
    m_recentPacks.reset();
    m_slideshow.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void HomePageComponent::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultGridViewBackgroundColour());
}

void HomePageComponent::appColourThemeChanged()
{
    repaint();
}

void HomePageComponent::parentSizeChanged()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    setBounds (getX(), getY(), parent->getWidth(), getHeight());

    auto area = getLocalBounds();
    const auto place = [&area] (juce::Component& section, int wanted)
    { section.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), wanted))); };
    const auto skip = [&area] (int gap) { area.removeFromTop (juce::jmin (area.getHeight(), gap)); };

    place (*m_slideshow, slideshowHeight);
    skip (21);
    place (*m_recentPacks, recentPacksHeight);
    place (*m_popularPacks, popularPacksHeight);
    skip (7);
    place (*m_popularSounds, popularSoundsHeight);
    // While hidden, the section takes no space and the genres move up. It keeps its earlier
    // height, ready for being shown again.
    if (m_curatedCollections->isVisible())
        place (*m_curatedCollections, curatedCollectionsHeight);
    place (*m_genres, genresHeight);
    skip (7);
    place (*m_moods, moodsHeight);
}

void HomePageComponent::updateFeaturesState()
{
    m_curatedCollections->setVisible (getFeatureState (Feature::homePageCollections) == FeatureState::enabled);

    // The fixed heights add up to 1603, and extraHeight makes that 1649, or 1902 with the curated
    // collections. The 46 extra cover the gaps of 21, 7 and 7 in parentSizeChanged and leave 11
    // below the last section. A changed gap needs a matching extraHeight.
    int height = m_slideshow->getHeight() + m_recentPacks->getHeight() + m_popularPacks->getHeight()
        + m_popularSounds->getHeight() + m_genres->getHeight() + m_moods->getHeight() + extraHeight;
    if (m_curatedCollections->isVisible())
        height += m_curatedCollections->getHeight();
    setBounds (getX(), getY(), getWidth(), height);

    if (getParentComponent() != nullptr)
        parentSizeChanged();
}
