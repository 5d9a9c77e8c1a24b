#include "server/VTServerTask.h"

#include "core/DetachedJob.h"
#include "core/VTLogger.h"


VTServerTask::VTServerTask (std::function<bool (VTServerTask*)> job, const juce::String& name)
    : juce::Thread (name), juce::ThreadPoolJob (name), m_job (std::move (job))
{
}

VTServerTask::~VTServerTask()
{
    // Stop the own thread here, while the members its job uses still exist; juce::Thread's destructor
    // would only do it after they are gone. The task is never released on its own thread (see run),
    // where this wait could not end.
    jassert (juce::Thread::getCurrentThread() != this);

    if (juce::Thread::getCurrentThread() != this)
        stopThread (-1);
}

//==============================================================================
void VTServerTask::start()
{
    setMessage ("Starting...", VTIcomoonIcons::NONE);
    m_listeners.call (&Listener::taskStarted, shared_from_this());

    if (!isThreadRunning())
        m_ended = false;

    startThread();
}

juce::ThreadPoolJob::JobStatus VTServerTask::runJob()
{
    // Aborted while it waited in the queue: the job never runs; its end is still announced.
    if (m_aborted)
    {
        if (auto self = selfForNotification())
            m_listeners.call (&Listener::taskFinished, self);

        return jobHasFinished;
    }

    setMessage ("Starting...", VTIcomoonIcons::NONE);
    m_listeners.call (&Listener::taskStarted, shared_from_this());
    run();
    return jobHasFinished;
}

void VTServerTask::run()
{
    m_failed = !m_job (this);
    m_ended = true;

    // Empty when the last owner let go while the job ran: the task is being destroyed and waits for
    // this thread, so there is no one left to tell.
    auto self = selfForNotification();

    if (self == nullptr)
        return;

    m_listeners.call (&Listener::taskFinished, self);

    // A listener may have dropped the owner's pointer, leaving ours as the last one. Releasing it here
    // would destroy the task on its own thread, which cannot wait for itself.
    if (juce::Thread::getCurrentThread() == this)
        releaseOffThread (std::move (self));
}

void VTServerTask::releaseOffThread (std::shared_ptr<VTServerTask> self)
{
    // Shared, so that we still hold it if the message is refused (and discarded) while quitting.
    auto holder = std::make_shared<std::shared_ptr<VTServerTask>> (std::move (self));

    if (juce::MessageManager::callAsync ([holder] { holder->reset(); }))
        return;

    if (!DetachedJob::start ([holder] { holder->reset(); }))
    {
        VTLogger::writeToLog ("VTServerTask: could not hand over the release of a finished task", Error);
        jassertfalse;
    }
}

std::shared_ptr<VTServerTask> VTServerTask::selfForNotification()
{
    auto weakSelf = weak_from_this();

    if (auto self = weakSelf.lock())
        return self;

    // A weak pointer that shares no owner at all: the task was never owned by a shared pointer.
    const std::weak_ptr<VTServerTask> none;
    const bool neverOwned = !weakSelf.owner_before (none) && !none.owner_before (weakSelf);

    if (neverOwned)
        throw std::bad_weak_ptr();

    return nullptr;
}

//==============================================================================
void VTServerTask::abort (juce::NotificationType notification)
{
    {
        // Waits for a report being given: once this returns, none reaches the items.
        const juce::ScopedLock sl (m_progressLock);
        m_aborted = true;
    }

    signalThreadShouldExit();
    signalJobShouldExit();

    if (notification == juce::sendNotification)
    {
        if (auto self = selfForNotification())
            m_listeners.call (&Listener::taskAborted, self);
    }
    else if (notification == juce::sendNotificationAsync)
    {
        if (auto self = selfForNotification())
            m_listeners.callAsync (&Listener::taskAborted, self);
    }
}

void VTServerTask::reset()
{
    m_progress = 0.0;
    m_processedDataSize = 0;
    m_failed = false;
    m_aborted = false;
    m_ended = false;
    m_totalDataSize = 0;
    m_numOfSubTasks = 0;
    m_pending = false;
    m_message.clear();
    m_filename.clear();
    m_errorText.clear();
    m_progressItems.clear();
}

void VTServerTask::setMessage (const juce::String& message, VTIcomoonIcons::ICON icon)
{
    m_message = message;
    m_icon = icon;

    if (auto self = selfForNotification())
        m_listeners.callAsync (&Listener::taskMessageChanged, self);
}

void VTServerTask::setFilename (const juce::String& filename, juce::NotificationType notification)
{
    m_filename = filename;

    if (notification == juce::dontSendNotification)
        return;

    if (auto self = selfForNotification())
    {
        if (notification == juce::sendNotificationAsync)
            m_listeners.callAsync (&Listener::taskMessageChanged, self);
        else
            m_listeners.call (&Listener::taskMessageChanged, self);
    }
}

void VTServerTask::setPending (bool pending)
{
    m_pending = pending;

    if (auto self = selfForNotification())
        m_listeners.callAsync (&Listener::taskPendingStateChanged, self);
}

void VTServerTask::addListener (Listener* listener)
{
    m_listeners.add (listener);
}

void VTServerTask::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

void VTServerTask::addProgressListener (VTProgressItem* item)
{
    if (item != nullptr)
        m_progressItems.addIfNotAlreadyThere (item);
}

//==============================================================================
void VTServerTask::addProcessedDataSize (unsigned long long bytes, bool notify)
{
    m_processedDataSize += bytes;

    if (notify)
        pushProgressFromByteCounts();
}

void VTServerTask::removeProcessedDataSize (unsigned long long bytes, bool notify)
{
    // Clamped at zero: a retried or failed sub-task may take back more than it managed to add, and an
    // unsigned count that wrapped would read as a finished transfer.
    auto current = m_processedDataSize.load();

    while (!m_processedDataSize.compare_exchange_weak (current, current > bytes ? current - bytes : 0))
    {
    }

    if (notify)
        pushProgressFromByteCounts();
}

void VTServerTask::progressCallback (double total, double now)
{
    if (total == 0.0 || now == 0.0)
        return;

    pushProgress (juce::jlimit (0.0, 1.0, now / total));
}

void VTServerTask::pushProgressFromByteCounts()
{
    const auto total = m_totalDataSize.load();
    const auto fraction = total == 0 ? 0.0 : (double)m_processedDataSize.load() / (double)total;
    pushProgress (juce::jmin (fraction, 1.0));
}

void VTServerTask::pushProgress (double fraction)
{
    m_progress = fraction;

    // An aborted task's items have been given back their idle state by whoever stopped it: a transfer still
    // reporting its bytes must not show them as downloading again. Checked and given under the lock abort() takes,
    // so that no report that passed the check lands after the abort.
    const juce::ScopedLock sl (m_progressLock);

    if (m_aborted)
        return;

    for (int i = m_progressItems.size(); --i >= 0;)
        m_progressItems.getUnchecked (i)->setProgress ((float)fraction, juce::sendNotificationAsync);
}
