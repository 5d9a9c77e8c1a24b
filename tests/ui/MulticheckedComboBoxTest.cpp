// The multi-check combo box: groups of checks chosen in its real drop-down, notifications, clicks and keys.
#include "support/TestEnvironment.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

namespace
{
using ComboMenuWindow = VTPopupMenu::HelperClasses::MenuWindow;

// The box sits in a real desktop window, because its drop-down opens inside that window and the
// keys and clicks are sent through the window's peer.
struct MulticheckedComboBoxTest : vt::test::DrawingTest
{
    void SetUp() override
    {
        UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
        box = std::make_unique<VTMulticheckedComboBox> ("sortByComboBox");
        box->setBounds (40, 30, 160, 30);
        window.setBounds (60, 60, 600, 400);
        window.addAndMakeVisible (*box);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        // Waits at most two seconds and goes on either way.
        vt::test::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    }

    void TearDown() override
    {
        VTPopupMenu::dismissAllActiveMenus();
        // The box is deleted while its window still exists, and after its drop-down has been
        // dismissed.
        box.reset();
        window.removeFromDesktop();
        // The modifiers are static, so a button or key left set here would count as held down in
        // the next test.
        juce::ModifierKeys::currentModifiers = {};
        vt::test::DrawingTest::TearDown();
    }

    void fillSortBox()
    {
        // The third argument is the group. A choice clears the other checks of its own group and
        // leaves the other group alone. In group 1, choosing the checked item again clears it.
        box->addItem ("Local only", 4, 1);
        box->addItem ("Cloud only", 8, 1);
        box->addSeparator();
        // The checked item of this group gives the box its face text; a check in group 1 leaves
        // the face as it is.
        box->addItem ("Name", 1, -1);
        box->addItem ("Recent", 2, -1);
        box->addItem ("Size", 256, -1);
        box->setTextWhenNothingSelected ("Recent");
    }

    /** The open drop-down's window, or null. */
    static ComboMenuWindow* dropDown()
    {
        const auto& windows = ComboMenuWindow::getActiveWindows();
        return windows.isEmpty() ? nullptr : windows.getLast();
    }

    /** Opens the drop-down, runs the script in it (then closes it if still open). */
    void withDropDown (const std::function<void (ComboMenuWindow&)>& script)
    {
        // Posted before showPopup, which blocks until the drop-down has closed. The final
        // dismissal is what ends that wait when the script chooses nothing. An ASSERT in the
        // script leaves only the script, so the dismissal still runs.
        juce::MessageManager::callAsync (
            [script]
            {
                if (auto* w = dropDown())
                    script (*w);
                else
                    ADD_FAILURE() << "no drop-down";
                VTPopupMenu::dismissAllActiveMenus();
            });
        box->showPopup (nullptr, true);
    }

    /** Chooses the item with the id in the drop-down with the keys. */
    void choose (int itemId)
    {
        withDropDown (
            [this, itemId] (ComboMenuWindow& w)
            {
                // One press more than there are items is enough to pass them all, so an id that
                // never becomes highlighted cannot keep the loop going.
                for (int i = 0; i < w.items.size() + 1; ++i)
                {
                    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
                    if (w.currentChild != nullptr && w.currentChild->item.itemId == itemId)
                        break;
                }
                window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            });
    }

    // Lists the ids in the order of the items, not of the choices: 256 and then 8 gives 8, 256.
    juce::Array<int> checked() const
    {
        juce::Array<int> ids;
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemForIndex (i)->isChecked)
                ids.add (box->getItemForIndex (i)->itemId);
        return ids;
    }

    struct Counter : VTMulticheckedComboBox::Listener
    {
        void comboBoxChanged (VTMulticheckedComboBox*) override { ++calls; }
        int calls = 0;
    };

    juce::Component window;
    std::unique_ptr<VTMulticheckedComboBox> box;
};
} // namespace

TEST_F (MulticheckedComboBoxTest, ChoicesFollowTheGroupsWithOneLateNotificationEach)
{
    fillSortBox();
    Counter counter;
    box->addListener (&counter);
    // The second add must have no effect, as each change is expected to raise the count by one.
    box->addListener (&counter);

    // The drop-down: two items, a separator, three items; the face and its look.
    box->getItemForId (2)->isChecked = true;
    withDropDown (
        [] (ComboMenuWindow& w)
        {
            ASSERT_EQ (w.items.size(), 6);
            EXPECT_TRUE (w.items[2]->item.isSeparator);
            EXPECT_TRUE (w.options.shadowInset);
            EXPECT_EQ (w.options.maxColumns, 1);
            EXPECT_FALSE (w.isOnDesktop()) << "inside the box's window";
            // The checked item (Recent) is drawn in the theme's call-out "on" colour.
            const auto recent = w.items[4]->getBounds();
            // Index 4 is "Recent": two items, the separator at index 2, then "Name" at 3.
            const auto image = vt::test::paintComponent (*w.items[4]);
            EXPECT_TRUE (vt::test::hasColourIn (
                image, image.getBounds(), UIModel::VTUIModel::getInstance()->getAppColourTheme()->getCallOutBoxFontColourOn(), 10,
                0xC0))
                << recent.toString();
        });
    EXPECT_FALSE (box->isMenuActive());
    // A theme switch while it is open: the checked item shows in the new theme's colour.
    withDropDown (
        [] (ComboMenuWindow& w)
        {
            // The entry is painted again in the same open window, so it has to look up its colour
            // while painting and not when it is made.
            UIModel::VTUIModel::getInstance()->setAppColourTheme (1);
            const auto image = vt::test::paintComponent (*w.items[4]);
            EXPECT_TRUE (vt::test::hasColourIn (
                image, image.getBounds(), UIModel::VTUIModel::getInstance()->getAppColourTheme()->getCallOutBoxFontColourOn(), 10,
                0xC0));
        });
    UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
    // The steps below start with nothing checked.
    box->getItemForId (2)->isChecked = false;
    // Gives a late notification the chance to arrive before the count is checked.
    vt::test::runMessageLoopFor (30);
    EXPECT_EQ (counter.calls, 0) << "closed with no choice";

    struct Step
    {
        int choose;
        juce::Array<int> checked;
        juce::String face;
    };
    // Follows both groups: 8 replaces 4, and 8 again leaves nothing. 256 then turns the face to
    // "Size", 8 joins it from the other group, and 2 replaces 256 but leaves 8 checked.
    const Step steps[] = {
        { 4, { 4 }, "Recent" },   { 8, { 8 }, "Recent" },    { 8, {}, "Recent" },
        { 256, { 256 }, "Size" }, { 8, { 8, 256 }, "Size" }, { 2, { 8, 2 }, "Recent" },
    };
    for (const auto& step : steps)
    {
        const int before = counter.calls;
        choose (step.choose);
        // The checks and the face change at once, but listeners are told later from the message
        // loop, which has not run since the drop-down closed.
        EXPECT_EQ (counter.calls, before) << "not before showPopup returns";
        EXPECT_EQ (checked(), step.checked) << step.choose;
        EXPECT_EQ (box->getTextWhenNothingSelected(), step.face);
        EXPECT_EQ (box->getFaceButton().getButtonText(), step.face);
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.calls > before; }, 2000));
        // A second notification for the same choice would arrive in this time and make the next
        // check fail.
        vt::test::runMessageLoopFor (20);
        EXPECT_EQ (counter.calls, before + 1) << step.choose;
    }
    EXPECT_EQ (box->getSelectedIds(), juce::Array<int> ({ 8, 2 }));

    // A pending change can be delivered at once.
    box->toggleItemById (4);
    // Still the six calls from the six steps: the toggle is waiting for the message loop.
    EXPECT_EQ (counter.calls, 6);
    box->notifyPendingChangeNow();
    EXPECT_EQ (counter.calls, 7);
    // The counter is a local and dies before the box, which lives until TearDown.
    box->removeListener (&counter);
}

TEST_F (MulticheckedComboBoxTest, ItemsSeparatorsAndEmptyBox)
{
    // No choices: one disabled entry that cannot be chosen.
    withDropDown (
        [] (ComboMenuWindow& w)
        {
            ASSERT_EQ (w.items.size(), 1);
            EXPECT_FALSE (w.items[0]->item.isEnabled);
            EXPECT_EQ (w.items[0]->item.text, "(no choices)");
        });

    box->addSeparator(); // nothing to separate
    box->addItem ("A", 1, 0);
    box->addSeparator();
    // Two separators in a row show as one, and the one added after "B" has nothing below it and is
    // not shown.
    box->addSeparator();
    box->addItem ("B", 2, 0);
    box->addItem ("B again", 2, 0); // present id
    box->addItem ("", 3, 0); // empty text
    box->addSeparator();
    // The last argument is the position. The separator between "First" and "A" is the one added at
    // the very start, which had nothing above it until now.
    box->addItem ("First", 5, 0, 0); // inserted at the front, before its separator
    // Separators are not counted, and the repeated id and the empty text added nothing: "First",
    // "A" and "B" remain.
    EXPECT_EQ (box->getNumItems(), 3);
    EXPECT_EQ (box->getItemForIndex (0)->text, "First");
    EXPECT_EQ (box->getItemForIndex (3), nullptr);
    withDropDown (
        [] (ComboMenuWindow& w)
        {
            juce::StringArray shown;
            for (auto* item : w.items)
                shown.add (item->item.isSeparator ? "-" : item->item.text);
            EXPECT_EQ (shown, juce::StringArray ({ "First", "-", "A", "-", "B" })) << shown.joinIntoString (",");
        });

    box->removeItemById (1);
    EXPECT_EQ (box->getItemForId (1), nullptr);
    EXPECT_EQ (box->getNumItems(), 2);
}

TEST_F (MulticheckedComboBoxTest, ClicksAndKeysThatOpenAndThatDoNot)
{
    fillSortBox();
    int opened = 0;
    // Must be called before the action it watches. If a drop-down opens, the lambda runs in its
    // loop, counts it and closes it, so the blocked call can return. If none opens, it runs in the
    // next message loop and counts nothing.
    const auto guard = [&opened]
    {
        juce::MessageManager::callAsync (
            [&opened]
            {
                if (dropDown() != nullptr)
                    ++opened;
                VTPopupMenu::dismissAllActiveMenus();
            });
    };
    const auto click = [this] (juce::ModifierKeys buttons)
    {
        auto* peer = window.getPeer();
        // The window is the top-level component, so the box's bounds in it are also the peer's
        // coordinates.
        const auto at = box->getBounds().getCentre().toFloat();
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
        // The release drops the mouse button but keeps a held key such as Control, as with a real
        // click.
        juce::ModifierKeys::currentModifiers = buttons.withoutMouseButtons();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons.withoutMouseButtons(), 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
        juce::ModifierKeys::currentModifiers = {};
    };

    struct Case
    {
        const char* name;
        juce::ModifierKeys buttons;
        int opens;
    };
    const Case cases[] = {
        { "left click on the face", juce::ModifierKeys::leftButtonModifier, 1 },
        { "right click", juce::ModifierKeys::rightButtonModifier, 0 },
        { "control click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), 0 },
    };
    for (const auto& c : cases)
    {
        opened = 0;
        guard();
        click (c.buttons);
        // Also uses up the posted guard when nothing opened, so that it cannot close the drop-down
        // of the next case.
        vt::test::runMessageLoopFor (40);
        EXPECT_EQ (opened, c.opens) << c.name;
        EXPECT_FALSE (box->isMenuActive()) << c.name;
    }

    // Return opens and is used; with Shift it is not.
    opened = 0;
    guard();
    EXPECT_FALSE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    vt::test::runMessageLoopFor (40);
    EXPECT_EQ (opened, 0);
    guard();
    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // No loop has to run first: keyPressed returns only after the guard has counted and closed the
    // drop-down.
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (box->keyPressed (juce::KeyPress ('a')));
}

TEST_F (MulticheckedComboBoxTest, DeletedWhileItsDropDownIsOpen)
{
    fillSortBox();
    Counter counter;
    box->addListener (&counter);
    // Becomes null when the box is deleted, so the test can tell without touching the dead object.
    juce::Component::SafePointer<VTMulticheckedComboBox> watched (box.get());
    juce::MessageManager::callAsync (
        [this]
        {
            ASSERT_NE (dropDown(), nullptr);
            // Deletes the box while its own keyPressed is still waiting on the drop-down. When the
            // wait ends, that call must not use its members any more.
            box.reset(); // closes its drop-down
        });
    watched->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (watched, nullptr);
    EXPECT_TRUE (ComboMenuWindow::getActiveWindows().isEmpty());
    // Time for a notification that was still pending; none may come from a deleted box.
    vt::test::runMessageLoopFor (40);
    EXPECT_EQ (counter.calls, 0);
}
