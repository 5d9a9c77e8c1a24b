// The application look-and-feel rendered into images, the alert it builds, and the progress panel's layout
// following the task panel.
#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "server/OnlineChecker.h"
#include "server/VTServerTask.h"
#include "support/TestEnvironment.h"
#include "ui/lookandfeel/AppLookAndFeel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/ProgressBarPanel.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

namespace
{
struct LookAndFeelTest : public ::testing::Test
{
    void TearDown() override
    {
        TaskPanel::deleteInstance();
        OnlineChecker::deleteInstance();
        UIModel::VTUIModel::deleteInstance();
        VTFonts::deleteInstance();
    }
};
} // namespace

TEST_F (LookAndFeelTest, ButtonBackgroundTickBoxAndSeekBar)
{
    AppLookAndFeel lookAndFeel;

    // Any colour but the main one is painted with the standard colour; a 1-pixel button paints nothing.
    juce::TextButton button ("b");
    button.setSize (40, 20);
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colour (0xFF44B3E2), false, false);
    }
    const auto middle = image.getPixelAt (20, 10);
    EXPECT_NEAR (middle.getRed(), VTAppColours::ButtonStdBackgroundColour.getRed(), 12);
    EXPECT_NEAR (middle.getBlue(), VTAppColours::ButtonStdBackgroundColour.getBlue(), 12);

    juce::Image tiny (juce::Image::ARGB, 1, 20, true);
    button.setSize (1, 20);
    {
        juce::Graphics g (tiny);
        lookAndFeel.drawButtonBackground (g, button, VTAppColours::ButtonMainBackgroundColour, false, false);
    }
    EXPECT_EQ (tiny.getPixelAt (0, 10).getAlpha(), 0);

    // Menus: a separator's line lies at the top of its area; items are 28 high.
    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("Item", false, -1, width, height);
    EXPECT_EQ (height, 28);
    EXPECT_EQ (width, (int) std::ceil (lookAndFeel.getPopupMenuFont().getStringWidthFloat ("Item")) + 78);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, -1, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 1);

    juce::Image separator (juce::Image::ARGB, 60, 9, true);
    {
        juce::Graphics g (separator);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 60, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    const auto line = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getLineSeparatorColour();
    EXPECT_EQ (separator.getPixelAt (30, 0), line);
    EXPECT_EQ (separator.getPixelAt (30, 4).getAlpha(), 0);
    EXPECT_EQ (lookAndFeel.getMenuWindowFlags(), 0x102);
}

// The look-and-feel is made as the application starts, before the system's font list is: it makes no font
// until it draws text.
TEST_F (LookAndFeelTest, MadeWithoutAFont)
{
    VTFonts::deleteInstance();
    AppLookAndFeel lookAndFeel;
    EXPECT_EQ (VTFonts::getInstanceWithoutCreating(), nullptr);

    juce::ComboBox box;
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefaceName(), "League Spartan");
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 16.5f);
}

TEST_F (LookAndFeelTest, ProgressPanelFollowsTheTaskPanel)
{
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    ProgressBarPanel panel;
    panel.setSize (200, 30);
    auto* tasks = TaskPanel::getInstance();

    juce::WaitableEvent release;
    auto task = std::make_shared<VTServerTask> (
        [&release] (VTServerTask* self)
        {
            self->m_progress = 0.426;
            release.wait (10000);
            return true;
        },
        "progress test");

    ASSERT_TRUE (tasks->addTask (task));
    EXPECT_FALSE (tasks->addTask (task)) << "listed once";

    tasks->tick();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { tasks->tick(); return task->m_progress.load() > 0.4; }, 10000));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getCounter().getText(), "1");
    EXPECT_TRUE (panel.getProgressBar().isVisible());
    EXPECT_EQ (panel.getCounter().getBounds(), juce::Rectangle<int> (0, 0, 35, 30));
    EXPECT_EQ (panel.getProgressBar().getBounds(), juce::Rectangle<int> (39, 0, 161, 30));
    tasks->tick();
    EXPECT_DOUBLE_EQ (tasks->getCurrentProgress(), 0.426) << "the first row's copy of the task's progress";
    panel.getProgressBar().readSource();
    EXPECT_DOUBLE_EQ (panel.getProgressBar().getReadValue(), 0.426) << "the bar reads the first row's progress";

    // The bar's drawing: the percentage's integer part and the fill truncated to whole pixels.
    juce::Image bar (juce::Image::ARGB, 161, 30, true);
    {
        juce::Graphics g (bar);
        ProgressBarPanel::ProgressBarPanelLookAndFeel().drawProgressBar (g, panel.getProgressBar(), 161, 30, 0.426, {});
    }
    EXPECT_EQ (bar.getPixelAt (2, 15), panel.getProgressBar().findColour (juce::ProgressBar::foregroundColourId));

    int clicks = 0;
    panel.onClick = [&clicks] (bool open) { clicks += open ? 1 : 0; };
    const juce::Point<float> where (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    panel.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, juce::ModifierKeys(), 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &panel, &panel, now, where, now, 1, false));
    EXPECT_EQ (clicks, 1);

    // Offline: the counter hides and the spinner takes its place.
    panel.onlineStateChanged (false);
    EXPECT_FALSE (panel.getCounter().isVisible());
    EXPECT_TRUE (panel.getSpinner().isVisible());
    EXPECT_EQ (panel.getSpinner().getBounds(), juce::Rectangle<int> (0, 0, 35, 30));
    panel.onlineStateChanged (true);

    release.signal();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { tasks->tick(); return tasks->getNumTasks() == 0; }, 10000));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (tasks->getCurrentProgress(), 0.0);

    // Deleting the panel tells the progress panel once more: it lets go of the rows' progress.
    juce::WaitableEvent hold (true);
    auto held = std::make_shared<VTServerTask> ([&hold] (VTServerTask*) { return hold.wait (10000); }, "held");
    ASSERT_TRUE (tasks->addTask (held));
    tasks->tick();
    ASSERT_TRUE (panel.getProgressBar().hasProgressSource());
    hold.signal();
    TaskPanel::deleteInstance();
    EXPECT_FALSE (panel.getProgressBar().hasProgressSource());
    panel.getProgressBar().readSource();
    EXPECT_EQ (panel.getProgressBar().getReadValue(), 0.0);
    EXPECT_FALSE (panel.isVisible());
}

// The rows go with their tasks while the bar goes on reading every 30 ms: after a task ends (the only one, or
// the first of two) the bar reads what is listed now, never the deleted row (the sanitizer build checks).
TEST_F (LookAndFeelTest, ProgressPanelOutlivesTheRowsItShows)
{
    OnlineChecker::getInstance()->setOnlineWithoutNotifying (true);
    auto* tasks = TaskPanel::getInstance();
    ProgressBarPanel panel;
    panel.setSize (200, 30);
    auto& bar = panel.getProgressBar();

    juce::WaitableEvent releaseFirst, releaseSecond;
    const auto makeTask = [] (juce::WaitableEvent& release, double progress, const char* name)
    {
        return std::make_shared<VTServerTask> (
            [&release, progress] (VTServerTask* self)
            {
                self->m_progress = progress;
                release.wait (10000);
                return true;
            },
            name);
    };
    auto first = makeTask (releaseFirst, 0.25, "first");
    auto second = makeTask (releaseSecond, 0.75, "second");

    struct Case
    {
        juce::WaitableEvent& release;
        int tasksLeft;
        juce::Array<double> barValues; // what the bar may read next
    };
    const Case cases[] = {
        { releaseFirst, 1, { 0.0, 0.75 } }, // the second row is first now, its copy refreshed or not yet
        { releaseSecond, 0, { 0.0 } },
    };

    ASSERT_TRUE (tasks->addTask (first));
    ASSERT_TRUE (tasks->addTask (second));
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            tasks->tick();
            return tasks->getCurrentProgress() == 0.25;
        },
        10000));
    ASSERT_TRUE (panel.isVisible());
    bar.readSource();
    EXPECT_DOUBLE_EQ (bar.getReadValue(), 0.25);

    for (const auto& c : cases)
    {
        c.release.signal();
        ASSERT_TRUE (vt::test::runMessageLoopUntil (
            [&]
            {
                tasks->tick();
                return tasks->getNumTasks() == c.tasksLeft;
            },
            10000));
        EXPECT_EQ (panel.isVisible(), c.tasksLeft > 0);

        // What the bar's timer does next, and then the timer itself a few times.
        bar.readSource();
        EXPECT_TRUE (c.barValues.contains (bar.getReadValue())) << bar.getReadValue();
        vt::test::runMessageLoopFor (100);
    }

    EXPECT_FALSE (bar.isVisible()) << "no reading while nothing is listed";
}

// An alert made inside a window, painted: buttons coloured by their text (a leading "_" keeps a button white
// and leaves the caption), each returning the value JUCE's message boxes expect.
TEST_F (LookAndFeelTest, AlertButtonsInsideTheirWindow)
{
    AppLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (600, 400);

    struct Case
    {
        juce::String button1, button2, button3;
        int numButtons;
        juce::StringArray captions;
        juce::Array<int> results;
        juce::Array<juce::uint32> colours;
    };
    const Case cases[] = {
        { "OK", "Cancel", {}, 2, { "OK", "Cancel" }, { 1, 0 }, { 0xFF7070EE, 0xFFFFFFFF } },
        { "_Yes", "Ignore", "No", 3, { "Yes", "Ignore", "No" }, { 1, 2, 0 }, { 0xFFFFFFFF, 0xFF465282, 0xFFFFFFFF } },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (
            "Title", "Message", c.button1, c.button2, c.button3, juce::MessageBoxIconType::WarningIcon, c.numButtons, &window));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getParentComponent(), &window);
        window.setSize (window.getWidth() + 1, 400);
        EXPECT_EQ (alert->getBounds(), window.getLocalBounds()) << "covers its window";
        EXPECT_TRUE (alert->isAlwaysOnTop());
        EXPECT_FALSE (alert->isOpaque());

        const auto painted = window.createComponentSnapshot (window.getLocalBounds(), false);
        ASSERT_EQ (alert->getNumButtons(), c.numButtons);
        for (int i = 0; i < c.numButtons; ++i)
        {
            juce::TextButton* button = nullptr;
            for (auto* child : alert->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == c.captions[i])
                    button = b;
            ASSERT_NE (button, nullptr) << c.captions[i];

            // Near the button's left end, clear of its caption.
            const auto inside = window.getLocalPoint (button, juce::Point<int> (6, button->getHeight() / 2));
            const auto paintedColour = painted.getPixelAt (inside.x, inside.y);
            const juce::Colour expected (c.colours[i]);
            EXPECT_EQ (paintedColour.getARGB(), expected.getARGB())
                << c.captions[i] << ": painted " << paintedColour.toDisplayString (true);
            const auto textColour = c.colours[i] == 0xFFFFFFFF ? juce::Colours::black : juce::Colours::white;
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), textColour) << c.captions[i];

            int result = -100;
            alert->enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));
            button->triggerClick();
            EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return result != -100; }, 2000));
            EXPECT_EQ (result, c.results[i]) << c.captions[i];
        }
    }
    window.setLookAndFeel (nullptr);
}
