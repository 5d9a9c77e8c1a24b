// Pages of the top bar and navigation: the top bar in its three states, the drop-down list (open), the tabs
// header and both landing pages.
#include "GalleryPages.h"

#include "app/VTUIModel.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTGenericDropdownList.h"
#include "ui/widgets/VTLandingPage.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTSearchBar.h"
#include "ui/widgets/VTTabsHeader.h"

namespace
{
using gallery::Sheet;

/** A top bar with the least neighbours it needs, owned together. */
class TopBarCell : public juce::Component
{
public:
    // The title and narrow states build the same bar; what sets them apart is the width the page
    // gives the cell, which resized() compares with 800.
    enum class State
    {
        title,
        narrow,
        homeSearch,
        breadcrumb
    };

    // Brings the bar into one state through its own public calls, in the order a window would use:
    // first the neighbours it points to, then the active tab, then the title, search bar or
    // breadcrumb.
    explicit TopBarCell (State state)
    {
        addAndMakeVisible (bar);
        bar.setSearchBarOwner (&headerBar);
        bar.associateTypeFilters (&samplesTab, nullptr);
        bar.activeTabContentChanged (&samplesTab);
        // The gallery has no flag service: show the filters as an enabled flag would.
        switch (state)
        {
            case State::title:
            case State::narrow:
                bar.setTitle ("Factory");
                break;
            case State::homeSearch:
                bar.showSearchBarForHomePage();
                break;
            case State::breadcrumb:
            {
                // The header picture is drawn in code, so the page needs no image file. The
                // gradient runs from x = 0 to x = 900 at the same height, so its colour changes
                // from left to right only.
                juce::Image header (juce::Image::ARGB, 900, 210, true);
                juce::Graphics g (header);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A6EA5), 0.0f, 0.0f, juce::Colour (0xFFB0507A), 900.0f,
                                                         0.0f, false));
                g.fillAll();
                // The root category is a member of the cell and is passed by address, so the
                // destructor has to take it back. The two categories added below are made with
                // new, and the cell keeps no pointer to them.
                bar.setRootNavigationCategory (&root);
                bar.showDetailNavigation();
                bar.addNavigationCategory (new NavigationCategory ("Factory", [] {}));
                bar.addNavigationCategory (new NavigationCategory ("Electronic Drums", [] {}));
                bar.setBackgroundImage (header, true);
                break;
            }
        }
        showFilters = state != State::breadcrumb;
    }

    // The bar must not be left with a pointer to the root category, so it is cleared while both
    // objects still exist.
    ~TopBarCell() override { bar.setRootNavigationCategory (nullptr); }

    void resized() override
    {
        // The bounds come first, so that the visibility set below stands over whatever the bar's
        // own layout decided.
        bar.setBounds (getLocalBounds());
        if (showFilters)
        {
            // As with the flag enabled: the bar's own rule hides them without a flag service.
            const bool narrow = getWidth() < 800;
            // Exactly one of the two filter groups is shown: at a width of 960 the full one, at
            // 600 the reduced one. The breadcrumb cells skip this block, even at 330.
            bar.getTypeFilters()->setVisible (!narrow);
            bar.getReducedTypeFilters()->setVisible (narrow);
        }
    }

private:
    // Members are destroyed in reverse order, so the bar has to stay declared after the header
    // bar, the tab and the root category it was given pointers to.
    VTSoundLibraryHeaderBar headerBar;
    VTLaunchWindowTabContentComponent samplesTab;
    NavigationCategory root { "Sounds", [] {} };
    VTMainTopBar bar;
    bool showFilters = false;
};

/** A drop-down shown open: the box, and its list painted right under it. */
class OpenDropdownCell : public juce::Component
{
public:
    OpenDropdownCell()
    {
        addAndMakeVisible (dropdown);
        for (auto item : { "44100", "48000", "88200", "96000", "176400", "192000", "384000" })
            dropdown.addItem (item);
        // The formatter changes what is shown, not the items: "48000" reads "48000 Hz", while
        // selectItem below still takes the plain "48000".
        dropdown.setTextFormatter ([] (const juce::String& s) { return s + " Hz"; });
        // Called after the last item is added, because resized() later takes over the height the
        // list has then.
        dropdown.updateListBoxHeight();
        dropdown.selectItem ("48000");
        // Without a notification the toggle's listeners are not told, so the box takes on its open
        // look without the reaction to a click.
        dropdown.getToggle().setToggleState (true, juce::dontSendNotification);
    }

    void resized() override
    {
        dropdown.setBounds (0, 0, getWidth(), 40);
        auto& list = dropdown.getListBox();
        // The width follows the cell and the height stays as computed in the constructor. Setting
        // an unchanged size does not lay a component out again, hence the explicit resized() after
        // it.
        list.setSize (getWidth(), list.getHeight());
        list.resized();
        dropdown.getUpButton().setVisible (false);
        dropdown.getDownButton().setVisible (true);
    }

    // Paints the list straight into this cell, after the children, so that it lies over the box in
    // the same picture.
    void paintOverChildren (juce::Graphics& g) override
    {
        g.saveState();
        // The box is 40 high, so a list starting at y = 39 covers its bottom line by one pixel.
        // The saved state keeps the shifted origin from reaching later painting.
        g.setOrigin (1, 39);
        dropdown.getListBox().paintEntireComponent (g, true);
        g.restoreState();
    }

private:
    VTGenericDropdownList dropdown { "Sample rate" };
};

std::unique_ptr<juce::Component> topBarPage()
{
    auto sheet = std::make_unique<Sheet> (1000);
    sheet->heading ("Main top bar");
    sheet->add (std::make_unique<TopBarCell> (TopBarCell::State::title), "title and type filters", 960, 50);
    sheet->add (std::make_unique<TopBarCell> (TopBarCell::State::narrow), "narrow: reduced filters", 600, 50);
    sheet->add (std::make_unique<TopBarCell> (TopBarCell::State::homeSearch), "home page: borrowed search bar", 960, 50);
    sheet->add (std::make_unique<TopBarCell> (TopBarCell::State::breadcrumb), "breadcrumb over the header image (night)", 960, 50);
    sheet->add (std::make_unique<TopBarCell> (TopBarCell::State::breadcrumb), "breadcrumb shortened", 330, 50);

    sheet->heading ("Search bar, drop-down list, tabs header");
    // The clear button is shown by hand, so the picture does not depend on how the bar reacts to a
    // text set from code.
    auto search = std::make_unique<VTSearchBar>();
    search->getTextEditor()->setText ("kick");
    search->getClearButton()->setVisible (true);
    sheet->add (std::move (search), "search bar with text", 218, 34);
    sheet->add (std::make_unique<VTSearchBar>(), "empty search bar", 218, 34);
    auto closed = std::make_unique<VTGenericDropdownList> ("Sample rate");
    closed->addItem ("48000");
    closed->selectItem ("48000");
    sheet->add (std::move (closed), "closed drop-down", 220, 40);
    // Of the height of 240 the box takes 40, which leaves about 200 for the list painted under it.
    sheet->add (std::make_unique<OpenDropdownCell>(), "open drop-down", 220, 240);
    auto tabs = std::make_unique<VTTabsHeader> ("m_tabsHeader", std::vector<juce::String> { "General", "Sound library",
                                                                                           "Audio settings", "Network settings" });
    tabs->setTabState ("Network settings", true, false);
    sheet->add (std::move (tabs), "tabs (last disabled)", 640, 50);
    return sheet;
}

std::unique_ptr<juce::Component> landingPagesPage()
{
    auto sheet = std::make_unique<Sheet> (1000);
    sheet->heading ("Landing pages");
    sheet->add (std::make_unique<VTSoundLibraryLandingPage> (nullptr), "sound library", 900, 560);
    sheet->add (std::make_unique<VTPluginsLandingPage>(), "plugins, narrow (aspect 1.0)", 480, 480);
    sheet->add (std::make_unique<VTPluginsLandingPage>(), "plugins, wide (aspect 2.0)", 960, 480);
    return sheet;
}

// These constants register their pages from their constructors while the program starts, so a new
// page needs its function and one such line, with no call elsewhere in this file.
const gallery::PageRegistration topBar ("top-bar", topBarPage);
const gallery::PageRegistration landingPages ("landing-pages", landingPagesPage);
} // namespace
