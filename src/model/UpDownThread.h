#pragma once

#include "server/VTServerTask.h"

class VTMediaLibFile;

/** The sub-task of one item inside a MediaLibPullTask: forwards its byte progress to the pull task and to
    the item's progress display, and lets its requests stop as soon as it or the pull task is stopped. */
class UpDownThread : public VTServerTask
{
public:
    /** A task with the job and the name; parentTask and file are not owned. */
    UpDownThread (std::function<bool (VTServerTask*)> job, const juce::String& name, VTServerTask* parentTask,
                  VTMediaLibFile* file);

    /** Adds the bytes to the parent task first, then to its own count (pushing its fraction with notify),
        and in every case shows its fraction on the item. */
    void addProcessedDataSize (unsigned long long bytes, bool notify) override;

    /** A request's upload amounts, counted in steps of at least one whole percent. */
    void progressCallback (double total, double now) override;

    /** True once this task or the parent task is aborted or its pool job asked to stop. */
    bool cancelCallback() override;

    /** The transfer position at the last counted step. */
    double m_lastReported = 0.0;

    /** The composite task; not owned. */
    VTServerTask* m_parentTask = nullptr;

    /** The item; not owned. */
    VTMediaLibFile* m_file = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (UpDownThread)
};

namespace TransferSteps
{
/** The whole-percent step rule of transfers: given the transfer's total and current amounts and the
    position of the last step, answers the bytes to count now (0 for none) and moves lastReported.

    Zeros (libcurl's first reports) set lastReported back to 0, so each transfer counts from 0. A step is
    taken when the whole percentage changes or the last byte arrives; a position that went backwards
    counts nothing. The steps of one transfer add up to the bytes moved. */
unsigned long long nextStep (double total, double now, double& lastReported) noexcept;
} // namespace TransferSteps
