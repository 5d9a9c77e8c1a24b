/*
 * Lays out one tag category's filter panel and keeps its list, chips and search field in step. The
 * list box model holds the selection: removing a chip goes through the nested handler into the
 * model, and a selection change comes back from the model into the chips. The panel listens to the
 * same model and chip section, but uses their calls to decide whether the chips show and how tall
 * it must be. The model outlives the panel, so both listeners have to leave it on destruction.
 */
#include "ui/tags/VTSplittedTagsPanel.h"

#include "app/VTAppColours.h"
#include "core/VTIcomoonIcons.h"
#include "ui/widgets/VTCallOutBox.h"

using VTTagsPanelComponents::ActiveTagsSection;
using VTTagsPanelModels::TagsListboxModel;

namespace
{
constexpr int closeGlyph = 0xE90F;
/** The framework call-out box's dismiss command. */
constexpr int callOutBoxDismissCommand = 0x4f83a04b;
constexpr int searchY = 15;
constexpr int searchHeight = 20;
// sectionY and activeTagsGap together make up panelFixedHeight (52 + 24 = 76), so a change to
// either needs the same change there, or the chips no longer end at the panel's bottom edge.
constexpr int sectionY = 52;
constexpr int activeTagsGap = 24;
} // namespace

//==============================================================================
VTSplittedTagsPanel::EventHandler::EventHandler (TagsListboxModel* model, ActiveTagsSection* section)
    : m_model (model), m_section (section)
{
}

// Leaves only the model, which lives on; the panel's destructor takes the handler off the chip
// section before destroying it.
VTSplittedTagsPanel::EventHandler::~EventHandler()
{
    m_model->removeListener (this);
}

void VTSplittedTagsPanel::EventHandler::tagRemoved (std::shared_ptr<VTMediaLibTag> tag)
{
    m_model->deselect (std::move (tag));
}

void VTSplittedTagsPanel::EventHandler::allFiltersRemoved()
{
    m_model->clearSelection (true);
}

void VTSplittedTagsPanel::EventHandler::selectedTagsChanged()
{
    m_section->setTags (m_model->getSelectedTags());
}

// Passes the proxy its current tag ids back, so typing changes the text condition and leaves the
// set of allowed tags as it was.
void VTSplittedTagsPanel::EventHandler::searchTextChanged (const juce::String& text)
{
    if (auto* proxy = m_model->getSortFilterModel())
        proxy->filter (text, proxy->getTagIds());
}

//==============================================================================
VTSplittedTagsPanel::VTSplittedTagsPanel (const juce::String& title, TagsListboxModel* model, bool closeOnPick,
                                          juce::PropertiesFile* settings)
    : m_model (model), m_closeOnPick (closeOnPick)
{
    // Null is not allowed: the model is dereferenced from here on without a check.
    jassert (model != nullptr);
    UIModel::VTUIModel::getInstance()->addListener (this);

    // A text typed into an earlier panel would still narrow this longer-lived model, so the filter
    // starts again with no text and the same ids.
    if (auto* proxy = m_model->getSortFilterModel())
        proxy->filter ({}, proxy->getTagIds());

    // The title picks the mode: it has to match the manager's category title for Type exactly.
    // Other titles leave the model's mode alone.
    if (title == "Type")
        m_model->setMultipleSelection (false);

    m_filterSection = std::make_unique<VTTagsPanelComponents::FilterSection> (title, m_model, settings);
    addAndMakeVisible (*m_filterSection);

    m_activeTags = std::make_unique<ActiveTagsSection>();
    auto* view = m_activeTags->getTagsView();
    // The 210 wide panel less 10 at each side leaves 190, room for one 165 wide chip in a row; two
    // with their gap would need 360.
    view->setItemWidth (165);
    view->setItemHeight (20);
    view->setRowGap (10);
    view->setColumnGap (30);
    m_activeTags->setContentBorder (juce::BorderSize<int> (0));
    view->setMargins (juce::BorderSize<int> (5, 10, 5, 10));
    addAndMakeVisible (*m_activeTags);

    m_eventHandler = std::make_unique<EventHandler> (m_model, m_activeTags.get());
    m_model->addListener (m_eventHandler.get());
    m_activeTags->addListener (m_eventHandler.get());
    // The section has two listeners: the handler changes the selection, the panel its own
    // visibility flag and size.
    m_activeTags->addListener (this);

    m_searchBar = std::make_unique<VTTagsPanelComponents::TagsSearchBar> ("tagsSearchBar");
    m_searchBar->addListener (m_eventHandler.get());
    addAndMakeVisible (*m_searchBar);
    m_filterSection->addListener (m_searchBar.get());

    m_closeButton = std::make_unique<VTIconWithTextButton> ("m_closeButton", static_cast<VTIcomoonIcons::ICON> (closeGlyph),
                                                            16.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    m_closeButton->addListener (this);
    addAndMakeVisible (*m_closeButton);

    // Registered once the list and chip section exist, because modelChanged() uses both.
    m_model->addListener (this);

    // Tags ticked before this panel was built raise no event here, so their chips are added by
    // hand.
    const auto selected = m_model->getSelectedTags();

    if (!selected.isEmpty())
    {
        m_activeTagsShown = true;

        for (auto& tag : selected)
            m_activeTags->addItem (tag);
    }

    calculateAndSetSize();
    updateColours();
}

// The handler goes before the chip section, since it writes to the section through a raw pointer
// whenever the model's selection changes.
VTSplittedTagsPanel::~VTSplittedTagsPanel()
{
    m_model->removeListener (this);
    m_activeTags->removeListener (this);
    m_activeTags->removeListener (m_eventHandler.get());
    m_closeButton.reset();
    m_eventHandler.reset();
    m_searchBar.reset();
    m_filterSection.reset();
    m_activeTags.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// Tempo, key and main type chips count too, so the section stays visible when the last tag chip
// goes but one of those remains.
bool VTSplittedTagsPanel::hasChips() const
{
    auto* view = m_activeTags->getTagsView();
    return view->getNumTagChips() > 0 || view->getTempoChip() != nullptr || view->getKeyChip() != nullptr
        || view->getMainTypeChip() != nullptr;
}

void VTSplittedTagsPanel::calculateAndSetSize()
{
    // Shows at most five rows; the rest have to scroll. With rows 30 high, eight tags give 5 * 30
    // + 51 = 201 for the list section and 201 + 76 = 277 for a panel without chips. Visible chips
    // then start at 52 + 201 + 24 = 277 and add up to 126.
    const auto rows = juce::jmin (m_model->getNumRows(), visibleRows);
    m_filterSectionHeight = rows * m_filterSection->getListBox().getRowHeight() + sectionFixedHeight;

    // The chips laid out at the panel's width, the section's border and title added as the section counts them.
    const auto content = m_activeTags->getTagsView()->getLayout().getHeightForWidth (panelWidth);
    const auto border = m_activeTags->getContentBorder();
    auto required = border.getTop() + border.getBottom() + content;

    if (m_activeTags->isTitleVisible())
        required += (int)m_activeTags->getTitleFont().getHeight() + (content > 0 ? 10 : 0);

    m_activeTagsHeight = juce::jmin (required, maxActiveTagsHeight);

    const auto height = m_filterSectionHeight + panelFixedHeight + (m_activeTagsShown ? m_activeTagsHeight : 0);
    // Compared before setSize(), after which the two would always be equal.
    const auto sizeChanged = getWidth() != panelWidth || getHeight() != height;
    setSize (panelWidth, height);

    // A call-out box re-fits itself to the panel's bounds; another parent is given exactly the panel's height.
    if (auto* parent = getParentComponent(); parent != nullptr && dynamic_cast<juce::CallOutBox*> (parent) == nullptr)
        parent->setSize (parent->getWidth(), getBottom());

    // setSize() calls resized() only when the size differs, yet the chips' visibility or the split
    // between list and chips may have changed within the same total height.
    if (!sizeChanged)
        resized();
}

void VTSplittedTagsPanel::updateColours()
{
    // Read from the current theme at each call, which is why a theme change has to run this again;
    // the icon and close button colours are fixed.
    const auto& theme = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    auto* view = m_activeTags->getTagsView();
    view->setItemTextColours (theme.getFilterPanelFontColourOn(), theme.getFilterPanelFontColourOff());
    view->setItemIconColours (VTAppColours::GlobalDarkBlue, juce::Colour (0xFF9BA1BF));
    view->setItemBackgroundColours (theme.getFilterPanelItemHighlightedBackgroundColour(),
                                    theme.getFilterPanelItemBackgroundColour());
    m_closeButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFE6E6E6));
    m_closeButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFA4A4A4));
    view->repaint();
}

void VTSplittedTagsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w < 1 || h < 1)
        return;

    // At the normal width of 210 the field takes 160 and the button 16, starting at 184. Below 180
    // the field shrinks with the panel and the button gets no width at all.
    const auto searchWidth = juce::jmin (w - 20, 160);
    m_searchBar->setBounds (10, searchY, searchWidth, searchHeight);
    const auto closeWidth = juce::jmax (0, juce::jmin (w - 20 - searchWidth, 16));
    m_closeButton->setBounds (w - 10 - closeWidth, searchY, closeWidth, searchHeight);

    const auto sectionHeight = juce::jmax (0, juce::jmin (h - sectionY, m_filterSectionHeight));
    m_filterSection->setBounds (0, sectionY, w, sectionHeight);

    m_activeTags->setVisible (m_activeTagsShown);

    if (m_activeTagsShown)
    {
        // Uses the full section height, not the clamped one, so in a panel that is too short the
        // chips are squeezed to zero height instead of moving over the list.
        const auto y = sectionY + m_filterSectionHeight + activeTagsGap;
        m_activeTags->setBounds (0, y, w, juce::jmax (0, juce::jmin (h - y, m_activeTagsHeight)));
    }
}

// Hides whatever component holds the panel and leaves the selection as it is; without a parent
// nothing happens.
void VTSplittedTagsPanel::buttonClicked (juce::Button* button)
{
    if (button == m_closeButton.get())
        if (auto* parent = getParentComponent())
            parent->setVisible (false);
}

void VTSplittedTagsPanel::modelChanged()
{
    // A selected tag that left the list (the library lost it) leaves its row without a notification of the
    // selection: its chip goes here, without the chip events (which would close a close-on-pick box).
    auto* view = m_activeTags->getTagsView();
    const auto selected = m_model->getSelectedTags();

    if (view->getTags() != selected)
    {
        view->setTags (selected);
        m_activeTagsShown = hasChips();
    }

    calculateAndSetSize();
}

void VTSplittedTagsPanel::tagAdded()
{
    // The cast gives null for a missing parent as well as for one that is no call-out box, and the
    // panel then stays open and resizes.
    if (auto* box = dynamic_cast<juce::CallOutBox*> (getParentComponent()); box != nullptr && m_closeOnPick)
    {
        // Posted, not run here: the box owns this panel, and dismissing it within the callback
        // could destroy the panel while its code is still running.
        box->postCommandMessage (callOutBoxDismissCommand);
        return;
    }

    m_activeTagsShown = hasChips();
    calculateAndSetSize();
}

// Only visibility and size are settled here; the handler, told by the same section, deselects the
// tag in the model.
void VTSplittedTagsPanel::tagRemoved (std::shared_ptr<VTMediaLibTag>)
{
    m_activeTagsShown = hasChips();
    calculateAndSetSize();
}

void VTSplittedTagsPanel::allFiltersRemoved()
{
    m_activeTagsShown = false;
    calculateAndSetSize();
}

void VTSplittedTagsPanel::appColourThemeChanged()
{
    updateColours();
    repaint();
}
