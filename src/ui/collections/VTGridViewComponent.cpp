/*
 * Shows a model as a scrolling grid, using a small pool of cells that are rebound to other items
 * as the view moves. A layout runs in three steps: updateSize works out columns, cell size,
 * content height and pool size, updateSkippedRows gives the cells their items, and
 * updateItemsPosition places them. Each step reads fields set by the one before, so the order
 * matters. Scrolling needs only the last two, after m_scrollPosition is stored. The pool stays in
 * item order, its front cell standing for m_firstItem.
 */
#include "ui/collections/VTGridViewComponent.h"

#include "ui/lookandfeel/VTFonts.h"

#include <cmath>

namespace
{
const UIModel::VTAppColourTheme* currentTheme()
{
    return UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** The space the title takes above the first row, and what it adds to the content's height. */
constexpr int titleRowOffset = 45;
constexpr int titleContentExtra = 30;
} // namespace

VTGridViewComponent::VTGridViewComponent()
{
    setName ("GridView");
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel = std::make_unique<juce::Label> ("titleLabel", juce::String());
    m_titleLabel->setFont (VTFonts::getInstance()->getFont (VTFonts::RobotoBold).withPointHeight (28.0f));
    m_titleLabel->setJustificationType (juce::Justification::topLeft);

    m_viewport = std::make_unique<VTAutoShowHideVerticalScrollbarViewport> ("viewport");
    // False leaves ownership of m_content with this class, where it is a member; the viewport must
    // not delete it.
    m_viewport->setViewedComponent (&m_content, false);
    m_viewport->setScrollBarsShown (true, false, true, false);
    m_viewport->setScrollBarsOverContent (true);

    m_viewport->getVerticalScrollBar().addMouseListener (this, false);
    addMouseListener (this, true);
    m_viewport->getVerticalScrollBar().addListener (this);
    addAndMakeVisible (*m_viewport);

    updateColours();
}

VTGridViewComponent::~VTGridViewComponent()
{
    m_viewport->getVerticalScrollBar().removeListener (this);
    m_viewport->getVerticalScrollBar().removeMouseListener (this);
    removeMouseListener (this);
    m_pool.clear();
    m_viewport = nullptr;
    m_titleLabel = nullptr;
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTGridViewComponent::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void VTGridViewComponent::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

bool VTGridViewComponent::hasTitle() const
{
    return m_titleLabel->getText().isNotEmpty();
}

// The index can lie past the last item when a recycled cell runs beyond the end, so
// updateComponent has to accept that; the caller hides such a cell afterwards.
void VTGridViewComponent::bind (VTModelItemComponent& component, int index)
{
    ++m_bindCount;
    updateComponent (&component, index);
}

//==============================================================================
bool VTGridViewComponent::updateSize()
{
    const int innerWidth = getWidth() - m_insets.getLeft() - m_insets.getRight();
    if (innerWidth < 0)
        return false;

    // A row has one gap fewer than it has columns, so one gap is added before dividing. With an
    // inner width of 500, a minimum of 120 and gaps of 10, 510 / 130 gives 3 columns, and each
    // cell stretches to (500 - 20) / 3 = 160. Zero columns leaves the previous layout untouched.
    const int columns = (innerWidth + m_columnGap) / (m_minItemWidth + m_columnGap);
    if (columns == 0)
        return false;

    const int n = modelSize();
    m_itemWidth = (float)(innerWidth - (columns - 1) * m_columnGap) / (float)columns;
    m_itemHeight = m_itemWidth * m_heightFactor;
    m_rows = (int)std::ceil ((double)n / (double)columns);

    int contentHeight = (int)((float)(m_insets.getTop() + m_insets.getBottom())
                              + ((float)((m_rows - 1) * m_rowGap) + m_itemHeight * (float)m_rows) + 0.5f);
    if (hasTitle())
        contentHeight += titleContentExtra;

    m_content.setBounds (m_content.getX(), m_content.getY(), getWidth(), contentHeight);

    if (hasTitle())
    {
        const auto textWidth = m_titleLabel->getFont().getStringWidthFloat (m_titleLabel->getText());
        m_titleLabel->setBounds (m_insets.getLeft(), m_insets.getTop(), (int)std::ceil (textWidth) + 10, 40);
        m_content.addAndMakeVisible (*m_titleLabel);
    }

    // Read after the content is resized, because a shorter content can move the view up.
    m_scrollPosition = m_viewport->getViewPositionY();
    const double pitch = (double)((float)m_rowGap + m_itemHeight);
    // Partly shown rows count too. With a gap of 10, a pitch of 100 and a view height of 300,
    // position 50 gives rows 0 to 4, so cells for 5 rows are kept.
    const int first = (int)std::floor ((m_scrollPosition - m_rowGap) / pitch);
    const int last = (int)std::ceil ((m_scrollPosition - m_rowGap + m_viewport->getViewHeight()) / pitch);
    const int visibleRows = last - first + 1;
    const size_t needed = (size_t)juce::jmax (0, visibleRows * columns);

    // The pool does not grow past the current model size, but a shrinking model does not shorten
    // it here; surplus cells are hidden by the later steps.
    while (m_pool.size() < needed && m_pool.size() < (size_t)n)
    {
        m_pool.emplace_back (createComponent (this));
        m_content.addAndMakeVisible (*m_pool.back());
    }

    while (m_pool.size() > needed)
    {
        m_content.removeChildComponent (m_pool.back().get());
        m_pool.pop_back();
    }

    // True tells the caller to bind the whole pool again, since its shape has changed.
    if (visibleRows != m_visibleRows || columns != m_columns)
    {
        m_visibleRows = visibleRows;
        m_columns = columns;
        return true;
    }

    return false;
}

int VTGridViewComponent::firstRowAt (int scrollPosition) const noexcept
{
    // The pitch the cells are placed with: a pitch rounded to whole pixels drifts by a row every few hundred
    // rows and finds rows that are not on screen (or past the end) far down a long grid.
    const double pitch = rowPitch();
    // The cast drops the fraction towards zero: with a gap of 10 and a pitch of 100, position 0
    // (-0.1) is row 0 and position 250 (2.4) is row 2.
    return pitch > 0.0 ? (int)((scrollPosition - m_rowGap) / pitch) : 0;
}

void VTGridViewComponent::updateSkippedRows (bool rebindAll)
{
    const int firstRow = firstRowAt (m_scrollPosition);
    const int firstItem = firstRow * m_columns;
    const int n = modelSize();
    const int poolSize = (int)m_pool.size();

    // A jump past the whole pool would bind every item in between one after another: bind the pool once.
    if (!rebindAll && std::abs (firstItem - m_firstItem) >= poolSize)
        rebindAll = true;

    // An empty pool always lands here, as any distance is at least 0, so the moves below never
    // take a cell from an empty pool.
    if (rebindAll)
    {
        for (int i = 0; i < poolSize; ++i)
        {
            auto& component = *m_pool[(size_t)i];
            const int index = firstRow * m_columns + i;
            if (index < n)
                bind (component, index);
            component.setVisible (index < n);
        }

        m_firstItem = firstItem;
        m_firstRow = firstRow;
        return;
    }

    if (firstItem > m_firstItem)
    {
        // Each cell that left at the top continues the sequence at the bottom. With 3 columns and
        // cells for items 0 to 11, one row down makes the first item 3 and rebinds the cells of
        // items 0, 1 and 2 to 12, 13 and 14.
        for (int moved = 0; moved < firstItem - m_firstItem; ++moved)
        {
            auto component = std::move (m_pool.front());
            m_pool.pop_front();
            const int index = m_pool.empty() ? firstItem : m_pool.back()->getItemIndex() + 1;
            bind (*component, index);
            m_pool.push_back (std::move (component));
        }
    }
    else if (firstItem < m_firstItem)
    {
        for (int moved = 0; moved < m_firstItem - firstItem; ++moved)
        {
            auto component = std::move (m_pool.back());
            m_pool.pop_back();
            const int index = m_pool.empty() ? firstItem : m_pool.front()->getItemIndex() - 1;
            bind (*component, index);
            m_pool.push_front (std::move (component));
        }
    }

    if (firstItem != m_firstItem || firstRow != m_firstRow)
    {
        m_firstItem = firstItem;
        m_firstRow = firstRow;

        for (int i = 0; i < poolSize; ++i)
            m_pool[(size_t)i]->setVisible (m_firstItem + i < n);
    }
}

void VTGridViewComponent::updateItemsPosition (bool animate)
{
    if (m_columns == 0)
        return;

    // Derived from the row number with the unrounded pitch, so the rounding of each step below
    // adds up only across the rows of the pool.
    int y = (int)((float)m_insets.getTop() + ((float)m_rowGap + m_itemHeight) * (float)m_firstRow + 0.5f);
    if (m_rows == 0)
        return;

    size_t next = 0;
    for (int r = 0; next < m_pool.size() && r < m_rows; ++r)
    {
        // r counts rows of the pool, so the title's offset is applied once whichever model row is
        // on top.
        if (r == 0 && hasTitle())
            y += titleRowOffset;

        for (int c = 0; c < m_columns && next < m_pool.size(); ++c)
        {
            auto& component = *m_pool[next++];
            const juce::Rectangle<int> bounds (
                (int)((float)m_insets.getLeft() + ((float)m_columnGap + m_itemWidth) * (float)c + 0.5f), y, (int)m_itemWidth,
                (int)m_itemHeight);
            if (animate && component.isVisible())
                juce::Desktop::getInstance().getAnimator().animateComponent (&component, bounds, 1.0f, 100, false, 1.0, 1.0);
            else
                component.setBounds (bounds);
        }

        y += (int)((float)m_rowGap + m_itemHeight + 0.5f);
    }
}

//==============================================================================
void VTGridViewComponent::scrolled()
{
    updateSkippedRows (false);
    updateItemsPosition (false);
    m_listeners.call (&Listener::gridViewWasScrolled, this);
}

void VTGridViewComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // The scroll bar's own position is used instead of the wheel distance, so it is already held
    // to the scrollable range.
    m_scrollPosition = (int)m_viewport->getVerticalScrollBar().getCurrentRangeStart();
    scrolled();
}

void VTGridViewComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    m_scrollPosition = (int)newRangeStart;
    scrolled();
}

void VTGridViewComponent::itemClicked (int index, juce::NotificationType notification)
{
    if (notification != juce::sendNotification)
        return;

    m_listeners.call (static_cast<void (Listener::*) (int)> (&Listener::gridViewItemClicked), index);

    // Computed after the first call, so it matches the pool even if a listener scrolled the grid.
    // With m_firstItem at 12, item 14 is at position 2; an item without a cell gets only the first
    // call.
    const int position = index - m_firstItem;
    if (position >= 0 && position < (int)m_pool.size())
        m_listeners.call (static_cast<void (Listener::*) (int, juce::Component*)> (&Listener::gridViewItemClicked), index,
                          static_cast<juce::Component*> (m_pool[(size_t)position].get()));
}

//==============================================================================
void VTGridViewComponent::itemAdded (int)
{
    modelChanged();
}

void VTGridViewComponent::modelChanged()
{
    updateSize();
    updateSkippedRows (true);
    updateItemsPosition (false);
    repaint();
}

void VTGridViewComponent::itemRemoved (int index)
{
    // Expects the model to have dropped the item already: the cell that showed it and those after
    // it keep their numbers but are bound again to show the items that moved up. Removing 6 from
    // cells 4 to 9 rebinds the last four to 6 through 9.
    bool found = false;
    int next = index;
    for (auto& component : m_pool)
    {
        if (!found && component->getItemIndex() == index)
            found = true;
        if (found)
            bind (*component, next++);
    }

    const bool changed = updateSize();
    updateSkippedRows (changed);
    // With the first item unchanged, updateSkippedRows (false) leaves visibility alone, so a last
    // cell that now lies past the end is hidden here.
    if (!changed)
    {
        const int n = modelSize();
        for (size_t i = 0; i < m_pool.size(); ++i)
            m_pool[i]->setVisible (m_firstItem + (int)i < n);
    }
    updateItemsPosition (false);
    repaint();
}

void VTGridViewComponent::resized()
{
    // Comes before updateSize, which reads the viewport's height and position.
    m_viewport->setBounds (getLocalBounds());
    if (getWidth() > 0)
    {
        updateSkippedRows (updateSize());
        updateItemsPosition (false);
    }
}

void VTGridViewComponent::paint (juce::Graphics& g)
{
    if (const auto* theme = currentTheme())
        g.fillAll (theme->getDefaultGridViewBackgroundColour());
}

void VTGridViewComponent::updateColours()
{
    if (const auto* theme = currentTheme())
    {
        m_viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
        m_viewport->setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
        m_titleLabel->setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
    }
}

void VTGridViewComponent::appColourThemeChanged()
{
    updateColours();
    repaint();
}
