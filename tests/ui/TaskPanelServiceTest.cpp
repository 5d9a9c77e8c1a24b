// The task panel with real downloads from the service emulator, slowed down so that rows can be watched:
// queued rows, the growing done part, a cancelled queued task, strict order.
#include "support/DevService.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
// The suite shares one emulator, while the folder and the order list belong to each test. Jobs
// made by download() run on the panel's worker and write the order; the test reads it through
// getOrder() on its own thread.
struct TaskPanelServiceTest : public vt::test::DrawingTest
{
    static void SetUpTestSuite() { service = std::make_unique<vt::test::DevService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void TearDown() override
    {
        // The jobs capture this fixture, so the panel goes first, while the folder, the mutex and
        // the order list still exist.
        TaskPanel::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }

    /** Downloads a generated file of `size` bytes at `rate` bytes a second into the folder, reporting its
        progress; an abort stops it and removes the partial file. */
    std::shared_ptr<VTServerTask> download (const juce::String& name, int size, int rate)
    {
        // The signed address already has a query, so the rate is appended to it with "&".
        const auto url = service->signedUrl ("files/gen/" + juce::String (size) + "/" + name) + "&rate=" + juce::String (rate);
        const auto target = folder.getChildFile (name + ".bin");
        auto task = std::make_shared<VTServerTask> (
            [this, url, target, size, name] (VTServerTask* self) {
                {
                    // The braces end the lock before the slow transfer begins; otherwise
                    // getOrder() would block for seconds.
                    const std::lock_guard<std::mutex> lock (orderMutex);
                    // Recorded before the first abort check, so a name missing from the order
                    // means that its job was not started at all.
                    order.add (name);
                }
                // This runs on the worker, so the label's update is left to the message thread.
                self->setFilename (name + ".bin", juce::sendNotificationAsync);
                int status = 0;
                auto stream = juce::URL::createWithoutParsing (url).createInputStream (
                    juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                        .withConnectionTimeoutMs (10000)
                        .withStatusCode (&status));
                // An error answer can still come with a stream, so the status is checked too.
                // Leaving here, before the output stream is opened, creates no file.
                if (stream == nullptr || status != 200)
                    return false;
                // JUCE appends to an existing file, so a name may be used only once per folder if
                // the file size is to match.
                juce::FileOutputStream out (target);
                char buffer[4096];
                juce::int64 done = 0;
                for (;;)
                {
                    if (self->shouldExit())
                    {
                        out.flush();
                        target.deleteFile();
                        return false;
                    }
                    // Zero is the end and a negative value an error. Both leave the loop, and the
                    // byte count below tells a full transfer from a short one.
                    const int n = stream->read (buffer, sizeof (buffer));
                    if (n <= 0)
                        break;
                    out.write (buffer, (size_t) n);
                    done += n;
                    // A fraction from 0 to 1: 262144 of 1048576 bytes gives 0.25.
                    self->m_progress = (double) done / (double) size;
                }
                return done == size;
            },
            name);
        return task;
    }

    juce::StringArray getOrder()
    {
        // The copy is made under the lock, so the caller can compare it while a job adds names.
        const std::lock_guard<std::mutex> lock (orderMutex);
        return order;
    }

    static std::unique_ptr<vt::test::DevService> service;
    juce::File folder = vt::test::makeTempFolder ("downloads");
    std::mutex orderMutex;
    juce::StringArray order;
};

std::unique_ptr<vt::test::DevService> TaskPanelServiceTest::service;

/** How many columns of the bar show its done colour. */
int doneColumns (juce::ProgressBar& bar)
{
    const auto image = vt::test::paintComponent (bar);
    const auto colour = bar.findColour (juce::ProgressBar::foregroundColourId);
    int n = 0;
    // Tests the image in strips one pixel wide, so the result runs from 0 to the bar's width.
    for (int x = 0; x < image.getWidth(); ++x)
        n += vt::test::hasColourIn (image, { x, 0, 1, image.getHeight() }, colour, 10, 200) ? 1 : 0;
    return n;
}
} // namespace

TEST_F (TaskPanelServiceTest, SlowedDownloadsShowRowsRunInOrderAndACancelledOneNeverRuns)
{
    auto* panel = TaskPanel::getInstance();
    auto& list = *panel->getTasksListComponent();
    list.setSize (500, 400);
    vt::test::DesktopHost host (list);

    // The emulator sends 64 KiB pieces, throttled between them: the first takes about 4 s.
    auto first = download ("first", 1 << 20, 1 << 18);
    auto second = download ("second", 1 << 20, 1 << 18);
    // A quarter of the others' size at the same rate, so it adds about one second to the last
    // wait.
    auto third = download ("third", 1 << 18, 1 << 18);
    for (auto& t : { first, second, third })
        ASSERT_TRUE (TaskQueue::get().addTask (t));

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getNumTaskComponents() == 3; }));
    // A plain pointer, good only while the second task is listed; it is not used after the
    // cancelled row has gone.
    auto* secondRow = panel->getTaskComponent (1);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return secondRow->getStatusLabel().getText() == "Queued..."; }));
    EXPECT_EQ (secondRow->getIconLabel().getText(), juce::String::charToString ((juce::juce_wchar) 0xE995));

    juce::Component::SafePointer<VTTaskComponent> firstRow (panel->getTaskComponent (0));
    // -1 stands for a row that has gone, which 0, a bar with nothing done yet, must not be
    // confused with.
    const auto columns = [&] { return firstRow != nullptr ? doneColumns (firstRow->getProgressBar()) : -1; };
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return firstRow == nullptr || firstRow->getStatusLabel().getText() == "Starting..."; }));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return columns() != 0 && columns() > 10; }, 10000));
    ASSERT_NE (firstRow, nullptr) << "the first download ended early (failed: " << (int) first->m_failed.load() << ")";
    const int early = columns();
    // Also stops when the row goes. The check below then compares -1 and fails instead of reading
    // a deleted row.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return columns() == -1 || columns() > early + 20; }, 10000));
    EXPECT_GT (columns(), early + 20) << "the done part grows";

    // "Cancel task" on the queued second row, clicked through the window.
    auto& button = secondRow->getCancelButton();
    // The click is given in the list's coordinates, so the button's centre is converted from its
    // own.
    const auto centre = list.getLocalPoint (&button, button.getLocalBounds().getCentre());
    host.press (centre);
    host.release (centre);
    EXPECT_TRUE (second->m_aborted);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getNumTaskComponents() == 2; }, 2000));
    // With the second row gone, the third moves up to index 1.
    EXPECT_EQ (panel->getTaskComponent (1)->getTask(), third);

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return panel->getNumTasks() == 0; }, 20000));
    EXPECT_EQ (getOrder(), juce::StringArray ({ "first", "third" }));
    EXPECT_FALSE (first->m_failed);
    EXPECT_FALSE (third->m_failed);
    EXPECT_EQ (folder.getChildFile ("first.bin").getSize(), 1 << 20);
    // A job opens its file only after it has started, so a file here would mean that the cancelled
    // one ran.
    EXPECT_FALSE (folder.getChildFile ("second.bin").exists()) << "no file left";
}
