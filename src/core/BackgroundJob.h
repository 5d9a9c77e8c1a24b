#pragma once

#include <functional>
#include <mutex>
#include <thread>

/** One piece of work run on a thread of its own as early as possible, that whoever needs its result waits for:
    pictures and lists made while the application or a window starts, so that the first view asking for them does
    not make them on the message thread. Destroying it waits for the work. Any thread. */
class BackgroundJob
{
public:
    BackgroundJob() = default;
    ~BackgroundJob() { wait(); }

    /** Starts the work on a thread of its own; nothing while the work started before is not waited for. */
    void start (std::function<void()> work)
    {
        const std::lock_guard<std::mutex> guard (m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread (std::move (work));
    }

    /** Returns once the work started is done; at once when none is under way. */
    void wait()
    {
        const std::lock_guard<std::mutex> guard (m_lock);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_lock; // held while the work is waited for
    std::thread m_thread;

    BackgroundJob (const BackgroundJob&) = delete;
    BackgroundJob& operator= (const BackgroundJob&) = delete;
};
