#pragma once

#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** What a VTListBox shows: it paints rows, may give each row a component of its own, and is told of clicks,
    selection changes, scrolling and keys. */
class VTListBoxModel
{
public:
    virtual ~VTListBoxModel() = default;

    /** The number of rows. */
    virtual int getNumRows() = 0;
    /** Paints one row (below its component, if it has one). */
    virtual void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) = 0;
    /** The component of a row: the existing one (owned by the model during the call) updated and given back,
        or another one (the existing one then deleted by the model), or null for none. */
    virtual juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existingComponentToUpdate);
    virtual void listBoxItemClicked (int row, const juce::MouseEvent& e);
    virtual void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e);
    /** A click on the list below the last row. */
    virtual void backgroundClicked (const juce::MouseEvent& e);
    virtual void selectedRowsChanged (int lastRowSelected);
    virtual void deleteKeyPressed (int lastRowSelected);
    virtual void returnKeyPressed (int lastRowSelected);
    virtual void listWasScrolled();
    /** What a drag of these rows carries; void (or an empty text) starts no drag. */
    virtual juce::var getDragSourceDescription (const juce::SparseSet<int>& rows);
    virtual juce::String getTooltipForRow (int row);
    virtual juce::MouseCursor getMouseCursorForRow (int row);
};

/** A vertical list of a model's rows in which only the rows on screen have components, recycled as the list
    scrolls. Rows are selected singly or in sets with the mouse and the keyboard, and the selection can be
    dragged as a half-transparent image of its rows. */
class VTListBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    class ListViewport;
    class RowComponent;

    explicit VTListBox (const juce::String& componentName = {});
    ~VTListBox() override;

    /** The model (not owned; null for none). A new one repaints and re-reads the rows. */
    void setModel (VTListBoxModel* newModel);
    VTListBoxModel* getModel() const noexcept { return m_model; }

    /** Re-reads the row count; rows that no longer exist leave the selection. */
    void updateContent();

    /** Pixels per row (at least 1); the vertical scroll step is the scroll step, set with it. */
    void setRowHeight (int newHeight);
    int getRowHeight() const noexcept { return m_rowHeight; }
    /** The vertical single step of the scroll bar, in pixels. */
    void setScrollStep (int pixels);
    int getScrollStep() const noexcept { return m_scrollStep; }

    void setMultipleSelectionEnabled (bool shouldBeEnabled) noexcept { m_multipleSelection = shouldBeEnabled; }
    bool isMultipleSelectionEnabled() const noexcept { return m_multipleSelection; }
    /** A plain click toggles a row as a command-click does. */
    void setClickingTogglesRowSelection (bool flip) noexcept { m_alwaysFlipSelection = flip; }
    /** Whether a press selects at once (else on release). */
    void setRowSelectedOnMouseDown (bool selectOnDown) noexcept { m_selectOnMouseDown = selectOnDown; }
    bool getRowSelectedOnMouseDown() const noexcept { return m_selectOnMouseDown; }
    /** Rows are never narrower than this. */
    void setMinimumContentWidth (int newMinimumWidth);
    /** The outline drawn over the edges in the outline colour. */
    void setOutlineThickness (int thickness);
    int getOutlineThickness() const noexcept { return m_outlineThickness; }
    /** A component above the rows (owned). */
    void setHeaderComponent (std::unique_ptr<juce::Component> header);
    juce::Component* getHeaderComponent() const noexcept { return m_headerComponent.get(); }

    void selectRow (int row, bool dontScrollToShowThisRow = false, bool deselectOthersFirst = true);
    void selectRangeOfRows (int firstRow, int lastRow, bool dontScrollToShowThisRange = false);
    void flipRowSelection (int row);
    void deselectRow (int row);
    void deselectAllRows();

    bool isRowSelected (int row) const;
    int getNumSelectedRows() const;
    /** The index-th selected row counted from the lowest; -1 when out of range. */
    int getSelectedRow (int index = 0) const;
    juce::SparseSet<int> getSelectedRows() const;
    /** The most recently selected row, or -1. */
    int getLastRowSelected() const noexcept { return m_lastRowSelected; }
    int getNumRows() const noexcept { return m_totalItems; }

    /** The row under a point of the list, or -1. */
    int getRowContainingPosition (int x, int y) const noexcept;
    /** The component the model gave the row's on-screen row component, or null. */
    juce::Component* getComponentForRowNumber (int row) const noexcept;
    /** The number of whole rows the viewport shows. */
    int getNumRowsOnScreen() const noexcept;
    /** The row viewport (its scroll bars, its position, its auto-scroll). */
    VTAutoShowHideScrollbarViewport* getViewport() const noexcept;
    ListViewport* getListViewport() const noexcept { return m_viewport.get(); }
    /** How many row components exist now. */
    int getNumRowComponents() const noexcept;
    void scrollToEnsureRowIsOnscreen (int row);

    /** An image of the selected rows that are on screen (each at 0.6 opacity), and its place in the list. */
    virtual juce::Image createSnapshotOfRows (const juce::SparseSet<int>& rows, int& imageX, int& imageY);
    /** Starts a drag of the rows through the nearest drag-and-drop container above the list (none: nothing). */
    void startDragAndDrop (const juce::MouseEvent& e, const juce::SparseSet<int>& rowsToDrag, const juce::var& dragDescription,
                           bool allowDraggingToOtherWindows);

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void colourChanged() override;

protected:
    void selectRowInternal (int row, bool dontScroll, bool deselectOthersFirst, bool isMouseClick);
    void selectRowsBasedOnModifierKeys (int row, juce::ModifierKeys modifiers, bool isMouseUpEvent);

private:
    friend class ListViewport;
    friend class RowComponent;

    VTListBoxModel* m_model = nullptr;
    std::unique_ptr<ListViewport> m_viewport;
    std::unique_ptr<juce::Component> m_headerComponent;
    int m_totalItems = 0;
    int m_rowHeight = 22;
    int m_minimumRowWidth = 0;
    int m_scrollStep = 22;
    int m_outlineThickness = 0;
    int m_lastRowSelected = -1;
    bool m_multipleSelection = false;
    bool m_alwaysFlipSelection = false;
    bool m_hasDoneInitialUpdate = false;
    bool m_selectOnMouseDown = true;
    juce::SparseSet<int> m_selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTListBox)
};

/** The row viewport of a VTListBox: it keeps 2 + (visible height / row height) row components and binds them
    to the rows on screen as the list scrolls. */
class VTListBox::ListViewport : public VTAutoShowHideScrollbarViewport
{
public:
    explicit ListViewport (VTListBox& owner);
    ~ListViewport() override;

    /** The row component of an on-screen row, or null. */
    RowComponent* getComponentForRowIfOnscreen (int row) const noexcept;

    /** The base's layout step; afterwards the rows take the width that it gives them. */
    void updateVisibleArea() override;
    /** Sizes the rows' holder to the row count (a shrunken list keeps its last row at the bottom), then binds
        the rows when asked and nothing else did. */
    void updateVisibleArea (bool makeSureItUpdatesContent);
    /** Makes or deletes row components to the number needed and binds each to its row. */
    void updateContents();
    /** Scrolls a newly selected row into view. */
    void selectRow (int row, int rowHeight, bool dontScroll, int lastSelectedRow, int totalRows, bool isMouseClick);
    void scrollToEnsureRowIsOnscreen (int row, int rowHeight);

    int getNumRowComponents() const noexcept { return (int)m_rows.size(); }
    int getFirstIndex() const noexcept { return m_firstIndex; }
    int getFirstWholeIndex() const noexcept { return m_firstWholeIndex; }
    int getLastWholeIndex() const noexcept { return m_lastWholeIndex; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    /** The width of the rows: the viewport's, or what its bars leave. */
    int rowsWidth() const;

    VTListBox& m_owner;
    std::vector<std::unique_ptr<RowComponent>> m_rows;
    juce::Rectangle<int> m_lastRowsArea { 0, 0, -1, -1 };
    int m_firstIndex = 0, m_firstWholeIndex = 0, m_lastWholeIndex = 0;
    bool m_hasUpdated = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListViewport)
};

/** One recycled row: paints through the model and holds the component the model gave it. */
class VTListBox::RowComponent : public juce::Component, public juce::TooltipClient
{
public:
    explicit RowComponent (VTListBox& owner);
    ~RowComponent() override;

    /** Binds the row; a row outside the list's rows is hidden and not shown to the model. */
    void update (int newRow, bool nowSelected);

    int getRow() const noexcept { return m_row; }
    bool isSelected() const noexcept { return m_selected; }
    juce::Component* getCustomComponent() const noexcept { return m_customComponent.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    void performSelection (const juce::MouseEvent& e, bool isMouseUp);

    VTListBox& m_owner;
    std::unique_ptr<juce::Component> m_customComponent;
    int m_row = -1;
    bool m_selected = false;
    bool m_isDragging = false;
    bool m_selectRowOnMouseUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowComponent)
};
