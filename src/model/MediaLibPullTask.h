#pragma once

#include "server/VTServerTask.h"

#include <memory>
#include <unordered_set>

class VTMediaLibFile;

//==============================================================================
/** The composite task of a batch of uploads, imports or downloads.

    The owner fills the items, the sub-tasks (one per item, each with this task as its listener and
    usually an UpDownThread) and the byte total, then runs the sub-tasks in the task's own pool. The task
    sums the sub-tasks' byte progress into its own, shows the names of the running sub-tasks as its file
    name, keeps the finished sub-tasks so that failed ones can be run again, and calls its post action
    once when it is destroyed.

    Byte accounting: each sub-task counts its bytes into this task as they move. A sub-task that ends
    cleanly without having reported any byte adds its whole total at its end; one that fails, is aborted
    or stopped takes back what it had added. A sub-task handed to the pool again starts counting from 0,
    so that no byte is counted twice and the sum never runs past what really moved. */
class MediaLibPullTask : public VTServerTask, public VTServerTask::Listener
{
public:
    /** The kind of batch; the owner's messages only tell 0 (uploads and imports) from the rest. */
    enum MediaTaskType
    {
        UPLOAD = 0,
        DOWNLOAD = 2
    };

    /** A follow-up that the pull task calls once, from its destructor. */
    class PostTaskAction
    {
    public:
        virtual ~PostTaskAction() = default;

        /** The pull task has ended and is being destroyed; its items are still listed. */
        virtual void taskCompleted (MediaLibPullTask* task) = 0;
    };

    /** A task named "MediaLibPullTask" with the job; no pool, no post action, every list empty. */
    MediaLibPullTask (std::function<bool (VTServerTask*)> job, MediaTaskType type);

    /** Stops the job and the pool (waiting without a time limit), calls the post action, then clears the
        progress shown by every item. */
    ~MediaLibPullTask() override;

    /** A sub-task started: its file name joins the task's file name. */
    void taskStarted (std::shared_ptr<VTServerTask> subTask) override;

    /** A sub-task ended: its file name leaves the task's file name, it joins the finished list and its
        bytes are settled (see the class description). A sub-task is settled once per run. */
    void taskFinished (std::shared_ptr<VTServerTask> subTask) override;

    /** The same as taskFinished. */
    void taskAborted (std::shared_ptr<VTServerTask> subTask) override;

    /** The number of finished sub-tasks whose job failed. */
    int getNumOfFailedSubTasks();

    /** Takes every failed sub-task out of the finished list, clears its failed flag, error text and byte
        counts, and hands it to the pool again (the pool does not delete it). */
    void resetFailedSubTasks();

    /** Under m_subTasksLock: makes the pool when there is none, with one thread per physical processor
        core but no more than there are sub-tasks, and hands it every sub-task that is not in it yet (the
        pool does not delete them). Does nothing without sub-tasks. */
    void startSubTasks();

    //==============================================================================
    /** The kind given to the constructor. */
    const MediaTaskType m_taskType;

    /** Taken by the owner while it fills m_subTasks and hands them to the pool. */
    juce::CriticalSection m_subTasksLock;

    /** Guards m_finishedSubTasks and m_currentFileNames. */
    juce::CriticalSection m_finishedLock;

    /** The sub-tasks; they stay alive here while the pool, which holds plain pointers, runs them. */
    juce::Array<std::shared_ptr<VTServerTask>> m_subTasks;

    /** Sub-tasks that ended (finished or aborted), in the order in which they ended. */
    juce::Array<std::shared_ptr<VTServerTask>> m_finishedSubTasks;

    /** The items of the batch; not owned. */
    juce::Array<VTMediaLibFile*> m_files;

    /** Runs the sub-tasks; made by the owner (see startSubTasks). */
    std::unique_ptr<juce::ThreadPool> m_threadPool;

    /** File names of the running sub-tasks, in start order. */
    juce::StringArray m_currentFileNames;

    /** Called once from the destructor, when set. */
    std::shared_ptr<PostTaskAction> m_postTaskAction;

    /** The items of a download whose file arrived but whose record could not be written, under m_finishedLock:
        their download has not succeeded. Only compared, never followed. */
    std::unordered_set<const VTMediaLibFile*> m_unrecordedFiles;

private:
    void settle (const std::shared_ptr<VTServerTask>& subTask);
    void stopPool();

    JUCE_DECLARE_NON_COPYABLE (MediaLibPullTask)
};

/** Clears the progress that an item shows (−1, posted to its listeners), and that of every item in a
    folder's content, at any depth. Null is ignored. */
void updateFileProgress (VTMediaLibFile* file);
