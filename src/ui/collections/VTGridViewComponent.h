#pragma once

#include "app/VTUIModel.h"
#include "core/VTMap.h"
#include "model/VTAbstractListModelBase.h"
#include "ui/collections/VTModelViewComponent.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>

/** A scrolling grid of equal cells over a model that a subclass answers for. It keeps a pool of item
    components just large enough for the rows on screen and binds them to other items as it scrolls, so the
    number of components follows the visible area, never the model's size. An optional title sits above the
    cells. Message thread. */
class VTGridViewComponent : public VTModelViewComponent,
                            public VTHideChildrenOnResizeComponent,
                            public ListModelListener,
                            public juce::ScrollBar::Listener,
                            public juce::ChangeListener,
                            public UIModel::VTUIModelDefaultListener
{
public:
    /** Told of clicks, scrolls and (by subclasses) of the loading state; every operation does nothing by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gridViewItemClicked (int /*index*/) { }
        virtual void gridViewItemClicked (int /*index*/, juce::Component* /*itemComponent*/) { }
        virtual void gridViewWasScrolled (VTGridViewComponent*) { }
        virtual void updateVisibilityForLoadingItems (bool /*isLoading*/) { }
    };

    VTGridViewComponent();
    ~VTGridViewComponent() override;

    /** Adds a listener; null and one already present are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Notifies the listeners of a click, only for juce::sendNotification. */
    void itemClicked (int index, juce::NotificationType notification) override;

    /** A new item component; the grid adds it to its content and owns it. */
    virtual VTModelItemComponent* createComponent (VTModelViewComponent* owner) = 0;
    /** Shows model item `index` in the component and stores `index` as its item index. */
    virtual void updateComponent (VTModelItemComponent* component, int index) = 0;
    virtual bool isComponentSelected (VTModelItemComponent* component) = 0;
    virtual int modelSize() const = 0;

    void itemRemoved (int index) override;
    void itemAdded (int index) override;
    void modelChanged() override;
    /** The expandable info panel is not used by any view; nothing to do. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { }

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override { }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void mouseExit (const juce::MouseEvent&) override { }
    void paint (juce::Graphics& g) override;
    void appColourThemeChanged() override;

    //==============================================================================
    /** Lays the cells out for the current size and model; true when the visible row or column count changed. */
    bool updateSize();
    /** Re-binds the pool to the rows at the scroll position: every component with rebindAll, else only those
        that changed rows (a jump past the whole pool re-binds the pool once). */
    void updateSkippedRows (bool rebindAll);
    /** Places the pooled components in their cells. */
    void updateItemsPosition (bool animate);

    //==============================================================================
    VTAutoShowHideVerticalScrollbarViewport& getViewport() noexcept { return *m_viewport; }
    juce::Component& getContent() noexcept { return m_content; }
    juce::Label& getTitleLabel() noexcept { return *m_titleLabel; }

    /** The pooled components, front (first item on screen) first. */
    const std::deque<std::unique_ptr<VTModelItemComponent>>& getPool() const noexcept { return m_pool; }
    /** How many times a component was bound to an item since construction (for measurements). */
    juce::int64 getBindCount() const noexcept { return m_bindCount; }

    juce::BorderSize<int> m_insets { 10, 19, 10, 19 };
    int m_minItemWidth = 135;
    int m_rowGap = 21;
    int m_columnGap = 27;
    float m_heightFactor = 1.5f;

    float getItemWidth() const noexcept { return m_itemWidth; }
    float getItemHeight() const noexcept { return m_itemHeight; }
    int getColumnCount() const noexcept { return m_columns; }
    int getRowCount() const noexcept { return m_rows; }
    int getVisibleRowCount() const noexcept { return m_visibleRows; }
    int getFirstRow() const noexcept { return m_firstRow; }
    int getFirstItem() const noexcept { return m_firstItem; }
    int getScrollPosition() const noexcept { return m_scrollPosition; }

    /** The distance between the tops of two rows, as the cells are placed. */
    double rowPitch() const noexcept { return (double)((float)m_rowGap + m_itemHeight); }
    /** The first row at a scroll position (truncated toward zero, so the gap above the first row counts as row 0). */
    int firstRowAt (int scrollPosition) const noexcept;

protected:
    AsyncListenerList<Listener> m_listeners;

private:
    void bind (VTModelItemComponent& component, int index);
    void updateColours();
    void scrolled();
    bool hasTitle() const;

    juce::Component m_content;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<VTAutoShowHideVerticalScrollbarViewport> m_viewport;

    float m_itemHeight = 209.0f, m_itemWidth = 140.0f;
    int m_columns = 0;
    int m_scrollPosition = 0;
    int m_firstRow = 0;
    int m_firstItem = 0;
    int m_rows = 0;
    int m_visibleRows = 0;
    std::deque<std::unique_ptr<VTModelItemComponent>> m_pool;
    juce::int64 m_bindCount = 0;

    JUCE_DECLARE_NON_COPYABLE (VTGridViewComponent)
};
