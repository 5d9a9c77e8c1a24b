#pragma once

#include "app/VTUIModel.h"
#include "ui/home/HomePageSoundPackGridView.h"
#include "ui/packs/VTSoundPacksComponentView.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageLinkButton;
class HomePageSoundLibraryOpener;
class VTAutoShowHideHorizontalScrollbarViewport;
class VTViewportAutoScroller;

/** A pack section of the home page: the title, a link beside it and a pair of arrows on the right, above one
    horizontally scrolling row of pack tiles. The arrows page the row once it is wider than its viewport; a
    tile's preview goes through the window's preview player with the section as its play list and scrolls the
    tile into view. Subclasses give the model, the row's values and the link's target. The owner calls
    initializeUI() right after construction. Message thread. */
class HomePagePacks : public VTHideChildrenOnResizeComponent,
                      public HomePageSoundPackGridView::Listener,
                      public juce::Button::Listener,
                      public VTTwoWaysArrowButton::Listener,
                      public UIModel::VTUIModelDefaultListener,
                      public VTSoundPacksComponentView
{
public:
    HomePagePacks (const juce::String& componentName, const juce::String& title, const juce::String& linkText,
                   HomePageSoundLibraryOpener* opener);
    ~HomePagePacks() override;

    /** Builds the children; called once by the owner after construction. */
    void initializeUI();

    void resized() override;

    std::shared_ptr<PackModel> getPackModel() override;
    /** Previews the pack through the window's preview player and brings its tile into view. */
    void prelisten (int index, std::shared_ptr<VTSoundPack> pack) override;
    /** Sets m_packModel. */
    virtual void initializePackModel() = 0;
    /** Sets the row's values. */
    virtual void customizeGridView() = 0;
    void itemsReady() override;
    void leftArrowClicked() override;
    void rightArrowClicked() override;
    void appColourThemeChanged() override;

    /** Pages the row by the widest whole number of tiles that fits, wrapping at the ends; ignored while a
        paging glide runs. */
    void doHorizontalScroll (bool toRight);

    juce::Label* getTitle() const { return m_title.get(); }
    HomePageLinkButton* getLinkButton() const { return m_sideLinkButton.get(); }
    VTTwoWaysArrowButton* getArrows() const { return m_arrowsButton.get(); }
    VTAutoShowHideHorizontalScrollbarViewport* getViewport() const { return m_gridViewport.get(); }
    HomePageSoundPackGridView* getGridView() const { return m_gridView.get(); }
    bool isScrolling() const;

protected:
    /** Places the row and its viewport once resizing has ended. */
    void placeRow();

    juce::String m_titleText;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<VTAutoShowHideHorizontalScrollbarViewport> m_gridViewport;
    juce::String m_linkText;
    std::unique_ptr<HomePageLinkButton> m_sideLinkButton;
    std::unique_ptr<VTTwoWaysArrowButton> m_arrowsButton;
    std::unique_ptr<VTViewportAutoScroller> m_autoScroller;
    std::shared_ptr<PackModel> m_packModel;
    HomePageSoundLibraryOpener* m_opener;
    std::unique_ptr<HomePageSoundPackGridView> m_gridView;
    juce::BorderSize<int> m_margins { 0, 25, 5, 25 };

private:
    JUCE_DECLARE_NON_COPYABLE (HomePagePacks)
};

/** "Latest Releases": the packs manager's latest packs, eight tiles at most. */
class HomePageRecentPacks : public HomePagePacks
{
public:
    HomePageRecentPacks (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    void initializePackModel() override;
    void customizeGridView() override;
    void buttonClicked (juce::Button*) override;
};

/** "Popular Velkoras": the packs manager's popular packs in reverse order, eight tiles at most. */
class HomePagePopularPacks : public HomePagePacks
{
public:
    HomePagePopularPacks (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    void initializePackModel() override;
    void customizeGridView() override;
    void buttonClicked (juce::Button*) override;
};

/** "Curated Collections": the packs manager's curated collections in wide tiles. */
class HomePageCuratedCollections : public HomePagePacks
{
public:
    HomePageCuratedCollections (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    void initializePackModel() override;
    void customizeGridView() override;
    void buttonClicked (juce::Button*) override;
};
