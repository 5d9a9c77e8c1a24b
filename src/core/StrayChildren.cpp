#include "core/StrayChildren.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The program name and the parent of a process, read from its /proc stat line; false when it is gone. */
bool readStat (const juce::File& stat, juce::String& name, pid_t& parent)
{
    const auto line = stat.loadFileAsString();
    const auto open = line.indexOfChar ('(');
    const auto close = line.lastIndexOfChar (')');

    if (open < 0 || close < open)
        return false;

    name = line.substring (open + 1, close);
    auto fields = juce::StringArray::fromTokens (line.substring (close + 1), " ", {});
    fields.removeEmptyStrings();

    // After the name: the state, then the parent's id.
    if (fields.size() < 2)
        return false;

    parent = (pid_t)fields[1].getIntValue();
    return true;
}

/** Ended: waited for now. Running: false, and left as it is. */
bool reapIfEnded (pid_t pid)
{
    int status = 0;
    pid_t result = 0;

    while ((result = ::waitpid (pid, &status, WNOHANG)) < 0 && errno == EINTR)
    {
    }

    // -1 (ECHILD): not a child any more, someone waited for it.
    return result != 0;
}
} // namespace

StrayChildren::StrayChildren (juce::StringArray programNames) : m_names (std::move (programNames))
{
}

StrayChildren::~StrayChildren()
{
    {
        const std::lock_guard<std::mutex> lock (m_mutex);
        m_ending = true;

        // Not waited for yet, so each id still names that child (running or ended).
        for (auto pid : m_waiting)
            ::kill (pid, SIGTERM);
    }

    m_changed.notify_all();

    if (m_thread.joinable())
    {
        {
            std::unique_lock<std::mutex> lock (m_mutex);

            if (!m_changed.wait_for (lock, std::chrono::seconds (2), [this] { return m_waiting.empty(); }))
                for (auto pid : m_waiting)
                    ::kill (pid, SIGKILL);
        }

        m_thread.join();
        return;
    }

    // No thread was started: they are waited for here.
    for (auto pid : m_waiting)
    {
        ::kill (pid, SIGKILL);

        while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }
}

std::vector<pid_t> StrayChildren::childrenOf (pid_t parent, const juce::StringArray& programNames)
{
    std::vector<pid_t> children;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (!name.containsOnly ("0123456789"))
            continue;

        juce::String program;
        pid_t parentOfEntry = 0;

        if (readStat (entry.getFile().getChildFile ("stat"), program, parentOfEntry) && parentOfEntry == parent
            && programNames.contains (program))
            children.push_back ((pid_t)name.getIntValue());
    }

    return children;
}

void StrayChildren::collect()
{
    bool startThread = false;

    {
        const std::lock_guard<std::mutex> lock (m_mutex);

        if (m_ending)
            return;

        for (auto pid : childrenOf (::getpid(), m_names))
        {
            if (std::find (m_waiting.begin(), m_waiting.end(), pid) != m_waiting.end() || reapIfEnded (pid))
                continue;

            m_waiting.push_back (pid);
        }

        startThread = !m_waiting.empty() && !m_thread.joinable();
    }

    if (startThread)
    {
        try
        {
            m_thread = std::thread ([this] { waitForChildren(); });
        }
        catch (const std::system_error&)
        {
            // No thread: the children are waited for when this object goes.
        }
    }

    m_changed.notify_all();
}

size_t StrayChildren::numWaiting() const
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    return m_waiting.size();
}

void StrayChildren::waitForChildren()
{
    for (;;)
    {
        pid_t next = 0;

        {
            std::unique_lock<std::mutex> lock (m_mutex);
            m_changed.wait (lock, [this] { return m_ending || !m_waiting.empty(); });

            if (m_waiting.empty())
                return;

            next = m_waiting.front();
        }

        // Until it ends, without waiting for it yet: until then its id cannot go to another process, so the
        // destructor may still send it a signal.
        siginfo_t info {};

        while (::waitid (P_PID, (id_t)next, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
        {
        }

        {
            const std::lock_guard<std::mutex> lock (m_mutex);
            reapIfEnded (next);
            m_waiting.erase (std::find (m_waiting.begin(), m_waiting.end(), next));
        }

        m_changed.notify_all();
    }
}
