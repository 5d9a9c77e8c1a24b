#pragma once

#include "server/TaskQueue.h"
#include "core/VTMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The background-task panel: the project's task queue while it exists. It runs the tasks one after
    another on its own pool and shows a row for each listed task (its name, message and progress), brought
    up to date on each tick of its timer. Made on first use, deleted at sign-out. */
class TaskPanel : public juce::Component, public SerialTaskQueue
{
public:
    /** Told on the message thread at the end of every tick. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void taskPanelUpdated() = 0;
    };

    ~TaskPanel() override;

    /** False when the task is already listed; otherwise queues it (a row follows at the next tick). */
    bool addTask (std::shared_ptr<VTServerTask> task) override;

    /** The number of listed tasks (read under the list's lock). */
    int getNumListedTasks() const { return getNumTasks(); }

    /** The number of rows. Message thread. */
    int getNumRows() const { return m_rows.size(); }

    /** The progress (0 to 1) of the first row's task, or a zero when there is no row. Message thread. */
    const std::atomic<double>& getCurrentProgress() const;

    /** Adds a listener once; removes one. */
    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }

    /** Brings the rows up to date and tells the listeners now (the timer does so every tickMs). */
    void tick();

    static constexpr int tickMs = 100;

    void resized() override;

    JUCE_DECLARE_SINGLETON (TaskPanel, false)

private:
    TaskPanel();
    struct Ticker : public juce::Timer
    {
        explicit Ticker (TaskPanel& p) : panel (p) { }
        void timerCallback() override { panel.tick(); }
        TaskPanel& panel;
    };

    class Row;
    juce::OwnedArray<Row> m_rows;
    AsyncListenerList<Listener> m_listeners;
    Ticker m_ticker { *this };

    JUCE_DECLARE_NON_COPYABLE (TaskPanel)
};
