#include "server/DownloadManager.h"

#include "core/CurlRules.h"
#include "core/UrlPolicy.h"
#include "core/VTLogger.h"
#include "core/VTMap.h"

#include <VTVersion.h>
#include <curl/curl.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <pthread.h>
#include <queue>

namespace
{
const juce::String& userAgentCopy()
{
    static const juce::String userAgent = juce::String (VT_APP_NAME) + "/" + VT_APP_VERSION;
    return userAgent;
}

const juce::String& originHeader()
{
    static const juce::String header = "Origin: " + userAgentCopy();
    return header;
}

bool initialiseCurl()
{
    static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}
} // namespace

//==============================================================================
DownloadFileTask::~DownloadFileTask()
{
    curl_easy_cleanup (static_cast<CURL*> (m_curlHandle));
}

void DownloadFileTask::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

//==============================================================================
class DownloadManager::Pimpl : public juce::Thread
{
public:
    Pimpl (std::function<bool()> shouldAbort, int maxParallel)
        : juce::Thread ("DownloadManager"), m_shouldAbort (std::move (shouldAbort)), m_maxParallel (maxParallel)
    {
        initialiseCurl();
        m_multiHandle = curl_multi_init();
        curl_multi_setopt (m_multiHandle, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);

        // One list for every transfer: libcurl only reads it, and it outlives every handle.
        m_headers = curl_slist_append (nullptr, originHeader().toRawUTF8());
    }

    ~Pimpl() override
    {
        abortAndRemoveAllTasks();

        // Dropped tasks get no callback, but they are free to be queued elsewhere.
        const juce::ScopedLock sl (m_queueLock);

        for (; !m_queue.empty(); m_queue.pop())
            m_queue.front()->m_manager = nullptr;

        curl_multi_cleanup (m_multiHandle);
        curl_slist_free_all (m_headers);
    }

    void run() override
    {
        // libcurl is told not to touch signal handlers (NOSIGNAL saves two system calls per transfer and
        // pass); a peer that closes its socket must then not end the process with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);

        // When the thread last found itself with nothing to do (0 while it has work).
        double idleSince = 0;

        for (;;)
        {
            int idleWaitMs = -1;

            if (numInProgress() < 1)
            {
                if (endIfIdle (idleSince, idleWaitMs))
                    return;
            }
            else
            {
                idleSince = 0;
            }

            startTransfers();

            long timeoutMs = -1;
            curl_multi_timeout (m_multiHandle, &timeoutMs);
            int waitMs = (timeoutMs >= 0 && timeoutMs < 2000) ? (int)timeoutMs : 1000;

            // An idle thread looks again when its time is up.
            if (idleWaitMs >= 0)
                waitMs = juce::jmin (waitMs, idleWaitMs);

            // Sleeps on the transfers' sockets (or just the time when there are none); addToQueue and the
            // destructor cut the wait short with curl_multi_wakeup.
            if (curl_multi_poll (m_multiHandle, nullptr, 0, waitMs, nullptr) == CURLM_OK)
            {
                int running = 0;

                if (curl_multi_perform (m_multiHandle, &running) != CURLM_OK)
                {
                    // Transfers stay registered: they go on when the thread next runs.
                    markEnded();
                    return;
                }
            }

            collectFinishedTransfers();

            if (threadShouldExit() || shouldAbortNow())
                abortAndRemoveAllTasks();
        }
    }

    /** Starts the thread, or wakes it when it runs. A thread that has decided to end is waited for and
        started anew, so that a task queued at that very moment is not left behind. */
    void start()
    {
        {
            const juce::ScopedLock sl (m_queueLock);

            if (m_threadActive)
            {
                curl_multi_wakeup (m_multiHandle);
                return;
            }

            m_threadActive = true;
        }

        // A thread that decided to end holds no lock and calls nothing any more: it is gone in a moment.
        while (isThreadRunning())
            juce::Thread::yield();

        if (!startThread())
            markEnded();
    }

    /** Blocks until the thread has decided to end and is gone: woken when it decides, and looking every 2 ms. */
    void waitUntilEnded()
    {
        for (;;)
        {
            {
                const juce::ScopedLock sl (m_queueLock);

                if (!m_threadActive)
                    break;
            }

            m_ended.wait (2);
        }

        waitForThreadToExit (-1);
    }

    void runAndWait()
    {
        ++m_waiters;
        start();
        waitUntilEnded();
        --m_waiters;
    }

    void stop()
    {
        signalThreadShouldExit();
        curl_multi_wakeup (m_multiHandle);
        waitForThreadToExit (-1);
    }

    void finishTask (DownloadFileTask* task, CURLcode code)
    {
        task->m_failed = code != CURLE_OK;

        if (code != CURLE_OK)
            VTLogger::writeToLog ("finishTask, code " + juce::String ((int)code), LogLevel::Error);

        curl_easy_cleanup (static_cast<CURL*> (task->m_curlHandle));
        task->m_curlHandle = nullptr;

        {
            // addToQueue reads it under the same lock from other threads.
            const juce::ScopedLock sl (m_queueLock);
            task->m_manager = nullptr;
        }

        task->finishCallback();
    }

    void abortAndRemoveAllTasks()
    {
        const juce::ScopedWriteLock sl (m_runningTasks.getLock());

        for (auto& [handle, task] : m_runningTasks.getMap())
        {
            curl_multi_remove_handle (m_multiHandle, static_cast<CURL*> (handle));
            finishTask (task, CURLE_ABORTED_BY_CALLBACK);
        }

        m_runningTasks.getMap().clear();
    }

    static bool isSuccessStatus (long status) { return status >= 200 && status <= 299; }

    static long responseStatus (CURL* handle)
    {
        long status = 0;
        curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // The callbacks are called from libcurl's C code: an exception from a task ends its transfer as failed
    // and goes no further.

    static size_t staticCurlWriteToFile (char* data, size_t size, size_t count, void* task) noexcept
    {
        const auto bytes = size * count;
        auto* t = static_cast<DownloadFileTask*> (task);

        // Only a 2xx answer is the file: the body of a redirect or of any other answer never reaches the
        // task. A short count makes libcurl end the transfer with a write error.
        if (!isSuccessStatus (responseStatus (static_cast<CURL*> (t->m_curlHandle))))
            return 0;

        try
        {
            return t->writeCallback (data, bytes) ? bytes : 0;
        }
        catch (...)
        {
            return 0;
        }
    }

    static int staticCurlDownloadProgress (void* task, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                           curl_off_t) noexcept
    {
        auto* t = static_cast<DownloadFileTask*> (task);

        if (t == nullptr)
            return 0;

        try
        {
            if (t->cancelCallback())
                return -1;

            t->progressCallback ((double)downloadTotal, (double)downloadNow);
            return 0;
        }
        catch (...)
        {
            return -1;
        }
    }

    static size_t staticCurlHeader (char* data, size_t size, size_t count, void* task) noexcept
    {
        const auto bytes = size * count;

        try
        {
            static_cast<DownloadFileTask*> (task)->headerCallback (data, bytes);
            return bytes;
        }
        catch (...)
        {
            return 0;
        }
    }

    std::function<bool()> m_shouldAbort;
    int m_maxParallel;
    CURLM* m_multiHandle = nullptr;
    juce::CriticalSection m_queueLock;
    std::queue<DownloadFileTask*> m_queue;
    VTUnorderedMap<void*, DownloadFileTask*> m_runningTasks;

    // From the moment the thread is started until it decides to end; guarded by m_queueLock.
    bool m_threadActive = false;
    std::atomic<int> m_idleLingerMs { 0 };
    // Callers of runAndWait waiting now: the thread then ends as soon as it is idle.
    std::atomic<int> m_waiters { 0 };
    std::atomic<long> m_lowSpeedLimit { 1 };
    std::atomic<long> m_lowSpeedTime { 30 };
    juce::String m_certificateAuthorities; // guarded by m_queueLock
    // Signalled when the thread decides to end (a waiter of runAndWait need not wait for its next look).
    juce::WaitableEvent m_ended;
    curl_slist* m_headers = nullptr;

private:
    bool shouldAbortNow() const { return m_shouldAbort != nullptr && m_shouldAbort(); }

    int numInProgress() const
    {
        const juce::ScopedReadLock sl (m_runningTasks.getLock());
        return (int)m_runningTasks.getMap().size();
    }

    void markEnded()
    {
        {
            const juce::ScopedLock sl (m_queueLock);
            m_threadActive = false;
        }

        m_ended.signal();
    }

    /** Decides, with nothing in progress, whether the thread ends; the queue is read under its lock, so that
        a task queued meanwhile either is seen here or finds the thread marked as ended and starts it anew.
        An empty queue ends the thread once it has been idle for the linger time; until then waitMs says how
        long it may sleep. */
    bool endIfIdle (double& idleSince, int& waitMs)
    {
        const bool stopping = threadShouldExit() || shouldAbortNow();
        const juce::ScopedLock sl (m_queueLock);

        if (!stopping && !m_queue.empty())
        {
            idleSince = 0;
            return false;
        }

        const int linger = m_idleLingerMs.load();

        if (!stopping && linger > 0 && m_waiters.load() == 0)
        {
            const double now = juce::Time::getMillisecondCounterHiRes();

            if (idleSince <= 0)
                idleSince = now;

            const double left = idleSince + linger - now;

            if (left > 0)
            {
                waitMs = juce::jlimit (1, linger, (int)std::ceil (left));
                return false;
            }
        }

        m_threadActive = false;
        m_ended.signal();
        return true;
    }

    void startTransfers()
    {
        const int room = m_maxParallel - numInProgress();

        if (room <= 0 || threadShouldExit() || shouldAbortNow())
            return;

        for (int i = 0; i < room; ++i)
        {
            DownloadFileTask* task = nullptr;
            juce::String certificateAuthorities;

            // The queue's lock is held only to take the task: the set-up below (a file made for it) would
            // otherwise keep the thread that queues the next tasks waiting.
            {
                const juce::ScopedLock sl (m_queueLock);

                if (m_queue.empty())
                    return;

                task = m_queue.front();
                m_queue.pop();
                certificateAuthorities = m_certificateAuthorities;
            }

            startTransfer (task, certificateAuthorities);
        }
    }

    /** Sets up, registers, announces and adds the transfer of a task taken from the queue. Only this thread
        holds it meanwhile: it is in neither the queue nor the running transfers, and its m_manager is still
        set, so that it cannot be queued again. */
    void startTransfer (DownloadFileTask* task, const juce::String& certificateAuthorities)
    {
        curl_easy_cleanup (static_cast<CURL*> (task->m_curlHandle));
        auto* handle = CurlRules::newEasyHandle();
        task->m_curlHandle = handle;

        if (handle == nullptr)
        {
            finishTask (task, CURLE_OUT_OF_MEMORY);
            return;
        }

        // HTTP/2 where TLS offers it; plain http (only ever this machine) stays HTTP/1.1 without asking for an
        // upgrade on every request, which no local server takes and each would have to read.
        curl_easy_setopt (handle, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS);

        // Over TLS a new transfer waits for the connection being made to say whether it multiplexes (it knows
        // once the handshake is done). Over plain http it never does: a waiting transfer would not even be asked
        // for until the first answer on that connection had come whole, so one answer held back by the server
        // would hold back every transfer queued beside it, with no time limit of their own.
        if (task->m_url.startsWithIgnoreCase ("https:"))
            curl_easy_setopt (handle, CURLOPT_PIPEWAIT, 1L);
        curl_easy_setopt (handle, CURLOPT_URL, task->m_url.toRawUTF8());
        curl_easy_setopt (handle, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, staticCurlWriteToFile);
        curl_easy_setopt (handle, CURLOPT_WRITEDATA, task);
        curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, staticCurlDownloadProgress);
        curl_easy_setopt (handle, CURLOPT_XFERINFODATA, task);
        curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, staticCurlHeader);
        curl_easy_setopt (handle, CURLOPT_HEADERDATA, task);

        // An error page is never handed on as the file: 4xx and 5xx end the transfer before any body.
        curl_easy_setopt (handle, CURLOPT_FAILONERROR, 1L);
        // https anywhere, plain http only on this machine: libcurl refuses any other URL at once, before a
        // connection is made (an allowed plain-http URL is a loopback one).
        curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, UrlPolicy::isAllowed (task->m_url) ? "http,https" : "https");
        // A stalled server must not hold a transfer for ever.
        curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, m_lowSpeedLimit.load());
        curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, m_lowSpeedTime.load());

        if (certificateAuthorities.isNotEmpty())
            curl_easy_setopt (handle, CURLOPT_CAINFO, certificateAuthorities.toRawUTF8());

        m_runningTasks.set (handle, task);
        task->startCallback();

        if (curl_multi_add_handle (m_multiHandle, handle) != CURLM_OK)
        {
            m_runningTasks.remove (handle);
            finishTask (task, CURLE_FAILED_INIT);
        }
    }

    void collectFinishedTransfers()
    {
        int left = 0;

        while (auto* message = curl_multi_info_read (m_multiHandle, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;

            // The message goes with the handle's removal; keep what it says first.
            auto* handle = message->easy_handle;
            auto result = message->data.result;
            curl_multi_remove_handle (m_multiHandle, handle);

            // Only a 2xx answer completes a download: a redirect (not followed) is no file, whether its body
            // was empty or refused by the write callback.
            if ((result == CURLE_OK || result == CURLE_WRITE_ERROR) && !isSuccessStatus (responseStatus (handle)))
                result = CURLE_HTTP_RETURNED_ERROR;

            auto* task = m_runningTasks.get (handle, nullptr);

            if (task == nullptr)
                continue;

            m_runningTasks.remove (handle);
            finishTask (task, result);
        }
    }
};

//==============================================================================
DownloadManager::DownloadManager (std::function<bool()> shouldAbort, int maxParallel)
    : m_pimpl (std::make_unique<Pimpl> (std::move (shouldAbort), maxParallel))
{
}

DownloadManager::~DownloadManager()
{
    m_pimpl->stop();
    m_pimpl.reset();
}

void DownloadManager::addToQueue (DownloadFileTask* task, bool startNow)
{
    if (task == nullptr)
        return;

    {
        const juce::ScopedLock sl (m_pimpl->m_queueLock);

        // A task is never queued twice.
        if (task->m_manager != nullptr)
            return;

        task->m_manager = this;
        m_pimpl->m_queue.push (task);
    }

    if (startNow)
        m_pimpl->start();
}

void DownloadManager::runAndWait()
{
    m_pimpl->runAndWait();
}

void DownloadManager::setIdleLinger (int milliseconds)
{
    m_pimpl->m_idleLingerMs = juce::jmax (0, milliseconds);
}

void DownloadManager::setLowSpeedLimit (int bytesPerSecond, int seconds)
{
    m_pimpl->m_lowSpeedLimit = bytesPerSecond;
    m_pimpl->m_lowSpeedTime = seconds;
}

void DownloadManager::setCertificateAuthorities (const juce::File& pemFile)
{
    const juce::ScopedLock sl (m_pimpl->m_queueLock);
    m_pimpl->m_certificateAuthorities = pemFile.getFullPathName();
}
