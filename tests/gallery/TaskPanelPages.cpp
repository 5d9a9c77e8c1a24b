// Pages of the task list (queued, half done and finished rows), the alert overlay and the auto-hiding
// viewport.
#include "GalleryPages.h"

#include "app/VTUIModel.h"
#include "ui/widgets/VTAlertWindow.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTTaskComponent.h"

namespace
{
using gallery::Sheet;

/** A task list with its own rows (the panel's job in the application). */
class TaskListPage : public juce::Component
{
public:
    TaskListPage()
    {
        addRow ("Queued...", VTIcomoonIcons::QUEUED, 0.0, {}, true);
        addRow ("Downloading 3 of 6 sounds", VTIcomoonIcons::ICON (0xE91F), 0.5, "Dusty Keys 04.wav", true);
        addRow ("Download finished", VTIcomoonIcons::ICON (0xE91F), 1.0, "Dusty Keys 06.wav", false);
        m_list.setSize (520, 380);
        addAndMakeVisible (m_list);
        setSize (560, 420);
    }

    ~TaskListPage() override
    {
        for (auto* row : m_rows)
            m_list.removeTaskComponent (row);
    }

    void resized() override { m_list.setTopLeftPosition (20, 20); }

    // The frame around the list is the page's own: painted in the theme, as the sheets are.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultGridViewBackgroundColour());
    }

private:
    void addRow (const juce::String& message, VTIcomoonIcons::ICON icon, double progress, const juce::String& file,
                 bool pending)
    {
        auto task = std::make_shared<VTServerTask> ([] (VTServerTask*) { return true; }, message);
        task->m_message = message;
        task->m_icon = icon;
        task->m_filename = file;
        task->m_progress = progress;
        task->m_pending = pending;
        auto* row = m_rows.add (new VTTaskComponent (task));
        row->taskMessageChanged (task);
        m_list.addTaskComponent (row);
    }

    juce::OwnedArray<VTTaskComponent> m_rows;
    TasksListComponent m_list;
};

std::unique_ptr<juce::Component> taskListPage()
{
    return std::make_unique<TaskListPage>();
}

/** A host with an alert over it, as a message box shows it. */
class AlertHost : public juce::Component
{
public:
    AlertHost (const juce::String& title, const juce::String& message, int buttons)
    {
        setSize (520, 360);
        m_alert.reset (dynamic_cast<VTAlertWindow*> (getLookAndFeel().createAlertWindow (
            title, message, "OK", "Cancel", "_Ignore", juce::MessageBoxIconType::NoIcon, buttons, this)));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultGridViewBackgroundColour());
        g.setColour (juce::Colours::grey);
        for (int x = 0; x < getWidth(); x += 40)
            g.drawVerticalLine (x, 0.0f, (float) getHeight());
    }

private:
    std::unique_ptr<VTAlertWindow> m_alert;
};

std::unique_ptr<juce::Component> alertPage()
{
    // An alert starts as a window of its own before it moves into its host.
    gallery::keepDisplayErrorsQuiet();
    auto sheet = std::make_unique<Sheet> (1120);
    sheet->heading ("Alert overlay");
    sheet->add (std::make_unique<AlertHost> ("Delete sounds?", "3 sounds will be removed from your library.", 2),
                "two buttons, host given (rounded)", 520, 360);
    sheet->add (std::make_unique<AlertHost> ("Harbex", "", 3), "three buttons, empty message", 520, 360);
    return sheet;
}

/** Tall content with numbered stripes, scrolled a little so that the bar shows. */
std::unique_ptr<juce::Component> viewport (bool overlay, bool custom)
{
    auto view = std::make_unique<VTAutoShowHideScrollbarViewport> ("gallery");
    view->setScrollBarsOverContent (overlay);
    if (custom)
        view->useCustomScrollBarLookAndFeel();
    auto content = std::make_unique<gallery::Painter> ([] (juce::Graphics& g, juce::Component& c) {
        for (int i = 0; i * 30 < c.getHeight(); ++i)
        {
            g.setColour (i % 2 == 0 ? juce::Colour (0xFFD8DCE8) : juce::Colour (0xFFB8C0D8));
            g.fillRect (0, i * 30, c.getWidth(), 30);
            g.setColour (juce::Colours::black);
            g.drawText ("row " + juce::String (i), 8, i * 30, 100, 30, juce::Justification::centredLeft);
        }
    });
    content->setSize (200, 900);
    view->setSize (200, 200);
    view->setViewedComponent (content.release(), true);
    view->setViewPosition (0, 120);
    return view;
}

std::unique_ptr<juce::Component> viewportsPage()
{
    auto sheet = std::make_unique<Sheet> (760);
    sheet->heading ("Auto-hiding scroll bars (shown while the view moves)");
    sheet->add (viewport (false, false), "bar beside the content", 200, 200);
    sheet->add (viewport (true, false), "bar over the content", 200, 200);
    sheet->add (viewport (true, true), "thin pill thumb", 200, 200);
    return sheet;
}

const gallery::PageRegistration tasks ("task-list", taskListPage);
const gallery::PageRegistration alerts ("alert", alertPage);
const gallery::PageRegistration viewports ("viewports", viewportsPage);
} // namespace
