// Pages of the item widgets: download and play controls in their states, badges and indicators, placeholder
// rows, the blurred header strip, context-menu entries and the two-way arrows.
#include "GalleryPages.h"
#include "TextFit.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/MediaItemPlaceHolder.h"
#include "ui/widgets/VTPopupContextMenuItem.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"
#include "ui/widgets/VTSoundItemPlayerComponent.h"
#include "ui/widgets/VTTwoWaysArrowButton.h"

namespace
{
juce::Array<std::shared_ptr<VTMediaLibTag>> galleryTags()
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    // The size is read before the tag is added, so the ids run from 1 for "Drums" to 6 for
    // "Analog".
    for (auto name : { "Drums", "Kick", "Punchy", "Techno", "Dry", "Analog" })
        tags.add (std::make_shared<VTMediaLibTag> (tags.size() + 1, TagType::None, name, juce::StringArray(), 0));
    return tags;
}

using gallery::Painter;
using gallery::Sheet;
using Style = VTSoundItemDownloadComponent::Style;

// Asks the model at each call instead of keeping a reference, because the gallery changes the
// theme and then builds the pages again.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** A sheet that keeps the items and packs its controls are bound to (the controls hold them weakly). */
class ItemSheet : public Sheet
{
public:
    using Sheet::Sheet;

    // Makes a file in the state a control is to show and returns a bare pointer to it; the sheet
    // stays the owner, so callers must not delete it. A progress below 0 means that no transfer
    // runs, 0 to 1 is the part done.
    VTMediaLibFile* item (float progress, bool onDisk, bool failed)
    {
        auto* file = m_items.add (new VTMediaLibFile());
        // The running executable serves as the local file because it is sure to exist; the other
        // path is one that should not.
        file->m_localFile = onDisk ? juce::File::getSpecialLocation (juce::File::currentExecutableFile) : juce::File ("/nonexistent/gallery.wav");
        // Items in transfer and failed ones get a cancel id. A failed item has progress -1 like
        // one not downloaded, so this id is all that tells the two apart.
        file->m_cancelId.set (failed || progress >= 0.0f ? "gallery" : "");
        file->setProgress (progress, juce::dontSendNotification);
        return file;
    }

    std::shared_ptr<VTSoundPack> pack (int items, float progress)
    {
        auto p = std::make_shared<VTSoundPack>();
        p->items = items;
        p->progress = progress;
        return p;
    }

private:
    // Destroyed before the members of Sheet, so the files go while the controls bound to them
    // still exist; a control that is added here must cope with that.
    juce::OwnedArray<VTMediaLibFile> m_items;
};

// Crosses three styles with five states, which makes 15 download controls, and adds an empty pack
// for each of the two larger styles. The play controls follow in a row of their own.
std::unique_ptr<juce::Component> downloadControlsPage()
{
    auto sheet = std::make_unique<ItemSheet> (900);
    struct State
    {
        const char* caption;
        float progress;
        bool onDisk, failed;
    };
    // Progress and disk state are separate: "downloaded" has progress -1 because no transfer runs
    // any more, and the file on disk carries the state.
    const State states[] = { { "not downloaded", -1.0f, false, false }, { "pending", 0.0f, false, false },
                             { "downloading 50 %", 0.5f, false, false }, { "downloaded", -1.0f, true, false },
                             { "failed", -1.0f, false, true } };
    // The rows must all deduce the same tuple type, as a loop over a braced list needs a single
    // element type; a size written as 30.0f in one row would not compile.
    for (auto [style, name, size] : { std::tuple { Style::PLAIN, "Plain (sound rows)", 30 },
                                      std::tuple { Style::CIRCLED, "Circled (pack tiles)", 40 },
                                      std::tuple { Style::LARGE, "Large (header bars)", 44 } })
    {
        sheet->heading (name);
        for (const auto& state : states)
        {
            auto control = std::make_unique<VTSoundItemDownloadComponent> ("download", style);
            if (style == Style::LARGE)
                control->setProgressRingSize (32);
            control->setSize (size, size);
            // Plain controls show a file. The other styles show a pack of four, except when failed
            // or pending, which are set up through a file's cancel id. A pack gets no local file
            // here, so "downloaded" is passed as progress 1 instead of the table's -1, while
            // "downloading 50 %" passes 0.5 on. Comparing with 0.0f is exact because the table
            // holds that very literal.
            if (style == Style::PLAIN || state.failed || state.progress == 0.0f)
                control->updateMediaFile (sheet->item (state.progress, state.onDisk, state.failed));
            else
                control->updatePack (sheet->pack (4, state.onDisk ? 1.0f : state.progress));
            sheet->add (std::move (control), state.caption, size, size);
        }
        // Plain controls are bound to files on this page, so a pack without items is shown for the
        // other two styles only.
        if (style != Style::PLAIN)
        {
            auto empty = std::make_unique<VTSoundItemDownloadComponent> ("download", style);
            empty->setSize (size, size);
            empty->updatePack (sheet->pack (0, -1.0f));
            sheet->add (std::move (empty), "empty pack", size, size);
        }
    }

    sheet->heading ("Play controls");
    for (auto [caption, state, playable] : { std::tuple { "stopped", SoundsPlayerState::Stopped, true },
                                             std::tuple { "loading", SoundsPlayerState::Loading, true },
                                             std::tuple { "playing", SoundsPlayerState::Playing, true },
                                             std::tuple { "not playable", SoundsPlayerState::Stopped, false } })
    {
        auto* file = sheet->item (-1.0f, false, false);
        // None of these files is on disk, so the preview address is the only difference between
        // "stopped" and "not playable", which share the player state.
        if (playable)
            file->m_previewUrl = "http://127.0.0.1/preview.ogg";
        file->m_playerState = state;
        auto control = std::make_unique<VTSoundItemPlayerComponent> ("play", 30.0f);
        control->setBaseColour (theme().getDefaultFontIconColourOff());
        control->updateColours();
        control->updateMediaFile (file);
        sheet->add (std::move (control), caption, 40, 40);
    }
    return sheet;
}

/** The size tooltip drawn inside the page (in the program it is a window of its own). */
struct TooltipCell : juce::Component
{
    TooltipCell()
    {
        tip.text = "12.4 MB (3.1 MB on disk)";
        addChildComponent (tip);
        tip.setVisible (true);
    }
    // The constructor runs before the cell has a size; the tip gets its bounds when the sheet
    // places the cell, here 200 x 36.
    void resized() override { tip.setBounds (getLocalBounds()); }
    VTSizeIndicator::Tooltip tip;
};

std::unique_ptr<juce::Component> indicatorsPage()
{
    auto sheet = std::make_unique<ItemSheet> (900);
    sheet->heading ("Badges");
    for (int status : { 1, 2, 3 })
    {
        auto badge = std::make_unique<ItemStatusLabel>();
        badge->setItemStatus (status);
        // Read after the status is set and before the badge is moved: the order in which arguments
        // are evaluated is not fixed, so asking for the width inside the call could go through an
        // emptied pointer.
        const auto width = badge->getWidth();
        sheet->add (std::move (badge), "status " + juce::String (status), width, 19);
    }

    sheet->heading ("Size and popularity");
    // Three of its four parts on disk.
    auto* item = sheet->item (-1.0f, false, false);
    // The array holds bare pointers; the parts belong to the sheet, as their parent item does.
    juce::Array<VTMediaLibFile*> parts;
    for (int i = 0; i < 4; ++i)
        parts.add (sheet->item (-1.0f, i < 3, false));
    item->setComponents (parts);
    // Both indicators show the same item, so any difference between them comes from the local
    // state.
    for (int state : { 1, 2 })
    {
        auto pie = std::make_unique<VTSizeIndicator>();
        pie->setFile (item);
        pie->setLocalState (state);
        sheet->add (std::move (pie), "local state " + juce::String (state), 16, 16);
    }
    sheet->add (std::make_unique<TooltipCell>(), "size tooltip", 200, 36);
    // Level 5 appears twice so that the active look can be compared with the plain one at the same
    // level.
    for (auto [level, active] : { std::pair { 0, false }, std::pair { 5, false }, std::pair { 5, true }, std::pair { 10, false } })
    {
        auto popularity = std::make_unique<VTPopularityComponent>();
        popularity->setLevel (level);
        popularity->setActive (active);
        sheet->add (std::move (popularity), "level " + juce::String (level) + (active ? " active" : ""), 60, 34);
    }

    sheet->heading ("Placeholder rows (frames 0, 10, 19)");
    for (int frame : { 0, 10, 19 })
    {
        // Draws one still frame of the sweep. The frame is captured by value because the callback
        // runs at paint time, long after the loop has ended.
        sheet->add (std::make_unique<Painter> ([frame] (juce::Graphics& g, juce::Component& c)
        {
            const float w = (float) c.getWidth();
            // Where the highlight sits along the gradient, which runs from -w/4 to 5w/4 and so is
            // 1.5 w long. With w = 260, frame 0 gives 65 / 390 = 0.167, which is x 0; frame 10
            // gives 0.5, x 130; frame 19 gives 0.8, x 247. The highlight thus moves w/20 = 13 px a
            // frame.
            const float p = ((float) frame * (w / 20.0f) + w / 4.0f) / (1.5f * w);
            juce::Path holes;
            holes.addEllipse (10, 10, 30, 30);
            holes.addRoundedRectangle (52.0f, 12.0f, w * 0.4f, 10.0f, 6.0f);
            holes.addRoundedRectangle (52.0f, 28.0f, w * 0.25f, 10.0f, 6.0f);
            // Limits the fill below to the circle and the two bars, so the sheet's background
            // stays visible around them.
            g.reduceClipRegion (holes);
            juce::ColourGradient gradient (juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR), -w / 4.0f, 0.0f,
                                           juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR), 5.0f * w / 4.0f, 0.0f, false);
            // The stops on either side lie 1/6 of the gradient away, which is w/4 or 65 px, so the
            // glow is half the row wide. At frame 0 this stop falls on 0, where rounding could
            // push it just below; the limit keeps it in the range a gradient accepts.
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) p - 1.0 / 6.0), juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR));
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) p), juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR_HIGHLIGHT));
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) p + 1.0 / 6.0), juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR));
            g.setGradientFill (gradient);
            g.fillAll();
        }), "frame " + juce::String (frame), 260, 50);
    }

    sheet->heading ("Blurred header strip (default thumbnail, darkened and not)");
    for (bool darken : { true, false })
    {
        // Generated once while the page is built; the callback keeps its own image handle and the
        // cell takes the image's size, so the strip is drawn unscaled and uncropped.
        const auto strip = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail ({}, 0, darken);
        sheet->add (std::make_unique<Painter> ([strip] (juce::Graphics& g, juce::Component&) { g.drawImageAt (strip, 0, 0); }),
                    darken ? "darkened" : "light", strip.getWidth(), strip.getHeight());
    }
    return sheet;
}

/** A context menu as its window shows it: the entries stacked on the menu's background. */
class OpenMenu : public juce::Component
{
public:
    // Fills the menu first, then measures and stacks its entries, and ends with a size that just
    // encloses them. The page relies on that size, so the menu must be complete when the
    // constructor returns.
    OpenMenu()
    {
        auto* header = new VTPopupContextMenuHeader ("Kick 01.wav", (VTIcomoonIcons::ICON) 0xE92A, &m_menu, false);
        m_menu.addCustomItem (1, header);
        m_menu.addCustomItem (2, new VTMediaFileContextMenuTagsItem (galleryTags(), &m_menu));
        m_menu.addCustomItem (3, new VTPopupContextMenuItem ("Add to", (VTIcomoonIcons::ICON) 0xE966, &m_menu, true));
        auto* highlighted = new VTPopupContextMenuItem ("Favourite", (VTIcomoonIcons::ICON) 0xE995, &m_menu, false);
        // Set by hand, since no mouse hovers over the entry when the page is written to a file.
        highlighted->isHighlighted = true;
        m_menu.addCustomItem (4, highlighted);
        auto* disabled = new VTPopupContextMenuItem ("Upload", (VTIcomoonIcons::ICON) 0xE90A, &m_menu, false);
        disabled->setEnabled (false);
        m_menu.addCustomItem (5, disabled);
        m_menu.addCustomItem (6, new VTPopupContextMenuItem ("Delete", (VTIcomoonIcons::ICON) 0, &m_menu, false));
        m_menu.prepareEntries();

        int y = 0, width = 0;
        // First pass: each entry goes below the one before at its ideal height, while the largest
        // ideal width is collected. The start values 80 and 16 count only if an entry leaves them
        // unchanged.
        for (auto* item : m_menu.getItems())
        {
            int w = 80, h = 16;
            item->customComponent->getIdealSize (w, h);
            width = juce::jmax (width, w);
            item->customComponent->setBounds (0, y, w, h);
            addAndMakeVisible (*item->customComponent);
            y += h;
        }
        // The common width is known only after every entry has been measured, hence the second
        // pass. Ideal widths of 150 and 200 both become 200; positions and heights stay as they
        // are.
        for (auto* item : m_menu.getItems())
            item->customComponent->setSize (width, item->customComponent->getHeight());
        setSize (width, y);
    }

    // Detaches the entries without deleting them. The menu is a member and is destroyed after this
    // body, so its entries no longer have this component as their parent by then.
    ~OpenMenu() override { removeAllChildren(); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (theme().getPopupMenuBackgroundColour());
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    }

private:
    VTPopupMenu m_menu;
};

std::unique_ptr<juce::Component> menuPage()
{
    auto sheet = std::make_unique<Sheet> (600);
    sheet->heading ("Context menu");
    auto menu = std::make_unique<OpenMenu>();
    // Taken before the move, which leaves the pointer empty; the constructor has already fitted
    // the menu to its entries.
    const auto w = menu->getWidth(), h = menu->getHeight();
    sheet->add (std::move (menu), "open menu (header, tags row, arrow, highlighted, disabled, last)", w, h);
    sheet->heading ("Two-way arrows");
    sheet->add (std::make_unique<VTTwoWaysArrowButton> ("arrows"), "enabled", 60, 24);
    auto disabled = std::make_unique<VTTwoWaysArrowButton> ("arrows");
    disabled->setEnabled (false);
    sheet->add (std::move (disabled), "disabled", 60, 24);
    return sheet;
}

std::unique_ptr<juce::Component> comboBoxPage()
{
    auto sheet = std::make_unique<Sheet> (600);
    sheet->heading ("Multi-check combo box, closed (open: the Menus demo view)");
    // Makes a box with two entries and checks neither, so its face shows the text meant for an
    // empty selection. That lets each cell choose its text freely.
    const auto box = [] (const juce::String& text)
    {
        auto made = std::make_unique<VTMulticheckedComboBox> ("sortByComboBox");
        made->addItem ("Name", 1, -1);
        made->addItem ("Recent", 2, -1);
        made->setTextWhenNothingSelected (text);
        return made;
    };
    sheet->add (box ("Recent"), "face", 160, 30);
    auto upper = box ("Recent");
    upper->setUpperCase (true);
    sheet->add (std::move (upper), "upper case", 160, 30);
    auto disabled = box ("Name");
    disabled->setEnabled (false);
    sheet->add (std::move (disabled), "disabled", 160, 30);
    // Too long for its box on purpose: the box shortens it, as it does any long text.
    gallery::mayShorten (sheet->add (box ("A sort order with a much longer name"), "long text", 160, 30));
    return sheet;
}

// These objects are built before main has started JUCE, so they store only a name and a function;
// the widgets are made when the gallery calls the function. The name goes into the picture's file
// name, as in combo-box-day.png, and two pages of the same name would overwrite each other's
// pictures.
const gallery::PageRegistration comboBoxes ("combo-box", comboBoxPage);
const gallery::PageRegistration downloads ("item-controls", downloadControlsPage);
const gallery::PageRegistration indicators ("item-indicators", indicatorsPage);
const gallery::PageRegistration menus ("menu-entries", menuPage);
} // namespace
