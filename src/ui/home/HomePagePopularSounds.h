#pragma once

#include "app/VTUIModel.h"
#include "model/MediaLibListModel.h"
#include "ui/home/HomePageMediaFileGridView.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageLinkButton;
class HomePageSoundLibraryOpener;
class VTAutoShowHideHorizontalScrollbarViewport;
class VTViewportAutoScroller;

/** The home page's "Popular Sounds": the title, a "More" link and a pair of arrows above a horizontally
    scrolling grid of the media library manager's popular sounds, two rows of up to 40. The section neither
    loads nor reloads them. Message thread. */
class HomePagePopularSounds : public VTHideChildrenOnResizeComponent,
                              public HomePageMediaFileGridView::Listener,
                              public juce::Button::Listener,
                              public VTTwoWaysArrowButton::Listener,
                              public UIModel::VTUIModelDefaultListener
{
public:
    HomePagePopularSounds (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePagePopularSounds() override;

    void resized() override;
    void itemsReady() override;
    void buttonClicked (juce::Button*) override;
    void leftArrowClicked() override;
    void rightArrowClicked() override;
    void appColourThemeChanged() override;

    /** Pages the grid by whole columns, wrapping at the ends; ignored while a paging glide runs. */
    void doHorizontalScroll (bool toRight);

    juce::Label* getTitle() const { return m_title.get(); }
    HomePageLinkButton* getLinkButton() const { return m_sideLinkButton.get(); }
    VTTwoWaysArrowButton* getArrows() const { return m_arrowsButton.get(); }
    VTAutoShowHideHorizontalScrollbarViewport* getViewport() const { return m_gridViewport.get(); }
    HomePageMediaFileGridView* getGridView() const { return m_gridView.get(); }
    bool isScrolling() const;

private:
    void initializeUI();
    void placeGrid();

    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<HomePageLinkButton> m_sideLinkButton;
    std::unique_ptr<VTTwoWaysArrowButton> m_arrowsButton;
    std::unique_ptr<VTViewportAutoScroller> m_autoScroller;
    std::unique_ptr<VTAutoShowHideHorizontalScrollbarViewport> m_gridViewport;
    std::unique_ptr<HomePageMediaFileGridView> m_gridView;
    std::shared_ptr<MediaLibListModel> m_model;
    HomePageSoundLibraryOpener* m_opener;

    JUCE_DECLARE_NON_COPYABLE (HomePagePopularSounds)
};
