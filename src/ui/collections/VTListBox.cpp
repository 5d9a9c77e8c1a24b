/*
 * Shows a model's rows as a scrolling, selectable list of fixed row height, reusing a small ring
 * of row components. VTListBox holds the model pointer, the cached row count and the selection;
 * its ListViewport binds RowComponents to row numbers, and each of those asks the model to paint
 * it or to supply a custom component. Mouse and key selection goes through selectRowInternal or
 * deselectRow, which change the selection, refresh the rows and then tell the model. Whoever
 * changes the number of rows in the model has to call updateContent, because the count is cached
 * there.
 */
#include "ui/collections/VTListBox.h"

#include <limits>

//==============================================================================
juce::Component* VTListBoxModel::refreshComponentForRow (int, bool, juce::Component* existing)
{
    // The default has no row components: one given back is not wanted.
    delete existing;
    return nullptr;
}

void VTListBoxModel::listBoxItemClicked (int, const juce::MouseEvent&)
{
}
void VTListBoxModel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
}
void VTListBoxModel::backgroundClicked (const juce::MouseEvent&)
{
}
void VTListBoxModel::selectedRowsChanged (int)
{
}
void VTListBoxModel::deleteKeyPressed (int)
{
}
void VTListBoxModel::returnKeyPressed (int)
{
}
void VTListBoxModel::listWasScrolled()
{
}
// mouseDrag takes a void description as a refusal, so rows cannot be dragged unless a model
// overrides this.
juce::var VTListBoxModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return {};
}
juce::String VTListBoxModel::getTooltipForRow (int)
{
    return {};
}
juce::MouseCursor VTListBoxModel::getMouseCursorForRow (int)
{
    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
VTListBox::RowComponent::RowComponent (VTListBox& owner) : m_owner (owner)
{
    setAccessible (false);
}

VTListBox::RowComponent::~RowComponent() = default;

void VTListBox::RowComponent::update (int newRow, bool nowSelected)
{
    // A row that keeps its number and selection state is not repainted from here, although its
    // custom component is still refreshed below.
    if (m_row != newRow || m_selected != nowSelected)
    {
        repaint();
        m_row = newRow;
        m_selected = nowSelected;
    }

    // A row past the model's rows (the list shorter than the screen, or the model shrunk) is not shown and its
    // number never reaches the model.
    if (!juce::isPositiveAndBelow (newRow, m_owner.m_totalItems))
    {
        setVisible (false);
        return;
    }

    setVisible (true);

    if (auto* model = m_owner.getModel())
    {
        setMouseCursor (model->getMouseCursorForRow (newRow));
        // release hands the old component to the model, which returns the same object or deletes
        // it and returns another or null. If the row kept ownership during the call, reset would
        // delete a component that the model had returned unchanged.
        m_customComponent.reset (model->refreshComponentForRow (newRow, nowSelected, m_customComponent.release()));

        if (m_customComponent != nullptr)
        {
            addAndMakeVisible (m_customComponent.get());
            m_customComponent->setBounds (getLocalBounds());
        }
    }
}

void VTListBox::RowComponent::performSelection (const juce::MouseEvent& e, bool isMouseUp)
{
    // The selection changes first, so the model hears selectedRowsChanged, if anything changed,
    // before listBoxItemClicked.
    m_owner.selectRowsBasedOnModifierKeys (m_row, e.mods, isMouseUp);

    if (auto* model = m_owner.getModel())
        model->listBoxItemClicked (m_row, e);
}

void VTListBox::RowComponent::mouseDown (const juce::MouseEvent& e)
{
    m_isDragging = false;
    m_selectRowOnMouseUp = false;

    if (!isEnabled())
        return;

    // A press on a row already selected waits for the release, so that a drag can take the whole
    // selection along. With rows 2, 3 and 4 selected, pressing row 3 and dragging moves all three,
    // while a plain click leaves only row 3 selected.
    if (m_owner.m_selectOnMouseDown && !m_selected)
        performSelection (e, false);
    else
        m_selectRowOnMouseUp = true;
}

void VTListBox::RowComponent::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && m_selectRowOnMouseUp && !m_isDragging)
        performSelection (e, true);
}

void VTListBox::RowComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* model = m_owner.getModel(); model != nullptr && isEnabled())
        model->listBoxItemDoubleClicked (m_row, e);
}

void VTListBox::RowComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto* model = m_owner.getModel();

    if (model == nullptr || !isEnabled() || !e.mouseWasDraggedSinceMouseDown() || m_isDragging)
        return;

    juce::SparseSet<int> rowsToDrag;

    // When selection waits for the release, the pressed row may not be selected yet; it is then
    // dragged alone and the selection stays as it is.
    if (m_owner.m_selectOnMouseDown || m_owner.isRowSelected (m_row))
        rowsToDrag = m_owner.getSelectedRows();
    else
        rowsToDrag.addRange (juce::Range<int>::withStartAndLength (m_row, 1));

    if (rowsToDrag.isEmpty())
        return;

    const auto description = model->getDragSourceDescription (rowsToDrag);

    if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
        return;

    // Set only after the description was accepted, so a refused drag still counts as a click in
    // mouseUp. Once set, it keeps further mouse moves of the same press from starting another
    // drag.
    m_isDragging = true;
    m_owner.startDragAndDrop (e, rowsToDrag, description, true);
}

void VTListBox::RowComponent::paint (juce::Graphics& g)
{
    if (auto* model = m_owner.getModel())
        model->paintListBoxItem (m_row, g, getWidth(), getHeight(), m_selected);
}

void VTListBox::RowComponent::resized()
{
    if (m_customComponent != nullptr)
        m_customComponent->setBounds (getLocalBounds());
}

juce::String VTListBox::RowComponent::getTooltip()
{
    if (auto* model = m_owner.getModel())
        return model->getTooltipForRow (m_row);

    return {};
}

//==============================================================================
VTListBox::ListViewport::ListViewport (VTListBox& owner) : VTAutoShowHideScrollbarViewport (juce::String()), m_owner (owner)
{
    setWantsKeyboardFocus (false);
    setAccessible (false);

    auto content = std::make_unique<juce::Component>();
    content->setWantsKeyboardFocus (false);
    content->setAccessible (false);
    // The viewport owns its viewed component by default, hence the release.
    setViewedComponent (content.release());

    // The vertical bar lies over the rows, pill-shaped, on a transparent track.
    setScrollBarsOverContent (true);
    useCustomScrollBarLookAndFeel();
    setBackgroundColour (juce::Colours::transparentBlack);
    getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
}

VTListBox::ListViewport::~ListViewport()
{
    // m_rows owns the row components although they are children of the content component, so they
    // go before the base class deletes that.
    m_rows.clear();
}

VTListBox::RowComponent* VTListBox::ListViewport::getComponentForRowIfOnscreen (int row) const noexcept
{
    const auto count = (int)m_rows.size();

    // The pool is a ring in which the row number modulo the pool size gives the slot, the same
    // rule by which updateContents fills it. With 12 components and m_firstIndex at 10, rows 10 to
    // 21 have one each and row 13 sits in slot 1. The last of them may lie below the visible area.
    if (m_firstIndex <= row && row < m_firstIndex + count)
        return m_rows[(size_t)(row % juce::jmax (1, count))].get();

    return nullptr;
}

void VTListBox::ListViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    VTAutoShowHideScrollbarViewport::visibleAreaChanged (newVisibleArea);

    // The framework's own layout pass reports an area narrowed by a bar that this viewport lays over the rows,
    // and the viewport's pass then reports the full one: the rows move only when the view did.
    if (m_lastRowsArea.getY() == newVisibleArea.getY() && m_lastRowsArea.getHeight() == newVisibleArea.getHeight()
        && m_lastRowsArea.getX() == newVisibleArea.getX())
        return;

    // Stored before the update, so that a repeated report of the same view, raised by the layout
    // below, returns early.
    m_lastRowsArea = newVisibleArea;
    updateVisibleArea (true);

    // This also reaches the model when the height of the view changes, not just on a scroll.
    if (auto* model = m_owner.getModel())
        model->listWasScrolled();
}

void VTListBox::ListViewport::updateVisibleArea()
{
    VTAutoShowHideScrollbarViewport::updateVisibleArea();

    // The framework's viewport lays its content holder out on its own (with room for a bar beside the rows);
    // this viewport's layout then gives it its final width, which the rows follow.
    if (auto* content = getViewedComponent())
        if (content->getWidth() != juce::jmax (m_owner.m_minimumRowWidth, rowsWidth()))
            updateVisibleArea (true);
}

int VTListBox::ListViewport::rowsWidth() const
{
    // A bar laid over the rows takes no width from them.
    return areScrollBarsOverContent() ? getWidth() : getMaximumVisibleWidth();
}

void VTListBox::ListViewport::updateVisibleArea (bool makeSureItUpdatesContent)
{
    // setBounds below can report a new visible area, and that path may already end in
    // updateContents, which sets this flag. Clearing it first lets the end of this method see
    // whether the rows still need a refresh.
    m_hasUpdated = false;

    auto& content = *getViewedComponent();
    const auto visibleHeight = getMaximumVisibleHeight();
    auto newY = content.getY();
    const auto newW = juce::jmax (m_owner.m_minimumRowWidth, rowsWidth());
    const auto newH = m_owner.m_totalItems * m_owner.m_rowHeight;

    // Keeps the content's end at the bottom of the view when the list shrinks. Scrolled to -700 in
    // a 300 px view, 50 rows of 20 px cut to 40 would end at -700 + 800 = 100, so the content
    // moves to 300 - 800 = -500.
    if (newY + newH < visibleHeight && newH > visibleHeight)
        newY = visibleHeight - newH;

    content.setBounds (content.getX(), newY, newW, newH);

    if (makeSureItUpdatesContent && !m_hasUpdated)
        updateContents();
}

void VTListBox::ListViewport::updateContents()
{
    m_hasUpdated = true;
    const auto rowHeight = m_owner.m_rowHeight;
    auto& content = *getViewedComponent();

    if (rowHeight > 0)
    {
        const auto y = getViewPositionY();
        const auto width = content.getWidth();
        const auto visibleHeight = getMaximumVisibleHeight();
        // The two extra rows cover one cut off at the top and one at the bottom: a 300 px view
        // with 22 px rows has room for 13 whole rows and needs 15 components.
        const auto needed = (size_t)juce::jmax (0, 2 + visibleHeight / rowHeight);

        if (m_rows.size() > needed)
            m_rows.resize (needed);

        while (m_rows.size() < needed)
        {
            m_rows.push_back (std::make_unique<RowComponent> (m_owner));
            content.addAndMakeVisible (*m_rows.back());
        }

        // With y = 50, 20 px rows and a 100 px view, these become 2, 3 and 7. m_lastWholeIndex is
        // the row under the bottom pixel, here showing only its upper 10 px, which is why a row
        // equal to it is still scrolled into view. If that row is fully shown, aligning it to the
        // bottom gives the present position and nothing moves.
        m_firstIndex = y / rowHeight;
        m_firstWholeIndex = (y + rowHeight - 1) / rowHeight;
        m_lastWholeIndex = (y + visibleHeight - 1) / rowHeight;

        const auto count = (int)m_rows.size();

        for (int i = 0; i < count; ++i)
        {
            // All components are placed and updated on each call, because a new pool size moves
            // rows to other slots and a scroll gives some slots a new row: with 12 components,
            // going from first row 10 to 11 turns slot 10 from row 10 into row 22.
            const auto row = m_firstIndex + i;
            auto& rowComponent = *m_rows[(size_t)(row % juce::jmax (1, count))];
            rowComponent.setBounds (0, row * rowHeight, width, rowHeight);
            rowComponent.update (row, m_owner.isRowSelected (row));
        }
    }

    // The header takes the content's x, so it scrolls sideways with the rows, but its y is fixed.
    if (auto* header = m_owner.m_headerComponent.get())
        header->setBounds (m_owner.m_outlineThickness + content.getX(), m_owner.m_outlineThickness,
                           juce::jmax (m_owner.getWidth() - m_owner.m_outlineThickness * 2, content.getWidth()),
                           header->getHeight());
}

void VTListBox::ListViewport::selectRow (int row, int rowHeight, bool dontScroll, int lastSelectedRow, int totalRows,
                                         bool isMouseClick)
{
    m_hasUpdated = false;

    if (row < m_firstWholeIndex && !dontScroll)
    {
        setViewPosition (getViewPositionX(), row * rowHeight);
    }
    else if (row >= m_lastWholeIndex && !dontScroll)
    {
        const auto rowsOnScreen = m_lastWholeIndex - m_firstWholeIndex;

        // A jump of about a page, unless made by mouse, puts the row at the top; otherwise the
        // view scrolls just far enough to show it at the bottom. With 20 px rows, 50 of them, and
        // a 100 px view at y = 0, rowsOnScreen is 4: going from row 4 to 9 sets y to 180, going
        // from 4 to 5 sets it to 120 - 100 = 20.
        if (row >= lastSelectedRow + rowsOnScreen && rowsOnScreen < totalRows - 1 && !isMouseClick)
            setViewPosition (getViewPositionX(), juce::jlimit (0, juce::jmax (0, totalRows - rowsOnScreen), row) * rowHeight);
        else
            setViewPosition (getViewPositionX(), juce::jmax (0, (row + 1) * rowHeight - getMaximumVisibleHeight()));
    }

    // If the view did not move, nothing has refreshed the rows yet, and the new selection would
    // not show without this.
    if (!m_hasUpdated)
        updateContents();
}

void VTListBox::ListViewport::scrollToEnsureRowIsOnscreen (int row, int rowHeight)
{
    // Compares with the indexes of the last updateContents; a row between them leaves the view
    // where it is.
    if (row < m_firstWholeIndex)
        setViewPosition (getViewPositionX(), row * rowHeight);
    else if (row >= m_lastWholeIndex)
        setViewPosition (getViewPositionX(), juce::jmax (0, (row + 1) * rowHeight - getMaximumVisibleHeight()));
}

void VTListBox::ListViewport::paint (juce::Graphics& g)
{
    // colourChanged keeps the viewport non-opaque, so the background painted by the list box shows
    // through instead.
    if (isOpaque())
        g.fillAll (m_owner.findColour (juce::ListBox::backgroundColourId));
}

bool VTListBox::ListViewport::keyPressed (const juce::KeyPress& key)
{
    // The navigation keys without modifiers go up to the list box.
    const auto code = key.getKeyCode();
    const bool navigation = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::pageUpKey
        || code == juce::KeyPress::pageDownKey || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey
        || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;

    // If these keys reached juce::Viewport, it would scroll the view without moving the selection.
    if (navigation && key.getModifiers().getRawFlags() == 0)
        return false;

    return juce::Viewport::keyPressed (key);
}

//==============================================================================
VTListBox::VTListBox (const juce::String& componentName) : juce::Component (componentName)
{
    m_viewport = std::make_unique<ListViewport> (*this);
    addAndMakeVisible (m_viewport.get());
    setWantsKeyboardFocus (true);
    setAccessible (false);
    // Comes after the viewport is made, since it uses m_viewport.
    colourChanged();
}

VTListBox::~VTListBox()
{
    m_headerComponent.reset();
    // The rows refer back to this list box, so they are destroyed while its other members still
    // exist.
    m_viewport.reset();
}

void VTListBox::setModel (VTListBoxModel* newModel)
{
    // Setting the same model again does nothing, so new data in it needs a call to updateContent.
    // The selection survives a change of model, apart from rows beyond the new count.
    if (m_model != newModel)
    {
        m_model = newModel;
        repaint();
        updateContent();
    }
}

void VTListBox::updateContent()
{
    m_hasDoneInitialUpdate = true;
    // A model that reports fewer than no rows has none.
    m_totalItems = m_model != nullptr ? juce::jmax (0, m_model->getNumRows()) : 0;
    bool selectionChanged = false;

    // The set is in ascending order, so its last value tells whether a selected row lies past the
    // end. With rows 2, 7 and 9 selected and 8 rows left, 9 goes and m_lastRowSelected becomes 2,
    // the lowest one remaining, or -1 if none remains.
    if (!m_selected.isEmpty() && m_selected[m_selected.size() - 1] >= m_totalItems)
    {
        m_selected.removeRange ({ m_totalItems, std::numeric_limits<int>::max() });
        m_lastRowSelected = getSelectedRow (0);
        selectionChanged = true;
    }

    // A hidden list does not force a refresh of its rows; visibilityChanged does that later.
    m_viewport->updateVisibleArea (isVisible());
    m_viewport->resized();

    // The model is told last, when the viewport already works with the new row count, because the
    // model may call back into the list.
    if (selectionChanged && m_model != nullptr)
        m_model->selectedRowsChanged (m_lastRowSelected);
}

void VTListBox::setRowHeight (int newHeight)
{
    // At least 1, because the height is a divisor in getRowContainingPosition, getNumRowsOnScreen
    // and keyPressed.
    m_rowHeight = juce::jmax (1, newHeight);
    m_viewport->setSingleStepSizes (20, m_scrollStep);
    updateContent();
}

void VTListBox::setScrollStep (int pixels)
{
    m_scrollStep = juce::jmax (1, pixels);
    m_viewport->setSingleStepSizes (20, m_scrollStep);
}

void VTListBox::setMinimumContentWidth (int newMinimumWidth)
{
    m_minimumRowWidth = newMinimumWidth;
    updateContent();
}

void VTListBox::setOutlineThickness (int thickness)
{
    m_outlineThickness = juce::jmax (0, thickness);
    resized();
}

void VTListBox::setHeaderComponent (std::unique_ptr<juce::Component> header)
{
    m_headerComponent = std::move (header);

    if (m_headerComponent != nullptr)
        addAndMakeVisible (m_headerComponent.get());

    // The qualified call skips an override of resized in a subclass. It moves the viewport below
    // the new header, or up again when the header is null.
    VTListBox::resized();
}

//==============================================================================
void VTListBox::selectRow (int row, bool dontScroll, bool deselectOthersFirst)
{
    selectRowInternal (row, dontScroll, deselectOthersFirst, false);
}

void VTListBox::selectRowInternal (int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick)
{
    if (!m_multipleSelection)
        deselectOthersFirst = true;

    // A selected row goes on only if others must be cleared. With rows 3 and 5 selected, choosing
    // 3 alone continues; with just 3 selected it returns, and the model gets no call.
    if (isRowSelected (row) && !(deselectOthersFirst && getNumSelectedRows() > 1))
        return;

    if (juce::isPositiveAndBelow (row, m_totalItems))
    {
        if (deselectOthersFirst)
            m_selected.clear();

        m_selected.addRange ({ row, row + 1 });

        if (getHeight() == 0 || getWidth() == 0)
            dontScroll = true;

        // The order matters: the row is already in m_selected, so the refreshed rows show it,
        // while m_lastRowSelected still holds the previous row, from which the viewport measures
        // the jump.
        m_viewport->selectRow (row, m_rowHeight, dontScroll, m_lastRowSelected, m_totalItems, isMouseClick);
        m_lastRowSelected = row;

        if (m_model != nullptr)
            m_model->selectedRowsChanged (row);
    }
    else if (deselectOthersFirst)
    {
        // A row outside the list, such as -1, clears the selection in this case and is otherwise
        // ignored.
        deselectAllRows();
    }
}

void VTListBox::deselectRow (int row)
{
    if (!m_selected.contains (row))
        return;

    m_selected.removeRange ({ row, row + 1 });

    // m_lastRowSelected falls back to the lowest selected row or -1, and the model is given that
    // value, not the row removed.
    if (row == m_lastRowSelected)
        m_lastRowSelected = getSelectedRow (0);

    m_viewport->updateContents();

    if (m_model != nullptr)
        m_model->selectedRowsChanged (m_lastRowSelected);
}

void VTListBox::deselectAllRows()
{
    if (m_selected.isEmpty())
        return;

    m_selected.clear();
    m_lastRowSelected = -1;
    m_viewport->updateContents();

    if (m_model != nullptr)
        m_model->selectedRowsChanged (-1);
}

void VTListBox::selectRangeOfRows (int firstRow, int lastRow, bool dontScroll)
{
    if (m_multipleSelection && firstRow != lastRow)
    {
        // Rows selected before stay selected. The limits come before the + 1, so a lastRow of
        // INT_MAX, as select-all passes, does not overflow. lastRow is added and taken out again
        // so that selectRowInternal finds it unselected and does the scrolling and the model call:
        // from 3 to 7, rows 3 to 6 are set here and 7 there. In an empty list both ends become 0,
        // which selectRowInternal rejects.
        const auto highest = juce::jmax (0, m_totalItems - 1);
        firstRow = juce::jlimit (0, highest, firstRow);
        lastRow = juce::jlimit (0, highest, lastRow);
        m_selected.addRange ({ juce::jmin (firstRow, lastRow), juce::jmax (firstRow, lastRow) + 1 });
        m_selected.removeRange ({ lastRow, lastRow + 1 });
    }

    selectRowInternal (lastRow, dontScroll, false, true);
}

void VTListBox::flipRowSelection (int row)
{
    if (isRowSelected (row))
        deselectRow (row);
    else
        selectRowInternal (row, false, false, true);
}

void VTListBox::selectRowsBasedOnModifierKeys (int row, juce::ModifierKeys modifiers, bool isMouseUpEvent)
{
    // Command wins over shift, and shift without a last selected row acts as a plain click. A
    // popup click on a selected row changes nothing, so several selected rows stay together.
    if (m_multipleSelection && (modifiers.isCommandDown() || m_alwaysFlipSelection))
        flipRowSelection (row);
    else if (m_multipleSelection && modifiers.isShiftDown() && m_lastRowSelected >= 0)
        selectRangeOfRows (m_lastRowSelected, row);
    else if (!modifiers.isPopupMenu() || !isRowSelected (row))
        selectRowInternal (row, false, !(m_multipleSelection && !isMouseUpEvent && isRowSelected (row)), true);
}

bool VTListBox::isRowSelected (int row) const
{
    return m_selected.contains (row);
}

int VTListBox::getNumSelectedRows() const
{
    return m_selected.size();
}

int VTListBox::getSelectedRow (int index) const
{
    return juce::isPositiveAndBelow (index, m_selected.size()) ? m_selected[index] : -1;
}

juce::SparseSet<int> VTListBox::getSelectedRows() const
{
    return m_selected;
}

//==============================================================================
int VTListBox::getRowContainingPosition (int x, int y) const noexcept
{
    if (juce::isPositiveAndBelow (x, getWidth()))
    {
        // y counts from the top of the list box, so the viewport's own offset is taken off. With
        // 20 px rows, the viewport at 30 and a scroll position of 50, y = 45 gives 65 / 20 = 3.
        const auto row = (m_viewport->getViewPositionY() + y - m_viewport->getY()) / m_rowHeight;

        if (juce::isPositiveAndBelow (row, m_totalItems))
            return row;
    }

    return -1;
}

juce::Component* VTListBox::getComponentForRowNumber (int row) const noexcept
{
    if (!juce::isPositiveAndBelow (row, m_totalItems))
        return nullptr;

    // Null also when the row has no custom component or lies outside the ring.
    if (auto* rowComponent = m_viewport->getComponentForRowIfOnscreen (row))
        return rowComponent->getCustomComponent();

    return nullptr;
}

int VTListBox::getNumRowsOnScreen() const noexcept
{
    return m_viewport->getMaximumVisibleHeight() / m_rowHeight;
}

VTAutoShowHideScrollbarViewport* VTListBox::getViewport() const noexcept
{
    return m_viewport.get();
}

int VTListBox::getNumRowComponents() const noexcept
{
    return m_viewport->getNumRowComponents();
}

void VTListBox::scrollToEnsureRowIsOnscreen (int row)
{
    m_viewport->scrollToEnsureRowIsOnscreen (row, m_rowHeight);
}

//==============================================================================
juce::Image VTListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& imageX, int& imageY)
{
    // Works in two passes: the first joins the bounds of the chosen rows, in list box coordinates,
    // to size the image, and the second paints them. Rows without a component are left out of the
    // picture although they are still dragged. imageX and imageY are set even when the image comes
    // back empty.
    juce::Rectangle<int> area;
    const auto firstRow = getRowContainingPosition (0, m_viewport->getY());
    const auto onScreen = getNumRowsOnScreen();

    for (int i = onScreen + 1; i >= 0; --i)
        if (rows.contains (firstRow + i))
            if (auto* rowComponent = m_viewport->getComponentForRowIfOnscreen (firstRow + i))
                area = area.getUnion (getLocalArea (rowComponent, rowComponent->getLocalBounds()));

    area = area.getIntersection (getLocalBounds());
    imageX = area.getX();
    imageY = area.getY();

    if (area.isEmpty())
        return {};

    juce::Image snapshot (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    for (int i = onScreen + 1; i >= 0; --i)
    {
        if (!rows.contains (firstRow + i))
            continue;

        if (auto* rowComponent = m_viewport->getComponentForRowIfOnscreen (firstRow + i))
        {
            juce::Graphics g (snapshot);
            // Moves the origin to the row's place in the image: a row at y = 60 in an area that
            // starts at 40 is drawn from 20.
            g.setOrigin (getLocalPoint (rowComponent, juce::Point<int>()) - area.getPosition());

            if (g.reduceClipRegion (rowComponent->getLocalBounds()))
            {
                g.beginTransparencyLayer (0.6f);
                rowComponent->paintEntireComponent (g, false);
                g.endTransparencyLayer();
            }
        }
    }

    return snapshot;
}

void VTListBox::startDragAndDrop (const juce::MouseEvent& e, const juce::SparseSet<int>& rowsToDrag,
                                  const juce::var& dragDescription, bool allowDraggingToOtherWindows)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Dragging needs a DragAndDropContainer among the parents; without one the call has no effect.
    if (container == nullptr)
        return;

    int x = 0, y = 0;
    const auto image = createSnapshotOfRows (rowsToDrag, x, y);
    // The offset runs from the pointer to the image's corner. An image at (0, 40) and a pointer at
    // (30, 55) give (-30, -15), so the picture starts out right over the rows.
    const auto offset = juce::Point<int> (x, y) - e.getEventRelativeTo (this).position.toInt();
    container->startDragging (dragDescription, this, juce::ScaledImage (image), allowDraggingToOtherWindows, &offset);
}

//==============================================================================
void VTListBox::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasClicked() && m_model != nullptr)
        m_model->backgroundClicked (e);
}

void VTListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    bool used = false;

    if (wheel.deltaX != 0.0f && m_viewport->getHorizontalScrollBar().isVisible())
    {
        used = true;
        m_viewport->getHorizontalScrollBar().mouseWheelMove (e, wheel);
    }

    if (wheel.deltaY != 0.0f && m_viewport->getVerticalScrollBar().isVisible())
    {
        used = true;
        m_viewport->getVerticalScrollBar().mouseWheelMove (e, wheel);
    }

    // When neither bar takes the movement, the base class passes it to the parent, so a list that
    // fits its area does not keep an outer view from scrolling.
    if (!used)
        juce::Component::mouseWheelMove (e, wheel);
}

void VTListBox::visibilityChanged()
{
    m_viewport->updateVisibleArea (true);
}

void VTListBox::parentHierarchyChanged()
{
    colourChanged();
}

void VTListBox::paint (juce::Graphics& g)
{
    // Covers a list painted before setModel or any other call has run updateContent.
    if (!m_hasDoneInitialUpdate)
        updateContent();

    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void VTListBox::paintOverChildren (juce::Graphics& g)
{
    if (m_outlineThickness > 0)
    {
        g.setColour (findColour (juce::ListBox::outlineColourId));
        g.drawRect (getLocalBounds(), m_outlineThickness);
    }
}

bool VTListBox::keyPressed (const juce::KeyPress& key)
{
    const auto visibleRows = m_viewport->getHeight() / m_rowHeight;
    const auto last = m_lastRowSelected;
    // Range calls below may pass rows out of bounds, such as last - visibleRows under 0, because
    // selectRangeOfRows limits them. Plain selections are limited at the call; in an empty list
    // m_totalItems - 1 is -1, which selects nothing.
    const bool range = m_multipleSelection && last >= 0 && key.getModifiers().isShiftDown();

    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        if (range)
            selectRangeOfRows (last, last - 1);
        else
            selectRow (juce::jmax (0, last - 1));
    }
    else if (key.isKeyCode (juce::KeyPress::downKey))
    {
        // With nothing selected this is row 1, not row 0: the list's own habit, kept.
        if (range)
            selectRangeOfRows (last, last + 1);
        else
            selectRow (juce::jmin (m_totalItems - 1, juce::jmax (0, last) + 1));
    }
    else if (key.isKeyCode (juce::KeyPress::pageUpKey))
    {
        if (range)
            selectRangeOfRows (last, last - visibleRows);
        else
            selectRow (juce::jmax (0, juce::jmax (0, last) - visibleRows));
    }
    else if (key.isKeyCode (juce::KeyPress::pageDownKey))
    {
        // With last at 10, 13 visible rows and 20 items, the plain case selects jmin (19, 23) =
        // 19.
        if (range)
            selectRangeOfRows (last, last + visibleRows);
        else
            selectRow (juce::jmin (m_totalItems - 1, juce::jmax (0, last) + visibleRows));
    }
    else if (key.isKeyCode (juce::KeyPress::homeKey))
    {
        if (range)
            selectRangeOfRows (last, 0);
        else
            selectRow (0);
    }
    else if (key.isKeyCode (juce::KeyPress::endKey))
    {
        if (range)
            selectRangeOfRows (last, m_totalItems - 1);
        else
            selectRow (m_totalItems - 1);
    }
    else if (key.isKeyCode (juce::KeyPress::returnKey) && isRowSelected (last))
    {
        // Return and delete act on the last selected row only while it is still selected;
        // otherwise the key is reported as unused and goes on to the parent.
        if (m_model != nullptr)
            m_model->returnKeyPressed (last);
    }
    else if ((key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)) && isRowSelected (last))
    {
        if (m_model != nullptr)
            m_model->deleteKeyPressed (last);
    }
    else if (m_multipleSelection && key.getModifiers() == juce::ModifierKeys (juce::ModifierKeys::commandModifier)
             && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)key.getKeyCode()) == 'a')
    {
        selectRangeOfRows (0, std::numeric_limits<int>::max());
    }
    else
    {
        return false;
    }

    return true;
}

bool VTListBox::keyStateChanged (bool isKeyDown)
{
    using K = juce::KeyPress;
    // Returning true claims the key press, so parent components do not react to the navigation and
    // return keys as well.
    return isKeyDown
        && (K::isKeyCurrentlyDown (K::upKey) || K::isKeyCurrentlyDown (K::pageUpKey) || K::isKeyCurrentlyDown (K::downKey)
            || K::isKeyCurrentlyDown (K::pageDownKey) || K::isKeyCurrentlyDown (K::homeKey) || K::isKeyCurrentlyDown (K::endKey)
            || K::isKeyCurrentlyDown (K::returnKey));
}

void VTListBox::resized()
{
    const auto header = m_headerComponent != nullptr ? m_headerComponent->getHeight() : 0;
    m_viewport->setBoundsInset (
        juce::BorderSize<int> (m_outlineThickness + header, m_outlineThickness, m_outlineThickness, m_outlineThickness));
    m_viewport->setSingleStepSizes (20, m_scrollStep);
    // false leaves the refresh of the rows to visibleAreaChanged, which acts when the view has
    // moved or changed its height.
    m_viewport->updateVisibleArea (false);
}

void VTListBox::colourChanged()
{
    // Never opaque, whatever the background colour: the rows may be drawn translucent over the parent.
    setOpaque (false);
    m_viewport->setOpaque (isOpaque());
    repaint();
}
