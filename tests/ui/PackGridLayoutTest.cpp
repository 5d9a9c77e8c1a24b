// The two grids over a plain model of numbered items: the fixed grid's cells, its pool and its recycling while
// scrolling and while items come and go, the variable-width grid's packing of spans into rows, its title row,
// its option button and the rows it binds after a jump; clicks reach the listeners only as sendNotification.
#include "support/TestEnvironment.h"
#include "ui/collections/VTGridViewComponent.h"
#include "ui/collections/VTGridViewVariantWidthComponent.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/support/DrawingTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vt::test;

namespace
{
/** An item component that only records what it shows. */
struct NumberedItem : VTModelItemComponent
{
    using VTModelItemComponent::VTModelItemComponent;
    int span = 0;
};

/** The fixed grid over `count` numbered items. */
struct NumberGrid : VTGridViewComponent
{
    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override
    {
        ++created;
        return new NumberedItem (owner);
    }
    void updateComponent (VTModelItemComponent* component, int index) override
    {
        ++bound;
        component->setItemIndex (index);
    }
    bool isComponentSelected (VTModelItemComponent*) override { return false; }
    int modelSize() const override { return count; }

    int count = 0;
    int created = 0;
    juce::int64 bound = 0;
};

/** The variable-width grid over items of the given spans. */
struct SpanGrid : VTGridViewVariantWidthComponent
{
    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override { return new NumberedItem (owner); }
    void updateComponent (VTModelItemComponent* component, int index, int span) override
    {
        component->setItemIndex (index);
        static_cast<NumberedItem*> (component)->span = span;
    }
    int modelSize() const override { return (int)spans.size(); }
    std::vector<LayoutRowItem> getLayoutLowItemList() const override
    {
        std::vector<LayoutRowItem> items;
        for (size_t i = 0; i < spans.size(); ++i)
            items.push_back ({ (int)i, spans[i] });
        return items;
    }

    /** Lays out as after the 300 ms that follow a resize. */
    void settle() { timerCallback(); }

    std::vector<int> spans;
};

struct GridClicks : VTGridViewComponent::Listener, VTGridViewVariantWidthComponent::Listener
{
    void gridViewItemClicked (int index) override { indices.add (index); }
    void gridViewItemClicked (int, juce::Component* component) override { components.add (component); }
    void gridViewVariantWidthItemClicked (int index) override { indices.add (index); }
    void gridViewVariantWidthItemClicked (int, juce::Component* component) override { components.add (component); }
    void gridViewWasScrolled (VTGridViewComponent*) override { ++scrolled; }
    void optionButtonClicked() override { ++options; }

    juce::Array<int> indices;
    juce::Array<juce::Component*> components;
    int scrolled = 0, options = 0;
};

/** The item indices of the visible pooled components, in pool order. */
juce::Array<int> shownIndices (const VTGridViewComponent& grid)
{
    juce::Array<int> shown;
    for (const auto& component : grid.getPool())
        if (component->isVisible())
            shown.add (component->getItemIndex());
    return shown;
}

/** The item indices of the components bound in the variable-width grid's layout, row by row. */
juce::Array<int> boundIndices (const VTGridViewVariantWidthComponent& grid)
{
    juce::Array<int> bound;
    for (const auto& row : grid.getLayout().rows)
        for (const auto& item : row.items)
            if (item.component != nullptr)
                bound.add (item.component->getItemIndex());
    return bound;
}

/** Scrolls the viewport and lets the scroll bar's asynchronous notification reach the grid. */
template <typename Grid> void scrollTo (Grid& grid, int y)
{
    grid.getViewport().setViewPosition (0, y);
    runMessageLoopUntil ([&] { return grid.getScrollPosition() == grid.getViewport().getViewPositionY(); }, 2000);
}

using PackGridLayoutTest = DrawingTest;
} // namespace

TEST_F (PackGridLayoutTest, FixedGridCellsFollowTheInnerWidth)
{
    struct Case
    {
        int width;
        int columns;
        float itemWidth, itemHeight;
    } cases[] = {
        { 438, 2, 186.5f, 279.75f }, // inner 400
        { 38 + 135, 1, 135.0f, 202.5f }, // exactly one minimum cell
        { 38 + 134, 0, 140.0f, 209.0f }, // too narrow: the first layout never happened
        { 38 + 702, 4, 155.25f, 232.875f },
    };
    for (const auto& c : cases)
    {
        NumberGrid grid;
        grid.count = 10;
        grid.setSize (c.width, 600);
        EXPECT_EQ (grid.getColumnCount(), c.columns) << c.width;
        EXPECT_FLOAT_EQ (grid.getItemWidth(), c.itemWidth) << c.width;
        EXPECT_FLOAT_EQ (grid.getItemHeight(), c.itemHeight) << c.width;
    }

    // The cells of the 2-column grid: x = trunc(19 + (27 + 186.5) c + 0.5), width and height truncated.
    NumberGrid grid;
    grid.count = 10;
    grid.setSize (438, 600);
    ASSERT_GE (grid.getPool().size(), 4u);
    EXPECT_EQ (grid.getPool()[0]->getBounds(), juce::Rectangle<int> (19, 10, 186, 279));
    EXPECT_EQ (grid.getPool()[1]->getBounds(), juce::Rectangle<int> (233, 10, 186, 279));
    EXPECT_EQ (grid.getPool()[2]->getBounds().getY(), 10 + (int)(21 + 279.75f + 0.5f));
    // Five rows: 20 + 4 * 21 + 5 * 279.75 + 0.5.
    EXPECT_EQ (grid.getContent().getHeight(), (int)(20.0f + 84.0f + 5 * 279.75f + 0.5f));
    // Rows -1 to 2 may show at the top (the first row counts from above the gap): 4 rows of 2.
    EXPECT_EQ (shownIndices (grid), (juce::Array<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F (PackGridLayoutTest, FixedGridEmptyModelTitleAndRemovals)
{
    // An empty model makes no component; the content is 0 high, 30 with a title.
    for (const bool titled : { false, true })
    {
        NumberGrid grid;
        if (titled)
            grid.getTitleLabel().setText ("Packs", juce::dontSendNotification);
        grid.setSize (438, 600);
        EXPECT_EQ (grid.created, 0);
        EXPECT_EQ (grid.getContent().getHeight(), titled ? 30 : 0);
    }

    // With a title the rows start 45 px lower and the content is 30 px higher.
    NumberGrid plain, titled;
    plain.count = titled.count = 4;
    titled.getTitleLabel().setText ("Packs", juce::dontSendNotification);
    plain.setSize (438, 900);
    titled.setSize (438, 900);
    EXPECT_EQ (titled.getPool()[0]->getY(), plain.getPool()[0]->getY() + 45);
    EXPECT_EQ (titled.getContent().getHeight(), plain.getContent().getHeight() + 30);
    EXPECT_TRUE (titled.getTitleLabel().isVisible());
    EXPECT_EQ (titled.getTitleLabel().getBounds().getTopLeft(), juce::Point<int> (19, 10));
    // The title's font is set by its point height, which is smaller than the font's whole height.
    const auto titleFont = titled.getTitleLabel().getFont();
    EXPECT_NEAR (titleFont.getHeightInPoints(), 28.0f, 0.01f);
    EXPECT_GT (titleFont.getHeight(), 28.0f);

    // Removing item 1 of 5: the component that showed it and the ones after show the following items; the
    // one past the new end is hidden.
    NumberGrid grid;
    grid.count = 5;
    grid.setSize (438, 2000);
    EXPECT_EQ (shownIndices (grid), (juce::Array<int> { 0, 1, 2, 3, 4 }));
    grid.count = 4;
    grid.itemRemoved (1);
    EXPECT_EQ (shownIndices (grid), (juce::Array<int> { 0, 1, 2, 3 }));
    EXPECT_LE ((int)grid.getPool().size(), 5);
}

TEST_F (PackGridLayoutTest, FixedGridClicksOnlyForSendNotification)
{
    NumberGrid grid;
    grid.count = 6;
    grid.setSize (438, 600);
    GridClicks clicks;
    grid.addListener (&clicks);
    grid.addListener (&clicks); // once only

    for (auto kind : { juce::dontSendNotification, juce::sendNotificationSync, juce::sendNotificationAsync })
        grid.itemClicked (1, kind);
    EXPECT_TRUE (clicks.indices.isEmpty());

    grid.itemClicked (1, juce::sendNotification);
    EXPECT_EQ (clicks.indices, (juce::Array<int> { 1 }));
    ASSERT_EQ (clicks.components.size(), 1);
    EXPECT_EQ (clicks.components[0], grid.getPool()[1].get());

    // An item without a pooled component: only the first call.
    grid.itemClicked (500, juce::sendNotification);
    EXPECT_EQ (clicks.indices.size(), 2);
    EXPECT_EQ (clicks.components.size(), 1);
}

TEST_F (PackGridLayoutTest, FixedGridScrollsByMovingComponentsAndJumpsWithOneRebinding)
{
    NumberGrid grid;
    grid.count = 100000;
    grid.setSize (438, 700);
    GridClicks listener;
    grid.addListener (&listener);
    const auto poolSize = grid.getPool().size();
    ASSERT_GT (poolSize, 0u);
    const double pitch = grid.rowPitch();

    // Two rows down: four components go from the front to the back, bound to the next items in turn.
    auto* firstComponent = grid.getPool()[0].get();
    const auto boundBefore = grid.bound;
    scrollTo (grid, (int)(2 * pitch) + 22);
    EXPECT_EQ (grid.getFirstRow(), 2);
    EXPECT_EQ (grid.bound - boundBefore, 4);
    EXPECT_EQ (grid.getPool()[0]->getItemIndex(), 4);
    EXPECT_EQ (grid.getPool()[poolSize - 4].get(), firstComponent);
    EXPECT_EQ (grid.getPool()[poolSize - 1]->getItemIndex(), (int)poolSize + 3);
    EXPECT_GE (listener.scrolled, 1);

    // A jump over many screens binds at most the pool once, and keeps the component count.
    const auto created = grid.created;
    for (const int row : { 30000, 45000, 10, 0 })
    {
        const auto bound = grid.bound;
        scrollTo (grid, (int)std::ceil (row * pitch) + 21);
        EXPECT_LE (grid.bound - bound, (juce::int64)poolSize) << row;
        // The first row's cells are on screen (the placing and the finding of rows use the same pitch).
        const juce::Rectangle<int> view (0, grid.getViewport().getViewPositionY(), grid.getWidth(),
                                         grid.getViewport().getHeight());
        EXPECT_TRUE (grid.getPool()[0]->getBounds().intersects (view)) << row;
        EXPECT_EQ (grid.getPool().size(), poolSize);
        EXPECT_EQ (grid.getFirstRow(), row);
        EXPECT_EQ (grid.getPool()[0]->getItemIndex(), row * 2);
        EXPECT_EQ (grid.getPool()[1]->getItemIndex(), row * 2 + 1);
    }
    EXPECT_EQ (grid.created, created);
}

TEST_F (PackGridLayoutTest, VariableGridPacksSpansIntoRows)
{
    SpanGrid grid;
    grid.spans = { 1, 2, 2, 1 };
    grid.setSize (740, 800);
    grid.settle();

    EXPECT_EQ (grid.getUnitsPerRow(), 4);
    EXPECT_FLOAT_EQ (grid.getUnitWidth(), 155.25f);
    EXPECT_FLOAT_EQ (grid.getUnitHeight(), 232.875f);

    const auto& rows = grid.getLayout().rows;
    ASSERT_EQ (rows.size(), 2u);
    ASSERT_EQ (rows[0].items.size(), 3u);
    EXPECT_EQ (rows[0].items[0].span, 1);
    EXPECT_EQ (rows[0].items[1].span, 2);
    EXPECT_EQ (rows[0].items[2].span, 1); // narrowed to fill the row
    ASSERT_EQ (rows[1].items.size(), 1u);
    EXPECT_EQ (rows[1].items[0].item.index, 3);

    // Bounds: a span-2 tile is trunc(27 + 2 * 155.25) = 337 wide; every row sits 45 px below its place.
    auto* wide = rows[0].items[1].component;
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (wide->getWidth(), 337);
    EXPECT_EQ (wide->getX(), (int)(19 + 27 + 155.25f + 0.5f));
    EXPECT_EQ (wide->getY(), 10 + 45);
    EXPECT_EQ (wide->getHeight(), 232);
    auto* fourth = rows[1].items[0].component;
    ASSERT_NE (fourth, nullptr);
    EXPECT_EQ (fourth->getX(), 19);
    EXPECT_EQ (fourth->getY(), (int)(10 + 21 + 232.875f + 0.5f) + 45);
    // The content: 20 + 21 + 2 * 232.875 + 0.5, plus the title's 45.
    EXPECT_EQ (grid.getContent().getHeight(), (int)(20.0f + 21.0f + 2 * 232.875f + 0.5f) + 45);

    // The wide tile's artwork is as high as a one-unit tile's.
    const auto factor = VTSoundPackGridViewVariantWidth::tileSizeFactor (155.25f, 27, 2);
    EXPECT_FLOAT_EQ (factor, 155.25f / (2 * 155.25f + 27));
    EXPECT_FLOAT_EQ (VTSoundPackGridViewVariantWidth::tileSizeFactor (155.25f, 27, 1), 1.0f);

    // An empty item list keeps the previous layout and components.
    grid.spans.clear();
    grid.modelChanged();
    EXPECT_EQ (grid.getLayout().rows.size(), 2u);
    EXPECT_EQ (boundIndices (grid), (juce::Array<int> { 0, 1, 2, 3 }));
}

TEST_F (PackGridLayoutTest, VariableGridOptionButtonClicksAndJumps)
{
    SpanGrid grid;
    grid.spans.assign (40000, 1);
    for (size_t i = 0; i < grid.spans.size(); i += 3)
        grid.spans[i] = 2;
    grid.setSize (740, 700);
    grid.settle();
    grid.modelChanged();

    GridClicks listener;
    grid.addListener (&listener);

    // The option button stays hidden until its owner shows it; a click reaches every listener.
    EXPECT_FALSE (grid.getOptionButton().isVisible());
    grid.getOptionButton().setVisible (true);
    grid.getOptionButton().triggerClick();
    runMessageLoopUntil ([&] { return listener.options == 1; }, 2000);
    EXPECT_EQ (listener.options, 1);

    // Clicks only as sendNotification; an item outside the layout's bound rows comes with null.
    grid.itemClicked (0, juce::sendNotificationSync);
    EXPECT_TRUE (listener.indices.isEmpty());
    grid.itemClicked (0, juce::sendNotification);
    ASSERT_EQ (listener.components.size(), 1);
    EXPECT_NE (listener.components[0], nullptr);
    grid.itemClicked (39999, juce::sendNotification);
    EXPECT_EQ (listener.components[1], nullptr);

    // A jump by many screens leaves exactly the rows of the new window bound.
    const double pitch = 21.0 + grid.getUnitHeight();
    const auto created = grid.getPool().createdCount();
    for (const int row : { 5000, 9000, 3, 0 })
    {
        scrollTo (grid, (int)std::ceil (row * pitch) + 21);
        EXPECT_EQ (grid.getFirstRow(), row);
        juce::Array<int> expected;
        for (int r = row; r < row + grid.getVisibleRowCount() && r < (int)grid.getLayout().rows.size(); ++r)
            for (const auto& item : grid.getLayout().rows[(size_t)r].items)
                expected.add (item.item.index);
        EXPECT_EQ (boundIndices (grid), expected) << row;
        const juce::Rectangle<int> view (0, grid.getViewport().getViewPositionY(), grid.getWidth(),
                                         grid.getViewport().getHeight());
        auto* first = grid.getLayout().rows[(size_t)row].items[0].component;
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (first->getBounds().intersects (view)) << row;
        EXPECT_EQ (grid.getPool().createdCount(), created);
    }
}

TEST_F (PackGridLayoutTest, VariableGridKeepsTheComponentsOfItemsThatKeepTheirPlaceInANewLayout)
{
    SpanGrid grid;
    grid.spans.assign (400, 1);
    grid.setSize (740, 700);
    grid.settle();
    grid.modelChanged();
    scrollTo (grid, 3000);

    const auto componentsOnScreen = [&]
    {
        std::map<int, VTModelItemComponent*> shown;
        for (const auto& row : grid.getLayout().rows)
            for (const auto& item : row.items)
                if (item.component != nullptr)
                    shown[item.item.index] = item.component;
        return shown;
    };
    const auto before = componentsOnScreen();
    ASSERT_FALSE (before.empty());

    struct Change
    {
        const char* what;
        std::function<void (std::vector<int>&)> apply;
        bool sameComponents;
    };
    const Change changes[] = {
        { "a page added at the end", [] (std::vector<int>& s) { s.resize (s.size() + 40, 1); }, true },
        { "a page added past a wide item", [] (std::vector<int>& s) { s.resize (s.size() + 40, 2); }, true },
        { "nothing changed", [] (std::vector<int>&) {}, true },
        { "every item widened", [] (std::vector<int>& s) { s.assign (s.size(), 2); }, false },
    };
    for (const auto& change : changes)
    {
        const auto shownBefore = componentsOnScreen();
        const auto binds = grid.getBindCount();
        const auto hidden = grid.getPool().idle.size();
        change.apply (grid.spans);
        grid.modelChanged();

        if (change.sameComponents)
        {
            // A page that arrives while the user scrolls binds no tile anew and hides none of those on screen.
            EXPECT_EQ (componentsOnScreen(), shownBefore) << change.what;
            EXPECT_EQ (grid.getBindCount(), binds) << change.what;
            EXPECT_EQ (grid.getPool().idle.size(), hidden) << change.what;
            for (const auto& [index, component] : shownBefore)
                EXPECT_TRUE (component->isVisible()) << change.what << " " << index;
        }
        else
        {
            EXPECT_GT (grid.getBindCount(), binds) << change.what;
        }

        // Whatever changed, the rows on screen are bound to their own items and nothing else is.
        juce::Array<int> expected;
        const int first = grid.getFirstRow();
        for (int r = first; r < first + grid.getVisibleRowCount() && r < (int)grid.getLayout().rows.size(); ++r)
            for (const auto& item : grid.getLayout().rows[(size_t)r].items)
                expected.add (item.item.index);
        EXPECT_EQ (boundIndices (grid), expected) << change.what;
        int visible = 0;
        for (const auto& component : grid.getPool().all)
            visible += component->isVisible() ? 1 : 0;
        EXPECT_EQ (visible, expected.size()) << change.what;
    }
}
