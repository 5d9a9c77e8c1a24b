#pragma once

#include "app/VTUIModel.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTMediaLibTag.h"
#include "model/VTThumbnail.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HomePageSoundLibraryOpener;
class TagsListModel;
class VTAutoShowHideHorizontalScrollbarViewport;
class VTViewportAutoScroller;

/** A button over a tag's picture, drawn whole by a look-and-feel of its own, that follows the picture as it
    arrives. The subclass makes its look-and-feel over getPicture() in its constructor and hands it to setUp(). */
class HomePageTagButton : public juce::TextButton, public VTThumbnail::Listener
{
public:
    ~HomePageTagButton() override;

    void loadingImageFinished (std::shared_ptr<VTThumbnail>) override;

protected:
    /** Named `name`, buffered to an image; starts loading the picture. */
    HomePageTagButton (const juce::String& name, std::shared_ptr<VTThumbnail> thumbnail);

    /** The picture as loaded so far; null while there is none. */
    juce::Image getPicture() const;
    /** Installs the look-and-feel (owned from now on), sets the text and listens for the picture. */
    void setUp (std::unique_ptr<juce::LookAndFeel> lookAndFeel, const juce::String& text);
    /** The thumbnail has a picture now (maybe the same as before); the button repaints afterwards. */
    virtual void pictureArrived (const juce::Image& picture) = 0;

private:
    std::unique_ptr<juce::LookAndFeel> m_lookAndFeel;
    std::shared_ptr<VTThumbnail> m_thumbnail;

    JUCE_DECLARE_NON_COPYABLE (HomePageTagButton)
};

/** One row of equal buttons over the library's tags model: a button for every tag of one type that has a
    picture, in the model's order, all made anew at every change of the model. The row is as wide as its
    buttons, at least as large as its parent (a viewport's holder), and pages by one button and gap. */
class HomePageTagRow : public juce::Component, public ListModelListener
{
public:
    ~HomePageTagRow() override;

    void modelChanged() override;
    void parentSizeChanged() override;
    void resized() override;

    /** True for the row's own buttons. */
    bool holds (const juce::Button* button) const;
    /** A button's width and the gap after it: the step of the row's paging. */
    int getPitch() const { return m_buttonWidth + m_gap; }

protected:
    /** Takes the tags model from the library manager and listens to it; the buttons come with its first change. */
    HomePageTagRow (const juce::String& componentName, juce::Button::Listener* listener, TagType type, int buttonWidth,
                    int buttonHeight, int gap);

    /** The button of a tag of the row's type that has a picture. */
    virtual HomePageTagButton* makeButton (VTMediaLibTag& tag) = 0;
    /** After the buttons were made anew. */
    virtual void buttonsRebuilt() { }
    /** Deletes the buttons, the last first. */
    void removeButtons();

private:
    std::shared_ptr<TagsListModel> m_tagsModel;
    juce::OwnedArray<HomePageTagButton> m_buttons;
    juce::Button::Listener* m_buttonListener;
    const TagType m_type;
    const int m_buttonWidth, m_buttonHeight, m_gap;

    JUCE_DECLARE_NON_COPYABLE (HomePageTagRow)
};

/** A home page section over one type of tag: the title and a pair of arrows above one horizontally scrolling
    row of picture buttons. A button opens the "Factory" category in list view filtered by its tag; the arrows
    page the row and wrap at the ends. Only the title follows the colour theme. Message thread. */
class HomePageTagSection : public VTHideChildrenOnResizeComponent,
                           public juce::Button::Listener,
                           public VTTwoWaysArrowButton::Listener,
                           public UIModel::VTUIModelDefaultListener
{
public:
    ~HomePageTagSection() override;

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
    /** The row of buttons (juce::TextButtons named by their tags). */
    juce::Component* getGridView() const;
    bool isScrolling() const;

protected:
    /** `bottomMargin`: the height left free under the row, taken off the section's height for the whole layout. */
    HomePageTagSection (const juce::String& componentName, HomePageSoundLibraryOpener* opener, int bottomMargin);

    /** Makes the title, the arrows and the viewport that shows the row. */
    void initializeUI (const juce::String& title, std::unique_ptr<HomePageTagRow> row, const juce::String& viewportName);

private:
    HomePageSoundLibraryOpener* m_opener;
    const int m_bottomMargin;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<VTTwoWaysArrowButton> m_arrowsButton;
    std::unique_ptr<VTViewportAutoScroller> m_autoScroller;
    std::unique_ptr<HomePageTagRow> m_gridView;
    std::unique_ptr<VTAutoShowHideHorizontalScrollbarViewport> m_gridViewport;

    JUCE_DECLARE_NON_COPYABLE (HomePageTagSection)
};
