#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageSoundLibraryOpener;
class VTAutoShowHideHorizontalScrollbarViewport;
class VTViewportAutoScroller;

/** The home page's "Moods" section: the title and a pair of arrows above one horizontally scrolling row of picture
    buttons, one per mood tag of the library that has a picture, each captioned in white. A button opens the
    "Factory" category in list view filtered by its mood; the arrows page the row and wrap at the ends. Message
    thread. */
class HomePageMoods : public VTHideChildrenOnResizeComponent,
                      public juce::Button::Listener,
                      public VTTwoWaysArrowButton::Listener,
                      public UIModel::VTUIModelDefaultListener
{
public:
    HomePageMoods (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageMoods() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void leftArrowClicked() override;
    void rightArrowClicked() override;
    void appColourThemeChanged() override;

    /** Pages the row by the widest whole number of buttons that fits; ignored while a paging glide runs. */
    void doHorizontalScroll (bool forward);

    HomePageSoundLibraryOpener* getOpener() const { return m_opener; }
    juce::Label* getTitle() const { return m_title.get(); }
    VTTwoWaysArrowButton* getArrows() const { return m_arrowsButton.get(); }
    VTAutoShowHideHorizontalScrollbarViewport* getViewport() const { return m_gridViewport.get(); }
    /** The row of buttons (juce::TextButtons named by their moods). */
    juce::Component* getGridView() const;
    bool isScrolling() const;

    static constexpr int buttonWidth = 180;
    static constexpr int buttonHeight = 102;
    static constexpr int buttonGap = 12;

    class MoodsGridView;

private:
    void initializeUI();

    HomePageSoundLibraryOpener* m_opener;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<VTTwoWaysArrowButton> m_arrowsButton;
    std::unique_ptr<VTViewportAutoScroller> m_autoScroller;
    std::unique_ptr<MoodsGridView> m_gridView;
    std::unique_ptr<VTAutoShowHideHorizontalScrollbarViewport> m_gridViewport;

    JUCE_DECLARE_NON_COPYABLE (HomePageMoods)
};
