/*
 * Packs items of differing widths into grid rows and keeps components bound just for a window of
 * rows at the scroll position. A new size or model change goes through updateSize, which builds
 * m_layout, and then assignComponentsToGridViewLayout, which binds the window. Scrolling skips the
 * packing: updateVisibleRows exchanges rows at the window's edges, using the m_firstRow and
 * m_visibleRows left by the last layout, so updateSize has to come first. The pool owns the
 * components, while m_layout, m_retained and m_freeList merely borrow them.
 */
#include "ui/collections/VTGridViewVariantWidthComponent.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"

#include <cmath>

namespace
{
const UIModel::VTAppColourTheme* currentTheme()
{
    return UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

//==============================================================================
VTGridViewVariantWidthComponent::ModelItemComponentPool::~ModelItemComponentPool()
{
    // idle holds plain pointers to what all owns, so it is emptied before they are deleted.
    idle.clear();
    all.clear();
}

// Counts the components in use as well as the idle ones, so asking for 20 when 20 exist adds
// nothing even if none is idle. Without a factory the loop ends at once and take returns null.
void VTGridViewVariantWidthComponent::ModelItemComponentPool::reserve (int count)
{
    while ((int)all.size() < count && factory)
    {
        all.emplace_back (factory());
        idle.push_back (all.back().get());
    }
}

VTModelItemComponent* VTGridViewVariantWidthComponent::ModelItemComponentPool::take()
{
    if (idle.empty())
        reserve ((int)all.size() + 1);
    if (idle.empty())
        return nullptr;

    auto* component = idle.front();
    idle.pop_front();
    return component;
}

// Give a component back once per take: a second time would queue it twice, and two items would
// then share it. Callers therefore clear their own pointer or list afterwards.
void VTGridViewVariantWidthComponent::ModelItemComponentPool::giveBack (VTModelItemComponent* component)
{
    if (component == nullptr)
        return;
    component->setVisible (false);
    idle.push_back (component);
}

//==============================================================================
VTGridViewVariantWidthComponent::VTGridViewVariantWidthComponent()
{
    setName ("GridViewVariantWidthComponent");
    UIModel::VTUIModel::getInstance()->addListener (this);

    // createComponent is pure virtual in this class, so the constructor stores the call without
    // making it; components are made later, when updateSize reserves them.
    m_pool.factory = [this] { return createComponent (this); };

    m_titleLabel = std::make_unique<juce::Label> ("titleLabel", "TEST");
    m_titleLabel->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (32.0f));
    m_titleLabel->setJustificationType (juce::Justification::topLeft);

    m_lookAndFeel = std::make_unique<VTGenericLinkButtonLookAndFeel> (false);
    m_lookAndFeel->m_font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    m_lookAndFeel->m_justification = juce::Justification::centredLeft;
    m_lookAndFeel->m_useGraphicsFont = false;

    m_optionButton = std::make_unique<juce::TextButton> ("optionButton");
    m_optionButton->setButtonText ("Option");
    m_optionButton->setLookAndFeel (m_lookAndFeel.get());
    m_optionButton->addListener (this);
    m_optionButton->setVisible (false);

    m_viewport = std::make_unique<VTAutoShowHideVerticalScrollbarViewport> ("m_viewport");
    m_viewport->setViewedComponent (&m_content, false);
    m_viewport->setScrollBarsShown (true, false, true, false);
    m_viewport->setScrollBarsOverContent (true);

    m_viewport->getVerticalScrollBar().addMouseListener (this, false);
    // Listening to itself with nested events on brings in wheel moves made over the item
    // components, which mouseWheelMove uses to follow the scroll position.
    addMouseListener (this, true);
    m_viewport->getVerticalScrollBar().addListener (this);
    addAndMakeVisible (*m_viewport);
    addChildToHideOnResize (m_viewport.get());

    m_onChildrenShown = [this]
    {
        // The viewport takes its new size first, because updateSize reads its view height and
        // position to work out the number of visible rows.
        m_viewport->setBounds (getLocalBounds());
        bindVisibleRowsAfterLayout();
    };

    updateColours();
}

VTGridViewVariantWidthComponent::~VTGridViewVariantWidthComponent()
{
    m_viewport->getVerticalScrollBar().removeListener (this);
    m_viewport->getVerticalScrollBar().removeMouseListener (this);
    removeMouseListener (this);

    // Teardown runs from borrowers to owner: rows, free list and retained map let go of their
    // components before the pool deletes them. The viewport goes while m_content still exists, and
    // the button drops its look and feel before that object is destroyed.
    if (!m_layout.rows.empty())
        releaseComponentsInGridViewLayout (0, (int)m_layout.rows.size() - 1);
    for (auto* component : m_freeList)
        m_pool.giveBack (component);
    m_freeList.clear();
    giveBackRetained();
    m_pool.idle.clear();
    m_pool.all.clear();

    m_viewport = nullptr;
    m_optionButton->removeListener (this);
    m_optionButton->setLookAndFeel (nullptr);
    m_optionButton = nullptr;
    m_titleLabel = nullptr;
    m_lookAndFeel = nullptr;
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTGridViewVariantWidthComponent::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void VTGridViewVariantWidthComponent::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

void VTGridViewVariantWidthComponent::updateColours()
{
    const auto* theme = currentTheme();
    if (theme == nullptr)
        return;

    m_viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
    m_viewport->setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
    m_viewport->setBackgroundColour (theme->getDefaultGridViewBackgroundColour());
    m_viewport->repaint();
    m_titleLabel->setColour (juce::Label::textColourId, theme->getMainTitleFontColour());
    m_optionButton->setColour (juce::TextButton::textColourOffId, theme->getLinkButtonTextColour());
    m_optionButton->setColour (juce::TextButton::textColourOnId, theme->getLinkButtonTextColour());
}

//==============================================================================
bool VTGridViewVariantWidthComponent::updateSize()
{
    const int innerWidth = getWidth() - m_insets.getLeft() - m_insets.getRight();
    if (innerWidth <= 0)
        return false;

    // One gap is added because the last unit has none after it. With the default sizes and a width
    // of 800, the inner width is 762, n is (762 + 27) / (135 + 27) = 4 and a unit is (762 - 81) /
    // 4 = 170.25 wide. An inner width below 135 gives 0 and leaves the old layout in place.
    const int n = (innerWidth + m_columnGap) / (m_minUnitWidth + m_columnGap);
    if (n == 0)
        return false;

    m_unitWidth = (float)(innerWidth - (n - 1) * m_columnGap) / (float)n;
    m_unitHeight = m_unitWidth * m_heightFactor;

    const auto items = getLayoutLowItemList();
    if (items.empty())
        return false;

    // The bound components stay on screen until the rows are bound again, so that an item that keeps its place
    // keeps its component and that component's painted image.
    giveBackRetained();
    for (auto& oldRow : m_layout.rows)
        for (auto& item : oldRow.items)
            if (item.component != nullptr)
            {
                // The model index is the key, so an index should occur once in the item list.
                // m_retained was emptied just before, which keeps an earlier component from being
                // overwritten here and lost to the pool.
                m_retained[item.item.index] = { item.component, item.span };
                item.component = nullptr;
            }
    m_layout.unitsPerRow = n;
    m_layout.rows.clear();

    GridViewLayoutRow row;
    int used = 0;
    for (const auto& item : items)
    {
        if (used == n)
        {
            m_layout.rows.push_back (std::move (row));
            row = {};
            used = 0;
        }

        // With n = 4 and wanted spans of 2, 3 and 1, the first row holds 2 and a narrowed 2, and
        // the last item opens the next row.
        const int span = juce::jmin (juce::jmax (1, item.span), n - used);
        row.items.push_back ({ item, span, nullptr });
        used += span;
    }
    if (used > 0)
        m_layout.rows.push_back (std::move (row));

    const int rowCount = (int)m_layout.rows.size();
    if (rowCount > 0)
    {
        // Three rows of 255.375 px give 20 + 42 + 766.125, rounded to 828, plus 45 for the title
        // row: 873.
        const int height = (int)((float)(m_insets.getTop() + m_insets.getBottom())
                                 + ((float)((rowCount - 1) * m_rowGap) + (float)rowCount * m_unitHeight) + 0.5f)
            + titleRowHeight;
        m_content.setBounds (m_content.getX(), m_content.getY(), getWidth(), height);

        const auto textWidth = m_titleLabel->getFont().getStringWidthFloat (m_titleLabel->getText());
        m_titleLabel->setBounds (m_insets.getLeft(), m_insets.getTop(), (int)std::ceil (textWidth) + 10, 40);
        m_optionButton->setBounds (m_titleLabel->getRight() + 16, m_titleLabel->getBottom() - 26, 48, 18);
    }

    // Read after m_content has its new height, because the viewport can move the view when the
    // content shrinks.
    m_scrollPosition = m_viewport->getViewPositionY();
    const double pitch = (double)((float)m_rowGap + m_unitHeight);
    // The lower edge is rounded up and the upper edge down, so partly shown rows count too. With a
    // pitch of 276.375, a view height of 600 and no scrolling, this is 3 - (-1) + 1 = 5.
    const int visibleRows = (int)std::ceil ((m_scrollPosition - m_rowGap + m_viewport->getViewHeight()) / pitch)
        - (int)std::floor ((m_scrollPosition - m_rowGap) / pitch) + 1;
    // Enough for rows filled with items of one unit; wider items leave some components idle.
    m_pool.reserve (n * visibleRows);
    m_visibleRows = visibleRows;
    m_unitsPerRow = n;

    return rowCount > 0;
}

void VTGridViewVariantWidthComponent::assignComponentsToGridViewLayout (int first, int last,
                                                                        juce::Array<VTModelItemComponent*>& freeList)
{
    // Title and button join the content at the first binding. The button is added without being
    // shown, so it stays hidden until something makes it visible.
    m_content.addAndMakeVisible (*m_titleLabel);
    if (m_optionButton->getParentComponent() != &m_content)
        m_content.addChildComponent (*m_optionButton);

    const int end = juce::jmin (last, (int)m_layout.rows.size() - 1);
    for (int r = juce::jmax (0, first); r <= end; ++r)
    {
        int u = 0;
        for (auto& item : m_layout.rows[(size_t)r].items)
        {
            VTModelItemComponent* component = nullptr;
            // updateComponent still runs for a kept component, since after a removal the same
            // index can stand for another model item; only m_bindCount stays as it was.
            if (const auto kept = m_retained.find (item.item.index); kept != m_retained.end() && kept->second.span == item.span)
            {
                component = kept->second.component;
                m_retained.erase (kept);
            }
            else
            {
                // Components just released by a scroll are used first: they are still visible
                // children of m_content. Retained ones are not idle, so take may have to create a
                // component beyond the reserve.
                component = !freeList.isEmpty() ? freeList.removeAndReturn (freeList.size() - 1) : m_pool.take();
                if (component == nullptr)
                    continue;
                ++m_bindCount;
            }

            item.component = component;
            updateComponent (component, item.item.index, item.span);

            // u counts units, not items. After a span of 2 with units of 170.25, the next item
            // starts at 19 + 197.25 * 2, rounded to 414.
            const int x = (int)((float)m_insets.getLeft() + ((float)m_columnGap + m_unitWidth) * (float)u + 0.5f);
            const int y = (int)((float)m_insets.getTop() + ((float)m_rowGap + m_unitHeight) * (float)r + 0.5f) + titleRowHeight;
            const int w = (int)((float)((item.span - 1) * m_columnGap) + (float)item.span * m_unitWidth);
            component->setBounds (x, y, w, (int)m_unitHeight);
            if (component->getParentComponent() != &m_content)
                m_content.addChildComponent (component);
            component->setVisible (true);
            u += item.span;
        }
    }
}

void VTGridViewVariantWidthComponent::releaseComponentsInGridViewLayout (int first, int last,
                                                                         juce::Array<VTModelItemComponent*>& freeList)
{
    const int end = juce::jmin (last, (int)m_layout.rows.size() - 1);
    for (int r = juce::jmax (0, first); r <= end; ++r)
        for (auto& item : m_layout.rows[(size_t)r].items)
            if (item.component != nullptr)
            {
                freeList.add (item.component);
                item.component = nullptr;
            }
}

void VTGridViewVariantWidthComponent::releaseComponentsInGridViewLayout (int first, int last)
{
    const int end = juce::jmin (last, (int)m_layout.rows.size() - 1);
    for (int r = juce::jmax (0, first); r <= end; ++r)
        for (auto& item : m_layout.rows[(size_t)r].items)
            if (item.component != nullptr)
            {
                m_pool.giveBack (item.component);
                item.component = nullptr;
            }
}

int VTGridViewVariantWidthComponent::firstRowAtScrollPosition() const
{
    // The pitch the rows are placed with (see VTGridViewComponent::firstRowAt).
    const double pitch = (double)((float)m_rowGap + m_unitHeight);
    return pitch > 0.0 ? (int)((m_scrollPosition - m_rowGap) / pitch) : 0;
}

// Moves the window from rows f..f+a-1 to e..e+a-1 and touches only the difference. With a = 5,
// going from f = 2 to e = 4 releases rows 2 and 3 and binds 7 and 8; a jump to e = 10 releases 2
// to 6 and binds 10 to 14. Releasing comes first so that those components can serve the new rows.
void VTGridViewVariantWidthComponent::updateVisibleRows()
{
    const int a = m_visibleRows;
    if (a < 1)
        return;

    const int f = m_firstRow;
    const int e = firstRowAtScrollPosition();

    if (e > f)
    {
        releaseComponentsInGridViewLayout (f, juce::jmin (e, f + a) - 1, m_freeList);
        assignComponentsToGridViewLayout (juce::jmax (f + a, e), e + a - 1, m_freeList);
    }
    else if (e < f)
    {
        releaseComponentsInGridViewLayout (juce::jmax (e + a, f), f + a - 1, m_freeList);
        assignComponentsToGridViewLayout (e, juce::jmin (f, e + a) - 1, m_freeList);
    }

    // Components that found no new row, as when the window runs past the last row, are hidden here
    // instead of staying visible at their old place.
    for (auto* component : m_freeList)
        m_pool.giveBack (component);
    m_freeList.clear();
    m_firstRow = e;
}

void VTGridViewVariantWidthComponent::bindVisibleRowsAfterLayout()
{
    if (updateSize() && m_visibleRows > 0)
    {
        const int first = firstRowAtScrollPosition();
        juce::Array<VTModelItemComponent*> none;
        assignComponentsToGridViewLayout (first, first + m_visibleRows - 1, none);
        m_firstRow = first;
    }
    // What is left in m_retained belongs to items that left the window or changed their span.
    giveBackRetained();
}

void VTGridViewVariantWidthComponent::giveBackRetained()
{
    for (auto& kept : m_retained)
        m_pool.giveBack (kept.second.component);
    m_retained.clear();
}

//==============================================================================
void VTGridViewVariantWidthComponent::itemRemoved (int)
{
    // The index is not used: one item more or less can shift the packing of the rows after it, so
    // the whole layout is rebuilt.
    modelChanged();
}

void VTGridViewVariantWidthComponent::itemAdded (int)
{
    modelChanged();
}

void VTGridViewVariantWidthComponent::modelChanged()
{
    if (updateSize() && m_visibleRows > 0)
    {
        const int first = firstRowAtScrollPosition();
        juce::Array<VTModelItemComponent*> none;
        assignComponentsToGridViewLayout (first, first + m_visibleRows - 1, none);
        m_firstRow = first;
        repaint();
    }
    giveBackRetained();
}

void VTGridViewVariantWidthComponent::scrolled()
{
    updateVisibleRows();
    m_listeners.call (&Listener::gridViewVariantWidthWasScrolled, this);
}

void VTGridViewVariantWidthComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    m_scrollPosition = (int)m_viewport->getVerticalScrollBar().getCurrentRangeStart();
    scrolled();
}

void VTGridViewVariantWidthComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    m_scrollPosition = (int)newRangeStart;
    scrolled();
}

void VTGridViewVariantWidthComponent::itemClicked (int index, juce::NotificationType notification)
{
    if (notification != juce::sendNotification)
        return;

    // The casts choose between the two overloads of the callback. The second one gets null as the
    // component when the item's row is not bound at the moment.
    m_listeners.call (static_cast<void (Listener::*) (int)> (&Listener::gridViewVariantWidthItemClicked), index);

    juce::Component* found = nullptr;
    for (const auto& row : m_layout.rows)
        for (const auto& item : row.items)
            if (item.item.index == index)
                found = item.component;

    m_listeners.call (static_cast<void (Listener::*) (int, juce::Component*)> (&Listener::gridViewVariantWidthItemClicked), index,
                      found);
}

void VTGridViewVariantWidthComponent::buttonClicked (juce::Button* button)
{
    if (button == m_optionButton.get())
        m_listeners.call (&Listener::optionButtonClicked);
}

void VTGridViewVariantWidthComponent::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTGridViewVariantWidthComponent::paint (juce::Graphics& g)
{
    if (const auto* theme = currentTheme())
        g.fillAll (theme->getDefaultGridViewBackgroundColour());
}
