#pragma once

#include "app/VTUIModel.h"
#include "core/VTMap.h"
#include "model/VTAbstractListModelBase.h"
#include "ui/collections/VTModelViewComponent.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class VTGenericLinkButtonLookAndFeel;

/** A scrolling grid whose items span one or more units of a row: the items are packed into rows in model
    order (an item wider than what is left of its row is narrowed to fill it), and only the rows on screen
    have components, taken from a pool and given back as rows leave the window. A title (always leaving its
    45 px) and a link-style option button beside it sit above the rows. Message thread. */
class VTGridViewVariantWidthComponent : public VTModelViewComponent,
                                        public VTHideChildrenOnResizeComponent,
                                        public ListModelListener,
                                        public juce::ScrollBar::Listener,
                                        public juce::Button::Listener,
                                        public UIModel::VTUIModelDefaultListener
{
public:
    /** Told of clicks, scrolls, the option button and (by subclasses) the loading state; empty defaults. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gridViewVariantWidthItemClicked (int /*index*/) { }
        virtual void gridViewVariantWidthItemClicked (int /*index*/, juce::Component* /*itemComponent*/) { }
        virtual void gridViewVariantWidthWasScrolled (VTGridViewVariantWidthComponent*) { }
        virtual void updateVisibilityForLoadingVariantWidthItems (bool /*isLoading*/) { }
        virtual void optionButtonClicked() { }
    };

    /** One model item and the units it wants. */
    struct LayoutRowItem
    {
        int index = 0;
        int span = 1;
    };

    /** An item placed in a row: the units it got and its component while its row is on screen. */
    struct GridViewLayoutItem
    {
        LayoutRowItem item;
        int span = 1;
        VTModelItemComponent* component = nullptr;
    };

    struct GridViewLayoutRow
    {
        std::vector<GridViewLayoutItem> items;
    };

    struct GridViewLayout
    {
        int unitsPerRow = 4;
        std::vector<GridViewLayoutRow> rows;
    };

    /** The idle components; it owns every component the grid made. */
    struct ModelItemComponentPool
    {
        ~ModelItemComponentPool();

        /** Makes components until `count` exist. */
        void reserve (int count);
        /** Takes the front idle component (making one when none is idle). */
        VTModelItemComponent* take();
        /** Gives a component back (hidden) to the back. */
        void giveBack (VTModelItemComponent* component);

        std::deque<VTModelItemComponent*> idle;
        std::vector<std::unique_ptr<VTModelItemComponent>> all;
        std::function<VTModelItemComponent*()> factory;
        int createdCount() const noexcept { return (int)all.size(); }
    };

    VTGridViewVariantWidthComponent();
    ~VTGridViewVariantWidthComponent() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Notifies the listeners of a click, only for juce::sendNotification. */
    void itemClicked (int index, juce::NotificationType notification) override;

    virtual VTModelItemComponent* createComponent (VTModelViewComponent* owner) = 0;
    /** Shows model item `index` at a width of `span` units and stores `index` as its item index. */
    virtual void updateComponent (VTModelItemComponent* component, int index, int span) = 0;
    virtual int modelSize() const = 0;
    /** One entry per item to show, in model order, with the units it should span (at least 1). */
    virtual std::vector<LayoutRowItem> getLayoutLowItemList() const = 0;

    void paint (juce::Graphics& g) override;
    void itemRemoved (int index) override;
    void itemAdded (int index) override;
    void modelChanged() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

    void updateColours();

    //==============================================================================
    /** Packs the items into rows for the current width; true when the layout has rows. An empty item list
        keeps the previous layout. */
    bool updateSize();
    /** Binds the items of rows first..last, taking components from the free list first, then the pool. */
    void assignComponentsToGridViewLayout (int first, int last, juce::Array<VTModelItemComponent*>& freeList);
    /** Moves the components of rows first..last onto the free list (still visible). */
    void releaseComponentsInGridViewLayout (int first, int last, juce::Array<VTModelItemComponent*>& freeList);
    /** Gives the components of rows first..last back to the pool, hidden. */
    void releaseComponentsInGridViewLayout (int first, int last);
    /** Rebinds the rows that entered the window and releases those that left it. */
    void updateVisibleRows();

    //==============================================================================
    VTAutoShowHideVerticalScrollbarViewport& getViewport() noexcept { return *m_viewport; }
    juce::Component& getContent() noexcept { return m_content; }
    juce::Label& getTitleLabel() noexcept { return *m_titleLabel; }
    juce::TextButton& getOptionButton() noexcept { return *m_optionButton; }
    const GridViewLayout& getLayout() const noexcept { return m_layout; }
    const ModelItemComponentPool& getPool() const noexcept { return m_pool; }
    /** How many times a component was bound to an item it did not show before, since construction. A new layout
        whose items keep their units (a page added at the end) binds nothing new. */
    juce::int64 getBindCount() const noexcept { return m_bindCount; }

    float getUnitWidth() const noexcept { return m_unitWidth; }
    float getUnitHeight() const noexcept { return m_unitHeight; }
    int getUnitsPerRow() const noexcept { return m_unitsPerRow; }
    int getVisibleRowCount() const noexcept { return m_visibleRows; }
    int getFirstRow() const noexcept { return m_firstRow; }
    int getScrollPosition() const noexcept { return m_scrollPosition; }

    juce::BorderSize<int> m_insets { 10, 19, 10, 19 };
    int m_minUnitWidth = 135;
    int m_rowGap = 21;
    int m_columnGap = 27;
    float m_heightFactor = 1.5f;

    /** The space the title row always takes above the first row. */
    static constexpr int titleRowHeight = 45;

protected:
    AsyncListenerList<Listener> m_listeners;

    /** Binds the rows on screen after a new layout (steps shared by model changes and resizing). */
    void bindVisibleRowsAfterLayout();
    int firstRowAtScrollPosition() const;

private:
    void scrolled();

    std::unique_ptr<VTGenericLinkButtonLookAndFeel> m_lookAndFeel;
    juce::Component m_content;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<juce::TextButton> m_optionButton;
    std::unique_ptr<VTAutoShowHideVerticalScrollbarViewport> m_viewport;

    float m_unitHeight = 209.0f, m_unitWidth = 140.0f;
    int m_unitsPerRow = 0, m_scrollPosition = 0, m_visibleRows = 0, m_firstRow = 0;
    GridViewLayout m_layout;
    ModelItemComponentPool m_pool;
    juce::Array<VTModelItemComponent*> m_freeList;
    /** The components bound before a new layout, by item index, with the units they spanned: an item that keeps
        its units keeps its component (and the component's painted image). */
    struct Retained
    {
        VTModelItemComponent* component = nullptr;
        int span = 1;
    };
    std::unordered_map<int, Retained> m_retained;
    juce::int64 m_bindCount = 0;

    void giveBackRetained();

    JUCE_DECLARE_NON_COPYABLE (VTGridViewVariantWidthComponent)
};
