// Hiding registered children while resizing, showing them 300 ms after the last resize, and the switch that
// keeps them visible.
#include "support/TestEnvironment.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

#include <gtest/gtest.h>

namespace
{
// Resizes bare components and watches which children vanish and return. A resize hides the
// registered children that are visible and starts a timer; timerCallback shows them again, stops
// the timer and calls m_onChildrenShown, counted in shown. The tests call timerCallback themselves
// to skip the wait, and one also lets the real timer fire.
struct Holder : public VTHideChildrenOnResizeComponent
{
    Holder()
    {
        addAndMakeVisible (grid);
        addAndMakeVisible (other);
        m_onChildrenShown = [this] { ++shown; };
    }
    juce::Component grid, other, stranger;
    int shown = 0;
};
} // namespace

TEST (HideChildrenOnResize, HidesWhileResizingAndShowsAfterwards)
{
    Holder holder;
    holder.addChildToHideOnResize (&holder.grid);
    holder.addChildToHideOnResize (nullptr);
    holder.addChildToHideOnResize (&holder.stranger);  // not a child: never touched
    // JUCE components start invisible, so without this the later check could not tell that
    // stranger was left alone.
    holder.stranger.setVisible (true);

    EXPECT_FALSE (holder.isTimerRunning()) << "nothing before the first resize";
    // JUCE calls resized only when the size really changes, hence the new width at each step: 100,
    // 120, 140.
    holder.setSize (100, 100);
    EXPECT_FALSE (holder.grid.isVisible());
    EXPECT_TRUE (holder.other.isVisible());
    EXPECT_TRUE (holder.stranger.isVisible());
    EXPECT_EQ (holder.getTimerInterval(), VTHideChildrenOnResizeComponent::showAfterMs);

    holder.setSize (120, 100);  // a continuing drag restarts the timer
    holder.timerCallback();
    EXPECT_TRUE (holder.grid.isVisible());
    EXPECT_FALSE (holder.isTimerRunning());
    EXPECT_EQ (holder.shown, 1);

    // On the real timer.
    holder.setSize (140, 100);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return holder.shown == 2; }, 3000));
    EXPECT_TRUE (holder.grid.isVisible());
}

TEST (HideChildrenOnResize, ShowsAgainOnlyWhatItHid)
{
    Holder holder;
    holder.addChildToHideOnResize (&holder.grid);
    holder.addChildToHideOnResize (&holder.other);
    holder.other.setVisible (false);  // the owner's own choice

    holder.setSize (100, 100);
    holder.timerCallback();
    EXPECT_TRUE (holder.grid.isVisible());
    EXPECT_FALSE (holder.other.isVisible());
}

TEST (HideChildrenOnResize, SuspendedHidingStillRunsTheCallback)
{
    Holder holder;
    holder.addChildToHideOnResize (&holder.grid);
    // The switch is static, so it is turned off again before the checks; left on, it would affect
    // later tests.
    VTHideChildrenOnResizeComponent::setHidingSuspended (true);
    holder.setSize (100, 100);
    VTHideChildrenOnResizeComponent::setHidingSuspended (false);
    EXPECT_TRUE (holder.grid.isVisible());
    EXPECT_TRUE (holder.isTimerRunning());
    holder.timerCallback();
    EXPECT_EQ (holder.shown, 1);
}

TEST (HideChildrenOnResize, AChildDeletedMeanwhileIsForgotten)
{
    Holder holder;
    auto extra = std::make_unique<juce::Component>();
    holder.addAndMakeVisible (*extra);
    holder.addChildToHideOnResize (extra.get());
    holder.setSize (100, 100);
    // Deleted while hidden and still registered: the callback must not touch the old pointer.
    extra.reset();
    holder.timerCallback();
    EXPECT_EQ (holder.shown, 1);
}
