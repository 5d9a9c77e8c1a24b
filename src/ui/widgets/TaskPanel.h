#pragma once

#include "core/VTMap.h"
#include "server/TaskQueue.h"
#include "ui/widgets/VTTaskComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <unordered_set>

/** The background-task panel: the project's task queue while it exists. It runs the handed-over tasks one
    after another on its own pool of one thread, in the order in which it took them over, and shows a row
    per task in its task list from that moment until the task has finished (or was aborted) and its job has
    ended. It tells its listeners after every tick of its 10 ms timer, which runs only while there is work.
    Made on first use, deleted at sign-out; never placed on screen itself. */
class TaskPanel : public juce::Component,
                  public TaskQueue,
                  public VTServerTask::Listener,
                  private juce::Timer
{
public:
    /** Told on the message thread at the end of every tick, and once more as the panel is deleted. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void taskPanelUpdated() = 0;
    };

    ~TaskPanel() override;

    /** False, and nothing else, when the task is already pending or listed. Any thread. */
    bool addTask (std::shared_ptr<VTServerTask> task) override;

    /** The first row's copy of its task's progress (0 to 1), or a zero when there is no row. Message
        thread; valid until the next taskPanelUpdated. */
    const double& getCurrentProgress() const;

    /** Adds a listener once / removes it, under the list's lock. */
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** The number of listed tasks (under the listed lock). */
    int getNumTasks() const;

    /** The number of rows (message thread). */
    int getNumTaskComponents() const { return m_taskComponents.size(); }
    VTTaskComponent* getTaskComponent (int index) const { return m_taskComponents[index]; }

    /** The list the downloads tab shows; the panel keeps it. */
    TasksListComponent* getTasksListComponent() const { return m_tasksList.get(); }

    /** The tick: takes pending tasks over, removes finished ones and tells the listeners (the timer runs it
        every 10 ms while there is work). */
    void tick() { timerCallback(); }
    bool isTicking() const { return isTimerRunning(); }

    static constexpr int tickMs = 10;
    /** How often the rows' progress copies are refreshed while there are rows. */
    static constexpr int progressRefreshMs = 30;
    /** How long deleting the panel waits for a running job before leaving it to end on its own. */
    static constexpr int deleteWaitMs = 2000;

    JUCE_DECLARE_SINGLETON (TaskPanel, false)

private:
    TaskPanel();

    void taskFinished (std::shared_ptr<VTServerTask> task) override;
    void taskAborted (std::shared_ptr<VTServerTask> task) override;
    void timerCallback() override;
    void markFinished (const std::shared_ptr<VTServerTask>& task);
    void refreshProgress();

    struct ProgressRefresher : public juce::Timer
    {
        explicit ProgressRefresher (TaskPanel& p) : panel (p) { }
        void timerCallback() override { panel.refreshProgress(); }
        TaskPanel& panel;
    };

    std::unique_ptr<juce::LookAndFeel> m_tasksListLookAndFeel;
    juce::OwnedArray<VTTaskComponent, juce::CriticalSection> m_taskComponents;
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_listedTasks;
    /** The listed tasks again, to look one up at once (under m_listedTasks' lock). */
    std::unordered_set<const VTServerTask*> m_listedSet;
    std::shared_ptr<juce::ThreadPool> m_pool;
    std::unique_ptr<TasksListComponent> m_tasksList;
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_pendingTasks;
    juce::Array<std::shared_ptr<VTServerTask>, juce::CriticalSection> m_finishedTasks;
    AsyncListenerList<Listener> m_listeners;

    /** Held while a task's callback runs in the panel; the destructor closes the panel under it. */
    juce::CriticalSection m_callbackLock;
    bool m_closing = false;
    ProgressRefresher m_progressRefresher { *this };

    JUCE_DECLARE_NON_COPYABLE (TaskPanel)
};
