/*
 * Turns the transfer positions that a request reports into byte counts and passes them up:
 * progressCallback asks TransferSteps for the bytes of a step, and addProcessedDataSize credits
 * them to the parent, to this task and to the item's display. Cancelling works the other way, as
 * cancelCallback also looks at the parent's state.
 */
#include "model/UpDownThread.h"

#include "model/VTMediaLibFile.h"

unsigned long long TransferSteps::nextStep (double total, double now, double& lastReported) noexcept
{
    // Written as negated comparisons so that a NaN amount also ends here.
    if (!(total > 0.0) || !(now > 0.0))
    {
        lastReported = 0.0;
        return 0;
    }

    // Multiplied before the division, so that exact percentages stay exact (29 %, not 28.999...).
    auto percent = [total] (double amount) { return (unsigned long long)(amount * 100.0 / total); };

    // With a total of 1000, moving from 290 to 295 stays at 29 percent and counts nothing; at 300
    // the step is 10 bytes.
    if (percent (now) == percent (lastReported) && now != total)
        return 0;

    // A position behind the last one (a restarted transfer) counts nothing rather than wrapping.
    const auto step = now > lastReported ? (unsigned long long)(now - lastReported) : 0ull;
    lastReported = now;
    return step;
}

//==============================================================================
UpDownThread::UpDownThread (std::function<bool (VTServerTask*)> job, const juce::String& name, VTServerTask* parentTask,
                            VTMediaLibFile* file)
    : VTServerTask (std::move (job), name), m_parentTask (parentTask), m_file (file)
{
}

void UpDownThread::addProcessedDataSize (unsigned long long bytes, bool notify)
{
    if (m_parentTask != nullptr)
        m_parentTask->addProcessedDataSize (bytes, notify);

    VTServerTask::addProcessedDataSize (bytes, notify);

    if (m_file != nullptr)
        m_file->setProgress ((float)m_progress, juce::sendNotificationAsync);
}

void UpDownThread::progressCallback (double total, double now)
{
    if (const auto step = TransferSteps::nextStep (total, now, m_lastReported); step > 0)
        addProcessedDataSize (step, true);
}

bool UpDownThread::cancelCallback()
{
    if (m_aborted || shouldExit())
        return true;

    return m_parentTask != nullptr && (m_parentTask->m_aborted || m_parentTask->shouldExit());
}
