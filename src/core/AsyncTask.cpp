#include "core/AsyncTask.h"

#include "core/VTLogger.h"

AsyncTask::AsyncTask() : juce::Thread ("SamplerMainEditor::Task")
{
}

AsyncTask::~AsyncTask()
{
    signalThreadShouldExit();

    if (!waitForThreadToExit (1000))
    {
        // Killing a thread in the middle of a request leaves its locks and handles broken, so the job
        // is allowed to finish; its result is dropped below.
        VTLogger::writeToLog ("AsyncTask: the job did not stop within 1000 ms; waiting for it to return", LogLevel::Error);
        waitForThreadToExit (-1);
    }

    cancelPendingUpdate();
    m_job = nullptr;
    m_completion = nullptr;
}

void AsyncTask::start (std::function<bool()> job, std::function<void (bool)> completion)
{
    if (isThreadRunning())
        return;

    // A completion of the previous run that is still queued belongs to the previous functions.
    handleUpdateNowIfNeeded();

    m_job = std::move (job);
    m_completion = std::move (completion);
    startThread();
}

void AsyncTask::run()
{
    m_result = m_job != nullptr && m_job();
    triggerAsyncUpdate();
}

void AsyncTask::handleAsyncUpdate()
{
    if (m_completion != nullptr)
        m_completion (m_result);
}
