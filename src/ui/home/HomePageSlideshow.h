#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTThumbnail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageSoundLibraryOpener;
class PackListModel;
class VTCircleIconButton;
class VTSoundPack;

/** One slide of the slideshow's ring. */
struct HomePageSlide
{
    HomePageSlide* right = nullptr;
    HomePageSlide* left = nullptr;
    std::shared_ptr<VTSoundPack> pack;
    std::shared_ptr<VTThumbnail> thumbnail;
    HomePageSoundLibraryOpener* opener = nullptr;
};

/** Shows one slide: its pack's wide picture, stretched into a rounded outline. Buffered; takes no clicks. */
class HomePageSlideshowItem : public juce::Component, public VTThumbnail::Listener
{
public:
    explicit HomePageSlideshowItem (HomePageSlide* slide);
    ~HomePageSlideshowItem() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override;

    HomePageSlide* getSlide() const { return m_slide; }
    const juce::Image& getImage() const { return m_image; }

private:
    HomePageSlide* m_slide;
    juce::Image m_image;
    juce::Path m_clip;
    juce::Rectangle<float> m_clipBounds;
};

/** The top of the home page: the featured packs as an endless strip of large pictures, one centred and its
    neighbours cut off at the sides. It steps every 6500 ms (the owner stops the timer while the home page is
    hidden), on its round "previous" and "next" buttons (shown while the mouse is over it), on a horizontal wheel
    and on a swipe; a click on a picture opens its pack through the opener. Message thread. */
class HomePageSlideshow : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public UIModel::VTUIModelDefaultListener,
                          public ListModelListener
{
public:
    /** The strip of items; it moves as a whole and takes every mouse event of the pictures. */
    class ContentComponent : public juce::Component
    {
    public:
        explicit ContentComponent (HomePageSlideshow& owner);
        ~ContentComponent() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void resized() override;
        void moved() override;
        void parentSizeChanged() override;

        void recreateItems();
        HomePageSlideshowItem* createItem (HomePageSlide* slide);
        void addItemToLeft (HomePageSlideshowItem* item, juce::Rectangle<int>& bounds);
        void addItemToRight (HomePageSlideshowItem* item, juce::Rectangle<int>& bounds);
        void removeItemFromLeft (juce::Rectangle<int>& bounds);
        void next();
        void previous();

        /** Forgets a press handed on from beside the strip once its release went elsewhere. */
        void forgetPress() { m_pressed = false; }

        /** The number of items at rest for a slideshow of that width. */
        static int targetCountFor (int width);

        const juce::OwnedArray<HomePageSlideshowItem>& getItems() const { return m_items; }
        int getCurrentIndex() const { return m_currentIndex; }
        int getPendingStep() const { return m_pendingStep; }
        int getTargetCount() const { return m_targetCount; }
        juce::Rectangle<int> getRestBounds() const { return m_restBounds; }

        static constexpr int gap = 5;
        static constexpr int itemWidth = 569;
        static constexpr int itemHeight = 247;
        static constexpr int slot = itemWidth + gap;

    private:
        int stripWidthFor (int count) const { return count > 0 ? slot * count - gap : 0; }
        void computeRestBounds();
        void finishAnimations();
        void snap();
        void animateTo (juce::Rectangle<int> destination, int ms);
        void deleteLastItem (juce::Rectangle<int>& bounds);
        /** Keeps the pictures of the slides that items show and of the one beyond each end (loaded ahead of
            the next step), and lets the others' pictures go: a ring of many packs holds a few pictures. */
        void keepPicturesNearItems();

        juce::Point<int> m_lastMousePosition;
        juce::Rectangle<int> m_restBounds;
        juce::OwnedArray<HomePageSlideshowItem> m_items;
        int m_currentIndex = -1;
        HomePageSlideshow& m_owner;
        int m_pendingStep = 0;
        int m_targetCount = 0;
        /** The item centred when the mouse went down; only compared, never followed. */
        HomePageSlideshowItem* m_pressedItem = nullptr;
        bool m_pressed = false;
    };

    HomePageSlideshow (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageSlideshow() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paintOverChildren (juce::Graphics&) override { }
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void appColourThemeChanged() override;
    void itemRemoved (int) override;
    void itemAdded (int) override;
    void modelChanged() override;

    /** Rebuilds the ring from the model's visible packs (not while the model loads). */
    void updateItems();

    ContentComponent& getContent() const { return *m_content; }
    juce::Button& getPreviousButton() const;
    juce::Button& getNextButton() const;
    HomePageSlide* getHead() const { return m_head; }
    int getNumSlides() const { return m_slides.size(); }
    std::shared_ptr<PackListModel> getModel() const { return m_model; }

    static constexpr int stepIntervalMs = 6500;
    static constexpr int stepAnimationMs = 200;
    static constexpr int snapAnimationMs = 300;
    static constexpr int fadeMs = 200;

    class CircleButtonLaF;

private:
    void setButtonColours();
    void fadeButtonsIn();
    void fadeButtonsOut();

    std::unique_ptr<CircleButtonLaF> m_buttonLookAndFeel;
    std::unique_ptr<VTCircleIconButton> m_previousButton;
    std::unique_ptr<VTCircleIconButton> m_nextButton;
    std::unique_ptr<ContentComponent> m_content;
    HomePageSlide* m_head = nullptr;
    juce::OwnedArray<HomePageSlide> m_slides;
    std::shared_ptr<PackListModel> m_model;
    HomePageSoundLibraryOpener* m_opener;

    JUCE_DECLARE_NON_COPYABLE (HomePageSlideshow)
};
