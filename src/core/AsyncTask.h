#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Runs one job that answers success on a thread of its own and hands the result to a completion
    function on the message thread. Start and destroy it on the message thread. */
class AsyncTask : public juce::Thread, private juce::AsyncUpdater
{
public:
    AsyncTask();

    /** Stops the thread (waiting a bounded time), and makes sure the completion is never called afterwards. */
    ~AsyncTask() override;

    /** Starts the job when the task is idle; while a job runs, both functions are dropped. */
    void start (std::function<bool()> job, std::function<void (bool)> completion);

    /** Runs the job on the task's thread and posts its result. */
    void run() override;

private:
    void handleAsyncUpdate() override;

    std::function<bool()> m_job;
    bool m_result = false;
    std::function<void (bool)> m_completion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncTask)
};
