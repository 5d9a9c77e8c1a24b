#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class DownloadManager;

/** One transfer of the download engine. What happens to the bytes is the subclass's business; the engine
    calls every callback on its own thread (see DownloadManager).

    The engine does not own its tasks: the creator keeps a task alive from addToQueue until its
    finishCallback has returned, or until the engine is destroyed. */
class DownloadFileTask
{
public:
    /** Hears of the bytes a task has newly received. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called by the task with the bytes it has newly received. */
        virtual void progress (DownloadFileTask* task, long long bytes) = 0;
    };

    DownloadFileTask() = default;
    virtual ~DownloadFileTask();

    /** The next piece of the body. Returning false ends the transfer as failed (the bytes were not taken). */
    virtual bool writeCallback (void* data, size_t size) = 0;

    /** Asked before every progress report; true ends the transfer as failed with libcurl code 42. */
    virtual bool cancelCallback() = 0;

    /** The expected body size (0 while not known) and the bytes received so far. */
    virtual void progressCallback (double total, double now) = 0;

    /** The engine has taken the task from its queue; the transfer is about to begin. */
    virtual void startCallback() = 0;

    /** The transfer has ended for whatever reason; m_failed is set and the task is free to be queued again. */
    virtual void finishCallback() = 0;

    /** One received header line with its line end (the status line included), not zero-terminated. */
    virtual void headerCallback (char* data, size_t size) = 0;

    /** Appends a listener unless it is null or already present (no lock). */
    void addListener (Listener* listener);

    /** The absolute URL to fetch. */
    juce::String m_url;

    /** False until the transfer ends; then true when it failed. */
    bool m_failed = false;

    /** Not owned. */
    juce::Array<Listener*> m_listeners;

protected:
    /** The transfer's libcurl easy handle (a CURL*) while the engine runs it, else null. Only for use from
        the callbacks, which run on the engine's thread (for example to pause and resume the transfer). */
    void* getCurlHandle() const noexcept { return m_curlHandle; }

    /** The engine that holds the task from addToQueue until just before finishCallback, else null. */
    DownloadManager* getManager() const noexcept { return m_manager; }

private:
    friend class DownloadManager;

    // The transfer's libcurl easy handle (CURL*), owned; empty while the task is not running.
    void* m_curlHandle = nullptr;
    // The engine that holds the task, or null.
    DownloadManager* m_manager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DownloadFileTask)
};

//==============================================================================
/** Moves many files at once with the libcurl multi interface: one thread of its own, named
    "DownloadManager", drives up to maxParallel transfers, multiplexed over HTTP/2 where a TLS server offers
    it (plain http, only ever from the local machine, stays HTTP/1.1).

    The thread ends once its queue is empty and nothing runs (at once, or after the idle time set with
    setIdleLinger); the next queued task starts it again.
    Only http and https are fetched, plain http only from the local machine; only a 2xx answer completes a
    transfer: any other status (a redirect included, which is not followed), a refused write and a stalled
    transfer all end it as failed, and the body of a non-2xx answer never reaches the task. */
class DownloadManager
{
public:
    /** shouldAbort may be empty; while it returns true no transfer starts and running ones end as failed. */
    DownloadManager (std::function<bool()> shouldAbort, int maxParallel);

    /** Stops the thread (transfers in progress end as failed); tasks still queued get no callback. */
    ~DownloadManager();

    /** Appends the task to the queue unless an engine holds it already; startNow starts the thread. */
    void addToQueue (DownloadFileTask* task, bool startNow);

    /** Starts the thread and blocks until it has ended: every queued task has run, or the abort function holds. */
    void runAndWait();

    /** A transfer slower than bytesPerSecond for `seconds` on end fails; 1 byte/s for 30 s unless changed.
        Applies to transfers that start afterwards. */
    void setLowSpeedLimit (int bytesPerSecond, int seconds);

    /** How long the thread stays, idle, for the next task before it ends (0, the default: it ends at once).
        A kept thread spares a transfer queued soon after another the start of a thread; runAndWait never
        waits for it. */
    void setIdleLinger (int milliseconds);

    /** Verifies servers against the certificates of this PEM file in place of the system's, for a local server
        with a certificate of its own. Applies to transfers that start afterwards. */
    void setCertificateAuthorities (const juce::File& pemFile);

    class Pimpl;

private:
    std::unique_ptr<Pimpl> m_pimpl;

    JUCE_DECLARE_NON_COPYABLE (DownloadManager)
};
