/*
 * Shows a scrollable tree with one selected item at a time, in which only rows on screen have
 * components. A change to an item or a view setting goes through itemsChanged(), which marks the
 * layout stale and requests an asynchronous pass. recalculateIfNeeded() then hands out positions
 * down the tree, matches row components to the visible band and sizes the content. Code that needs
 * fresh positions calls it first, as findItemAt() and scrollToKeepItemVisible() do. Parents delete
 * their sub-items, but the view only borrows its root. An item being destroyed tells the view, so
 * that rows and drag markers drop their pointers to it.
 */
#include "ui/collections/VTTreeView.h"

#include <atomic>

namespace
{
// Source of the number that ties a row component to its item. Unlike an address, it is not handed
// out again when an item is deleted and another takes its memory.
std::atomic<int> nextTreeItemUid { 0 };

// Distance in pixels the pointer must travel from the press before a drag begins, so a slightly
// shaky click stays a click.
constexpr int dragStartDistance = 5;
constexpr int dragRepeatMs = 100;
} // namespace

//==============================================================================
VTTreeViewItem::VTTreeViewItem() : m_uid (nextTreeItemUid++)
{
}

// Sub-items are still alive while this body runs. They are destroyed afterwards with the member
// array, and each then reports itself to the view in the same way.
VTTreeViewItem::~VTTreeViewItem()
{
    if (m_ownerView != nullptr)
    {
        // Must come before the item's memory goes, because row entries, the hovered button and the
        // drag marker hold plain pointers to it.
        m_ownerView->itemBeingDeleted (this);
        // A root deleted while still set (its owner should take it out first) leaves no dangling root.
        if (m_ownerView->m_rootItem == this)
        {
            m_ownerView->m_rootItem = nullptr;
            m_ownerView->itemsChanged();
        }
    }
}

void VTTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                           bool isMouseOver)
{
    if (m_ownerView != nullptr)
        m_ownerView->drawTreeviewPlusMinusBox (g, area, backgroundColour, isOpen(), isMouseOver);
}

void VTTreeViewItem::paintHorizontalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    if (m_ownerView != nullptr)
    {
        g.setColour (m_ownerView->findColour (juce::TreeView::linesColourId));
        g.drawLine (line);
    }
}

void VTTreeViewItem::paintVerticalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    paintHorizontalConnectingLine (g, line);
}

void VTTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (mightContainSubItems())
        setOpen (!isOpen());
}

// Takes ownership of the item, moving it from its old parent if it has one. The layout fields set
// here are provisional until the next updatePositions(). A null item is ignored.
void VTTreeViewItem::addSubItem (VTTreeViewItem* newItem, int)
{
    if (newItem == nullptr)
        return;

    // An item taken from another parent leaves it first (without being deleted).
    if (auto* oldParent = newItem->m_parentItem)
    {
        if (auto* oldView = oldParent->m_ownerView)
        {
            // The old parent may belong to a different view, so its own lock guards the removal
            // and its own layout is marked stale.
            const juce::ScopedLock lock (oldView->m_lock);
            oldParent->m_subItems.removeObject (newItem, false);
            oldView->itemsChanged();
        }
        else
        {
            oldParent->m_subItems.removeObject (newItem, false);
        }
    }

    // Shared by both branches below, which differ only in whether there is a view to lock and
    // notify.
    const auto insert = [this, newItem]
    {
        newItem->m_parentItem = this;
        // Done before the item is measured, so its size callbacks already run with the new view in
        // place.
        newItem->setOwnerView (m_ownerView);
        newItem->m_y = 0;
        newItem->m_itemHeight = newItem->getItemHeight();
        newItem->m_totalHeight = 0;
        newItem->m_itemWidth = newItem->getItemWidth();
        newItem->m_totalWidth = 0;
        // A new item goes to the front, so adding A and then B lists B above A.
        m_subItems.insert (0, newItem);
    };

    if (m_ownerView != nullptr)
    {
        const juce::ScopedLock lock (m_ownerView->m_lock);
        insert();
        m_ownerView->itemsChanged();
        // An item can be opened before it has a parent. Repeating the callback here lets it react
        // now that it is in place, for instance by filling itself.
        if (newItem->isOpen())
            newItem->itemOpennessChanged (true);
    }
    else
    {
        insert();
        if (newItem->isOpen())
            newItem->itemOpennessChanged (true);
    }
}

// Deletes the sub-items without locking or marking the layout stale, which clearSubItems() does
// around it.
void VTTreeViewItem::removeAllSubItemsFromList()
{
    // Goes backwards so that a removal does not shift the indices still to be visited.
    for (int i = m_subItems.size(); --i >= 0;)
    {
        // Cut before deletion, so a sub-item's destructor no longer sees a parent that is in the
        // middle of dropping it.
        if (auto* item = m_subItems.getUnchecked (i))
            item->m_parentItem = nullptr;
        m_subItems.remove (i);
    }
}

void VTTreeViewItem::clearSubItems()
{
    if (m_ownerView != nullptr)
    {
        const juce::ScopedLock lock (m_ownerView->m_lock);
        // Read before the removal, since afterwards the list is empty either way. Clearing an
        // empty list causes no new layout.
        const auto hadItems = !m_subItems.isEmpty();
        removeAllSubItemsFromList();
        if (hadItems)
            m_ownerView->itemsChanged();
    }
    else
    {
        removeAllSubItemsFromList();
    }
}

int VTTreeViewItem::getIndexInParent() const
{
    return m_parentItem == nullptr ? -1 : m_parentItem->m_subItems.indexOf (this);
}

// The root counts as open whatever its stored state, otherwise a hidden root could leave the whole
// tree without rows. Other items are open only when explicitly set so, and a default state counts
// as closed.
bool VTTreeViewItem::isOpen() const noexcept
{
    if (m_ownerView != nullptr && m_ownerView->m_rootItem == this)
        return true;
    return m_openness == opennessOpen;
}

// Stores the state and reports it only if the visible result changes. Going from a default state
// to closed, for example, is silent because isOpen() is false both times.
void VTTreeViewItem::setOpenness (Openness newOpenness, bool)
{
    // Has to be read before m_openness is overwritten, as isOpen() depends on it.
    const auto wasOpen = isOpen();
    m_openness = newOpenness;
    const auto isNowOpen = newOpenness == opennessOpen;

    // A root is open regardless, so the new value is stored without a callback or a new layout.
    if (m_ownerView != nullptr && m_ownerView->m_rootItem == this)
        return;

    if (isNowOpen != wasOpen)
    {
        if (m_ownerView != nullptr)
            m_ownerView->itemsChanged();
        itemOpennessChanged (isNowOpen);
    }
}

// Keeps the selection single by clearing the rest of the tree first. Listeners therefore hear the
// old item being deselected before this one is selected. Selecting an already selected item gives
// no second callback.
void VTTreeViewItem::setSelected()
{
    if (!canBeSelected())
        return;

    // Climbs to the topmost ancestor instead of asking the view, so this also works on a tree that
    // is not attached to one.
    auto* top = this;
    while (top->m_parentItem != nullptr)
        top = top->m_parentItem;
    top->deselectAllRecursively (this);

    if (!m_selected)
    {
        m_selected = true;
        if (m_ownerView != nullptr)
            m_ownerView->repaint();
        itemSelectionChanged (true);
    }
}

// Clears the selection from this item downwards, closed branches included, and spares only
// itemToIgnore. Passing null clears everything. The callback goes just to items that were
// selected.
void VTTreeViewItem::deselectAllRecursively (VTTreeViewItem* itemToIgnore)
{
    if (this != itemToIgnore && m_selected)
    {
        m_selected = false;
        if (m_ownerView != nullptr)
            m_ownerView->repaint();
        itemSelectionChanged (false);
    }

    for (auto* item : m_subItems)
        item->deselectAllRecursively (itemToIgnore);
}

void VTTreeViewItem::setVisible (bool shouldBeVisible)
{
    if (m_visible == shouldBeVisible)
        return;
    m_visible = shouldBeVisible;
    // A selected item that gets hidden gives up its selection, together with its sub-items, so
    // that keyboard moves do not start from a row that is not there.
    if (!shouldBeVisible && m_selected)
        deselectAllRecursively (nullptr);
    if (m_ownerView != nullptr)
        m_ownerView->itemsChanged();
}

// Rows this branch takes up, itself included. An open item with two closed, visible sub-items
// gives 3. A hidden item gives 0 and takes its whole branch with it.
int VTTreeViewItem::getNumRows() const
{
    if (!isVisible())
        return 0;
    if (!isOpen() || m_subItems.isEmpty())
        return 1;

    int rows = 1;
    for (auto* item : m_subItems)
        rows += item->getNumRows();
    return rows;
}

// Finds a row counted from this item, which is row 0. Say its sub-items are A, spanning 3 rows,
// and then B with 1. Index 4 becomes 3 after this row is taken off, then 0 after A's rows, which
// gives B.
VTTreeViewItem* VTTreeViewItem::getItemOnRow (int index)
{
    if (index == 0)
        return this;
    if (index < 0 || !isOpen())
        return nullptr;

    --index;
    for (auto* item : m_subItems)
    {
        // Hidden items have no rows, so they must not use up part of the index.
        if (!item->isVisible())
            continue;
        const auto rows = item->getNumRows();
        if (index < rows)
            return item->getItemOnRow (index);
        index -= rows;
    }
    return nullptr;
}

// Inverse of the view's getItemOnRow(): the parent's row plus the rows of the siblings above.
// Under a hidden root, B following an A that spans 3 rows is row 3. A root or an item without a
// view gives 0.
int VTTreeViewItem::getRowNumberInTree() const
{
    if (m_parentItem == nullptr || m_ownerView == nullptr)
        return 0;

    // Rows are counted as the view looks them up: the root is row 0 when shown, else its first child is.
    int row = m_parentItem == m_ownerView->m_rootItem ? (m_ownerView->m_rootItemVisible ? 1 : 0)
                                                      : m_parentItem->getRowNumberInTree() + 1;
    for (auto* sibling : m_parentItem->m_subItems)
    {
        if (sibling == this)
            break;
        row += sibling->getNumRows();
    }
    return row;
}

namespace
{
// Walks parents before children. The index is shared by reference across the recursion and drops
// by one at each selected item passed, so it reaches 0 at the one wanted. Closed branches are
// searched too.
VTTreeViewItem* findSelected (VTTreeViewItem& item, int& index)
{
    if (item.isSelected())
    {
        if (index == 0)
            return &item;
        --index;
    }
    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* found = findSelected (*item.getSubItem (i), index))
            return found;
    return nullptr;
}
} // namespace

VTTreeViewItem* VTTreeViewItem::getSelectedItemWithIndex (int index)
{
    if (index < 0)
        return nullptr;
    return findSelected (*this, index);
}

// A depth of 0 counts this item alone and 1 adds its direct sub-items. A negative depth moves away
// from zero as it is lowered, so the walk covers the whole branch.
int VTTreeViewItem::countSelectedItemsRecursively (int depth) const
{
    int count = m_selected ? 1 : 0;
    if (depth != 0)
        for (auto* item : m_subItems)
            count += item->countSelectedItemsRecursively (depth - 1);
    return count;
}

// Returns the item whose row stands in for this one on screen: the outermost closed ancestor, or
// the item itself if none is closed. For C inside closed B inside closed A, the result is A,
// because B's row is not shown either.
VTTreeViewItem* VTTreeViewItem::getDeepestOpenParentItem()
{
    auto* result = this;
    for (auto* item = this; item->m_parentItem != nullptr;)
    {
        item = item->m_parentItem;
        // Later hits overwrite earlier ones, which is what makes the outermost closed ancestor
        // win.
        if (!item->isOpen())
            result = item;
    }
    return result;
}

// Left edge of the row, with one indent kept free before it for the open/close button. With an
// indent of 20, a visible root starts at 20 and its sub-item at 40. With a hidden root the
// sub-item starts at 20, or at 0 if the buttons are off as well.
int VTTreeViewItem::getIndentX() const
{
    if (m_ownerView == nullptr)
        return 0;

    int ancestors = 0;
    for (auto* p = m_parentItem; p != nullptr; p = p->m_parentItem)
        ++ancestors;
    return (ancestors + (m_ownerView->m_rootItemVisible ? 1 : 0) - (m_ownerView->m_openCloseButtonsVisible ? 0 : 1))
        * m_ownerView->getIndentSize();
}

// The height covers the open sub-items too, so callers that want the row alone replace it with the
// item's own height. Positions are as of the last layout, in content coordinates unless the view's
// are asked for.
juce::Rectangle<int> VTTreeViewItem::getItemPosition (bool relativeToTreeViewTopLeft) const
{
    const auto x = getIndentX();
    auto width = m_itemWidth;
    // A negative item width means "fill the view": what remains to the right of the indent, and
    // not less than 0.
    if (width < 0)
        width = juce::jmax (0, (m_ownerView != nullptr ? m_ownerView->getViewWidth() : 0) - x);

    juce::Rectangle<int> r (x, m_y, width, m_totalHeight);
    if (relativeToTreeViewTopLeft && m_ownerView != nullptr)
        r -= m_ownerView->getViewport()->getViewPosition();
    return r;
}

// Passes the view, or null when detaching, down the whole branch. ownerViewChanged() is called on
// the items below, after their own branches are updated, but not on the item this is called on.
void VTTreeViewItem::setOwnerView (VTTreeView* newOwner)
{
    m_ownerView = newOwner;
    for (int i = m_subItems.size(); --i >= 0;)
    {
        auto* item = m_subItems.getUnchecked (i);
        item->setOwnerView (newOwner);
        item->ownerViewChanged (newOwner);
    }
}

// Lays out this branch from newY downwards, adding up heights and taking the widest width on the
// way back. A 20 high item at 0 with two closed 20 high sub-items puts them at 20 and 40 and ends
// with a total height of 60.
void VTTreeViewItem::updatePositions (int newY)
{
    m_y = newY;
    m_itemHeight = m_totalHeight = getItemHeight();
    m_itemWidth = getItemWidth();
    // A negative width means "fill the view", so it must not make the content wider or narrower.
    // Only the indent counts then.
    m_totalWidth = juce::jmax (m_itemWidth, 0) + getIndentX();

    if (isVisible() && isOpen())
    {
        // Sub-items of a closed item are not visited and keep their old positions. Those values
        // mean nothing until the item is opened and laid out again.
        for (auto* item : m_subItems)
        {
            if (!item->isVisible())
                continue;
            item->updatePositions (newY + m_totalHeight);
            m_totalHeight += item->m_totalHeight;
            m_totalWidth = juce::jmax (m_totalWidth, item->m_totalWidth);
        }
    }
}

// An item without a parent counts as last.
bool VTTreeViewItem::isLastOfSiblings() const
{
    return m_parentItem == nullptr || m_parentItem->m_subItems.getLast() == this;
}

// targetY is measured from this item's top. With a 20 high row, a sub-item A 60 high in total and
// then B, a target of 85 becomes 65 past the row and 5 past A, so it lands in B.
VTTreeViewItem* VTTreeViewItem::findItemRecursively (int targetY)
{
    if (!isVisible() || targetY < 0 || targetY >= m_totalHeight)
        return nullptr;
    if (targetY < m_itemHeight)
        return this;
    if (!isOpen())
        return nullptr;

    targetY -= m_itemHeight;
    for (auto* item : m_subItems)
    {
        if (!item->isVisible())
            continue;
        if (targetY < item->m_totalHeight)
            return item->findItemRecursively (targetY);
        targetY -= item->m_totalHeight;
    }
    return nullptr;
}

//==============================================================================
/** The tree's rows: one component per visible item on screen, made by its item and kept while it stays on
    screen. Also the tree's mouse handler (it listens to the row components). */
class VTTreeView::ContentComponent : public juce::Component, public juce::TooltipClient, public juce::AsyncUpdater
{
public:
    explicit ContentComponent (VTTreeView& owner) : m_owner (owner) { }

    ~ContentComponent() override
    {
        // A queued update would otherwise be delivered to a component that no longer exists.
        cancelPendingUpdate();
        for (auto& entry : m_entries)
            if (entry.component != nullptr)
                entry.component->removeMouseListener (this);
        m_entries.clear();
    }

    // Also reached from setSize() in recalculateIfNeeded(), so a layout that changes the content
    // size is followed by another. It settles once the size stays the same.
    void resized() override { m_owner.itemsChanged(); }
    void handleAsyncUpdate() override { m_owner.recalculateIfNeeded(); }

    // Paints nothing itself, as the rows are child components. It only brings a stale layout up to
    // date when painting comes before the asynchronous update.
    void paint (juce::Graphics&) override { m_owner.recalculateIfNeeded(); }

    juce::String getTooltip() override
    {
        if (auto* item = findItemAt (getMouseXYRelative().y, nullptr))
            return item->getTooltip();
        return m_owner.getTooltip();
    }

    /** The item whose row lies at the content y (and its position), recalculating first when needed. */
    VTTreeViewItem* findItemAt (int y, juce::Rectangle<int>* position)
    {
        m_owner.recalculateIfNeeded();
        auto* root = m_owner.m_rootItem;
        if (root == nullptr)
            return nullptr;
        // The search measures from the root's top, which lies above the content when the root is
        // hidden. With a 20 high hidden root, content y 5 becomes 25, which is 5 pixels into the
        // first sub-item.
        if (!m_owner.m_rootItemVisible)
            y += root->m_itemHeight;

        auto* item = root->findItemRecursively (y);
        if (item != nullptr && position != nullptr)
            *position = item->getItemPosition (false);
        return item;
    }

    juce::Component* getComponentForItem (const VTTreeViewItem* item) const
    {
        for (auto& entry : m_entries)
            if (entry.uid == item->m_uid && entry.component != nullptr)
                return entry.component.get();
        return nullptr;
    }

    // Drops the row of an item under destruction. The entry has to go at once, since the next
    // update could otherwise follow its item pointer.
    void itemBeingDeleted (const VTTreeViewItem* item)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        {
            if (it->uid == item->m_uid)
            {
                if (m_buttonUnderMouse == item)
                    m_buttonUnderMouse = nullptr;
                if (it->component != nullptr)
                    it->component->removeMouseListener (this);
                m_entries.erase (it);
                return;
            }
        }
        // An item without a row component may still be remembered as hovered.
        if (m_buttonUnderMouse == item)
            m_buttonUnderMouse = nullptr;
    }

    int getNumRowComponents() const { return (int)m_entries.size(); }

    // Works in three steps: unmark the entries, mark or create those for rows in the visible band,
    // then place the marked ones and remove the rest. Scrolling therefore creates only the rows
    // that come into view.
    void updateComponents()
    {
        // The viewport scrolls by moving this component upwards, so at a scroll offset of 150
        // getY() is -150 and the band starts at 150.
        const auto visibleTop = -getY();
        const auto visibleBottom = visibleTop + m_owner.getVisibleHeight();

        for (auto& entry : m_entries)
            entry.keep = false;

        if (auto* root = m_owner.m_rootItem)
        {
            if (root->isVisible())
            {
                if (m_owner.m_rootItemVisible && root->m_y + root->m_itemHeight > visibleTop && root->m_y < visibleBottom)
                    keepOrCreate (*root);
                keepRowsIn (*root, visibleTop, visibleBottom);
            }
        }

        // Runs backwards because erasing an entry moves the ones after it.
        for (int i = (int)m_entries.size(); --i >= 0;)
        {
            auto& entry = m_entries[(size_t)i];
            auto* component = entry.component.get();
            if (component != nullptr && component->getParentComponent() == this)
            {
                if (entry.keep)
                {
                    // Cut to the item's own height, or an open item's component would cover the
                    // rows of its sub-items.
                    auto row = entry.item->getItemPosition (false).withHeight (entry.item->m_itemHeight);
                    if (row.getBottom() > visibleTop && row.getY() < visibleBottom)
                    {
                        component->setBounds (row);
                        continue;
                    }
                }
                // A row scrolled away during a press is shrunk to nothing instead of deleted,
                // because its component is the one receiving the drag events. The mark is cleared
                // on the next pass, which removes the row once the button is up.
                if (isMouseDownOver (*component))
                {
                    entry.keep = true;
                    component->setSize (0, 0);
                    continue;
                }
            }
            if (component != nullptr)
                component->removeMouseListener (this);
            m_entries.erase (m_entries.begin() + i);
        }
    }

    // Handles presses on the content and, as a mouse listener, on the row components. A press
    // either toggles the button or selects the item and passes the click on to it.
    void mouseDown (const juce::MouseEvent& event) override
    {
        // Events arrive in the coordinates of the row they hit, while item positions are in
        // content coordinates.
        const auto e = event.getEventRelativeTo (this);
        updateButtonUnderMouse (e);
        m_isDragging = false;
        if (!isEnabled())
            return;

        juce::Rectangle<int> pos;
        auto* item = findItemAt (e.y, &pos);
        if (item == nullptr)
            return;

        if (m_owner.m_openCloseButtonsVisible && e.x < pos.getX())
        {
            // Only the one indent directly left of the row acts as the button. For a row at x 40
            // with an indent of 20, presses from 20 to 39 toggle it and those further left do
            // nothing.
            if (e.x >= pos.getX() - m_owner.getIndentSize())
                item->setOpen (!item->isOpen());
            return;
        }

        item->setSelected();
        // With the buttons off, a press left of the row still selects it but is not reported as a
        // click. The item receives the position relative to its own top left corner.
        if (e.x >= pos.getX())
            item->itemClicked (e.withNewPosition (e.position - pos.getPosition().toFloat()));
    }

    void mouseUp (const juce::MouseEvent& event) override { updateButtonUnderMouse (event.getEventRelativeTo (this)); }
    void mouseMove (const juce::MouseEvent& event) override { updateButtonUnderMouse (event.getEventRelativeTo (this)); }
    void mouseExit (const juce::MouseEvent& event) override { updateButtonUnderMouse (event.getEventRelativeTo (this)); }

    void mouseDoubleClick (const juce::MouseEvent& event) override
    {
        const auto e = event.getEventRelativeTo (this);
        // A third quick click also arrives here as a double click. Ignoring it stops an item that
        // toggles on double click from flipping back.
        if (!isEnabled() || e.getNumberOfClicks() == 3)
            return;

        juce::Rectangle<int> pos;
        if (auto* item = findItemAt (e.y, &pos))
            if (e.x >= pos.getX() || !m_owner.m_openCloseButtonsVisible)
                item->itemDoubleClicked (e.withNewPosition (e.position - pos.getPosition().toFloat()));
    }

    // Starts at most one drag per press, and not for a mere click or with the context menu button.
    void mouseDrag (const juce::MouseEvent& event) override
    {
        const auto e = event.getEventRelativeTo (this);
        if (!isEnabled() || m_isDragging || e.mouseWasClicked() || e.getDistanceFromDragStart() < dragStartDistance
            || e.mods.isPopupMenu())
            return;

        // Set before the remaining checks, so a press on something that cannot be dragged is not
        // tried again with each movement. The next mouseDown() clears it.
        m_isDragging = true;
        juce::Rectangle<int> pos;
        // Looks up where the press began, because the pointer may have moved on to a neighbouring
        // row by now.
        auto* item = findItemAt (e.getMouseDownY(), &pos);
        if (item == nullptr || e.getMouseDownX() < pos.getX())
            return;

        const auto description = item->getDragSourceDescription();
        // An item refuses to be dragged by returning no description or an empty string.
        if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
            return;

        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
        if (container == nullptr)
            return;

        // The position includes open sub-items, but the drag image should show just this row.
        pos.setHeight (item->m_itemHeight);
        auto image = createComponentSnapshot (pos, true, 1.0f);
        image.multiplyAllAlphas (0.6f);
        // Places the image so that it stays under the pointer where it was grabbed. With the row
        // at (40, 60) and the pointer at (50, 70), the offset is (-10, -10).
        auto offset = pos.getPosition() - e.getPosition();
        container->startDragging (description, &m_owner, juce::ScaledImage (image), true, &offset, &e.source);
    }

    bool isDragging() const noexcept { return m_isDragging; }
    VTTreeViewItem* getButtonUnderMouse() const noexcept { return m_buttonUnderMouse; }

private:
    // Ties a row component to its item. The uid identifies the item, and keep is only meaningful
    // during a pass of updateComponents().
    struct Entry
    {
        std::unique_ptr<juce::Component> component;
        // Not owned. It stays valid because itemBeingDeleted() erases the entry first.
        VTTreeViewItem* item = nullptr;
        int uid = -1;
        bool keep = false;
    };

    /** Keeps (or makes) the components of the sub-items' rows that reach into the band, in display order.
        Rows and open sub-trees wholly above the band are stepped over by their laid-out heights; false once a
        row starts below the band (nothing further can show). */
    bool keepRowsIn (VTTreeViewItem& parent, int visibleTop, int visibleBottom)
    {
        for (auto* item : parent.m_subItems)
        {
            // The total height spans the open branch, so this one test skips the row and its
            // sub-items together. An item at 60 that is 20 high but 120 in total is still entered
            // for a band starting at 100, though its own row is not kept.
            if (!item->isVisible() || item->m_y + item->m_totalHeight <= visibleTop)
                continue;
            if (item->m_y >= visibleBottom)
                return false;
            if (item->m_y + item->m_itemHeight > visibleTop)
                keepOrCreate (*item);
            // A false result is passed up through the callers, so the walk ends for the outer
            // levels as well.
            if (item->isOpen() && !item->m_subItems.isEmpty() && !keepRowsIn (*item, visibleTop, visibleBottom))
                return false;
        }
        return true;
    }

    // Reuses the existing component, so a row's state survives scrolling and new layouts while it
    // stays on screen.
    void keepOrCreate (VTTreeViewItem& item)
    {
        for (auto& entry : m_entries)
        {
            if (entry.uid == item.m_uid)
            {
                entry.keep = true;
                entry.item = &item;
                return;
            }
        }

        // An item may return no component. It then gets no entry and is asked again on the next
        // pass.
        if (auto component = item.createItemComponent())
        {
            addAndMakeVisible (*component);
            // Listens to the row itself but not to components nested in it, so a control inside a
            // row handles its own clicks.
            component->addMouseListener (this, false);
            m_entries.push_back ({ std::move (component), &item, item.m_uid, true });
        }
    }

    // Checks each pointer source, since there can be several with touch. A press on something
    // nested inside the component counts as well.
    static bool isMouseDownOver (juce::Component& component)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging() || source.getCurrentModifiers().isAnyMouseButtonDown())
                if (auto* under = source.getComponentUnderMouse())
                    if (under == &component || component.isParentOf (under))
                        return true;
        return false;
    }

    // Remembers the item whose open/close button lies under the pointer, using the same one-indent
    // strip as mouseDown(). Items that cannot contain sub-items have no button and are left out.
    void updateButtonUnderMouse (const juce::MouseEvent& e)
    {
        VTTreeViewItem* newItem = nullptr;
        if (m_owner.m_openCloseButtonsVisible)
        {
            juce::Rectangle<int> pos;
            if (auto* item = findItemAt (e.y, &pos))
                if (e.x < pos.getX() && e.x >= pos.getX() - m_owner.getIndentSize() && item->mightContainSubItems())
                    newItem = item;
        }

        if (newItem == m_buttonUnderMouse)
            return;

        // Both the button left behind and the one entered need a repaint for their highlight to
        // change.
        for (auto* item : { m_buttonUnderMouse, newItem })
            if (item != nullptr)
            {
                const auto pos = item->getItemPosition (false);
                repaint (0, pos.getY(), pos.getX(), item->m_itemHeight);
            }
        m_buttonUnderMouse = newItem;
    }

    VTTreeView& m_owner;
    std::vector<Entry> m_entries;
    VTTreeViewItem* m_buttonUnderMouse = nullptr;
    bool m_isDragging = false;
};

//==============================================================================
class VTTreeView::TreeViewport : public VTAutoShowHideScrollbarViewport
{
public:
    explicit TreeViewport (VTTreeView& owner) : VTAutoShowHideScrollbarViewport ("treeViewport"), m_owner (owner)
    {
        // The bars float above the rows, so showing or hiding them does not change the width
        // available for layout.
        setScrollBarsOverContent (true);
        applyThemeColours();
    }

    void appColourThemeChanged() override
    {
        VTAutoShowHideScrollbarViewport::appColourThemeChanged();
        applyThemeColours();
        repaint();
    }

    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override
    {
        if (isFrameworkLayoutPass())
            return;

        VTAutoShowHideScrollbarViewport::visibleAreaChanged (newVisibleArea);
        // Null while the view is being destroyed, when the viewport can still report changes.
        if (auto* content = m_owner.m_content)
        {
            // Vertical scrolling only changes which rows are on screen, so updating the components
            // is enough. A horizontal shift marks the whole layout stale.
            if (newVisibleArea.getX() != m_lastX)
            {
                m_lastX = newVisibleArea.getX();
                content->resized();
            }
            else
            {
                content->updateComponents();
            }
        }
        repaint();
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // The tree gets the key first. Otherwise the viewport would use the arrow and page keys
        // for scrolling instead of moving the selection.
        if (m_owner.keyPressed (key))
            return true;
        return juce::Viewport::keyPressed (key);
    }

private:
    void applyThemeColours()
    {
        if (auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        {
            setBackgroundColour (theme->getNotificationPanelBackgroundColour());
            setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
            getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, theme->getScrollbarThumbColour());
        }
    }

    VTTreeView& m_owner;
    // No ordinary starting offset equals -1, so the first report at x 0 takes the full layout
    // path.
    int m_lastX = -1;
};

//==============================================================================
struct VTTreeView::InsertPoint
{
    InsertPoint (VTTreeView& view, const juce::StringArray& files, const SourceDetails& details)
        : pos (details.localPosition), item (view.getItemAt (details.localPosition.y))
    {
        if (item != nullptr)
        {
            auto itemPos = item->getItemPosition (true);
            insertIndex = item->getIndexInParent();
            const auto oldY = pos.y;
            // Begins with "before this item", the result for the upper part of a row. The
            // pointer's own y is kept in oldY for the tests that follow.
            pos.y = itemPos.getY();

            // The middle of a row without shown sub-items means dropping into it, if it accepts
            // the drag. For a row from 100 to 120 the quarter is 5, so y 106 to 114 goes inside,
            // and the edges mean before or after.
            if (item->getNumSubItems() == 0 || !item->isOpen())
            {
                const auto interested
                    = files.size() > 0 ? item->isInterestedInFileDrag (files) : item->isInterestedInDragSource (details);
                if (interested && oldY > itemPos.getY() + itemPos.getHeight() / 4
                    && oldY < itemPos.getBottom() - itemPos.getHeight() / 4)
                {
                    insertIndex = 0;
                    pos.x = itemPos.getX() + view.getIndentSize();
                    pos.y = itemPos.getBottom();
                    return;
                }
            }

            if (oldY > itemPos.getCentreY())
            {
                pos.y += item->getItemHeight();
                // Below the last sibling, one height can mean several levels, so the pointer's x
                // decides. With ancestors at 40 and 20 above a last item at 60, and each last in
                // turn, x 30 climbs to the one at 20 and inserts after it. The climb stops below
                // the root.
                while (item->isLastOfSiblings() && item->getParentItem() != nullptr
                       && item->getParentItem() != view.getRootItem())
                {
                    if (pos.x > itemPos.getX())
                        break;
                    item = item->getParentItem();
                    itemPos = item->getItemPosition (true);
                    insertIndex = item->getIndexInParent();
                }
                ++insertIndex;
            }

            pos.x = itemPos.getX();
            // From here on item is the parent that receives the drop. It is null if the pointer
            // was on the root, a case in which handleDrop() falls back to the root.
            item = item->getParentItem();
        }
        else if (auto* root = view.getRootItem())
        {
            // Below the last row, the drop is appended to the root's sub-items.
            item = root;
            insertIndex = root->getNumSubItems();
            pos = root->getItemPosition (true).getBottomLeft();
            pos.x += view.getIndentSize();
        }
    }

    juce::Point<int> pos;
    VTTreeViewItem* item;
    int insertIndex = 0;
};

struct VTTreeView::InsertPointHighlight : public juce::Component
{
    InsertPointHighlight()
    {
        setSize (100, 12);
        setAlwaysOnTop (true);
        // Lets the pointer through to the rows, so the marker does not get in the way of the drag
        // it illustrates.
        setInterceptsMouseClicks (false, false);
    }

    void setTargetPosition (const InsertPoint& insertPoint, int width) noexcept
    {
        // Remembered so that handleDrag() can tell whether the target has changed. The pointer is
        // only compared here, and itemBeingDeleted() removes the marker when that item goes.
        lastItem = insertPoint.item;
        lastIndex = insertPoint.insertIndex;
        // Half the height centres the circle on the insertion point, and the line runs to the
        // view's right edge. For x 40 in a view 200 wide, the marker starts at 34 and is 166 wide.
        const auto offset = getHeight() / 2;
        setBounds (insertPoint.pos.x - offset, insertPoint.pos.y - offset, width - (insertPoint.pos.x - offset), getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        juce::Path p;
        const auto h = (float)getHeight();
        p.addEllipse (2.0f, 2.0f, h - 4.0f, h - 4.0f);
        p.startNewSubPath (h - 2.0f, h / 2.0f);
        p.lineTo ((float)getWidth(), h / 2.0f);
        g.setColour (findColour (juce::TreeView::dragAndDropIndicatorColourId, true));
        g.strokePath (p, juce::PathStrokeType (2.0f));
    }

    VTTreeViewItem* lastItem = nullptr;
    int lastIndex = 0;
};

// Outlines the row of the item that would receive the drop, while the other marker shows the place
// among its sub-items.
struct VTTreeView::TargetGroupHighlight : public juce::Component
{
    TargetGroupHighlight()
    {
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (false, false);
    }

    void setTargetPosition (VTTreeViewItem* item) noexcept
    {
        setBounds (item->getItemPosition (true).withHeight (item->getItemHeight()));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (findColour (juce::TreeView::dragAndDropIndicatorColourId, true));
        g.drawRoundedRectangle (1.0f, 1.0f, (float)getWidth() - 2.0f, (float)getHeight() - 2.0f, 3.0f, 2.0f);
    }
};

/** Repeats the last drag position while the pointer rests, so that the view keeps scrolling at its edges. */
struct VTTreeView::DragRepeater : public juce::Timer
{
    explicit DragRepeater (VTTreeView& v) : view (v) { }
    // Passing true keeps handleDrag() from copying these members onto themselves and restarting
    // the timer that is just firing.
    void timerCallback() override { view.handleDrag (files, details, true); }

    VTTreeView& view;
    juce::StringArray files;
    SourceDetails details { {}, nullptr, {} };
};

//==============================================================================
VTTreeView::VTTreeView (const juce::String& componentName)
    : juce::Component (componentName)
    , m_viewport (std::make_unique<TreeViewport> (*this))
    , m_dragRepeater (std::make_unique<DragRepeater> (*this))
{
    m_content = new ContentComponent (*this);
    // The viewport owns the content and deletes it. m_content is only a shortcut to it.
    m_viewport->setViewedComponent (m_content, true);
    addAndMakeVisible (*m_viewport);
    setWantsKeyboardFocus (true);
    colourChanged();
}

VTTreeView::~VTTreeView()
{
    m_dragRepeater->stopTimer();
    // The root outlives the view, so its items must forget the view here, or their destructors
    // would call into it later.
    if (m_rootItem != nullptr)
        m_rootItem->setOwnerView (nullptr);
    hideDragHighlight();
    // Cleared before the viewport goes, since callbacks during its destruction test this pointer
    // before touching the content.
    m_content = nullptr;
    m_viewport.reset();
}

juce::Viewport* VTTreeView::getViewport() const noexcept
{
    return m_viewport.get();
}

int VTTreeView::getVisibleHeight() const
{
    return m_viewport->getViewHeight();
}

int VTTreeView::getViewWidth() const
{
    return juce::jmax (m_viewport->getViewWidth(), m_viewport->getMaximumVisibleWidth());
}

// Shows another tree, or nothing for null. The previous root is detached but not deleted, so its
// owner remains responsible for it.
void VTTreeView::setRootItem (VTTreeViewItem* newRootItem)
{
    if (m_rootItem == newRootItem)
        return;

    // A tree can be shown in one view at a time, so the other view has to let go of it first.
    if (newRootItem != nullptr && newRootItem->m_ownerView != nullptr)
        newRootItem->m_ownerView->setRootItem (nullptr);

    if (m_rootItem != nullptr)
        m_rootItem->setOwnerView (nullptr);

    m_rootItem = newRootItem;
    if (newRootItem != nullptr)
        newRootItem->setOwnerView (this);

    // Laid out at once instead of later, so row counts and positions are right as soon as this
    // returns.
    m_needsRecalculating = true;
    recalculateIfNeeded();

    if (m_rootItem != nullptr && !m_rootItemVisible)
    {
        m_rootItem->setOpenness (VTTreeViewItem::opennessClosed);
        // Leaves a hidden root stored as open. For a root, setOpenness() only stores the value, so
        // no callback is made.
        m_rootItem->setOpenness (VTTreeViewItem::opennessOpen);
    }
}

void VTTreeView::setRootItemVisible (bool shouldBeVisible)
{
    m_rootItemVisible = shouldBeVisible;
    if (m_rootItem != nullptr && !shouldBeVisible)
    {
        m_rootItem->setOpenness (VTTreeViewItem::opennessClosed);
        m_rootItem->setOpenness (VTTreeViewItem::opennessOpen);
    }
    itemsChanged();
}

void VTTreeView::setIndentSize (int newIndentSize)
{
    if (m_indentSize == newIndentSize)
        return;
    m_indentSize = newIndentSize;
    resized();
}

void VTTreeView::setOpenCloseButtonsVisible (bool shouldBeVisible)
{
    if (m_openCloseButtonsVisible == shouldBeVisible)
        return;
    m_openCloseButtonsVisible = shouldBeVisible;
    itemsChanged();
}

// Cheap to call repeatedly: a burst of changes ends in a single asynchronous layout. Code that
// needs the result earlier calls recalculateIfNeeded() itself.
void VTTreeView::itemsChanged()
{
    m_needsRecalculating = true;
    repaint();
    if (m_content != nullptr)
        m_content->triggerAsyncUpdate();
}

void VTTreeView::recalculateIfNeeded()
{
    if (!m_needsRecalculating || m_content == nullptr)
        return;
    // Cleared before the work begins, so changes reported during the pass set it again and are not
    // lost. It also stops nested calls from starting a second layout.
    m_needsRecalculating = false;

    const juce::ScopedLock lock (m_lock);
    // A hidden root is placed above the content. At 20 high it sits at -20, which puts its first
    // sub-item exactly at 0.
    if (m_rootItem != nullptr)
        m_rootItem->updatePositions (m_rootItemVisible ? 0 : -m_rootItem->getItemHeight());

    m_content->updateComponents();
    m_viewport->repaint();

    // At least as wide as the view, so short rows still leave the full width to click on. The
    // height leaves out a hidden root's row.
    if (m_rootItem != nullptr)
        m_content->setSize (juce::jmax (m_viewport->getMaximumVisibleWidth(), m_rootItem->m_totalWidth),
                            m_rootItem->m_totalHeight - (m_rootItemVisible ? 0 : m_rootItem->m_itemHeight));
    else
        m_content->setSize (0, 0);
}

int VTTreeView::getNumRowsInTree() const
{
    if (m_rootItem == nullptr)
        return 0;
    return m_rootItem->getNumRows() - (m_rootItemVisible ? 0 : 1);
}

VTTreeViewItem* VTTreeView::getItemOnRow (int index) const
{
    if (m_rootItem == nullptr || index < 0)
        return nullptr;
    // The root takes row 0 of its own count, so with a hidden root the view's row 0 is row 1
    // there.
    return m_rootItem->getItemOnRow (index + (m_rootItemVisible ? 0 : 1));
}

VTTreeViewItem* VTTreeView::getSelectedItem (int index) const
{
    return m_rootItem != nullptr ? m_rootItem->getSelectedItemWithIndex (index) : nullptr;
}

int VTTreeView::getNumSelectedItems (int maximumDepthToSearchTo) const
{
    return m_rootItem != nullptr ? m_rootItem->countSelectedItemsRecursively (maximumDepthToSearchTo) : 0;
}

void VTTreeView::clearSelectedItems()
{
    if (m_rootItem != nullptr)
        m_rootItem->deselectAllRecursively (nullptr);
}

// Moves the selection by delta rows, held within the tree, and then on in the same direction past
// rows that cannot be selected. If it reaches the end without finding one, the selection stays as
// it was.
void VTTreeView::moveSelectedRow (int delta)
{
    const auto rows = getNumRowsInTree();
    if (rows <= 0)
        return;

    auto* first = getSelectedItem (0);
    // Without a selection the count starts at row 0, so moving down selects row 1 and moving up
    // selects row 0.
    auto row = juce::jlimit (0, rows - 1, (first != nullptr ? first->getRowNumberInTree() : 0) + delta);
    const auto step = delta > 0 ? 1 : (delta < 0 ? -1 : 0);

    for (;;)
    {
        if (auto* item = getItemOnRow (row))
        {
            if (item->canBeSelected())
            {
                item->setSelected();
                scrollToKeepItemVisible (item);
                return;
            }
        }
        // Clamping gives the same row again at either end, or when delta is 0, and that ends the
        // loop.
        const auto next = juce::jlimit (0, rows - 1, row + step);
        if (next == row)
            return;
        row = next;
    }
}

// Moves row by row until about one view height has been covered. A 20 high closed row at y 100 in
// a view 200 high aims for 280 going down. Nothing happens without a selection to start from.
void VTTreeView::moveByPages (int pages)
{
    auto* current = getSelectedItem (0);
    if (current == nullptr)
        return;

    const auto targetY = current->m_y + pages * (m_viewport->getViewHeight() - current->m_totalHeight);
    auto currentRow = current->getRowNumberInTree();
    for (;;)
    {
        moveSelectedRow (pages);
        current = getSelectedItem (0);
        if (current == nullptr)
            return;
        if (pages < 0 ? current->m_y <= targetY : current->m_y >= targetY)
            return;
        const auto newRow = current->getRowNumberInTree();
        // No progress means the first or last selectable row has been reached. Without this check
        // the loop would not end there.
        if (newRow == currentRow)
            return;
        currentRow = newRow;
    }
}

// Scrolls only as far as needed. With a view 200 high at offset 0, a row at 210 that is 20 high
// scrolls to 30. Items belonging to another view are ignored.
void VTTreeView::scrollToKeepItemVisible (VTTreeViewItem* item)
{
    if (item == nullptr || item->m_ownerView != this)
        return;

    recalculateIfNeeded();
    // An item inside a closed branch has no position of its own, so the closed ancestor's row is
    // brought into view.
    item = item->getDeepestOpenParentItem();
    const auto y = item->m_y;
    const auto viewTop = m_viewport->getViewPositionY();
    const auto viewHeight = m_viewport->getViewHeight();

    if (y < viewTop)
        m_viewport->setViewPosition (m_viewport->getViewPositionX(), y);
    else if (y + item->m_itemHeight > viewTop + viewHeight)
        m_viewport->setViewPosition (m_viewport->getViewPositionX(), y + item->m_itemHeight - viewHeight);
}

VTTreeViewItem* VTTreeView::getItemAt (int yInView)
{
    return m_content->findItemAt (yInView + m_viewport->getViewPositionY(), nullptr);
}

juce::Component* VTTreeView::getItemComponent (const VTTreeViewItem* item) const
{
    return item != nullptr && m_content != nullptr ? m_content->getComponentForItem (item) : nullptr;
}

int VTTreeView::getNumRowComponents() const
{
    return m_content != nullptr ? m_content->getNumRowComponents() : 0;
}

void VTTreeView::itemBeingDeleted (const VTTreeViewItem* item)
{
    if (m_content != nullptr)
        m_content->itemBeingDeleted (item);
    if (m_dragInsertPointHighlight != nullptr && m_dragInsertPointHighlight->lastItem == item)
        hideDragHighlight();
}

//==============================================================================
void VTTreeView::enablementChanged()
{
    repaint();
}

void VTTreeView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TreeView::backgroundColourId));
}

void VTTreeView::resized()
{
    m_viewport->setBounds (getLocalBounds());
    itemsChanged();
    recalculateIfNeeded();
}

void VTTreeView::colourChanged()
{
    // An opaque component spares JUCE from painting what lies behind it, so the flag must follow
    // the background colour's alpha.
    setOpaque (findColour (juce::TreeView::backgroundColourId).isOpaque());
    repaint();
}

void VTTreeView::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                           bool isOpen, bool isMouseOver)
{
    juce::Path p;
    // The corners point down when open, (0,0) (1,0) (0.5,1), and right when closed, (0,0) (1,0.5)
    // (0,1).
    p.addTriangle (0.0f, 0.0f, 1.0f, isOpen ? 0.0f : 0.5f, isOpen ? 0.5f : 0.0f, 1.0f);

    const auto r = backgroundColour.getFloatRed();
    const auto gr = backgroundColour.getFloatGreen();
    const auto b = backgroundColour.getFloatBlue();
    // Perceived brightness, with green weighing the most and the weights adding up to 1. Pure
    // green gives about 0.83 and gets a black arrow, while pure red gives about 0.49 and gets a
    // white one.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);
    g.setColour (
        (brightness >= 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) (isMouseOver ? 0x80 : 0x4C)));
    // Takes a quarter of the height off the top and bottom, so a 20 high area leaves 10 for the
    // arrow, which keeps its proportions.
    const auto box = area.reduced (2.0f, area.getHeight() / 4.0f);
    g.fillPath (p, p.getTransformToScaleToFit (box, true));
}

//==============================================================================
bool VTTreeView::toggleOpenSelectedItem()
{
    if (auto* first = getSelectedItem (0))
    {
        if (first->mightContainSubItems())
        {
            first->setOpen (!first->isOpen());
            return true;
        }
    }
    return false;
}

// The first press closes an open item and the next one moves to its parent. A hidden root is not
// selected, because it has no row to show for it.
void VTTreeView::moveOutOfSelectedItem()
{
    auto* first = getSelectedItem (0);
    if (first == nullptr)
        return;

    if (first->isOpen())
    {
        first->setOpen (false);
        return;
    }

    auto* parent = first->getParentItem();
    if (parent == nullptr || (!m_rootItemVisible && parent == m_rootItem))
        return;
    parent->setSelected();
    scrollToKeepItemVisible (parent);
}

void VTTreeView::moveIntoSelectedItem()
{
    auto* first = getSelectedItem (0);
    if (first == nullptr)
        return;

    if (!first->isOpen() && first->mightContainSubItems())
        first->setOpen (true);
    else
        moveSelectedRow (1);
}

bool VTTreeView::keyPressed (const juce::KeyPress& key)
{
    if (m_rootItem == nullptr)
        return false;

    const auto mods = key.getModifiers();
    // Combinations with a modifier are left for others to handle, such as application shortcuts.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    // The home and end keys use a step far larger than a realistic row count, and
    // moveSelectedRow() clamps it. It is about half the int range, which leaves room to add the
    // current row without overflow.
    if (code == juce::KeyPress::upKey)
        moveSelectedRow (-1);
    else if (code == juce::KeyPress::downKey)
        moveSelectedRow (1);
    else if (code == juce::KeyPress::homeKey)
        moveSelectedRow (-0x3fffffff);
    else if (code == juce::KeyPress::endKey)
        moveSelectedRow (0x3fffffff);
    else if (code == juce::KeyPress::pageUpKey)
        moveByPages (-1);
    else if (code == juce::KeyPress::pageDownKey)
        moveByPages (1);
    else if (code == juce::KeyPress::returnKey)
        return toggleOpenSelectedItem();
    else if (code == juce::KeyPress::leftKey)
        moveOutOfSelectedItem();
    else if (code == juce::KeyPress::rightKey)
        moveIntoSelectedItem();
    else
        return false;

    return true;
}

//==============================================================================
juce::Component* VTTreeView::getInsertPointHighlight() const noexcept
{
    return m_dragInsertPointHighlight.get();
}

juce::Component* VTTreeView::getTargetGroupHighlight() const noexcept
{
    return m_dragTargetGroupHighlight.get();
}

// Creates both markers on first use and then just moves them. The insertion point must have an
// item, which handleDrag() has checked.
void VTTreeView::showDragHighlight (const InsertPoint& insertPoint)
{
    if (m_dragInsertPointHighlight == nullptr)
    {
        m_dragInsertPointHighlight = std::make_unique<InsertPointHighlight>();
        m_dragTargetGroupHighlight = std::make_unique<TargetGroupHighlight>();
        addAndMakeVisible (*m_dragInsertPointHighlight);
        addAndMakeVisible (*m_dragTargetGroupHighlight);
    }

    m_dragInsertPointHighlight->setTargetPosition (insertPoint, getWidth());
    m_dragTargetGroupHighlight->setTargetPosition (insertPoint.item);
}

void VTTreeView::hideDragHighlight() noexcept
{
    m_dragInsertPointHighlight.reset();
    m_dragTargetGroupHighlight.reset();
}

// Shared path for file drags and drags from within the application, told apart by whether files is
// empty. It runs for real movements and for the timer's repeats.
void VTTreeView::handleDrag (const juce::StringArray& files, const SourceDetails& details, bool repeated)
{
    // Scrolls first, so that the insertion point is taken from the rows as they now lie under the
    // pointer. It sets in within 20 pixels of an edge, by at most 10 pixels per call.
    const auto scrolled = m_viewport->autoScroll (details.localPosition.x, details.localPosition.y, 20, 10);
    const InsertPoint insertPoint (*this, files, details);

    const auto interested = insertPoint.item != nullptr
        && (files.size() > 0 ? insertPoint.item->isInterestedInFileDrag (files)
                             : insertPoint.item->isInterestedInDragSource (details));
    if (!interested)
    {
        m_dragRepeater->stopTimer();
        hideDragHighlight();
        return;
    }

    // Only a real movement stores the position and restarts the timer, so repeats begin once the
    // pointer has rested for dragRepeatMs.
    if (!repeated)
    {
        m_dragRepeater->files = files;
        m_dragRepeater->details = details;
        m_dragRepeater->startTimer (dragRepeatMs);
    }

    // An unchanged target needs no marker update, except after scrolling, when the same row has
    // moved to another place on screen.
    if (scrolled || m_dragInsertPointHighlight == nullptr || m_dragInsertPointHighlight->lastItem != insertPoint.item
        || m_dragInsertPointHighlight->lastIndex != insertPoint.insertIndex)
        showDragHighlight (insertPoint);
}

void VTTreeView::endDrag()
{
    m_dragRepeater->stopTimer();
    hideDragHighlight();
}

void VTTreeView::handleDrop (const juce::StringArray& files, const SourceDetails& details)
{
    // Ends the repeats before the item is called, so that a drop handler which takes long or opens
    // a dialog does not see the drag go on.
    endDrag();
    const InsertPoint insertPoint (*this, files, details);
    // A drop without a parent to receive it, such as one on the root's own row, goes to the root.
    auto* target = insertPoint.item != nullptr ? insertPoint.item : m_rootItem;
    if (target == nullptr)
        return;

    if (files.size() > 0)
    {
        // Asked again here because the view itself accepts every drag, and the target may be the
        // root chosen just above.
        if (target->isInterestedInFileDrag (files))
            target->filesDropped (files, insertPoint.insertIndex);
    }
    else if (target->isInterestedInDragSource (details))
    {
        target->itemDropped (details, insertPoint.insertIndex);
    }
}

bool VTTreeView::isInterestedInFileDrag (const juce::StringArray&)
{
    // Accepting everything at view level keeps the movements coming, and handleDrag() then asks
    // the item under the pointer.
    return true;
}

void VTTreeView::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void VTTreeView::fileDragMove (const juce::StringArray& files, int x, int y)
{
    // Files carry no description or source component, so only the position is filled in to fit the
    // shared path.
    handleDrag (files, SourceDetails (juce::var(), nullptr, { x, y }), false);
}

void VTTreeView::fileDragExit (const juce::StringArray&)
{
    endDrag();
}

void VTTreeView::filesDropped (const juce::StringArray& files, int x, int y)
{
    handleDrop (files, SourceDetails (juce::var(), nullptr, { x, y }));
}

bool VTTreeView::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void VTTreeView::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void VTTreeView::itemDragMove (const SourceDetails& details)
{
    // The empty file list marks this as a drag from within the application, so items are asked
    // about the details instead.
    handleDrag ({}, details, false);
}

void VTTreeView::itemDragExit (const SourceDetails&)
{
    endDrag();
}

void VTTreeView::itemDropped (const SourceDetails& details)
{
    handleDrop ({}, details);
}
