/*
 * Shows the active filters as removable chips: main type, key, tags and tempo, in that order, with
 * an optional clear button behind them. The section owns a viewport around the TagsView, which
 * holds the filter values and the chips; a replaceable layout measures and places them. A change
 * to a filter stores the value, rebuilds the chip, lays out, repaints and then tells the section's
 * listeners. A listener may delete the whole view, so code that goes on after such a call checks a
 * SafePointer first.
 */
#include "ui/tags/ActiveTagsSection.h"

#include "core/VTIcomoonIcons.h"
#include "ui/lookandfeel/VTFonts.h"

#include <unordered_map>
#include <unordered_set>

namespace VTTagsPanelComponents
{
namespace
{
/** The close glyph at the right of every chip. */
constexpr juce::juce_wchar closeGlyph = 0xE90F;
// This exact range stands for no tempo filter: setTempoRange makes no chip for it, and removing
// the tempo chip or pressing the clear button goes back to it.
constexpr int fullTempoFrom = 40;
constexpr int fullTempoTo = 300;

const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font chipFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f);
}

float closeGlyphWidth()
{
    return VTIcomoonIcons::getFont().getStringWidthFloat (juce::String::charToString (closeGlyph));
}
} // namespace

//==============================================================================
ActiveTagsSection::ItemComponent::ItemComponent (TagsView& view) : m_view (view)
{
    // paint() picks its colours by isMouseOver(), so the chip has to be redrawn when the mouse
    // enters or leaves.
    setRepaintsOnMouseActivity (true);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

// Undoes the 3 pixel frame that the dynamic layout puts around an inset chip: a cell of 86 x 21
// gets bounds of 92 x 27, and the reduced area is 86 x 21 again. Limiting the cut to half the size
// keeps tiny bounds from turning negative.
juce::Rectangle<float> ActiveTagsSection::ItemComponent::getChipArea() const
{
    auto area = getLocalBounds().toFloat();

    if (m_view.isItemInset())
        area = area.reduced (juce::jmin (3.0f, area.getWidth() / 2.0f), juce::jmin (3.0f, area.getHeight() / 2.0f));

    return area;
}

void ActiveTagsSection::ItemComponent::mouseDown (const juce::MouseEvent&)
{
    // This chip may be deleted by the call: nothing of it is used afterwards.
    m_view.removeItem (this);
}

bool ActiveTagsSection::ItemComponent::hitTest (int x, int y)
{
    juce::Path chip;
    chip.addRoundedRectangle (getChipArea(), 4.0f);
    return chip.contains ((float)x + 0.5f, (float)y + 0.5f);
}

void ActiveTagsSection::ItemComponent::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver();
    const auto area = getChipArea();
    g.setColour (m_view.getItemBackgroundColour (hovered));
    g.fillRoundedRectangle (area, 4.0f);

    // The paddings here, 5 left, 5 right and 6 between text and glyph, add up to the 16 that the
    // dynamic layout adds to the text width. Change both together, or texts get cut.
    auto content = area.reduced (juce::jmin (5.0f, area.getWidth() / 2.0f), 0.0f);
    const auto glyphWidth = juce::jmin (closeGlyphWidth(), content.getWidth());
    // Whole pixels that hold the glyph's full width: a box narrower than the glyph would make the fitted text
    // fall back to an ellipsis, which the icon font does not have.
    const auto glyphArea = content.removeFromRight (glyphWidth).getSmallestIntegerContainer();
    g.setFont (VTIcomoonIcons::getFont());
    g.setColour (m_view.getItemIconColour (hovered));
    g.drawFittedText (juce::String::charToString (closeGlyph), glyphArea, juce::Justification::centred, 1, 1.0f);

    content.removeFromRight (juce::jmin (6.0f, content.getWidth()));
    g.setFont (chipFont());
    g.setColour (m_view.getItemTextColour (hovered));
    g.drawText (getText(), content, juce::Justification::centredLeft, true);
}

ActiveTagsSection::TagItemComponent::TagItemComponent (TagsView& view, std::shared_ptr<VTMediaLibTag> tag)
    : ItemComponent (view), m_tag (std::move (tag))
{
}

juce::String ActiveTagsSection::TagItemComponent::getText() const
{
    return m_tag != nullptr ? m_tag->value : juce::String();
}

ActiveTagsSection::TempoItemComponent::TempoItemComponent (TagsView& view, bool fixedTempo)
    : ItemComponent (view), m_fixedTempo (fixedTempo)
{
}

// Reads the view's range when asked, so the view has to store a new range before this chip is
// measured. 90 to 120 gives "90-120 Bpm", a fixed tempo of 120 gives "120 Bpm".
juce::String ActiveTagsSection::TempoItemComponent::getText() const
{
    if (m_fixedTempo)
        return juce::String (m_view.getTempoFrom()) + " Bpm";

    return juce::String (m_view.getTempoFrom()) + "-" + juce::String (m_view.getTempoTo()) + " Bpm";
}

juce::String ActiveTagsSection::KeyItemComponent::getText() const
{
    return m_view.getKey();
}

juce::String ActiveTagsSection::MediaTypeItemComponent::getText() const
{
    return VTMediaLibFile::getMainTypeName (m_view.getMediaMainType());
}

//==============================================================================
int ActiveTagsSection::FixedWidthItemsLayout::columnsFor (int width) const
{
    // The gap is added once because the last column needs none after it. Width 278, side margins
    // of 5, gap 5 and item width 86 give (278 - 10 + 5) / 91 = 3 columns, which fill the 268 free
    // pixels exactly; without the added gap it would be 2.
    const auto margins = m_view.getMargins();
    const auto gap = m_view.getColumnGap();
    const auto cell = gap + m_view.getItemWidth();
    const auto columns = cell > 0 ? (width - margins.getLeft() - margins.getRight() + gap) / cell : 1;
    return juce::jmax (1, columns);
}

void ActiveTagsSection::FixedWidthItemsLayout::performLayout()
{
    const auto width = m_view.getWidth();
    const auto margins = m_view.getMargins();
    const auto w0 = m_view.getItemWidth();
    const auto h0 = m_view.getItemHeight();
    const auto rowGap = m_view.getRowGap();
    const auto columns = columnsFor (width);
    // What the columns leave free is shared out between them, in place of the column gap: width
    // 300 with 3 items of 86 and margins of 5 leaves 32, so 16 twice, and the items start at 5,
    // 107 and 209. A single column takes 0, which avoids a division by zero.
    const auto spacing = columns >= 2 ? (width - (columns * w0 + margins.getRight() + margins.getLeft())) / (columns - 1) : 0;
    const auto items = m_view.getItemsToLayout();
    const auto count = (int)items.size();

    const auto cellPosition = [&] (int index)
    {
        return juce::Point<int> (margins.getLeft() + (index % columns) * (w0 + spacing),
                                 margins.getTop() + (index / columns) * (h0 + rowGap));
    };

    for (int i = 0; i < count; ++i)
        items[(size_t)i]->setBounds (juce::Rectangle<int> (w0, h0).withPosition (cellPosition (i)));

    auto* button = m_view.getClearAllButton();

    if (button != nullptr)
        button->setTopLeftPosition (cellPosition (count));

    const auto vertical = margins.getTop() + margins.getBottom();

    if (count > 0)
    {
        // The button sits in the cell after the last chip, so that cell counts too: 3 chips in 3
        // columns put the button in the second row, and the height is 2 * h0 + rowGap plus the
        // margins.
        const auto lastCell = button != nullptr ? count : count - 1;
        const auto lastRow = lastCell / columns;
        const auto h = (lastRow + 1) * h0 + lastRow * rowGap;
        m_contentHeight = h <= 0 ? h : vertical + h;
    }
    else if (button != nullptr)
    {
        const auto h = button->getHeight();
        m_contentHeight = h <= 0 ? h : vertical + h;
    }
    else
    {
        m_contentHeight = 0;
    }
}

int ActiveTagsSection::FixedWidthItemsLayout::getHeightForWidth (int width)
{
    const auto count = (int)m_view.getItemsToLayout().size();

    if (count == 0)
        return 0;

    const auto margins = m_view.getMargins();
    const auto columns = columnsFor (width);
    const auto rows = (count + columns - 1) / columns;
    return margins.getTop() + margins.getBottom() + rows * m_view.getItemHeight() + (rows - 1) * m_view.getRowGap();
}

void ActiveTagsSection::DynamicWidthItemsLayout::performLayout()
{
    m_contentHeight = getHeightForWidth (m_view.getWidth(), true);
}

// Measures and places in one walk, so a height asked for in advance agrees with the later layout
// for the same width and chips. Without doLayout no component is moved.
int ActiveTagsSection::DynamicWidthItemsLayout::getHeightForWidth (int width, bool doLayout)
{
    const auto font = chipFont();
    const auto glyph = closeGlyphWidth();
    const auto margins = m_view.getMargins();
    const auto available = width - margins.getLeft() - margins.getRight();
    const auto h0 = m_view.getItemHeight();
    const auto rowGap = m_view.getRowGap();
    const auto columnGap = m_view.getColumnGap();
    const auto inset = m_view.isItemInset();
    const auto items = m_view.getItemsToLayout();

    int x = margins.getLeft();
    int y = margins.getTop();
    int rows = 0;
    juce::Rectangle<int> last;

    for (auto* item : items)
    {
        rows = juce::jmax (rows, 1);
        const auto natural = (int)std::ceil (font.getStringWidthFloat (item->getText())) + 16 + (int)std::ceil (glyph);
        // A chip never grows past the free width (its text is cut instead), nor below nothing.
        const auto w = juce::jmax (0, juce::jmin (available, natural));

        // Example with width 300, margins and column gap 5, height 21 and row gap 3: two chips of
        // 120 go to x 5 and 130, and a third, which would end at 375, goes to x 5 in the row at y
        // 29. That makes two rows and a height of 10 + 42 + 3 = 55.
        if (x + w > width)
        {
            x = margins.getLeft();
            y += h0 + rowGap;
            ++rows;
        }

        last = { x, y, w, h0 };

        if (doLayout)
            item->setBounds (inset ? juce::Rectangle<int> (x - 3, y - 3, juce::jmax (0, w + 6), juce::jmax (0, h0 + 6)) : last);

        const auto next = x + w + columnGap;

        // When a chip ends so near the edge that no other can start behind it, the next row is
        // opened and counted at once. A clear button after such a last chip goes to that same row,
        // since its x is past the width too.
        if (next > width)
        {
            x = margins.getLeft();
            y += h0 + rowGap;
            ++rows;
        }
        else
        {
            x = next;
        }
    }

    auto height = rows > 0 ? margins.getTop() + margins.getBottom() + rows * h0 + (rows - 1) * rowGap : 0;

    if (auto* button = m_view.getClearAllButton())
    {
        const auto bw = button->getWidth();
        const auto bh = button->getHeight();
        juce::Point<int> at (margins.getLeft(), margins.getTop());

        if (!items.empty())
        {
            at.x = last.getRight() + columnGap;

            // Beside the last chip the button is centred on it: a chip at y 29 with height 21 and
            // a button of height 25 give 29 + 10 - 12 = 27. Otherwise it starts a row of its own.
            if (at.x + bw > width)
                at = { margins.getLeft(), last.getBottom() + rowGap };
            else
                at.y = last.getY() + last.getHeight() / 2 - bh / 2;
        }

        // The height so far comes from the chips alone, so a button that reaches lower extends it.
        // With no chips, margins of 5 and a button of height 25 it becomes 5 + 25 + 5 = 35.
        if (at.y + bh > height)
            height = at.y + bh + margins.getBottom();

        if (doLayout)
            button->setTopLeftPosition (at);
    }

    return height;
}

//==============================================================================
void ActiveTagsSection::TagsView::ClearFiltersButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                                       const juce::Colour& colour, bool, bool)
{
    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
}

juce::Font ActiveTagsSection::TagsView::ClearFiltersButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return chipFont();
}

ActiveTagsSection::TagsView::TagsView (ActiveTagsSection& section) : m_section (section)
{
    // Made before setSize, which calls resized() and through it runLayout. fitHeightToWidth and
    // parentSizeChanged use the layout without a null check.
    m_layout = std::make_unique<FixedWidthItemsLayout> (*this);
    setSize (100, 45);
    runLayout();
    UIModel::VTUIModel::getInstance()->addListener (this);
}

ActiveTagsSection::TagsView::~TagsView()
{
    m_layout.reset();

    if (m_clearAllButton != nullptr)
        m_clearAllButton->setLookAndFeel (nullptr);

    m_clearAllButton.reset();
    m_tagItems.clear();
    m_keyItem.reset();
    m_tempoItem.reset();
    m_mainTypeItem.reset();
}

void ActiveTagsSection::TagsView::runLayout()
{
    if (m_layout == nullptr)
        return;

    // Placing a chip of a showing view asks the window system whether the window is minimised, a round trip to
    // the display server per chip: many chips are placed while the view is hidden, then it shows again once.
    constexpr size_t manyChips = 64;
    // Counts tag chips alone, so it starts at 65 of them. A view that is already hidden is left as
    // it is; it would otherwise be made visible at the end.
    const bool hideWhilePlacing = m_tagItems.size() > manyChips && isVisible();
    if (hideWhilePlacing)
        setVisible (false);
    m_layout->performLayout();
    if (hideWhilePlacing)
        setVisible (true);
}

// setSize does nothing when the size stays the same, and resized() is then not called. That is why
// addItem, setTags and removeItem compare the heights and run the layout themselves in that case.
void ActiveTagsSection::TagsView::fitHeightToWidth()
{
    setSize (getWidth(), m_layout->getHeightForWidth (getWidth()));
}

bool ActiveTagsSection::TagsView::hasNoChips() const
{
    return m_mainTypeItem == nullptr && m_keyItem == nullptr && m_tempoItem == nullptr && m_tagItems.empty();
}

ActiveTagsSection::TagItemComponent* ActiveTagsSection::TagsView::getTagChip (int index) const
{
    return juce::isPositiveAndBelow (index, (int)m_tagItems.size()) ? m_tagItems[(size_t)index].get() : nullptr;
}

void ActiveTagsSection::TagsView::setKey (const juce::String& key)
{
    if (key == m_key)
        return;

    // Set before the layout runs: the key chip has no text of its own and is measured through
    // getKey().
    m_key = key;
    m_keyItem.reset();

    if (key.isNotEmpty())
    {
        m_keyItem = std::make_unique<KeyItemComponent> (*this);
        addAndMakeVisible (*m_keyItem);
    }

    runLayout();
    repaint();
    // Last step, as a listener may delete the view; nothing of it is used after this call.
    m_section.callListeners ([&key] (ActiveTagsSection::Listener& l) { l.keyChanged (key); });
}

void ActiveTagsSection::TagsView::setTempoRange (int from, int to, bool fixedTempo)
{
    if (!m_tempoChipEnabled || (from == m_tempoFrom && to == m_tempoTo))
        return;

    m_tempoFrom = from;
    m_tempoTo = to;
    m_tempoItem.reset();

    if (!(from == fullTempoFrom && to == fullTempoTo))
    {
        m_tempoItem = std::make_unique<TempoItemComponent> (*this, fixedTempo);
        addAndMakeVisible (*m_tempoItem);
    }

    runLayout();
    repaint();
    m_section.callListeners ([from, to] (ActiveTagsSection::Listener& l) { l.tempoRangeChanged (from, to); });
}

void ActiveTagsSection::TagsView::setMediaMainType (MediaMainType type)
{
    if (type == m_mainType)
        return;

    m_mainType = type;
    m_mainTypeItem.reset();

    if (type != MediaMainType::None)
    {
        m_mainTypeItem = std::make_unique<MediaTypeItemComponent> (*this);
        addAndMakeVisible (*m_mainTypeItem);
    }

    runLayout();
    repaint();
    m_section.notifyMainTypeChanged();
}

void ActiveTagsSection::TagsView::addItem (std::shared_ptr<VTMediaLibTag> tag, bool relayout)
{
    // Compared by tag object, not by text: two objects with the same value get two chips.
    for (auto& chip : m_tagItems)
        if (chip->getTag() == tag)
            return;

    auto chip = std::make_unique<TagItemComponent> (*this, std::move (tag));
    chip->setSize (m_itemWidth, m_itemHeight);
    addAndMakeVisible (*chip);
    m_tagItems.push_back (std::move (chip));

    if (relayout)
    {
        // A new height lays the chips out through resized(): they are not placed twice.
        const auto height = getHeight();
        fitHeightToWidth();
        if (getHeight() == height)
            runLayout();
        repaint();
    }
}

void ActiveTagsSection::TagsView::setTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    // The chips of tags that stay are kept (thousands of chips are not made again for one more or one less), the
    // others go; found by tag object through a hash, so that the whole change stays linear.
    std::unordered_map<const VTMediaLibTag*, std::unique_ptr<TagItemComponent>> kept;
    kept.reserve (m_tagItems.size());
    for (auto& chip : m_tagItems)
        kept.emplace (chip->getTag().get(), std::move (chip));
    m_tagItems.clear();

    std::unordered_set<const VTMediaLibTag*> placed;
    placed.reserve ((size_t)tags.size());
    m_tagItems.reserve ((size_t)tags.size());
    // Example: with chips A, B, C and tags C, D, C, A, C is moved over, D is made, the second C is
    // skipped and A is moved over, giving C, D, A. B stays in the map and is deleted by
    // kept.clear().
    for (auto& tag : tags)
    {
        if (!placed.insert (tag.get()).second)
            continue;

        if (const auto found = kept.find (tag.get()); found != kept.end())
        {
            m_tagItems.push_back (std::move (found->second));
            kept.erase (found);
            continue;
        }

        auto chip = std::make_unique<TagItemComponent> (*this, tag);
        chip->setSize (m_itemWidth, m_itemHeight);
        addAndMakeVisible (*chip);
        m_tagItems.push_back (std::move (chip));
    }
    kept.clear();

    // A new height lays the chips out through resized(): thousands of chips are not placed twice.
    const auto height = getHeight();
    fitHeightToWidth();
    if (getHeight() == height)
        runLayout();
    repaint();
}

juce::Array<std::shared_ptr<VTMediaLibTag>> ActiveTagsSection::TagsView::getTags() const
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;

    for (auto& chip : m_tagItems)
        tags.add (chip->getTag());

    return tags;
}

// This order is the order on screen. The pointers are borrowed and go stale when a chip is
// replaced or removed, so the layouts fetch the list again for every run.
std::vector<ActiveTagsSection::ItemComponent*> ActiveTagsSection::TagsView::getItemsToLayout() const
{
    std::vector<ItemComponent*> items;

    if (m_mainTypeItem != nullptr)
        items.push_back (m_mainTypeItem.get());

    if (m_keyItem != nullptr)
        items.push_back (m_keyItem.get());

    for (auto& chip : m_tagItems)
        items.push_back (chip.get());

    if (m_tempoItem != nullptr)
        items.push_back (m_tempoItem.get());

    return items;
}

// The result tells whether the view still exists after the listeners were called; on false the
// caller must return without touching a member. A type that is already None calls no listener and
// gives true.
bool ActiveTagsSection::TagsView::resetMainType()
{
    if (m_mainType == MediaMainType::None)
        return true;

    m_mainType = MediaMainType::None;
    m_mainTypeItem.reset();
    runLayout();
    repaint();

    const juce::Component::SafePointer<TagsView> self (this);
    m_section.notifyMainTypeChanged();
    return self != nullptr;
}

void ActiveTagsSection::TagsView::removeItem (ItemComponent* chip)
{
    // Without this check a null chip would match the first empty pointer below, such as an absent
    // main-type chip.
    if (chip == nullptr)
        return;

    const juce::Component::SafePointer<TagsView> self (this);
    std::shared_ptr<VTMediaLibTag> removedTag;
    bool tagRemoved = false;

    if (chip == m_mainTypeItem.get())
    {
        if (!resetMainType())
            return;
    }
    else if (chip == m_keyItem.get())
    {
        setKey ({});
    }
    else if (chip == m_tempoItem.get())
    {
        setTempoRange (fullTempoFrom, fullTempoTo, false);
    }
    else
    {
        const auto it = std::find_if (m_tagItems.begin(), m_tagItems.end(), [chip] (auto& item) { return item.get() == chip; });

        if (it == m_tagItems.end())
            return;

        // Copied out before the erase: the chip that held the tag is deleted there, and the
        // listeners still need the tag.
        removedTag = (*it)->getTag();
        m_tagItems.erase (it);
        tagRemoved = true;
        // A new height lays the chips out through resized(): they are not placed twice.
        const auto height = getHeight();
        fitHeightToWidth();
        if (getHeight() == height)
            runLayout();
        repaint();
    }

    if (self == nullptr)
        return;

    // With a clear button, removing the last chip counts as clearing everything, and tagRemoved is
    // not sent as well. Example: with a key and tag A, pressing A sends tagRemoved for A; pressing
    // the key then sends keyChanged with an empty key, followed by allFiltersRemoved.
    if (hasNoChips() && m_clearAllButton != nullptr)
        m_section.callListeners ([] (ActiveTagsSection::Listener& l) { l.allFiltersRemoved(); });
    else if (tagRemoved)
        m_section.callListeners ([&removedTag] (ActiveTagsSection::Listener& l) { l.tagRemoved (removedTag); });
}

// The tag chips go first, without a call of their own. Type, tempo and key follow, telling their
// listeners where a value changes, and allFiltersRemoved closes the sequence. The view may be gone
// after any of these calls, so it is checked before the next step.
void ActiveTagsSection::TagsView::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button != m_clearAllButton.get())
        return;

    const juce::Component::SafePointer<TagsView> self (this);
    m_tagItems.clear();

    if (!resetMainType())
        return;

    setTempoRange (fullTempoFrom, fullTempoTo, false);

    if (self == nullptr)
        return;

    setKey ({});

    if (self == nullptr)
        return;

    // Needed when type, tempo and key were already reset: none of the calls above has then laid
    // out the view without the tag chips.
    runLayout();
    repaint();
    m_section.callListeners ([] (ActiveTagsSection::Listener& l) { l.allFiltersRemoved(); });
}

void ActiveTagsSection::TagsView::setItemWidth (int width)
{
    if (width == m_itemWidth)
        return;

    m_itemWidth = width;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setItemHeight (int height)
{
    if (height == m_itemHeight)
        return;

    m_itemHeight = height;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setRowGap (int gap)
{
    if (gap == m_rowGap)
        return;

    m_rowGap = gap;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setColumnGap (int gap)
{
    if (gap == m_columnGap)
        return;

    m_columnGap = gap;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setMargins (juce::BorderSize<int> margins)
{
    if (margins == m_margins)
        return;

    m_margins = margins;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setTempoChipEnabled (bool enabled)
{
    if (enabled == m_tempoChipEnabled)
        return;

    m_tempoChipEnabled = enabled;
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::setLayout (std::unique_ptr<AbstractItemsLayout> layout)
{
    // Null keeps the present layout, so m_layout stays set until the destructor.
    if (layout == nullptr)
        return;

    m_layout = std::move (layout);
    runLayout();
    repaint();
}

void ActiveTagsSection::TagsView::applyClearAllColours()
{
    if (m_clearAllButton == nullptr)
        return;

    const auto& colours = theme();
    m_clearAllButton->setColour (juce::TextButton::buttonColourId, colours.getActiveTagsBarClearAllBackground());
    m_clearAllButton->setColour (juce::TextButton::textColourOffId, colours.getActiveTagsBarClearAllTextColour());
}

void ActiveTagsSection::TagsView::addClearAllButton()
{
    if (m_clearAllButton != nullptr)
        return;

    m_clearAllButton = std::make_unique<juce::TextButton> ("clearFilterButton");
    m_clearAllButton->setButtonText ("Clear all");
    // The layouts move the button but do not size it, so it needs its size before runLayout reads
    // it.
    m_clearAllButton->setSize (73, 25);
    applyClearAllColours();
    m_clearAllButton->setLookAndFeel (&m_buttonLookAndFeel);
    m_clearAllButton->addListener (this);
    addAndMakeVisible (*m_clearAllButton);
    runLayout();
    repaint();
}

// Chips ask the view for their colours when they paint, so a repaint is enough and no layout is
// run.
void ActiveTagsSection::TagsView::setItemTextColours (juce::Colour hovered, juce::Colour normal)
{
    if (hovered == m_textHovered && normal == m_textNormal)
        return;

    m_textHovered = hovered;
    m_textNormal = normal;
    repaint();
}

void ActiveTagsSection::TagsView::setItemBackgroundColours (juce::Colour hovered, juce::Colour normal)
{
    if (hovered == m_backgroundHovered && normal == m_backgroundNormal)
        return;

    m_backgroundHovered = hovered;
    m_backgroundNormal = normal;
    repaint();
}

void ActiveTagsSection::TagsView::setItemIconColours (juce::Colour hovered, juce::Colour normal)
{
    if (hovered == m_iconHovered && normal == m_iconNormal)
        return;

    m_iconHovered = hovered;
    m_iconNormal = normal;
    repaint();
}

// The layouts move the children and note the content height but do not resize the view, so this
// does not call itself again.
void ActiveTagsSection::TagsView::resized()
{
    runLayout();
}

// Follows the width of the viewport's content area and takes the height the chips need there; the
// viewport scrolls what does not fit.
void ActiveTagsSection::TagsView::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setSize (parent->getWidth(), m_layout->getHeightForWidth (parent->getWidth()));
}

void ActiveTagsSection::TagsView::appColourThemeChanged()
{
    applyClearAllColours();
    repaint();
}

//==============================================================================
ActiveTagsSection::ActiveTagsSection()
    : juce::Component ("ActiveTagsSection")
    , m_scrollbarLookAndFeel (std::make_unique<SectionScrollbarLookAndFeel>())
    , m_title (std::make_unique<juce::Label> ("sectionTitle", "Active Tags"))
    , m_viewport (std::make_unique<juce::Viewport> ("viewport"))
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_title->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f));
    m_title->setBorderSize (juce::BorderSize<int> (0));

    m_tagsView = new TagsView (*this);
    m_viewport->setScrollBarsShown (true, false, false, false);
    m_viewport->getVerticalScrollBar().setLookAndFeel (m_scrollbarLookAndFeel.get());
    // Passing true hands the view over to the viewport, which deletes it; m_tagsView is a plain
    // pointer for access.
    m_viewport->setViewedComponent (m_tagsView, true);

    addAndMakeVisible (*m_title);
    addAndMakeVisible (*m_viewport);
    applyColours();
}

ActiveTagsSection::~ActiveTagsSection()
{
    // The scroll bar must let go of the look-and-feel before that object is deleted. Resetting the
    // viewport deletes the tags view with it, hence the nulled pointer afterwards.
    m_viewport->getVerticalScrollBar().setLookAndFeel (nullptr);
    m_viewport.reset();
    m_tagsView = nullptr;
    m_title.reset();
    m_scrollbarLookAndFeel.reset();
}

void ActiveTagsSection::addItem (std::shared_ptr<VTMediaLibTag> tag)
{
    m_tagsView->addItem (std::move (tag), true);
    callListeners ([] (ActiveTagsSection::Listener& l) { l.tagAdded(); });
}

void ActiveTagsSection::setTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    m_tagsView->setTags (tags);
    callListeners ([] (ActiveTagsSection::Listener& l) { l.tagAdded(); });
}

juce::Array<std::shared_ptr<VTMediaLibTag>> ActiveTagsSection::getTags() const
{
    return m_tagsView->getTags();
}

void ActiveTagsSection::setMediaMainType (MediaMainType type)
{
    m_tagsView->setMediaMainType (type);
}

void ActiveTagsSection::notifyMainTypeChanged()
{
    // Read once, so that every listener gets the same type even if one of them sets another.
    const auto type = m_tagsView->getMediaMainType();
    callListeners ([type] (ActiveTagsSection::Listener& l) { l.mainTypeChanged (type); });
}

int ActiveTagsSection::getRequiredHeight() const
{
    // The height found by the last layout. Example without a border: content of 45 and a visible
    // title of height 17 give 45 + 17 + 10 = 72; with no content the gap of 10 is left out and the
    // result is 17.
    const auto content = m_tagsView->getContentHeight();
    auto height = m_contentBorder.getTop() + m_contentBorder.getBottom() + content;

    if (m_titleVisible)
        height += (int)m_title->getFont().getHeight() + (content > 0 ? 10 : 0);

    return height;
}

void ActiveTagsSection::resized()
{
    auto area = m_contentBorder.subtractedFrom (getLocalBounds());

    if (m_titleVisible)
    {
        const auto strip = area.removeFromTop (juce::jmin (area.getHeight(), (int)m_title->getFont().getHeight()));
        m_title->setBounds (strip.withTrimmedLeft (juce::jmin (15, strip.getWidth())));
        area.removeFromTop (juce::jmin (10, area.getHeight()));
    }

    m_title->setVisible (m_titleVisible);
    m_viewport->setBounds (area);
}

void ActiveTagsSection::applyColours()
{
    const auto& colours = theme();
    m_title->setColour (juce::Label::textColourId, colours.getFilterPanelFontColourOff());
    auto& bar = m_viewport->getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, colours.getScrollbarThumbColour());
    bar.setColour (juce::ScrollBar::trackColourId, colours.getScrollbarTrackColour());
}

void ActiveTagsSection::appColourThemeChanged()
{
    applyColours();
    repaint();
}
} // namespace VTTagsPanelComponents
