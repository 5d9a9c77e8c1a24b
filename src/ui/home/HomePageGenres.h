#pragma once

#include "app/VTUIModel.h"
#include "core/VTIcomoonIcons.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

class HomePageSoundLibraryOpener;
class VTAutoShowHideHorizontalScrollbarViewport;
class VTViewportAutoScroller;

/** The glyph and highlight colour of an instrument card, by the tag's exact name. */
using GenreIcon = std::pair<VTIcomoonIcons::ICON, juce::Colour>;
extern const std::map<juce::String, GenreIcon> GENRE_ICONS;
/** The table's entry, or no glyph (0) and black for a name that is not in it (names compare case-sensitively). */
GenreIcon genreIconFor (const juce::String& tagName);

/** The home page's "Instruments" section: the title and a pair of arrows above one horizontally scrolling row of
    picture cards, one per instrument tag of the library that has a picture. A card opens the "Factory" category
    in list view filtered by its tag; the arrows page the row and wrap at the ends. Message thread. */
class HomePageGenres : public VTHideChildrenOnResizeComponent,
                       public juce::Button::Listener,
                       public VTTwoWaysArrowButton::Listener,
                       public UIModel::VTUIModelDefaultListener
{
public:
    HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageGenres() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void leftArrowClicked() override;
    void rightArrowClicked() override;
    void appColourThemeChanged() override;

    /** Pages the row by the widest whole number of cards that fits; ignored while a paging glide runs. */
    void doHorizontalScroll (bool forward);

    HomePageSoundLibraryOpener* getOpener() const { return m_opener; }
    juce::Label* getTitle() const { return m_title.get(); }
    VTTwoWaysArrowButton* getArrows() const { return m_arrowsButton.get(); }
    VTAutoShowHideHorizontalScrollbarViewport* getViewport() const { return m_gridViewport.get(); }
    /** The row of cards (juce::TextButtons named by their tags). */
    juce::Component* getGridView() const;
    bool isScrolling() const;
    /** The grey copy of its picture that a card of this row shows at rest; an invalid image for any other button. */
    static juce::Image getRestPictureOf (const juce::Button& card);

    static constexpr int cardWidth = 145;
    static constexpr int cardHeight = 255;
    static constexpr int cardGap = 18;

    class GenresGridView;

private:
    void initializeUI();

    HomePageSoundLibraryOpener* m_opener;
    std::unique_ptr<juce::Label> m_title;
    std::unique_ptr<VTTwoWaysArrowButton> m_arrowsButton;
    std::unique_ptr<VTViewportAutoScroller> m_autoScroller;
    std::unique_ptr<GenresGridView> m_gridView;
    std::unique_ptr<VTAutoShowHideHorizontalScrollbarViewport> m_gridViewport;

    JUCE_DECLARE_NON_COPYABLE (HomePageGenres)
};
