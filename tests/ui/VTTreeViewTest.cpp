// The tree view: order of new items, rows with a hidden root, the keys, invisible items, clicks in the indent,
// dragging from an item, drop targets with their highlights, and recycling of row components.
#include "ui/collections/VTTreeView.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

namespace treeview_test
{
struct TreeViewTest : public vt::test::DrawingTest
{
};

/** An item with a name, a row component that paints its name's colour, and hooks for what the view tells it. */
struct Item : public VTTreeViewItem
{
    explicit Item (juce::String itemName, bool folder = false, int height = 20)
        : name (std::move (itemName)), isFolder (folder), rowHeight (height)
    {
    }

    bool mightContainSubItems() override { return isFolder; }
    int getItemHeight() const override { return rowHeight; }
    juce::String getUniqueName() const override { return name; }

    std::unique_ptr<juce::Component> createItemComponent() override
    {
        ++componentsMade;
        auto row = std::make_unique<juce::Label> (name, name);
        row->setInterceptsMouseClicks (true, false);
        return row;
    }

    void itemClicked (const juce::MouseEvent& e) override { clicks.add (e.getPosition()); }
    void itemSelectionChanged (bool isNowSelected) override { selectionChanges.add (isNowSelected); }
    juce::var getDragSourceDescription() override { return dragDescription; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return acceptsFiles; }
    void filesDropped (const juce::StringArray& files, int insertIndex) override
    {
        droppedFiles = files;
        dropIndex = insertIndex;
    }

    juce::String name;
    bool isFolder;
    int rowHeight;
    int componentsMade = 0;
    juce::Array<juce::Point<int>> clicks;
    juce::Array<bool> selectionChanges;
    juce::var dragDescription;
    bool acceptsFiles = false;
    juce::StringArray droppedFiles;
    int dropIndex = -100;
};

/** Adds the named items to the parent so that they show in the given order (new items go first). */
std::vector<Item*> addInOrder (VTTreeViewItem& parent, const juce::StringArray& names, bool folders = false)
{
    std::vector<Item*> items;
    for (int i = names.size(); --i >= 0;)
    {
        auto* item = new Item (names[i], folders);
        parent.addSubItem (item, -1);
        items.insert (items.begin(), item);
    }
    return items;
}

juce::StringArray shownRows (VTTreeView& tree)
{
    juce::StringArray names;
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
        names.add (static_cast<Item*> (tree.getItemOnRow (row))->name);
    return names;
}

juce::String selectedName (VTTreeView& tree)
{
    auto* item = tree.getSelectedItem (0);
    return item != nullptr ? static_cast<Item*> (item)->name : juce::String ("-");
}

/** A tree with its root hidden in a window, as the notifications list sets it up (with the buttons shown). */
struct TreeFixture
{
    TreeFixture (int width = 200, int height = 200)
    {
        tree.setBounds (0, 0, width, height);
        tree.setRootItemVisible (false);
        tree.setRootItem (&root);
    }

    ~TreeFixture() { tree.setRootItem (nullptr); }

    Item root { "root", true };
    VTTreeView tree { "tree" };
};
} // namespace treeview_test

using namespace treeview_test;

TEST_F (TreeViewTest, NewItemsGoFirstAndRowsCountFromTheRootsFirstChild)
{
    TreeFixture f;
    for (const auto* name : { "A", "B", "C" })
        f.root.addSubItem (new Item (name), -1);
    f.tree.recalculateIfNeeded();

    EXPECT_EQ (shownRows (f.tree), juce::StringArray ({ "C", "B", "A" }));
    EXPECT_EQ (f.root.getSubItem (0)->getRowNumberInTree(), 0);
    EXPECT_EQ (f.root.getSubItem (2)->getRowNumberInTree(), 2);
    EXPECT_EQ (f.tree.getItemAt (45), f.root.getSubItem (2));

    // Each row is its item's component at its position: indent 20 (buttons shown, root hidden), 20 high.
    for (int i = 0; i < 3; ++i)
    {
        auto* component = f.tree.getItemComponent (f.root.getSubItem (i));
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (20, 20 * i, 180, 20));
    }
    EXPECT_EQ (f.tree.getItemComponent (&f.root), nullptr); // a hidden root gets no row

    // The notifications list's set-up: no indent, no buttons: rows take the whole width.
    f.tree.setIndentSize (0);
    f.tree.setOpenCloseButtonsVisible (false);
    f.tree.recalculateIfNeeded();
    EXPECT_EQ (f.tree.getItemComponent (f.root.getSubItem (0))->getBounds(), juce::Rectangle<int> (0, 0, 200, 20));

    // The root is always open; clearing it empties the tree.
    f.root.setOpenness (VTTreeViewItem::opennessClosed);
    EXPECT_TRUE (f.root.isOpen());
    f.root.clearSubItems();
    f.tree.recalculateIfNeeded();
    EXPECT_EQ (f.tree.getNumRowsInTree(), 0);
    EXPECT_EQ (f.tree.getNumRowComponents(), 0);

    // A root deleted while still set leaves the view without one (and its rows go with it).
    VTTreeView other;
    other.setSize (200, 100);
    auto* doomed = new Item ("doomed", true);
    other.setRootItem (doomed);
    addInOrder (*doomed, { "x", "y" });
    other.recalculateIfNeeded();
    ASSERT_EQ (other.getNumRowComponents(), 3);
    delete doomed;
    EXPECT_EQ (other.getRootItem(), nullptr);
    EXPECT_EQ (other.getNumRowComponents(), 0);
    other.recalculateIfNeeded();
    EXPECT_EQ (other.getNumRowsInTree(), 0);
}

TEST_F (TreeViewTest, KeysMoveTheSelectionOpenAndCloseItems)
{
    TreeFixture f;
    const auto items = addInOrder (f.root, { "A", "B", "hidden", "C" });
    items[1]->isFolder = true;
    addInOrder (*items[1], { "B1", "B2" });
    items[2]->setVisible (false);
    vt::test::DesktopHost host (f.tree);
    host.getWindow().toFront (true);
    f.tree.grabKeyboardFocus();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return f.tree.hasKeyboardFocus (true); }));
    f.tree.recalculateIfNeeded();
    ASSERT_EQ (shownRows (f.tree), juce::StringArray ({ "A", "B", "C" }));

    const struct
    {
        int key;
        juce::ModifierKeys mods;
        const char* selectedAfter;
        bool handled;
    } steps[] = {
        { juce::KeyPress::homeKey, {}, "A", true },
        { juce::KeyPress::upKey, {}, "A", true }, // the first row stays selected
        { juce::KeyPress::downKey, {}, "B", true },
        { juce::KeyPress::returnKey, {}, "B", true }, // opens B
        { juce::KeyPress::downKey, {}, "B1", true },
        { juce::KeyPress::returnKey, {}, "B1", false }, // a leaf: not handled
        { juce::KeyPress::leftKey, {}, "B", true }, // to the parent
        { juce::KeyPress::leftKey, {}, "B", true }, // closes B
        { juce::KeyPress::rightKey, {}, "B", true }, // opens B
        { juce::KeyPress::rightKey, {}, "B1", true }, // into it
        { juce::KeyPress::endKey, {}, "C", true }, // skips the hidden item
        { juce::KeyPress::upKey, {}, "B2", true },
        { juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, "B2", false },
        { juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, "B2", false },
        { juce::KeyPress::pageUpKey, {}, "A", true },
        { juce::KeyPress::pageDownKey, {}, "C", true },
        { 'x', {}, "C", false },
    };
    for (const auto& step : steps)
    {
        const auto handled = f.tree.keyPressed (juce::KeyPress (step.key, step.mods, 0));
        EXPECT_EQ (handled, step.handled) << "key " << step.key << " to " << step.selectedAfter;
        EXPECT_EQ (selectedName (f.tree), juce::String (step.selectedAfter)) << "key " << step.key;
        EXPECT_EQ (f.tree.getNumSelectedItems(), 1);
    }
    EXPECT_TRUE (items[1]->isOpen());

    // Through the window: the focused tree takes the real key events.
    ASSERT_NE (f.tree.getPeer(), nullptr);
    f.tree.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (selectedName (f.tree), "A");
    EXPECT_EQ (items[0]->selectionChanges, juce::Array<bool> ({ true, false, true, false, true }));
}

TEST_F (TreeViewTest, AnInvisibleItemTakesNoRowAndGetsNoComponent)
{
    TreeFixture f;
    const auto items = addInOrder (f.root, { "A", "B", "C" });
    f.tree.recalculateIfNeeded();
    ASSERT_EQ (f.tree.getItemComponent (items[2])->getY(), 40);

    items[1]->setVisible (false);
    f.tree.recalculateIfNeeded();
    EXPECT_EQ (shownRows (f.tree), juce::StringArray ({ "A", "C" }));
    EXPECT_EQ (f.tree.getItemComponent (items[1]), nullptr);
    EXPECT_EQ (f.tree.getItemComponent (items[2])->getY(), 20);
    EXPECT_EQ (f.tree.getItemAt (25), items[2]);
    items[1]->setSelected();
    EXPECT_EQ (f.tree.getNumSelectedItems(), 0);

    items[1]->setVisible (true);
    f.tree.recalculateIfNeeded();
    EXPECT_EQ (shownRows (f.tree), juce::StringArray ({ "A", "B", "C" }));
}

TEST_F (TreeViewTest, AClickInTheIndentTogglesWithoutSelectingAndOnTheRowSelects)
{
    TreeFixture f;
    const auto items = addInOrder (f.root, { "leaf", "folder" });
    addInOrder (*items[1], { "child" });
    items[1]->isFolder = true;
    items[1]->setOpen (true);
    vt::test::DesktopHost host (f.tree);
    host.getWindow().toFront (true);
    f.tree.recalculateIfNeeded();
    ASSERT_EQ (shownRows (f.tree), juce::StringArray ({ "leaf", "folder", "child" }));
    const auto click = [&] (juce::Point<int> p)
    {
        host.press (p);
        host.release (p);
        host.moveOutside();
    };

    // Within one indent left of an item: toggles it, even one that cannot hold items; no selection.
    click ({ 10, 30 });
    EXPECT_FALSE (items[1]->isOpen());
    click ({ 10, 30 });
    EXPECT_TRUE (items[1]->isOpen());
    click ({ 10, 10 });
    EXPECT_TRUE (items[0]->isOpen());
    EXPECT_EQ (f.tree.getNumSelectedItems(), 0);
    // Further left than one indent (the child's row starts at 40): nothing.
    click ({ 10, 50 });
    EXPECT_EQ (shownRows (f.tree), juce::StringArray ({ "leaf", "folder", "child" }));
    EXPECT_EQ (f.tree.getNumSelectedItems(), 0);

    // On the row: selects the item alone and tells it of the click in its own coordinates.
    click ({ 60, 45 });
    EXPECT_EQ (selectedName (f.tree), "child");
    ASSERT_EQ (items[1]->getSubItem (0)->getNumSubItems(), 0);
    EXPECT_EQ (static_cast<Item*> (items[1]->getSubItem (0))->clicks, juce::Array<juce::Point<int>> { juce::Point<int> (20, 5) });
    click ({ 100, 5 });
    EXPECT_EQ (selectedName (f.tree), "leaf");
    EXPECT_EQ (f.tree.getNumSelectedItems(), 1);

    // A double click on a folder's row opens or closes it.
    const auto p = juce::Point<int> (100, 25);
    host.press (p);
    host.release (p);
    host.press (p);
    host.release (p);
    EXPECT_FALSE (items[1]->isOpen());
}

namespace treeview_test
{
struct DragHost : public juce::Component, public juce::DragAndDropContainer
{
};
} // namespace treeview_test

TEST_F (TreeViewTest, ADragStartsAfterFivePixelsFromAnItemWithADescription)
{
    DragHost container;
    container.setSize (200, 200);
    TreeFixture f;
    container.addAndMakeVisible (f.tree);
    const auto items = addInOrder (f.root, { "plain", "draggable" });
    items[1]->dragDescription = "draggable";
    vt::test::DesktopHost host (container);
    host.getWindow().toFront (true);
    f.tree.recalculateIfNeeded();

    const auto dragBy = [&] (juce::Point<int> start, int distance)
    {
        host.press (start);
        host.mouseAt (start.translated (distance, 0), juce::ModifierKeys::leftButtonModifier);
        // What is being dragged, or nothing.
        const auto dragging = container.isDragAndDropActive() ? container.getCurrentDragDescription().toString() : juce::String();
        host.release (start.translated (distance, 0));
        host.moveOutside();
        EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return !container.isDragAndDropActive(); }));
        return dragging;
    };

    EXPECT_EQ (dragBy ({ 60, 30 }, 4), "");
    EXPECT_EQ (dragBy ({ 60, 30 }, 6), "draggable");
    EXPECT_EQ (dragBy ({ 60, 10 }, 20), ""); // no description
    EXPECT_EQ (dragBy ({ 10, 30 }, 20), ""); // pressed in the indent
}

TEST_F (TreeViewTest, DropsHighlightTheTargetAndReachItWithTheInsertIndex)
{
    TreeFixture f;
    const auto items = addInOrder (f.root, { "A", "B", "C" });
    f.root.acceptsFiles = true;
    items[1]->acceptsFiles = true;
    f.tree.setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::red);
    f.tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::black);
    f.tree.recalculateIfNeeded();
    const juce::StringArray files { "/tmp/one.wav" };

    // Over the middle of B (interested, no sub-items): B itself is the target, at index 0.
    f.tree.fileDragEnter (files, 60, 30);
    ASSERT_NE (f.tree.getTargetGroupHighlight(), nullptr);
    EXPECT_EQ (f.tree.getTargetGroupHighlight()->getBounds(), juce::Rectangle<int> (20, 20, 180, 20));
    EXPECT_EQ (f.tree.getInsertPointHighlight()->getBounds(), juce::Rectangle<int> (34, 34, 166, 12));
    auto image = vt::test::paintComponent (f.tree);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 20, 20, 180, 3 }, juce::Colours::red, 30, 100)); // the frame
    EXPECT_FALSE (vt::test::hasColourIn (image, { 0, 60, 200, 140 }, juce::Colours::red, 30, 100));
    f.tree.filesDropped (files, 60, 30);
    EXPECT_EQ (f.tree.getTargetGroupHighlight(), nullptr);
    EXPECT_EQ (items[1]->droppedFiles, files);
    EXPECT_EQ (items[1]->dropIndex, 0);

    // Below the centre of C (not interested): between rows, in the root after C.
    f.tree.fileDragMove (files, 60, 57);
    ASSERT_NE (f.tree.getInsertPointHighlight(), nullptr);
    EXPECT_EQ (f.tree.getInsertPointHighlight()->getBounds().getCentreY(), 60);
    image = vt::test::paintComponent (f.tree);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 100, 58, 100, 4 }, juce::Colours::red, 30, 100)); // the line
    f.tree.filesDropped (files, 60, 57);
    EXPECT_EQ (f.root.dropIndex, 3);
    // Above the centre of A: before it.
    f.tree.filesDropped (files, 60, 2);
    EXPECT_EQ (f.root.dropIndex, 0);
    // Below every row: at the end of the root.
    f.tree.filesDropped (files, 60, 150);
    EXPECT_EQ (f.root.dropIndex, 3);

    // Leaving takes the highlights away; an uninterested target shows none.
    f.tree.fileDragMove (files, 60, 30);
    f.tree.fileDragExit (files);
    EXPECT_EQ (f.tree.getInsertPointHighlight(), nullptr);
    f.root.acceptsFiles = false;
    f.tree.fileDragMove (files, 60, 57);
    EXPECT_EQ (f.tree.getInsertPointHighlight(), nullptr);
    f.tree.filesDropped (files, 60, 57);
    EXPECT_EQ (f.root.dropIndex, 3);
}

TEST_F (TreeViewTest, OnlyTheRowsOnScreenHaveComponentsAsTheTreeScrolls)
{
    TreeFixture f (200, 100);
    juce::StringArray names;
    for (int i = 0; i < 1000; ++i)
        names.add ("item " + juce::String (i));
    const auto items = addInOrder (f.root, names);
    f.tree.recalculateIfNeeded();
    EXPECT_EQ (f.tree.getNumRowComponents(), 5);
    EXPECT_NE (f.tree.getItemComponent (items[4]), nullptr);
    EXPECT_EQ (f.tree.getItemComponent (items[5]), nullptr);
    EXPECT_EQ (f.tree.getViewport()->getViewedComponent()->getHeight(), 20000);

    // Selecting the last row scrolls it into view at the bottom; made components are reused only for
    // rows that stay on screen.
    items[500]->setSelected();
    f.tree.moveSelectedRow (0x3fffffff);
    EXPECT_EQ (f.tree.getViewport()->getViewPositionY(), 20000 - 100);
    EXPECT_EQ (f.tree.getNumRowComponents(), 5);
    EXPECT_EQ (f.tree.getItemComponent (items[999])->getBounds(), juce::Rectangle<int> (20, 19980, 180, 20));
    EXPECT_EQ (items[0]->componentsMade, 1);
    f.tree.scrollToKeepItemVisible (items[0]);
    EXPECT_EQ (f.tree.getViewport()->getViewPositionY(), 0);
    EXPECT_EQ (items[0]->componentsMade, 2);

    // Page down moves by about a page of rows.
    items[0]->setSelected();
    f.tree.moveByPages (1);
    EXPECT_EQ (selectedName (f.tree), "item 4");
}

TEST_F (TreeViewTest, OpenCloseTriangleContrastsWithTheBackground)
{
    VTTreeView tree;
    const auto draw = [&] (juce::Colour background, bool open, bool over)
    {
        return vt::test::paintInto (20, 20,
                                    [&] (juce::Graphics& g) {
                                        tree.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 20.0f, 20.0f }, background, open, over);
                                    });
    };

    const auto onWhite = draw (juce::Colours::white, false, false);
    const auto centre = onWhite.getPixelAt (8, 10);
    EXPECT_EQ (centre.getRed(), 0);
    EXPECT_EQ (centre.getAlpha(), 0x4C);
    const auto onBlackHover = draw (juce::Colours::black, false, true).getPixelAt (8, 10);
    EXPECT_NEAR (onBlackHover.getRed(), 255, 3);
    EXPECT_EQ (onBlackHover.getAlpha(), 0x80);
    // Inside the area less 2 px left and right and a quarter of its height at the top and bottom.
    const auto ink = vt::test::inkBounds (onWhite);
    EXPECT_GE (ink.getY(), 5);
    EXPECT_LE (ink.getBottom(), 15);
    EXPECT_GE (ink.getX(), 2);
    // Closed points right (its left edge is covered, its right edge only in the middle); open points down.
    const auto closedLeft = onWhite.getPixelAt (ink.getX(), ink.getY() + 1).getAlpha();
    const auto closedRightTop = onWhite.getPixelAt (ink.getRight() - 1, ink.getY() + 1).getAlpha();
    EXPECT_GT (closedLeft, closedRightTop);
    const auto open = draw (juce::Colours::white, true, false);
    const auto openInk = vt::test::inkBounds (open);
    EXPECT_GT (open.getPixelAt (openInk.getRight() - 2, openInk.getY()).getAlpha(),
               open.getPixelAt (openInk.getRight() - 2, openInk.getBottom() - 2).getAlpha());
}
