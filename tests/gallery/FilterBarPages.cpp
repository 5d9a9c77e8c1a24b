// Pages of the library's filter bars and of the preferences, at the widths the main window gives them: its
// default size (1050 wide: 850 for the views beside the full side panel), the narrowest it allows (600 wide: 528
// beside the compact side panel) and a wide window (1250: 1050) where the header bar shows "Local" and "Cloud".
#include "GalleryPages.h"

#include "core/FoldersManager.h"
#include "ui/dialogs/VTPreferencesDialog.h"
#include "ui/packs/VTSoundPackViewFilterBar.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTIconWithTextButton.h"

namespace
{
using gallery::Sheet;

constexpr int defaultViewWidth = 850, narrowestViewWidth = 528, wideViewWidth = 1050;

/** The samples tab's header bar in logo mode (with its title) or centred mode, its flagged filters shown as an
    enabled flag shows them (the gallery has no flag service). */
class HeaderBarCell : public juce::Component
{
public:
    explicit HeaderBarCell (bool logoMode)
    {
        bar.setShowLogoAndTitle (logoMode);
        bar.setTitle ("Factory");
        addAndMakeVisible (bar);
    }

    void resized() override
    {
        bar.getGenreTagsButton().setVisible (true);
        bar.getTempoKeyButton().setVisible (true);
        bar.setBounds (getLocalBounds());
        bar.resized();
    }

private:
    VTSoundLibraryHeaderBar bar { nullptr, nullptr, 50 };
};

/** The filter bar of an opened page over a header bar of its own, every filter button shown; on a shown page
    the header bar lends it its sort box, and a pack's page hides the Genre button that a folder's page shows. */
class PackFilterBarCell : public juce::Component
{
public:
    enum class Page
    {
        none,
        pack,
        folder
    };

    explicit PackFilterBarCell (Page shown = Page::none) : page (shown)
    {
        addAndMakeVisible (filterBar);
        if (page != Page::none)
            filterBar.setLentSortByComboBox (headerBar.lendSortByComboBox());
    }

    ~PackFilterBarCell() override
    {
        if (page != Page::none)
            headerBar.attachOwnedSortByComboBox();
    }

    void resized() override
    {
        filterBar.getGenreButton().setVisible (page != Page::pack);
        filterBar.getTempoKeyButton().setVisible (true);
        filterBar.getMainTypeButton().setVisible (true);
        filterBar.setBounds (getLocalBounds());
        filterBar.resized();
    }

private:
    const Page page;
    VTSoundLibraryHeaderBar headerBar { nullptr, nullptr, 50 };
    VTSoundPackViewFilterBar filterBar { &headerBar };
};

std::unique_ptr<juce::Component> filterBarsPage()
{
    auto sheet = std::make_unique<Sheet> (wideViewWidth + 40);
    // Centred mode is the one the service's flags give; logo mode (without the type filter flag) leaves the search
    // field the room its buttons leave, which is too little for its hint below the wide window.
    sheet->heading ("Samples tab's header bar");
    sheet->add (std::make_unique<HeaderBarCell> (true), "logo mode, " + juce::String (wideViewWidth) + " wide", wideViewWidth, 50);
    for (const auto width : { wideViewWidth, defaultViewWidth, narrowestViewWidth })
        sheet->add (std::make_unique<HeaderBarCell> (false), "centred mode, " + juce::String (width) + " wide", width, 50);

    sheet->heading ("Filter bar of an opened pack");
    for (const auto width : { defaultViewWidth, narrowestViewWidth })
        sheet->add (std::make_unique<PackFilterBarCell>(), juce::String (width) + " wide", width, 50);
    for (const auto width : { defaultViewWidth, narrowestViewWidth })
    {
        sheet->add (std::make_unique<PackFilterBarCell> (PackFilterBarCell::Page::pack),
                    "a pack's page with the sort box, " + juce::String (width) + " wide", width, 50);
        sheet->add (std::make_unique<PackFilterBarCell> (PackFilterBarCell::Page::folder),
                    "a folder's page with the sort box, " + juce::String (width) + " wide", width, 50);
    }
    return sheet;
}

/** The preferences dialog's content showing one tab; on the sound library tab the longest description of the
    folder import modes shows, as when the pointer is over that mode. */
class PreferencesCell : public juce::Component
{
public:
    explicit PreferencesCell (const juce::String& tab)
    {
        addAndMakeVisible (content);
        content.tabSelected (tab);
        for (auto* child : content.getSoundLibraryTab().getChildren())
            if (child->getName() == "m_optionDescriptionLabel")
                if (auto* description = dynamic_cast<juce::Label*> (child))
                {
                    description->setText ("Only the root folder is maintained, the files included in sub folders are "
                                          "imported as a plain list of files inside the main folder",
                                          juce::dontSendNotification);
                    description->setVisible (true);
                }
    }

    void resized() override { content.setBounds (getLocalBounds()); }

private:
    VTPreferencesDialogContent content;
};

std::unique_ptr<juce::Component> preferencesPage()
{
    gallery::atExit ([] { FoldersManager::deleteInstance(); });
    auto sheet = std::make_unique<Sheet> (4 * (474 + 16) + 32);
    sheet->heading ("Preferences");
    for (const auto& tab : { VTPreferencesDialogContent::GENERAL_TAB_NAME, VTPreferencesDialogContent::SOUNB_LIBRARY_TAB_NAME,
                             VTPreferencesDialogContent::AUDIO_SETTINGS_TAB_NAME, VTPreferencesDialogContent::NETWORK_TAB_NAME })
        sheet->add (std::make_unique<PreferencesCell> (tab), tab, 474, 600);
    return sheet;
}

const gallery::PageRegistration filterBars ("filter-bars", filterBarsPage);
const gallery::PageRegistration preferences ("preferences", preferencesPage);
} // namespace
