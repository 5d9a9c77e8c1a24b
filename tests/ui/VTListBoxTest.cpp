// The recycling list box with a small model of its own, on the desktop and driven through its window's peer:
// keys by modifiers and selection, plain, Ctrl-, Shift- and right-clicks, a model that shrinks, drags and
// their snapshot, and the number of row components whatever the number of rows.
#include "ui/collections/VTListBox.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <limits>

using namespace vt::test;

namespace
{
/** A label a row is given by the model; records which row it shows. */
struct RowLabel : juce::Component
{
    // Starts at -1, so a label no row has been bound to cannot be taken for the one of row 0.
    int row = -1;
};

/** Rows painted opaque in one colour; everything the list tells it is recorded. */
struct RowsModel : VTListBoxModel
{
    int getNumRows() override { return rows; }

    // Fills the whole row with an opaque colour, so a test can tell from one pixel that a row was
    // painted and whether it was selected, and can read from the pixel's alpha what the list
    // itself made of it.
    void paintListBoxItem (int row, juce::Graphics& g, int, int, bool selected) override
    {
        // Counted instead of asserted here: the tests set the counter to zero at a chosen moment
        // and read it after the paint.
        if (row >= rows)
            ++rowsPaintedPastTheEnd;
        g.fillAll (selected ? juce::Colours::blue : juce::Colours::red);
    }

    // Takes over the component it is handed: it either returns it bound to the new row or deletes
    // it, so a component is never left without an owner.
    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override
    {
        if (row < 0 || row >= rows)
            ++rowsBoundPastTheEnd;

        // Returning null leaves the row to paintListBoxItem(); a component from an earlier call
        // has no further use then.
        if (!withComponents)
        {
            delete existing;
            return nullptr;
        }

        // A cast of null gives null, so a first call and a component of another type take the same
        // path; deleting null does nothing.
        auto* label = dynamic_cast<RowLabel*> (existing);
        if (label == nullptr)
        {
            delete existing;
            label = new RowLabel();
            // Only creations are counted, not rebindings, so a number that stands still while the
            // list scrolls shows that the labels are being reused.
            ++componentsMade;
        }
        label->row = row;
        return label;
    }

    void selectedRowsChanged (int last) override { changes.add (last); }
    void returnKeyPressed (int last) override { returns.add (last); }
    void deleteKeyPressed (int last) override { deletes.add (last); }
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { clicks.add (row); }
    void backgroundClicked (const juce::MouseEvent&) override { ++backgroundClicks; }
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return dragDescription; }

    // Tests change this directly and then call updateContent() for the list to take it in; one of
    // them sets it below zero.
    int rows = 10;
    bool withComponents = false;
    int componentsMade = 0;
    int rowsBoundPastTheEnd = 0;
    int rowsPaintedPastTheEnd = 0;
    int backgroundClicks = 0;
    juce::Array<int> changes, returns, deletes, clicks;
    // Void unless a test sets it, and a void description starts no drag, so pointer movement in
    // the other tests stays a plain click.
    juce::var dragDescription;
};

/** Keyboard modifiers held while the pointer acts: the framework reads them from the keyboard's state, not
    from the pointer's event. */
struct HeldKeys
{
    // The buttons are left out because they belong to the pointer's event; only the keys go into
    // the shared state.
    explicit HeldKeys (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons(); }
    // Sets the state to no keys at all, not to what it was before, so two of these must not be
    // nested.
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
};

/** The list's parent: the drag-and-drop container its drags look for. */
struct DragParent : juce::Component, juce::DragAndDropContainer
{
};

/** The rows of a selection as a list of numbers. */
juce::Array<int> rowsOf (const juce::SparseSet<int>& set)
{
    // A sparse set is read in ascending order, so the result is sorted whatever the order of
    // selection: 4 and then 2 gives { 2, 4 }.
    juce::Array<int> rows;
    for (int i = 0; i < set.size(); ++i)
        rows.add (set[i]);
    return rows;
}

// Both ends belong to the result, unlike in a juce::Range: range (2, 7) holds six rows. It is
// empty when first is greater than last.
juce::Array<int> range (int first, int last)
{
    juce::Array<int> rows;
    for (int r = first; r <= last; ++r)
        rows.add (r);
    return rows;
}

class VTListBoxTest : public DrawingTest
{
protected:
    /** A 200 × 100 list of 20-px rows (5 on screen) on the desktop, with the keyboard focus. */
    void show (int rows = 10, int rowHeight = 20, int height = 100)
    {
        // The count is in place before the list gets the model, so the list never sees a count
        // from before this call.
        model.rows = rows;
        list.setBounds (0, 0, 200, height);
        parent.setSize (200, height);
        parent.addAndMakeVisible (list);
        list.setRowHeight (rowHeight);
        list.setScrollStep (rowHeight);
        list.setModel (&model);
        host = std::make_unique<DesktopHost> (parent);
        host->getWindow().toFront (true);
        list.grabKeyboardFocus();
        // Focus arrives through the message loop, so keys sent before this wait could miss the
        // list. The false argument asks for the list itself, not for a child of it.
        runMessageLoopUntil ([&] { return list.hasKeyboardFocus (false); }, 2000);
    }

    // Undoes show() from the outside in: first the window, then the model, and the base class's
    // own tear-down last.
    void TearDown() override
    {
        host.reset();
        list.setModel (nullptr);
        DrawingTest::TearDown();
    }

    /** A key as the window's peer delivers it; true when a component used it. */
    bool press (const juce::KeyPress& key) { return list.getPeer()->handleKeyPress (key); }

    /** A click of the pointer on a row's middle, with buttons and keys. */
    void clickRow (int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Turns a row into a point of the window: row 7 of 20 px in a list scrolled by 60 gives
        // 140 + 10 - 60 = 90. A header or an outline is not counted in, so the formula holds only
        // for a list without them, and only for a row on screen.
        const juce::Point<int> at (100,
                                   row * list.getRowHeight() + list.getRowHeight() / 2 - list.getViewport()->getViewPositionY());
        host->mouseAt (at, mods);
        host->mouseAt (at, mods.withoutMouseButtons());
        // Far enough apart in time and place that the next click is not taken for a double click.
        host->moveOutside();
    }

    // Selects the given rows with "last" added at the end, whatever its place among them, because
    // the row selected last is the one getLastRowSelected() reports. Pass -1 with an empty list
    // for no selection.
    void select (const juce::Array<int>& rows, int last)
    {
        list.deselectAllRows();
        for (auto r : rows)
            if (r != last)
                list.selectRow (r, true, false);
        if (last >= 0)
            list.selectRow (last, true, false);
        // Drops the notifications caused by the preparation, so a test sees only those of its own
        // action.
        model.changes.clear();
    }

    // The model and the parent are declared before the list and so outlive it: members are
    // destroyed in reverse order, and the list keeps a pointer to the model.
    RowsModel model;
    DragParent parent;
    VTListBox list { "list" };
    std::unique_ptr<DesktopHost> host;
};

constexpr auto none = 0;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
// The command modifier is Ctrl on Windows and Linux and the Cmd key on macOS.
constexpr auto ctrl = juce::ModifierKeys::commandModifier;
} // namespace

// Each case sets its own selection mode and selection, sends one key through the peer and compares
// the selected rows, the last row and whether the key was used.
TEST_F (VTListBoxTest, KeysMoveTheSelectionByModifiersAndSelection)
{
    struct Case
    {
        const char* name;
        int key;
        int mods;
        bool multiple;
        juce::Array<int> before;
        // With -1, no row is selected; the cases then expect the keys to act as from row 0, so up
        // gives row 0 and down gives row 1.
        int lastBefore;
        juce::Array<int> after;
        int lastAfter;
        // False means that the list left the key to others, as with A when there is only one
        // selection to be had.
        bool consumed;
    };

    // Ten rows, five on screen (a page is five rows).
    const Case cases[] = {
        { "up", juce::KeyPress::upKey, none, false, { 3 }, 3, { 2 }, 2, true },
        { "up from nothing", juce::KeyPress::upKey, none, false, {}, -1, { 0 }, 0, true },
        { "down from nothing selects row 1", juce::KeyPress::downKey, none, false, {}, -1, { 1 }, 1, true },
        { "down at the end", juce::KeyPress::downKey, none, false, { 9 }, 9, { 9 }, 9, true },
        { "down with Ctrl, modifiers ignored", juce::KeyPress::downKey, ctrl, true, { 3 }, 3, { 4 }, 4, true },
        { "page down", juce::KeyPress::pageDownKey, none, false, { 2 }, 2, { 7 }, 7, true },
        { "page down near the end", juce::KeyPress::pageDownKey, none, false, { 8 }, 8, { 9 }, 9, true },
        { "page up", juce::KeyPress::pageUpKey, none, false, { 7 }, 7, { 2 }, 2, true },
        { "page up near the top", juce::KeyPress::pageUpKey, none, false, { 3 }, 3, { 0 }, 0, true },
        { "home", juce::KeyPress::homeKey, none, false, { 5 }, 5, { 0 }, 0, true },
        { "end", juce::KeyPress::endKey, none, false, { 2 }, 2, { 9 }, 9, true },
        { "shift down extends", juce::KeyPress::downKey, shift, true, { 3 }, 3, { 3, 4 }, 4, true },
        { "shift up extends", juce::KeyPress::upKey, shift, true, { 3 }, 3, { 2, 3 }, 2, true },
        { "shift page down", juce::KeyPress::pageDownKey, shift, true, { 2 }, 2, range (2, 7), 7, true },
        { "shift page up clamps", juce::KeyPress::pageUpKey, shift, true, { 3 }, 3, range (0, 3), 0, true },
        { "shift home", juce::KeyPress::homeKey, shift, true, { 3 }, 3, range (0, 3), 0, true },
        { "shift end", juce::KeyPress::endKey, shift, true, { 3 }, 3, range (3, 9), 9, true },
        { "shift down with one selection only", juce::KeyPress::downKey, shift, false, { 3 }, 3, { 4 }, 4, true },
        { "shift down from nothing", juce::KeyPress::downKey, shift, true, {}, -1, { 1 }, 1, true },
        { "shift down keeps a set", juce::KeyPress::downKey, shift, true, { 1, 3 }, 3, { 1, 3, 4 }, 4, true },
        { "ctrl A selects all", 'a', ctrl, true, { 3 }, 3, range (0, 9), 9, true },
        { "ctrl A with one selection only", 'a', ctrl, false, { 3 }, 3, { 3 }, 3, false },
        { "plain A", 'a', none, true, { 3 }, 3, { 3 }, 3, false },
        { "left", juce::KeyPress::leftKey, none, false, { 3 }, 3, { 3 }, 3, false },
        { "return without a selection", juce::KeyPress::returnKey, none, false, {}, -1, {}, -1, false },
        { "delete without a selection", juce::KeyPress::deleteKey, none, false, {}, -1, {}, -1, false },
    };

    // Must come before any key, since the peer exists only once the list is in a window. 100 px of
    // 20-px rows make a page of five: page down takes row 2 to 7, while from row 8 it would reach
    // 13 and stops at 9.
    show();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The mode comes before the selection, as a set such as { 1, 3 } can be built only with
        // multiple selection on.
        list.setMultipleSelectionEnabled (c.multiple);
        select (c.before, c.lastBefore);
        EXPECT_EQ (press (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.consumed);
        EXPECT_EQ (rowsOf (list.getSelectedRows()), c.after);
        EXPECT_EQ (list.getLastRowSelected(), c.lastAfter);
    }

    // Return and the delete keys go to the model for the last selected row.
    list.setMultipleSelectionEnabled (true);
    select ({ 2, 4 }, 4);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (model.returns, juce::Array<int> ({ 4 }));
    // Delete and backspace end in the same call to the model, hence row 4 twice.
    EXPECT_EQ (model.deletes, juce::Array<int> ({ 4, 4 }));
    // The list only reports these keys; this model removes nothing, so the selection stands.
    EXPECT_EQ (rowsOf (list.getSelectedRows()), juce::Array<int> ({ 2, 4 }));
}

TEST_F (VTListBoxTest, AnEmptyModelConsumesTheArrowsAndChangesNothing)
{
    show (0);

    for (auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey,
                      juce::KeyPress::homeKey, juce::KeyPress::endKey })
    {
        // The keys count as used although there is no row to go to, so they do not travel on to a
        // parent of an empty list.
        EXPECT_TRUE (press (juce::KeyPress (key))) << key;
        EXPECT_EQ (list.getNumSelectedRows(), 0);
        EXPECT_EQ (list.getLastRowSelected(), -1);
    }

    EXPECT_TRUE (model.changes.isEmpty());
}

TEST_F (VTListBoxTest, ClicksSelectByModifiersAndAPressOnASelectedRowWaitsForTheRelease)
{
    // At 10 × 20 = 200 px nothing scrolls, so row × 20 + 10 is a row's middle in the window as
    // well.
    show (10, 20, 200); // every row on screen
    list.setMultipleSelectionEnabled (true);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    struct Step
    {
        const char* name;
        int row;
        int mods;
        juce::Array<int> afterPress;
        juce::Array<int> afterRelease;
        int last;
    };

    // The steps build on one another: each starts from the selection the one before it left, so
    // they cannot be reordered or run alone. The shift-click on 7, for instance, extends from row
    // 4, which the ctrl-click before it made the last one.
    const Step steps[] = {
        { "plain click", 2, left, { 2 }, { 2 }, 2 },
        { "ctrl-click adds", 4, left | ctrl, { 2, 4 }, { 2, 4 }, 4 },
        { "shift-click extends from the last", 7, left | shift, { 2, 4, 5, 6, 7 }, { 2, 4, 5, 6, 7 }, 7 },
        { "ctrl-click on the last selected row takes it out; the lowest becomes the last",
          7,
          left | ctrl,
          { 2, 4, 5, 6, 7 },
          { 2, 4, 5, 6 },
          2 },
        { "right-click on a selected row keeps the selection", 5, right, { 2, 4, 5, 6 }, { 2, 4, 5, 6 }, 2 },
        { "a press on a selected row changes nothing until the release", 4, left, { 2, 4, 5, 6 }, { 4 }, 4 },
        { "right-click on an unselected row selects it alone", 8, right, { 8 }, { 8 }, 8 },
        { "ctrl-click on a selected row toggles it off at the release", 8, left | ctrl, { 8 }, {}, -1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const juce::Point<int> at (100, step.row * 20 + 10);
        const juce::ModifierKeys mods (step.mods);
        // Lives until the end of the pass, so the keys are still held at the release, whose event
        // carries no modifiers of its own.
        const HeldKeys keys (mods);
        host->mouseAt (at, mods);
        EXPECT_EQ (rowsOf (list.getSelectedRows()), step.afterPress);
        host->mouseAt (at, {});
        EXPECT_EQ (rowsOf (list.getSelectedRows()), step.afterRelease);
        EXPECT_EQ (list.getLastRowSelected(), step.last);
        host->moveOutside();
    }

    // Every click reached the model once: at the press on an unselected row, else at the release.
    EXPECT_EQ (model.clicks, juce::Array<int> ({ 2, 4, 7, 7, 5, 4, 8, 8 }));

    // Without a model nothing is selected and nothing fails.
    list.setModel (nullptr);
    clickRow (1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
}

TEST_F (VTListBoxTest, AShrinkingModelDropsTheRowsPastItsEndOnceAndKeepsTheLastRowAtTheBottom)
{
    show (10);
    list.setMultipleSelectionEnabled (true);
    select ({ 3, 8 }, 8);

    // Of rows 3 and 8 only 3 is below the new count of 5, so 8 goes, 3 becomes the last row, and
    // the model hears of it once.
    model.rows = 5;
    list.updateContent();
    EXPECT_EQ (rowsOf (list.getSelectedRows()), juce::Array<int> ({ 3 }));
    EXPECT_EQ (list.getLastRowSelected(), 3);
    EXPECT_EQ (model.changes, juce::Array<int> ({ 3 }));

    // No selected row past the end: no notification.
    model.changes.clear();
    // Row 3 is the last of four rows and still exists, so the selection does not change.
    model.rows = 4;
    list.updateContent();
    EXPECT_TRUE (model.changes.isEmpty());

    // Scrolled to the bottom of 30 rows, then 20: the last row stays at the bottom edge.
    model.rows = 30;
    // The list must take in the 30 rows before it is scrolled; its content is then 600 px high and
    // can be scrolled to 600 - 100 = 500.
    list.updateContent();
    list.getViewport()->setViewPosition (0, 30 * 20 - 100);
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 500);
    model.rows = 20;
    list.updateContent();
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 20 * 20 - 100);
    // The bottom pixel of the view is 300 + 99 = 399 in the content, and 399 / 20 gives row 19,
    // the last one.
    EXPECT_EQ (list.getRowContainingPosition (10, 99), 19);
}

TEST_F (VTListBoxTest, RowsAreRecycledWhateverTheirNumber)
{
    // Set before show(), so the first rows bound already get labels.
    model.withComponents = true;
    // 470 px hold exactly ten rows of 47 px; with two spare ones the list needs 12 components for
    // its 10000 rows.
    show (10000, 47, 470);

    EXPECT_EQ (list.getNumRowComponents(), 2 + 470 / 47);
    const auto made = model.componentsMade;
    EXPECT_EQ (made, 2 + 470 / 47);

    auto* viewport = list.getViewport();
    // Each step is 100 rows, far more than the ten on screen, so no row stays in view from one
    // position to the next and the labels have to be bound anew.
    for (int y = 0; y <= 10000 * 47 - 470; y += 4700)
        viewport->setViewPosition (0, y);
    // Asks for a position past the end, which is held at 470000 - 470 = 469530.
    viewport->setViewPosition (0, 10000 * 47);
    EXPECT_EQ (viewport->getViewPositionY(), 10000 * 47 - 470);

    EXPECT_EQ (list.getNumRowComponents(), 12);
    EXPECT_EQ (model.componentsMade, made);
    auto* last = dynamic_cast<RowLabel*> (list.getComponentForRowNumber (9999));
    ASSERT_NE (last, nullptr);
    // Shows that the reused label was bound to its new row and not merely moved.
    EXPECT_EQ (last->row, 9999);
    // Only rows 9990 to 9999 fit at the bottom, yet there are 12 components; none may have been
    // bound to row 10000 or later on the way.
    EXPECT_EQ (model.rowsBoundPastTheEnd, 0);
}

TEST_F (VTListBoxTest, AModelThatDropsToNothingLeavesNoRowBoundPastItsCount)
{
    model.withComponents = true;

    // A negative count must act like zero: the model returns -3 and the list still reports no
    // rows.
    for (auto count : { 0, -3 })
    {
        SCOPED_TRACE (count);
        show (8);
        // Row 6 is past either new count, so the shrinking has a selection to drop.
        list.selectRow (6);
        // Cleared after show(), so only calls made from the shrinking onwards count.
        model.rowsBoundPastTheEnd = 0;
        model.rowsPaintedPastTheEnd = 0;

        model.rows = count;
        list.updateContent();
        EXPECT_EQ (list.getNumRows(), 0);
        EXPECT_EQ (list.getNumSelectedRows(), 0);
        EXPECT_EQ (list.getComponentForRowNumber (0), nullptr);
        // Painting is forced here; without it the paint counter could be zero just because nothing
        // was drawn.
        paintComponent (parent);
        EXPECT_EQ (model.rowsBoundPastTheEnd, 0);
        EXPECT_EQ (model.rowsPaintedPastTheEnd, 0);

        // The keys and clicks of an empty list touch nothing past the end either.
        press (juce::KeyPress (juce::KeyPress::downKey));
        clickRow (2);
        EXPECT_EQ (model.rowsBoundPastTheEnd, 0);
        // Released before the next pass, because show() builds the new window before the
        // assignment destroys the old one, and both would then hold the same parent.
        host.reset();
    }
}

TEST_F (VTListBoxTest, ADragNeedsADescriptionAndCarriesAHalfTransparentImageOfTheRows)
{
    show();
    list.setMultipleSelectionEnabled (true);
    list.selectRow (1);
    // The last argument keeps row 1 selected, so two rows are there to be dragged.
    list.selectRow (2, false, false);

    // Presses in a row's middle, moves 30 and then 50 px away with the button down, and reads the
    // drag's state before the release, which ends it.
    const auto dragFrom = [&] (int row)
    {
        host->mouseAt ({ 100, row * 20 + 10 }, juce::ModifierKeys::leftButtonModifier);
        host->mouseAt ({ 100, row * 20 + 40 }, juce::ModifierKeys::leftButtonModifier);
        host->mouseAt ({ 100, row * 20 + 60 }, juce::ModifierKeys::leftButtonModifier);
        const auto active = parent.isDragAndDropActive();
        const auto description = parent.getCurrentDragDescription();
        host->mouseAt ({ 100, row * 20 + 60 }, {});
        host->moveOutside();
        return std::make_pair (active, description);
    };

    for (const auto& nothing : { juce::var(), juce::var (juce::String()) })
    {
        model.dragDescription = nothing;
        EXPECT_FALSE (dragFrom (1).first);
        // The release after the press on a selected row selects it alone, as no drag started.
        list.selectRow (1);
        list.selectRow (2, false, false);
    }

    model.dragDescription = "VTSoundListItem";
    // Row 2 is already selected, so the press leaves both rows selected and the drag carries the
    // pair.
    const auto [active, description] = dragFrom (2);
    EXPECT_TRUE (active);
    EXPECT_EQ (description.toString(), "VTSoundListItem");
    // A release after a drag started changes nothing.
    EXPECT_EQ (rowsOf (list.getSelectedRows()), juce::Array<int> ({ 1, 2 }));

    // The snapshot: the rows' union at one pixel per list pixel, each row at 0.6 of its opacity.
    juce::SparseSet<int> rows;
    // The end of a juce::Range is not part of it, so these are rows 1 and 2: from y = 20, and 40
    // px high.
    rows.addRange ({ 1, 3 });
    // Neither is a valid result, so the 0 expected for x proves that the call wrote it.
    int x = -1, y = -1;
    const auto image = list.createSnapshotOfRows (rows, x, y);
    EXPECT_EQ (x, 0);
    EXPECT_EQ (y, 20);
    EXPECT_EQ (image.getWidth(), 200);
    EXPECT_EQ (image.getHeight(), 40);
    const auto pixel = image.getPixelAt (100, 30);
    EXPECT_NEAR (pixel.getAlpha(), 153, 2);
    EXPECT_NEAR (pixel.getBlue(), 255, 2);
    // The drag can outlast the release, so the test waits for its end before the window is taken
    // down.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !parent.isDragAndDropActive(); }, 3000));
}

TEST_F (VTListBoxTest, ABackgroundClickReachesTheModelAndTheListIsNeverOpaque)
{
    // Two rows fill only 40 px, which leaves y = 90 on the bare background.
    show (2);
    host->mouseAt ({ 100, 90 }, juce::ModifierKeys::leftButtonModifier);
    host->mouseAt ({ 100, 90 }, {});
    EXPECT_EQ (model.backgroundClicks, 1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);

    // An opaque background colour makes a plain juce::ListBox opaque; here neither the list nor
    // its viewport may follow it.
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::white);
    EXPECT_FALSE (list.isOpaque());
    EXPECT_FALSE (list.getViewport()->isOpaque());
}

TEST_F (VTListBoxTest, AHeaderAndAnOutlineTakeTheirPlaceAroundTheRows)
{
    show (10, 20, 100);
    auto header = std::make_unique<juce::Component>();
    // Only the height is kept: the list stretches the header from 10 to 196 px.
    header->setSize (10, 24);
    // The list takes ownership in the next step, so a plain pointer is kept for looking at the
    // header afterwards.
    auto* added = header.get();
    list.setHeaderComponent (std::move (header));
    list.setOutlineThickness (2);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::green);

    // The outline takes 2 px on each side and the header 24 at the top: 200 - 4 = 196 wide and 100
    // - 4 - 24 = 72 high, starting at y = 26.
    EXPECT_EQ (list.getViewport()->getBounds(), juce::Rectangle<int> (2, 2 + 24, 196, 100 - 4 - 24));
    EXPECT_EQ (added->getBounds(), juce::Rectangle<int> (2, 2, 196, 24));
    EXPECT_EQ (list.getRowContainingPosition (50, 26 + 5), 0);
    // 25 px below the first row's top at y = 26, so one row further down.
    EXPECT_EQ (list.getRowContainingPosition (50, 26 + 25), 1);
    // A point beside the list belongs to no row, even at the height of one.
    EXPECT_EQ (list.getRowContainingPosition (-1, 30), -1);

    const auto image = paintComponent (list);
    EXPECT_EQ (image.getPixelAt (0, 50), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (199, 50), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (100, 99), juce::Colours::green);
    // 14 px below the top of the rows, so within row 0, which is red because it is not selected.
    EXPECT_EQ (image.getPixelAt (100, 40), juce::Colours::red); // row 0 below the header
}
