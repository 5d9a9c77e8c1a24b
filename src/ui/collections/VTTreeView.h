#pragma once

#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VTTreeView;

/** An item of a VTTreeView: owns its sub-items (in display order) and is shown by the component it creates,
    one row per visible item. New sub-items go first. */
class VTTreeViewItem
{
public:
    enum Openness : unsigned
    {
        opennessDefault = 0,
        opennessClosed = 1,
        opennessOpen = 2
    };

    VTTreeViewItem();
    virtual ~VTTreeViewItem();

    virtual bool isVisible() const { return m_visible; }
    virtual bool mightContainSubItems() = 0;
    virtual juce::String getUniqueName() const { return {}; }
    virtual void itemOpennessChanged (bool /*isNowOpen*/) { }
    /** -1: the row takes the view's width less the item's indent. */
    virtual int getItemWidth() const { return -1; }
    virtual int getItemHeight() const { return 20; }
    virtual bool canBeSelected() const { return isVisible(); }
    /** The component that shows the item's row (owned by the view), or null for none. */
    virtual std::unique_ptr<juce::Component> createItemComponent() { return nullptr; }
    virtual void paintItem (juce::Graphics&, int /*width*/, int /*height*/) { }
    virtual void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                       bool isMouseOver);
    virtual void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>& line);
    virtual void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>& line);
    virtual void itemClicked (const juce::MouseEvent&) { }
    virtual void itemDoubleClicked (const juce::MouseEvent&);
    virtual void itemSelectionChanged (bool /*isNowSelected*/) { }
    virtual void ownerViewChanged (VTTreeView* /*newOwner*/) { }
    virtual juce::String getTooltip() { return {}; }
    virtual juce::var getDragSourceDescription() { return {}; }
    virtual bool isInterestedInFileDrag (const juce::StringArray&) { return false; }
    virtual void filesDropped (const juce::StringArray&, int /*insertIndex*/) { }
    virtual bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) { return false; }
    virtual void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int /*insertIndex*/) { }

    /** Takes the item (ignored when null) and inserts it first; the index is not used. */
    void addSubItem (VTTreeViewItem* newItem, int insertPosition = -1);
    /** Removes and deletes every sub-item. */
    void clearSubItems();
    int getNumSubItems() const noexcept { return m_subItems.size(); }
    VTTreeViewItem* getSubItem (int index) const noexcept { return m_subItems[index]; }
    VTTreeViewItem* getParentItem() const noexcept { return m_parentItem; }
    VTTreeView* getOwnerView() const noexcept { return m_ownerView; }
    /** The index of this item among its parent's sub-items, or -1. */
    int getIndexInParent() const;

    /** The root item of a view counts as open whatever its setting. */
    bool isOpen() const noexcept;
    void setOpenness (Openness newOpenness, bool unused = false);
    Openness getOpenness() const noexcept { return m_openness; }
    void setOpen (bool shouldBeOpen) { setOpenness (shouldBeOpen ? opennessOpen : opennessClosed); }

    bool isSelected() const noexcept { return m_selected; }
    /** Selects this item alone in its tree, when it can be selected. */
    void setSelected();
    void deselectAllRecursively (VTTreeViewItem* itemToIgnore);

    /** Hides the item (it takes no row and cannot be selected); the tree lays itself out again. */
    void setVisible (bool shouldBeVisible);

    int getNumRows() const;
    VTTreeViewItem* getItemOnRow (int index);
    int getRowNumberInTree() const;
    VTTreeViewItem* getSelectedItemWithIndex (int index);
    int countSelectedItemsRecursively (int depth) const;
    VTTreeViewItem* getDeepestOpenParentItem();

    /** The item's area in the view's coordinates (its row and, when open, the rows below it). */
    juce::Rectangle<int> getItemPosition (bool relativeToTreeViewTopLeft) const;
    int getIndentX() const;

    int getY() const noexcept { return m_y; }
    int getCurrentItemHeight() const noexcept { return m_itemHeight; }
    int getTotalHeight() const noexcept { return m_totalHeight; }
    int getTotalWidth() const noexcept { return m_totalWidth; }
    int getUID() const noexcept { return m_uid; }

private:
    friend class VTTreeView;

    void setOwnerView (VTTreeView* newOwner);
    void updatePositions (int newY);
    bool isLastOfSiblings() const;
    VTTreeViewItem* findItemRecursively (int targetY);
    void removeAllSubItemsFromList();

    VTTreeView* m_ownerView = nullptr;
    VTTreeViewItem* m_parentItem = nullptr;
    juce::OwnedArray<VTTreeViewItem> m_subItems;
    int m_y = 0, m_itemHeight = 0, m_totalHeight = 0, m_itemWidth = 0, m_totalWidth = 0;
    int m_uid;
    bool m_selected = false;
    Openness m_openness = opennessDefault;
    bool m_visible = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTreeViewItem)
};

/** A tree of VTTreeViewItem shown as a vertical list of rows in a scrolling viewport: each row on screen is
    the component its item creates (the view paints no rows itself). Items open and close, one is selected
    with the mouse or the keys, and items may take files or dragged objects dropped between or onto rows.
    Message thread only; structure changes and layout are guarded by the view's own lock. */
class VTTreeView : public juce::Component,
                   public juce::SettableTooltipClient,
                   public juce::FileDragAndDropTarget,
                   public juce::DragAndDropTarget
{
public:
    explicit VTTreeView (const juce::String& componentName = {});
    ~VTTreeView() override;

    /** Sets the root (not owned; null detaches it). An item of another view is taken out of it first. */
    void setRootItem (VTTreeViewItem* newRootItem);
    VTTreeViewItem* getRootItem() const noexcept { return m_rootItem; }

    void setRootItemVisible (bool shouldBeVisible);
    bool isRootItemVisible() const noexcept { return m_rootItemVisible; }
    void setIndentSize (int newIndentSize);
    int getIndentSize() const noexcept { return m_indentSize >= 0 ? m_indentSize : 20; }
    void setOpenCloseButtonsVisible (bool shouldBeVisible);
    bool areOpenCloseButtonsVisible() const noexcept { return m_openCloseButtonsVisible; }

    /** Marks the layout stale, repaints and lays out again on the next asynchronous update. */
    void itemsChanged();
    /** Lays the items out now when they have changed. */
    void recalculateIfNeeded();

    int getNumRowsInTree() const;
    /** The item on a row counted from the first shown row (the root's first child when the root is hidden). */
    VTTreeViewItem* getItemOnRow (int index) const;
    VTTreeViewItem* getSelectedItem (int index) const;
    int getNumSelectedItems (int maximumDepthToSearchTo = -1) const;
    void clearSelectedItems();
    void moveSelectedRow (int delta);
    void moveByPages (int pages);
    void scrollToKeepItemVisible (VTTreeViewItem* item);
    /** The item whose row lies at a y of the view, or null. */
    VTTreeViewItem* getItemAt (int yInView);
    /** The component showing the item's row, while it is on screen. */
    juce::Component* getItemComponent (const VTTreeViewItem* item) const;
    /** The number of row components alive (those on screen, and one held by a pressed mouse button). */
    int getNumRowComponents() const;
    /** The width rows take when their item asks for none: the viewport's visible width. */
    int getViewWidth() const;

    juce::Viewport* getViewport() const noexcept;

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void colourChanged() override;

    virtual void drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                           bool isOpen, bool isMouseOver);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The highlights shown while a drag hovers over an accepting item (null otherwise). */
    juce::Component* getInsertPointHighlight() const noexcept;
    juce::Component* getTargetGroupHighlight() const noexcept;

    juce::CriticalSection& getLock() noexcept { return m_lock; }

    class TreeViewport;
    class ContentComponent;

private:
    friend class VTTreeViewItem;

    struct InsertPoint;
    struct InsertPointHighlight;
    struct TargetGroupHighlight;
    struct DragRepeater;

    void handleDrag (const juce::StringArray& files, const SourceDetails& details, bool repeated);
    void endDrag();
    int getVisibleHeight() const;
    void itemBeingDeleted (const VTTreeViewItem* item);
    void handleDrop (const juce::StringArray& files, const SourceDetails& details);
    void showDragHighlight (const InsertPoint& insertPoint);
    void hideDragHighlight() noexcept;
    bool toggleOpenSelectedItem();
    void moveOutOfSelectedItem();
    void moveIntoSelectedItem();

    std::unique_ptr<TreeViewport> m_viewport;
    ContentComponent* m_content = nullptr;
    juce::CriticalSection m_lock;
    VTTreeViewItem* m_rootItem = nullptr;
    std::unique_ptr<InsertPointHighlight> m_dragInsertPointHighlight;
    std::unique_ptr<TargetGroupHighlight> m_dragTargetGroupHighlight;
    std::unique_ptr<DragRepeater> m_dragRepeater;
    int m_indentSize = -1;
    bool m_needsRecalculating = true;
    bool m_rootItemVisible = true;
    bool m_openCloseButtonsVisible = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTreeView)
};
