// The in-window dialog framework in a real holder on a 1200 x 800 window: the window set-up, the slide-in,
// dragging, the mask that closes every open dialog, the holder's ownership, and closes that leave nothing
// behind pointing at a dialog that is gone.
#include "app/MediaLibHelper.h"
#include "support/TestEnvironment.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"

#include <vector>

using namespace vt::test;

namespace
{
struct VTDialogFrameworkTest : DrawingTest
{
};

// The result is in the coordinates of top. The tests pass the holder here, because click and drag
// points are given in its space, whatever the nesting of the component.
juce::Point<int> dialogCentreOf (juce::Component& c, juce::Component& top)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Several of these share one log, so the order across listeners can be read from it. A show is
// logged as the id and a hide as its negative, which is why ids must not be 0.
struct MaskListenerLog : VTMaskComponent::Listener
{
    MaskListenerLog (std::vector<int>& log, int id) : log (log), id (id) { }
    void topMaskChanged (bool visible) override
    {
        // Logged before the action runs, so the entry is there even when the action removes
        // listeners or deletes the mask.
        log.push_back (visible ? id : -id);
        if (action)
            action();
    }
    // Held by reference: the vector has to outlive every listener that writes to it.
    std::vector<int>& log;
    int id;
    std::function<void()> action;
};
} // namespace

TEST_F (VTDialogFrameworkTest, TheWindowHasATransparentBorderAndOneCloseButtonAtTheTopRight)
{
    DialogWindow window;
    // A plain pointer, because the holder owns the dialog once it is added and deletes it when it
    // closes. The tests must not delete an added dialog themselves.
    auto* dialog = new PlainDialog (600, 390);
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_FALSE (dialog->isOnDesktop());
    EXPECT_EQ (dialog->getTitleBarHeight(), 0);
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0x00000000));
    EXPECT_EQ (dialog->getMainWindow(), nullptr);

    window.host.addDialog (dialog);
    EXPECT_EQ (dialog->getParentComponent(), &window.host);
    EXPECT_EQ (dialog->getMask(), window.host.getMaskComponent());
    EXPECT_EQ (dialog->getHolder(), &window.host);
    EXPECT_FALSE (dialog->isVisible()) << "adding shows nothing";
    EXPECT_FALSE (window.host.isMaskVisible());

    // One pixel of border on each side: 600 - 2 = 598 and 390 - 2 = 388.
    EXPECT_EQ (dialog->content.getBounds(), juce::Rectangle<int> (1, 1, 598, 388));
    auto* close = dialog->closeButton();
    ASSERT_NE (close, nullptr);
    // Measured from the dialog's own corner: the right edge is at 559 + 20 = 579, which leaves 21
    // pixels to the dialog's right edge.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (559, 20, 20, 20));
    EXPECT_EQ (dialog->getMinimiseButton(), nullptr);
    EXPECT_EQ (dialog->getMaximiseButton(), nullptr);
    // A higher child index is further in front, so the mask lies behind the dialog and cannot take
    // its clicks.
    EXPECT_GT (window.host.getIndexOfChildComponent (dialog),
               window.host.getIndexOfChildComponent (window.host.getMaskComponent()));
}

TEST_F (VTDialogFrameworkTest, ShowingSlidesTheDialogUpAndFadesItIn)
{
    DialogWindow window;
    auto* dialog = new PlainDialog (600, 390);
    // Taken before opening, so that the time measured below covers the whole slide.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    open (window.host, dialog);

    // Already centred across, (1200 - 600) / 2 = 300, but 100 pixels below the centred top of (800
    // - 390) / 2 = 205. The slide covers those 100 pixels upwards.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (300, 305, 600, 390));
    EXPECT_EQ (dialog->getAlpha(), 0.0f);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (window.host.isMaskVisible());
    EXPECT_TRUE (window.host.getMaskComponent()->isListening (dialog));

    ASSERT_TRUE (DialogWindow::waitForAnimations());
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 200.0);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (300, 205, 600, 390));
    EXPECT_EQ (dialog->getAlpha(), 1.0f);

    // A factor scales the slide distance only.
    auto* second = new PlainDialog (200, 100);
    second->applyUISizeFactor (2.0f);
    open (window.host, second);
    // Centred the top would be (800 - 100) / 2 = 350. The factor of 2 doubles the 100 pixels of
    // slide, so it starts at 550, while the size stays 200 x 100.
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (500, 550, 200, 100));
    ASSERT_TRUE (DialogWindow::waitForAnimations());
}

TEST_F (VTDialogFrameworkTest, ADialogLargerThanTheWindowIsMadeAsSmallAsTheWindow)
{
    // The tag editor (695 x 487) in the narrowest main window (600 x 660) had its sides and its close button off
    // the window.
    DialogWindow window (600, 660);
    auto* dialog = new PlainDialog (695, 487);
    open (window.host, dialog);
    ASSERT_TRUE (DialogWindow::waitForAnimations());
    // Only the width is cut, from 695 to 600. The height of 487 fits and is kept, so the dialog is
    // still centred vertically, at 173 / 2 = 86 in whole pixels.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, (660 - 487) / 2, 600, 487));
    EXPECT_EQ (dialog->content.getBounds(), juce::Rectangle<int> (1, 1, 598, 485));
    ASSERT_NE (dialog->closeButton(), nullptr);
    // Holds only if the button is placed by the reduced width. Placed for 695 it would lie beyond
    // the right edge at 600.
    EXPECT_TRUE (dialog->getLocalBounds().contains (dialog->closeButton()->getBounds()));

    // Taller than the window as well: both sides.
    auto* tall = new PlainDialog (700, 900);
    open (window.host, tall);
    ASSERT_TRUE (DialogWindow::waitForAnimations());
    EXPECT_EQ (tall->getBounds(), juce::Rectangle<int> (0, 0, 600, 660));
}

TEST_F (VTDialogFrameworkTest, ShowingTakesTheKeyboardFocus)
{
    DialogWindow window;
    window.host.toFront (true);
    // The native window gets the focus some time after it is asked to come to the front, so the
    // message loop runs until the peer reports it, for 2000 ms at most.
    runMessageLoopUntil ([&] { return window.host.getPeer()->isFocused(); }, 2000);
    auto* dialog = new PlainDialog (600, 390);
    open (window.host, dialog);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // The focus may land on the dialog or on something inside it. With nothing focused both halves
    // are false and the test fails.
    EXPECT_TRUE (focused == dialog || dialog->isParentOf (focused));
}

TEST_F (VTDialogFrameworkTest, TheBackgroundDragsTheDialogWithinTheWindowButAChildDoesNot)
{
    DialogWindow window;
    auto* dialog = new PlainDialog (600, 390);
    open (window.host, dialog);
    // The slide has to be over first, since it moves the dialog too and would spoil the positions
    // compared below.
    ASSERT_TRUE (DialogWindow::waitForAnimations());

    // From the resting place at (300, 205), a drag by (50, 30) gives (350, 235).
    window.drag ({ 400, 400 }, { 450, 430 });
    EXPECT_EQ (dialog->getPosition(), juce::Point<int> (350, 235));

    const auto onChild = dialogCentreOf (dialog->child, window.host);
    window.drag (onChild, onChild + juce::Point<int> (60, 40));
    EXPECT_EQ (dialog->getPosition(), juce::Point<int> (350, 235)) << "a press on a child does not drag";

    struct Case
    {
        juce::Point<int> by;
        juce::Point<int> expected;
    };
    // The cases build on each other, each starting where the last one ended. The dialog stays
    // wholly inside, so x runs from 0 to 1200 - 600 = 600 and y from 0 to 800 - 390 = 410. The
    // third case moves only sideways and keeps the 410 of the second.
    for (const auto& c :
         { Case { { -900, -900 }, { 0, 0 } }, Case { { 2000, 2000 }, { 600, 410 } }, Case { { -3000, 0 }, { 0, 410 } } })
    {
        // Worked out anew for each case, because the press has to land on the background of a
        // dialog that has just moved.
        const auto from = dialog->getPosition() + juce::Point<int> (100, 100);
        window.drag (from, from + c.by);
        EXPECT_EQ (dialog->getPosition(), c.expected) << "dragged by " << c.by.toString();
    }
}

TEST_F (VTDialogFrameworkTest, TheMaskPaintsItsColourAndAPressHidesIt)
{
    DialogWindow window;
    window.host.setMaskVisible (true);
    auto* mask = window.host.getMaskComponent();
    EXPECT_EQ (mask->getBounds(), window.host.getLocalBounds());
    // The mask drawn alone keeps its transparency: black with an alpha of 0x99, which is 153 of
    // 255 or 60 %. Over white that leaves 255 x 0.4 = 102, the 0x66 in the check on the whole
    // window.
    EXPECT_EQ (mask->createComponentSnapshot (mask->getLocalBounds()).getPixelAt (10, 10).getARGB(), 0x99000000u);
    // Over the white window: 40 % of white is left.
    EXPECT_EQ (window.snapshot().getPixelAt (600, 400).getARGB(), 0xFF666666u);

    window.click ({ 20, 20 });
    EXPECT_FALSE (window.host.isMaskVisible());
}

TEST_F (VTDialogFrameworkTest, AClickOnTheMaskDeletesEveryOpenDialogNewestFirst)
{
    DialogWindow window;
    std::vector<int> deleted;
    // The callback reports the deletion of the dialog, so the vector records the order in which
    // the dialogs go.
    auto* older = new PlainDialog (600, 390, [&] { deleted.push_back (1); });
    auto* newer = new PlainDialog (200, 100, [&] { deleted.push_back (2); });
    open (window.host, older);
    open (window.host, newer);
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 2);
    ASSERT_TRUE (DialogWindow::waitForAnimations());

    // This point is outside both dialogs, which start at (300, 205) and (500, 350), so the press
    // reaches the mask. Both pointers dangle afterwards, and only the holder is asked from here
    // on.
    window.click ({ 20, 20 });
    EXPECT_EQ (deleted, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    EXPECT_FALSE (window.host.isMaskVisible());
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 0);
}

TEST_F (VTDialogFrameworkTest, TheOlderDialogsCloseButtonClosesBoth)
{
    DialogWindow window;
    std::vector<int> deleted;
    auto* older = new PlainDialog (600, 390, [&] { deleted.push_back (1); });
    auto* newer = new PlainDialog (200, 100, [&] { deleted.push_back (2); });
    open (window.host, older);
    open (window.host, newer);
    ASSERT_TRUE (DialogWindow::waitForAnimations());

    // The centre of the button is at (869, 235), clear of the newer dialog, which covers x from
    // 500 to 700 and y from 350 to 450.
    window.click (dialogCentreOf (*older->closeButton(), window.host));
    // Closing a visible dialog takes the mask down, and that closes the others as well. The newer
    // one still goes first, although the older one was clicked.
    EXPECT_EQ (deleted, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    EXPECT_FALSE (window.host.isMaskVisible());
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 0);
    runMessageLoopFor (100); // nothing posted may reach the deleted dialogs
}

TEST_F (VTDialogFrameworkTest, ClosingOneDialogLeavesTheMaskEmptyAndTheNextRegistersAfresh)
{
    DialogWindow window;
    auto* first = new PlainDialog (600, 390);
    window.host.addDialog (first);
    first->setDarkTopMaskMainWindowVisible (true);
    // The repeated call must not add a second entry, or the dialog would be told twice of one
    // hide, the second time after it had been deleted.
    first->setDarkTopMaskMainWindowVisible (true);
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 1) << "registered once";
    first->show();
    first->close();
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    EXPECT_FALSE (window.host.isMaskVisible());
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 0);

    auto* second = new PlainDialog (300, 200);
    open (window.host, second);
    EXPECT_TRUE (window.host.getMaskComponent()->isListening (second));
    // A count of one rules out an entry left over from the first dialog.
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 1);
}

TEST_F (VTDialogFrameworkTest, AHiddenDialogThatClosesLeavesTheMaskAndTheOtherDialogsAlone)
{
    DialogWindow window;
    bool hiddenGone = false;
    auto* visible = new PlainDialog (600, 390);
    auto* hidden = new PlainDialog (300, 200, [&] { hiddenGone = true; });
    open (window.host, visible);
    open (window.host, hidden);
    hidden->setVisible (false); // set aside by its owner for a while

    // A dialog that is not visible must not take the mask down when it closes, since that would
    // close the visible one too. It still has to remove its own entry, which brings the listeners
    // from two to one.
    hidden->close();
    EXPECT_TRUE (hiddenGone);
    EXPECT_EQ (window.host.getNumDialogs(), 1);
    EXPECT_TRUE (window.host.holds (visible));
    EXPECT_TRUE (visible->isVisible());
    EXPECT_TRUE (window.host.isMaskVisible());
    EXPECT_EQ (window.host.getMaskComponent()->getNumListeners(), 1);
}

TEST_F (VTDialogFrameworkTest, DialogsGoneMidWayLeaveNothingPointingAtThem)
{
    DialogWindow window;
    // One animator serves the whole desktop and outlives each holder. Asked without a component,
    // it answers for every animation, so one left behind by a deleted dialog would show.
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Closed during its slide-in.
    auto* sliding = new PlainDialog (600, 390);
    open (window.host, sliding);
    ASSERT_TRUE (animator.isAnimating (sliding));
    sliding->close();
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    EXPECT_FALSE (animator.isAnimating());
    // Gives late timer callbacks and posted messages time to arrive while the dialog is already
    // gone.
    runMessageLoopFor (300);

    // Closed from a click on its own close button while sliding in.
    auto* clicked = new PlainDialog (600, 390);
    open (window.host, clicked);
    // The slide starts at (300, 305), and the centre of the close button is at (569, 30) within
    // the dialog.
    window.click (juce::Point<int> (300 + 569, 305 + 30));
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    EXPECT_FALSE (window.host.isMaskVisible());
    runMessageLoopFor (300);

    // Deleted with its holder while open and sliding.
    std::vector<int> deleted;
    {
        DialogWindow other;
        open (other.host, new PlainDialog (600, 390, [&] { deleted.push_back (1); }));
        open (other.host, new PlainDialog (300, 200, [&] { deleted.push_back (2); }));
    }
    // The holder's destructor deletes the dialogs it still has, again newest first.
    EXPECT_EQ (deleted, (std::vector<int> { 2, 1 }));
    EXPECT_FALSE (animator.isAnimating());
    runMessageLoopFor (300);
}

TEST_F (VTDialogFrameworkTest, ADialogNeverAddedIsHiddenButNotDeletedAndNothingHappensBeforeAdding)
{
    bool gone = false;
    // Without a holder the test owns the dialog. If close() deleted it here, the unique_ptr would
    // delete it a second time.
    auto dialog = std::make_unique<PlainDialog> (300, 200, [&] { gone = true; });
    dialog->setDarkTopMaskMainWindowVisible (true); // no mask yet: nothing
    dialog->setVisible (true);
    dialog->close();
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (gone);

    DialogWindow window;
    auto* stranger = new PlainDialog (300, 200);
    window.host.removeDialog (stranger); // not its own: nothing
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    // Still the test's to delete, because the holder neither took it nor freed it.
    delete stranger;
}

TEST_F (VTDialogFrameworkTest, TheOpenerDeletesTheDialogWhenNoHolderIsAbove)
{
    DialogWindow window;
    juce::Component inside;
    window.host.addAndMakeVisible (inside);
    // The component handed over is only a child of the holder, so the opener has to look upwards
    // through the parents to find it.
    MediaLibHelper::showDialog (new PlainDialog (300, 200), &inside);
    EXPECT_EQ (window.host.getNumDialogs(), 1);
    EXPECT_TRUE (window.host.getDialog (0)->isVisible());

    bool gone = false;
    juce::Component alone;
    MediaLibHelper::showDialog (new PlainDialog (300, 200, [&] { gone = true; }), &alone);
    // With no holder to own it, the dialog is already deleted when showDialog returns, so the
    // caller has nothing to free.
    EXPECT_TRUE (gone);
    // The holder does not own this component, which lives on the stack, so it is taken out before
    // either goes out of scope.
    window.host.removeChildComponent (&inside);
}

TEST_F (VTDialogFrameworkTest, TheProfileLikeDialogMayLeaveTheWindow)
{
    DialogWindow window;
    // The last argument turns off both staying on top and being kept inside the window.
    auto* free = new PlainDialog (220, 326, {}, false);
    EXPECT_FALSE (free->isAlwaysOnTop());
    open (window.host, free);
    ASSERT_TRUE (DialogWindow::waitForAnimations());
    EXPECT_GT (window.host.getIndexOfChildComponent (free), window.host.getIndexOfChildComponent (window.host.getMaskComponent()))
        << "in front of the mask although not on top";
    const auto from = free->getPosition() + juce::Point<int> (100, 200);
    window.drag (from, from + juce::Point<int> (-700, 0));
    // It rests at x = (1200 - 220) / 2 = 490, so a drag by -700 heads for -210. A dialog kept
    // inside would stop at 0.
    EXPECT_LT (free->getX(), 0);
}

//==============================================================================
TEST_F (VTDialogFrameworkTest, TheMaskTellsItsListenersLastFirstOnceAndForgetsThemWhenHidden)
{
    VTMaskComponent mask;
    EXPECT_EQ (mask.getName(), "MaskComponent");
    EXPECT_FALSE (mask.isVisible());
    std::vector<int> log;
    MaskListenerLog a (log, 1), b (log, 2), c (log, 3);
    for (auto* r : { &a, &b, &c, &a })
        mask.addListener (r);
    mask.addListener (nullptr);
    // The second add of a and the null are both ignored. The order below shows that a also keeps
    // its first place, as it is told last.
    EXPECT_EQ (mask.getNumListeners(), 3);

    mask.setEnabled (true);
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
    mask.setEnabled (true);
    EXPECT_EQ (log.size(), 3u) << "no change, nobody told";
    // Showing keeps the list. Only hiding empties it.
    EXPECT_EQ (mask.getNumListeners(), 3);

    // The last removes itself and the middle one while being told; the walk goes on with what is left.
    log.clear();
    // c is told first and shrinks the list from three entries to one in the middle of the walk. b
    // is then never told, and the walk must still reach a without stepping past the end.
    c.action = [&]
    {
        mask.removeListener (&c);
        mask.removeListener (&b);
    };
    // A re-entrant hide from inside a callback tells nobody again.
    a.action = [&] { mask.setEnabled (false); };
    mask.setEnabled (false);
    EXPECT_EQ (log, (std::vector<int> { -3, -1 }));
    EXPECT_FALSE (mask.isVisible());
    // a never removed itself, so the hide itself has dropped it.
    EXPECT_EQ (mask.getNumListeners(), 0);
}

TEST_F (VTDialogFrameworkTest, ANotificationStopsWhenTheMaskIsDeletedByAListener)
{
    auto mask = std::make_unique<VTMaskComponent>();
    std::vector<int> log;
    MaskListenerLog a (log, 1), b (log, 2);
    mask->addListener (&a);
    mask->addListener (&b);
    // b was added last and is told first, so the mask is gone before a has its turn. The walk has
    // to notice this before it touches the mask or its list again, and a is never told.
    b.action = [&] { mask.reset(); };
    mask->setEnabled (true);
    EXPECT_EQ (log, (std::vector<int> { 2 }));
}
