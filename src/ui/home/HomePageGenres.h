#pragma once

#include "core/VTIcomoonIcons.h"
#include "ui/home/HomePageTagSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

/** The glyph and highlight colour of an instrument card, by the tag's exact name. */
using GenreIcon = std::pair<VTIcomoonIcons::ICON, juce::Colour>;
extern const std::map<juce::String, GenreIcon> GENRE_ICONS;
/** The table's entry, or no glyph (0) and black for a name that is not in it (names compare case-sensitively). */
GenreIcon genreIconFor (const juce::String& tagName);

/** The home page's "Instruments" section: the title and a pair of arrows above one horizontally scrolling row of
    picture cards, one per instrument tag of the library that has a picture. A card opens the "Factory" category
    in list view filtered by its tag; the arrows page the row and wrap at the ends. Message thread. */
class HomePageGenres : public HomePageTagSection
{
public:
    HomePageGenres (const juce::String& componentName, HomePageSoundLibraryOpener* opener);
    ~HomePageGenres() override;

    /** The grey copy of its picture that a card of this row shows at rest (made now when the row has none yet); an
        invalid image for any other button. */
    static juce::Image getRestPictureOf (const juce::Button& card);
    /** How many grey copies of pictures the rows have made in this process (each is made when a card first draws
        its picture at rest). */
    static int getGreyCopiesMade();

    static constexpr int cardWidth = 145;
    static constexpr int cardHeight = 255;
    static constexpr int cardGap = 18;

    class GenresGridView;

private:
    void initializeUI();

    JUCE_DECLARE_NON_COPYABLE (HomePageGenres)
};
