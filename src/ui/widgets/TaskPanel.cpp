#include "ui/widgets/TaskPanel.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
const std::atomic<double> noProgress { 0.0 };
constexpr int rowHeight = 44;
} // namespace

/** One listed task: its name and message above its progress. */
class TaskPanel::Row : public juce::Component
{
public:
    explicit Row (std::shared_ptr<VTServerTask> rowTask) : task (std::move (rowTask)) { }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds().reduced (8, 4);
        g.setColour (juce::Colours::grey);
        g.setFont (VTFonts::getInstance()->getFont (VTFonts::SFProTextRegular).withHeight (13.0f));
        const juce::String message (task->m_message);
        g.drawFittedText (message.isNotEmpty() ? message : task->getJobName(), area.removeFromTop (20),
                          juce::Justification::centredLeft, 1);
        const auto track = area.removeFromTop (6).toFloat();
        g.fillRoundedRectangle (track, 3.0f);
        g.setColour (juce::Colour (0xFF7070EE));
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * (float) juce::jlimit (0.0, 1.0, task->m_progress.load())), 3.0f);
    }

    const std::shared_ptr<VTServerTask> task;
};

JUCE_IMPLEMENT_SINGLETON (TaskPanel)

TaskPanel::TaskPanel()
{
    TaskQueue::setInstance (this);
    m_ticker.startTimer (tickMs);
}

TaskPanel::~TaskPanel()
{
    TaskQueue::setInstance (nullptr);
    m_ticker.stopTimer();
    m_listeners.clear();
    clearSingletonInstance();
}

bool TaskPanel::addTask (std::shared_ptr<VTServerTask> task)
{
    return SerialTaskQueue::addTask (std::move (task));
}

const std::atomic<double>& TaskPanel::getCurrentProgress() const
{
    return m_rows.isEmpty() ? noProgress : m_rows.getFirst()->task->m_progress;
}

void TaskPanel::tick()
{
    const auto listed = getListedTasks();

    for (int i = m_rows.size(); --i >= 0;)
        if (!listed.contains (m_rows[i]->task))
            m_rows.remove (i);

    for (const auto& task : listed)
    {
        bool hasRow = false;
        for (auto* row : m_rows)
            hasRow = hasRow || row->task == task;

        if (!hasRow)
            addAndMakeVisible (m_rows.add (new Row (task)));
    }

    for (auto* row : m_rows)
        row->repaint();

    resized();
    m_listeners.call (&Listener::taskPanelUpdated);
}

void TaskPanel::resized()
{
    int y = 0;
    for (auto* row : m_rows)
    {
        row->setBounds (0, y, getWidth(), rowHeight);
        y += rowHeight;
    }
}
