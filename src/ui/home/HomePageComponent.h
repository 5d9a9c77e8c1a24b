#pragma once

#include "app/VTUIModel.h"
#include "core/FeatureFlaggable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageCuratedCollections;
class HomePageGenres;
class HomePageMoods;
class HomePagePopularPacks;
class HomePagePopularSounds;
class HomePageRecentPacks;
class HomePageSlideshow;
class HomePageSoundLibraryOpener;

/** The samples tab's landing page: the slideshow, the "Latest Releases", "Popular Velkoras" and (while its flag
    is enabled) "Curated Collections" pack rows, "Popular Sounds", "Instruments" and "Moods", stacked at fixed
    heights. It is as wide as its viewport and as tall as its sections; it lays out when its parent's size
    changes and when the flags change. Message thread. */
class HomePageComponent : public juce::Component, public UIModel::VTUIModelDefaultListener, public FeatureFlaggable
{
public:
    HomePageComponent (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageComponent() override;

    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override;
    void appColourThemeChanged() override;
    void updateFeaturesState() override;

    /** The slideshow, still owned by the page. */
    HomePageSlideshow* getSlideshow() const { return m_slideshow.get(); }
    HomePageRecentPacks* getRecentPacks() const { return m_recentPacks.get(); }
    HomePagePopularPacks* getPopularPacks() const { return m_popularPacks.get(); }
    HomePagePopularSounds* getPopularSounds() const { return m_popularSounds.get(); }
    HomePageCuratedCollections* getCuratedCollections() const { return m_curatedCollections.get(); }
    HomePageGenres* getGenres() const { return m_genres.get(); }
    HomePageMoods* getMoods() const { return m_moods.get(); }

    static constexpr int slideshowHeight = 247;
    static constexpr int recentPacksHeight = 355;
    static constexpr int popularPacksHeight = 283;
    static constexpr int popularSoundsHeight = 203;
    static constexpr int curatedCollectionsHeight = 253;
    static constexpr int genresHeight = 325;
    static constexpr int moodsHeight = 190;
    /** The gaps between the sections and the empty band below the last. */
    static constexpr int extraHeight = 46;

private:
    std::unique_ptr<HomePageSlideshow> m_slideshow;
    std::unique_ptr<HomePageRecentPacks> m_recentPacks;
    std::unique_ptr<HomePagePopularPacks> m_popularPacks;
    std::unique_ptr<HomePagePopularSounds> m_popularSounds;
    std::unique_ptr<HomePageCuratedCollections> m_curatedCollections;
    std::unique_ptr<HomePageGenres> m_genres;
    std::unique_ptr<HomePageMoods> m_moods;

    JUCE_DECLARE_NON_COPYABLE (HomePageComponent)
};
