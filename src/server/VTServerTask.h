#pragma once

#include "core/VTIcomoonIcons.h"
#include "core/VTMap.h"
#include "server/VTHttpProgress.h"
#include "server/VTProgressItem.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

//==============================================================================
/** A text that one thread replaces while others read it: every read sees a whole text, never a
    half-written one.

    It stands where a plain juce::String field would: assign a juce::String (or a literal) to replace the
    text, and read it with get(), through the conversion to juce::String, or with == and !=. The text is
    swapped under a short lock; the previous text is released outside it. */
class VTAtomicString
{
public:
    VTAtomicString() = default;

    VTAtomicString (const VTAtomicString&) = delete;
    VTAtomicString& operator= (const VTAtomicString&) = delete;

    /** A copy of the current text. */
    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return text;
    }

    /** Replaces the whole text at once. */
    void set (juce::String newText) noexcept
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            text.swapWith (newText);
        }
        // newText now holds the old text, released here outside the lock.
    }

    /** Replaces the whole text at once. */
    VTAtomicString& operator= (const juce::String& newText) noexcept
    {
        set (newText);
        return *this;
    }

    /** A copy of the current text. */
    operator juce::String() const { return get(); }

    /** True when the current text is empty. */
    bool isEmpty() const { return get().isEmpty(); }

    /** Empties the text. */
    void clear() noexcept { set ({}); }

    friend bool operator== (const VTAtomicString& a, juce::StringRef b) { return a.get() == b; }
    friend bool operator!= (const VTAtomicString& a, juce::StringRef b) { return !(a == b); }

private:
    mutable juce::SpinLock lock;
    juce::String text;
};

//==============================================================================
/** A named background task with progress, messages and cancellation: the form in which every long
    operation runs, either on the task's own thread (start) or as a job of a juce::ThreadPool (runJob).

    A task must always be owned by a std::shared_ptr (create it with std::make_shared): every
    notification hands its listeners a shared pointer to the task, so a task that is not owned by one
    throws std::bad_weak_ptr when it is started, run, or asked to notify.

    Ownership while it runs:
    - on its own thread, the owner keeps a shared pointer while the job runs. Dropping the last one
      earlier asks the thread to exit and waits for the job without a time limit; taskFinished is then
      not sent, as there is no task left to hand over. A listener may drop the owner's pointer from
      taskFinished: the task is then released on the message thread (or, while quitting, a helper
      thread) once its thread has ended, never on its own thread. The job itself must never hold the
      last pointer to its task;
    - as a pool job, whoever adds the task to a pool keeps a shared pointer until the pool has let the
      job go (the pool holds a plain pointer and still uses it after runJob returns).

    Because the task is also a VTHttpProgress, the job can hand it to every request it makes: uploads
    report their amounts through progressCallback, and the request asks cancelCallback whether to stop. */
class VTServerTask : protected juce::Thread,
                     public juce::ThreadPoolJob,
                     public VTHttpProgress,
                     public std::enable_shared_from_this<VTServerTask>
{
public:
    /** Observers of a task; every operation receives the task and does nothing by default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The message, icon or file name changed. */
        virtual void taskMessageChanged (std::shared_ptr<VTServerTask>) { }

        /** The pending flag changed. */
        virtual void taskPendingStateChanged (std::shared_ptr<VTServerTask>) { }

        /** The task is about to run its job. */
        virtual void taskStarted (std::shared_ptr<VTServerTask>) { }

        /** The job has returned (succeeded, failed or after an abort). */
        virtual void taskFinished (std::shared_ptr<VTServerTask>) { }

        /** abort was called. */
        virtual void taskAborted (std::shared_ptr<VTServerTask>) { }
    };

    /** Names the thread and the pool job and keeps the job; starts nothing. */
    VTServerTask (std::function<bool (VTServerTask*)> job, const juce::String& name);

    /** Asks a still running own thread to exit and waits for it without a time limit. */
    ~VTServerTask() override;

    /** Calls the job, records whether it failed and tells the listeners taskFinished on this thread. */
    void run() override;

    /** Adds bytes to the processed count; with notify, recomputes and pushes the progress. */
    virtual void addProcessedDataSize (unsigned long long bytes, bool notify);

    /** Takes bytes back from the processed count, never below zero; with notify, recomputes and pushes
        the progress. */
    virtual void removeProcessedDataSize (unsigned long long bytes, bool notify);

    /** A request's upload amounts: pushes now / total, ignoring calls where either is 0. */
    void progressCallback (double total, double now) override;

    /** The pool's entry point: announces the start, runs the task on the pool's thread and finishes. A
        task aborted before its turn only announces taskFinished: its job does not run. */
    juce::ThreadPoolJob::JobStatus runJob() override;

    /** Announces the start on this thread, then runs the task on its own thread. */
    void start();

    /** Marks the task aborted, asks its thread and its pool job to stop and notifies taskAborted:
        synchronously with sendNotification, posted with sendNotificationAsync, otherwise not at all.
        It does not wait for the job. */
    void abort (juce::NotificationType notification);

    /** Clears the progress, the flags, the counts, the texts and the progress items for another run;
        keeps the job, the name, the listeners, the icon, the cancel id and m_shown. Notifies nobody. */
    void reset();

    /** Replaces the message and the icon, then posts taskMessageChanged. */
    void setMessage (const juce::String& message, VTIcomoonIcons::ICON icon);

    /** Replaces the file name; dontSendNotification tells nobody, sendNotificationAsync posts
        taskMessageChanged, any other value calls it on this thread. */
    void setFilename (const juce::String& filename, juce::NotificationType notification);

    /** Sets the pending flag, then posts taskPendingStateChanged. */
    void setPending (bool pending);

    /** True once the pool job has been asked to stop (abort does so); a job that runs in a pool tests it. */
    using juce::ThreadPoolJob::shouldExit;

    /** True while the task's own thread (see start) runs; a pool job tells it with isRunning(). */
    using juce::Thread::isThreadRunning;

    /** Waits for the task's own thread to end, up to the given milliseconds (-1: no limit); true when it
        has ended or never ran. */
    using juce::Thread::waitForThreadToExit;

    /** Adds a listener from any thread; null and listeners already present are ignored. */
    void addListener (Listener* listener);

    /** Removes a listener from any thread. */
    void removeListener (Listener* listener);

    /** Adds an item that receives every progress fraction; null and items already present are ignored.
        Not locked: add items before the task runs. */
    void addProgressListener (VTProgressItem* item);

    //==============================================================================
    // The task's thread writes the fields below that listeners on the message thread read: they are atomic.

    /** Last progress fraction computed, 0 to 1. */
    std::atomic<double> m_progress { 0.0 };

    /** Bytes done so far; several sub-tasks may add to it at once. */
    std::atomic<unsigned long long> m_processedDataSize { 0 };

    /** Bytes the job expects to move; 0 while the owner has not set it. */
    std::atomic<unsigned long long> m_totalDataSize { 0 };

    /** Number of sub-tasks (files) of a composite task, kept by its owner for its messages. */
    unsigned long long m_numOfSubTasks = 0;

    /** Set by the queue (or the task panel) while the task waits in or runs through it; the queue's worker
        clears it when the job ends while other threads read it. */
    std::atomic<bool> m_pending { false };

    /** Whether the task panel shows a row for the task; no operation of the task changes it. */
    bool m_shown = true;

    /** The job returned false. */
    std::atomic<bool> m_failed { false };

    /** abort was called. */
    std::atomic<bool> m_aborted { false };
    /** The job of the latest run has returned; set before taskFinished is told, cleared when start begins a
        new run and by reset. A listener that registers after the task began can read it once registered to
        learn whether it may already have missed taskFinished. */
    std::atomic<bool> m_ended { false };

    /** Status text shown for the task; read with get(), replaced whole by setMessage. */
    VTAtomicString m_message;

    /** The file (or the comma-joined files) being worked on; read with get(), replaced whole. */
    VTAtomicString m_filename;

    /** User-facing error text that the owner sets when the job fails; read with get(), replaced whole. */
    VTAtomicString m_errorText;

    /** The id under which an owner registers the task so that it can be cancelled by that id; empty
        after construction and kept by reset. */
    VTAtomicString m_cancelId;

    /** Glyph shown with the message; NONE shows no glyph. */
    std::atomic<VTIcomoonIcons::ICON> m_icon { VTIcomoonIcons::QUEUED };

    /** Observers of the task. */
    AsyncListenerList<Listener> m_listeners;

    /** Items that receive every progress fraction; not owned, not locked. */
    juce::Array<VTProgressItem*> m_progressItems;
    /** Held while a report is checked against m_aborted and given to the items, and while abort() marks the task. */
    juce::CriticalSection m_progressLock;

    /** The work: called with the task itself, returns true on success. */
    std::function<bool (VTServerTask*)> m_job;

private:
    std::shared_ptr<VTServerTask> selfForNotification();
    void pushProgress (double fraction);
    void pushProgressFromByteCounts();
    static void releaseOffThread (std::shared_ptr<VTServerTask> self);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTServerTask)
};
