#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** Waits for the children of this process that their starter stopped waiting for.

    The framework reads desktop settings by running small programs ("gsettings", "dconf") and lets them go
    when they have not answered within 200 ms: nobody waits for them then, and each stays behind as a zombie
    for the rest of the process's life. collect() takes over those children: one that has ended is waited for
    at once, one still running on a thread of this object's until it ends. The destruction ends the children
    still running (SIGTERM, then SIGKILL if they do not go) and waits for every one of them.

    Only children run by the named programs are taken, and only by a caller that knows that nobody else will wait
    for them (the framework runs its probes on the message thread, and has let them go once its call returns). */
class StrayChildren
{
public:
    /** Takes children run by these programs (their names as the kernel gives them, at most 15 characters). */
    explicit StrayChildren (juce::StringArray programNames);

    /** Ends the children still running and waits for them and for the thread. */
    ~StrayChildren();

    /** Takes over the children of the named programs that it has not taken yet. */
    void collect();

    /** The ids of the process's children run by one of the programs (running or ended, not yet waited for). */
    static std::vector<pid_t> childrenOf (pid_t parent, const juce::StringArray& programNames);

    /** The number of children taken that have not been waited for yet. */
    size_t numWaiting() const;

private:
    void waitForChildren();

    const juce::StringArray m_names;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    /** Taken and not yet waited for. A pid stays here until it has been waited for, so that it never names
        another process when a signal is sent to it. */
    std::vector<pid_t> m_waiting;
    bool m_ending = false;
    std::thread m_thread;

    JUCE_DECLARE_NON_COPYABLE (StrayChildren)
};
