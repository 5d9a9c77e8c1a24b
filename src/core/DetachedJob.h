#pragma once

#include <functional>

/** Runs a job on a plain thread of its own that nobody waits for: work the caller must not wait on (asking the
    file manager to show a file, decoding a picture the user picked, letting a task go while quitting). The job
    holds what it uses (copies or shared pointers) and hands its result to the message thread itself.

    A self-deleting juce::Thread (juce::Thread::launch) is not used: it can end and destroy its start lock while
    the launching call still unlocks it. */
namespace DetachedJob
{
/** Starts the job; false when no thread could be started (the job is then dropped without running). */
bool start (std::function<void()> job);
} // namespace DetachedJob
