// The task panel with real tasks on its worker: take-over and removal ticks, strict order, cancelling from a
// row, the listeners' updates, deletion with tasks still held; the rows and the list's layout.
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/TaskPanel.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
// Tests hand gated or quick tasks to the panel, whose worker runs them while the test drives the
// message loop or calls tick() itself. A gated task keeps the worker busy until its gate opens,
// which holds later tasks in the queue. The jobs record their names under runMutex.
struct TaskPanelTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        // The gates open first, so that a job still waiting after a failed assertion can end
        // before the panel is deleted.
        for (auto* e : gates)
            e->signal();
        // Most tests leave this empty, and calling an empty std::function throws. It has to run
        // while the panel still exists.
        if (onLeave != nullptr)
            onLeave();
        TaskPanel::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }

    /** Run before the panel goes, whether the test ended or stopped at a failed assertion. */
    std::function<void()> onLeave;

    /** A task whose job records its run and then waits for its gate (or its abort). */
    std::shared_ptr<VTServerTask> gatedTask (const juce::String& name, juce::WaitableEvent& gate)
    {
        // The job holds the gate by reference, so it must outlive the job. Listing it here lets
        // the tear-down open it.
        gates.add (&gate);
        return std::make_shared<VTServerTask> (
            [this, name, &gate] (VTServerTask* self) {
                {
                    // Released before the wait below, or getRuns() would block until the gate
                    // opens.
                    const std::lock_guard<std::mutex> lock (runMutex);
                    runs.add (name);
                }
                // Each wait gives up after 5 ms, so an abort is noticed soon even if the gate
                // stays shut. A signal is used up by the wait that sees it, so one signal lets one
                // job through.
                while (! gate.wait (5) && ! self->shouldExit())
                {
                }
                return true;
            },
            name);
    }

    // Ends as soon as it has recorded its name, so it stays queued only while another task holds
    // the worker.
    std::shared_ptr<VTServerTask> quickTask (const juce::String& name)
    {
        return std::make_shared<VTServerTask> (
            [this, name] (VTServerTask*) {
                const std::lock_guard<std::mutex> lock (runMutex);
                runs.add (name);
                return true;
            },
            name);
    }

    juce::StringArray getRuns()
    {
        const std::lock_guard<std::mutex> lock (runMutex);
        return runs;
    }

    /** Ticks until the panel has nothing listed. */
    static bool drain (TaskPanel& panel)
    {
        // Ticks by hand on every pass instead of relying only on the panel's own ticks. The jobs
        // must be able to end, so open their gates first.
        return vt::test::runMessageLoopUntil ([&] { panel.tick(); return panel.getNumTasks() == 0; }, 10000);
    }

    std::mutex runMutex;
    juce::StringArray runs;
    // Plain pointers, owned by ownedGates when they come from newGate(). One gate may be listed
    // several times, as signalling it again does no harm.
    juce::Array<juce::WaitableEvent*> gates;

    /** A gate that lives as long as the fixture, so that the tear-down may still open it. */
    juce::WaitableEvent& newGate() { return *ownedGates.add (new juce::WaitableEvent()); }
    juce::OwnedArray<juce::WaitableEvent> ownedGates;
};

// Must be removed from the panel before it goes out of scope, as the panel calls it through a
// plain pointer.
struct UpdateCounter : public TaskPanel::Listener
{
    void taskPanelUpdated() override { ++updates; }
    int updates = 0;
};
} // namespace

TEST_F (TaskPanelTest, RegistersAsTheTaskQueueWhileItExists)
{
    auto* panel = TaskPanel::getInstance();
    EXPECT_EQ (&TaskQueue::get(), panel);
    EXPECT_FALSE (panel->isTicking());
    EXPECT_EQ (panel->getCurrentProgress(), 0.0);
    EXPECT_EQ (&panel->getTasksListComponent()->getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel(), true);
    // The tear-down calls this again, when no panel is left.
    TaskPanel::deleteInstance();
    // The panel is gone by now; its old address is only compared, not read through.
    EXPECT_NE (&TaskQueue::get(), static_cast<TaskQueue*> (panel));
}

TEST_F (TaskPanelTest, HandingOverTwiceListsOnceAndAGoneTaskMayComeBack)
{
    auto* panel = TaskPanel::getInstance();
    auto& gate = newGate();
    auto task = gatedTask ("a", gate);

    EXPECT_TRUE (panel->addTask (task));
    EXPECT_TRUE (task->m_pending);
    EXPECT_TRUE (panel->isTicking());
    // The same task is refused in three states in turn: handed over but not taken, listed with a
    // row, and running.
    EXPECT_FALSE (panel->addTask (task)) << "pending";
    EXPECT_EQ (panel->getNumTaskComponents(), 0);

    // addTask() only leaves the task waiting; this tick takes it over and makes its row.
    panel->tick();
    EXPECT_EQ (panel->getNumTaskComponents(), 1);
    EXPECT_EQ (panel->getNumTasks(), 1);
    EXPECT_FALSE (panel->addTask (task)) << "listed";
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return getRuns().size() == 1; }));
    EXPECT_FALSE (panel->addTask (task)) << "running";

    gate.signal();
    ASSERT_TRUE (drain (*panel));
    EXPECT_EQ (panel->getNumTaskComponents(), 0);
    EXPECT_FALSE (task->m_pending);

    // Removed: it may be handed over again and gets a new row.
    gate.reset();
    task->reset();
    EXPECT_TRUE (panel->addTask (task));
    panel->tick();
    EXPECT_EQ (panel->getNumTaskComponents(), 1);
    gate.signal();
    ASSERT_TRUE (drain (*panel));
    // Two entries show that the second hand-over really ran the job and did not only make a row.
    EXPECT_EQ (getRuns(), juce::StringArray ({ "a", "a" }));
}

TEST_F (TaskPanelTest, QueuedRowsShowTheQueuedTextUnlessTheTaskHasAMessage)
{
    auto* panel = TaskPanel::getInstance();
    auto& gate = newGate();
    // This one holds the worker, so the two quick tasks behind it stay queued while their rows are
    // checked.
    auto first = gatedTask ("first", gate);
    auto plain = quickTask ("plain");
    auto told = quickTask ("told");
    told->setMessage ("Preparing pack", VTIcomoonIcons::NONE);

    for (auto& t : { first, plain, told })
        ASSERT_TRUE (panel->addTask (t));
    panel->tick();

    // One tick: three rows in the order of the hand-over.
    ASSERT_EQ (panel->getNumTaskComponents(), 3);
    EXPECT_EQ (panel->getTaskComponent (0)->getTask(), first);
    EXPECT_EQ (panel->getTaskComponent (1)->getTask(), plain);
    EXPECT_EQ (panel->getTaskComponent (2)->getTask(), told);

    auto* row = panel->getTaskComponent (1);
    // The label changes only once the message loop has run, so its text is waited for and not read
    // at once.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return row->getStatusLabel().getText() == "Queued..."; }));
    EXPECT_EQ (row->getIconLabel().getText(), juce::String::charToString ((juce::juce_wchar) 0xE995));
    // Reads the task's own message: being queued must not have replaced the text set before the
    // hand-over.
    EXPECT_EQ (panel->getTaskComponent (2)->getTask()->m_message.get(), "Preparing pack");

    // The first runs: "Starting..." with no glyph keeps the glyph of "Queued...".
    auto* running = panel->getTaskComponent (0);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return running->getStatusLabel().getText() == "Starting..."; }));
    EXPECT_EQ (running->getIconLabel().getText(), juce::String::charToString ((juce::juce_wchar) 0xE995));

    gate.signal();
    ASSERT_TRUE (drain (*panel));
    EXPECT_EQ (getRuns(), juce::StringArray ({ "first", "plain", "told" })) << "strictly in order";
}

TEST_F (TaskPanelTest, CancellingAQueuedRowRemovesItAndItsJobNeverRuns)
{
    auto* panel = TaskPanel::getInstance();
    auto& gate = newGate();
    auto running = gatedTask ("running", gate);
    auto queued = quickTask ("queued");
    panel->addTask (running);
    panel->addTask (queued);
    panel->tick();
    // Once the first job is recorded it holds the worker, so the second task is certainly still
    // queued when it is cancelled.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return getRuns().size() == 1; }));

    // A click on the second row's "Cancel task" through the window's peer.
    auto& list = *panel->getTasksListComponent();
    // The click needs real bounds, so the list is sized before the button's position is worked
    // out.
    list.setSize (400, 300);
    vt::test::DesktopHost host (list);
    auto* row = panel->getTaskComponent (1);
    auto& button = row->getCancelButton();
    EXPECT_EQ (button.getButtonText(), "Cancel task");
    const auto centre = list.getLocalPoint (&button, button.getLocalBounds().getCentre());
    host.press (centre);
    host.release (centre);
    EXPECT_TRUE (queued->m_aborted);

    // Ticked by hand, so the cancelled row is gone at once and the next lines need no wait.
    panel->tick();
    EXPECT_EQ (panel->getNumTaskComponents(), 1);
    EXPECT_EQ (panel->getTaskComponent (0)->getTask(), running);

    gate.signal();
    ASSERT_TRUE (drain (*panel));
    // The worker is free by now. These 50 ms let a job that was wrongly kept show itself in the
    // runs.
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (getRuns(), juce::StringArray ({ "running" }));
}

TEST_F (TaskPanelTest, AbortedBeforeTheTakeOverItsJobNeverRunsEvenWhenTheWorkerReachesIt)
{
    auto* panel = TaskPanel::getInstance();
    auto task = quickTask ("aborted");
    panel->addTask (task);
    // Aborted before the panel listens: only the worker's runJob can see it.
    task->abort (juce::sendNotification);
    // Takes over a task that is already aborted, so no later abort call will reach the panel's
    // listener.
    panel->tick();
    ASSERT_TRUE (drain (*panel));
    EXPECT_TRUE (getRuns().isEmpty());
    EXPECT_FALSE (task->m_pending);
}

TEST_F (TaskPanelTest, ListenersHearEveryTickThenOneMoreAfterTheLastRemoval)
{
    auto* panel = TaskPanel::getInstance();
    UpdateCounter counter;
    panel->addListener (&counter);
    // The second add must not count twice: a single removeListener() has to be enough, or the
    // panel would go on calling a counter that no longer exists.
    panel->addListener (&counter);
    // The counter leaves however the test ends: the panel tells its listeners once more when it goes.
    // (The address is only compared, so calling this after a normal end is harmless.)
    onLeave = [panel, listener = &counter] { panel->removeListener (listener); };

    // The task waits for its gate, so that the list is seen holding it before it ends.
    auto& gate = newGate();
    panel->addTask (gatedTask ("one", gate));
    // No tick() by hand in this test, so that the updates counted come from the panel's own
    // ticking.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getNumTasks() == 1; }));
    gate.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getNumTasks() == 0; }));
    // The list is empty before the ticking stops, so the count is taken only after this; a last
    // update would otherwise spoil the comparison.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return ! panel->isTicking(); }));
    const int afterLast = counter.updates;
    // At least one update with the task listed and one after its removal.
    EXPECT_GE (afterLast, 2);
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (counter.updates, afterLast) << "idle: no ticks, no updates";
    panel->removeListener (&counter);
}

TEST_F (TaskPanelTest, DeletingThePanelLetsGoOfItsTasks)
{
    auto* panel = TaskPanel::getInstance();
    auto& gate = newGate();
    auto running = gatedTask ("running", gate);
    auto queued = quickTask ("queued");
    auto pending = quickTask ("pending");
    panel->addTask (running);
    panel->addTask (queued);
    panel->tick();
    // Handed over after the tick, so it has no row yet, unless the panel's own ticking takes it
    // during the wait below.
    panel->addTask (pending);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return getRuns().size() == 1; }));

    // The gate is still shut here, so the running job can leave its loop only through an abort.
    TaskPanel::deleteInstance();

    // The tasks the managers still hold notify nobody who is gone (checked by the sanitizer build).
    for (auto& t : { running, queued, pending })
    {
        // Both calls would reach a deleted row or panel if it were still registered as a listener
        // of the task.
        t->abort (juce::sendNotification);
        t->setMessage ("after", VTIcomoonIcons::NONE);
    }
    // Lets notifications posted by the calls above arrive, since a stale one would do its damage
    // only on delivery.
    vt::test::runMessageLoopFor (30);
    EXPECT_EQ (getRuns(), juce::StringArray ({ "running" }));
}

TEST_F (TaskPanelTest, DeletingThePanelDoesNotWaitForeverForAJobThatWaitsForTheMessageThread)
{
    auto* panel = TaskPanel::getInstance();
    std::atomic<bool> delivered { false };
    auto task = std::make_shared<VTServerTask> (
        [&delivered] (VTServerTask*) {
            // Lives on the worker's stack while the posted callback refers to it, so the callback
            // has to run before the 20 second wait ends.
            juce::WaitableEvent done;
            juce::MessageManager::callAsync ([&] { delivered = true; done.signal(); });
            done.wait (20000);
            return true;
        },
        "waits for the message thread");
    panel->addTask (task);
    panel->tick();
    // This wait must not run the message loop, or the callback would be delivered and the job
    // would end before the panel is deleted.
    ASSERT_TRUE (vt::test::waitUntil ([&] { return task->isRunning(); }));

    const auto start = juce::Time::getMillisecondCounter();
    // Called on the message thread, which cannot deliver the callback meanwhile; waiting for the
    // job without a limit would hold both up.
    TaskPanel::deleteInstance();
    // The subtraction is unsigned, so it stays right even if the millisecond counter wraps between
    // the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) TaskPanel::deleteWaitMs + 3000);
    // The callback writes to a local of this test, so the test must not return before it has been
    // delivered.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return delivered.load(); }));
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return ! task->isRunning(); }));

    // The thread left to wait for the job lets go of the pool and then of the task, and ends.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return task.use_count() == 1; }, 10000));
    vt::test::runMessageLoopFor (50);
}

TEST_F (TaskPanelTest, ProgressIsAMessageThreadCopyThatTheBarDraws)
{
    auto* panel = TaskPanel::getInstance();
    auto& gate = newGate();
    auto task = gatedTask ("progress", gate);
    panel->addTask (task);
    panel->tick();
    auto* row = panel->getTaskComponent (0);
    // The addresses are compared, not the values: the panel hands out the row's own variable.
    EXPECT_EQ (&panel->getCurrentProgress(), &row->getProgress());

    auto& list = *panel->getTasksListComponent();
    list.setSize (400, 200);
    const auto foreground = row->getProgressBar().findColour (juce::ProgressBar::foregroundColourId);
    // Counts the columns of the painted bar that contain the foreground colour.
    const auto filled = [&] {
        const auto image = vt::test::paintComponent (row->getProgressBar());
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            n += vt::test::hasColourIn (image, { x, 0, 1, image.getHeight() }, foreground, 10, 200) ? 1 : 0;
        return n;
    };

    task->m_progress = 0.2;
    // No message loop has run since the task's value was set, so the copy must still be the old
    // one.
    EXPECT_EQ (panel->getCurrentProgress(), 0.0) << "not yet copied";
    // An exact comparison is fine, because the value is copied and not calculated.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getCurrentProgress() == 0.2; }));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return filled() > 0; }));
    const int atFifth = filled();
    task->m_progress = 0.6;
    // At 0.6 the bar ends up three times as long as at 0.2, so passing twice the length leaves
    // room for edge pixels. With a bar 348 wide that is about 209 columns against 70.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return filled() > atFifth * 2; }));
    gate.signal();
}

TEST_F (TaskPanelTest, ListLayoutOfRowsAndSeparators)
{
    TasksListComponent list;
    list.setSize (400, 600);
    // Empty, the list is just its margins: 10 above and 10 below.
    EXPECT_EQ (list.getContentHeight(), 20);
    EXPECT_EQ (list.getViewport().getName(), "tasksViewport");

    // The test owns the rows; the list only shows them, and removing one from the list does not
    // delete it.
    juce::OwnedArray<VTTaskComponent> rows;
    // No panel exists here, so these jobs do not run; the tasks only give the rows something to
    // show.
    for (int i = 0; i < 3; ++i)
        rows.add (new VTTaskComponent (quickTask (juce::String (i))));

    list.addTaskComponent (rows[0]);
    // One row of 106 between the margins: 10 + 106 + 10.
    EXPECT_EQ (list.getContentHeight(), 126);
    EXPECT_EQ (list.getNumSeparators(), 0);
    list.addTaskComponent (rows[0]);
    EXPECT_EQ (list.getNumSeparators(), 0) << "already shown";

    list.addTaskComponent (rows[1]);
    // The second row brings a separator of 5 with it: 10 + 106 + 5 + 106 + 10.
    EXPECT_EQ (list.getContentHeight(), 237);
    // The separator starts where the first row ends, 10 + 106 = 116, and the next row follows at
    // 121. Both begin at x 15 and take the remaining 385 of 400.
    EXPECT_EQ (list.getSeparator (0)->getBounds(), juce::Rectangle<int> (15, 116, 385, 5));
    EXPECT_EQ (rows[1]->getBounds(), juce::Rectangle<int> (15, 121, 385, 106));

    list.addTaskComponent (rows[2]);
    // Removing the first row also takes one separator away, and the others move up to the places
    // of the first two.
    list.removeTaskComponent (rows[0]);
    EXPECT_EQ (list.getNumSeparators(), 1);
    EXPECT_EQ (rows[1]->getY(), 10);
    EXPECT_EQ (rows[2]->getY(), 121);
    EXPECT_EQ (list.getSeparator (0)->getY(), 116);
    EXPECT_EQ (rows[0]->getParentComponent(), nullptr);
    list.removeTaskComponent (rows[1]);
    list.removeTaskComponent (rows[2]);
    EXPECT_EQ (list.getContentHeight(), 20);
}

TEST_F (TaskPanelTest, OnlyRowsNearTheVisibleAreaHaveChildrenAndArePainted)
{
    TasksListComponent list;
    list.setSize (400, 600);
    juce::OwnedArray<VTTaskComponent> rows;
    {
        // The braces end the batch before the height and the bounds are read.
        TasksListComponent::Batch batch (list);
        for (int i = 0; i < 300; ++i)
            list.addTaskComponent (rows.add (new VTTaskComponent (quickTask ("task " + juce::String (i)))));
    }
    // Each row takes 111 with its separator. The last has none, hence the 5 taken off: the height
    // is 33315.
    EXPECT_EQ (list.getContentHeight(), 10 + 300 * 111 - 5 + 10);
    EXPECT_EQ (rows[299]->getBounds(), juce::Rectangle<int> (15, 10 + 299 * 111, 385, 106)) << "every row is laid out";

    // The rows that overlap the view widened by the margin above and below, and nothing else.
    struct Case
    {
        // The range is half open: firstNear has children, endNear is the first row after them
        // without.
        int viewY, firstNear, endNear;
    };
    // At 20000 a view 600 high ends at 20600. Row 178 ends at 19874 and row 187 starts at 20767,
    // both within the margin; row 177 ends at 19763 and row 188 starts at 20878, both outside it.
    for (const auto& c : { Case { 0, 0, 8 }, Case { 20000, 178, 188 }, Case { 33000, 292, 300 }, Case { 555, 3, 13 } })
    {
        list.getViewport().setViewPosition (0, c.viewY);
        // Read back because the viewport limits the position: 33000 becomes 33315 - 600 = 32715.
        const int viewY = list.getViewport().getViewPositionY();
        int onContent = 0;
        for (int i = 0; i < rows.size(); ++i)
        {
            const bool near = i >= c.firstNear && i < c.endNear;
            const bool shown = rows[i]->getParentComponent() == &list.getContentComponent();
            EXPECT_EQ (shown, near) << "row " << i << " at " << viewY;
            EXPECT_EQ (rows[i]->hasChildren(), near) << "row " << i << " at " << viewY;
            onContent += shown ? 1 : 0;
        }
        // Each shown row brings the separator below it, except row 299, which has none. From row
        // 292 on that is 8 rows and 7 separators, 15 children.
        EXPECT_EQ (list.getContentComponent().getNumChildComponents(), onContent + juce::jmin (onContent, 299 - c.firstNear))
            << "rows and the separators below them";
    }

    // A row shown again has its task's texts and its layout, and the list paints it where it is.
    list.getViewport().setViewPosition (0, 20000);
    // Its top is at 10 + 181 * 111 = 20101, so it lies 101 below the top of the view and is fully
    // visible.
    auto* row = rows[181];
    ASSERT_TRUE (row->hasChildren());
    EXPECT_EQ (row->getStatusLabel().getText(), row->getTask()->m_message.get());
    EXPECT_EQ (row->getStatusLabel().getBounds(), juce::Rectangle<int> (37, 5, 348, 14));
    const auto image = vt::test::paintComponent (list);
    // The row's bounds are in the scrolled content, the image is of the list, so the scroll
    // position is taken off.
    const auto rowInList = row->getBounds() - juce::Point<int> (0, list.getViewport().getViewPositionY());
    // Column 2 is left of the rows, which start at 15, so this pixel shows the plain background.
    const auto background = image.getPixelAt (2, rowInList.getY());
    int drawn = 0;
    for (int y = rowInList.getY(); y < rowInList.getBottom(); ++y)
        for (int x = rowInList.getX(); x < rowInList.getRight(); ++x)
            drawn += image.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_GT (drawn, 500) << "the row's glyph, texts and bar are painted";

    // A row asked for its children while far away makes them.
    EXPECT_FALSE (rows[3]->hasChildren());
    EXPECT_EQ (rows[3]->getCancelButton().getButtonText(), "Cancel task");
    EXPECT_TRUE (rows[3]->hasChildren());

    // The list must let go of the rows, near and far ones alike, before the array deletes them.
    for (auto* r : rows)
        list.removeTaskComponent (r);
    EXPECT_EQ (list.getContentComponent().getNumChildComponents(), 0);
}

TEST_F (TaskPanelTest, RowLayoutMessagesAndPendingNotifications)
{
    auto task = quickTask ("row");
    VTTaskComponent row (task);
    row.setSize (300, 106);
    // The other parts start at 37 and take the remaining 263 of 300. Downwards the bar ends at 19
    // + 40 = 59, the filename follows at 64, and the button fills 86 to 106, the row's full
    // height.
    EXPECT_EQ (row.getIconLabel().getBounds(), juce::Rectangle<int> (0, 5, 27, 27));
    EXPECT_EQ (row.getStatusLabel().getBounds(), juce::Rectangle<int> (37, 5, 263, 14));
    EXPECT_EQ (row.getProgressBar().getBounds(), juce::Rectangle<int> (37, 19, 263, 40));
    EXPECT_EQ (row.getFilenameLabel().getBounds(), juce::Rectangle<int> (37, 64, 263, 14));
    EXPECT_EQ (row.getCancelButton().getBounds(), juce::Rectangle<int> (37, 86, 263, 20));
    EXPECT_EQ (row.getStatusLabel().getName(), "m_statusLabel");
    EXPECT_EQ (row.getFilenameLabel().getName(), "m_filenameLabel");

    // Sends no notification of its own; the filename must be on the label by the time the message
    // set next has arrived.
    task->setFilename ("kick.wav", juce::dontSendNotification);
    task->setMessage ("Downloading", VTIcomoonIcons::ICON (0xE9A0));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return row.getStatusLabel().getText() == "Downloading"; }));
    EXPECT_EQ (row.getFilenameLabel().getText(), "kick.wav");
    task->setMessage ("Halfway", VTIcomoonIcons::NONE);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return row.getStatusLabel().getText() == "Halfway"; }));
    // A message without a glyph changes the text only, so the glyph of the message before it
    // stays.
    EXPECT_EQ (row.getIconLabel().getText(), juce::String::charToString ((juce::juce_wchar) 0xE9A0));

    struct Pending : public VTTaskComponent::Listener
    {
        void pendingChanged (VTTaskComponent*) override { ++calls; }
        int calls = 0;
    } listener;
    row.addListener (&listener);
    task->setPending (false);  // the value the row already has
    // Gives a wrongly sent notification time to arrive before the count is checked.
    vt::test::runMessageLoopFor (30);
    EXPECT_EQ (listener.calls, 0);
    task->setPending (true);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return listener.calls == 1; }));
    // The listener is declared after the row and so is destroyed before it; it has to be removed
    // first.
    row.removeListener (&listener);

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // Compared with the theme's own values, so a change of the theme's colours does not break the
    // test.
    EXPECT_EQ (row.getCancelButton().findColour (juce::TextButton::textColourOffId),
               theme->getNotificationPanelActionButtonColourOff());
    EXPECT_EQ (row.getIconLabel().findColour (juce::Label::textColourId), theme->getDownloadPopupFontColour());
}
